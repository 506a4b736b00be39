// Decoder of transfer packages: the job prefix, the model name, the
// download command, and the download file inside, which is put back
// together (header, body without the repeated length) and decoded in turn.
#include <algorithm>
#include <array>

#include "inspect.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

namespace {

// ESC "%-12345X@PJL ENTER LANGUAGE=PCL" LF ESC CR "!12355F"
constexpr std::array<std::uint8_t, 42> kJobPrefix = {
    0x1B, 0x25, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x58, 0x40, 0x50, 0x4A, 0x4C, 0x20,
    0x45, 0x4E, 0x54, 0x45, 0x52, 0x20, 0x4C, 0x41, 0x4E, 0x47, 0x55, 0x41, 0x47, 0x45,
    0x3D, 0x50, 0x43, 0x4C, 0x0A, 0x1B, 0x0D, 0x21, 0x31, 0x32, 0x33, 0x35, 0x35, 0x46};
// ESC "iFI" ESC "iFD"
constexpr std::array<std::uint8_t, 8> kDownloadCommand = {0x1B, 0x69, 0x46, 0x49, 0x1B, 0x69, 0x46, 0x44};
constexpr std::size_t kHeaderSize = 128;

bool IsDownloadHeader(Bytes b) {
  return b.size() >= kHeaderSize && b[0] == 0x90 && b[1] == 0x80 && b[2] == '7' && b[3] == '2' && b[4] == '0';
}

std::uint32_t DwordAt(Bytes b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

bool InspectPackage(Bytes file, std::ostream& out) {
  if (file.size() < kJobPrefix.size() || !std::equal(kJobPrefix.begin(), kJobPrefix.end(), file.begin())) {
    return false;
  }
  out << "transfer package (" << file.size() << " bytes)\n  job prefix    (42 bytes, as expected)\n";
  // The model name: zero-terminated, then a zero byte when the count so far
  // is odd, then the download command.
  std::size_t at = kJobPrefix.size();
  std::size_t nameEnd = at;
  while (nameEnd < file.size() && file[nameEnd] != 0 && nameEnd - at < 64) ++nameEnd;
  if (nameEnd >= file.size() || file[nameEnd] != 0) {
    out << "  model name    (not terminated)\n";
    HexDump(file.subspan(at), out, "  ", 64);
    return true;
  }
  out << "  model name    \"" << QuotedBytes(file.subspan(at, nameEnd - at)) << "\"\n";
  at = nameEnd + 1;
  if (at % 2 != 0 && at < file.size() && file[at] == 0) ++at;
  const Bytes command = file.subspan(
      std::min(at, file.size()), std::min(kDownloadCommand.size(), file.size() - std::min(at, file.size())));
  if (command.size() < kDownloadCommand.size() ||
      !std::equal(kDownloadCommand.begin(), kDownloadCommand.end(), command.begin())) {
    out << "  (no download command at " << at << ")\n";
    HexDump(command, out, "  ", 16);
    return true;
  }
  out << "  download command at " << at << "\n";
  at += kDownloadCommand.size();
  const Bytes rest = file.subspan(at);
  if (rest.empty()) {
    out << "  no download file (the package ends after its prefix)\n";
    return true;
  }
  if (rest.size() < kHeaderSize) {
    out << "  download file of " << rest.size() << " bytes, shorter than a header\n";
    HexDump(rest, out, "  ", 128);
    return true;
  }
  const Bytes header = rest.first(kHeaderSize);
  const std::uint32_t bodyLength = DwordAt(header, 16);
  std::vector<std::uint8_t> download(header.begin(), header.end());
  if (rest.size() > kHeaderSize) {
    if (rest.size() < kHeaderSize + 4) {
      out << "  (the repeated body length is cut off)\n";
    } else {
      const std::uint32_t repeated = DwordAt(rest, kHeaderSize);
      out << "  repeated body length " << repeated;
      if (repeated == bodyLength) {
        out << " (matches the header)\n";
      } else {
        out << " (header says " << bodyLength << ")\n";
      }
      Bytes body = rest.subspan(kHeaderSize + 4);
      // The package ends with a zero byte when the download file's length is
      // odd, that is when the body the header announces is one byte shorter.
      if (body.size() == static_cast<std::uint64_t>(bodyLength) + 1 && body.back() == 0) {
        body = body.first(body.size() - 1);
        out << "  pad byte after the download file\n";
      }
      if (body.size() != bodyLength) {
        out << "  (the package holds a body of " << body.size() << " bytes, the header announces "
            << bodyLength << ")\n";
      }
      download.insert(download.end(), body.begin(), body.end());
    }
  }
  out << "embedded download file (" << download.size() << " bytes)\n";
  if (IsDownloadHeader(download)) {
    InspectFile(download, out);
  } else {
    out << "  (no download header)\n";
    HexDump(download, out, "  ", 128);
  }
  return true;
}

}  // namespace qx::conv::inspect
