/*
 * Translates POSIX locale names into the language abbreviation, ANSI code page and reading
 * direction that Windows would report. One lookup takes such a name from the process environment
 * and another from the system's locale files; both fall back to "C", so their callers get a
 * non-empty name. FactsOfLocale then cuts a name into its parts and searches a constant table, in
 * which the order of rows matters. Nothing here caches an answer, so each call consults the
 * environment or the files again.
 */
#include "system_locale.h"

#include <array>
#include <cstdlib>

#include "host.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/files.h"
#include "qx/platform/profile.h"

namespace qx::host {
namespace {

// One locale: language, territory ("" = the language's main locale, the
// row used for territories without their own row), modifier ("" = any).
struct Row {
  // Must be lower case: FactsOfLocale lowers the name's language and then compares exactly, so a
  // row spelled otherwise would never match.
  std::string_view language;
  // Must be upper case, for the same exact comparison.
  std::string_view territory;
  // Lower case. A row that has one is skipped unless the name carries the same modifier: plain
  // "sr_ME" misses the "latin" row and ends at the first Serbian row, SRO with 1251.
  std::string_view modifier;
  std::string_view abbreviation;
  std::uint16_t codePage;
};

// The locales whose Windows counterparts have an ANSI code page, with the
// abbreviated language names Windows gives them. A language's first row is
// its main locale.
constexpr std::array kLocales = std::to_array<Row>({
    {"af", "ZA", "", "AFK", 1252}, {"ar", "SA", "", "ARA", 1256},      {"ar", "AE", "", "ARU", 1256},
    {"ar", "BH", "", "ARH", 1256}, {"ar", "DZ", "", "ARG", 1256},      {"ar", "EG", "", "ARE", 1256},
    {"ar", "IQ", "", "ARI", 1256}, {"ar", "JO", "", "ARJ", 1256},      {"ar", "KW", "", "ARK", 1256},
    {"ar", "LB", "", "ARB", 1256}, {"ar", "LY", "", "ARL", 1256},      {"ar", "MA", "", "ARM", 1256},
    {"ar", "OM", "", "ARO", 1256}, {"ar", "QA", "", "ARQ", 1256},      {"ar", "SY", "", "ARS", 1256},
    {"ar", "TN", "", "ART", 1256}, {"ar", "YE", "", "ARY", 1256},      {"az", "AZ", "", "AZE", 1254},
    {"be", "BY", "", "BEL", 1251}, {"bg", "BG", "", "BGR", 1251},      {"bs", "BA", "", "BSB", 1250},
    {"ca", "ES", "", "CAT", 1252}, {"cs", "CZ", "", "CSY", 1250},      {"cy", "GB", "", "CYM", 1252},
    {"da", "DK", "", "DAN", 1252}, {"de", "DE", "", "DEU", 1252},      {"de", "AT", "", "DEA", 1252},
    {"de", "CH", "", "DES", 1252}, {"de", "LI", "", "DEC", 1252},      {"de", "LU", "", "DEL", 1252},
    {"el", "GR", "", "ELL", 1253}, {"en", "US", "", "ENU", 1252},      {"en", "AU", "", "ENA", 1252},
    {"en", "BZ", "", "ENL", 1252}, {"en", "CA", "", "ENC", 1252},      {"en", "GB", "", "ENG", 1252},
    {"en", "IE", "", "ENI", 1252}, {"en", "IN", "", "ENN", 1252},      {"en", "JM", "", "ENJ", 1252},
    {"en", "MY", "", "ENM", 1252}, {"en", "NZ", "", "ENZ", 1252},      {"en", "PH", "", "ENP", 1252},
    {"en", "SG", "", "ENE", 1252}, {"en", "TT", "", "ENT", 1252},      {"en", "ZA", "", "ENS", 1252},
    {"en", "ZW", "", "ENW", 1252}, {"es", "ES", "", "ESN", 1252},      {"es", "AR", "", "ESS", 1252},
    {"es", "BO", "", "ESB", 1252}, {"es", "CL", "", "ESL", 1252},      {"es", "CO", "", "ESO", 1252},
    {"es", "CR", "", "ESC", 1252}, {"es", "DO", "", "ESD", 1252},      {"es", "EC", "", "ESF", 1252},
    {"es", "GT", "", "ESG", 1252}, {"es", "HN", "", "ESH", 1252},      {"es", "MX", "", "ESM", 1252},
    {"es", "NI", "", "ESI", 1252}, {"es", "PA", "", "ESA", 1252},      {"es", "PE", "", "ESR", 1252},
    {"es", "PR", "", "ESU", 1252}, {"es", "PY", "", "ESZ", 1252},      {"es", "SV", "", "ESE", 1252},
    {"es", "US", "", "EST", 1252}, {"es", "UY", "", "ESY", 1252},      {"es", "VE", "", "ESV", 1252},
    {"et", "EE", "", "ETI", 1257}, {"eu", "ES", "", "EUQ", 1252},      {"fa", "IR", "", "FAR", 1256},
    {"fi", "FI", "", "FIN", 1252}, {"fo", "FO", "", "FOS", 1252},      {"fr", "FR", "", "FRA", 1252},
    {"fr", "BE", "", "FRB", 1252}, {"fr", "CA", "", "FRC", 1252},      {"fr", "CH", "", "FRS", 1252},
    {"fr", "LU", "", "FRL", 1252}, {"fr", "MC", "", "FRM", 1252},      {"ga", "IE", "", "IRE", 1252},
    {"gl", "ES", "", "GLC", 1252}, {"he", "IL", "", "HEB", 1255},      {"hr", "HR", "", "HRV", 1250},
    {"hr", "BA", "", "HRB", 1250}, {"hu", "HU", "", "HUN", 1250},      {"id", "ID", "", "IND", 1252},
    {"is", "IS", "", "ISL", 1252}, {"it", "IT", "", "ITA", 1252},      {"it", "CH", "", "ITS", 1252},
    {"ja", "JP", "", "JPN", 932},  {"kk", "KZ", "", "KKZ", 1251},      {"ko", "KR", "", "KOR", 949},
    {"lt", "LT", "", "LTH", 1257}, {"lv", "LV", "", "LVI", 1257},      {"mk", "MK", "", "MKI", 1251},
    {"ms", "MY", "", "MSL", 1252}, {"ms", "BN", "", "MSB", 1252},      {"nb", "NO", "", "NOR", 1252},
    {"nl", "NL", "", "NLD", 1252}, {"nl", "BE", "", "NLB", 1252},      {"nn", "NO", "", "NON", 1252},
    {"no", "NO", "", "NOR", 1252}, {"pl", "PL", "", "PLK", 1250},      {"pt", "PT", "", "PTG", 1252},
    {"pt", "BR", "", "PTB", 1252}, {"ro", "RO", "", "ROM", 1250},      {"ru", "RU", "", "RUS", 1251},
    {"sk", "SK", "", "SKY", 1250}, {"sl", "SI", "", "SLV", 1250},      {"sq", "AL", "", "SQI", 1250},
    {"sr", "RS", "", "SRO", 1251}, {"sr", "RS", "latin", "SRM", 1250}, {"sr", "ME", "latin", "SRP", 1250},
    {"sr", "BA", "", "SRN", 1251}, {"sv", "SE", "", "SVE", 1252},      {"sv", "FI", "", "SVF", 1252},
    {"sw", "KE", "", "SWK", 1252}, {"th", "TH", "", "THA", 874},       {"tr", "TR", "", "TRK", 1254},
    {"uk", "UA", "", "UKR", 1251}, {"ur", "PK", "", "URD", 1256},      {"uz", "UZ", "", "UZB", 1254},
    {"vi", "VN", "", "VIT", 1258}, {"zh", "CN", "", "CHS", 936},       {"zh", "HK", "", "ZHH", 950},
    {"zh", "MO", "", "ZHM", 950},  {"zh", "SG", "", "ZHI", 936},       {"zh", "TW", "", "CHT", 950},
});

// Expects the lowered language code. The list is separate from kLocales, so a right-to-left
// language added to the table has to be added here too.
bool IsRightToLeft(std::string_view language) {
  return language == "ar" || language == "fa" || language == "he" || language == "ur";
}

// Treats an empty variable like an unset one, which lets UserLocaleName move on to the next name.
// The value is copied because a later change to the environment may invalidate the pointer from
// getenv.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The locale variables of a file of NAME=VALUE lines (shell syntax, one pair
// of quotes around the value removed).
std::optional<std::string> LocaleOfFile(const std::string& path) {
  auto bytes = ReadWholeFile(path, 1u << 16);
  if (!bytes) return std::nullopt;
  // The file has no section headers, so one is put in front to let the profile parser read it; the
  // name must match the one given to ReadString below.
  auto doc = profile::Document::Parse(
      "[l]\n" + std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // The empty default makes a missing key and an empty value look alike, so with "LC_ALL=" and
  // "LANG=de_DE.UTF-8" the result is "de_DE.UTF-8".
  for (const char* key : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = profile::ReadString(doc, "l", key, "", 256);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<LocaleFacts> FactsOfLocale(std::string_view posixName) {
  // language[_territory][.codeset][@modifier]
  std::string_view name = posixName;
  std::string_view modifier;
  // The modifier is split off before the codeset because it stands last: for "sr_RS.UTF-8@latin",
  // cutting at the dot first would lose "latin".
  if (auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  // Tested after the cuts, so "C.UTF-8" counts as "C", and before lowering, so the match is
  // case-sensitive.
  if (name.empty() || name == "C" || name == "POSIX") return LocaleFacts{"ENU", 1252, false};
  std::string_view territory;
  if (auto underscore = name.find('_'); underscore != std::string_view::npos) {
    territory = name.substr(underscore + 1);
    name = name.substr(0, underscore);
  }
  std::string language = qx::text::Lower(name);
  std::string region = qx::text::Upper(territory);
  std::string mod = qx::text::Lower(modifier);
  const Row* main = nullptr;
  const Row* regional = nullptr;
  for (const auto& row : kLocales) {
    if (row.language != language) continue;
    // The first row of a language becomes the fallback, so moving rows changes results: "de" and
    // "de_XX" both give DEU only because that row precedes DEA.
    if (main == nullptr) main = &row;
    // For "sr_RS@latin" the SRO row matches first through its empty modifier, then the "latin" row
    // replaces it, giving SRM and 1250; "sr_RS" alone stays at SRO and 1251.
    if (row.territory == region && (row.modifier.empty() || row.modifier == mod)) {
      // A row with the matching modifier wins over one without.
      if (regional == nullptr || !row.modifier.empty()) regional = &row;
    }
  }
  const Row* row = regional != nullptr ? regional : main;
  // Reached when no row has the language. The choice of a default is left to the caller;
  // AnsiCodePage uses 1252.
  if (row == nullptr) return std::nullopt;
  return LocaleFacts{std::string(row->abbreviation), row->codePage, IsRightToLeft(language)};
}

// The argument must not be null, as it goes straight to getenv. The name is returned unchecked:
// with LC_ALL empty and LC_CTYPE "ja_JP.UTF-8" it is "ja_JP.UTF-8", which FactsOfLocale maps to
// 932.
std::string UserLocaleName(const char* categoryVariable) {
  for (const char* name : {"LC_ALL", categoryVariable, "LANG"}) {
    if (auto value = Variable(name)) return *value;
  }
  return "C";
}

std::string SystemLocaleName() {
  // A file that yields no usable value is passed over just like one that cannot be read, so the
  // second file still gets its turn.
  for (const char* file : {"/etc/default/locale", "/etc/locale.conf"}) {
    if (auto name = LocaleOfFile(SystemPath(file))) return *name;
  }
  return "C";
}

}  // namespace qx::host
