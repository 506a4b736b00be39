/*
 * Checks how the program finds its settings, language and printers. The ConfigTest cases write a
 * small ini file into a temporary folder and pass its path, or the program's, to the function
 * under test; registry and locale answers come from the fake host or from callbacks. The string
 * table tests parse literal text and the built English resources, and the discovery tests query
 * printers added to a fake host.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "comm/discovery.h"
#include "qx/testing/devset_fakes.h"

namespace qx::devset::test {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  // Has to stay first: the two paths below are made from it while the fixture is being built.
  TempDir dir;
  std::u16string program = dir.Path("qxdevset.exe");
  std::u16string ini = dir.Path("qxdevset.ini");
};

TEST_F(ConfigTest, FilesAreNamedAfterTheProgram) {
  EXPECT_EQ(FindSettingsFile(program), u"");
  WriteText(ini, "[Property]\n");
  EXPECT_EQ(FindSettingsFile(program), ini);
  // The existing qxdevset.ini does not serve a renamed program, which looks for renamed.ini. The
  // program file itself is not needed, only its path.
  EXPECT_EQ(FindSettingsFile(dir.Path("renamed.exe")), u"");
  EXPECT_EQ(ModuleFileTitle(u"C:\\Tools\\renamed.exe"), u"renamed");
  EXPECT_EQ(ModuleSiblingPath(u"C:\\Tools\\renamed.exe", u"_QX-7100", u".ini"),
            u"C:\\Tools\\renamed_QX-7100.ini");
  EXPECT_EQ(LanguageResourceBase(u"C:\\Tools\\renamed.exe", u"ARE"), u"C:\\Tools\\res\\renamed_ARE");
}

TEST_F(ConfigTest, ModelListFollowsTheSettingsFile) {
  // Empty pieces between commas are dropped, while blanks and repeated names stay, which gives
  // three entries. The section [qx-7100] is found in spite of its letter case, 52 and 96 are read
  // as decimal, and the value "x" yields 0.
  WriteText(ini,
            "[Property]\nCompatibleModel=,QX-7100,,QX-7150 ,QX-7100,\n"
            "[qx-7100]\nSeriesCode=52\nModelCode=96\n[QX-7150 ]\nSeriesCode=x\n");
  FakeHost host;
  // The ID comes back in lower case, as "qx7100".
  host.registry[ModelRegistryKey(u"QX-7100") + u"|ModelID"] = u"QX7100";
  host.registry[ModelRegistryKey(u"QX-7150 ") + u"|ModelID"] = std::u16string(260, u'A');  // does not fit
  auto models = LoadModelList(
      ini, [&](const std::u16string& key, std::u16string& value) { return ReadModelId(host, key, value); });
  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(models[0], (ModelInfo{u"QX-7100", 52, 96, u"qx7100"}));
  EXPECT_EQ(models[1], (ModelInfo{u"QX-7150 ", 0, 0, u""}));  // blanks kept, codes missing
  EXPECT_EQ(models[2], models[0]);
  EXPECT_EQ(ModelRegistryKey(u"QX-7100"),
            u"SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100");
  // An overlong name gives a cut key instead of a failure.
  EXPECT_EQ(ModelRegistryKey(std::u16string(400, u'M')).size(), 259u);

  WriteText(ini, "[Property]\nCompatibleModel=\n");
  // With no model listed there is no ID to look up, so a null reader is enough.
  EXPECT_TRUE(LoadModelList(ini, nullptr).empty());
  EXPECT_TRUE(LoadModelList(dir.Path("missing.ini"), nullptr).empty());
}

TEST_F(ConfigTest, LanguageCodeChoice) {
  struct Case {
    const char* langString;
    // For user and system, nullopt stands for a failed query, which ends the choice without a code
    // even if a default entry exists. For code, it means that no language was found.
    std::optional<std::u16string> user, system;
    std::optional<std::u16string> code;
  } cases[] = {
      {"EN=ENG\n", u"ENU", u"DEU", u"ENG"},
      {"EN=ENG\nenu=ENU\n", u"ENU", u"DEU", u"ENU"},
      {"DEU=DEU\n", u"ENU", u"DEU", u"DEU"},
      {"default=ENU\n", u"FRA", u"DEU", u"ENU"},
      {"FRA=FRA\n", u"ENU", u"DEU", std::nullopt},
      {"default=ENU\n", std::nullopt, u"DEU", std::nullopt},  // the user query failed
      {"default=ENU\n", u"FRA", std::nullopt, std::nullopt},  // the system query failed
      {"ENU=\ndefault=ARE\n", u"ENU", u"ENU", u"ARE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.langString);
    WriteText(ini, std::string("[LangString]\n") + c.langString);
    // The lambdas refer to the current case, so the source must not outlive this pass of the loop.
    LocaleSource locale{[&] { return c.user; }, [&] { return c.system; }};
    EXPECT_EQ(ChooseLanguageCode(ini, locale), c.code);
  }
  EXPECT_EQ(ChooseLanguageCode(u"", LocaleSource{}), std::nullopt);
  EXPECT_EQ(LookUpLanguageCode(u"", ini), std::nullopt);
}

TEST(StartupMessages, RightToLeftOnlyForAreOrAnRtlDesktopBeforeTheCodeIsKnown) {
  EXPECT_TRUE(StartupMessageIsRightToLeft(u"ARE", false));
  // The code is compared exactly, and once one is known the desktop's direction no longer counts;
  // lower-case "are" is therefore left to right even on a right-to-left desktop.
  EXPECT_FALSE(StartupMessageIsRightToLeft(u"are", true));
  EXPECT_FALSE(StartupMessageIsRightToLeft(u"ENU", true));
  EXPECT_TRUE(StartupMessageIsRightToLeft(u"", true));
  EXPECT_FALSE(StartupMessageIsRightToLeft(u"", false));
}

TEST_F(ConfigTest, NoDisplayStartupErrorDefaultsTo255) {
  // Read before the file exists; 255 keeps "not set" distinct from a stored 0 or 1.
  EXPECT_EQ(ReadNoDisplayStartupError(ini), 255u);
  WriteText(ini, "[Property]\nNoDisplayStartupError=1\n");
  EXPECT_EQ(ReadNoDisplayStartupError(ini), 1u);
}

TEST(StringTableText, ParsesEscapesAndRejectsMalformedLines) {
  // One input covers a byte order mark, a comment, an empty line, both line endings, blanks before
  // the id, a tab as separator and the four escapes. The # also ends the hex escape \xBF, which
  // would swallow a following hex digit.
  auto t = ParseStringTable("\xEF\xBB\xBF# c\r\n\r\n 6008 \"a\\n(0.94\\\" only)\\t\\\\\"\r\n5015\t\"x \"\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Load(6008), u"a\n(0.94\" only)\t\\");
  EXPECT_EQ(t->Load(5015), u"x ");
  EXPECT_EQ(t->Load(1), u"");
  // Each text has one malformed line, and that is enough to reject the whole table.
  for (const char* bad : {"12 x", "12 \"open", "\"no id\"", "99999999 \"big\"", "5 \"bad \\q escape\"",
                          "5\"no blank\"", "5 \"a\" trailing", "-5 \"neg\""}) {
    EXPECT_FALSE(ParseStringTable(bad)) << bad;
  }
}

TEST(StringTableText, BuiltEnglishResourcesHoldTheTexts) {
  // The build puts the English language resources into bin/res, the
  // folder the tests run in (a library on Windows, the text elsewhere).
  auto t = LoadLanguageModule(u"res/qxdevset_ENU");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Load(6008),
            u"The printer information will be printed.\n(24mm/0.94\" only)\n\nOK to continue?");
  EXPECT_EQ(t->Load(5015), u"The wrong model is connected. ");
  EXPECT_EQ(t->Load(7001), u"Command Files (*.bin)|*.bin|All files (*.*)|*.*||");
  EXPECT_EQ(t->Load(1017), u"2 hours");
  // For these ids only the presence of a text is checked, not its wording.
  for (std::uint32_t id : {5008u, 5009u, 5010u, 5012u, 5014u, 5028u, 5029u, 5030u, 6501u, 6502u, 6504u, 6505u,
                           5017u, 5019u, 5020u, 5023u, 5025u, 6503u, 6507u, 6508u, 7006u, 7007u, 7008u}) {
    EXPECT_TRUE(t->Has(id)) << id;
  }
  EXPECT_FALSE(LoadLanguageModule(u"res/qxdevset_XXX"));
}

TEST(Discovery, PrinterListKeepsEnumerationOrderAndPrefersTheFirstOnline) {
  FakeHost host;
  host.AddPrinter(u"B");
  host.AddPrinter(u"A", u"QX-7100", u"USB002", kPrinterAttributeWorkOffline);
  host.AddPrinter(u"C");
  // Driver names are compared exactly, so D is left out just like E.
  host.AddPrinter(u"D", u"qx-7100");  // driver differs in letter case
  host.AddPrinter(u"E", u"Other");
  MemoryComboBox list;
  ASSERT_TRUE(FillPrinterList(host, list, {u"QX-7100"}));
  EXPECT_EQ(list.Entries(), (std::vector<std::u16string>{u"B", u"A", u"C"}));
  EXPECT_EQ(list.GetText(), u"B");

  // With the offline bit gone from A, the selection moves from B to A, although B stands first in
  // the list.
  host.printers[1].attributes = 0;
  MemoryComboBox online;
  FillPrinterList(host, online, {u"QX-7100"});
  EXPECT_EQ(online.GetText(), u"A");

  for (auto& p : host.printers) p.attributes = kPrinterAttributeWorkOffline;
  MemoryComboBox offline;
  FillPrinterList(host, offline, {u"QX-7100"});
  // With all printers offline the first entry is still selected, so the box does not stay blank.
  EXPECT_EQ(offline.GetCurSel(), 0);

  MemoryComboBox none;
  EXPECT_FALSE(FillPrinterList(host, none, {}));
  EXPECT_FALSE(FillPrinterList(host, none, {u"QX-9999"}));
}

TEST(Discovery, PrinterNamesAndDriversAreExact) {
  FakeHost host;
  host.AddPrinter(u"Label Printer");
  host.AddPrinter(u"Long", std::u16string(260, u'D'));
  EXPECT_TRUE(PrinterExists(host, u"Label Printer"));
  // Neither letter case nor surrounding quotes are evened out before the comparison.
  EXPECT_FALSE(PrinterExists(host, u"label printer"));
  EXPECT_FALSE(PrinterExists(host, u"\"Label Printer\""));
  EXPECT_EQ(GetPrinterDriverName(host, u"Label Printer"), u"QX-7100");
  EXPECT_EQ(GetPrinterDriverName(host, u"Long"), std::nullopt);  // does not fit its buffer
  EXPECT_EQ(GetPrinterPortName(host, u"Label Printer"), u"USB001");
  EXPECT_EQ(GetPrinterPortName(host, u"Nobody"), std::nullopt);
  EXPECT_EQ(PortKindOf(u"usb001"), PortKind::Usb);
  EXPECT_EQ(PortKindOf(u"Com3:"), PortKind::Serial);
  EXPECT_EQ(PortKindOf(u"LPT1:"), PortKind::None);
  // Device URIs of the portable build's CUPS queues: the port library
  // reaches USB and AppSocket printers, nothing else.
  EXPECT_EQ(PortKindOf(u"usb://Corvell/QX-7100?serial=A1"), PortKind::Usb);
  EXPECT_EQ(PortKindOf(u"Socket://10.0.0.5:9100"), PortKind::Usb);
  EXPECT_EQ(PortKindOf(u"ipp://printer.local/ipp/print"), PortKind::None);
  EXPECT_EQ(PortKindOf(u"socket:10.0.0.5"), PortKind::None);
}

}  // namespace
}  // namespace qx::devset::test
