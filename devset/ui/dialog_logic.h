#pragma once
// Decisions of the dialogs that do not depend on the window system: which
// command a menu or button id runs, tab cycling, the split button's zones,
// the option settings value, where a dialog opens and the progress dialog's
// bar animation. The Windows dialogs call these; tests run them without a
// screen.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "items/combo.h"
#include "res/resource.h"

namespace qx::devset {

// The dialogs' ids under typed names; the values live in res/resource.h.
namespace ids {
inline constexpr int kAboutDialog = IDD_ABOUT;
inline constexpr int kMainDialog = IDD_MAIN;
inline constexpr int kSelectDialog = IDD_SELECT;
inline constexpr int kOptionDialog = IDD_OPTION;
inline constexpr int kMainMenu = IDR_MAIN_MENU;
inline constexpr int kBasicPage = IDD_PAGE_BASIC;
inline constexpr int kPopupMenu = IDR_APPLY_MENU;
inline constexpr int kProgressDialog = IDD_PROGRESS;
inline constexpr int kProgramIcon = IDI_PROGRAM;
inline constexpr int kTabIcon = IDI_PAGE;

inline constexpr int kPrinterList = IDC_PRINTER_LIST;
inline constexpr int kTabs = IDC_TABS;
inline constexpr int kCurrentButton = IDC_CURRENT;
inline constexpr int kApplyButton = IDC_APPLY;
inline constexpr int kExitButton = IDC_EXIT;
inline constexpr int kPlaceholder = IDC_PAGE_PLACE;
inline constexpr int kAutoOffList = IDC_AUTO_OFF;
inline constexpr int kCalibrationList = IDC_CALIBRATION;
inline constexpr int kSelectList = IDC_SELECT_LIST;
inline constexpr int kNoDisplayCheck = IDC_NO_DISPLAY;
inline constexpr int kVersionText = IDC_VERSION;
inline constexpr int kNoticeText = IDC_NOTICE;
inline constexpr int kProgressBar = IDC_PROGRESS_BAR;
inline constexpr int kProgressText = IDC_PROGRESS_TEXT;

inline constexpr int kCmdImport = ID_FILE_IMPORT;
inline constexpr int kCmdExport = ID_FILE_EXPORT;
inline constexpr int kCmdExit = ID_FILE_EXIT;
inline constexpr int kCmdAbout = ID_HELP_ABOUT;
inline constexpr int kCmdApplyMenu = ID_FILE_APPLY;
inline constexpr int kCmdReset = ID_TOOLS_RESET;
inline constexpr int kCmdSaveCommandFile = ID_FILE_SAVE_COMMAND_FILE;
inline constexpr int kCmdSaveCommandFilePopup = ID_POPUP_SAVE_COMMAND_FILE;
inline constexpr int kCmdPrintInfo = ID_PRINT_PRINTER_INFO;
inline constexpr int kCmdApply = ID_POPUP_APPLY;
inline constexpr int kCmdOptions = ID_TOOLS_OPTIONS;

inline constexpr std::uint32_t kStrAbout = IDS_ABOUTBOX;
inline constexpr std::uint32_t kStrTitle = IDS_TITLE;
inline constexpr std::uint32_t kStrVersion = IDS_VERSION;
inline constexpr std::uint32_t kStrNotice = IDS_NOTICE;
inline constexpr std::uint32_t kStrBasic = IDS_TAB_BASIC;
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

// Where a dialog opens: centred over a window (or the work area), then
// moved onto the work area as far as it fits, so that no part of a modal
// dialog lies off the screen when its owner does. Every dialog that is
// centred is placed this way.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
// Top-left corner of a box of `width` x `height` centred over `around`
// (integer division) and kept on `area`; a box larger than the area keeps
// its left or top edge on the area's.
Point CentreOver(const Rect& around, int width, int height, const Rect& area);

// The progress dialog's bar: a 50 ms timer steps it by 10 up to 100; when
// the worker is done, the bar is finished in a few steps, each shown for a
// while on a timer of the dialog (the user-interface thread never sleeps),
// and the dialog ends after the last one.
class ProgressAnimation {
 public:
  static constexpr std::uint32_t kTimerId = 1000;
  static constexpr std::uint32_t kPeriodMs = 50;
  // The timer that paces the completion steps.
  static constexpr std::uint32_t kFinishTimerId = 1001;

  // One timer tick: the new position; `stopTimer` tells when the timer has
  // to be killed.
  int Tick(bool& stopTimer);

  // A completion step: the bar position, and how long it is shown before
  // the next step (or before the dialog ends).
  struct Step {
    int position = 0;
    std::uint32_t pauseMs = 0;
    bool operator==(const Step&) const = default;
  };
  // The worker's completion: 80, 90 and 100 when the bar had not passed 80
  // (an operation that ended within about 400 ms), then 100 for 200 ms.
  std::vector<Step> Completion();
  int Position() const { return position_; }

 private:
  int position_ = 0;
};

}  // namespace qx::devset
