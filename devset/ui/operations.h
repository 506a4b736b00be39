#pragma once
// The user commands of the main window, written against small view
// interfaces so that the dialog, the command line and tests share them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/language.h"
#include "comm/commands.h"
#include "comm/host.h"
#include "items/item.h"

namespace qx::devset {

enum class MessageIcon { None, Information, Error, Exclamation };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

// Message boxes (DialogMessageBox).
class IMessageView {
 public:
  virtual ~IMessageView() = default;
  virtual MessageAnswer Show(const std::u16string& text, MessageIcon icon, MessageButtons buttons) = 0;
};

// Runs a printer operation under a progress display and returns its id
// (0 for an empty procedure).
class IProgressRunner {
 public:
  virtual ~IProgressRunner() = default;
  virtual std::int32_t Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                           bool withParent) = 0;
};

// Save and open dialogs: the chosen path, or empty when cancelled.
class IFileDialog {
 public:
  virtual ~IFileDialog() = default;
  virtual std::optional<std::u16string> AskSave(const std::u16string& defaultExtension,
                                                const std::u16string& fileName,
                                                const std::u16string& filter) = 0;
  virtual std::optional<std::u16string> AskOpen(const std::u16string& defaultExtension,
                                                const std::u16string& filter) = 0;
};

// What the main window works with: the model list and its current entry,
// the printer, the files beside the program and the views.
struct Session {
  ModelList Models;
  std::size_t CurrentModel = 0;
  std::u16string PrinterName;
  std::u16string ModulePath;    // names the last-settings files
  std::u16string SettingsFile;  // "NoDisplayStartupError"
  const StringTable* Strings = nullptr;
  IHost* Host = nullptr;
  IMessageView* View = nullptr;
  IProgressRunner* Runner = nullptr;
  std::function<ItemList()> CollectItems;
  // Whether the last SaveLastSettings of an operation could write the file.
  // The dialog does not report it; the command line does.
  bool LastSettingsSaved = true;
  // Handed to every printer operation (CommandSteps::Stop); empty in the
  // dialog.
  std::function<bool()> Stop;

  ModelInfo Model() const { return CurrentModel < Models.size() ? Models[CurrentModel] : ModelInfo{}; }
  std::u16string Text(std::int32_t id) const {
    return Strings != nullptr ? Strings->Load(static_cast<std::uint32_t>(id)) : std::u16string();
  }
};

// Index of the first model whose Name equals the printer's driver name.
std::optional<std::size_t> FindModelIndex(Session& s, const std::u16string& printerName);

std::int32_t RetrieveCurrentSettings(Session& s);
std::int32_t OnCurrentSettings(Session& s);
// Returns the result id; 0 when the user cancelled a confirmation.
std::int32_t OnApply(Session& s);
std::int32_t OnFactoryReset(Session& s);
std::int32_t OnPrintPrinterInfo(Session& s);

// The start-up read with its fallback to the last-settings file.
struct StartupResult {
  std::int32_t Retrieved = 0;  // RetrieveCurrentSettings' id
  bool LastFileFound = false;
  std::int32_t Imported = 0;     // ImportSettingsFile's id when found
  std::u16string Message;        // the exclamation message ("" when none was shown)
  std::u16string SecondMessage;  // the "cannot be read" message ("" when none)
};
StartupResult LoadSettingsAtStartup(Session& s);

std::int32_t OnSaveCommandFile(Session& s, IFileDialog& dialog);
std::int32_t OnExport(Session& s, IFileDialog& dialog);
std::int32_t OnImport(Session& s, IFileDialog& dialog);

}  // namespace qx::devset
