// Locale queries on the portable build.
//
// From the system: the user's locale is LC_ALL, LC_MESSAGES or LANG (the
// first set), the system's that of /etc/default/locale or /etc/locale.conf;
// each is told by its Windows abbreviation (system_locale.h; "C" and "POSIX"
// are "ENU"). A language the table does not know makes the query fail. The
// desktop reads right to left when the user's language is written so.
//
// From a host description:
//   [Host]
//   UserLocale=ENU      three-letter abbreviated language names
//   SystemLocale=ENU
//   RightToLeft=0       1: the desktop has the right-to-left layout
// A locale that is not declared (or empty) makes its query fail.
#include "qx/platform/locale.h"

#include "host.h"
#include "qx/platform/utf8.h"
#include "system_locale.h"

namespace qx {
namespace {

std::optional<std::u16string> Declared(const char* key) {
  auto value = host::Value("Host", key);
  if (!value || value->empty()) return std::nullopt;
  return Utf8ToUtf16(*value);
}

std::optional<std::u16string> FromSystem(const std::string& localeName) {
  auto facts = host::FactsOfLocale(localeName);
  if (!facts) return std::nullopt;
  return Utf8ToUtf16(facts->abbreviation);
}

}  // namespace

std::optional<std::u16string> UserLocaleAbbreviation() {
  if (host::Declared()) return Declared("UserLocale");
  return FromSystem(host::UserLocaleName("LC_MESSAGES"));
}

std::optional<std::u16string> SystemLocaleAbbreviation() {
  if (host::Declared()) return Declared("SystemLocale");
  return FromSystem(host::SystemLocaleName());
}

bool DesktopIsRightToLeft() {
  if (host::Declared()) return host::Integer("Host", "RightToLeft", 0) != 0;
  auto facts = host::FactsOfLocale(host::UserLocaleName("LC_MESSAGES"));
  return facts && facts->rightToLeft;
}

}  // namespace qx
