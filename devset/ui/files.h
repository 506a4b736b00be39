#pragma once
// The tool's files: the command file (raw printer commands), the settings
// file (INI, exported and imported) and the last-settings file of a model
// beside the program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "items/item.h"
#include "qx/platform/clock.h"

namespace qx::devset {

// Writes the command file. 6503 on success; 5020 when the model, the items
// or the path cannot make a file, a backup path + ".bak" is in the way, or
// writing fails; 5017 when the file cannot be created. The new file is built
// in memory and replaces the previous one in one step: a failure leaves the
// previous file as it was and no partial file.
std::int32_t WriteCommandFile(const std::u16string& path, const ModelInfo& model, const ItemList& items);

// Writes "Property", "DisableCheck" and each item's "Settings" key into the
// file (keeping its other keys) as one replacement. 6508 or 5020; on 5020
// the file is as it was.
std::int32_t ExportSettingsFile(const std::u16string& path, const ModelInfo& model, const ItemList& items,
                                const std::vector<std::int32_t>* flags, std::int32_t count);

// Reads a settings file into the items (and their controls). 6507, 5019 or 5025.
std::int32_t ImportSettingsFile(const std::u16string& path, const ModelInfo& model, const ItemList& items,
                                std::vector<std::int32_t>* flags, std::int32_t count);
// The same from a settings file already read and parsed (5019 stands for a
// file that could not be read, so it is not given here).
std::int32_t ImportSettingsFile(const profile::Document& file, const ModelInfo& model, const ItemList& items,
                                std::vector<std::int32_t>* flags, std::int32_t count);

// The last-settings file of a model: program path without extension, "_",
// the model name, ".ini".
std::u16string LastSettingsPath(const std::u16string& modulePath, const std::u16string& modelName);

// Stores the items' selections in the model's last-settings file, keeping
// its other keys, in one replacement. False when the file could not be
// written (the dialog does not tell the user). Printers of one model share
// the file and may be worked on at once (by threads or processes), so the
// read-modify-replace runs under the file's lock (qx/platform/file_lock.h):
// the file ends holding the selections of one whole save, never a mix, and
// no other key is lost. The wait for the lock is bounded by
// kLastSettingsLockWaitMs on `clock`; a lock that cannot be had fails the save.
inline constexpr std::uint32_t kLastSettingsLockWaitMs = 15000;
bool SaveLastSettings(const std::u16string& modulePath, const ModelInfo& model, const ItemList& items,
                      IClock& clock);

// True when a file can be created in place of `path` (a regular file or
// nothing there, in a folder that takes new files); the file is not touched.
bool CanCreateFile(const std::u16string& path);

// Export as the Export command runs it: the path, items and codes are
// checked before the chosen file is touched (an export that cannot succeed
// never empties an existing file). 6508, 5020.
std::int32_t ExportToFile(const std::u16string& path, const ModelInfo& model, const ItemList& items);

// The current-folder rule of the file dialogs: the folder to switch to
// (the documents folder) when `current` is the system folder or its
// "sysWOW64" twin, ignoring case; empty when the folder stays.
std::optional<std::u16string> AvoidSystemFolder(const std::u16string& current,
                                                const std::u16string& systemFolder,
                                                const std::optional<std::u16string>& documentsFolder);

// A filter string of the file dialogs ("Command Files (*.bin)|*.bin|All
// files (*.*)|*.*||") as its (description, pattern) pairs, in order. It ends
// at the first empty description; a description without a pattern is
// dropped.
struct FileFilter {
  std::u16string description;
  std::u16string pattern;
  bool operator==(const FileFilter&) const = default;
};
std::vector<FileFilter> SplitFileFilter(const std::u16string& filter);

// Default file name offered by the save dialogs: ModelID followed by "ut".
inline std::u16string DefaultFileName(const ModelInfo& model) { return model.ModelID + u"ut"; }

}  // namespace qx::devset
