// The portable platform's answers from the host description.
#include "../../portable/host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "qx/platform/locale.h"
#include "qx/platform/module_path.h"
#include "qx/platform/registry.h"
#include "qx/platform/rights.h"
#include "qx/platform/spooler.h"
#include "qx/platform/system_info.h"
#include "qx/platform/volumes.h"
#include "qx/testing/source_dir.h"
#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

// Covers the spellings a description may use: a printer named by its Name key or by its section,
// attributes in hex or decimal, a drive section in lower case, a drive type as word or number, and
// a drive without a label.
constexpr const char* kHost = R"([Host]
AnsiCodePage=1250
UserLocale=DEU
SystemLocale=ENU
Administrator=1
RightToLeft=1

[Printer:1]
Name=Label B
Driver=QX-7100
Port=USB001

[Printer:Label A]
Driver=QX-7100
Port=USB002
Attributes=0x400

[Printer:3]
Name=Ünïcode ☃
Driver=qx-7100
Port=LPT1:
Attributes=66

[Registry:SOFTWARE\Corvell Industries, Ltd.\Qintal\Driver\3.0\QX-7100]
ModelID=QX7100

[Drive:E]
Type=removable
Label=7100

[drive:f]
Type=fixed
Label=QX-7100

[Drive:G]
Type=2
Unreadable=1

[Drive:H]
Type=removable
)";

// The description in force is state of the whole process. SetUp puts kHost in force before each
// test, and a test that needs another one replaces it through Use, or through QX_HOST followed by
// Reload.
class HostDescription : public ::testing::Test {
 protected:
  void SetUp() override { Use(kHost); }
  void TearDown() override {
    ::unsetenv("QX_HOST");
    // Must follow the removal of QX_HOST, or the reload would take up the file a test had named
    // there.
    host::Reload();
  }
  static void Use(std::string_view text) { host::Use(profile::Document::Parse(text)); }
  // What the account itself is, without a description.
  static bool AccountAdministers() {
    ::unsetenv("QX_HOST");
    // With the variable gone, the reload leaves no description in force, so the next call answers
    // for the account alone.
    host::Reload();
    const bool account = IsUserAdministrator();
    // Puts kHost back, whatever was in force before. A test that wants its own description must
    // therefore set it after this helper has run.
    Use(kHost);
    return account;
  }
  // What Administrator=1 of a description gives this account in this build.
  static bool DeclaredAdministrator() { return HostDescriptionGrantsRights() || AccountAdministers(); }
};

TEST_F(HostDescription, PrintersInFileOrderWithDriverPortAndAttributes) {
  auto printers = EnumerateLocalPrinters();
  ASSERT_TRUE(printers);
  ASSERT_EQ(printers->size(), 3u);
  EXPECT_EQ((*printers)[0].name, u"Label B");
  EXPECT_EQ((*printers)[0].portName, u"USB001");
  EXPECT_EQ((*printers)[0].attributes, 0u);
  EXPECT_EQ((*printers)[1].name, u"Label A");  // name from the section
  EXPECT_EQ((*printers)[1].attributes, kPrinterAttributeWorkOffline);
  EXPECT_EQ((*printers)[2].name, u"Ünïcode ☃");
  EXPECT_EQ((*printers)[2].driverName, u"qx-7100");
  EXPECT_EQ((*printers)[2].attributes, 66u);

  auto info = GetPrinterInfo(u"label a");  // opening ignores case
  ASSERT_TRUE(info);
  EXPECT_EQ(info->portName, u"USB002");
  // The name must match as a whole: Label is only the beginning of two printer names.
  EXPECT_FALSE(GetPrinterInfo(u"Label"));
  EXPECT_FALSE(GetPrinterInfo(u""));
}

TEST_F(HostDescription, RegistryLocaleRightsAndCodePage) {
  const bool declared = DeclaredAdministrator();
  // Both the key path and the value name are written in other case than in kHost, so the lookup
  // has to ignore case.
  auto id =
      ReadMachineString(u"software\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100", u"modelid");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, u"QX7100");
  EXPECT_FALSE(
      ReadMachineString(u"SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7200", u"ModelID"));
  EXPECT_FALSE(
      ReadMachineString(u"SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100", u"Other"));
  EXPECT_EQ(UserLocaleAbbreviation(), std::u16string(u"DEU"));
  EXPECT_EQ(SystemLocaleAbbreviation(), std::u16string(u"ENU"));
  EXPECT_TRUE(DesktopIsRightToLeft());
  EXPECT_EQ(IsUserAdministrator(), declared);
  EXPECT_EQ(AnsiCodePage(), 1250);
}

// Release builds: a description cannot make an account an administrator
// that is not one (root and lpadmin members are; every other account is
// refused whatever QX_HOST says). Test builds let it, for the suites that
// run as any user.
TEST_F(HostDescription, AdministratorOnlyWhereTheAccountIsOneUnlessBuiltForTests) {
  // Asked first, because the helper ends by putting kHost in force, which the next line relies on.
  const bool account = AccountAdministers();
  EXPECT_EQ(IsUserAdministrator(), account || HostDescriptionGrantsRights());
  Use("[Host]\nAdministrator=0\n");
  EXPECT_FALSE(IsUserAdministrator());  // taking the right away always works
  if (account || HostDescriptionGrantsRights()) {
    GTEST_SKIP() << "the account administers printers, or this build lets a description grant it";
  }
  Use("[Host]\nAdministrator=1\n");
  EXPECT_FALSE(IsUserAdministrator());
}

TEST_F(HostDescription, DrivesWithTypeLabelAndUnreadableVolumes) {
  // Bit 0 stands for A, so E to H are bits 4 to 7, together 0xF0. G counts although its volume is
  // unreadable.
  EXPECT_EQ(LogicalDriveMask(), (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7));
  EXPECT_EQ(GetDriveKind(u"E:\\"), DriveType::Removable);
  EXPECT_EQ(GetDriveKind(u"f:"), DriveType::Fixed);
  EXPECT_EQ(GetDriveKind(u"G:\\"), DriveType::Removable);
  EXPECT_EQ(GetDriveKind(u"Z:\\"), DriveType::NoRootDir);
  // Only a drive's root has a kind; a path below it is answered as no root.
  EXPECT_EQ(GetDriveKind(u"E:\\x"), DriveType::NoRootDir);
  EXPECT_EQ(GetVolumeLabel(u"E:\\"), std::u16string(u"7100"));
  EXPECT_FALSE(GetVolumeLabel(u"G:\\"));                    // unreadable
  EXPECT_EQ(GetVolumeLabel(u"H:\\"), std::u16string(u""));  // readable, empty label
  EXPECT_FALSE(GetVolumeLabel(u"Q:\\"));
}

TEST_F(HostDescription, EmptyHostDeclaresNothing) {
  // An empty description is in force as much as a full one: nothing comes
  // from the system then.
  Use("");
  auto printers = EnumerateLocalPrinters();
  // No printers is a successful answer with an empty list, not a failure.
  ASSERT_TRUE(printers);
  EXPECT_TRUE(printers->empty());
  EXPECT_EQ(LogicalDriveMask(), 0u);
  EXPECT_FALSE(UserLocaleAbbreviation());
  EXPECT_FALSE(SystemLocaleAbbreviation());
  // Holds for root as well: a description that does not mention the right withholds it.
  EXPECT_FALSE(IsUserAdministrator());
  EXPECT_FALSE(DesktopIsRightToLeft());
  // The value used when the description names no code page.
  EXPECT_EQ(AnsiCodePage(), 1252);
}

TEST_F(HostDescription, GarbageFilesGiveAnEmptyOrPartialHostWithoutFailing) {
  const test::TempFolder folder;
  const auto& dir = folder.Root();
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(11);
  std::string binary(70000, '\0');
  for (auto& c : binary) c = static_cast<char>(random());
  const std::string files[] = {
      binary,
      std::string("\xFF\xFE[\0H\0o\0s\0t\0]\0", 12),  // UTF-16 is not read as a host file
      "[Printer:\n[Drive:\nType=removable\n[Drive:EE]\nType=2\n[Registry:]\n=x\n",
      "[Host]\nAnsiCodePage=99999999999999999999\nAdministrator=yes\n",
  };
  for (const auto& text : files) {
    auto path = dir / "host.ini";
    // The unnamed stream closes the file at the end of the statement, so the reload below sees the
    // whole text.
    std::ofstream(path, std::ios::binary) << text;
    ::setenv("QX_HOST", path.c_str(), 1);
    host::Reload();
    ASSERT_TRUE(EnumerateLocalPrinters());
    // The unclosed section names and the two-letter drive EE must not add a drive.
    EXPECT_EQ(LogicalDriveMask(), 0u);
    // The word yes does not grant the right.
    EXPECT_FALSE(IsUserAdministrator());
    // The oversized number in the last text must still leave a positive code page.
    EXPECT_GT(AnsiCodePage(), 0);
    EXPECT_FALSE(ReadMachineString(u"", u"ModelID"));
  }
  // A directory or a missing file is an empty host.
  for (const auto& path : {dir, dir / "missing.ini"}) {
    ::setenv("QX_HOST", path.c_str(), 1);
    host::Reload();
    EXPECT_TRUE(EnumerateLocalPrinters()->empty());
  }
}

// The commented example of the documentation says what it means.
TEST_F(HostDescription, ExampleFileReadsAsDocumented) {
  // Has to come before QX_HOST is set: the helper may remove the variable and put kHost in force.
  const bool declared = DeclaredAdministrator();
  ::setenv("QX_HOST", QX_SOURCE_DIR "/examples/host.ini", 1);
  host::Reload();
  auto printers = EnumerateLocalPrinters();
  ASSERT_TRUE(printers);
  ASSERT_EQ(printers->size(), 3u);
  EXPECT_EQ((*printers)[1].name, u"QX-7100 Office");
  EXPECT_EQ((*printers)[1].attributes, kPrinterAttributeWorkOffline);
  // The port is looked up in lower case, and its entry in the example gives a socket address.
  EXPECT_EQ(host::String("UsbPorts", "usb001", ""), "unix:/tmp/qxprinter.sock");
  EXPECT_EQ(
      ReadMachineString(u"SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100", u"ModelID"),
      std::u16string(u"QX7100"));
  // Bits 2, 4 and 5 are the drives C, E and F.
  EXPECT_EQ(LogicalDriveMask(), (1u << 2) | (1u << 4) | (1u << 5));
  EXPECT_EQ(GetVolumeLabel(u"E:\\"), std::u16string(u"QX-7100"));
  // F is in the mask above and still has no label to give: a drive can be present while its volume
  // cannot be read.
  EXPECT_FALSE(GetVolumeLabel(u"F:\\"));
  EXPECT_EQ(IsUserAdministrator(), declared);
  EXPECT_EQ(UserLocaleAbbreviation(), std::u16string(u"ENU"));
  // The variable overrides the directory, so the default is checked only where it is unset.
  if (std::getenv("QX_DRIVER_DIR") == nullptr) {
    EXPECT_EQ(PrinterDriverDirectory(), "/opt/qx/driver");
  }
}

TEST(ModulePath, IsTheRunningProgram) {
  auto path = ModuleFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), u'/');
  // Ties the test to the name of its program: a test binary called otherwise fails here.
  EXPECT_NE(path.find(u"platform_tests"), std::u16string::npos);
}

}  // namespace
}  // namespace qx
