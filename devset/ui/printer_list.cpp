/*
 * Keeps the drop-down list, the session's printer and its current model in step. Start selects the
 * session's printer, and SelectionChanged then carries the user's choice back into the session.
 */
#include "ui/printer_list.h"

#include "comm/discovery.h"
#include "comm/message_ids.h"
#include "qx/platform/ascii_text.h"

namespace qx::devset {

// An entry shorter than `name` cannot match, and an empty `name` matches entry 0 of a list that
// has entries.
int FindPrinterEntry(const IComboBox& list, const std::u16string& name) {
  const std::u16string prefix = qx::text::Lower(name);
  for (int i = 0; i < list.GetCount(); ++i) {
    if (qx::text::Lower(list.GetItemText(i)).compare(0, prefix.size(), prefix) == 0) return i;
  }
  return -1;
}

void PrinterList::Fill() {
  std::vector<std::u16string> names;
  names.reserve(s_.Models.size());
  for (const auto& m : s_.Models) names.push_back(m.Name);
  FillPrinterList(*s_.Host, list_, names);
}

void PrinterList::ShowNoCompatiblePrinter() {
  if (s_.View != nullptr)
    s_.View->Show(s_.Text(msg::kNoCompatiblePrinter), MessageIcon::Error, MessageButtons::Ok);
}

bool PrinterList::Start() {
  Fill();
  int entry = FindPrinterEntry(list_, s_.PrinterName);
  if (entry < 0) {
    ShowNoCompatiblePrinter();
    return false;
  }
  list_.SetCurSel(entry);
  auto model = FindModelIndex(s_, s_.PrinterName);
  if (!model) {
    ShowNoCompatiblePrinter();
    return false;
  }
  s_.CurrentModel = *model;
  return true;
}

void PrinterList::SelectionChanged(const std::function<void()>& buildPages) {
  std::u16string text = list_.GetText();
  // On the first call the session is left alone, as Start has already set its printer and model.
  if (shown_.empty()) {
    if (buildPages) buildPages();
    shown_ = text;
  }
  if (text == shown_) return;
  // Stored before the model is looked up, so picking the same unsupported printer again returns
  // above without a second message.
  shown_ = text;
  s_.PrinterName = text;
  if (auto model = FindModelIndex(s_, text)) {
    s_.CurrentModel = *model;
  } else {
    ShowNoCompatiblePrinter();
  }
}

bool PrinterList::DroppingDown() {
  list_.ResetContent();
  Fill();
  if (list_.GetCount() == 0) {
    ShowNoCompatiblePrinter();
    return false;
  }
  int entry = FindPrinterEntry(list_, s_.PrinterName);
  list_.SetCurSel(entry < 0 ? 0 : entry);
  return true;
}

}  // namespace qx::devset
