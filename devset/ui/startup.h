#pragma once
// The settings tool's start-up: the checks that must pass before the main
// dialog opens, in their fixed order, each ending the program with one
// message box when it fails. The Windows program and the tests supply the
// environment (message boxes, dialogs, mutex, language module).
#include <cstdint>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/language.h"
#include "comm/host.h"
#include "ui/operations.h"

namespace qx::devset {

// The name of the single-instance mutex and the texts shown before the
// language resources are loaded.
inline constexpr char16_t kInstanceMutexName[] = u"mutex_QX-7100DeviceSettingTool";
inline constexpr char16_t kRegistryKeyName[] = u"Corvell QX-7100 Series DeviceSettings";
inline constexpr char16_t kDefaultAppName[] = u"Device settings";
inline constexpr char16_t kErrorCaption[] = u"Error";
inline constexpr char16_t kNoSettingsFileText[] = u"The settings file cannot be found.";
inline constexpr char16_t kReadOnlySettingsText[] = u"The settings file is read-only.";
inline constexpr char16_t kNoResourceFileText[] = u"Resource file is not found.";

// What the printer selection dialog ended with.
struct SelectOutcome {
  enum Kind { Ok, Cancel, Other } result = Cancel;
  std::u16string printer;  // the selection on Ok
};

class IStartupEnv {
 public:
  virtual ~IStartupEnv() = default;
  // Registers the common control classes and sets up the framework.
  virtual void InitFramework(const std::u16string& registryKey) = 0;
  // Full path of the program file.
  virtual std::u16string ModulePath() = 0;
  // Loads the language resource file chosen through the settings file and
  // makes it the source of every later dialog, menu, icon and string.
  // Returns the language code, or nothing when no file could be loaded.
  virtual std::optional<std::u16string> LoadLanguageResources(const std::u16string& settingsFile) = 0;
  // The string table of the loaded language resources.
  virtual const StringTable& Strings() = 0;
  virtual void SetAppName(const std::u16string& name) = 0;
  virtual ModelList LoadModelList(const std::u16string& settingsFile) = 0;
  virtual std::u16string CommandLine() = 0;
  virtual SelectOutcome RunSelectDialog(const ModelList& models) = 0;
  virtual bool DesktopIsRightToLeft() = 0;
  // A message box without owner; `rightToLeft` adds the right-to-left
  // reading and right alignment.
  virtual void ShowStartupMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon,
                                  bool rightToLeft) = 0;
  // Creates the named mutex with initial ownership and keeps it for the
  // life of the program; true when it already existed.
  virtual bool CreateInstanceMutex(const std::u16string& name) = 0;
  // Brings the top-level window with exactly this caption to the front;
  // false when there is none.
  virtual bool BringWindowToFront(const std::u16string& title) = 0;
  // Runs the main dialog modally for the printer; false when the dialog
  // could not be made (no window can be created, e.g. no desktop).
  virtual bool RunMainDialog(const ModelList& models, const std::u16string& printer,
                             const std::u16string& title) = 0;
};

// How the start-up ended.
enum class StartupEnd {
  NoSettingsFile,
  ReadOnlySettingsFile,
  NoResourceFile,
  NoModels,
  NotAdministrator,
  SelectionCancelled,
  PrinterNotFound,
  OtherCopyRunning,
  MainDialogClosed,
  MainDialogFailed,  // the main dialog could not be made
};

struct StartupState {
  std::u16string LanguageCode;  // empty until chosen
  std::u16string SettingsFile;
  std::u16string AppName;
  std::u16string PrinterName;
  ModelList Models;
};

// The whole command line with white space removed at both ends; quotation
// marks stay.
std::u16string PrinterNameFromCommandLine(const std::u16string& commandLine);

// StartupMessageBox: a message box before the main dialog exists.
void StartupMessageBox(IStartupEnv& env, const std::u16string& languageCode, const std::u16string& text,
                       const std::u16string& caption, MessageIcon icon);

// The start-up sequence. Returns how it ended; `state` keeps what it found.
StartupEnd RunStartup(IStartupEnv& env, IHost& host, StartupState& state);

}  // namespace qx::devset
