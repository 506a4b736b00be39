// Loads the built capabilities library as the driver does, from a driver
// directory holding the stand-in core ("3/<core>", its data file and its
// control file), and checks loading, releasing and the answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datafile.h"
#include "qx/platform/dynlib.h"
#include "qx/platform/system_info.h"
#include "qx/platform/system_notes.h"
#include "qxcaps/core_abi.h"
#include "qxcaps/notes.h"

namespace {

namespace fs = std::filesystem;
using Query = std::int32_t(QX_STDCALL*)(const char*, const char*, std::uint16_t, void*, const void*);

// Set by the build: true where a failed Attach makes loading the library itself fail, false where
// the library stays loaded and answers -1. The tests below expect one or the other.
constexpr bool kRefusesAttach = QX_CAPS_REFUSES_ATTACH != 0;

// Fills in the public size, the private size and the Y resolution, and leaves the rest zero,
// including the resolution across the feed. Each number is stored low byte first, so 600 becomes
// 58 02.
std::vector<std::uint8_t> DevMode(int yResolution) {
  std::vector<std::uint8_t> dm(156 + 32, 0);
  dm[36] = 156;
  dm[38] = 32;
  dm[64] = static_cast<std::uint8_t>(yResolution);
  dm[65] = static_cast<std::uint8_t>(yResolution >> 8);
  return dm;
}

// The media are handed over in the order B, C, A, so an answer in the order A, B, C shows that the
// library grouped them itself. The tape has no length of its own and must take the model's 1181
// dots.
qxdrv::CoreData TestData() {
  qxdrv::Model model;
  model.word = 0x3237;
  model.defaultLength01mm = 1000;
  model.defaultLengthDots = 1181;
  model.resolutionX = 300;
  model.resolutionY = 300;
  qxdrv::Medium tape;  // group B, 20 to 300 mm
  tape.type = 8;
  tape.id = 100;
  tape.name = u"Tape 62 mm";
  tape.widthDots = 732;
  tape.leadingMargin = 236;
  tape.maximumLength = 3543;
  tape.flags = 1;
  qxdrv::Medium label;  // group C
  label.type = 200;
  label.id = 201;
  label.selector = 2;
  label.alternativeId = 301;
  label.lengthDots = 342;
  label.margins = {12, 24, 12, 24};
  qxdrv::Medium round;  // group A
  round.type = 138;
  round.id = 300;
  round.name = u"Round \u00D8 24 mm";
  qxdrv::CoreData data;
  data.model = qxdrv::EncodeModel(model);
  for (const auto& m : {tape, label, round}) data.media.push_back(qxdrv::EncodeMedium(m));
  return data;
}

// Three records of 252 bytes make 756, the size the core's log shows for the call that fetches the
// list.
constexpr std::uint32_t kTestBytes = 3 * 252;

// Chooses the file put in the core's place: a working core, a library that loads but has no entry
// function, or no file at all.
enum class Core { kStandIn, kNoEntry, kNone };

class CapsHost : public ::testing::Test {
 protected:
  // The core has to sit in the real printer-driver directory, because that is where the library
  // looks. The library copies and the log go to a temporary directory with a random name, so that
  // two runs do not share them.
  void SetUp() override {
    const std::string driverDir = qx::PrinterDriverDirectory();
    ASSERT_FALSE(driverDir.empty()) << "no printer-driver directory (set QX_DRIVER_DIR)";
    coreDir_ = fs::path(driverDir) / "3";
    fs::create_directories(coreDir_);
    std::random_device random;
    tempDir_ = fs::temp_directory_path() / ("qxcaps-host-" + std::to_string(random()));
    fs::create_directories(tempDir_);
    logPath_ = tempDir_ / "core.log";
  }

  // The driver directory may hold other files, so only the three placed by the test are removed,
  // by name. The error code keeps a file that was not there from raising an exception.
  void TearDown() override {
    std::error_code ec;
    for (const char* name : {QX_CORE_FILE_NAME, "qxmedia.qmd", "qxdrv.ini"}) fs::remove(coreDir_ / name, ec);
    fs::remove_all(tempDir_, ec);
  }

  // Fills the driver directory: the core (or none), its data file and its
  // control file with the log path and `control` lines.
  void Prepare(Core core, const std::string& control, bool dataFile = true) {
    std::error_code ec;
    // The old core must go first, since copy_file refuses to overwrite an existing file.
    fs::remove(coreDir_ / QX_CORE_FILE_NAME, ec);
    if (core != Core::kNone) {
      const char* source = core == Core::kStandIn ? QX_STAND_IN_FILE_NAME : QX_NO_ENTRY_FILE_NAME;
      fs::copy_file(fs::path(QX_TEST_BIN_DIR) / source, coreDir_ / QX_CORE_FILE_NAME);
    }
    fs::remove(coreDir_ / "qxmedia.qmd", ec);
    if (dataFile) Write(coreDir_ / "qxmedia.qmd", qxdrv::EncodeDataFile(TestData()));
    const std::string ini = "[Control]\nLog=" + logPath_.string() + "\n" + control;
    Write(coreDir_ / "qxdrv.ini", std::vector<std::uint8_t>(ini.begin(), ini.end()));
    // Removed last, so that each case reads only the lines its own load has written.
    fs::remove(logPath_, ec);
  }

  // Loads a fresh copy of the library, as a new module each time.
  qx::LibraryHandle LoadCaps() {
    // A new path for each load matters: the system would return an already loaded module for the
    // same file, and the tables would not be loaded again.
    const fs::path copy = tempDir_ / ("copy" + std::to_string(++copies_) + "-" + QX_CAPS_FILE_NAME);
    fs::copy_file(fs::path(QX_TEST_BIN_DIR) / QX_CAPS_FILE_NAME, copy);
    return qx::LoadDynamicLibrary(copy.string());
  }

  // A log that does not exist reads as an empty list, which is what the case without a core
  // expects.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // A fatal assertion needs a function that returns void. It leaves only this function, so the
  // test goes on after a failed write, already marked as failed.
  static void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  fs::path coreDir_;
  fs::path tempDir_;
  fs::path logPath_;
  int copies_ = 0;
};

// The log line of the core's entry point: it is given the size of the function table.
std::string InitLine() { return "init " + std::to_string(sizeof(qxcaps::CoreFunctionTable)); }

TEST_F(CapsHost, LoadsTheTablesReleasesTheCoreAndAnswersFromMemory) {
  Prepare(Core::kStandIn, "");
  qx::LibraryHandle caps = LoadCaps();
  ASSERT_NE(caps, nullptr);
  // The whole exchange with the core happens during the load: the sizes are asked with a null
  // buffer, the list is fetched, and then the data file is closed before the core is unloaded.
  const std::vector<std::string> loaded = {"load",        InitLine(),       "open qxmedia.qmd",
                                           "model 1 118", "media 1 null 0", "media 1 buffer 756",
                                           "close",       "unload"};
  EXPECT_EQ(Log(), loaded);

  auto query = reinterpret_cast<Query>(qx::FindLibrarySymbol(caps, "MyDeviceCapabilities"));
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query(nullptr, nullptr, 278, nullptr, nullptr), 0x3237);
  EXPECT_EQ(query(nullptr, nullptr, 269, nullptr, nullptr), 0x30910073);
  // The media list needs a device mode for its resolution and answers -1 without one, although the
  // tables are loaded. The two codes above do without.
  EXPECT_EQ(query(nullptr, nullptr, 257, nullptr, nullptr), -1);
  const auto dm = DevMode(600);  // twice the base resolution along the feed
  ASSERT_EQ(query(nullptr, nullptr, 257, nullptr, dm.data()), 3);
  // Filled with 0xCC rather than zeros, so the string comparisons below pass only if the library
  // writes the terminating zeros itself.
  std::vector<std::uint8_t> media(std::size_t{3} * 138, 0xCC);
  ASSERT_EQ(query(nullptr, nullptr, 257, media.data(), dm.data()), 3);
  auto u16 = [&](std::size_t at) { return media[at] | (media[at + 1] << 8); };
  EXPECT_EQ(u16(0), 300);    // group A first,
  EXPECT_EQ(u16(138), 100);  // then B,
  EXPECT_EQ(u16(276), 201);  // then C
  EXPECT_EQ(u16(276 + 128), 301);
  // The label's selector is 2, and the group byte is that plus 1.
  EXPECT_EQ(media[276 + 130], 3);
  // The device mode asks for 600 dpi against the model's 300, so lengths double: 1181 becomes
  // 2362. The width stays at 732 because no resolution across the feed was given.
  EXPECT_EQ(u16(138 + 2), 2 * 1181);  // default length, doubled
  EXPECT_EQ(u16(138 + 112), 732);
  EXPECT_EQ(u16(276 + 2), 2 * 342);
  // The character U+00D8 is the single byte D8 in code page 1252, so the check relies on a Western
  // ANSI code page.
  EXPECT_STREQ(reinterpret_cast<const char*>(&media[12]), "Round \xD8 24 mm");
  EXPECT_STREQ(reinterpret_cast<const char*>(&media[138 + 12]), "Tape 62 mm");
  std::vector<std::uint8_t> limits(std::size_t{2} * 103, 0);
  ASSERT_EQ(query(nullptr, nullptr, 270, limits.data(), dm.data()), 2);
  // The second record starts at 103. Its millimetre byte keeps the low 8 bits of 300 and does not
  // change with the resolution, while the dots double to 7086.
  EXPECT_EQ(limits[103], 44);
  EXPECT_EQ(limits[103 + 1] | (limits[103 + 2] << 8), static_cast<std::uint16_t>(2 * 3543));
  std::vector<std::uint8_t> margins(std::size_t{3} * 20, 0);
  ASSERT_EQ(query(nullptr, nullptr, 279, margins.data(), dm.data()), 3);
  // The third margin record starts at 40 and belongs to the label. Its flags come first, then the
  // four margins from 44 on, so 48 is the second one, 24 dots doubled.
  EXPECT_EQ(margins[40], 0x00);
  EXPECT_EQ(margins[41], 0x10);  // flags 0x1000
  EXPECT_EQ(margins[48], 2 * 24);

  // Queries made no call to the core.
  EXPECT_EQ(Log(), loaded);
  qx::FreeDynamicLibrary(caps);
}

// `control` is added to the core's control file to make one step fail. `log` is the complete list
// of calls expected, so a missing or an extra call fails the case too.
struct FailureCase {
  const char* name;
  Core core;
  std::string control;
  bool dataFile;
  std::vector<std::string> log;
};

TEST_F(CapsHost, EveryFailedStepRefusesTheLibraryAndReleasesTheCore) {
  // Each list extends the one before by the next call, so a case names the last step reached and
  // adds what must be undone. The core is unloaded whenever it was loaded, but "close" appears
  // only after an open that gave a handle.
  const std::vector<std::string> open = {"load", InitLine(), "open qxmedia.qmd"};
  auto with = [](std::vector<std::string> a, std::initializer_list<std::string> b) {
    a.insert(a.end(), b);
    return a;
  };
  const auto model = with(open, {"model 1 118"});
  const auto count = with(model, {"media 1 null 0"});
  const auto list = with(count, {"media 1 buffer 756"});
  const std::string bytes = std::to_string(kTestBytes);
  // Most bad sizes must be caught after the count call, before any list is fetched. In the 65536
  // case the bytes match the records (65536 * 252 = 16515072), so only the record limit is broken,
  // and 16777217 is one byte over 16 MiB. The last two cases change the sizes between the calls,
  // which shows only after the list call.
  const FailureCase cases[] = {
      {"core missing", Core::kNone, "", true, {}},
      {"entry missing", Core::kNoEntry, "", true, {"load", "unload"}},
      {"entry fails", Core::kStandIn, "Fail=init\n", true, {"load", InitLine(), "unload"}},
      {"table slot empty", Core::kStandIn, "Fail=table\n", true, {"load", InitLine(), "unload"}},
      {"open fails", Core::kStandIn, "Fail=open\n", true, with(open, {"unload"})},
      {"open gives no handle", Core::kStandIn, "Fail=handle\n", true, with(open, {"unload"})},
      {"data file missing", Core::kStandIn, "", false, with(open, {"unload"})},
      {"model record fails", Core::kStandIn, "Fail=model\n", true, with(model, {"close", "unload"})},
      {"count call fails", Core::kStandIn, "Fail=count\n", true, with(count, {"close", "unload"})},
      {"no records", Core::kStandIn, "Records=0\n", true, with(count, {"close", "unload"})},
      {"no bytes", Core::kStandIn, "Bytes=0\n", true, with(count, {"close", "unload"})},
      {"bytes short of the records", Core::kStandIn, "Bytes=" + std::to_string(kTestBytes - 1) + "\n", true,
       with(count, {"close", "unload"})},
      {"records beyond 65535", Core::kStandIn, "Records=65536\nBytes=16515072\n", true,
       with(count, {"close", "unload"})},
      {"bytes beyond 16 MiB", Core::kStandIn, "Bytes=16777217\n", true, with(count, {"close", "unload"})},
      {"list call fails", Core::kStandIn, "Fail=list\n", true, with(list, {"close", "unload"})},
      {"second call, other record count", Core::kStandIn, "Records2=2\n", true,
       with(list, {"close", "unload"})},
      {"second call, other byte count", Core::kStandIn, "Bytes2=" + std::to_string(kTestBytes + 252) + "\n",
       true, with(list, {"close", "unload"})},
  };
  const auto dm = DevMode(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.core, c.control, c.dataFile);
    qx::LibraryHandle caps = LoadCaps();
    if (kRefusesAttach) {
      EXPECT_EQ(caps, nullptr);
    } else {
      // A shared object cannot refuse to load: it answers -1 to every code.
      ASSERT_NE(caps, nullptr);
      auto query = reinterpret_cast<Query>(qx::FindLibrarySymbol(caps, "MyDeviceCapabilities"));
      ASSERT_NE(query, nullptr);
      for (std::uint16_t code : {257, 269, 270, 271, 274, 275, 276, 278, 279, 280}) {
        // Asked with and without a device mode, since some codes answer -1 for a missing one even
        // when the tables are there.
        EXPECT_EQ(query(nullptr, nullptr, code, nullptr, dm.data()), -1) << code;
        EXPECT_EQ(query(nullptr, nullptr, code, nullptr, nullptr), -1) << code;
      }
    }
    EXPECT_EQ(Log(), c.log);
    qx::FreeDynamicLibrary(caps);
  }
}

// Names converted in a code page this system cannot convert lose every
// character outside ASCII: the portable library keeps a note of it for its
// program, which takes it through the notes export, once. The Windows
// library exports MyDeviceCapabilities alone.
TEST_F(CapsHost, NotesReachTheProgram) {
  Prepare(Core::kStandIn, "");
  // putenv keeps the texts themselves (and is on both systems).
  static char unknown[] = "QX_ANSI_CODE_PAGE=4711", western[] = "QX_ANSI_CODE_PAGE=1252",
              none[] = "QX_ANSI_CODE_PAGE=";
  const struct {
    char* setting;
    std::vector<std::string> notes;
  } cases[] = {
      {unknown, {"code page 4711 cannot be converted on this system"}},
      {western, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ::putenv(c.setting);  // read by the library as it attaches
    // The tables are built during this call, so the setting must be in place before it and can be
    // taken back right after.
    qx::LibraryHandle caps = LoadCaps();
    ::putenv(none);
    ASSERT_NE(caps, nullptr);
    const auto take =
        reinterpret_cast<qxcaps::TakeNoteFn>(qx::FindLibrarySymbol(caps, qxcaps::kTakeNoteName));
    if (kRefusesAttach) {
      EXPECT_EQ(take, nullptr);
    } else {
      ASSERT_NE(take, nullptr);
      const std::vector<std::string> notes = qx::TakeNotesFrom(take);
      ASSERT_EQ(notes.size(), c.notes.size());
      // rfind from position 0 tests for a prefix, so a note may go on after the expected words.
      for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].rfind(c.notes[i], 0), 0u) << notes[i];
      // Taking a note also forgets it, so a second round must come back empty.
      EXPECT_TRUE(qx::TakeNotesFrom(take).empty());
    }
    qx::FreeDynamicLibrary(caps);
  }
}

}  // namespace
