// Registry values below HKEY_LOCAL_MACHINE on the portable build.
//
// From the system: the file /etc/qx/registry.ini, one section per key path
// (with '\' separators), one line per string value:
//
//   [SOFTWARE\Corvell Industries, Ltd.\Qintal\Driver\3.0\QX-7100]
//   ModelID=QX7100
//
// From a host description: the same, with "Registry:" before the key path:
//
//   [Registry:SOFTWARE\Corvell Industries, Ltd.\Qintal\Driver\3.0\QX-7100]
//   ModelID=QX7100
//
// Key paths and value names compare without letter case, as in the registry.
#include "qx/platform/registry.h"

#include "host.h"
#include "qx/platform/files.h"
#include "qx/platform/utf8.h"

namespace qx {
namespace {

// Read at every query: the file is small and an administrator may edit it
// while a program runs.
std::optional<std::string> FromSystemFile(const std::string& section, const std::string& name) {
  auto bytes = ReadWholeFile(host::SystemPath("/etc/qx/registry.ini"), 1u << 20);
  if (!bytes) return std::nullopt;
  auto doc =
      profile::Document::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  auto value = doc.Find(section, name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace

std::optional<std::u16string> ReadMachineString(const std::u16string& keyPath,
                                                const std::u16string& valueName) {
  if (keyPath.empty()) return std::nullopt;
  std::string path = Utf16ToUtf8(keyPath);
  std::string name = Utf16ToUtf8(valueName);
  std::optional<std::string> value;
  if (host::Declared()) {
    if (auto v = host::Description().Find("Registry:" + path, name)) value = std::string(*v);
  } else {
    value = FromSystemFile(path, name);
  }
  if (!value) return std::nullopt;
  return Utf8ToUtf16(*value);
}

}  // namespace qx
