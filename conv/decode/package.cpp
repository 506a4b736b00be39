// Transfer packages (see package.h).
#include "package.h"

#include <algorithm>
#include <array>

#include "qx/conv/formats/transfer_layout.h"

namespace qx::conv::decode {
namespace {
using conv::layout::kBodyLengthAt;
using conv::layout::kDownloadCommand;
using conv::layout::kJobPrefix;
constexpr std::size_t kHeaderBytes = conv::layout::kDownloadHeaderBytes;
}  // namespace

std::optional<Package> DecodePackage(Bytes file) {
  Cursor c(file);
  if (!std::ranges::equal(c.Take(kJobPrefix.size()), kJobPrefix)) return std::nullopt;
  Package p;
  p.nameArea = file.subspan(c.Position());
  // One byte more than the longest name, so that the zero after a 64-byte name is still found; the
  // minimum keeps first() within a shorter package.
  const Bytes window = p.nameArea.first(std::min(kMaxModelNameBytes + 1, p.nameArea.size()));
  const auto zero = std::ranges::find(window, std::uint8_t{0});
  if (zero == window.end()) {
    p.fault = PackageFault::kNameNotTerminated;
    return p;
  }
  p.modelName = c.Take(static_cast<std::size_t>(zero - window.begin()));
  c.Skip(1);
  std::uint8_t pad = 0;
  // The parity is that of the offset from the start of the file, not of the name's length. A byte
  // other than zero is left in place as the start of the command, so a package without the pad
  // still decodes.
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
  // A second cursor reads inside the header, so c stays just behind it, where the repeated length
  // is due.
  Cursor length(header.subspan(kBodyLengthAt));
  length.Dword(p.bodyLength);
  // The header is stored before the exits below, so a package that ends here still yields a
  // 128-byte download file.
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
    // With 1643 announced and 1644 bytes left, the last of them 0, the body keeps 1643.
    p.body = p.body.first(p.body.size() - 1);
    p.padByte = true;
  }
  p.download.insert(p.download.end(), p.body.begin(), p.body.end());
  return p;
}

}  // namespace qx::conv::decode
