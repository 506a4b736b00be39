/*
 * Reads a module's settings file and derives names and paths from the module's own path. The
 * settings file sits beside the module with the extension .ini and supplies the model list, a
 * startup flag and the table from language abbreviations to codes. Several readers come in pairs:
 * the path form loads the file and passes the document to the other form, so a caller can load
 * once and query repeatedly. A file that cannot be loaded gives these an empty result, not an
 * error.
 */
#include "app/config.h"

#include <filesystem>
#include <system_error>

#include "app/ini.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/utf8.h"

namespace qx::devset {
namespace {

constexpr std::size_t kMaxPath = 260;

std::size_t LastSeparator(const std::u16string& path) {
  auto pos = path.find_last_of(u"\\/");
  return pos;
}

}  // namespace

std::u16string ModelRegistryKey(const std::u16string& modelName) {
  std::u16string key = u"SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\" + modelName;
  // Longer keys are cut to 259 characters, one less than kMaxPath.
  if (key.size() > kMaxPath - 1) key.resize(kMaxPath - 1);
  return key;
}

// Replaces the last four characters, taken to be a dot and a three-letter extension:
// C:\app\tool.exe with suffix _x and extension .ini gives C:\app\tool_x.ini. A path of four
// characters or fewer leaves just suffix and extension.
std::u16string ModuleSiblingPath(const std::u16string& modulePath, std::u16string_view suffix,
                                 std::u16string_view extension) {
  std::u16string path =
      modulePath.size() > 4 ? modulePath.substr(0, modulePath.size() - 4) : std::u16string();
  path += suffix;
  path += extension;
  return path;
}

// Cuts at the last dot, so tool.v2.exe gives tool.v2; a name without a dot is kept whole.
std::u16string ModuleFileTitle(const std::u16string& modulePath) {
  auto sep = LastSeparator(modulePath);
  std::u16string name = sep == std::u16string::npos ? modulePath : modulePath.substr(sep + 1);
  auto dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name;
}

// The separator stays on the result, so a name can be appended directly. A bare file name gives an
// empty string.
std::u16string ModuleFolder(const std::u16string& modulePath) {
  auto sep = LastSeparator(modulePath);
  return sep == std::u16string::npos ? std::u16string() : modulePath.substr(0, sep + 1);
}

std::u16string FindSettingsFile(const std::u16string& modulePath) {
  if (modulePath.empty()) return {};
  auto path = ModuleSiblingPath(modulePath, u"", u".ini");
  return ini::FileExists(path) ? path : std::u16string();
}

// Looks at the owner's write permission alone. A status that cannot be read counts as not
// read-only.
bool SettingsFileIsReadOnly(const std::u16string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(ini::ToPath(path), ec);
  if (ec) return false;
  using std::filesystem::perms;
  return (status.permissions() & perms::owner_write) == perms::none;
}

std::vector<std::u16string> ReadCompatibleModels(const std::u16string& settingsFile) {
  auto doc = ini::Load(settingsFile);
  if (!doc) return {};
  return ReadCompatibleModels(*doc);
}

// Empty entries are skipped and blanks around commas are not trimmed here: A,,B gives A and B.
std::vector<std::u16string> ReadCompatibleModels(const profile::Document& settingsFile) {
  std::vector<std::u16string> names;
  std::u16string value = ini::GetString(settingsFile, u"Property", u"CompatibleModel", u"");
  std::size_t start = 0;
  while (start <= value.size()) {
    auto comma = value.find(u',', start);
    // For the last entry this makes start pass value.size() below, which ends the loop.
    if (comma == std::u16string::npos) comma = value.size();
    if (comma > start) names.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

ModelList LoadModelList(const std::u16string& settingsFile, const ModelIdReader& readModelId) {
  auto doc = ini::Load(settingsFile);
  if (!doc) return {};
  return LoadModelList(*doc, readModelId);
}

// A listed name is also the section that holds the model's codes, which default to 0. The model
// stays in the list even when no ID is found for it.
ModelList LoadModelList(const profile::Document& settingsFile, const ModelIdReader& readModelId) {
  ModelList models;
  for (const auto& name : ReadCompatibleModels(settingsFile)) {
    ModelInfo m;
    m.Name = name;
    auto sec = Utf16ToUtf8(name);
    m.SeriesCode = static_cast<std::int32_t>(profile::ReadInt(settingsFile, sec, "SeriesCode", 0));
    m.ModelCode = static_cast<std::int32_t>(profile::ReadInt(settingsFile, sec, "ModelCode", 0));
    std::u16string id;
    // ModelID stays empty when there is no reader or the reader fails; otherwise it is stored in
    // lower case.
    if (readModelId && readModelId(ModelRegistryKey(name), id)) m.ModelID = qx::text::Lower(id);
    models.push_back(std::move(m));
  }
  return models;
}

std::uint32_t ReadNoDisplayStartupError(const std::u16string& settingsFile) {
  return ini::GetInt(settingsFile, u"Property", u"NoDisplayStartupError", 255);
}

std::uint32_t ReadNoDisplayStartupError(const profile::Document& settingsFile) {
  // 255 is the result when the key is missing.
  return ini::GetInt(settingsFile, u"Property", u"NoDisplayStartupError", 255);
}

std::optional<std::u16string> LookUpLanguageCode(const std::u16string& abbreviation,
                                                 const std::u16string& settingsFile) {
  if (abbreviation.empty() || settingsFile.empty()) return std::nullopt;
  auto doc = ini::Load(settingsFile);
  if (!doc) return std::nullopt;
  return LookUpLanguageCode(abbreviation, *doc);
}

// Tries the whole abbreviation, then its first two characters, so ENU falls back to EN. An empty
// value in the file counts as no entry.
std::optional<std::u16string> LookUpLanguageCode(const std::u16string& abbreviation,
                                                 const profile::Document& settingsFile) {
  if (abbreviation.empty()) return std::nullopt;
  auto code = ini::GetString(settingsFile, u"LangString", abbreviation, u"");
  if (!code.empty()) return code;
  code = ini::GetString(settingsFile, u"LangString", abbreviation.substr(0, 2), u"");
  if (!code.empty()) return code;
  return std::nullopt;
}

std::optional<std::u16string> ChooseLanguageCode(const std::u16string& settingsFile,
                                                 const LocaleSource& locale) {
  if (settingsFile.empty()) return std::nullopt;
  // A file that cannot be read holds no code.
  auto doc = ini::Load(settingsFile);
  if (!doc) return std::nullopt;
  return ChooseLanguageCode(*doc, locale);
}

// Tries the user locale, the system locale and then the default entry. The default is reached only
// when both locales are known but have no code; an unknown user locale ends the search at once.
std::optional<std::u16string> ChooseLanguageCode(const profile::Document& settingsFile,
                                                 const LocaleSource& locale) {
  auto user = locale.user ? locale.user() : std::nullopt;
  if (!user) return std::nullopt;
  if (auto code = LookUpLanguageCode(*user, settingsFile)) return code;
  auto system = locale.system ? locale.system() : std::nullopt;
  if (!system) return std::nullopt;
  if (auto code = LookUpLanguageCode(*system, settingsFile)) return code;
  auto def = ini::GetString(settingsFile, u"LangString", u"default", u"");
  if (def.empty()) return std::nullopt;
  return def;
}

// For C:\app\tool.exe and code 0409 the result is C:\app\res\tool_0409, with no extension. A path
// without a file title gives an empty string.
std::u16string LanguageResourceBase(const std::u16string& modulePath, const std::u16string& code) {
  auto title = ModuleFileTitle(modulePath);
  if (title.empty()) return {};
  auto folder = ModuleFolder(modulePath);
  // Reuses the separator that ends the folder, so the path keeps its style of slash.
  char16_t sep = folder.empty() ? u'/' : folder.back();
  return folder + u"res" + sep + title + u"_" + code;
}

}  // namespace qx::devset
