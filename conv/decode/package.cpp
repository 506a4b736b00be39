// Transfer packages (see package.h).
#include "package.h"

#include <algorithm>
#include <array>

namespace qx::conv::decode {
namespace {

// ESC "%-12345X@PJL ENTER LANGUAGE=PCL" LF ESC CR "!12355F"
constexpr std::array<std::uint8_t, kJobPrefixBytes> kJobPrefix = {
    0x1B, 0x25, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x58, 0x40, 0x50, 0x4A, 0x4C, 0x20,
    0x45, 0x4E, 0x54, 0x45, 0x52, 0x20, 0x4C, 0x41, 0x4E, 0x47, 0x55, 0x41, 0x47, 0x45,
    0x3D, 0x50, 0x43, 0x4C, 0x0A, 0x1B, 0x0D, 0x21, 0x31, 0x32, 0x33, 0x35, 0x35, 0x46};
// ESC "iFI" ESC "iFD"
constexpr std::array<std::uint8_t, 8> kDownloadCommand = {0x1B, 0x69, 0x46, 0x49, 0x1B, 0x69, 0x46, 0x44};
constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kBodyLengthAt = 16;

}  // namespace

std::optional<Package> DecodePackage(Bytes file) {
  Cursor c(file);
  if (!std::ranges::equal(c.Take(kJobPrefix.size()), kJobPrefix)) return std::nullopt;
  Package p;
  p.nameArea = file.subspan(c.Position());
  const Bytes window = p.nameArea.first(std::min(kMaxModelNameBytes + 1, p.nameArea.size()));
  const auto zero = std::ranges::find(window, std::uint8_t{0});
  if (zero == window.end()) {
    p.fault = PackageFault::kNameNotTerminated;
    return p;
  }
  p.modelName = c.Take(static_cast<std::size_t>(zero - window.begin()));
  c.Skip(1);
  std::uint8_t pad = 0;
  if (c.Position() % 2 != 0 && c.PeekByte(pad) && pad == 0) c.Skip(1);
  p.commandAt = c.Position();
  p.command = c.Take(kDownloadCommand.size());
  if (!std::ranges::equal(p.command, kDownloadCommand)) {
    p.fault = PackageFault::kNoDownloadCommand;
    return p;
  }
  p.afterCommand = file.subspan(c.Position());
  if (p.afterCommand.empty()) {
    p.fault = PackageFault::kNoDownloadFile;
    return p;
  }
  if (p.afterCommand.size() < kHeaderBytes) {
    p.fault = PackageFault::kShortDownloadFile;
    return p;
  }
  const Bytes header = c.Take(kHeaderBytes);
  Cursor length(header.subspan(kBodyLengthAt));
  length.Dword(p.bodyLength);
  p.download.assign(header.begin(), header.end());
  if (c.AtEnd()) return p;
  if (!c.Dword(p.repeatedLength)) {
    p.repeatedLengthCutOff = true;
    return p;
  }
  p.hasRepeatedLength = true;
  p.body = c.Take(c.Remaining());
  // The pad follows the body when the download file's length is odd, that
  // is when the body the header announces is one byte shorter.
  if (p.body.size() == static_cast<std::uint64_t>(p.bodyLength) + 1 && p.body.back() == 0) {
    p.body = p.body.first(p.body.size() - 1);
    p.padByte = true;
  }
  p.download.insert(p.download.end(), p.body.begin(), p.body.end());
  return p;
}

}  // namespace qx::conv::decode
