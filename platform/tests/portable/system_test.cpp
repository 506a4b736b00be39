// The portable platform's answers from the real system (no host
// description): locale, code page, drives, registry file, USB printer
// lookup, device URIs and the spooler without a scheduler. System files come
// from a fixture folder given as QX_SYSTEM_ROOT.
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "../../portable/cups.h"
#include "../../portable/device_uri.h"
#include "../../portable/host.h"
#include "../../portable/mounts.h"
#include "../../portable/system_locale.h"
#include "qx/platform/locale.h"
#include "qx/platform/portio.h"
#include "qx/platform/registry.h"
#include "qx/platform/rights.h"
#include "qx/platform/spooler.h"
#include "qx/platform/system_info.h"
#include "qx/platform/volumes.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Every variable these tests change, restored afterwards.
const char* const kVariables[] = {"QX_HOST",  "QX_SYSTEM_ROOT", "QX_ANSI_CODE_PAGE", "LC_ALL", "LC_MESSAGES",
                                  "LC_CTYPE", "LANG",           "CUPS_SERVER"};

// Gives each test an environment cleared of the listed variables, an empty fixture root and a CUPS
// server address where nothing listens. What a test needs it adds with Write and Link. The order
// matters: the variables change first, then CUPS and the host description are reset.
class RealSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      // The value is copied into a std::string before unsetenv, as the pointer from getenv may not
      // outlive a change to the environment.
      if (const char* v = std::getenv(name)) saved_[name] = v;
      ::unsetenv(name);
    }
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/qx-system-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::setenv("QX_SYSTEM_ROOT", root_.c_str(), 1);
    // No scheduler: the tests must not see the machine's printers.
    ::setenv("CUPS_SERVER", (root_ / "no-cups.sock").c_str(), 1);
    // A null server makes CUPS forget the one in use and work it out again, so CUPS_SERVER must
    // already be set. TearDown repeats this after restoring the variable.
    cupsSetServer(nullptr);
    host::Reload();
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      if (it != saved_.end()) {
        ::setenv(name, it->second.c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    cupsSetServer(nullptr);
    // Reload also ends a description that a test installed with host::Use, which would otherwise
    // reach the next test.
    host::Reload();
    // remove_all deletes symbolic links without following them, so a fixture link to something
    // outside the root, such as a terminal device, leaves its target alone.
    fs::remove_all(root_);
  }
  // Writes a file below the fixture root ("/etc/x" -> ROOT/etc/x).
  void Write(const std::string& path, const std::string& text) {
    // The path must start with a slash, which is dropped here: appending an absolute path with
    // operator/ would discard root_ and point at the real system file.
    fs::path p = root_ / path.substr(1);
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call. Writing the same path again replaces the old contents.
    std::ofstream(p, std::ios::binary) << text;
  }
  void Link(const std::string& path, const fs::path& target) {
    fs::path p = root_ / path.substr(1);
    fs::create_directories(p.parent_path());
    fs::create_directory_symlink(target, p);
  }

  fs::path root_;
  std::map<std::string, std::string> saved_;
};

TEST(LocaleTable, PosixNamesGiveWindowsAbbreviationsCodePagesAndDirection) {
  struct Case {
    const char* name;
    const char* abbreviation;  // nullptr: unknown language
    int codePage;
    bool rightToLeft;
  };
  // The encoding after the dot does not choose the code page: ru_RU.KOI8-R still gives 1251. The
  // modifier after @ matters where it changes the script, so sr_RS gives 1251 and sr_RS@latin
  // 1250, while @euro changes nothing. Letter case is ignored, as PT_br shows.
  const Case cases[] = {
      {"C", "ENU", 1252, false},           {"POSIX", "ENU", 1252, false},
      {"C.UTF-8", "ENU", 1252, false},     {"", "ENU", 1252, false},
      {"en_US.UTF-8", "ENU", 1252, false}, {"en_GB", "ENG", 1252, false},
      {"ja_JP.UTF-8", "JPN", 932, false},  {"ja", "JPN", 932, false},
      {"de_AT@euro", "DEA", 1252, false},  {"de_DE.ISO-8859-15@euro", "DEU", 1252, false},
      {"fr_XX.UTF-8", "FRA", 1252, false},  // unknown territory: the language's main locale
      {"pl_PL", "PLK", 1250, false},       {"ru_RU.KOI8-R", "RUS", 1251, false},
      {"el_GR", "ELL", 1253, false},       {"tr_TR", "TRK", 1254, false},
      {"he_IL", "HEB", 1255, true},        {"ar_EG.UTF-8", "ARE", 1256, true},
      {"lt_LT", "LTH", 1257, false},       {"vi_VN", "VIT", 1258, false},
      {"th_TH", "THA", 874, false},        {"zh_CN.GB18030", "CHS", 936, false},
      {"zh_TW.Big5", "CHT", 950, false},   {"ko_KR.EUC-KR", "KOR", 949, false},
      {"sr_RS", "SRO", 1251, false},       {"sr_RS@latin", "SRM", 1250, false},
      {"pt_BR", "PTB", 1252, false},       {"PT_br", "PTB", 1252, false},
      {"xx_YY.UTF-8", nullptr, 0, false},  {"_US", nullptr, 0, false},
  };
  for (const auto& c : cases) {
    auto facts = host::FactsOfLocale(c.name);
    // An unknown language must give no facts at all, not the English ones that the empty name
    // gets.
    if (c.abbreviation == nullptr) {
      EXPECT_FALSE(facts) << c.name;
      continue;
    }
    // ASSERT rather than EXPECT, as the lines below dereference the result.
    ASSERT_TRUE(facts) << c.name;
    EXPECT_EQ(facts->abbreviation, c.abbreviation) << c.name;
    EXPECT_EQ(facts->codePage, c.codePage) << c.name;
    EXPECT_EQ(facts->rightToLeft, c.rightToLeft) << c.name;
  }
}

// The steps build on each other: a variable stays set until a later line changes it, so moving a
// step changes what the following checks mean.
TEST_F(RealSystem, LocalesComeFromTheVariablesAndTheSystemFile) {
  // Nothing set: C, which is English, so a new user gets English resources.
  EXPECT_EQ(UserLocaleAbbreviation(), std::u16string(u"ENU"));
  EXPECT_EQ(SystemLocaleAbbreviation(), std::u16string(u"ENU"));
  EXPECT_EQ(AnsiCodePage(), 1252);

  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(UserLocaleAbbreviation(), std::u16string(u"DEU"));
  ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);  // messages: the language
  ::setenv("LC_CTYPE", "pl_PL.UTF-8", 1);     // characters: the code page
  EXPECT_EQ(UserLocaleAbbreviation(), std::u16string(u"JPN"));
  EXPECT_EQ(AnsiCodePage(), 1250);
  ::setenv("LC_ALL", "ar_SA.UTF-8", 1);  // wins over both
  EXPECT_EQ(UserLocaleAbbreviation(), std::u16string(u"ARA"));
  // LC_CTYPE still says Polish (1250), so 1256 can only come from LC_ALL.
  EXPECT_EQ(AnsiCodePage(), 1256);
  EXPECT_TRUE(DesktopIsRightToLeft());
  ::setenv("QX_ANSI_CODE_PAGE", "932", 1);
  EXPECT_EQ(AnsiCodePage(), 932);
  ::setenv("QX_ANSI_CODE_PAGE", "70000", 1);  // not a code page: ignored
  // The refused override falls back to the locale in force, Arabic with 1256, and not to the
  // general default of 1252.
  EXPECT_EQ(AnsiCodePage(), 1256);
  ::setenv("LC_ALL", "xx_XX", 1);
  // With an unknown language the abbreviation is missing, but the code page still has an answer,
  // 1252, since callers get a plain number there.
  EXPECT_FALSE(UserLocaleAbbreviation());
  EXPECT_EQ(AnsiCodePage(), 1252);

  Write("/etc/locale.conf", "LANG=fr_CA.UTF-8\n");
  // LC_ALL is still xx_XX here, so the answer shows that the file decides the system's locale even
  // when the user's variables name an unknown one.
  EXPECT_EQ(SystemLocaleAbbreviation(), std::u16string(u"FRC"));
  // Debian's file comes first; quotes are shell quotes.
  Write("/etc/default/locale", "#  File generated by update-locale\nLANG=\"it_IT.UTF-8\"\n");
  // Both files exist by now, and the Italian one wins over the fr_CA still in locale.conf.
  EXPECT_EQ(SystemLocaleAbbreviation(), std::u16string(u"ITA"));
}

TEST_F(RealSystem, DescriptionOverridesTheSystem) {
  ::setenv("LANG", "ja_JP.UTF-8", 1);
  // This file holds the very value asked for below. The lookup must still fail, because a
  // description replaces the system's answers instead of adding to them.
  Write("/etc/qx/registry.ini", "[SOFTWARE\\Corvell\\QX-7100]\nModelID=QX7100\n");
  host::Use(profile::Document::Parse("[Host]\nUserLocale=DEU\nAnsiCodePage=1250\n"));
  EXPECT_EQ(UserLocaleAbbreviation(), std::u16string(u"DEU"));
  // The description has no entry for the system's locale, and the gap is not filled from LANG,
  // which says Japanese.
  EXPECT_FALSE(SystemLocaleAbbreviation());
  EXPECT_EQ(AnsiCodePage(), 1250);
  // Holds when the tests run as root too, as the description does not grant the right.
  EXPECT_FALSE(IsUserAdministrator());
  EXPECT_FALSE(ReadMachineString(u"SOFTWARE\\Corvell\\QX-7100", u"ModelID"));
  // The list is dereferenced: with a description the enumeration succeeds and finds nothing,
  // unlike the failure without a scheduler.
  EXPECT_TRUE(EnumerateLocalPrinters()->empty());
  EXPECT_EQ(PrinterSource(u"Anything"), u"host description (a host description given by the program)");
}

TEST_F(RealSystem, ModelIdentifiersComeFromTheRegistryFile) {
  EXPECT_FALSE(ReadMachineString(u"SOFTWARE\\Corvell\\QX-7100", u"ModelID"));  // no file
  Write("/etc/qx/registry.ini",
        "; model identifiers of the printer driver\n"
        "[SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100]\n"
        "ModelID=QX7100\n");
  // Key and value names are asked for in another letter case than the file has, as registry names
  // ignore case.
  EXPECT_EQ(
      ReadMachineString(u"software\\corvell industries, ltd.\\Qintal\\Driver\\3.0\\QX-7100", u"modelid"),
      std::u16string(u"QX7100"));
  EXPECT_FALSE(
      ReadMachineString(u"SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7150", u"ModelID"));
  EXPECT_FALSE(ReadMachineString(u"", u"ModelID"));
}

TEST_F(RealSystem, RootAdministers) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root";
  EXPECT_TRUE(IsUserAdministrator());
}

TEST_F(RealSystem, NoSchedulerMeansTheEnumerationFails) {
  // An absent result means the enumeration failed. An empty list would wrongly say that the system
  // has no printers.
  EXPECT_FALSE(EnumerateLocalPrinters());
  EXPECT_FALSE(GetPrinterInfo(u"QX-7100"));
  EXPECT_EQ(PrinterSource(u"QX-7100"), u"");
  std::string error;
  EXPECT_FALSE(cups::Queues(&error));
  EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
  // The message must name the socket that was tried, which also shows that CUPS took its server
  // from the fixture's variable.
  EXPECT_NE(error.find("no-cups.sock"), std::string::npos) << error;
}

TEST(CupsDriverName, OptionElseLastWordOfMakeAndModel) {
  struct Case {
    const char* makeAndModel;
    const char* option;
    const char* driver;
  };
  // The last word is taken as it stands, so a generic PostScript queue yields "Printer". Runs of
  // blanks and trailing blanks do not produce an empty word.
  const Case cases[] = {
      {"Corvell QX-7100", "", "QX-7100"},
      {"  Corvell   QX-7150  ", "", "QX-7150"},
      {"QX-7100", "", "QX-7100"},
      {"Local Raw Printer", "QX-7100W", "QX-7100W"},  // the option wins
      {"Generic PostScript Printer", "", "Printer"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    cups::Queue q;
    q.makeAndModel = c.makeAndModel;
    q.qxModel = c.option;
    EXPECT_EQ(cups::DriverName(q), c.driver) << c.makeAndModel;
  }
}

TEST(DeviceUris, SocketAndUsbFormsAndRefusals) {
  struct Case {
    const char* uri;
    bool ok;
    const char* host;
    int port;
  };
  // Without a colon the port defaults to 9100, but a colon with nothing after it is an error.
  // Ports run from 1 to 65535, so 0 and 65536 are the nearest refusals. An IPv6 address needs both
  // brackets, which are removed from the host. A path or query after the port is ignored, and a
  // user name is refused.
  const Case sockets[] = {
      {"socket://127.0.0.1:9101", true, "127.0.0.1", 9101},
      {"socket://printer.example", true, "printer.example", 9100},
      {"SOCKET://10.1.2.3:9100/?waiteof=false", true, "10.1.2.3", 9100},
      {"socket://[::1]:9200", true, "::1", 9200},
      {"socket://[::1]", true, "::1", 9100},
      {"socket://", false, "", 0},
      {"socket://:9100", false, "", 0},
      {"socket://host:", false, "", 0},
      {"socket://host:0", false, "", 0},
      {"socket://host:65536", false, "", 0},
      {"socket://host:91x0", false, "", 0},
      {"socket://[::1", false, "", 0},
      {"socket://user@host", false, "", 0},
      {"socket:host", false, "", 0},
  };
  for (const auto& c : sockets) {
    std::string error;
    auto t = host::ParseSocketUri(c.uri, &error);
    ASSERT_EQ(t.has_value(), c.ok) << c.uri;
    if (!c.ok) {
      // A refusal quotes the whole URI, so that a user can tell which setting is wrong.
      EXPECT_NE(error.find(c.uri), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(t->host, c.host) << c.uri;
    EXPECT_EQ(t->port, c.port) << c.uri;
  }

  std::string error;
  // Escapes are decoded after the URI is split: the %2F in the serial becomes a slash without
  // ending a part, and %20 becomes a blank in the model. The interface parameter is accepted and
  // ignored.
  auto usb = host::ParseUsbUri("usb://Corvell/QX%207100%20Plus?interface=0&serial=A%2F1", &error);
  ASSERT_TRUE(usb) << error;
  EXPECT_EQ(usb->make, "Corvell");
  EXPECT_EQ(usb->model, "QX 7100 Plus");
  EXPECT_EQ(usb->serial, "A/1");
  // Refused here are a missing model or make, an escape cut short (%2), one that is not
  // hexadecimal (%zz), one that would put a NUL into the name (%00) and a foreign scheme.
  for (const char* bad : {"usb://Corvell", "usb:///QX-7100", "usb://Corvell/", "usb://Corvell/QX%2",
                          "usb://C/Q%00", "usb://Corvell/QX?serial=%zz", "ipp://Corvell/QX"}) {
    EXPECT_FALSE(host::ParseUsbUri(bad, &error)) << bad;
  }
}

TEST(DeviceUris, UsbPrinterMatchesMakeModelAndSerial) {
  host::UsbTarget target{"Corvell", "QX-7100", "A1"};
  // An empty serial accepts any printer of the model. The lower case shows that make and model are
  // compared without regard to case.
  host::UsbTarget anySerial{"corvell", "qx-7100", ""};
  struct Case {
    const char* id;
    const char* usbSerial;
    bool matches;
    bool matchesAnySerial;
  };
  // The serial is looked for in the device id first, under SN, SERN or SERIALNUMBER, and then in
  // the USB device's own serial, whose trailing newline is dropped. A target that names a serial
  // does not match a printer that reports none, and an id without a make matches neither target.
  const Case cases[] = {
      {"MFG:Corvell;MDL:QX-7100;CMD:QX;SN:A1;", "", true, true},
      {"MANUFACTURER:Corvell;MODEL:QX-7100;SERIALNUMBER:A1;", "", true, true},
      {"MFG:Corvell;MDL:Corvell QX-7100;", "A1\n", true, true},  // make before the model; USB serial
      {" mfg : Corvell ; mdl : QX-7100 ;SERN:A1", "", true, true},
      {"MFG:Corvell;MDL:QX-7100;SN:A2;", "A1", false, true},  // the id's serial counts first
      {"MFG:Corvell;MDL:QX-7100;", "", false, true},
      {"MFG:Corvell;MDL:QX-7150;SN:A1;", "", false, false},
      {"MFG:Other;MDL:QX-7100;SN:A1;", "", false, false},
      {"MDL:QX-7100;SN:A1;", "", false, false},
      {"", "A1", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::UsbPrinterMatches(target, c.id, c.usbSerial), c.matches) << c.id;
    EXPECT_EQ(host::UsbPrinterMatches(anySerial, c.id, c.usbSerial), c.matchesAnySerial) << c.id;
  }
}

// A fake sysfs: two USB printers of one model with different serial numbers
// and one of another model.
class UsbPrinters : public RealSystem {
 protected:
  void SetUp() override {
    // The base class must run first: it creates root_, below which the printers are written.
    RealSystem::SetUp();
    // lp0 has its serial in the USB device's file alone and lp1 in the device id alone, so both
    // places must be searched to tell the two apart.
    AddPrinter("lp0", "usb1/1-1", "MFG:Corvell;MDL:QX-7100;CMD:QX;", "A1");
    AddPrinter("lp1", "usb1/1-2", "MFG:Corvell;MDL:QX-7100;CMD:QX;SN:B2;", "");
    AddPrinter("lp2", "usb2/2-1", "MFG:Corvell;MDL:QX-7150;", "C3");
  }
  // /sys/class/usbmisc/lpN/device -> the USB interface, whose parent is the
  // USB device with its serial number.
  void AddPrinter(const std::string& node, const std::string& usbDevice, const std::string& id,
                  const std::string& serial) {
    fs::path device = root_ / "sys/devices" / usbDevice;
    // The interface folder is named after the last part of the device path: "usb1/1-1" gives
    // "1-1:1.0" inside "usb1/1-1".
    fs::path interface = device / (usbDevice.substr(usbDevice.find('/') + 1) + ":1.0");
    fs::create_directories(interface);
    // The newline copies what sysfs files end with, so the lookup has to cope with it.
    std::ofstream(interface / "ieee1284_id") << id << "\n";
    if (!serial.empty()) std::ofstream(device / "serial") << serial << "\n";
    fs::create_directories(root_ / "sys/class/usbmisc" / node);
    // The serial lies one folder above the interface, so the link must be resolved before going
    // up. The textual parent of ".../lp0/device" is the lp0 folder, which has no serial.
    fs::create_directory_symlink(interface, root_ / "sys/class/usbmisc" / node / "device");
  }
};

TEST_F(UsbPrinters, TheNodeWhoseDeviceIdMatchesIsChosen) {
  struct Case {
    const char* uri;
    const char* node;  // nullptr: no node
    const char* error;
  };
  // Without a serial the two QX-7100 printers are equally good, and the lookup reports the count
  // instead of picking one, which could send a job to the wrong device.
  const Case cases[] = {
      {"usb://Corvell/QX-7100?serial=A1", "lp0", ""},  // serial of the USB device
      {"usb://Corvell/QX-7100?serial=B2", "lp1", ""},  // serial in the device id
      {"usb://Corvell/QX-7150", "lp2", ""},
      {"usb://Corvell/QX-7100?serial=Z9", nullptr, "no USB printer matches"},
      {"usb://Corvell/QX-7100", nullptr, "2 USB printers match"},
      {"usb://Corvell/QX-9999", nullptr, "usblp"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto target = host::ParseUsbUri(c.uri, &error);
    ASSERT_TRUE(target) << c.uri;
    auto node = host::FindUsbPrinterNode(*target, c.uri, &error);
    if (c.node == nullptr) {
      EXPECT_FALSE(node) << c.uri;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      ASSERT_TRUE(node) << c.uri << ": " << error;
      // No dev/usb folder exists in this test, so the path is built from the sysfs match without
      // the node having to be there.
      EXPECT_EQ(*node, (root_ / "dev/usb" / c.node).string());
    }
  }
}

// Longer than any delay of a busy machine: a call that takes this long was
// waiting for its time-out (given far longer) or hung; the real calls here
// return in milliseconds.
constexpr long kHungMs = 20000;
// Three times kHungMs, so a call that waits out this time-out cannot pass a check against that
// limit.
constexpr std::uint32_t kLongTimeoutMs = 60000;

// steady_clock does not jump when the system time is set, so the measured span stays true.
std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// The port library on a usb:// URI: a pseudo-terminal stands in for the
// printer node /dev/usb/lp1. Then the printer goes away mid-operation.
TEST_F(UsbPrinters, PortIoReachesTheNodeAndFailsCleanlyWhenItDisappears) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // grantpt and unlockpt must both succeed before the other end can be opened by its name.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Copied at once, as ptsname returns a buffer that a later call may overwrite.
  std::string slave = ::ptsname(master);
  {
    int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // In its default mode the terminal would hold the reply back until a line end, echo it to the
    // master and treat byte 3 as an interrupt character. Raw mode passes the bytes unchanged, and
    // the setting outlasts this descriptor while the master stays open.
    termios raw{};
    ASSERT_EQ(::tcgetattr(fd, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &raw), 0);
    ::close(fd);
  }
  fs::create_directories(root_ / "dev/usb");
  // The sysfs entry of lp1 comes from SetUp. This link adds the node itself, so serial B2 leads
  // through lp1 to the terminal.
  fs::create_symlink(slave, root_ / "dev/usb/lp1");
  const char* port = "usb://Corvell/QX-7100?serial=B2";

  const std::uint8_t status[5] = {0x1B, 0x7B, 0x53, 0x54, 0x7D};
  std::uint32_t count = 0;
  ASSERT_NE(QxPortWrite(0, port, status, 5, &count, 10000), 0);
  EXPECT_EQ(count, 5u);
  std::uint8_t got[5] = {};
  ASSERT_EQ(::read(master, got, 5), 5);
  EXPECT_EQ(std::memcmp(got, status, 5), 0);
  const std::uint8_t reply[3] = {1, 2, 3};
  ASSERT_EQ(::write(master, reply, 3), 3);
  std::uint8_t buffer[8] = {};
  // The buffer holds 8 bytes but 3 are waiting: the read must return those and not wait to fill
  // the rest.
  ASSERT_NE(QxPortRead(0, port, buffer, 8, &count, 10000), 0);
  EXPECT_EQ(count, 3u);

  // Unplugged: the node and its sysfs entry go away.
  ::close(master);
  fs::remove(root_ / "dev/usb/lp1");
  // With the sysfs entry gone as well, a new lookup finds no printer with serial B2, so the port
  // cannot be reached again by searching.
  fs::remove_all(root_ / "sys/class/usbmisc/lp1");
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    // A value that no call here would report, so the zero checked below proves that a failing call
    // stores the count.
    count = 99;
    EXPECT_EQ(QxPortWrite(0, port, status, 5, &count, 300), 0);
    EXPECT_EQ(QxPortRead(0, port, buffer, 8, &count, 300), 0);
    EXPECT_EQ(count, 0u);
  }
  // Three rounds of two calls may each use up their 300 ms, which makes 1800 ms. With the
  // allowance for a busy machine the limit is 21800 ms.
  EXPECT_LT(Since(start).count(), 6L * 300 + kHungMs);
}

TEST_F(RealSystem, PortIoRefusesUnusableUrisAndClosedPortsAtOnce) {
  const std::uint8_t data[4] = {1, 2, 3, 4};
  std::uint32_t count = 99;
  // In turn: a scheme the library does not serve, a bare port name, a missing host, a missing
  // model and an unclosed bracket. None of them gives anything to connect to, so no waiting is
  // justified.
  for (const char* port :
       {"ipp://127.0.0.1/printers/x", "USB001", "socket://", "usb://Corvell", "socket://[::1"}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QxPortWrite(0, port, data, 4, &count, kLongTimeoutMs), 0) << port;
    EXPECT_EQ(count, 0u);
    EXPECT_LT(Since(start).count(), kHungMs) << port;  // not the time-out
  }
  // A loopback port where nobody listens: refused at once, not after the
  // time-out.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(QxPortWrite(0, "socket://127.0.0.1:1", data, 4, &count, kLongTimeoutMs), 0);
  EXPECT_EQ(QxPortWrite(0, "socket://localhost:1", data, 4, &count, kLongTimeoutMs), 0);  // a name, looked up
  // One limit covers both calls: if either waited for its 60000 ms time-out, the sum would exceed
  // 20000 ms.
  EXPECT_LT(Since(start).count(), kHungMs);
}

// Drive letters are handed out from C: in the order of the mount table. Five mounts count, so the
// mask is 0x1F shifted by two, 0x7C, with bit 0 standing for A:.
TEST_F(RealSystem, DrivesAreTheMountedBlockDevicesWithKindAndLabel) {
  // Not given a letter are proc, tmpfs, the loop device, the second mount of 8:17, which shows
  // just its /sub folder, and the garbage line. The optional fields before the lone dash number
  // none, one or two, so the file system and device must be found from the dash and not by a fixed
  // position.
  Write("/proc/self/mountinfo",
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "26 25 7:0 / /snap/core/1 ro shared:2 - squashfs /dev/loop0 ro\n"
        "27 25 8:17 / /media/user/QX\\0407100 rw,nosuid shared:3 master:4 - vfat /dev/sdb1 rw\n"
        "28 25 8:17 /sub /mnt/bind rw - vfat /dev/sdb1 rw\n"
        "29 25 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
        "30 25 8:33 / /media/blank rw - vfat /dev/sdc1 rw\n"
        "31 25 8:49 / /media/unreadable rw - ext4 /dev/sdd1 rw\n"
        "garbage line\n"
        "32 25 0:40 / /tmp rw - tmpfs tmpfs rw\n");
  auto mounts =
      host::DriveMounts("27 25 8:17 / /media/user/QX\\0407100 rw - vfat /dev/sdb1 rw\n1 2 3 4 5 6 - x\n");
  ASSERT_EQ(mounts.size(), 1u);
  // The mount table writes a blank as a backslash and three octal digits. In \0407100 the escape
  // is \040 and the digits 7100 belong to the name.
  EXPECT_EQ(mounts[0].mountPoint, "/media/user/QX 7100");
  EXPECT_EQ(mounts[0].device, "/dev/sdb1");

  // sysfs: sdb is a removable disk (its partition has no "removable"), sda
  // is fixed, sdc is removable itself.
  Write("/sys/block/sda/removable", "0\n");
  Write("/sys/block/sdb/removable", "1\n");
  // The partition folder has no removable file, so the answer for 8:17 must come from its parent,
  // sdb.
  Write("/sys/block/sdb/sdb1/partition", "1\n");
  Write("/sys/block/sdc/removable", "1\n");
  // Links go from the device number in the mount table to the sysfs folder. 8:49 and 11:0 get
  // none: G: then counts as fixed, and E: is still known as a CD drive.
  Link("/sys/dev/block/8:1", root_ / "sys/block/sda");
  Link("/sys/dev/block/8:17", root_ / "sys/block/sdb/sdb1");
  Link("/sys/dev/block/8:33", root_ / "sys/block/sdc");
  // Labels as udev recorded them; the devices themselves are never opened.
  Write("/run/udev/data/b8:17",
        "S:disk/by-label/QX\\x207100\nE:ID_FS_TYPE=vfat\nE:ID_FS_LABEL=QX_7100\n"
        "E:ID_FS_LABEL_ENC=QX\\x207100\n");
  // A known file system without a label gives an empty label. Without a file system type, as for
  // 8:49 below, there is no volume information at all. For 8:17 the encoded label is used, since
  // the plain one has an underscore where the blank was.
  Write("/run/udev/data/b8:33", "E:ID_FS_TYPE=vfat\nE:ID_FS_USAGE=filesystem\n");  // no label
  Write("/run/udev/data/b8:49", "E:ID_PART_ENTRY_NUMBER=1\n");                     // no file system known

  // C: sda1, D: sdb1, E: sr0, F: sdc1, G: sdd1
  EXPECT_EQ(LogicalDriveMask(), 0x1Fu << 2);
  struct Case {
    const char16_t* root;
    DriveType kind;
    const char16_t* label;  // nullptr: no volume information
  };
  // A root may end in a backslash, a slash or nothing after the colon, and its letter may be lower
  // case. A path below the root, D:\x, is no root even though D: exists, and H: is one past the
  // last drive.
  const Case cases[] = {
      {u"C:\\", DriveType::Fixed, nullptr},  // not in udev's records: unreadable
      {u"d:", DriveType::Removable, u"QX 7100"}, {u"E:\\", DriveType::CdRom, nullptr},
      {u"F:/", DriveType::Removable, u""},       {u"G:\\", DriveType::Fixed, nullptr},
      {u"H:\\", DriveType::NoRootDir, nullptr},  {u"D:\\x", DriveType::NoRootDir, nullptr},
  };
  for (const auto& c : cases) {
    std::u16string root = c.root;
    // The letter is cast to char for the message, as a narrow stream does not print a char16_t as
    // a character.
    EXPECT_EQ(GetDriveKind(root), c.kind) << static_cast<char>(root[0]);
    auto label = GetVolumeLabel(root);
    if (c.label == nullptr) {
      EXPECT_FALSE(label) << static_cast<char>(root[0]);
    } else {
      EXPECT_EQ(label, std::u16string(c.label)) << static_cast<char>(root[0]);
    }
  }
}

}  // namespace
}  // namespace qx
