#pragma once
// The views of the command line: messages on the console, confirmations
// asked on the terminal, progress while a printer operation runs, and the
// file "dialogs" answered by the path given on the command line.
#include <optional>
#include <string>

#include "ui/operations.h"

namespace qx::devset::cli {

class ConsoleView final : public IMessageView {
 public:
  explicit ConsoleView(bool assumeYes) : assumeYes_(assumeYes) {}
  MessageAnswer Show(const std::u16string& text, MessageIcon icon, MessageButtons buttons) override;
  // A confirmation was refused because no terminal could answer it.
  bool ConfirmationNeeded() const { return confirmationNeeded_; }

 private:
  bool assumeYes_;
  bool confirmationNeeded_ = false;
};

// Runs the procedure on a worker thread; on a terminal, shows the progress
// text with a moving bar on standard error until it ends.
class ConsoleProgress final : public IProgressRunner {
 public:
  std::int32_t Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                   bool withParent) override;
};

class GivenPath final : public IFileDialog {
 public:
  explicit GivenPath(std::u16string path) : path_(std::move(path)) {}
  std::optional<std::u16string> AskSave(const std::u16string&, const std::u16string&,
                                        const std::u16string&) override {
    return path_;
  }
  std::optional<std::u16string> AskOpen(const std::u16string&, const std::u16string&) override {
    return path_;
  }

 private:
  std::u16string path_;
};

void PrintOut(const std::u16string& text);
void PrintErr(const std::u16string& text);
// True when the standard output could not take all that was printed to it.
bool OutputFailed();

}  // namespace qx::devset::cli
