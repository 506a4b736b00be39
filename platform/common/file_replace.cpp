// Whole-file replacement on top of the platform's FileReplacement.
#include "qx/platform/file_replace.h"

namespace qx {

namespace {

template <typename Path>
bool ReplaceWhole(const Path& path, std::string_view bytes) {
  FileReplacement file;
  return file.Begin(path) && file.WriteAt(0, bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  return ReplaceWhole(path, bytes);
}
bool ReplaceFileContents(const std::u16string& path, std::string_view bytes) {
  return ReplaceWhole(path, bytes);
}

}  // namespace qx
