// Locale queries on the portable build, from the host description:
//   [Host]
//   UserLocale=ENU      three-letter abbreviated language names
//   SystemLocale=ENU
//   RightToLeft=0       1: the desktop has the right-to-left layout
// A locale that is not declared (or empty) makes its query fail.
#include "qx/platform/locale.h"

#include "host.h"
#include "utf8.h"

namespace qx {
namespace {

std::optional<std::u16string> Abbreviation(const char* key) {
  auto value = host::Value("Host", key);
  if (!value || value->empty()) return std::nullopt;
  return host::Utf8ToUtf16(*value);
}

}  // namespace

std::optional<std::u16string> UserLocaleAbbreviation() { return Abbreviation("UserLocale"); }

std::optional<std::u16string> SystemLocaleAbbreviation() { return Abbreviation("SystemLocale"); }

bool DesktopIsRightToLeft() { return host::Integer("Host", "RightToLeft", 0) != 0; }

}  // namespace qx
