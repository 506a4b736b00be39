#include "cli/job.h"

#include <functional>

#include "app/ini.h"
#include "app/text.h"
#include "cli/console.h"
#include "comm/discovery.h"
#include "comm/message_ids.h"
#include "items/combo.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/file_lock.h"
#include "ui/files.h"
#include "ui/page.h"

namespace qx::devset::cli {
namespace {

// Messages of the operations: information on Out, the rest on Err. The
// confirmations were asked for the whole run before any printer started.
class OutputView final : public IMessageView {
 public:
  explicit OutputView(IOutput& output) : output_(output) {}
  MessageAnswer Show(const std::u16string& text, MessageIcon icon, MessageButtons buttons) override {
    if (buttons == MessageButtons::OkCancel) return MessageAnswer::Ok;
    if (icon == MessageIcon::Information) {
      output_.Out(text);
    } else {
      output_.Err(text);
    }
    return MessageAnswer::Ok;
  }

 private:
  IOutput& output_;
};

// Passes every message on and keeps a copy in the outcome.
class KeepingOutput final : public IOutput {
 public:
  KeepingOutput(IOutput& next, PrinterOutcome& outcome) : next_(next), outcome_(outcome) {}
  void Out(const std::u16string& text) override {
    outcome_.Out.push_back(text);
    next_.Out(text);
  }
  void Err(const std::u16string& text) override {
    outcome_.Errors.push_back(text);
    next_.Err(text);
  }

 private:
  IOutput& next_;
  PrinterOutcome& outcome_;
};

using ItemTest = std::function<bool(const CComboItemTemplate&)>;
using ItemText = std::function<std::u16string(const CComboItemTemplate&)>;

// A value that is not one of an item's entries cannot be honoured: read
// from a file it shows as a blank drop-down, read from the printer it shows
// as the default entry, and either way the item's default entry would be
// sent or saved. The dialog's user sees that before pressing Apply; on the
// command line nobody does, so such a value is refused. True (after naming
// each one) when `unlisted` holds for any item.
bool RefuseUnlisted(IOutput& out, const ItemList& items, const ItemTest& unlisted, const ItemText& valueOf,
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
    out.Err(message);
    refused = true;
  }
  if (refused) out.Err(u"qxdevset-cli: nothing was sent or written.");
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

int StatusFor(std::int32_t id) {
  if (id == 0) return kExitNotConfirmed;  // a confirmation was cancelled
  return msg::IsSuccess(id) ? kExitOk : kExitFailure;
}

class Job {
 public:
  Job(const ToolContext& context, const JobRequest& request, const std::u16string& printer, IOutput& output,
      IProgressRunner& runner)
      : c_(context), r_(request), out_(output, result_), view_(out_) {
    result_.Printer = printer;
    page_.Fill(*c_.Strings);
    s_.Models = c_.Models;
    s_.PrinterName = printer;
    s_.ModulePath = c_.ModulePath;
    s_.SettingsFile = c_.SettingsFile;
    s_.Strings = c_.Strings;
    s_.Host = c_.Host;
    s_.View = &view_;
    s_.Runner = &runner;
    s_.CollectItems = [this] { return page_.GetItems(); };
    s_.Stop = c_.Stop;
  }

  PrinterOutcome Run() {
    if (r_.File) result_.File = r_.File;
    if (Stopped()) return Interrupted(msg::kInterrupted);
    if (!PrinterExists(*c_.Host, result_.Printer)) return Fail(msg::kPrinterNotFound);
    auto index = FindModelIndex(s_, result_.Printer);
    if (!index) return Fail(msg::kPrinterNotFound);
    s_.CurrentModel = *index;
    const std::string& command = r_.Command;
    if (command == "get") return Get();
    if (command == "apply") return Apply();
    if (command == "reset") return Reset();
    if (command == "print-info") return EndWith(OnPrintPrinterInfo(s_));
    if (command == "import") return Import();
    return SaveOrExport();
  }

 private:
  bool Stopped() const { return c_.Stop && c_.Stop(); }
  static bool IsInterruption(std::int32_t id) {
    return id == msg::kInterrupted || id == msg::kResetInterrupted;
  }
  PrinterOutcome Interrupted(std::int32_t id) {
    out_.Err(InterruptedText(id));
    return End(0, kExitInterrupted);
  }
  PrinterOutcome Fail(std::int32_t id) {
    result_.Id = id;
    out_.Err(s_.Text(id));
    result_.Status = kExitFailure;
    return result_;
  }
  PrinterOutcome End(std::int32_t id, int status) {
    result_.Id = id;
    result_.Status = status;
    return result_;
  }
  PrinterOutcome EndWith(std::int32_t id) {
    if (IsInterruption(id)) return Interrupted(id);
    return End(id, StatusFor(id));
  }
  // Apply, save and export also store the last-settings file; the command
  // line reports when that failed.
  PrinterOutcome EndAfterSave(std::int32_t id) {
    if (IsInterruption(id)) return Interrupted(id);
    if (msg::IsSuccess(id) && !s_.LastSettingsSaved) {
      out_.Err(u"qxdevset-cli: the last-settings file " + LastSettingsPath(c_.ModulePath, s_.Model().Name) +
               u" could not be written.");
      return End(id, kExitFailure);
    }
    return EndWith(id);
  }

  void ShowSettings() {
    result_.AutoOff = autoOff_.GetText();
    result_.Calibration = position_.GetText();
    out_.Out(u"AutoOff: " + *result_.AutoOff);
    out_.Out(u"Calibration: " + *result_.Calibration);
  }
  void SelectGiven() {
    if (r_.AutoOff) SelectByText(autoOff_, *r_.AutoOff);
    if (r_.Position) SelectByText(position_, *r_.Position);
  }
  // A value given on the command line replaces the printer's; the others
  // must be kept, which only a listed value can be.
  bool Given(const CComboItemTemplate& item) const {
    return (item.Name() == u"AutoOff" && r_.AutoOff) || (item.Name() == u"Calibration" && r_.Position);
  }
  bool PrinterUnlisted() {
    ItemTest unlisted = [this](const CComboItemTemplate& item) {
      return !Given(item) && !PrinterValueListed(item);
    };
    return RefuseUnlisted(out_, page_.GetItems(), unlisted, PrinterValue, u"the printer's current value");
  }

  PrinterOutcome Get() {
    auto id = OnCurrentSettings(s_);
    if (IsInterruption(id)) return Interrupted(id);
    if (id == msg::kCurrentOk) ShowSettings();
    return EndWith(id);
  }

  PrinterOutcome Apply() {
    auto id = RetrieveCurrentSettings(s_);
    if (IsInterruption(id)) return Interrupted(id);
    if (id != msg::kCurrentOk) {
      out_.Err(s_.Text(id));
      return End(id, kExitFailure);
    }
    SelectGiven();
    if (PrinterUnlisted()) return End(0, kExitFailure);
    if (Stopped()) return Interrupted(msg::kInterrupted);
    id = OnApply(s_);
    if (id == msg::kApplyOk) ShowSettings();
    return EndAfterSave(id);
  }

  PrinterOutcome Reset() {
    auto id = OnFactoryReset(s_);
    if (id == msg::kResetOk) ShowSettings();
    return EndWith(id);
  }

  PrinterOutcome Import() {
    GivenPath dialog(*r_.File);
    auto id = OnImport(s_, dialog);
    if (id != msg::kImported) return EndWith(id);
    out_.Out(s_.Text(id));
    ShowSettings();
    if (!r_.Apply) return EndWith(id);
    const std::u16string file = *r_.File;
    ItemText fromFile = [&](const CComboItemTemplate& item) { return FileValue(file, item); };
    if (RefuseUnlisted(out_, page_.GetItems(), ShowsNoEntry, fromFile, file)) return End(id, kExitFailure);
    if (Stopped()) return Interrupted(msg::kInterrupted);
    id = OnApply(s_);
    if (id == msg::kApplyOk) ShowSettings();
    return EndAfterSave(id);
  }

  // save-command, export: start from what the dialog would show.
  PrinterOutcome SaveOrExport() {
    const auto last = LastSettingsPath(c_.ModulePath, s_.Model().Name);
    bool fromLast = false;
    bool fromPrinter = false;
    // The last-settings file is read under its lock, as it is written: a
    // worker for another printer of the model may replace it meanwhile. A
    // lock that cannot be had does not stop the read.
    auto lockLast = [&] { return LockFileFor(last, s_.Host->Clock(), kLastSettingsLockWaitMs); };
    if (r_.Offline) {
      if (ini::FileExists(last)) {
        auto lock = lockLast();
        std::vector<std::int32_t> flags{0};
        ImportSettingsFile(last, s_.Model(), page_.GetItems(), &flags, 1);
        fromLast = true;
      }
    } else {
      auto startup = LoadSettingsAtStartup(s_);
      if (startup.Retrieved == msg::kInterrupted) return Interrupted(startup.Retrieved);
      fromPrinter = startup.Retrieved == msg::kCurrentOk;
      fromLast = !fromPrinter && startup.LastFileFound;
    }
    SelectGiven();
    ItemText lastValue = [&](const CComboItemTemplate& item) { return FileValue(last, item); };
    bool lastUnlisted = false;
    if (fromLast) {
      auto lock = lockLast();
      lastUnlisted = RefuseUnlisted(out_, page_.GetItems(), ShowsNoEntry, lastValue, last);
    }
    if (lastUnlisted || (fromPrinter && PrinterUnlisted())) return End(0, kExitFailure);
    if (Stopped()) return Interrupted(msg::kInterrupted);
    GivenPath dialog(*r_.File);
    auto id = r_.Command == "export" ? OnExport(s_, dialog) : OnSaveCommandFile(s_, dialog);
    if (msg::IsSuccess(id)) {
      out_.Out(s_.Text(id));
      ShowSettings();
    }
    return EndAfterSave(id);
  }

  const ToolContext& c_;
  const JobRequest& r_;
  PrinterOutcome result_;
  KeepingOutput out_;
  OutputView view_;
  MemoryComboBox autoOff_;
  MemoryComboBox position_;
  BasicPage page_{autoOff_, position_};
  Session s_;
};

}  // namespace

std::u16string InterruptedText(std::int32_t id) {
  if (id == msg::kResetInterrupted) {
    return u"qxdevset-cli: interrupted: the factory reset had been sent and the printer completes it; its "
           u"settings were not read back.";
  }
  return u"qxdevset-cli: interrupted: nothing was changed on the printer and no file was written.";
}

bool SelectByText(IComboBox& combo, const std::u16string& text) {
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemText(i) == text) {
      combo.SetCurSel(i);
      return true;
    }
  }
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (qx::text::EqualNoCase(combo.GetItemText(i), text)) {
      combo.SetCurSel(i);
      return true;
    }
  }
  return false;
}

bool SelectGivenValue(IComboBox& shown, IComboBox& english, std::u16string& value) {
  if (SelectByText(shown, value)) return true;
  // The lists of every language hold the same entries in the same order.
  if (english.GetCount() != shown.GetCount() || !SelectByText(english, value)) return false;
  value = shown.GetItemText(english.GetCurSel());
  return SelectByText(shown, value);
}

std::u16string Choices(const IComboBox& combo) {
  std::u16string s;
  for (int i = 0; i < combo.GetCount(); ++i) s += (i == 0 ? u"" : u", ") + combo.GetItemText(i);
  return s;
}

PrinterOutcome RunPrinterJob(const ToolContext& context, const JobRequest& request,
                             const std::u16string& printer, IOutput& output, IProgressRunner& runner) {
  Job job(context, request, printer, output, runner);
  return job.Run();
}

}  // namespace qx::devset::cli
