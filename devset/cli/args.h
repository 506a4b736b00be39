#pragma once
// The command line of qxdevset-cli: the command, its FILE and the options.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qx::devset::cli {

// At most this many printers are worked on at once, whatever --jobs says.
inline constexpr std::size_t kMaxJobs = 32;

struct Options {
  std::string command;
  std::optional<std::u16string> file;
  std::vector<std::u16string> printers;        // --printer, in the order given
  bool all = false;                            // --all
  std::optional<std::u16string> printersFrom;  // --printers-from FILE
  std::size_t jobs = kMaxJobs;                 // --jobs N (1..kMaxJobs)
  std::optional<std::u16string> autoOff;
  std::optional<std::u16string> position;
  std::optional<std::u16string> dir;
  bool yes = false;
  bool apply = false;
  bool offline = false;
  bool verbose = false;
  bool json = false;
  bool help = false;
  bool version = false;

  // More than one printer may be chosen: --all, --printers-from or
  // --printer more than once. The results are then reported per printer
  // with a summary.
  bool ManyPrinters() const { return all || printersFrom.has_value() || printers.size() > 1; }
};

// Parses argv. Empty with `error` set on a usage error; `json` is set as
// soon as --json was seen, so that even a usage error can be reported in
// JSON.
std::optional<Options> ParseArgs(int argc, char** argv, std::string& error, bool& json);

// The commands that talk to a printer (and accept --printer, --all,
// --printers-from and --jobs).
bool IsPrinterCommand(const std::string& command);
bool IsKnownCommand(const std::string& command);

}  // namespace qx::devset::cli
