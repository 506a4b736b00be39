// The program's own file on the portable build: /proc/self/exe.
#include "qx/platform/module_path.h"

#include <unistd.h>

#include <vector>

#include "qx/platform/utf8.h"

namespace qx {

std::u16string ModuleFilePath() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  std::u16string path = Utf8ToUtf16(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  // The Windows call fills a 260-character buffer: 259 characters and the
  // terminator at most.
  if (path.size() > 259) path.resize(259);
  return path;
}

}  // namespace qx
