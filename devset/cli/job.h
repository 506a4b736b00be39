#pragma once
// One printer's part of a run of qxdevset-cli: the command worked through
// the dialog tool's operations on a page of its own, with every message
// going to an output the caller chooses (the console for one printer, a
// record for a report when there are many).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/language.h"
#include "comm/host.h"
#include "ui/operations.h"

namespace qx::devset::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotConfirmed = 3;
inline constexpr int kExitInterrupted = 130;

// Where one printer's messages go.
class IOutput {
 public:
  virtual ~IOutput() = default;
  virtual void Out(const std::u16string& text) = 0;  // results and values
  virtual void Err(const std::u16string& text) = 0;  // failures
};

// What all printers of a run share; read only while they run. The host must
// take calls from several threads at once.
struct ToolContext {
  ModelList Models;
  std::u16string ModulePath;
  std::u16string SettingsFile;
  const StringTable* Strings = nullptr;
  IHost* Host = nullptr;
  // The user's interrupt, for runs whose printer operations stop at their
  // next safe point when asked (CommandSteps::Stop); empty: they run to
  // their end.
  std::function<bool()> Stop;
};

// The command and its arguments, checked beforehand (the value texts are
// entries of the lists; confirmations were given for the whole run).
struct JobRequest {
  std::string Command;                 // get, apply, reset, print-info, save-command, export, import
  std::optional<std::u16string> File;  // the printer's own file (export, save-command) or the imported one
  std::optional<std::u16string> AutoOff;
  std::optional<std::u16string> Position;
  bool Apply = false;    // import --apply
  bool Offline = false;  // save-command, export
};

// The text of a printer's part that an interrupt stopped (id
// msg::kInterrupted or msg::kResetInterrupted).
std::u16string InterruptedText(std::int32_t id);

// How one printer's part ended.
struct PrinterOutcome {
  std::u16string Printer;
  int Status = kExitFailure;                  // the exit status a run on this printer alone gives
  std::int32_t Id = 0;                        // message id of the operation's result (0: none was reached)
  std::optional<std::u16string> AutoOff;      // values shown after the operation
  std::optional<std::u16string> Calibration;  //
  std::optional<std::u16string> File;         // the file written or read
  std::vector<std::u16string> Out;            // what went to IOutput::Out, in order
  std::vector<std::u16string> Errors;         // what went to IOutput::Err, in order
  bool Ok() const { return Status == kExitOk; }
};

// Works `request` on `printer`. Messages go to `output` as they come and are
// also kept in the outcome. `runner` runs the printer operations (a progress
// display, or straight on the calling thread). Confirmations are answered
// with OK: the caller asked them once for the whole run.
PrinterOutcome RunPrinterJob(const ToolContext& context, const JobRequest& request,
                             const std::u16string& printer, IOutput& output, IProgressRunner& runner);

// Runs the operation on the calling thread: the worker of a parallel run
// is already a thread of its own.
class DirectRunner final : public IProgressRunner {
 public:
  std::int32_t Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string&, bool) override {
    return procedure ? procedure->Execute() : 0;
  }
};

// Selects the entry showing `text` (exactly, else ignoring case).
bool SelectByText(IComboBox& combo, const std::u16string& text);
// The entries of a list, separated by ", ".
// Selects `value` in `shown` (the user's language); failing that, the entry
// at the place `value` has in `english` (the same list in English), and
// `value` becomes that entry's text in the user's language.
bool SelectGivenValue(IComboBox& shown, IComboBox& english, std::u16string& value);
std::u16string Choices(const IComboBox& combo);

}  // namespace qx::devset::cli
