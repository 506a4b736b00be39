// Packages arbitrary bytes as a download file, in memory and through the
// files of the package writer, and checks the package's size and layout.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "package_writer.h"

using namespace qx::conv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  const std::vector<std::uint8_t> wrapped = CPackageWriter::Wrap(in);
  const std::size_t expected = size + (size > 128 ? 4 : 0) + (size % 2);
  Check(wrapped.size() == expected);
  if (size > 128) Check(std::equal(wrapped.begin() + 128, wrapped.begin() + 132, data + 16));

  // Files of this process only (fuzzers may run side by side), in memory
  // (tmpfs) where there is such a folder: the writer replaces its file
  // durably, which on a disk costs a flush per input.
  static const std::string base = [] {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto dir = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    return (dir / ("qx_package_fuzzer_" + std::to_string(::getpid()))).string();
  }();
  static const std::string input = base + ".xb3";
  static const std::string output = base + ".qpk";
  std::remove(output.c_str());
  if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  bool reported = false;
  CPackageWriter writer([&](const std::string&) { reported = true; });
  const bool ok = writer.Write(input, output);
  Check(ok == (size > 0) && reported == (size == 0));
  const std::vector<std::uint8_t> pkg = ReadAll(output);
  Check(ok ? pkg.size() == kPackagePrefixSize + expected : pkg.empty());
  return 0;
}
