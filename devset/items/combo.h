#pragma once
// A drop-down list as the setting items see it: a real Windows combo box on
// the dialog, an in-memory one for the command line and in tests.
#include <string>
#include <vector>

namespace qx::devset {

class IComboBox {
 public:
  virtual ~IComboBox() = default;
  // CB_ADDSTRING (the lists are not sorted: appended at the end).
  virtual void AddString(const std::u16string& text) = 0;
  // CB_GETCURSEL: selected index, -1 without a selection.
  virtual int GetCurSel() const = 0;
  // CB_SETCURSEL: an index outside the list clears the selection.
  virtual void SetCurSel(int index) = 0;
  virtual int GetCount() const = 0;
  // Text of the selected entry ("" without a selection).
  virtual std::u16string GetText() const = 0;
  // Text of entry `index` ("" outside the list).
  virtual std::u16string GetItemText(int index) const = 0;
  // Removes every entry (CB_RESETCONTENT).
  virtual void ResetContent() = 0;
  // Repaint with erasing (no effect off screen).
  virtual void Invalidate() {}
};

// A drop-down list held in memory.
class MemoryComboBox final : public IComboBox {
 public:
  void AddString(const std::u16string& text) override { entries_.push_back(text); }
  int GetCurSel() const override { return selection_; }
  void SetCurSel(int index) override { selection_ = (index >= 0 && index < GetCount()) ? index : -1; }
  int GetCount() const override { return static_cast<int>(entries_.size()); }
  std::u16string GetText() const override { return selection_ < 0 ? std::u16string() : entries_[selection_]; }
  std::u16string GetItemText(int index) const override {
    return (index >= 0 && index < GetCount()) ? entries_[index] : std::u16string();
  }
  void ResetContent() override {
    entries_.clear();
    selection_ = -1;
  }
  const std::vector<std::u16string>& Entries() const { return entries_; }
  // Selects the entry with exactly this text; false when there is none.
  bool SelectText(const std::u16string& text) {
    for (int i = 0; i < GetCount(); ++i) {
      if (entries_[i] == text) {
        selection_ = i;
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::u16string> entries_;
  int selection_ = -1;
};

}  // namespace qx::devset
