/*
 * Cuts a path after its last slash or backslash: "a/b\c.txt" gives "c.txt", "a/" gives an empty
 * string.
 */
#include "qx/platform/files.h"

namespace qx {

std::string FileTitle(const std::string& path) {
  auto pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

}  // namespace qx
