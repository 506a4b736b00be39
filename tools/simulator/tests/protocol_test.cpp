/*
 * Feeds command bytes straight into a Session, with no socket or thread, and checks both the reply
 * bytes it returns and the state of the Printer behind it. Time is a number handed over with each
 * feed, so the reset silence is tested without waiting. Small helpers build single commands, which
 * the tests join, cut apart or mix with junk. Since expected replies come from the protocol's own
 * reply builders, the layout test pins their sizes and offsets separately.
 */
#include "protocol.h"

#include <gtest/gtest.h>

#include <random>

namespace qx::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Feed(Session& s, const Bytes& b, std::uint64_t now = 0) { return s.Feed(b.data(), b.size(), now); }

// Two commands in one string: 1B 40 initializes and 1B 69 53 asks for the status, so a single call
// leaves two events but brings one reply.
Bytes Status() { return {0x1B, 0x40, 0x1B, 0x69, 0x53}; }
Bytes ModeSwitch() { return {0x1B, 0x69, 0x61, 0x01}; }
// The fifth byte chooses the direction: 01 asks for the value, while 00 sets it and a sixth byte
// carries the value, so SetAutoOff(12) ends in 00 0C.
Bytes QueryAutoOff() { return {0x1B, 0x69, 0x55, 0x41, 0x01}; }
Bytes QueryCalibration() { return {0x1B, 0x69, 0x55, 0x6D, 0x01}; }
Bytes Reset() { return {0x1B, 0x69, 0x55, 0x69}; }
Bytes PrintInfo() { return {0x1B, 0x69, 0x55, 0x4E}; }
Bytes SetAutoOff(std::uint8_t v) { return {0x1B, 0x69, 0x55, 0x41, 0x00, v}; }
Bytes SetCalibration(std::uint8_t v) { return {0x1B, 0x69, 0x55, 0x6D, 0x00, v}; }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The whole exchange of a successful apply, and what the printer answers.
Bytes Apply() {
  return Concat(
      {Status(), ModeSwitch(), SetAutoOff(12), SetCalibration(1), QueryAutoOff(), QueryCalibration()});
}
// Only the status request and the two queries answer, in the order sent: 32 + 32 + 1 = 65 bytes.
// The calibration reply is the bare value.
Bytes ApplyReply(std::uint8_t series, std::uint8_t model) {
  return Concat({StatusReply(series, model), AutoOffReply(12), Bytes{1}});
}

TEST(SimulatorProtocol, ReplyLayouts) {
  auto status = StatusReply(0x34, 0x71);
  ASSERT_EQ(status.size(), 32u);
  EXPECT_EQ(status[3], 0x34);
  EXPECT_EQ(status[4], 0x71);
  auto autoOff = AutoOffReply(24);
  ASSERT_EQ(autoOff.size(), 32u);
  EXPECT_EQ(autoOff[30], 24);
  // The neighbours differ from the value, so a wrong offset is caught.
  EXPECT_NE(autoOff[29], 24);
  EXPECT_NE(autoOff[31], 24);
}

TEST(SimulatorProtocol, ApplyExchangeWholeAndInEveryTwoPieceSplit) {
  PrinterConfig config;
  config.seriesCode = 0x34;
  config.modelCode = 0x71;
  // Apply() is 31 bytes long, so the cuts run from 0 to 31 and include an empty first and an empty
  // second piece. A new printer for each cut keeps settings from an earlier round from hiding a
  // lost command.
  for (std::size_t cut = 0; cut <= Apply().size(); ++cut) {
    Printer printer(config);
    Session session(printer);
    Bytes reply = session.Feed(Apply().data(), cut, 0);
    Bytes rest = session.Feed(Apply().data() + cut, Apply().size() - cut, 0);
    reply.insert(reply.end(), rest.begin(), rest.end());
    EXPECT_EQ(reply, ApplyReply(0x34, 0x71)) << "cut at " << cut;
    EXPECT_EQ(printer.AutoOff(), 12);
    EXPECT_EQ(printer.Calibration(), 1);
    EXPECT_EQ(printer.Mode(), 1);
    EXPECT_EQ(session.PendingBytes(), 0u);
  }
}

TEST(SimulatorProtocol, ByteByByteGivesTheSameReply) {
  Printer printer;
  Session session(printer);
  Bytes reply;
  for (auto b : Apply()) {
    auto r = session.Feed(&b, 1, 0);
    reply.insert(reply.end(), r.begin(), r.end());
  }
  EXPECT_EQ(reply, ApplyReply(printer.Config().seriesCode, printer.Config().modelCode));
}

TEST(SimulatorProtocol, EventsNameEveryCommand) {
  Printer printer;
  Session session(printer);
  Feed(session, Concat({Status(), ModeSwitch(), SetAutoOff(6), PrintInfo()}));
  std::vector<Event::Kind> kinds;
  for (const auto& e : printer.Events()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<Event::Kind>{Event::Kind::Initialize, Event::Kind::StatusRequest,
                                             Event::Kind::ModeSwitch, Event::Kind::SetAutoOff,
                                             Event::Kind::PrintInformation}));
  EXPECT_EQ(printer.PrintInformationCount(), 1u);
}

TEST(SimulatorProtocol, GarbageIsSkippedAndCommandsAfterItAreUnderstood) {
  Printer printer;
  Session session(printer);
  // Stray bytes, an ESC followed by a non-command byte, unknown ESC i / ESC i U
  // commands and a set with an unknown fifth byte.
  Bytes junk = {0x00, 0xFF, 0x1B, 0x1B, 0x58, 0x1B, 0x69, 0x7A, 0x1B,
                0x69, 0x55, 0x7A, 0x1B, 0x69, 0x55, 0x41, 0x05};
  // The junk ends in a set command with fifth byte 05. It must be given up at that byte: were a
  // value byte still awaited, it would swallow the query's ESC and no reply would come.
  auto reply = Feed(session, Concat({junk, QueryCalibration()}));
  EXPECT_EQ(reply, Bytes{2});
}

TEST(SimulatorProtocol, FactoryResetRestoresDefaultsAndIsDeafForTheSilence) {
  PrinterConfig config;
  config.defaultAutoOff = 6;
  config.defaultCalibration = 2;
  config.resetSilenceMs = 1000;
  Printer printer(config);
  Session session(printer);
  // Both values differ from the configured defaults, so the checks after the reset can tell a
  // restore from no change.
  Feed(session, Concat({SetAutoOff(48), SetCalibration(4)}), 0);
  // Bytes behind the reset in the same piece arrive while it restarts.
  EXPECT_TRUE(Feed(session, Concat({Reset(), QueryCalibration()}), 100).empty());
  EXPECT_EQ(printer.FactoryResetCount(), 1u);
  EXPECT_EQ(printer.AutoOff(), 6);
  EXPECT_EQ(printer.Calibration(), 2);
  // Reset at 100 plus 1000 of silence ends at 1100: 1099 is still deaf, 1100 answers. What came in
  // meanwhile is lost, not queued, so the next status request brings just 32 bytes.
  EXPECT_TRUE(printer.IsResetting(1099));
  EXPECT_TRUE(Feed(session, Status(), 1099).empty());
  EXPECT_EQ(Feed(session, Status(), 1100).size(), 32u);
  EXPECT_EQ(Feed(session, QueryAutoOff(), 1100), AutoOffReply(6));
}

TEST(SimulatorProtocol, SwitchedOffAndStorageModeAnswerNothing) {
  for (auto power : {PowerState::Off, PowerState::Storage}) {
    PrinterConfig config;
    config.power = power;
    Printer printer(config);
    Session session(printer);
    EXPECT_TRUE(Feed(session, Apply()).empty());
    EXPECT_EQ(printer.AutoOff(), config.defaultAutoOff);
    // Switched on again, it answers at once.
    printer.Config().power = PowerState::On;
    // One byte alone comes back, so the commands fed while off were dropped rather than kept for
    // later.
    EXPECT_EQ(Feed(session, QueryCalibration()), Bytes{config.defaultCalibration});
  }
}

TEST(SimulatorProtocol, KeepsADifferentValueThanSentWhenAsked) {
  PrinterConfig config;
  config.keepAutoOff = 18;
  Printer printer(config);
  Session session(printer);
  // Only auto-off has a kept value: 12 is sent but 18 is reported, while calibration takes the 3
  // as sent.
  auto reply = Feed(session, Concat({SetAutoOff(12), SetCalibration(3), QueryAutoOff(), QueryCalibration()}));
  EXPECT_EQ(reply, Concat({AutoOffReply(18), Bytes{3}}));
}

TEST(SimulatorProtocol, SettingsWaitForTheModeSwitchWhenRequired) {
  PrinterConfig config;
  config.requireModeSwitch = true;
  Printer printer(config);
  Session session(printer);
  // The query stays unanswered too, so the mode switch gates reading as well as setting. The early
  // set is discarded, not postponed, as the unchanged 2 shows.
  EXPECT_TRUE(Feed(session, Concat({SetCalibration(0), QueryCalibration()})).empty());
  EXPECT_EQ(printer.Calibration(), 2);
  EXPECT_EQ(Feed(session, Concat({ModeSwitch(), SetCalibration(0), QueryCalibration()})), Bytes{0});
}

TEST(SimulatorProtocol, RandomBytesNeverGrowTheCommandBuffer) {
  std::mt19937 random(7);
  Printer printer;
  Session session(printer);
  for (int i = 0; i < 20000; ++i) {
    // Bias towards command bytes so that long partial commands occur.
    static const std::uint8_t kPool[] = {0x1B, 0x69, 0x55, 0x41, 0x6D, 0x40, 0x53, 0x61, 0x00, 0x01, 0x4E};
    std::uint8_t b =
        random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : kPool[random() % sizeof(kPool)];
    // The clock moves on with each byte, so the silence after a reset hit by chance can run out.
    auto reply = session.Feed(&b, 1, static_cast<std::uint64_t>(i) * 1000);
    // The longest command has six bytes and is carried out on the sixth, so at most five ever
    // wait. One byte completes at most one command, hence a reply of 0, 1 or 32 bytes.
    EXPECT_LE(session.PendingBytes(), 5u);
    EXPECT_TRUE(reply.empty() || reply.size() == 1 || reply.size() == 32);
  }
}

}  // namespace
}  // namespace qx::sim
