/*
 * Turns argv into Options in one pass from left to right, stopping at the first usage error with a
 * message in `error`. Words that are not options fill the command first and then the file.
 * ParseArgs does not check the command's name; IsKnownCommand and IsPrinterCommand answer that
 * separately.
 */
#include "cli/args.h"

#include <algorithm>

#include "app/text.h"
#include "qx/platform/utf8.h"

namespace qx::devset::cli {

bool IsPrinterCommand(const std::string& command) {
  static const char* const kCommands[] = {"get",          "apply",  "reset", "print-info",
                                          "save-command", "export", "import"};
  return std::any_of(std::begin(kCommands), std::end(kCommands), [&](const char* c) { return command == c; });
}

bool IsKnownCommand(const std::string& command) {
  return command == "list" || command == "values" || IsPrinterCommand(command);
}

std::optional<Options> ParseArgs(int argc, char** argv, std::string& error, bool& json) {
  Options o;
  json = false;
  // A separate pass, because the main loop stops at the first error: in "--jobs 0 --json" it would
  // never reach --json.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--json") json = true;
  }
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the value and moves i past it, so the loop does not see it again.
    // The argument is taken whatever it looks like: "--dir --yes" sets the folder to "--yes".
    // Where an option may be repeated with a single field behind it, the last value wins.
    auto value = [&](std::optional<std::u16string>& out) {
      if (i + 1 >= argc) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = Utf8ToUtf16(argv[++i]);
      return true;
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "-y" || a == "--yes") {
      o.yes = true;
    } else if (a == "-v" || a == "--verbose") {
      o.verbose = true;
    } else if (a == "--apply") {
      o.apply = true;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--all") {
      o.all = true;
    } else if (a == "-p" || a == "--printer") {
      std::optional<std::u16string> name;
      if (!value(name)) return std::nullopt;
      o.printers.push_back(*name);
    } else if (a == "--printers-from") {
      if (o.printersFrom) {
        error = "--printers-from may be given once";
        return std::nullopt;
      }
      if (!value(o.printersFrom)) return std::nullopt;
    } else if (a == "--jobs" || a == "-j") {
      std::optional<std::u16string> text;
      if (!value(text)) return std::nullopt;
      std::size_t n = 0;
      // Six digits at most keep n below 1000000, so the sum cannot overflow. Once `digits` turns
      // false it stays false and n is no longer changed.
      bool digits = !text->empty() && text->size() <= 6;
      for (char16_t c : *text) {
        digits = digits && c >= u'0' && c <= u'9';
        if (digits) n = n * 10 + static_cast<std::size_t>(c - u'0');
      }
      if (!digits || n == 0) {
        error = "--jobs takes a number of printers from 1 up (at most " + std::to_string(kMaxJobs) +
                " run at once)";
        return std::nullopt;
      }
      // Larger numbers are lowered, not refused: "--jobs 40" gives 32.
      o.jobs = std::min(n, kMaxJobs);
    } else if (a == "--auto-off") {
      if (!value(o.autoOff)) return std::nullopt;
    } else if (a == "--position") {
      if (!value(o.position)) return std::nullopt;
    } else if (a == "--dir") {
      // A lone "-" and words such as "-5" or "-+1" are not taken for options; they fall through to
      // the command and file below.
      if (!value(o.dir)) return std::nullopt;
    } else if (a.size() > 1 && a[0] == '-' && !(a[1] == '+' || (a[1] >= '0' && a[1] <= '9'))) {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (o.command.empty()) {
      o.command = a;
    } else if (!o.file) {
      o.file = Utf8ToUtf16(a);
    } else {
      error = "unexpected argument " + a;
      return std::nullopt;
    }
  }
  // Checked after the loop because the options may come in any order.
  if (o.all && (!o.printers.empty() || o.printersFrom)) {
    error = "--all cannot be combined with --printer or --printers-from";
    return std::nullopt;
  }
  return o;
}

}  // namespace qx::devset::cli
