#pragma once
// Locale queries the settings tool uses to choose its language.
//
// Wide texts: UTF-16 in std::u16string (as all of the settings tool).
//
// Windows: GetLocaleInfoW(LOCALE_USER_DEFAULT / LOCALE_SYSTEM_DEFAULT,
// LOCALE_SABBREVLANGNAME), e.g. "ENU", "DEU", "ARE"; the desktop window's
// WS_EX_LAYOUTRTL extended style. Portable: the locale variables and
// /etc/default/locale told as Windows abbreviations ("C" is "ENU"), or the
// host description's [Host] keys UserLocale, SystemLocale and RightToLeft.
#include <optional>
#include <string>

namespace qx {

// Three-letter abbreviated language name of the user's default locale;
// empty optional when the query fails (portable: a language without an
// abbreviation, or a key the host description does not declare).
std::optional<std::u16string> UserLocaleAbbreviation();

// The same for the system's default locale.
std::optional<std::u16string> SystemLocaleAbbreviation();

// True when the desktop window has the right-to-left layout.
bool DesktopIsRightToLeft();

}  // namespace qx
