/*
 * Runs the printer commands against a fake host and checks the returned message id together with
 * the exact traffic. The fixture holds the model, the host and two combo boxes on a page; a test
 * changes some of these, calls Run and inspects what is left in them. The host's log gathers
 * writes as "W" plus hex bytes, reads as "R" plus a length and pauses as "S" plus milliseconds, so
 * byte order and timing can be compared as text. Failures are told apart by id and by the I/O and
 * drive-search counters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "comm/commands.h"
#include "comm/discovery.h"
#include "comm/message_ids.h"
#include "qx/testing/devset_fakes.h"
#include "ui/page.h"

namespace qx::devset::test {
namespace {

enum class Op { Apply, Current, Reset, PrintInfo };

class CommandTest : public ::testing::Test {
 protected:
  // The boxes must be filled before a test calls SelectText. The printer added here answers to the
  // name P1 that Run uses, and is printers[0] where a test changes its port.
  void SetUp() override {
    page.Fill(ItemTexts());
    host.AddPrinter();
  }

  // Takes the items from the page on each call, and passes the fixture's current model, so a test
  // can change either between two runs.
  std::int32_t Run(Op op) {
    auto items = page.GetItems();
    switch (op) {
      case Op::Apply:
        return ApplyCommand(model, u"P1", items, host).Execute();
      case Op::Current:
        return CurrentCommand(model, u"P1", items, host).Execute();
      case Op::Reset:
        return FactoryResetCommand(model, u"P1", items, host).Execute();
      case Op::PrintInfo:
        return SendPrintInformation(u"P1", model, host);
    }
    // Each case above returns, so only a value outside Op gets here.
    return 0;
  }

  // Keeps the log entries that start with 'W' and cuts the two-character prefix: "W 1B 69 61 01"
  // becomes "1B 69 61 01". Reads and sleeps drop out, for tests that care only about the bytes
  // sent.
  std::vector<std::string> Writes() const {
    std::vector<std::string> w;
    for (const auto& e : host.log) {
      if (e[0] == 'W') w.push_back(e.substr(2));
    }
    return w;
  }

  // The two codes are the series and the model. They have to agree with the codes in the fake
  // printer's status reply, or the commands end with kWrongModel.
  ModelInfo model{u"QX-7100", 0x34, 0x60, u"qx7100"};
  FakeHost host;
  MemoryComboBox autoOff;
  MemoryComboBox position;
  // Members are built in declaration order, so the page has to stay below the two boxes it is
  // built from.
  BasicPage page{autoOff, position};
};

TEST_F(CommandTest, ApplyPutsTheseBytesOnTheWireInThisOrder) {
  // Hours travel in units of six per hour, so "2 hours" is 2 * 6 = 12, or 0C on the wire. The
  // position is sent with 2 added, so "-1" becomes 01.
  autoOff.SelectText(u"2 hours");
  position.SelectText(u"-1");
  EXPECT_EQ(Run(Op::Apply), msg::kApplyOk);
  // Both set commands go out before the 1000 ms pause, and only then is each value queried, so the
  // read-back sees the stored values. Comparing the whole log also fixes the reply lengths asked
  // for: 32 bytes for auto power-off, 1 for the position.
  EXPECT_EQ(host.log, (WireLog{
                          "W 1B 40 1B 69 53",     // status request
                          "R 32",                 // status reply
                          "W 1B 69 61 01",        // mode switch
                          "W 1B 69 55 41 00 0C",  // set auto power-off
                          "W 1B 69 55 6D 00 01",  // set print position
                          "S 1000",
                          "W 1B 69 55 41 01",
                          "R 32",  // query auto power-off
                          "W 1B 69 55 6D 01",
                          "R 1",  // query print position
                          "S 2000",
                      }));
  EXPECT_EQ(host.printer.autoOff, 12);
  EXPECT_EQ(host.printer.calibration, 1);
  EXPECT_EQ(autoOff.GetText(), u"2 hours");
  EXPECT_EQ(host.driveSearches, 0);
}

TEST_F(CommandTest, CurrentReadsIntoTheControlsAndWaits) {
  // 48 / 6 gives "8 hours", and 4 - 2 gives "+2".
  host.printer.autoOff = 48;
  host.printer.calibration = 4;
  EXPECT_EQ(Run(Op::Current), msg::kCurrentOk);
  EXPECT_EQ(autoOff.GetText(), u"8 hours");
  EXPECT_EQ(position.GetText(), u"+2");
  EXPECT_EQ(Writes(),
            (std::vector<std::string>{"1B 40 1B 69 53", "1B 69 61 01", "1B 69 55 41 01", "1B 69 55 6D 01"}));
  // Braces make this a list with the single element 2000, not 2000 elements; parentheses would
  // change the meaning.
  EXPECT_EQ(host.clock.sleeps, std::vector<std::uint32_t>{2000});
}

TEST_F(CommandTest, FactoryResetWaitsTwelveSecondsThenReadsBack) {
  host.printer.autoOff = 72;
  // Shows the value the printer holds (72 / 6 = 12), so the later "None" can only come from the
  // read-back after the reset.
  autoOff.SelectText(u"12 hours");
  EXPECT_EQ(Run(Op::Reset), msg::kResetOk);
  EXPECT_EQ(host.printer.resets, 1);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"1B 40 1B 69 53", "1B 69 61 01", "1B 69 55 69", "1B 69 61 01",
                                                "1B 69 55 41 01", "1B 69 55 6D 01"}));
  EXPECT_EQ(host.clock.sleeps, std::vector<std::uint32_t>{12000});
  EXPECT_EQ(autoOff.GetText(), u"None");

  // Without items the read-back is skipped and the reset still succeeds.
  host.log.clear();
  // Log and sleeps add up over runs, so both are emptied to compare the second run by itself. The
  // second mode switch is still sent when there are no items.
  host.clock.sleeps.clear();
  EXPECT_EQ(FactoryResetCommand(model, u"P1", {}, host).Execute(), msg::kResetOk);
  EXPECT_EQ(Writes(),
            (std::vector<std::string>{"1B 40 1B 69 53", "1B 69 61 01", "1B 69 55 69", "1B 69 61 01"}));
  EXPECT_EQ(host.clock.sleeps, std::vector<std::uint32_t>{12000});
}

TEST_F(CommandTest, PrintInformationSendsItsFourBytes) {
  EXPECT_EQ(Run(Op::PrintInfo), msg::kCommandSent);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"1B 40 1B 69 53", "1B 69 61 01", "1B 69 55 4E"}));
  EXPECT_EQ(host.printer.printInfos, 1);
}

TEST_F(CommandTest, PiecesAndDelaysWithinTheWindowSucceed) {
  host.printer.acceptPiece = 4;
  host.printer.deliverPiece = 7;
  host.printer.callCostMs = 50;
  position.SelectText(u"+1");
  EXPECT_EQ(Run(Op::Apply), msg::kApplyOk);
  // "+1" is stored as 1 + 2 = 3, which shows that the set command arrived whole.
  EXPECT_EQ(host.printer.calibration, 3);
}

TEST_F(CommandTest, NonUsbPortGives5012WithoutAnyByte) {
  // "US" is a mere beginning of "USB" and must not be accepted as a match.
  for (const char16_t* port : {u"COM1:", u"IP_192.168.0.5", u"LPT1:", u"", u"US"}) {
    host.printers[0].portName = port;
    for (Op op : {Op::Apply, Op::Current, Op::Reset, Op::PrintInfo}) {
      EXPECT_EQ(Run(op), msg::kNotUsb);
    }
  }
  // These counters run from the start of the test, so they have to be checked before the
  // successful run below, which does real I/O.
  EXPECT_EQ(host.io.calls, 0);
  EXPECT_EQ(host.driveSearches, 0);
  host.printers[0].portName = u"usb003";  // any letter case
  EXPECT_EQ(Run(Op::Current), msg::kCurrentOk);
}

TEST_F(CommandTest, WrongModelGives5015AndSendsNothingElse) {
  for (Op op : {Op::Apply, Op::Current, Op::Reset, Op::PrintInfo}) {
    host.printer.model = 0x61;
    // Cleared for each operation, so that Writes shows the status request of this run only. That
    // request has to go out even here, because its reply carries the codes to compare.
    host.log.clear();
    EXPECT_EQ(Run(op), msg::kWrongModel);
    EXPECT_EQ(Writes(), std::vector<std::string>{"1B 40 1B 69 53"});
  }
  host.printer.model = 0x60;
  // The model code is right again, so the series alone causes the refusal.
  host.printer.series = 0x35;
  EXPECT_EQ(Run(Op::Current), msg::kWrongModel);
  // Codes above 255 never match a reply byte.
  model.SeriesCode = 0x34 + 256;
  host.printer.series = 0x34;
  EXPECT_EQ(Run(Op::Current), msg::kWrongModel);
  EXPECT_EQ(host.driveSearches, 0);
}

// One drive setup and the id each operation must then return. The ids are written as numbers, so a
// changed message constant makes the test fail.
struct FailureCase {
  const char* name;
  std::function<void(FakeHost&)> drives;
  std::int32_t apply, current, reset, printInfo;
};

// With the printer silent, the id depends on the drives: a removable drive whose label is an
// ending of the model name, in any letter case, switches to the drive-present id. "x-7100" is such
// an ending of "QX-7100".
TEST_F(CommandTest, SilentPrinterGivesGenericOrDrivePresentIds) {
  const FailureCase cases[] = {
      {"no drive", [](FakeHost&) {}, 5009, 5008, 5010, 5010},
      {"printer drive",
       [](FakeHost& h) {
         h.drives[u'E'] = {DriveType::Removable, u"QX-7100"};
       },
       5028, 5029, 5030, 5030},
      {"end of the name, other case",
       [](FakeHost& h) {
         h.drives[u'F'] = {DriveType::Removable, u"x-7100"};
       },
       5028, 5029, 5030, 5030},
      {"empty label",
       [](FakeHost& h) {
         h.drives[u'G'] = {DriveType::Removable, u""};
       },
       5028, 5029, 5030, 5030},
      {"fixed disk",
       [](FakeHost& h) {
         h.drives[u'C'] = {DriveType::Fixed, u"QX-7100"};
       },
       5009, 5008, 5010, 5010},
      {"label longer than the name",
       [](FakeHost& h) {
         // The label must be an ending of the name, not the reverse: "AQX-7100" ends with the
         // model name and still does not count.
         h.drives[u'E'] = {DriveType::Removable, u"AQX-7100"};
       },
       5009, 5008, 5010, 5010},
      {"volume unreadable",
       [](FakeHost& h) {
         h.drives[u'E'] = {DriveType::Removable, std::nullopt};
       },
       5009, 5008, 5010, 5010},
  };
  host.printer.on = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A drive left from the previous case would otherwise decide this one.
    host.drives.clear();
    c.drives(host);
    EXPECT_EQ(Run(Op::Apply), c.apply);
    EXPECT_EQ(Run(Op::Current), c.current);
    EXPECT_EQ(Run(Op::Reset), c.reset);
    EXPECT_EQ(Run(Op::PrintInfo), c.printInfo);
  }
}

TEST_F(CommandTest, DriveSearchTellsAboutEveryLabelledDrive) {
  // A and Z check both ends of the letter range. D has a matching label but is a CD-ROM, so it is
  // left out.
  host.drives[u'A'] = {DriveType::Removable, u"7100"};
  host.drives[u'D'] = {DriveType::CdRom, u"7100"};
  host.drives[u'Z'] = {DriveType::Removable, u"QX-7100"};
  EXPECT_EQ(LocalDrives(host).FindPrinterDrives(model), (std::vector<std::u16string>{u"A:\\", u"Z:\\"}));
}

TEST_F(CommandTest, StoredValueDifferentFromSentGives5014AfterTheReRead) {
  // "4 hours" is sent as 4 * 6 = 24, while the printer holds 6, so the comparison after the
  // read-back fails.
  host.printer.keepAutoOff = 6;
  autoOff.SelectText(u"4 hours");
  autoOff.SetCurSel(3);
  EXPECT_EQ(Run(Op::Apply), msg::kNotApplied);
  EXPECT_EQ(host.clock.sleeps.front(), 1000u);
  EXPECT_EQ(host.log.back(), "R 1");         // both items were read again
  EXPECT_EQ(autoOff.GetText(), u"4 hours");  // the controls keep what they showed
}

TEST_F(CommandTest, ReReadFailureAfterApplyGives5008WithoutDriveSearch) {
  // This drive would match, yet the plain id is expected: a failed re-read reports the id of
  // reading, not of applying, and starts no search.
  host.drives[u'E'] = {DriveType::Removable, u"QX-7100"};
  host.printer.answerQueries = false;
  EXPECT_EQ(Run(Op::Apply), msg::kCurrentFailed);
  EXPECT_EQ(host.driveSearches, 0);
}

TEST_F(CommandTest, UnusableModelOrPrinterFailsBeforeTheWire) {
  for (const auto& bad : {ModelInfo{u"QX-7100", 0, 0x60, u""}, ModelInfo{u"QX-7100", 0x34, 0, u""}}) {
    model = bad;
    EXPECT_EQ(Run(Op::Apply), msg::kApplyFailed);
    EXPECT_EQ(Run(Op::Current), msg::kCurrentFailed);
    EXPECT_EQ(Run(Op::Reset), msg::kSendFailed);
  }
  model = ModelInfo{u"QX-7100", 0x34, 0x60, u""};
  EXPECT_EQ(ApplyCommand(model, u"", page.GetItems(), host).Execute(), msg::kApplyFailed);
  EXPECT_EQ(CurrentCommand(model, u"P1", {}, host).Execute(), msg::kCurrentFailed);
  EXPECT_EQ(ApplyCommand(model, u"Nobody", page.GetItems(), host).Execute(), msg::kApplyFailed);
  EXPECT_EQ(host.io.calls, 0);

  // The print-information front end refuses before a sender (and its drive
  // search) exists.
  host.drives[u'E'] = {DriveType::Removable, u""};
  // Compared as a difference, since the failing commands above may have searched already.
  const int searches = host.driveSearches;
  EXPECT_EQ(SendPrintInformation(u"", model, host), msg::kSendFailed);
  EXPECT_EQ(SendPrintInformation(u"P1", ModelInfo{u"QX-7100", 0x34, 0, u""}, host), msg::kSendFailed);
  EXPECT_EQ(host.driveSearches, searches);
  CommandSender sender(host);
  EXPECT_EQ(sender.Send(u"P1", model), msg::kSendFailedDrive);  // no data: through SetFailure
}

TEST_F(CommandTest, StatusReplyOfRandomBytesNeverCrashes) {
  // A fixed seed repeats the same bytes on each run. The unsigned arithmetic wraps by definition,
  // and bits 16 to 23 are used because the lowest bits of such a generator repeat quickly.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> status(32), query(32);
    for (auto& b : status) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    for (auto& b : query) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    host.printer.statusReply = status;
    host.printer.queryReply = query;
    auto id = Run(round % 2 == 0 ? Op::Current : Op::Apply);
    EXPECT_TRUE(id == msg::kWrongModel || id == msg::kCurrentFailed || id == msg::kCurrentOk ||
                id == msg::kApplyFailed || id == msg::kNotApplied || id == msg::kApplyOk)
        << id;
  }
}

}  // namespace
}  // namespace qx::devset::test
