#pragma once
// Decisions of the dialogs that do not depend on the window system: which
// command a menu or button id runs, the printer-list selection rule, tab
// cycling, the split button's zones, the option settings value and the
// progress dialog's bar animation. The Windows dialogs call these; tests
// run them without a screen.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "items/combo.h"
#include "qx/platform/clock.h"

namespace qx::devset {

// Control, command and message ids of the dialogs.
namespace ids {
inline constexpr int kAboutDialog = 100;
inline constexpr int kMainDialog = 102;
inline constexpr int kSelectDialog = 104;
inline constexpr int kOptionDialog = 105;
inline constexpr int kMainMenu = 129;
inline constexpr int kBasicPage = 130;
inline constexpr int kPopupMenu = 139;
inline constexpr int kProgressDialog = 149;
inline constexpr int kProgramIcon = 146;
inline constexpr int kTabIcon = 147;

inline constexpr int kPrinterList = 1001;
inline constexpr int kTabs = 1002;
inline constexpr int kCurrentButton = 1003;
inline constexpr int kApplyButton = 1004;
inline constexpr int kExitButton = 1005;
inline constexpr int kPlaceholder = 1096;
inline constexpr int kAutoOffList = 1011;
inline constexpr int kCalibrationList = 1018;
inline constexpr int kSelectList = 1126;
inline constexpr int kNoDisplayCheck = 1130;
inline constexpr int kVersionText = 1134;
inline constexpr int kNoticeText = 1135;
inline constexpr int kProgressBar = 1136;
inline constexpr int kProgressText = 1137;

inline constexpr int kCmdImport = 32773;
inline constexpr int kCmdExport = 32774;
inline constexpr int kCmdExit = 32775;
inline constexpr int kCmdAbout = 32780;
inline constexpr int kCmdApplyMenu = 32781;
inline constexpr int kCmdReset = 32783;
inline constexpr int kCmdSaveCommandFile = 32785;
inline constexpr int kCmdSaveCommandFilePopup = 32786;
inline constexpr int kCmdPrintInfo = 32789;
inline constexpr int kCmdApply = 32791;
inline constexpr int kCmdOptions = 32793;

inline constexpr int kSysCmdAbout = 0x10;
inline constexpr unsigned kMsgFocusTabs = 0x0400 + 200;   // WM_USER + 200
inline constexpr unsigned kMsgWorkerDone = 0x0400 + 100;  // WM_USER + 100

inline constexpr std::uint32_t kStrAbout = 101;
inline constexpr std::uint32_t kStrTitle = 201;
inline constexpr std::uint32_t kStrVersion = 202;
inline constexpr std::uint32_t kStrNotice = 203;
inline constexpr std::uint32_t kStrBasic = 501;
}  // namespace ids

// What a command (menu item, button click or posted command) of the main
// dialog runs.
enum class MainCommand {
  None,
  CurrentSettings,
  Apply,
  SaveCommandFile,
  Import,
  Export,
  FactoryReset,
  PrintPrinterInfo,
  OptionSettings,
  About,
  Close,
};
MainCommand RouteMainCommand(int id);

// Index of the first entry that begins with `name`, ignoring case; -1 when
// none does.
int FindPrinterEntry(const IComboBox& list, const std::u16string& name);

// The tab that Ctrl+Tab (or Ctrl+Shift+Tab, `backwards`) selects; -1 when no
// tab is selected (the key then passes on).
int NextTab(int current, int count, bool backwards);

// The rightmost 16 pixels of the split button open its menu.
inline constexpr int kDropDownZoneWidth = 16;
inline bool InDropDownZone(int x, int buttonWidth) { return x > buttonWidth - kDropDownZoneWidth; }

// The split button's click guard: a press of the main zone posts the
// default command at once, so the button's own click notification that
// follows the release of that press must not run the command again.
class SplitButtonClicks {
 public:
  // A left-button press at x: true when it posts the default command.
  bool Press(int x, int buttonWidth) {
    if (InDropDownZone(x, buttonWidth)) return false;
    pressPosted_ = true;
    return true;
  }
  // The button's click notification: true when it should run the command
  // (any click but the one of the release of a press that posted it, such
  // as Enter on the dialog, also when a release never reached the button).
  bool Clicked() const { return !releasing_; }
  // The release of the mouse button: the click notification, when there is
  // one, comes while the release is handled.
  void BeginRelease() { releasing_ = pressPosted_; }
  void EndRelease() { releasing_ = pressPosted_ = false; }

 private:
  bool pressPosted_ = false;
  bool releasing_ = false;
};

// The option settings dialog's results.
inline constexpr int kOptionTicked = 100;
inline constexpr int kOptionClear = 200;
// Whether the option dialog shows its box ticked.
bool OptionBoxTicked(const std::u16string& settingsFile);
// OnOptionSettings after the dialog ended with `result`: the value written
// ("1" or "0"), or nothing when nothing was written (cancelled, or no
// settings file).
std::optional<std::u16string> ApplyOptionResult(int result, const std::u16string& settingsFile);

// The about dialog's notice year (its version is the build's, qx/version.h).
inline constexpr char16_t kNoticeYear[] = u"2014";

// Top-left corner that centres a box of `width` x `height` over the parent
// rectangle (integer division).
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
Point CentreOver(int parentLeft, int parentTop, int parentWidth, int parentHeight, int width, int height);

// The progress dialog's bar: a 50 ms timer steps it by 10 up to 100; the
// completion finishes it with pauses on the clock.
class ProgressAnimation {
 public:
  static constexpr std::uint32_t kTimerId = 1000;
  static constexpr std::uint32_t kPeriodMs = 50;

  // One timer tick: the new position; `stopTimer` tells when the timer has
  // to be killed.
  int Tick(bool& stopTimer);
  // The worker's completion: sets the bar through `setPosition`, pausing on
  // `clock`, before the dialog ends.
  void Complete(const std::function<void(int)>& setPosition, IClock& clock);
  int Position() const { return position_; }

 private:
  int position_ = 0;
};

}  // namespace qx::devset
