// Decodes arbitrary bytes as a transfer package, and packages them as a
// download file with the package writer: the decoder must give back
// exactly the download file that went in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "package.h"
#include "package_writer.h"

using namespace qx::conv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)decode::DecodePackage(decode::Bytes(data, size));

  // As a download file whose header's body length is true, wrapped.
  std::vector<std::uint8_t> download(data, data + size);
  if (size >= 128) {
    const std::size_t body = size - 128;
    for (std::size_t i = 0; i < 4; ++i) download[16 + i] = static_cast<std::uint8_t>(body >> (8 * i));
  }
  std::vector<std::uint8_t> package = CPackageWriter::Prefix();
  const std::vector<std::uint8_t> wrapped = CPackageWriter::Wrap(download);
  package.insert(package.end(), wrapped.begin(), wrapped.end());
  const std::optional<decode::Package> p = decode::DecodePackage(package);
  Check(p.has_value());
  const char model[] = "QX-2400";
  Check(std::ranges::equal(p->modelName, std::span(model, sizeof model - 1),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  Check(p->commandAt == kPackagePrefixSize - 8);
  if (size == 0) {
    Check(p->fault == decode::PackageFault::kNoDownloadFile);
  } else if (wrapped.size() < 128) {
    Check(p->fault == decode::PackageFault::kShortDownloadFile && p->afterCommand.size() == wrapped.size());
  } else if (size >= 128) {
    // (127 bytes and their pad fill a header: the pad cannot be told apart.)
    Check(p->fault == decode::PackageFault::kNone);
    Check(p->download == download);
    Check(p->padByte == (size % 2 != 0 && size > 128));
    Check(p->hasRepeatedLength == (size > 128) && !p->repeatedLengthCutOff);
    Check(!p->hasRepeatedLength || p->repeatedLength == size - 128);
  }
  return 0;
}
