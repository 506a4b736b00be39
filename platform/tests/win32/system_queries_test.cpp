// The Windows implementations of the settings tool's system queries, run
// against Wine's spooler, registry and volumes.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <string>

#include "qx/platform/locale.h"
#include "qx/platform/module_path.h"
#include "qx/platform/registry.h"
#include "qx/platform/rights.h"
#include "qx/platform/spooler.h"
#include "qx/platform/volumes.h"

namespace qx {
namespace {

// Win32 structures take non-const string pointers. The pointer is into the string's own buffer, so
// the string must stay alive and unchanged while the structure is in use.
LPWSTR W(std::wstring& s) { return s.data(); }

// A printer of our own making: a level-3 driver and a level-2 printer on a
// USB port name, removed again at the end.
class SpoolerPrinter : public ::testing::Test {
 protected:
  // Needs a spooler that accepts both additions. GTEST_SKIP returns from here and the test body
  // does not run, but TearDown still does, so driverAdded_ and printer_ record how far the setup
  // came.
  void SetUp() override {
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    // The structures hold pointers into the fixture's strings, which outlive the calls made with
    // them.
    driver.pName = W(driverName_);
    driver.pDriverPath = W(driverFile_);
    driver.pDataFile = W(driverFile_);
    driver.pConfigFile = W(driverFile_);
    // The driver goes first because the printer below refers to it by name.
    driverAdded_ = AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)) != FALSE;
    if (!driverAdded_) GTEST_SKIP() << "the spooler takes no driver here (error " << GetLastError() << ")";

    PRINTER_INFO_2W info{};
    info.pPrinterName = W(printerName_);
    info.pPortName = W(portName_);
    info.pDriverName = W(driverName_);
    info.pPrintProcessor = W(processor_);
    info.pDatatype = W(datatype_);
    // Work offline is set so that the test can look for a known bit in the attributes it reads
    // back.
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_WORK_OFFLINE;
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (printer_ == nullptr)
      GTEST_SKIP() << "the spooler takes no printer here (error " << GetLastError() << ")";
  }
  void TearDown() override {
    // The printer goes before its driver, since the spooler refuses to delete a driver that a
    // printer still uses.
    if (printer_ != nullptr) {
      DeletePrinter(printer_);
      // DeletePrinter only marks the printer for deletion. The handle must still be closed for it
      // to go away.
      ClosePrinter(printer_);
    }
    if (driverAdded_) DeletePrinterDriverW(nullptr, nullptr, W(driverName_));
  }

  std::wstring driverName_ = L"QX-7100 Test";
  std::wstring driverFile_ = L"wineps.drv";
  std::wstring printerName_ = L"QX Test Label Printer";
  std::wstring portName_ = L"USB001";
  std::wstring processor_ = L"winprint";
  std::wstring datatype_ = L"RAW";
  // These two tell TearDown what there is to remove. Their initial values mean nothing was added.
  bool driverAdded_ = false;
  HANDLE printer_ = nullptr;
};

TEST_F(SpoolerPrinter, EnumeratedAndOpenedWithDriverPortAndAttributes) {
  auto printers = EnumerateLocalPrinters();
  ASSERT_TRUE(printers);
  // Points into the list held by printers, so that list must outlive it.
  const PrinterInfo* ours = nullptr;
  for (const auto& p : *printers) {
    if (p.name == u"QX Test Label Printer") ours = &p;
  }
  // Fatal, because the lines below dereference the pointer.
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(ours->driverName, u"QX-7100 Test");
  EXPECT_EQ(ours->portName, u"USB001");
  // Tests the one bit rather than the whole value, as the spooler may report other attributes with
  // it.
  EXPECT_NE(ours->attributes & kPrinterAttributeWorkOffline, 0u);

  auto info = GetPrinterInfo(u"QX Test Label Printer");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->portName, u"USB001");
  EXPECT_EQ(info->driverName, u"QX-7100 Test");
  // An unknown name and an empty one both give no result.
  EXPECT_FALSE(GetPrinterInfo(u"QX No Such Printer"));
  EXPECT_FALSE(GetPrinterInfo(u""));
}

// Gives each test a fresh key under HKEY_LOCAL_MACHINE with key_ open on it. The account running
// the tests needs write access there.
class Registry : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kKey = L"SOFTWARE\\QX Platform Test\\Driver\\3.0\\QX-7100";
  void SetUp() override {
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
        ERROR_SUCCESS);
  }
  void TearDown() override {
    // The handle is closed before the tree is deleted, so no open handle keeps the key around.
    // Deletion starts at the test's top key, which takes the Driver, 3.0 and QX-7100 levels with
    // it.
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QX Platform Test");
  }
  // The size is in bytes, not characters, and is stored as given, which lets a test write badly
  // formed strings. ASSERT_EQ needs a void function and leaves only this helper when it fails, not
  // the calling test.
  void Set(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
};

TEST_F(Registry, StringValuesWhateverTheirLengthAndTerminator) {
  const wchar_t id[] = L"QX7100";
  // Well formed: six characters and the terminator, 14 bytes.
  Set(L"ModelID", REG_SZ, id, sizeof(id));
  // Stored without its terminator, and one odd trailing byte.
  Set(L"Bare", REG_SZ, id, 6 * sizeof(wchar_t) + 1);
  // 1000 characters and the terminator make 2002 bytes, to show that a long value comes back
  // whole.
  std::wstring longValue(1000, L'x');
  Set(L"Long", REG_SZ, longValue.c_str(), static_cast<DWORD>((longValue.size() + 1) * sizeof(wchar_t)));
  // A value that exists but is no string. The read below must refuse it rather than return its
  // bytes as text.
  DWORD number = 7;
  Set(L"Number", REG_DWORD, &number, sizeof(number));

  // Lower-case "software" here and "modelid" below check that key and value names match without
  // regard to case, as the registry does.
  const std::u16string key = u"software\\QX Platform Test\\Driver\\3.0\\QX-7100";
  EXPECT_EQ(ReadMachineString(key, u"ModelID"), std::u16string(u"QX7100"));
  EXPECT_EQ(ReadMachineString(key, u"modelid"), std::u16string(u"QX7100"));
  // The 13 stored bytes must read as exactly six characters, with neither the odd byte nor a
  // terminator in the result.
  EXPECT_EQ(ReadMachineString(key, u"Bare"), std::u16string(u"QX7100"));
  auto read = ReadMachineString(key, u"Long");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 1000u);
  EXPECT_FALSE(ReadMachineString(key, u"Number"));
  EXPECT_FALSE(ReadMachineString(key, u"Missing"));
  // The key itself is missing here, not just the value. Both cases give no result.
  EXPECT_FALSE(ReadMachineString(u"SOFTWARE\\QX Platform Test\\Driver\\3.0\\QX-7200", u"ModelID"));
}

TEST(SystemQueries, ModulePathLocaleAndDrives) {
  auto path = ModuleFilePath();
  // Guards the next line: with a shorter path, size() - 4 would wrap around and substr would
  // throw.
  ASSERT_GT(path.size(), 4u);
  EXPECT_EQ(path.substr(path.size() - 4), u".exe");
  // Ties the test to the name of its executable. Renaming that target means changing this text.
  EXPECT_NE(path.find(u"platform_tests"), std::u16string::npos);

  auto user = UserLocaleAbbreviation();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->size(), 3u);
  EXPECT_TRUE(SystemLocaleAbbreviation());
  // Holds only on a left-to-right desktop, so the test expects to run under such a language.
  EXPECT_FALSE(DesktopIsRightToLeft());

  // Every prefix has a C: drive.
  EXPECT_NE(LogicalDriveMask() & (1u << 2), 0u);
  // The mask has one bit per drive letter from A: in bit 0, so C: is bit 2. The kind is asked for
  // by root path, with its trailing backslash.
  EXPECT_EQ(GetDriveKind(u"C:\\"), DriveType::Fixed);
  EXPECT_TRUE(GetVolumeLabel(u"C:\\"));
  // A path that is no root of a volume gives its own answer, not the kind of the drive it is on.
  EXPECT_EQ(GetDriveKind(u"C:\\no such folder\\"), DriveType::NoRootDir);
  // Whatever the answer, the check completes (Wine's user counts as one).
  RecordProperty("administrator", IsUserAdministrator() ? "yes" : "no");
}

}  // namespace
}  // namespace qx
