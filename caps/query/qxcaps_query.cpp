// qxcaps-query: loads the capabilities library the way the printer driver
// does, asks it every capability code and prints the answers, with the media
// list as a table.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "caps_query.h"
#include "qx/platform/dynlib.h"
#include "qx/platform/program_files.h"
#include "qx/platform/program_io.h"
#include "qx/platform/system_info.h"
#include "qx/platform/system_notes.h"
#include "qx/platform/wide_to_ansi.h"
#include "qx/version.h"
#include "qxcaps/core_abi.h"
#include "qxcaps/notes.h"

namespace {

using Query = std::int32_t(QX_STDCALL*)(const char*, const char*, std::uint16_t, void*, const void*);

constexpr char kUsage[] =
    "Usage: qxcaps-query [--library PATH] [--x-dpi N] [--y-dpi N] [--rotated]\n"
    "Loads the capabilities library (default: " QX_CAPS_FILE_NAME
    " beside this program, else the\n"
    "installed one), which\n"
    "loads the driver core from the subfolder \"3\" of the printer-driver directory\n"
    "(portable build: QX_DRIVER_DIR, else the host description), and prints the\n"
    "answer to every capability code and the media list as a table.\n"
    "  --x-dpi N, --y-dpi N  resolution of the job's device mode (dmPrintQuality,\n"
    "                        dmYResolution); twice the model's doubles dot values\n"
    "  --rotated             set the orientation flag of the device mode\n"
    "  --version             print the version and exit\n";

// Reads two bytes, low byte first, and sign-extends them: FF FF gives -1, while GetU16 gives 65535
// for the same bytes. Dot and 0.1 mm values go through here, ids through GetU16.
int Get16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
unsigned GetU16(const std::uint8_t* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before its shift, because a value of 0x80 or more shifted by
// 24 would not fit in an int. The lower three bytes reach at most 0xFFFFFF and need no cast.
std::uint32_t GetU32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t Get32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }
// A zero-terminated ANSI text, in the system's ANSI code page as the
// library wrote it.
std::u16string Wide(const std::uint8_t* p, std::size_t size) {
  // The field size bounds the scan, so a text that fills its field without a terminating zero is
  // read up to the end of the field and no further.
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return qx::AnsiToWide(std::string_view(reinterpret_cast<const char*>(p), n), qx::AnsiCodePage());
}

// The same text in the terminal's character set.
std::string Text(const std::uint8_t* p, std::size_t size) { return qx::WideToTerminal(Wide(p, size)); }

// The text in the terminal's character set, padded to `columns` as the
// terminal shows it (a kana takes two columns and more than one byte).
std::string Padded(const std::uint8_t* p, std::size_t size, std::size_t columns) {
  const std::u16string text = Wide(p, size);
  std::string out = qx::WideToTerminal(text);
  // Columns are counted on the wide text, not on the converted bytes. A text wider than `columns`
  // is returned whole, so a long name pushes its row to the right instead of losing characters.
  const std::size_t used = qx::TerminalColumns(text);
  if (used < columns) out.append(columns - used, ' ');
  return out;
}

// Says on standard error why the system could not answer a question of the
// library (taken through its notes export, where it has one) or of the
// program, each text once.
void SayNotes(qx::LibraryHandle library) {
  // The pointer is null both when no library was loaded and when the library lacks the notes
  // export; the program's own notes are still asked for in either case.
  const auto take =
      library != nullptr
          ? reinterpret_cast<qxcaps::TakeNoteFn>(qx::FindLibrarySymbol(library, qxcaps::kTakeNoteName))
          : nullptr;
  for (const std::string& note : qx::TakeNotesToSay(take))
    (void)qx::PrintOutput(stderr, "qxcaps-query: %s\n", note.c_str());
}

// Says the notes and releases the library; `status` is the program's.
int Finish(qx::LibraryHandle library, int status) {
  // The notes come first because the function that hands them out lives in the library and can no
  // longer be called once the library is released.
  SayNotes(library);
  qx::FreeDynamicLibrary(library);
  return status;
}

// Accepts a text only when all of it is a decimal number that fits the signed 16-bit fields of the
// device mode. "600" gives 600; an empty text, "600x" and "40000" return false and leave `out` as
// it was.
bool ParseInt(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -32768 || v > 32767) return false;
  out = static_cast<int>(v);
  return true;
}

// Returns 0 for a finished query, 1 when the library cannot be loaded, lacks its export or answers
// -1, and 2 for a bad command line or a path the ANSI code page cannot hold. From the load on,
// each return goes through Finish, so that notes are printed and the library is released.
int Run(int argc, char** argv) {
  std::string library;
  int xDpi = 0;
  int yDpi = 0;
  bool rotated = false;
  // UTF-8 on every system (on Windows from the UTF-16 command line).
  const std::vector<std::string> args = qx::ProgramArguments(argc, argv);
  const std::size_t argCount = args.size();
  // An option without its value, or with a number ParseInt refuses, matches none of the branches
  // and ends in the usage text with status 2. "--x-dpi" as the last argument is such a case.
  for (std::size_t i = 1; i < argCount; ++i) {
    const std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      (void)std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      (void)std::fputs("qxcaps-query " QX_VERSION "\n", stdout);
      return 0;
    } else if (arg == "--library" && i + 1 < argCount) {
      library = args[++i];
    } else if ((arg == "--x-dpi" || arg == "--y-dpi") && i + 1 < argCount &&
               ParseInt(args[i + 1].c_str(), arg == "--x-dpi" ? xDpi : yDpi)) {
      ++i;
    } else if (arg == "--rotated") {
      rotated = true;
    } else {
      (void)std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // `library` is shown in UTF-8; the system loads it in its ANSI form.
  std::string libraryToLoad;
  if (library.empty()) {
    libraryToLoad = qx::SharedLibraryToLoad(QX_CAPS_BASE_NAME, QX_VERSION_MAJOR);
    library = qx::Utf8FromAnsiPath(libraryToLoad);
  } else if (auto ansi = qx::AnsiPathFromUtf8(library)) {
    libraryToLoad = *ansi;
  } else {
    qx::PrintOutput(stderr, "qxcaps-query: \"%s\" cannot be written in the system's ANSI code page\n",
                    library.c_str());
    return 2;
  }

  qx::LibraryHandle handle = qx::LoadDynamicLibrary(libraryToLoad);
  if (handle == nullptr) {
    qx::PrintOutput(stderr, "qxcaps-query: cannot load %s (missing, or loading the media data failed)\n",
                    library.c_str());
    return Finish(nullptr, 1);
  }
  // The cast is unchecked: the Query type has to agree with the library's export in its parameters
  // and calling convention, or the calls below corrupt their arguments.
  auto query = reinterpret_cast<Query>(qx::FindLibrarySymbol(handle, "MyDeviceCapabilities"));
  if (query == nullptr) {
    qx::PrintOutput(stderr, "qxcaps-query: %s does not export MyDeviceCapabilities\n", library.c_str());
    return Finish(handle, 1);
  }

  // An ANSI device mode: 156 public bytes, then a 32-byte private part.
  std::vector<std::uint8_t> devmode(156 + 32, 0);
  // Stores the low byte first, as Get16 reads it back: 600 (0x0258) becomes 58 02, and -1 becomes
  // FF FF.
  auto put16 = [&](std::size_t at, int v) {
    devmode[at] = static_cast<std::uint8_t>(v);
    devmode[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(qxcaps::devmode::kSize, 156);
  put16(qxcaps::devmode::kDriverExtra, 32);
  put16(qxcaps::devmode::kPrintQuality, xDpi);
  put16(qxcaps::devmode::kYResolution, yDpi);
  // The private part starts right after the 156 public bytes. The flag word is little-endian, so
  // its byte 2 holds bits 16 to 23, and 0x10 there is bit 20 of the word.
  if (rotated) devmode[156 + qxcaps::devmode::kPrivateFlags + 2] = 0x10;  // 0x100000

  const std::uint16_t codes[] = {257, 269, 270, 271, 274, 275, 276, 278, 279, 280};
  qx::PrintOutput(stdout,
                  "Library: %s\nDevice mode: dmPrintQuality %d, dmYResolution %d, orientation flag %s\n\n",
                  library.c_str(), xDpi, yDpi, rotated ? "set" : "clear");
  qx::PrintOutput(stdout, "Capability  Result\n");
  for (std::uint16_t code : codes) {
    // A null output asks for the result alone, so no buffer is needed here, even for the codes
    // that fill a list.
    const std::int32_t r = query(nullptr, nullptr, code, nullptr, devmode.data());
    qx::PrintOutput(stdout, "%10u  %ld", static_cast<unsigned>(code), static_cast<long>(r));
    if (code == 269)
      qx::PrintOutput(stdout, " (0x%08lX)", static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
    if (code == 278) qx::PrintOutput(stdout, " (0x%04lX)", static_cast<unsigned long>(r & 0xFFFF));
    qx::PrintOutput(stdout, "\n");
  }
  // Code 278 is used for this check because it needs no device mode, whereas code 257 answers -1
  // without one even when the tables are loaded. The check follows the table above, so the single
  // answers are on the screen before the program gives up.
  if (query(nullptr, nullptr, 278, nullptr, nullptr) == -1) {
    qx::PrintOutput(stderr, "qxcaps-query: the library answers -1: loading the media data failed\n");
    return Finish(handle, 1);
  }

  // Code 270 writes two records, the minimum and then the maximum. The buffer must hold both,
  // since the call is given no size.
  std::vector<std::uint8_t> limits(2 * qxcaps::kLengthLimitRecordSize, 0);
  query(nullptr, nullptr, 270, limits.data(), devmode.data());
  qx::PrintOutput(stdout, "\nLength limits (270)\n");
  for (int i = 0; i < 2; ++i) {
    // A record holds the millimetres in byte 0, the dots in bytes 1 and 2, and two 50-byte texts
    // at 3 and 53. The millimetres are a single byte, so a limit of 300 mm shows as 44 (300 -
    // 256).
    const std::uint8_t* r = limits.data() + i * qxcaps::kLengthLimitRecordSize;
    qx::PrintOutput(stdout, "  %-8s %3u mm  %5d dots  \"%s\"  \"%s\"\n", i == 0 ? "minimum" : "maximum", r[0],
                    Get16(r + 1), Text(r + 3, 50).c_str(), Text(r + 53, 50).c_str());
  }

  const std::int32_t count = query(nullptr, nullptr, 257, nullptr, devmode.data());
  // A negative count is turned into 0 before the cast; -1 cast straight to size_t would ask for a
  // huge buffer.
  std::vector<std::uint8_t> media(static_cast<std::size_t>(count > 0 ? count : 0) * qxcaps::kMediaRecordSize,
                                  0);
  std::vector<std::uint8_t> margins(
      static_cast<std::size_t>(count > 0 ? count : 0) * qxcaps::kMarginRecordSize, 0);
  if (count > 0) {
    // Both lists must be fetched with the same device mode that gave the count, as the buffers are
    // sized from it and the loop below pairs record i of one list with record i of the other.
    query(nullptr, nullptr, 257, media.data(), devmode.data());
    query(nullptr, nullptr, 279, margins.data(), devmode.data());
  }
  qx::PrintOutput(stdout, "\nMedia (257, 279): %ld\n", static_cast<long>(count));
  qx::PrintOutput(stdout, "%5s %5s %3s %6s %6s %6s %6s %5s %5s %6s %6s %6s %6s %6s %6s %8s  %-28s %s\n", "Id",
                  "AltId", "Grp", "W dot", "L dot", "W .1mm", "L .1mm", "Side", "Lead", "PW dot", "PL dot",
                  "PW.1mm", "PL.1mm", "M flags", "Margins", "Flags", "Name", "Second name");
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* r = media.data() + i * qxcaps::kMediaRecordSize;
    const std::uint8_t* m = margins.data() + i * qxcaps::kMarginRecordSize;
    // Four 32-bit numbers take at most 11 characters each, so with three commas and the final zero
    // the text needs 48 bytes and fits.
    char marginText[64];
    std::snprintf(marginText, sizeof marginText, "%ld,%ld,%ld,%ld", static_cast<long>(Get32(m + 4)),
                  static_cast<long>(Get32(m + 8)), static_cast<long>(Get32(m + 12)),
                  static_cast<long>(Get32(m + 16)));
    // Column order differs from record order: the lengths lie at offsets 2 to 9, the names at 12
    // and 62 with 50 bytes each, and the widths from 112 on. An offset changed in the record has
    // to be changed here by hand, next to its heading above.
    qx::PrintOutput(stdout, "%5u %5u %3u %6d %6d %6d %6d %5d %5d %6d %6d %6d %6d %6lX %6s %8lX  %s %s\n",
                    GetU16(r), GetU16(r + 128), r[130], Get16(r + 112), Get16(r + 2), Get16(r + 114),
                    Get16(r + 4), Get16(r + 116), Get16(r + 6), Get16(r + 118), Get16(r + 8), Get16(r + 120),
                    Get16(r + 122), static_cast<unsigned long>(GetU32(m)), marginText,
                    static_cast<unsigned long>(GetU32(r + 124)), Padded(r + 12, 50, 28).c_str(),
                    Text(r + 62, 50).c_str());
  }
  return Finish(handle, 0);
}
}  // namespace

int main(int argc, char** argv) {
  // Nothing may escape from main, so each exception ends in one message on standard error and
  // status 1.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Out of memory: the query fails, said once.
    std::fprintf(stderr, "qxcaps-query: %s\n", e.what());
  } catch (...) {
    (void)std::fputs("qxcaps-query: the query ended with an internal error\n", stderr);
  }
  return 1;
}
