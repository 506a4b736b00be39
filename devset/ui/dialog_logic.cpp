/*
 * Holds the dialogs' decisions as plain functions on ids, numbers and rectangles, so they need no
 * window. Only the option functions reach outside, to the settings file, and only
 * ProgressAnimation keeps state between calls: Tick moves its position and Completion plans the
 * rest from there.
 */
#include "ui/dialog_logic.h"

#include <algorithm>

#include "app/config.h"
#include "app/ini.h"
#include "app/text.h"

namespace qx::devset {

MainCommand RouteMainCommand(int id) {
  switch (id) {
    case ids::kCurrentButton:
      return MainCommand::CurrentSettings;
    case ids::kApplyButton:
    case ids::kCmdApply:
    case ids::kCmdApplyMenu:
      return MainCommand::Apply;
    case ids::kCmdSaveCommandFile:
    case ids::kCmdSaveCommandFilePopup:
      return MainCommand::SaveCommandFile;
    case ids::kCmdImport:
      return MainCommand::Import;
    case ids::kCmdExport:
      return MainCommand::Export;
    case ids::kCmdReset:
      return MainCommand::FactoryReset;
    case ids::kCmdPrintInfo:
      return MainCommand::PrintPrinterInfo;
    case ids::kCmdOptions:
      return MainCommand::OptionSettings;
    case ids::kCmdAbout:
      return MainCommand::About;
    case ids::kExitButton:
    case ids::kCmdExit:
      return MainCommand::Close;
    default:
      return MainCommand::None;
  }
}

int NextTab(int current, int count, bool backwards) {
  // Rejects an empty tab row before the wrap below; with 3 tabs, 2 goes forward to 0 and 0 goes
  // backwards to 2.
  if (current < 0 || count <= 0) return -1;
  if (backwards) return current == 0 ? count - 1 : current - 1;
  return current + 1 >= count ? 0 : current + 1;
}

bool OptionBoxTicked(const std::u16string& settingsFile) {
  return ReadNoDisplayStartupError(settingsFile) == 1;
}

std::optional<std::u16string> ApplyOptionResult(int result, const std::u16string& settingsFile) {
  std::u16string value;
  if (result == kOptionTicked) {
    value = u"1";
  } else if (result == kOptionClear) {
    value = u"0";
  } else {
    return std::nullopt;
  }
  if (!ini::FileExists(settingsFile)) return std::nullopt;
  ini::WriteString(settingsFile, u"Property", u"NoDisplayStartupError", value);
  return value;
}

Point CentreOver(const Rect& around, int width, int height, const Rect& area) {
  // A box 200 wide over a window from 0 to 100 gets x = -50, which the limits below move to 0 on
  // an area starting there.
  int x = around.left + (around.Width() - width) / 2;
  int y = around.top + (around.Height() - height) / 2;
  // Right and bottom edges first, so that a box larger than the area keeps
  // its left and top edges on it.
  x = std::max(area.left, std::min(x, area.right - width));
  y = std::max(area.top, std::min(y, area.bottom - height));
  return {x, y};
}

int ProgressAnimation::Tick(bool& stopTimer) {
  position_ += 10;
  // The tenth tick reaches 100 and stops the timer; at 90 it goes on.
  stopTimer = position_ > 99;
  return position_;
}

std::vector<ProgressAnimation::Step> ProgressAnimation::Completion() {
  std::vector<Step> steps;
  // From 80 or below there are four steps lasting 600 ms together, with 100 shown twice; from 90
  // only the final 200 ms remain.
  if (position_ <= 80) steps = {{80, 100}, {90, 100}, {100, 200}};
  steps.push_back({100, 200});
  position_ = 100;
  return steps;
}

}  // namespace qx::devset
