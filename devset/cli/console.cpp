#include "cli/console.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "app/text.h"
#include "cli/terminal.h"
#include "qx/platform/program_io.h"
#include "qx/platform/utf8.h"

namespace qx::devset::cli {

// A failed write to the standard output stays in the stream's error flag,
// which main checks before it exits (OutputFailed); messages to the standard
// error have nowhere else to go.
// UTF-8 to files and pipes; a Windows console is written in UTF-16.
void PrintOut(const std::u16string& text) {
  (void)WriteOutput(stdout, Utf16ToUtf8(text) + "\n");
  (void)std::fflush(stdout);
}

void PrintErr(const std::u16string& text) {
  (void)WriteOutput(stderr, Utf16ToUtf8(text) + "\n");
  (void)std::fflush(stderr);
}

bool OutputFailed() { return std::fflush(stdout) != 0 || std::ferror(stdout) != 0; }

MessageAnswer ConsoleView::Show(const std::u16string& text, MessageIcon icon, MessageButtons buttons) {
  if (buttons == MessageButtons::OkCancel) {
    if (assumeYes_) return MessageAnswer::Ok;
    if (!StdinIsTerminal()) {
      PrintErr(text);
      PrintErr(u"Confirmation is needed: nothing was sent. Run again with --yes to confirm.");
      confirmationNeeded_ = true;
      return MessageAnswer::Cancel;
    }
    (void)WriteOutput(stderr, Utf16ToUtf8(text) + "\n[y/N] ");
    (void)std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) return MessageAnswer::Cancel;
    return (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes")
               ? MessageAnswer::Ok
               : MessageAnswer::Cancel;
  }
  if (icon == MessageIcon::Information) {
    PrintOut(text);
  } else {
    PrintErr(text);
  }
  return MessageAnswer::Ok;
}

std::int32_t ConsoleProgress::Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                                  bool) {
  if (!procedure) return 0;
  std::atomic<bool> done{false};
  std::int32_t result = 0;
  // A fault of the operation is carried to the caller rather than ending
  // the process on the worker thread.
  std::exception_ptr fault;
  std::thread worker([&] {
    try {
      result = procedure->Execute();
    } catch (...) {
      fault = std::current_exception();
    }
    done = true;
  });
  if (StderrIsTerminal()) {
    const std::string label = Utf16ToUtf8(text);
    int position = 0;
    while (!done) {
      std::string bar(20, ' ');
      for (int i = 0; i < 20; ++i) bar[i] = (i <= position % 20) ? '=' : ' ';
      (void)PrintOutput(stderr, "\r%s [%s] %d s ", label.c_str(), bar.c_str(), position / 10);
      (void)std::fflush(stderr);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ++position;
    }
    std::fprintf(stderr, "\r%s\r", std::string(label.size() + 32, ' ').c_str());
    (void)std::fflush(stderr);
  }
  worker.join();
  if (fault) std::rethrow_exception(fault);
  return result;
}

}  // namespace qx::devset::cli
