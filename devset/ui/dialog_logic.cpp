#include "ui/dialog_logic.h"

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

int FindPrinterEntry(const IComboBox& list, const std::u16string& name) {
  const std::u16string prefix = ToLower(name);
  for (int i = 0; i < list.GetCount(); ++i) {
    if (ToLower(list.GetItemText(i)).compare(0, prefix.size(), prefix) == 0) return i;
  }
  return -1;
}

int NextTab(int current, int count, bool backwards) {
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

Point CentreOver(int parentLeft, int parentTop, int parentWidth, int parentHeight, int width, int height) {
  return {parentLeft + (parentWidth - width) / 2, parentTop + (parentHeight - height) / 2};
}

int ProgressAnimation::Tick(bool& stopTimer) {
  position_ += 10;
  stopTimer = position_ > 99;
  return position_;
}

void ProgressAnimation::Complete(const std::function<void(int)>& setPosition, IClock& clock) {
  if (position_ <= 80) {
    setPosition(80);
    clock.Sleep(100);
    setPosition(90);
    clock.Sleep(100);
    setPosition(100);
    clock.Sleep(200);
  }
  setPosition(100);
  position_ = 100;
  clock.Sleep(200);
}

}  // namespace qx::devset
