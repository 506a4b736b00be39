#pragma once
// The user's and the system's locale on a Linux system, told the way Windows
// tells it: a three-letter abbreviated language name ("ENU", "JPN", "ARE"),
// an ANSI code page and the reading direction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::host {

struct LocaleFacts {
  std::string abbreviation;  // e.g. "DEU"
  std::uint16_t codePage;    // e.g. 1252
  bool rightToLeft;
};

// What a POSIX locale name such as "ja_JP.UTF-8", "sr_RS@latin" or "de"
// stands for. "C", "POSIX" (with any codeset) and an empty name are English
// (United States). Empty optional for a language the table does not know; a
// known language with an unknown territory gives the language's main locale.
std::optional<LocaleFacts> FactsOfLocale(std::string_view posixName);

// The user's locale name for a category as the C library chooses it: LC_ALL,
// then the category's variable (e.g. "LC_MESSAGES"), then LANG; the first
// that is set and not empty. "C" when none is.
std::string UserLocaleName(const char* categoryVariable);

// The system's locale name: LC_ALL, LC_MESSAGES or LANG (in this order) of
// /etc/default/locale, else of /etc/locale.conf; "C" when neither names one.
std::string SystemLocaleName();

}  // namespace qx::host
