#pragma once
// The settings page "Basic": the auto power-off item on the first drop-down
// list and the print position item on the second, in this order.
#include <memory>
#include <utility>
#include <vector>

#include "app/language.h"
#include "items/item.h"

namespace qx::devset {

class BasicPage {
 public:
  // The controls stay owned by the caller (the dialog or the command line).
  BasicPage(IComboBox& autoOff, IComboBox& calibration);

  // Fills the controls with the items' texts and selects the defaults.
  void Fill(const StringTable& strings);
  // Prepares every item with its control and returns the items in page order.
  ItemList GetItems();

  const std::vector<std::pair<IComboBox*, std::shared_ptr<CComboItemTemplate>>>& Bindings() const {
    return bindings_;
  }

 private:
  std::vector<std::pair<IComboBox*, std::shared_ptr<CComboItemTemplate>>> bindings_;
};

}  // namespace qx::devset
