#pragma once
// The settings tool's configuration: the model list from the settings file
// and the driver registry, files named after the program, and the choice of
// the language code.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qx/platform/profile.h"

namespace qx::devset {

// One supported model.
struct ModelInfo {
  std::u16string Name;          // settings-file section, spooler driver name
  std::int32_t SeriesCode = 0;  // status reply byte 3
  std::int32_t ModelCode = 0;   // status reply byte 4
  std::u16string ModelID;       // driver registry "ModelID", lower case
  bool operator==(const ModelInfo&) const = default;
};
using ModelList = std::vector<ModelInfo>;

// The driver registry key of a model, below HKEY_LOCAL_MACHINE (cut to 259
// characters).
std::u16string ModelRegistryKey(const std::u16string& modelName);

// Reads a registry string ("ModelID" under the key) for LoadModelList;
// returns true and fills the value when it was read.
using ModelIdReader = std::function<bool(const std::u16string& keyPath, std::u16string& value)>;

// The program's path (`modulePath`, e.g. ".../qxdevset.exe") with its last
// four characters removed, followed by `suffix` and `extension`.
std::u16string ModuleSiblingPath(const std::u16string& modulePath, std::u16string_view suffix,
                                 std::u16string_view extension);
// The program file name without folder and extension.
std::u16string ModuleFileTitle(const std::u16string& modulePath);
// The program's folder with its trailing separator ("" when there is none).
std::u16string ModuleFolder(const std::u16string& modulePath);

// The settings file beside the program, or "" when it does not exist.
std::u16string FindSettingsFile(const std::u16string& modulePath);
bool SettingsFileIsReadOnly(const std::u16string& path);

// "Property" / "CompatibleModel" split at ',' (empty pieces skipped, blanks
// kept).
// Each reader of the settings file also takes the file already read and
// parsed; the path forms read it once and answer as if it were empty when it
// cannot be read.
std::vector<std::u16string> ReadCompatibleModels(const std::u16string& settingsFile);
std::vector<std::u16string> ReadCompatibleModels(const profile::Document& settingsFile);
ModelList LoadModelList(const std::u16string& settingsFile, const ModelIdReader& readModelId);
ModelList LoadModelList(const profile::Document& settingsFile, const ModelIdReader& readModelId);

// "Property" / "NoDisplayStartupError" (default 255).
std::uint32_t ReadNoDisplayStartupError(const std::u16string& settingsFile);
std::uint32_t ReadNoDisplayStartupError(const profile::Document& settingsFile);

// Language code choice from the [LangString] section.
struct LocaleSource {
  std::function<std::optional<std::u16string>()> user;
  std::function<std::optional<std::u16string>()> system;
};
std::optional<std::u16string> LookUpLanguageCode(const std::u16string& abbreviation,
                                                 const std::u16string& settingsFile);
std::optional<std::u16string> LookUpLanguageCode(const std::u16string& abbreviation,
                                                 const profile::Document& settingsFile);
std::optional<std::u16string> ChooseLanguageCode(const std::u16string& settingsFile,
                                                 const LocaleSource& locale);
std::optional<std::u16string> ChooseLanguageCode(const profile::Document& settingsFile,
                                                 const LocaleSource& locale);

// Whether a start-up message box reads right to left: the language code is
// "ARE" exactly, or no code was chosen yet and the desktop is right to left.
inline bool StartupMessageIsRightToLeft(const std::u16string& languageCode, bool desktopRightToLeft) {
  return languageCode == u"ARE" || (languageCode.empty() && desktopRightToLeft);
}

// The language resource file without its extension: program folder, "res",
// program file title, "_" and the code ("" when the title is empty).
std::u16string LanguageResourceBase(const std::u16string& modulePath, const std::u16string& code);

}  // namespace qx::devset
