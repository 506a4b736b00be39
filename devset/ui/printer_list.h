#pragma once
// The main dialog's printer list: which entry is chosen when the dialog
// opens and each time the list is opened, which model a chosen printer has,
// and when the dialog has to say that no compatible printer is installed and
// close. The dialog hands in its drop-down list and reacts to the answers;
// the message boxes go through the session's view.
#include <functional>
#include <string>

#include "items/combo.h"
#include "ui/operations.h"

namespace qx::devset {

// Index of the first entry that begins with `name`, ignoring case; -1 when
// none does.
int FindPrinterEntry(const IComboBox& list, const std::u16string& name);

class PrinterList {
 public:
  PrinterList(Session& session, IComboBox& list) : s_(session), list_(list) {}

  // The dialog's initialisation: fills the list with the printers of the
  // models' drivers, selects the session's printer and takes its model as
  // the current one. False when the printer is not in the list or its
  // driver is no model's: message 5003 has been shown and the dialog closes
  // with result 0.
  bool Start();

  // The user picked an entry. `buildPages` runs the first time (when no
  // printer was shown yet). Another printer becomes the session's printer;
  // its model becomes the current one, or, when its driver is no model's,
  // message 5003 is shown and the current model stays.
  void SelectionChanged(const std::function<void()>& buildPages);

  // The list is about to open: it is filled again and the session's printer
  // (or entry 0) selected; the session's printer does not change. False when
  // the list is empty: message 5003 has been shown and the dialog closes
  // with result 0.
  bool DroppingDown();

  // The printer the page was last built or switched for.
  const std::u16string& ShownPrinter() const { return shown_; }

 private:
  void Fill();
  void ShowNoCompatiblePrinter();

  Session& s_;
  IComboBox& list_;
  std::u16string shown_;
};

}  // namespace qx::devset
