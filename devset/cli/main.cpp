// qxdevset-cli: the settings tool's printer operations and files on the
// command line, for administrators and scripts, on one printer or on many
// at once. It uses the files of the dialog tool installed beside it, always
// named after "qxdevset".
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/language.h"
#include "app/text.h"
#include "cli/args.h"
#include "cli/console.h"
#include "cli/fleet.h"
#include "cli/job.h"
#include "cli/printers.h"
#include "cli/report.h"
#include "cli/shared_host.h"
#include "cli/terminal.h"
#include "comm/discovery.h"
#include "comm/host.h"
#include "comm/message_ids.h"
#include "items/combo.h"
#include "qx/install_dirs.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/interrupt.h"
#include "qx/platform/locale.h"
#include "qx/platform/module_path.h"
#include "qx/platform/program_io.h"
#include "qx/platform/spooler.h"
#include "qx/platform/system_notes.h"
#include "qx/platform/utf8.h"
#include "qx/version.h"
#include "ui/files.h"
#include "ui/page.h"

namespace qx::devset::cli {
namespace {

// Turns one command line into one exit status. main calls Cli::Run, which parses the arguments,
// finds the tool's files, loads the language table and the models, answers values and list on the
// spot, and for the other commands settles printers, values, output files and confirmation before
// any job starts. One printer without --json then goes straight to RunPrinterJob with live
// messages; other runs go through RunFleet and are reported from its outcomes. Cli's members carry
// options, JSON switch and strings between these steps, so the order matters. main finally checks
// that standard output took the text.
const char* const kHelp =
    "Usage: qxdevset-cli [options] COMMAND [FILE]\n"
    "\n"
    "Reads and changes the settings of QX-7100 series printers on USB ports,\n"
    "as the device settings tool does, on one printer or on many at once.\n"
    "\n"
    "Commands:\n"
    "  list                 list the installed printers of a supported model\n"
    "                       ('*' marks the one chosen when no printer is named;\n"
    "                       with --verbose also where each printer came from)\n"
    "  values               list the texts each setting accepts\n"
    "  get                  read the printer's current settings\n"
    "  apply                send settings; values not given keep what the printer\n"
    "                       holds now; the settings are read back and verified\n"
    "  reset                reset the printer to its factory defaults (asks first)\n"
    "  print-info           make the printer print its information (asks first)\n"
    "  save-command FILE    write the settings as a command file (.bin)\n"
    "  export FILE          write the settings to a settings file (.dat)\n"
    "  import FILE          read a settings file and show its settings;\n"
    "                       with --apply also send them to the printer\n"
    "\n"
    "Printers (every command but list and values):\n"
    "  -p, --printer NAME   a printer to work on (exact spooler name); may be\n"
    "                       given more than once\n"
    "  --all                every installed printer of a supported model\n"
    "  --printers-from FILE the printers named in FILE, one name a line\n"
    "  -j, --jobs N         work on at most N printers at once (default: all,\n"
    "                       at most 32)\n"
    "  With more than one printer, save-command and export take a FILE holding\n"
    "  %p, which becomes each printer's name (settings-%p.dat; %% is a %).\n"
    "\n"
    "Options:\n"
    "  --auto-off TEXT      auto power-off: None, 1 hour, 2 hours, 4 hours,\n"
    "                       8 hours, 12 hours\n"
    "  --position TEXT      print position adjustment: +2, +1, 0, -1, -2\n"
    "  --apply              import: send the imported settings to the printer\n"
    "  --offline            save-command, export: do not read the printer; start\n"
    "                       from the model's last-settings file or the defaults\n"
    "  -y, --yes            answer the confirmation of reset and print-info\n"
    "  -v, --verbose        list: say where each printer's information comes from\n"
    "  --json               print one JSON document with the results (keys in\n"
    "                       the README) instead of text\n"
    "  --dir DIR            folder holding qxdevset.ini, res/ and the last-settings\n"
    "                       files (default: the folder of this program" QX_DEVSET_DIR_HELP
    ")\n"
    "  -h, --help           show this text\n"
    "  --version            print the version and exit\n"
    "\n"
    "A value that is not one of a setting's entries (from FILE, the last-settings\n"
    "file or the printer) is refused by apply, import --apply, save-command and\n"
    "export: nothing is sent or written. Files are replaced as a whole, never\n"
    "left half written; FILE must not be one of the tool's own files.\n"
    "\n"
    "With more than one printer, a line per printer is printed as it finishes,\n"
    "then a summary; a printer that fails does not stop the others. Ctrl+C\n"
    "starts no further printer, lets the running ones end and prints the summary.\n"
    "With one printer, Ctrl+C stops its operation before anything that changes\n"
    "the printer is sent (settings already sent are completed and stored). A\n"
    "second Ctrl+C ends the program at once; no temporary file is left.\n"
    "\n"
    "Exit status: 0 when every printer succeeded, 1 when an operation failed\n"
    "(on any printer) or a value was refused, 2 on a usage or start-up error,\n"
    "3 when a confirmation was refused or could not be asked (no terminal and\n"
    "no --yes), 130 when Ctrl+C (or SIGTERM) stopped the run before its end.\n";

// Messages straight to the console, for a run on one printer.
class ConsoleOutput final : public IOutput {
 public:
  void Out(const std::u16string& text) override { PrintOut(text); }
  void Err(const std::u16string& text) override { PrintErr(text); }
};

// Serves a single run: parsing fills o_ and json_, and Run changes values in o_ later on. List and
// ChoosePrinters dereference strings_ without a check, so they may be called only after the
// language table is loaded.
class Cli {
 public:
  // Returns the process exit status, one of the kExit constants. Exceptions are not caught here;
  // main turns them into a failure.
  int Run(int argc, char** argv);

 private:
  // Ends the run before any printer was worked on: the message on standard
  // error and, with --json, the document.
  int Stop(int status, const std::u16string& message, bool hint = false) {
    PrintErr(message);
    // The hint belongs to start-up failures such as a missing settings file or missing
    // administrator rights; StartupHint may have nothing to add.
    if (hint) {
      if (auto h = StartupHint()) PrintErr(*h);
    }
    // After a failed parse o_ still holds its defaults, so the document then carries the default
    // command, not the one typed.
    if (json_) PrintJson(RunJson(o_.command, status, message));
    // Handed back unchanged so that a caller can write "return Stop(...)" and end the run in one
    // step.
    return status;
  }
  // Called at most once in a run, because each path that prints a document returns right after it.
  // With --json the results in Values, List and Run must not also go through PrintOut, or standard
  // output would no longer be one JSON document.
  static void PrintJson(const nlohmann::json& document) {
    (void)qx::WriteOutput(stdout, JsonText(document));  // checked in main with the rest of the output
    (void)std::fflush(stdout);
  }
  int Values(const IComboBox& autoOff, const IComboBox& position);
  int List(IHost& host, IComboBox& printers, bool anyPrinter);
  std::optional<std::vector<std::u16string>> ChoosePrinters(const IComboBox& listed, bool anyPrinter,
                                                            int& status);

  // Assigned only when parsing succeeded. Run later rewrites autoOff and position in place with
  // the texts of the user's language.
  Options o_;
  // Kept apart from o_ because Stop needs it even when parsing failed and there are no options to
  // read.
  bool json_ = false;
  // Empty until Run has loaded the language table; ToolContext then points into it, so it must
  // stay in place until the jobs have ended.
  std::optional<StringTable> strings_;
};

// Lists the entries that Run put into both boxes through the page, so the texts are those of the
// user's language. Run calls it before it looks for printers or checks for administrator rights;
// neither is needed.
int Cli::Values(const IComboBox& autoOff, const IComboBox& position) {
  if (!json_) {
    PrintOut(u"AutoOff: " + Choices(autoOff));
    PrintOut(u"Calibration: " + Choices(position));
    return kExitOk;
  }
  auto doc = RunJson(o_.command, kExitOk, std::nullopt);
  auto list = [](const IComboBox& c) {
    auto a = nlohmann::json::array();
    for (int i = 0; i < c.GetCount(); ++i) a.push_back(JsonString(c.GetItemText(i)));
    return a;
  };
  // Each inner pair starts with a string, so the JSON library builds an object here, not an array
  // of arrays. The keys match the names in the text output above.
  doc["values"] = {{"AutoOff", list(autoOff)}, {"Calibration", list(position)}};
  PrintJson(doc);
  return kExitOk;
}

// Shows the printers that FillPrinterList put into the box; an empty list is reported as a
// failure, not as an empty result. In text mode lines appear one by one, in JSON mode they are
// gathered and printed once after the loop.
int Cli::List(IHost& host, IComboBox& printers, bool anyPrinter) {
  if (!anyPrinter) return Stop(kExitFailure, strings_->Load(msg::kNoCompatiblePrinter));
  auto doc = RunJson(o_.command, kExitOk, std::nullopt);
  doc["printers"] = nlohmann::json::array();
  for (int i = 0; i < printers.GetCount(); ++i) {
    auto name = printers.GetItemText(i);
    // May come back empty. The printer is still listed then, with null driver and port in JSON and
    // with the name alone in text.
    auto info = host.GetPrinter(name);
    // The box's current selection is the printer that ChoosePrinters takes when none is named.
    const bool preferred = i == printers.GetCurSel();
    if (json_) {
      nlohmann::json entry;
      entry["printer"] = JsonString(name);
      entry["driver"] = info ? JsonString(info->driverName) : nlohmann::json(nullptr);
      entry["port"] = info ? JsonString(info->portName) : nlohmann::json(nullptr);
      entry["default"] = preferred;
      // The key is present without --verbose too, as null, so that readers of the JSON find the
      // same keys in each entry.
      entry["source"] = o_.verbose ? JsonString(PrinterSource(name)) : nlohmann::json(nullptr);
      doc["printers"].push_back(entry);
      continue;
    }
    // Columns are separated by tabs: "* Name", driver, port for the preferred printer, with two
    // spaces in place of "* " for the others.
    std::u16string line = (preferred ? u"* " : u"  ") + name;
    if (info) line += u"\t" + info->driverName + u"\t" + info->portName;
    PrintOut(line);
    if (o_.verbose) PrintOut(u"    from: " + PrinterSource(name));
  }
  if (json_) PrintJson(doc);
  return kExitOk;
}

// Collects names from --printer, then from the file, then from --all, in that order, and has
// CheckPrinterSet judge the whole set. On each empty return the message has already been printed
// by Stop and status is set; when a set is returned, status is left untouched.
std::optional<std::vector<std::u16string>> Cli::ChoosePrinters(const IComboBox& listed, bool anyPrinter,
                                                               int& status) {
  std::vector<std::u16string> names = o_.printers;
  std::u16string error;
  if (o_.printersFrom) {
    auto fromFile = ReadPrinterList(*o_.printersFrom, error);
    if (!fromFile) {
      status = Stop(kExitUsage, u"qxdevset-cli: " + error + u"; nothing was sent or written.");
      return std::nullopt;
    }
    names.insert(names.end(), fromFile->begin(), fromFile->end());
  }
  if (o_.all) {
    for (int i = 0; i < listed.GetCount(); ++i) names.push_back(listed.GetItemText(i));
  }
  // Applies only when the options name no printer at all. The list's current entry is then used,
  // which exists only if anyPrinter is true.
  if (!o_.ManyPrinters() && names.empty()) {
    // The printer the dialog tool would preselect.
    if (!anyPrinter) {
      status = Stop(kExitFailure, strings_->Load(msg::kNoCompatiblePrinter));
      return std::nullopt;
    }
    names.push_back(listed.GetText());
  }
  // Here --all was given but no supported printer is installed. It fails like the default choice
  // above, as an operation failure and not as a usage error.
  if (o_.all && names.empty()) {
    status = Stop(kExitFailure, strings_->Load(msg::kNoCompatiblePrinter));
    return std::nullopt;
  }
  auto checked = CheckPrinterSet(names, error);
  if (!checked) status = Stop(kExitUsage, u"qxdevset-cli: " + error + u"; nothing was sent or written.");
  return checked;
}

// The steps run from cheap to costly and from harmless to lasting: syntax, files, language,
// models, rights, printers, values, output paths, confirmation, and only then the jobs. A new
// check belongs before the confirmation, so that the user isn't asked about a run that is refused
// afterwards.
int Cli::Run(int argc, char** argv) {
  std::string error;
  // The arguments in UTF-8 on every system (on Windows from the UTF-16
  // command line, so that names in any script arrive whole).
  std::vector<std::string> args = ProgramArguments(argc, argv);
  // ParseArgs takes an argv-style array, so these pointers refer into args, which must not change
  // while they are in use. The closing null mirrors argv[argc] and is not counted: for two
  // arguments there are three pointers, and the count passed is 2.
  std::vector<char*> pointers;
  for (auto& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  // json_ is passed on its own so that a usage error can still be answered in JSON.
  auto parsed = ParseArgs(static_cast<int>(args.size()), pointers.data(), error, json_);
  if (!parsed)
    return Stop(kExitUsage, u"qxdevset-cli: " + Utf8ToUtf16(error) + u"\n(see qxdevset-cli --help)");
  o_ = *parsed;
  // The help text holds bare percent signs (%p, %%), so it is written with fputs and must not be
  // used as a printf format.
  if (o_.help) {
    (void)std::fputs(kHelp, stdout);  // checked with the rest of the output in main
    return kExitOk;
  }
  if (o_.version) {
    (void)std::fputs("qxdevset-cli " QX_VERSION "\n", stdout);
    return kExitOk;
  }
  if (!IsKnownCommand(o_.command)) {
    const std::string what = o_.command.empty() ? "no command given" : "unknown command " + o_.command;
    return Stop(kExitUsage, u"qxdevset-cli: " + Utf8ToUtf16(what) + u"\n(see qxdevset-cli --help)");
  }
  const bool needsFile = o_.command == "save-command" || o_.command == "export" || o_.command == "import";
  // One comparison catches both mistakes: export without a FILE gives true against false, get with
  // a FILE gives false against true. Later code can therefore dereference o_.file for these three
  // commands.
  if (needsFile != o_.file.has_value()) {
    return Stop(kExitUsage, needsFile ? u"qxdevset-cli: this command needs a FILE"
                                      : u"qxdevset-cli: unexpected FILE argument");
  }

  // The files beside the program, named after "qxdevset".
  std::u16string folder;
  if (o_.dir) {
    folder = *o_.dir;
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  } else {
    // The program's own folder wins if a settings file is found there; the built-in default folder
    // is tried only otherwise. With --dir there is no such fallback.
    folder = ModuleFolder(ModuleFilePath());
    // An installed system keeps the files in a folder of its own.
    if (FindSettingsFile(folder + u"qxdevset.exe").empty() && *QX_DEVSET_DEFAULT_DIR != '\0') {
      folder = Utf8ToUtf16(QX_DEVSET_DEFAULT_DIR "/");
    }
  }
  // Serves as the base from which the settings file, the language resources and the last-settings
  // files are located, which is why it carries the dialog tool's name and not this program's.
  const std::u16string modulePath = folder + u"qxdevset.exe";

  IHost& host = SystemHost();
  const std::u16string settingsFile = FindSettingsFile(modulePath);
  // Up to the point where strings_ is loaded, messages have to be literals, as there is no table
  // yet to take them from.
  if (settingsFile.empty()) return Stop(kExitUsage, u"The settings file cannot be found.", true);
  LocaleSource locale{[] { return UserLocaleAbbreviation(); }, [] { return SystemLocaleAbbreviation(); }};
  auto code = ChooseLanguageCode(settingsFile, locale);
  if (code) strings_ = LoadLanguageModule(LanguageResourceBase(modulePath, *code));
  // Also covers the case that no language code was found, so code may be dereferenced from here
  // on.
  if (!strings_) return Stop(kExitUsage, u"Resource file is not found.", true);
  ModelList models = LoadModelList(settingsFile, [&](const std::u16string& key, std::u16string& value) {
    return ReadModelId(host, key, value);
  });
  if (models.empty()) return Stop(kExitUsage, strings_->Load(msg::kNoModels), true);

  MemoryComboBox autoOff;
  MemoryComboBox position;
  BasicPage page(autoOff, position);
  page.Fill(*strings_);
  if (o_.command == "values") return Values(autoOff, position);

  // The model names double as the driver names by which supported printers are recognised.
  std::vector<std::u16string> driverNames;
  for (const auto& m : models) driverNames.push_back(m.Name);
  MemoryComboBox listed;
  const bool anyPrinter = FillPrinterList(host, listed, driverNames);
  if (o_.command == "list") return List(host, listed, anyPrinter);

  // Placed after values and list, so that these two work without administrator rights.
  if (!IsAdministrator(host)) return Stop(kExitUsage, strings_->Load(msg::kNotAdministrator), true);

  // Everything that can be refused is refused before any printer is
  // addressed or any file written.
  int status = kExitOk;
  auto printers = ChoosePrinters(listed, anyPrinter, status);
  if (!printers) return status;
  // A value is taken as the user's language shows it or as English does, so
  // that a script written on one machine works under every user's locale.
  std::optional<StringTable> english;
  MemoryComboBox englishAutoOff;
  MemoryComboBox englishPosition;
  BasicPage englishPage(englishAutoOff, englishPosition);
  // The English table is loaded only when a value was given and the user's language is another
  // one. Failing to load it is not an error in itself; the value is then judged by what the boxes
  // hold.
  if ((o_.autoOff || o_.position) && code != u"ENU") {
    english = LoadLanguageModule(LanguageResourceBase(modulePath, u"ENU"));
    if (english) englishPage.Fill(*english);
  }
  // Besides checking the value, this call replaces an English text by the entry in the user's
  // language. Each job fills its own page from the same strings_ and looks the text up there, so
  // it must receive the replaced form.
  if (o_.autoOff && !SelectGivenValue(autoOff, englishAutoOff, *o_.autoOff)) {
    return Stop(kExitUsage, u"qxdevset-cli: --auto-off takes one of: " + Choices(autoOff));
  }
  if (o_.position && !SelectGivenValue(position, englishPosition, *o_.position)) {
    return Stop(kExitUsage, u"qxdevset-cli: --position takes one of: " + Choices(position));
  }
  // requests, outputs and *printers share one index: entry i of each belongs to the same printer,
  // and RunFleet relies on that.
  std::vector<JobRequest> requests(printers->size());
  std::optional<std::vector<std::u16string>> outputs;
  const bool writesFile = o_.command == "save-command" || o_.command == "export";
  if (writesFile) {
    std::u16string why;
    outputs = OutputFiles(*o_.file, *printers, why);
    if (!outputs) return Stop(kExitUsage, u"qxdevset-cli: " + why + u"; nothing was written.");
    // An output file may not be one of the files the tool reads: the
    // settings file, the language resources or a last-settings file.
    std::vector<std::u16string> inputs{
        settingsFile, LanguageResourceBase(modulePath, *code).append(LanguageFileExtension())};
    // The files of all models are included because which model each chosen printer has is
    // determined only later, inside its job.
    for (const auto& m : models) inputs.push_back(LastSettingsPath(modulePath, m.Name));
    for (const auto& out : *outputs) {
      for (const auto& input : inputs) {
        if (SameFile(out, input)) {
          std::u16string message = u"qxdevset-cli: the output file " + out;
          message.append(u" is the tool's own file ").append(input).append(u"; nothing was written.");
          return Stop(kExitUsage, message);
        }
      }
    }
  }
  for (std::size_t i = 0; i < printers->size(); ++i) {
    JobRequest& r = requests[i];
    r.Command = o_.command;
    // An import hands the same file to every printer, whereas a writing command gives each printer
    // its own path. For the remaining commands this is empty, as a FILE was refused above.
    r.File = writesFile ? std::optional((*outputs)[i]) : o_.file;
    r.AutoOff = o_.autoOff;
    r.Position = o_.position;
    r.Apply = o_.apply;
    r.Offline = o_.offline;
  }

  // Confirmations are asked once for the whole set.
  if (o_.command == "reset" || o_.command == "print-info") {
    // The question must be settled here, since inside the jobs OutputView answers every
    // confirmation with OK.
    ConsoleView view(o_.yes);
    std::u16string text = strings_->Load(o_.command == "reset" ? msg::kConfirmReset : msg::kConfirmPrintInfo);
    // The user sees exactly what will be touched: for printers A and B the text ends with "2
    // printers: A, B".
    if (o_.ManyPrinters()) {
      std::u16string names;
      for (const auto& p : *printers) names += (names.empty() ? u"" : u", ") + p;
      text += u"\n\n" + DecimalText(static_cast<std::int64_t>(printers->size())) + u" printers: " + names;
    }
    // Cancel also stands for end of input and for a missing terminal. Show has already printed
    // what was needed, so only the JSON document is added, with ConfirmationNeeded telling the two
    // reasons apart.
    if (view.Show(text, MessageIcon::None, MessageButtons::OkCancel) == MessageAnswer::Cancel) {
      if (json_) {
        PrintJson(RunJson(o_.command, kExitNotConfirmed,
                          view.ConfirmationNeeded() ? u"Confirmation is needed: nothing was sent."
                                                    : u"The confirmation was refused: nothing was sent."));
      }
      return kExitNotConfirmed;
    }
  }

  ToolContext context;
  context.Models = models;
  context.ModulePath = modulePath;
  context.SettingsFile = settingsFile;
  // Points into the member strings_, which outlives the jobs: RunFleet joins its threads before it
  // returns.
  context.Strings = &*strings_;
  CatchInterrupt();
  // One printer: its operation stops at its next safe point. Many: no
  // further printer starts, and the running ones end on their own.
  if (printers->size() == 1) context.Stop = [] { return InterruptRequested(); };

  // A single printer with --json takes the fleet path instead, where messages are only recorded
  // and so cannot mix with the document on standard output.
  if (!o_.ManyPrinters() && !json_) {
    // One printer: its messages as they come, with the progress display.
    context.Host = &host;
    ConsoleOutput output;
    ConsoleProgress progress;
    return RunPrinterJob(context, requests[0], printers->front(), output, progress).Status;
  }

  // Several workers call the host at once, which RunFleet requires it to support, so they go
  // through this wrapper rather than the system host itself.
  SharedHost shared(host);
  context.Host = &shared;
  auto fleet = RunFleet(
      context, requests, *printers, o_.jobs,
      [&](const PrinterOutcome& outcome) {
        // RunFleet makes these calls one at a time, so lines do not interleave. They come in the
        // order the printers finish, not in the order they were named.
        if (!json_) PrintOut(OutcomeLine(outcome, true, *strings_));
      },
      [] { return InterruptRequested(); });
  // Read once so that the summary works from one fixed answer. It does not set the exit status: an
  // interrupt that comes when every printer has started and succeeded still ends with 0.
  const bool interrupted = InterruptRequested();
  // Later lines override earlier ones, so an interruption outranks a failure: with one printer
  // failed and two not started, the status goes from 1 to 130. A single printer keeps its own
  // status instead of the general 1.
  int exit = kExitOk;
  if (fleet.Failed > 0) exit = kExitFailure;
  if (!o_.ManyPrinters() && fleet.Failed > 0) exit = fleet.Outcomes.front().Status;
  if (fleet.NotStarted > 0) exit = kExitInterrupted;
  // A job stopped at a safe point did start, so RunFleet counts it under Failed, not NotStarted.
  // Without this loop a fleet of such jobs could end with 1 instead of 130.
  for (const auto& outcome : fleet.Outcomes) {
    if (outcome.Status == kExitInterrupted) exit = kExitInterrupted;
  }
  if (json_) {
    auto doc = RunJson(o_.command, exit, std::nullopt);
    doc["printers"] = nlohmann::json::array();
    for (std::size_t i = 0; i < printers->size(); ++i) {
      // Started has to be passed along, because the outcome of a printer that never ran carries
      // the default status, which is the same as a failure's.
      doc["printers"].push_back(OutcomeJson(fleet.Outcomes[i], fleet.Started[i], &*strings_));
    }
    doc["summary"] = SummaryJson(fleet, interrupted);
    PrintJson(doc);
  } else {
    // Started printers were reported as they finished; this adds the rest, in the order of the
    // set, before the summary.
    for (std::size_t i = 0; i < printers->size(); ++i) {
      if (!fleet.Started[i]) PrintOut(OutcomeLine(fleet.Outcomes[i], false, *strings_));
    }
    PrintOut(SummaryLine(fleet, interrupted));
  }
  return exit;
}

}  // namespace
}  // namespace qx::devset::cli

// Runs Cli and then does the checks that concern the whole process. The notes and the output check
// come after Run, so that they cover everything it did; a run that ended with an exception returns
// before them.
int main(int argc, char** argv) {
  int code = qx::devset::cli::kExitFailure;
  try {
    qx::devset::cli::Cli cli;
    code = cli.Run(argc, argv);
  } catch (const std::exception& e) {
    // Out of memory or threads: the run ends with a failure, said once.
    (void)std::fprintf(stderr, "qxdevset-cli: %s\n", e.what());
    return qx::devset::cli::kExitFailure;
  } catch (...) {
    (void)std::fputs("qxdevset-cli: the run ended with an internal error\n", stderr);
    return qx::devset::cli::kExitFailure;
  }
  // Why the system could not answer (scheduler, device, code page): the
  // platform layer keeps it, the program says it.
  for (const auto& note : qx::TakeSystemNotes())
    (void)qx::PrintOutput(stderr, "qxdevset-cli: %s\n", note.c_str());
  // Values and lists printed for the user that did not reach the standard
  // output (a full disk, a closed pipe) make the run fail.
  if (qx::devset::cli::OutputFailed()) {
    (void)std::fputs("qxdevset-cli: writing the standard output failed\n", stderr);
    // A failed write only turns success into failure: 0 becomes 1, while a more telling status
    // such as 130 is kept.
    return code == qx::devset::cli::kExitOk ? qx::devset::cli::kExitFailure : code;
  }
  return code;
}
