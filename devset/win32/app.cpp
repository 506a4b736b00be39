// qxdevset: the device settings program. The application object runs the
// start-up checks and then the main dialog modally; the program ends when the
// main dialog closes.
#include <windows.h>
// After windows.h.
#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "comm/discovery.h"
#include "qx/platform/locale.h"
#include "qx/platform/module_path.h"
#include "qx/platform/named_mutex.h"
#include "ui/startup.h"
#include "win32/framework.h"
#include "win32/language_module.h"
#include "win32/main_dialog.h"
#include "win32/small_dialogs.h"
#include "win32/views.h"

namespace qx::devset::win {
namespace {

// A top-level window whose caption equals the title exactly.
struct WindowSearch {
  std::u16string title;
  HWND found;
};

// Called by EnumWindows for one top-level window after another. The GetParent test leaves out
// owned pop-ups, for which it returns the owner, so a dialog with the same caption is not taken.
// FALSE ends the enumeration at the first match.
BOOL CALLBACK MatchTitle(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  if (GetParent(hwnd) == nullptr && WindowText(hwnd) == search->title) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Carries out the requests of RunStartup with Win32 calls and holds what must last through it: the
// language module, the COM initialisation and the instance mutex. wWinMain keeps the object until
// the program ends.
class CPrinterConfigToolApp final : public IStartupEnv {
 public:
  CPrinterConfigToolApp(std::u16string commandLine, IHost& host)
      : commandLine_(std::move(commandLine)), host_(host) {}
  // Has nothing left to release after ExitInstance, since ReleaseLanguage resets what it has
  // released.
  ~CPrinterConfigToolApp() override { ReleaseLanguage(); }
  CPrinterConfigToolApp(const CPrinterConfigToolApp&) = delete;
  CPrinterConfigToolApp& operator=(const CPrinterConfigToolApp&) = delete;

  // The instance exit: the language resource file goes first.
  void ExitInstance() { ReleaseLanguage(); }

  void InitFramework(const std::u16string&) override {
    INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
    InitCommonControlsEx(&controls);
    // SUCCEEDED also takes S_FALSE, COM already initialised on this thread, which needs its own
    // CoUninitialize; a failed call must not be matched by one.
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  std::u16string ModulePath() override { return ModuleFilePath(); }

  // Goes from settings file to language code, from code to file path, and from file to module. A
  // step that yields nothing ends it before SetResourceModule, so the framework keeps the module
  // it had. The strings are read last because they come out of the loaded module.
  std::optional<std::u16string> LoadLanguageResources(const std::u16string& settingsFile) override {
    LocaleSource locale{[] { return UserLocaleAbbreviation(); }, [] { return SystemLocaleAbbreviation(); }};
    auto code = ChooseLanguageCode(settingsFile, locale);
    if (!code) return std::nullopt;
    LanguageCode = *code;
    std::u16string base = LanguageResourceBase(ModulePath(), *code);
    if (base.empty()) return std::nullopt;
    ResourceModule = LoadLanguageResourceFile(base + LanguageFileExtension());
    if (ResourceModule == nullptr) return std::nullopt;
    SetResourceModule(ResourceModule);
    SetStrings(ReadStringTable(ResourceModule));
    return code;
  }
  const StringTable& Strings() override { return win::Strings(); }
  void SetAppName(const std::u16string& name) override { win::SetAppName(name); }
  ModelList LoadModelList(const std::u16string& settingsFile) override {
    return devset::LoadModelList(settingsFile, [this](const std::u16string& key, std::u16string& value) {
      return ReadModelId(host_, key, value);
    });
  }
  std::u16string CommandLine() override { return commandLine_; }
  SelectOutcome RunSelectDialog(const ModelList& models) override {
    CSelectDlg dialog(models, nullptr, host_);
    INT_PTR result = dialog.DoModal();
    if (result == IDOK) return {SelectOutcome::Ok, dialog.SelectedPrinter};
    if (result == IDCANCEL) return {SelectOutcome::Cancel, {}};
    // DoModal gives -1 when the dialog cannot be created; that ends here and not as a cancel.
    return {SelectOutcome::Other, {}};
  }
  bool DesktopIsRightToLeft() override { return qx::DesktopIsRightToLeft(); }
  void ShowStartupMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon,
                          bool rightToLeft) override {
    UINT style = MessageBoxStyle(icon, MessageButtons::Ok);
    if (rightToLeft) style |= MB_RTLREADING | MB_RIGHT;
    MessageBoxW(nullptr, W(text).c_str(), W(caption).c_str(), style);
  }
  bool CreateInstanceMutex(const std::u16string& name) override {
    InstanceMutex = CreateNamedMutex(name);
    // A null mutex counts as no other copy, so the start-up goes on.
    return InstanceMutex != nullptr && InstanceMutex->AlreadyExisted();
  }
  bool BringWindowToFront(const std::u16string& title) override {
    WindowSearch search{title, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return false;
    SetForegroundWindow(search.found);
    return true;
  }
  bool RunMainDialog(const ModelList& models, const std::u16string& printer, const std::u16string&) override {
    CPrinterConfigToolDlg dialog(models, printer, nullptr, host_, ModulePath());
    const INT_PTR result = dialog.DoModal();
    // Clears the handle the framework uses as owner of message boxes, as the dialog's window is
    // gone once DoModal has returned.
    SetMainWindow(nullptr);
    return result != -1;
  }

  HMODULE ResourceModule = nullptr;
  std::unique_ptr<NamedMutex> InstanceMutex;
  std::u16string LanguageCode;

 private:
  void ReleaseLanguage() {
    if (ResourceModule != nullptr) {
      // Cleared before the library is freed, so that ResourceModule() falls back to the program
      // and does not return an unloaded module.
      SetResourceModule(nullptr);
      FreeLibrary(ResourceModule);
      ResourceModule = nullptr;
    }
    if (comReady_) {
      CoUninitialize();
      comReady_ = false;
    }
  }

  std::u16string commandLine_;
  // Not owned; must outlive this object.
  IHost& host_;
  bool comReady_ = false;
};

}  // namespace
}  // namespace qx::devset::win

// Windows passes the command line here without the program name, so RunStartup can take the whole
// of it as a printer name.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  using namespace qx::devset;
  win::CPrinterConfigToolApp app(win::U(commandLine), SystemHost());
  StartupState state;
  const StartupEnd end = RunStartup(app, SystemHost(), state);
  app.ExitInstance();
  // A main dialog that could not be made is a failure, not a normal end:
  // whoever started the program (a script, a deployment tool) learns it.
  return end == StartupEnd::MainDialogFailed ? 1 : 0;
}
