#include "ui/dialog_logic.h"

#include <gtest/gtest.h>

#include "app/ini.h"
#include "qx/testing/devset_fakes.h"

namespace qx::devset::test {
namespace {

TEST(DialogLogicTest, CommandsRouteToTheirOperations) {
  const std::vector<std::pair<int, MainCommand>> table{
      {1003, MainCommand::CurrentSettings},
      {1004, MainCommand::Apply},
      {32791, MainCommand::Apply},
      {32781, MainCommand::Apply},
      {32785, MainCommand::SaveCommandFile},
      {32786, MainCommand::SaveCommandFile},
      {32773, MainCommand::Import},
      {32774, MainCommand::Export},
      {32783, MainCommand::FactoryReset},
      {32789, MainCommand::PrintPrinterInfo},
      {32793, MainCommand::OptionSettings},
      {32780, MainCommand::About},
      {1005, MainCommand::Close},
      {32775, MainCommand::Close},
      {1, MainCommand::None},
      {2, MainCommand::None},
      {1001, MainCommand::None},
      {0x10, MainCommand::None},
  };
  for (const auto& [id, command] : table) EXPECT_EQ(RouteMainCommand(id), command) << id;
}

TEST(DialogLogicTest, CtrlTabCyclesThroughTheTabs) {
  struct Case {
    int current, count;
    bool backwards;
    int next;
  };
  for (const auto& c : std::vector<Case>{{0, 1, false, 0},
                                         {0, 1, true, 0},
                                         {0, 3, false, 1},
                                         {2, 3, false, 0},
                                         {0, 3, true, 2},
                                         {2, 3, true, 1},
                                         {-1, 3, false, -1},
                                         {-1, 0, true, -1}}) {
    EXPECT_EQ(NextTab(c.current, c.count, c.backwards), c.next) << c.current << "/" << c.count << c.backwards;
  }
}

TEST(DialogLogicTest, SplitButtonZonesAndOneApplyPerPress) {
  // An 80-pixel button: x 0..64 is the main zone, 65..79 opens the menu.
  EXPECT_FALSE(InDropDownZone(0, 80));
  EXPECT_FALSE(InDropDownZone(64, 80));
  EXPECT_TRUE(InDropDownZone(65, 80));
  EXPECT_TRUE(InDropDownZone(79, 80));

  SplitButtonClicks clicks;
  // A press of the main zone posts the command; the click notification that
  // the release brings must not run it again.
  EXPECT_TRUE(clicks.Press(10, 80));
  clicks.BeginRelease();
  EXPECT_FALSE(clicks.Clicked());
  clicks.EndRelease();
  // A click that no press posted (Enter on the dialog) runs the command.
  EXPECT_TRUE(clicks.Clicked());
  // A press of the drop-down zone posts nothing and does not swallow clicks.
  EXPECT_FALSE(clicks.Press(70, 80));
  EXPECT_TRUE(clicks.Clicked());
  // A press released outside the button brings no click: the next one runs.
  EXPECT_TRUE(clicks.Press(10, 80));
  clicks.BeginRelease();
  clicks.EndRelease();
  EXPECT_TRUE(clicks.Clicked());
  // A release that never reaches the button (the dialog was disabled by the
  // operation the press started) does not swallow a later click.
  EXPECT_TRUE(clicks.Press(10, 80));
  EXPECT_TRUE(clicks.Clicked());
  // ... but a late release of that press still brings no second command.
  clicks.BeginRelease();
  EXPECT_FALSE(clicks.Clicked());
  clicks.EndRelease();
}

TEST(DialogLogicTest, OptionSettingsWriteOnlyWhenTheSettingsFileExists) {
  TempDir dir;
  auto ini = dir.Path("qxdevset.ini");
  EXPECT_FALSE(OptionBoxTicked(ini));
  EXPECT_EQ(ApplyOptionResult(kOptionTicked, ini), std::nullopt);
  EXPECT_FALSE(ini::FileExists(ini));

  struct Case {
    const char* stored;
    bool ticked;
    int result;
    std::optional<std::u16string> written;
  };
  for (const auto& c : std::vector<Case>{{"1", true, kOptionTicked, u"1"},
                                         {"1", true, kOptionClear, u"0"},
                                         {"2", false, kOptionClear, u"0"},
                                         {"0", false, kOptionTicked, u"1"},
                                         {"1", true, 2, std::nullopt},
                                         {"0", false, -1, std::nullopt}}) {
    WriteText(ini, std::string("[Other]\nKeep=yes\n[Property]\nNoDisplayStartupError=") + c.stored + "\n");
    EXPECT_EQ(OptionBoxTicked(ini), c.ticked) << c.stored;
    EXPECT_EQ(ApplyOptionResult(c.result, ini), c.written) << c.stored << " " << c.result;
    auto now = ini::GetString(ini, u"Property", u"NoDisplayStartupError", u"");
    EXPECT_EQ(now, c.written ? *c.written : std::u16string(c.stored, c.stored + 1));
    EXPECT_EQ(ini::GetString(ini, u"Other", u"Keep", u""), u"yes");
  }
}

TEST(DialogLogicTest, DialogsAreCentredAndKeptOnTheWorkArea) {
  const Rect area{0, 0, 1024, 738};
  struct Case {
    Rect around;
    int width, height;
    Point at;
  };
  for (const auto& c : std::vector<Case>{
           // Over a parent well inside the area: centred, integer division.
           {{100, 50, 700, 450}, 300, 101, {250, 199}},
           {{100, 50, 700, 450}, 301, 100, {249, 200}},
           // Over the work area itself (no owner).
           {area, 200, 100, {412, 319}},
           // A parent partly off the area: the dialog moves back on it.
           {{-300, -200, 100, 100}, 200, 100, {0, 0}},
           {{900, 600, 1300, 900}, 200, 100, {824, 638}},
           // Larger than the area: left and top edges on the area's.
           {{0, 0, 100, 100}, 1200, 800, {0, 0}},
       }) {
    EXPECT_EQ(CentreOver(c.around, c.width, c.height, area), c.at)
        << c.around.left << "," << c.around.top << " " << c.width << "x" << c.height;
  }
  // A work area that does not start at 0 (a task bar on the left or top).
  EXPECT_EQ(CentreOver({0, 0, 100, 100}, 200, 200, {40, 30, 1024, 768}), (Point{40, 30}));
}

TEST(DialogLogicTest, ProgressBarAnimation) {
  using Step = ProgressAnimation::Step;
  auto run = [](int ticks, int& stoppedAt) {
    ProgressAnimation bar;
    stoppedAt = 0;
    for (int i = 1; i <= ticks; ++i) {
      bool stop = false;
      EXPECT_EQ(bar.Tick(stop), 10 * i);
      if (stop && stoppedAt == 0) stoppedAt = i;
    }
    auto steps = bar.Completion();
    EXPECT_EQ(bar.Position(), 100);
    return steps;
  };
  int stoppedAt = 0;
  // Done at once (a port that is not USB): 80, 90, 100 with pauses, then
  // the final 200 ms, about 600 ms in all.
  const std::vector<Step> early{{80, 100}, {90, 100}, {100, 200}, {100, 200}};
  EXPECT_EQ(run(0, stoppedAt), early);
  EXPECT_EQ(stoppedAt, 0);
  // After 8 ticks (80) the steps still run; after 9 (90) they do not.
  EXPECT_EQ(run(8, stoppedAt), early);
  EXPECT_EQ(run(9, stoppedAt), (std::vector<Step>{{100, 200}}));
  // A long operation: the timer stops at the tenth tick (100, about 500 ms)
  // and the dialog closes 200 ms after the worker's message.
  EXPECT_EQ(run(10, stoppedAt), (std::vector<Step>{{100, 200}}));
  EXPECT_EQ(stoppedAt, 10);
}

}  // namespace
}  // namespace qx::devset::test
