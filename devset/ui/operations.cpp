/*
 * Runs the user commands on a Session: the current model and freshly collected items go into a
 * printer command or a file function, and the id that comes back picks the message text. A command
 * returns 0 when the user cancels its question or file dialog, before any work is done. Selections
 * reach the last-settings file after a successful apply, command-file save or export. At start-up
 * that file is read back when the printer's own settings could not be retrieved.
 */
#include "ui/operations.h"

#include "app/ini.h"
#include "app/text.h"
#include "comm/discovery.h"
#include "comm/message_ids.h"
#include "qx/platform/file_lock.h"
#include "ui/files.h"

namespace qx::devset {
namespace {

// An id other than `success` gets the error icon, so each caller passes the id its own operation
// succeeds with, such as kApplyOk for OnApply and kResetOk for OnFactoryReset.
void ShowResult(Session& s, std::int32_t id, std::int32_t success) {
  if (id == msg::kInterrupted || id == msg::kResetInterrupted) return;  // the caller says what was done
  s.View->Show(s.Text(id), id == success ? MessageIcon::Information : MessageIcon::Error, MessageButtons::Ok);
}

}  // namespace

// The comparison is exact, case included. A printer without a driver name and a driver that
// belongs to no model both give an empty result.
std::optional<std::size_t> FindModelIndex(Session& s, const std::u16string& printerName) {
  auto driver = GetPrinterDriverName(*s.Host, printerName);
  if (!driver) return std::nullopt;
  for (std::size_t i = 0; i < s.Models.size(); ++i) {
    if (s.Models[i].Name == *driver) return i;
  }
  return std::nullopt;
}

// Shows no result message itself: OnCurrentSettings and LoadSettingsAtStartup word the outcome
// differently.
std::int32_t RetrieveCurrentSettings(Session& s) {
  auto items = s.CollectItems();
  if (items.empty()) return msg::kNoPages;
  auto command = std::make_shared<CurrentCommand>(s.Model(), s.PrinterName, items, *s.Host);
  command->Stop = s.Stop;
  return s.Runner->Run(command, s.Text(msg::kProgressRetrieving), false);
}

std::int32_t OnCurrentSettings(Session& s) {
  auto id = RetrieveCurrentSettings(s);
  ShowResult(s, id, msg::kCurrentOk);
  return id;
}

std::int32_t OnApply(Session& s) {
  auto model = s.Model();
  auto items = s.CollectItems();
  if (items.empty()) {
    s.View->Show(s.Text(msg::kNoPages), MessageIcon::Error, MessageButtons::Ok);
    return msg::kNoPages;
  }
  auto command = std::make_shared<ApplyCommand>(model, s.PrinterName, items, *s.Host);
  command->Stop = s.Stop;
  auto id = s.Runner->Run(command, s.Text(msg::kProgressApplying), true);
  ShowResult(s, id, msg::kApplyOk);
  // A failed apply leaves the last-settings file and LastSettingsSaved untouched. The items are
  // collected anew after the run, while `model` is the copy taken before it, so the file is named
  // after the model that was applied.
  if (id == msg::kApplyOk)
    s.LastSettingsSaved = SaveLastSettings(s.ModulePath, model, s.CollectItems(), s.Host->Clock());
  return id;
}

std::int32_t OnFactoryReset(Session& s) {
  if (s.View->Show(s.Text(msg::kConfirmReset), MessageIcon::None, MessageButtons::OkCancel) ==
      MessageAnswer::Cancel) {
    return 0;
  }
  auto command = std::make_shared<FactoryResetCommand>(s.Model(), s.PrinterName, s.CollectItems(), *s.Host);
  command->Stop = s.Stop;
  auto id = s.Runner->Run(command, s.Text(msg::kProgressInitializing), true);
  ShowResult(s, id, msg::kResetOk);
  return id;
}

std::int32_t OnPrintPrinterInfo(Session& s) {
  if (s.View->Show(s.Text(msg::kConfirmPrintInfo), MessageIcon::None, MessageButtons::OkCancel) ==
      MessageAnswer::Cancel) {
    return 0;
  }
  // Called directly instead of through the Runner, so no progress text is passed and Stop goes in
  // as an argument.
  auto id = SendPrintInformation(s.PrinterName, s.Model(), *s.Host, s.Stop);
  ShowResult(s, id, msg::kCommandSent);
  return id;
}

StartupResult LoadSettingsAtStartup(Session& s) {
  StartupResult r;
  r.Retrieved = RetrieveCurrentSettings(s);
  // An interrupted read ends here too: no file is imported and both messages stay empty.
  if (r.Retrieved == msg::kCurrentOk || r.Retrieved == msg::kInterrupted) return r;
  auto model = s.Model();
  auto last = LastSettingsPath(s.ModulePath, model.Name);
  auto items = s.CollectItems();
  r.LastFileFound = ini::FileExists(last);
  if (r.LastFileFound) {
    // Read under the file's lock, as it is written: a worker for another
    // printer of the model may replace it meanwhile. A lock that cannot be
    // had does not stop the read.
    auto lock = LockFileFor(last, s.Host->Clock(), kLastSettingsLockWaitMs);
    std::vector<std::int32_t> flags{0};
    // One flag is enough because SaveLastSettings writes only "Tab_1"; its value is dropped after
    // the read.
    r.Imported = ImportSettingsFile(last, model, items, &flags, 1);
  }
  // The setting silences the messages only; the import above has already been done.
  if (ReadNoDisplayStartupError(s.SettingsFile) == 1) return r;
  // The message joins the reason and the consequence: kNotUsb with a last-settings file present
  // gives kStartupNotUsb, then kStartupUsePrevious on the next line.
  auto first = s.Text(r.Retrieved == msg::kNotUsb ? msg::kStartupNotUsb : msg::kStartupReadFailed);
  auto second = s.Text(r.LastFileFound ? msg::kStartupUsePrevious : msg::kStartupUseDefaults);
  if (r.Retrieved == msg::kCurrentFailedDrive) {
    r.Message = FormatS(u"%s\n%s\n\n%s", {first, second, s.Text(msg::kSwitchModeNote)});
  } else {
    r.Message = FormatS(u"%s\n%s", {first, second});
  }
  s.View->Show(r.Message, MessageIcon::Exclamation, MessageButtons::Ok);
  // The first message announced the previous settings, so a failed import needs this correction.
  // Imported is also 0 when there was no file, hence the test of LastFileFound.
  if (r.LastFileFound && r.Imported != msg::kImported) {
    r.SecondMessage =
        FormatS(u"%s\n%s", {s.Text(msg::kStartupLastFileUnreadable), s.Text(msg::kStartupUseDefaults)});
    s.View->Show(r.SecondMessage, MessageIcon::Exclamation, MessageButtons::Ok);
  }
  return r;
}

std::int32_t OnSaveCommandFile(Session& s, IFileDialog& dialog) {
  auto filter = s.Text(msg::kCommandFileFilter);
  auto model = s.Model();
  auto items = s.CollectItems();
  if (items.empty()) {
    s.View->Show(s.Text(msg::kNoPages), MessageIcon::Error, MessageButtons::Ok);
    return msg::kNoPages;
  }
  auto path = dialog.AskSave(u"bin", DefaultFileName(model), filter);
  if (!path) return 0;
  auto id = WriteCommandFile(*path, model, items);
  if (id == msg::kFileCreated) {
    // A failure here shows up only in LastSettingsSaved; the returned id still reports the command
    // file as created.
    s.LastSettingsSaved = SaveLastSettings(s.ModulePath, model, items, s.Host->Clock());
  } else {
    s.View->Show(s.Text(id), MessageIcon::Error, MessageButtons::Ok);
  }
  return id;
}

std::int32_t OnExport(Session& s, IFileDialog& dialog) {
  auto filter = s.Text(msg::kSettingsFileFilter);
  auto model = s.Model();
  auto items = s.CollectItems();
  if (items.empty()) {
    s.View->Show(s.Text(msg::kNoPages), MessageIcon::Error, MessageButtons::Ok);
    return msg::kNoPages;
  }
  auto path = dialog.AskSave(u"dat", DefaultFileName(model), filter);
  if (!path) return 0;
  auto id = ExportToFile(*path, model, items);
  if (id == msg::kExported) {
    s.LastSettingsSaved = SaveLastSettings(s.ModulePath, model, items, s.Host->Clock());
  } else {
    s.View->Show(s.Text(id), MessageIcon::Error, MessageButtons::Ok);
  }
  return id;
}

std::int32_t OnImport(Session& s, IFileDialog& dialog) {
  auto filter = s.Text(msg::kSettingsFileFilter);
  auto path = dialog.AskOpen(u"dat", filter);
  if (!path) return 0;
  // Collected only once a file is chosen, because the import writes into these items and updates
  // their controls. Success shows no message, and the last-settings file is not written.
  auto items = s.CollectItems();
  std::vector<std::int32_t> flags{0};
  auto id = ImportSettingsFile(*path, s.Model(), items, &flags, 1);
  if (id != msg::kImported) s.View->Show(s.Text(id), MessageIcon::Error, MessageButtons::Ok);
  return id;
}

}  // namespace qx::devset
