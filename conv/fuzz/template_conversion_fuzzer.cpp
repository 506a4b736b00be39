// Feeds arbitrary bytes as a template file to the whole template
// conversion, in both character modes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "drivers.h"
#include "template_file.h"

namespace {

// The conversion reads its template from a file and writes its output to
// one: a folder in memory (tmpfs) where there is one keeps that cheap.
std::string Scratch(const char* name) {
  static const std::string dir = [] {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    auto d = base / ("qxconv-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir + "/" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string ltx = Scratch("t.ltx");
  const std::string out = Scratch("t.xb3");
  {
    std::ofstream f(ltx, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::remove(out);
  qx::conv::Context ctx;
  // Scale is tested elsewhere; here the structure of the input matters, so
  // templates announcing thousands of objects are left out.
  if (qx::conv::CTemplateFile(ctx, ltx).TotalObjects() > 2000) return 0;
  ctx.charMode = size > 0 && (data[0] & 1) ? 1 : 0;
  ctx.codePage = 1252;
  qx::conv::ConvertTemplate(ctx, ltx, out);
  return 0;
}
