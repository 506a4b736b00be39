// qxtconv: command-line host of the converter library. Each conversion
// subcommand calls one export of the library, then prints the last-error
// code with its meaning; the exit status is 0 only on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "inspect.h"
#include "library_binding.h"
#include "notes.h"
#include "preview_command.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/files.h"
#include "qx/platform/interrupt.h"
#include "qx/platform/program_io.h"
#include "qx/platform/system_info.h"
#include "qx/version.h"
#include "test_points.h"

namespace {

const char kUsage[] =
    "usage: qxtconv [options] COMMAND ARGS...\n"
    "\n"
    "Conversions (each calls one function of the converter library):\n"
    "  ltx2xb3 TEMPLATE.ltx OUT.xb3    label template to download file      (CnvLtxToXb3)\n"
    "  csv2xb3 DATA.csv OUT.xb3        CSV database to download file        (CnvCsvToXb3)\n"
    "  bmp2xb3 IMAGE.bmp OUT.xb3       bitmap to download file              (CnvBmpToXb3)\n"
    "  qms2xb3 TABLE.qms OUT.xb3       message table to download file       (CnvQmsToXb3)\n"
    "  xb32qms IN.xb3 OUT.qms          accepted and ignored by the library  (CnvXb3ToQms)\n"
    "  ltx2qpk TEMPLATE.ltx OUT.qpk    label template to transfer package   (CnvLtxToQpk)\n"
    "  xb32qpk IN.xb3 OUT.qpk          download file to transfer package    (CnvXb3ToQpk)\n"
    "Queries:\n"
    "  keyinfo KIND [INDEX]            storage key name and count (GetKeyInfo; KIND e.g. 256)\n"
    "  query ITEM VALUE                capability query (QueryInfo)\n"
    "  flag                            the template flag (GetLTXFlag)\n"
    "  driver-dir                      print the printer-driver directory Initialize reads\n"
    "Inspection:\n"
    "  inspect FILE...                 decode download files and packages into readable text\n"
    "%s"
    "\n"
    "Options:\n"
    "  --mode 0|1|2        character mode before converting (QueryInfo item 6); 1 is the\n"
    "                      double-byte (Shift-JIS) mode; default: as after Initialize (0)\n"
    "  --driver-dir DIR    printer-driver directory holding the model data files\n"
    "                      (portable build: sets QX_DRIVER_DIR; on Windows the spooler's\n"
    "                      directory is always used)\n"
    "  --init TEXT         initialization string passed to Initialize (default empty)\n"
    "  --library PATH      converter library to load (default: the one beside qxtconv,\n"
    "                      else the installed one)\n"
    "  -q, --quiet         print nothing on success\n"
    "  -h, --help          this text\n"
    "  --version           print the version and exit\n"
    "\n"
    "Exit status: 0 when the library reports success, 1 when it reports failure,\n"
    "2 for a usage error or an output that is the source file (nothing is written),\n"
    "130 when Ctrl+C (or SIGTERM) stopped the command before its end: no temporary\n"
    "file or folder is left and an output not yet complete keeps its old contents.\n";

const char* ErrorMeaning(int code) {
  switch (code) {
    case 0:
      return "no error";
    case 1:
      return "the CSV file cannot be opened or read";
    case 2:
      return "a bitmap cannot be loaded";
    case 3:
      return "file error while finishing the download file";
    case 4:
      return "not enough memory";
    case 6:
      return "no object in the template, or the conversion failed (file cannot be created or read)";
    case 8:
      return "the template has more than 1000 objects";
    case 11:
      return "the source is not for printer 3237";
    case 14:
      return "a barcode or 2D barcode could not be encoded and was left out";
    case 17:
      return "barcode data length outside the range of its symbology";
    default:
      return "unknown code";
  }
}

int Usage(const char* message) {
  qx::PrintOutput(stderr, "qxtconv: %s\n(try qxtconv --help)\n", message);
  return 2;
}

// A path as given (UTF-8, for messages) and in the form the converter
// library and the system's ANSI functions take (SystemForm).
struct PathArg {
  std::string shown;
  std::string system;
};

int Interrupted(const char* what) {
  qx::PrintOutput(stderr, "qxtconv: interrupted: %s\n", what);
  return qx::kInterruptedExitStatus;
}

int Inspect(const std::vector<PathArg>& files) {
  int status = 0;
  for (const auto& path : files) {
    if (qx::InterruptRequested()) return Interrupted("the files after it were not inspected");
    // Regular files only: a pipe or device is refused without waiting.
    auto read = qx::ReadWholeFile(path.system);
    if (!read) {
      qx::PrintOutput(stderr, "qxtconv: cannot open %s\n", path.shown.c_str());
      status = 1;
      continue;
    }
    const std::vector<std::uint8_t>& bytes = *read;
    std::ostringstream text;
    text << "== " << path.shown << " (" << bytes.size() << " bytes)\n";
    if (!qx::conv::inspect::InspectFile(bytes, text)) {
      text << "not a download file or transfer package\n";
      status = 1;
    }
    (void)qx::WriteOutput(stdout, text.str());
  }
  return status;
}

// The library writes its outputs whatever they name; the command line
// refuses an output that is one of its inputs (the same file, whatever the
// spelling), before anything is written. Null when there is no clash.
const char* OutputClash(const std::string& command, const std::string& source, const std::string& output) {
  if (command == "xb32qms") return nullptr;  // the library ignores both paths
  if (qx::SameFile(source, output)) return "the output is the source file";
  // The template-to-package conversion first writes a download file beside
  // the package: the package path up to its last ".", then ".XB3".
  if (command == "ltx2qpk" && qx::SameFile(source, output.substr(0, output.rfind('.')) + ".XB3")) {
    return "the download file written on the way to the package would be the template itself";
  }
  return nullptr;
}

// `given` (UTF-8) in the form the library and the ANSI functions take:
// false when it cannot be written there (Windows: a character outside the
// ANSI code page), after saying so.
bool SystemForm(const std::string& given, std::string& system) {
  if (auto ansi = qx::AnsiPathFromUtf8(given)) {
    system = *ansi;
    return true;
  }
  qx::PrintOutput(stderr,
                  "qxtconv: \"%s\" cannot be written in the system's ANSI code page, in which the converter "
                  "library takes its paths and texts; nothing was written\n",
                  given.c_str());
  return false;
}

int Run(int argc, char** argv) {
  // UTF-8 on every system (on Windows from the UTF-16 command line).
  const std::vector<std::string> argList = qx::ProgramArguments(argc, argv);
  const std::size_t count = argList.size();
  std::vector<std::string> args;
  std::string mode, init, driverDir, libraryPath;
  bool quiet = false;
  for (std::size_t i = 1; i < count; ++i) {
    const std::string a = argList[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= count) return false;
      into = argList[++i];
      return true;
    };
    if (a == "-h" || a == "--help") {
      qx::PrintOutput(stdout, kUsage, qx::conv::kPreviewUsage);
      return 0;
    } else if (a == "--version") {
      qx::PrintOutput(stdout, "qxtconv %s\n", QX_VERSION);
      return 0;
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a == "--mode") {
      if (!value(mode) || (mode != "0" && mode != "1" && mode != "2")) return Usage("--mode takes 0, 1 or 2");
    } else if (a == "--driver-dir") {
      if (!value(driverDir)) return Usage("--driver-dir needs a directory");
    } else if (a == "--library") {
      if (!value(libraryPath)) return Usage("--library needs a path");
    } else if (a == "--init") {
      if (!value(init)) return Usage("--init needs a text");
    } else if (a.size() > 1 && a[0] == '-' && args.empty()) {
      return Usage(("unknown option " + a).c_str());
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) return Usage("no command given");
  const std::string command = args[0];
  args.erase(args.begin());

  if (!driverDir.empty()) {
    // Read by the library's Initialize on the portable build.
    static std::string assignment;
    assignment = "QX_DRIVER_DIR=" + driverDir;
    putenv(assignment.data());
  }
  if (command == "inspect") {
    if (args.empty()) return Usage("inspect needs at least one file");
    std::vector<PathArg> files(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      files[i].shown = args[i];
      if (!SystemForm(args[i], files[i].system)) return 2;
    }
    return Inspect(files);
  }
  if (command == "driver-dir") {
    qx::PrintOutput(stdout, "%s\n", qx::Utf8FromAnsiPath(qx::PrinterDriverDirectory()).c_str());
    return 0;
  }
  if (libraryPath.empty()) {
    libraryPath = qx::conv::ConverterLibrary::DefaultPath();
  } else if (!SystemForm(libraryPath, libraryPath)) {
    return 2;
  }
  if (!SystemForm(init, init)) return 2;
  if (command == "preview") return qx::conv::PreviewCommand(args, {libraryPath, init, mode});
  qx::conv::ConverterLibrary lib;
  std::string error;
  if (!lib.Load(libraryPath, error)) {
    qx::PrintOutput(stderr, "qxtconv: %s\n", qx::Utf8FromAnsiPath(error).c_str());
    return 2;
  }
  if (command == "flag") {
    qx::PrintOutput(stdout, "0x%04X\n", static_cast<unsigned>(lib.GetLTXFlag()));
    return 0;
  }
  if (command == "keyinfo") {
    if (args.empty() || args.size() > 2) return Usage("keyinfo takes KIND [INDEX]");
    const auto kind = static_cast<uint32_t>(std::strtoul(args[0].c_str(), nullptr, 0));
    uint32_t count = 0;
    char name[16] = "";
    if (args.size() == 1) {
      const QXBOOL ok = lib.GetKeyInfo(0, kind, nullptr, &count);
      qx::PrintOutput(stdout, "kind %u: %u keys%s\n", kind, count, ok ? "" : " (no key names for this kind)");
      return ok ? 0 : 1;
    }
    const auto index = static_cast<uint32_t>(std::strtoul(args[1].c_str(), nullptr, 0));
    const QXBOOL ok = lib.GetKeyInfo(index, kind, name, &count);
    qx::PrintOutput(stdout, "kind %u, key %u: \"%s\" (of %u)%s\n", kind, index, name, count,
                    ok ? "" : " - not available");
    return ok ? 0 : 1;
  }
  if (command == "query") {
    if (args.size() != 2) return Usage("query takes ITEM VALUE");
    const auto item = static_cast<uint32_t>(std::strtoul(args[0].c_str(), nullptr, 0));
    const auto v = static_cast<uint32_t>(std::strtoul(args[1].c_str(), nullptr, 0));
    qx::PrintOutput(stdout, "%u\n", lib.QueryInfo(item, v, 0));
    return 0;
  }

  struct Entry {
    const char* name;
    qx::conv::ConverterLibrary::ConvertFn fn;
  } const conversions[] = {{"ltx2xb3", lib.CnvLtxToXb3}, {"csv2xb3", lib.CnvCsvToXb3},
                           {"bmp2xb3", lib.CnvBmpToXb3}, {"qms2xb3", lib.CnvQmsToXb3},
                           {"xb32qms", lib.CnvXb3ToQms}, {"ltx2qpk", lib.CnvLtxToQpk},
                           {"xb32qpk", lib.CnvXb3ToQpk}};
  for (const auto& c : conversions) {
    if (command != c.name) continue;
    if (args.size() != 2) return Usage((command + " takes SOURCE OUTPUT").c_str());
    std::string source, output;
    if (!SystemForm(args[0], source) || !SystemForm(args[1], output)) return 2;
    if (const char* clash = OutputClash(command, source, output)) {
      qx::PrintOutput(stderr, "qxtconv: %s; nothing was written\n", clash);
      return 2;
    }
    lib.Initialize(init.c_str());
    if (!mode.empty()) lib.QueryInfo(6, static_cast<uint32_t>(mode[0]), 0);
    qx::conv::TestPoint("convert");
    if (qx::InterruptRequested()) return Interrupted("nothing was written");
    QXBOOL ok = 0;
    {
      // The library writes its output through a temporary twin that it puts
      // in place or removes itself; it cannot be told to stop, so a second
      // Ctrl+C waits for it (a fraction of a second) rather than leave the
      // twin. Once it has returned, the conversion is complete.
      const qx::HardExitHold hold;
      ok = c.fn(source.c_str(), output.c_str());
    }
    const int code = lib.TcGetLastError();
    qx::conv::SayNotes(&lib);
    if (!ok || !quiet) {
      qx::PrintOutput(stdout, "%s %s -> %s: %s, last error %d (%s)\n", command.c_str(), args[0].c_str(),
                      args[1].c_str(), ok ? "ok" : "FAILED", code, ErrorMeaning(code));
    }
    return ok ? 0 : 1;
  }
  return Usage(("unknown command " + command).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int status = 1;
  try {
    // Ctrl+C and SIGTERM stop the command at its next safe point.
    qx::CatchInterrupt();
    status = Run(argc, argv);
  } catch (const std::exception& e) {
    // Out of memory or threads: the command fails, said once. What it had
    // begun to write is removed by its owners on the way here.
    std::fprintf(stderr, "qxtconv: %s\n", e.what());
    status = 1;
  } catch (...) {
    (void)std::fputs("qxtconv: the command ended with an internal error\n", stderr);
    status = 1;
  }
  // What the program's own questions to the system found (the inspector's
  // and the preview's code page conversions among them).
  qx::conv::SayNotes(nullptr);
  return status;
}
