// Registry values below HKEY_LOCAL_MACHINE on the portable build, declared by
// the host description: section "Registry:" followed by the key path, one
// line per string value.
//
//   [Registry:SOFTWARE\Corvell Industries, Ltd.\Qintal\Driver\3.0\QX-7100]
//   ModelID=QX7100
//
// Key paths and value names compare without letter case, as in the registry.
#include "qx/platform/registry.h"

#include "host.h"
#include "utf8.h"

namespace qx {

std::optional<std::u16string> ReadMachineString(const std::u16string& keyPath,
                                                const std::u16string& valueName) {
  if (keyPath.empty()) return std::nullopt;
  auto value =
      host::Description().Find("Registry:" + host::Utf16ToUtf8(keyPath), host::Utf16ToUtf8(valueName));
  if (!value) return std::nullopt;
  return host::Utf8ToUtf16(*value);
}

}  // namespace qx
