// Locale queries: abbreviated language names and the desktop's layout.
#include "qx/platform/locale.h"

#include <windows.h>

namespace qx {
namespace {

// A failed query returns zero and becomes nullopt; otherwise the text up to the terminator is
// copied out of the local buffer.
std::optional<std::u16string> Abbreviation(LCID locale) {
  wchar_t buffer[16] = {};
  int n = GetLocaleInfoW(locale, LOCALE_SABBREVLANGNAME, buffer, 16);
  if (n <= 0) return std::nullopt;
  buffer[15] = L'\0';
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

}  // namespace

std::optional<std::u16string> UserLocaleAbbreviation() { return Abbreviation(LOCALE_USER_DEFAULT); }

std::optional<std::u16string> SystemLocaleAbbreviation() { return Abbreviation(LOCALE_SYSTEM_DEFAULT); }

// Taken from the desktop window's extended style, so it does not depend on the locale queries
// above.
bool DesktopIsRightToLeft() {
  return (GetWindowLongW(GetDesktopWindow(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

}  // namespace qx
