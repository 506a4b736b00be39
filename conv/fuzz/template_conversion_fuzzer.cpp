// Feeds arbitrary bytes as a template file to the whole template
// conversion, in both character modes.
//
// The template's contents are handed to the conversion already parsed, so
// most inputs are never written to a file; one input in kFileShare (chosen
// by its length, so a given input always takes the same way) is written out
// and converted from its path, so that reading the file stays covered too.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "drivers.h"
#include "qx/testing/scratch_folder.h"
#include "template_file.h"

namespace {

constexpr std::size_t kFileShare = 32;

// Scale is tested elsewhere; here the structure of the input matters, so
// templates announcing more objects than this are left out.
constexpr std::uint32_t kMaxObjects = 2000;

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string ltx = qx::test::ScratchFolder::Path("t.ltx");
  static const std::string out = qx::test::ScratchFolder::Path("t.xb3");
  const bool fromFile = size % kFileShare == 0;
  if (fromFile) {
    WriteFile(ltx, data, size);
  } else {
    // The header's name and time come from this file, whatever it holds.
    static const bool written = (WriteFile(ltx, nullptr, 0), true);
    (void)written;
  }
  std::filesystem::remove(out);
  qx::conv::Context ctx;
  ctx.charMode = size > 0 && (data[0] & 1) ? 1 : 0;
  ctx.codePage = 1252;
  if (fromFile) {
    if (qx::conv::CTemplateFile(ctx, ltx).TotalObjects() > kMaxObjects) return 0;
    qx::conv::ConvertTemplate(ctx, ltx, out);
    return 0;
  }
  const qx::conv::CTemplateFile tpl(
      ltx, std::make_shared<const qx::profile::Document>(
               qx::profile::ParseFileBytes(std::string_view(reinterpret_cast<const char*>(data), size))));
  if (tpl.TotalObjects() > kMaxObjects) return 0;
  qx::conv::ConvertTemplate(ctx, tpl, out);
  return 0;
}
