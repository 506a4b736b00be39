// Packages arbitrary bytes as a download file, in memory and through the
// files of the package writer, and checks the package's size and layout.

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
#include "qx/testing/scratch_folder.h"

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
    (void)std::fclose(f);  // read only: nothing to lose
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

  static const std::string input = qx::test::ScratchFolder::Path("in.xb3");
  static const std::string output = qx::test::ScratchFolder::Path("out.qpk");
  // A stale package or a short input file would be taken for the writer's
  // fault below: they stop the run here instead.
  std::error_code removed;
  std::filesystem::remove(output, removed);
  Check(!removed);
  std::FILE* f = std::fopen(input.c_str(), "wb");
  Check(f != nullptr);
  Check(size == 0 || std::fwrite(data, 1, size, f) == size);
  Check(std::fclose(f) == 0);
  bool reported = false;
  CPackageWriter writer([&](const std::string&) { reported = true; });
  const bool ok = writer.Write(input, output);
  Check(ok == (size > 0) && reported == (size == 0));
  const std::vector<std::uint8_t> pkg = ReadAll(output);
  Check(ok ? pkg.size() == kPackagePrefixSize + expected : pkg.empty());
  return 0;
}
