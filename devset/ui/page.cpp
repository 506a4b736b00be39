/*
 * Pairs each drop-down list with its settings item; the order of the pairs made in the constructor
 * is the page order.
 */
#include "ui/page.h"

namespace qx::devset {

BasicPage::BasicPage(IComboBox& autoOff, IComboBox& calibration) {
  bindings_.emplace_back(&autoOff, std::make_shared<CItemAutoOff>(&autoOff));
  bindings_.emplace_back(&calibration, std::make_shared<CItemCalibration>(&calibration));
}

void BasicPage::Fill(const StringTable& strings) {
  std::vector<std::pair<IComboBox*, CComboItemTemplate*>> entries;
  for (const auto& [control, item] : bindings_) entries.emplace_back(control, item.get());
  FillItemControls(entries, strings);
}

ItemList BasicPage::GetItems() {
  ItemList items;
  for (const auto& [control, item] : bindings_) {
    item->Prepare(control);
    // Ownership is shared with the page, so repeated calls return the same item objects.
    items.push_back(item);
  }
  return items;
}

}  // namespace qx::devset
