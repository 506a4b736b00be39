// qxdevset-cli: the settings tool's printer operations and files on the
// command line, for administrators and scripts. It uses the files of the
// dialog tool installed beside it, always named after "qxdevset".
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/ini.h"
#include "app/language.h"
#include "app/text.h"
#include "cli/console.h"
#include "cli/terminal.h"
#include "comm/discovery.h"
#include "comm/host.h"
#include "comm/message_ids.h"
#include "qx/install_dirs.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/locale.h"
#include "qx/platform/module_path.h"
#include "qx/platform/spooler.h"
#include "qx/version.h"
#include "ui/files.h"
#include "ui/operations.h"
#include "ui/page.h"

namespace qx::devset::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotConfirmed = 3;

const char* const kHelp =
    "Usage: qxdevset-cli [options] COMMAND [FILE]\n"
    "\n"
    "Reads and changes the settings of a QX-7100 series printer on a USB port,\n"
    "as the device settings tool does.\n"
    "\n"
    "Commands:\n"
    "  list                 list the installed printers of a supported model\n"
    "                       ('*' marks the one chosen when --printer is not given;\n"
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
    "Options:\n"
    "  -p, --printer NAME   the printer to work on (exact spooler name)\n"
    "  --auto-off TEXT      auto power-off: None, 1 hour, 2 hours, 4 hours,\n"
    "                       8 hours, 12 hours\n"
    "  --position TEXT      print position adjustment: +2, +1, 0, -1, -2\n"
    "  --apply              import: send the imported settings to the printer\n"
    "  --offline            save-command, export: do not read the printer; start\n"
    "                       from the model's last-settings file or the defaults\n"
    "  -y, --yes            answer the confirmation of reset and print-info\n"
    "  -v, --verbose        list: say where each printer's information comes from\n"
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
    "Exit status: 0 on success, 1 when the operation failed (its message is\n"
    "shown) or a value was refused, 2 on a usage or start-up error, 3 when a\n"
    "confirmation was refused or could not be asked (no terminal and no --yes).\n";

struct Options {
  std::string command;
  std::optional<std::u16string> file;
  std::optional<std::u16string> printer;
  std::optional<std::u16string> autoOff;
  std::optional<std::u16string> position;
  std::optional<std::u16string> dir;
  bool yes = false;
  bool apply = false;
  bool offline = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

std::optional<Options> ParseArgs(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::optional<std::u16string>& out) {
      if (i + 1 >= argc) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = FromUtf8(argv[++i]);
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
    } else if (a == "-p" || a == "--printer") {
      if (!value(o.printer)) return std::nullopt;
    } else if (a == "--auto-off") {
      if (!value(o.autoOff)) return std::nullopt;
    } else if (a == "--position") {
      if (!value(o.position)) return std::nullopt;
    } else if (a == "--dir") {
      if (!value(o.dir)) return std::nullopt;
    } else if (a.size() > 1 && a[0] == '-' &&
               !(a.size() > 1 && (a[1] == '+' || (a[1] >= '0' && a[1] <= '9')))) {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (o.command.empty()) {
      o.command = a;
    } else if (!o.file) {
      o.file = FromUtf8(a);
    } else {
      error = "unexpected argument " + a;
      return std::nullopt;
    }
  }
  return o;
}

// Selects the entry showing `text` (exactly, else ignoring case).
bool SelectByText(MemoryComboBox& combo, const std::u16string& text) {
  if (combo.SelectText(text)) return true;
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (EqualsNoCase(combo.GetItemText(i), text)) {
      combo.SetCurSel(i);
      return true;
    }
  }
  return false;
}

std::u16string Choices(const MemoryComboBox& combo) {
  std::u16string s;
  for (const auto& e : combo.Entries()) s += (s.empty() ? u"" : u", ") + e;
  return s;
}

// A value that is not one of an item's entries cannot be honoured: read
// from a file it shows as a blank drop-down, read from the printer it shows
// as the default entry, and either way the item's default entry would be
// sent or saved. The dialog's user sees that before pressing Apply; on the
// command line nobody does, so such a value is refused. True (after naming
// each one) when `unlisted` holds for any item.
using ItemTest = std::function<bool(const CComboItemTemplate&)>;
using ItemText = std::function<std::u16string(const CComboItemTemplate&)>;
bool RefuseUnlisted(const ItemList& items, const ItemTest& unlisted, const ItemText& valueOf,
                    const std::u16string& source) {
  bool refused = false;
  for (const auto& item : items) {
    const auto* combo = dynamic_cast<const CComboItemTemplate*>(item.get());
    if (combo == nullptr || combo->Control() == nullptr || !unlisted(*combo)) continue;
    std::u16string entries;
    for (int i = 0; i < combo->Control()->GetCount(); ++i) {
      if (i > 0) entries += u", ";
      entries += combo->Control()->GetItemText(i);
    }
    std::u16string message = u"qxdevset-cli: " + combo->Name();
    message.append(u"=").append(valueOf(*combo)).append(u" (").append(source);
    message.append(u") is not one of the entries: ").append(entries);
    PrintErr(message);
    refused = true;
  }
  if (refused) PrintErr(u"qxdevset-cli: nothing was sent or written.");
  return refused;
}

// The drop-down shows none of its entries.
bool ShowsNoEntry(const CComboItemTemplate& item) {
  const int sel = item.Control()->GetCurSel();
  return sel < 0 || sel >= item.Control()->GetCount();
}

// The value read from the printer is one of the item's parameters.
bool PrinterValueListed(const CComboItemTemplate& item) {
  for (const auto& p : item.Parameters().GetParameters()) {
    if (p.Value == item.CurrentValue()) return true;
  }
  return false;
}

std::u16string FileValue(const std::u16string& file, const CComboItemTemplate& item) {
  return ini::GetString(file, u"Settings", item.Name(), u"");
}

std::u16string PrinterValue(const CComboItemTemplate& item) { return DecimalText(item.CurrentValue()); }

// Start-up failures end with the message and, where the host could say
// more, a hint on what to set up.
int StartupFailed(const std::u16string& message) {
  PrintErr(message);
  if (auto hint = StartupHint()) PrintErr(*hint);
  return kExitUsage;
}

int ExitFor(std::int32_t id, const ConsoleView& view) {
  if (id == 0) return kExitNotConfirmed;  // cancelled or not confirmed (see the view)
  return msg::IsSuccess(id) ? kExitOk : kExitFailure;
}

int Run(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "qxdevset-cli: %s\n(see qxdevset-cli --help)\n", error.c_str());
    return kExitUsage;
  }
  Options o = *parsed;
  if (o.help) {
    (void)std::fputs(kHelp, stdout);  // checked with the rest of the output in main
    return kExitOk;
  }
  if (o.version) {
    (void)std::fputs("qxdevset-cli " QX_VERSION "\n", stdout);
    return kExitOk;
  }
  static const std::vector<std::string> kCommands{"list",       "values",       "get",    "apply", "reset",
                                                  "print-info", "save-command", "export", "import"};
  bool known = false;
  for (const auto& c : kCommands) known = known || c == o.command;
  if (!known) {
    std::fprintf(stderr, "qxdevset-cli: %s\n(see qxdevset-cli --help)\n",
                 o.command.empty() ? "no command given" : ("unknown command " + o.command).c_str());
    return kExitUsage;
  }
  bool needsFile = o.command == "save-command" || o.command == "export" || o.command == "import";
  if (needsFile != o.file.has_value()) {
    std::fprintf(stderr, "qxdevset-cli: %s\n",
                 needsFile ? "this command needs a FILE" : "unexpected FILE argument");
    return kExitUsage;
  }

  // The files beside the program, named after "qxdevset".
  std::u16string folder;
  if (o.dir) {
    folder = *o.dir;
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  } else {
    folder = ModuleFolder(ModuleFilePath());
    // An installed system keeps the files in a folder of its own.
    if (FindSettingsFile(folder + u"qxdevset.exe").empty() && *QX_DEVSET_DEFAULT_DIR != '\0') {
      folder = FromUtf8(QX_DEVSET_DEFAULT_DIR "/");
    }
  }
  const std::u16string modulePath = folder + u"qxdevset.exe";

  IHost& host = SystemHost();
  const std::u16string settingsFile = FindSettingsFile(modulePath);
  if (settingsFile.empty()) {
    return StartupFailed(u"The settings file cannot be found.");
  }
  LocaleSource locale{[] { return UserLocaleAbbreviation(); }, [] { return SystemLocaleAbbreviation(); }};
  auto code = ChooseLanguageCode(settingsFile, locale);
  std::optional<StringTable> strings;
  if (code) strings = LoadLanguageModule(LanguageResourceBase(modulePath, *code));
  if (!strings) {
    return StartupFailed(u"Resource file is not found.");
  }
  ModelList models = LoadModelList(settingsFile, [&](const std::u16string& key, std::u16string& value) {
    return ReadModelId(host, key, value);
  });
  if (models.empty()) {
    return StartupFailed(strings->Load(msg::kNoModels));
  }

  // An output file may not be one of the files the tool reads: the settings
  // file, the language resources or a last-settings file.
  if (o.command == "save-command" || o.command == "export") {
    std::vector<std::u16string> inputs{
        settingsFile, LanguageResourceBase(modulePath, *code).append(LanguageFileExtension())};
    for (const auto& m : models) inputs.push_back(LastSettingsPath(modulePath, m.Name));
    for (const auto& input : inputs) {
      if (SameFile(*o.file, input)) {
        PrintErr(u"qxdevset-cli: the output file " + *o.file + u" is the tool's own file " + input +
                 u"; nothing was written.");
        return kExitUsage;
      }
    }
  }

  MemoryComboBox autoOff;
  MemoryComboBox position;
  BasicPage page(autoOff, position);
  page.Fill(*strings);

  if (o.command == "values") {
    PrintOut(u"AutoOff: " + Choices(autoOff));
    PrintOut(u"Calibration: " + Choices(position));
    return kExitOk;
  }

  std::vector<std::u16string> driverNames;
  for (const auto& m : models) driverNames.push_back(m.Name);
  MemoryComboBox printers;
  bool anyPrinter = FillPrinterList(host, printers, driverNames);
  if (o.command == "list") {
    if (!anyPrinter) {
      PrintErr(strings->Load(msg::kNoCompatiblePrinter));
      return kExitFailure;
    }
    for (int i = 0; i < printers.GetCount(); ++i) {
      auto name = printers.GetItemText(i);
      auto info = host.GetPrinter(name);
      std::u16string line = (i == printers.GetCurSel() ? u"* " : u"  ") + name;
      if (info) line += u"\t" + info->driverName + u"\t" + info->portName;
      PrintOut(line);
      if (o.verbose) PrintOut(u"    from: " + PrinterSource(name));
    }
    return kExitOk;
  }

  if (!IsAdministrator(host)) {
    return StartupFailed(strings->Load(msg::kNotAdministrator));
  }
  std::u16string printer = o.printer ? *o.printer : printers.GetText();
  if (printer.empty() && !anyPrinter) {
    PrintErr(strings->Load(msg::kNoCompatiblePrinter));
    return kExitFailure;
  }
  if (!PrinterExists(host, printer)) {
    PrintErr(strings->Load(msg::kPrinterNotFound));
    return kExitFailure;
  }

  ConsoleView view(o.yes);
  ConsoleProgress progress;
  Session s;
  s.Models = models;
  s.PrinterName = printer;
  s.ModulePath = modulePath;
  s.SettingsFile = settingsFile;
  s.Strings = &*strings;
  s.Host = &host;
  s.View = &view;
  s.Runner = &progress;
  s.CollectItems = [&] { return page.GetItems(); };
  auto index = FindModelIndex(s, printer);
  if (!index) {
    PrintErr(strings->Load(msg::kPrinterNotFound));
    return kExitFailure;
  }
  s.CurrentModel = *index;

  // Apply, save and export also store the last-settings file; the command
  // line reports when that failed.
  auto exitAfterSave = [&](std::int32_t id) {
    if (msg::IsSuccess(id) && !s.LastSettingsSaved) {
      PrintErr(u"qxdevset-cli: the last-settings file " + LastSettingsPath(modulePath, s.Model().Name) +
               u" could not be written.");
      return kExitFailure;
    }
    return ExitFor(id, view);
  };
  // A value given on the command line replaces the printer's; the others
  // must be kept, which only a listed value can be.
  auto given = [&](const CComboItemTemplate& item) {
    return (item.Name() == u"AutoOff" && o.autoOff) || (item.Name() == u"Calibration" && o.position);
  };
  ItemTest printerUnlisted = [&](const CComboItemTemplate& item) {
    return !given(item) && !PrinterValueListed(item);
  };
  auto showSettings = [&] {
    PrintOut(u"AutoOff: " + autoOff.GetText());
    PrintOut(u"Calibration: " + position.GetText());
  };
  auto selectGiven = [&]() -> bool {
    if (o.autoOff && !SelectByText(autoOff, *o.autoOff)) {
      PrintErr(u"qxdevset-cli: --auto-off takes one of: " + Choices(autoOff));
      return false;
    }
    if (o.position && !SelectByText(position, *o.position)) {
      PrintErr(u"qxdevset-cli: --position takes one of: " + Choices(position));
      return false;
    }
    return true;
  };
  // Checks the values given before anything is sent.
  {
    MemoryComboBox a, p;
    BasicPage probe(a, p);
    probe.Fill(*strings);
    if ((o.autoOff && !SelectByText(a, *o.autoOff)) || (o.position && !SelectByText(p, *o.position))) {
      selectGiven();
      return kExitUsage;
    }
  }

  if (o.command == "get") {
    auto id = OnCurrentSettings(s);
    if (id == msg::kCurrentOk) showSettings();
    return ExitFor(id, view);
  }
  if (o.command == "apply") {
    auto id = RetrieveCurrentSettings(s);
    if (id != msg::kCurrentOk) {
      PrintErr(s.Text(id));
      return kExitFailure;
    }
    selectGiven();
    if (RefuseUnlisted(page.GetItems(), printerUnlisted, PrinterValue, u"the printer's current value"))
      return kExitFailure;
    id = OnApply(s);
    if (id == msg::kApplyOk) showSettings();
    return exitAfterSave(id);
  }
  if (o.command == "reset") {
    auto id = OnFactoryReset(s);
    if (id == msg::kResetOk) showSettings();
    return ExitFor(id, view);
  }
  if (o.command == "print-info") {
    return ExitFor(OnPrintPrinterInfo(s), view);
  }
  if (o.command == "import") {
    GivenPath dialog(*o.file);
    auto id = OnImport(s, dialog);
    if (id != msg::kImported) return ExitFor(id, view);
    PrintOut(s.Text(id));
    showSettings();
    if (!o.apply) return kExitOk;
    auto fromFile = [&](const CComboItemTemplate& item) { return FileValue(*o.file, item); };
    if (RefuseUnlisted(page.GetItems(), ShowsNoEntry, fromFile, *o.file)) return kExitFailure;
    id = OnApply(s);
    return exitAfterSave(id);
  }
  // save-command, export: start from what the dialog would show.
  const auto last = LastSettingsPath(modulePath, s.Model().Name);
  bool fromLast = false, fromPrinter = false;
  if (o.offline) {
    if (ini::FileExists(last)) {
      std::vector<std::int32_t> flags{0};
      ImportSettingsFile(last, s.Model(), page.GetItems(), &flags, 1);
      fromLast = true;
    }
  } else {
    auto startup = LoadSettingsAtStartup(s);
    fromPrinter = startup.Retrieved == msg::kCurrentOk;
    fromLast = !fromPrinter && startup.LastFileFound;
  }
  selectGiven();
  auto lastValue = [&](const CComboItemTemplate& item) { return FileValue(last, item); };
  if ((fromLast && RefuseUnlisted(page.GetItems(), ShowsNoEntry, lastValue, last)) ||
      (fromPrinter &&
       RefuseUnlisted(page.GetItems(), printerUnlisted, PrinterValue, u"the printer's current value"))) {
    return kExitFailure;
  }
  GivenPath dialog(*o.file);
  auto id = o.command == "export" ? OnExport(s, dialog) : OnSaveCommandFile(s, dialog);
  if (msg::IsSuccess(id)) {
    PrintOut(s.Text(id));
    showSettings();
  }
  return exitAfterSave(id);
}

}  // namespace
}  // namespace qx::devset::cli

int main(int argc, char** argv) {
  const int code = qx::devset::cli::Run(argc, argv);
  // Values and lists printed for the user that did not reach the standard
  // output (a full disk, a closed pipe) make the run fail.
  if (qx::devset::cli::OutputFailed()) {
    (void)std::fputs("qxdevset-cli: writing the standard output failed\n", stderr);
    return code == qx::devset::cli::kExitOk ? qx::devset::cli::kExitFailure : code;
  }
  return code;
}
