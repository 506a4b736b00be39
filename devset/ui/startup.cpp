/*
 * Walks the start-up through a chain of checks and stops at the first that fails. RunStartup asks
 * IStartupEnv for what touches the desktop and IHost about rights and printers, and writes what it
 * learns into StartupState as it goes. The order matters: the settings file leads to the language
 * resources, those give the texts of later messages, and the model list must be there before a
 * printer can be chosen or checked. The main dialog opens last.
 */
#include "ui/startup.h"

#include "comm/discovery.h"
#include "comm/message_ids.h"

namespace qx::devset {
namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

}  // namespace

// Moves two indexes inwards past the blanks, so inner spaces survive. For u"  Lab 2 " (8
// characters) begin stops at 2 and end at 7, giving u"Lab 2". With blanks alone begin reaches the
// end, and the empty result makes RunStartup open the selection dialog.
std::u16string PrinterNameFromCommandLine(const std::u16string& commandLine) {
  std::size_t begin = 0;
  std::size_t end = commandLine.size();
  while (begin < end && IsBlank(commandLine[begin])) ++begin;
  while (end > begin && IsBlank(commandLine[end - 1])) --end;
  return commandLine.substr(begin, end - begin);
}

void StartupMessageBox(IStartupEnv& env, const std::u16string& languageCode, const std::u16string& text,
                       const std::u16string& caption, MessageIcon icon) {
  // The desktop is asked only when no language was chosen yet.
  bool rtl = StartupMessageIsRightToLeft(languageCode, languageCode.empty() && env.DesktopIsRightToLeft());
  env.ShowStartupMessage(text, caption, icon, rtl);
}

StartupEnd RunStartup(IStartupEnv& env, IHost& host, StartupState& state) {
  env.InitFramework(kRegistryKeyName);

  const std::u16string modulePath = env.ModulePath();
  state.SettingsFile = FindSettingsFile(modulePath);
  if (state.SettingsFile.empty()) {
    StartupMessageBox(env, u"", kNoSettingsFileText, kErrorCaption, MessageIcon::Error);
    return StartupEnd::NoSettingsFile;
  }
  if (SettingsFileIsReadOnly(state.SettingsFile)) {
    StartupMessageBox(env, u"", kReadOnlySettingsText, kErrorCaption, MessageIcon::Error);
    return StartupEnd::ReadOnlySettingsFile;
  }
  auto code = env.LoadLanguageResources(state.SettingsFile);
  if (!code) {
    StartupMessageBox(env, u"", kNoResourceFileText, kErrorCaption, MessageIcon::Error);
    return StartupEnd::NoResourceFile;
  }
  state.LanguageCode = *code;
  const StringTable& strings = env.Strings();
  auto text = [&](std::int32_t id) { return strings.Load(static_cast<std::uint32_t>(id)); };

  state.AppName = kDefaultAppName;
  env.SetAppName(state.AppName);

  state.Models = env.LoadModelList(state.SettingsFile);
  if (state.Models.empty()) {
    StartupMessageBox(env, u"", text(msg::kNoModels), kErrorCaption, MessageIcon::Error);
    return StartupEnd::NoModels;
  }
  if (!IsAdministrator(host)) {
    StartupMessageBox(env, state.LanguageCode, text(msg::kNotAdministrator), kErrorCaption,
                      MessageIcon::Error);
    return StartupEnd::NotAdministrator;
  }

  state.PrinterName = PrinterNameFromCommandLine(env.CommandLine());
  if (state.PrinterName.empty()) {
    auto selected = env.RunSelectDialog(state.Models);
    if (selected.result == SelectOutcome::Cancel) return StartupEnd::SelectionCancelled;
    // Other leaves the name empty, and it goes through the same check as a name from the command
    // line.
    if (selected.result == SelectOutcome::Ok) state.PrinterName = selected.printer;
  }

  // A printer counts as known when it exists and its driver name equals a model name exactly; a
  // driver name that cannot be read counts as unknown.
  bool known = PrinterExists(host, state.PrinterName);
  if (known) {
    auto driver = GetPrinterDriverName(host, state.PrinterName);
    known = false;
    if (driver) {
      for (const auto& m : state.Models) known = known || m.Name == *driver;
    }
  }
  if (!known) {
    StartupMessageBox(env, state.LanguageCode, text(msg::kPrinterNotFound), kErrorCaption,
                      MessageIcon::Error);
    return StartupEnd::PrinterNotFound;
  }

  std::u16string title = strings.Load(IDS_TITLE);
  if (title.empty()) title = kDefaultAppName;
  state.AppName = title;
  env.SetAppName(title);

  // The mutex alone decides whether to stop; finding no window to raise does not change the
  // result.
  if (env.CreateInstanceMutex(kInstanceMutexName)) {
    env.BringWindowToFront(title);
    return StartupEnd::OtherCopyRunning;
  }
  if (!env.RunMainDialog(state.Models, state.PrinterName, title)) return StartupEnd::MainDialogFailed;
  return StartupEnd::MainDialogClosed;
}

}  // namespace qx::devset
