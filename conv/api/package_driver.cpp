#include <cstdio>

#include "binary_file.h"
#include "drivers.h"
#include "package_writer.h"
#include "qx/platform/ascii_text.h"

namespace qx::conv {
namespace {

// The package path up to its last "." (anywhere in the path), then ".XB3".
std::string TemporaryDownloadPath(const std::string& packagePath) {
  return packagePath.substr(0, packagePath.rfind('.')) + ".XB3";
}

bool SamePathIgnoringCase(const std::string& a, const std::string& b) { return qx::text::EqualNoCase(a, b); }

// Packages a download file; an unreadable one has been reported by the
// writer and fails the call with the general code.
bool Package(Context& ctx, const std::string& downloadPath, const std::string& packagePath) {
  if (CPackageWriter().Write(downloadPath, packagePath)) return true;
  ctx.Fail(kGeneralFailure);
  return false;
}

}  // namespace

bool ConvertTemplateToPackage(Context& ctx, const std::string& templatePath, const std::string& packagePath) {
  const std::string temporary = TemporaryDownloadPath(packagePath);
  if (!ConvertTemplate(ctx, templatePath, temporary)) return false;
  return RunDriver(ctx, [&] {
    if (!Package(ctx, temporary, packagePath)) return false;
    // A package path ending in ".XB3" names the temporary file itself: the
    // package has replaced it and must stay.
    if (SamePathIgnoringCase(temporary, packagePath)) return true;
    bool readable = false;
    try {
      CBinaryFile probe(temporary, CBinaryFile::Mode::kRead);
      readable = true;
    } catch (const FileError&) {
    }
    if (readable) (void)std::remove(temporary.c_str());  // a failed deletion is ignored
    return true;
  });
}

bool ConvertDownloadToPackage(Context& ctx, const std::string& downloadPath, const std::string& packagePath) {
  // The last error is left as it was unless packaging fails.
  return RunDriver(ctx, [&] { return Package(ctx, downloadPath, packagePath); });
}

}  // namespace qx::conv
