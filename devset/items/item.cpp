/*
 * Turns the selection of a drop-down control into printer commands, and printer replies or stored
 * settings back into a selection. Prepare must run first, since Apply, Retrieve and WriteCommand
 * use the bytes it built. Retrieve and ImportFrom leave the control alone and record an index in
 * SetCurSel; UpdateControl carries it to the control, where the next Prepare picks it up. Control
 * entries, parameters and stored indexes must therefore share one order.
 */
#include "items/item.h"

#include <algorithm>
#include <cstdio>

#include "app/ini.h"
#include "app/text.h"
#include "qx/platform/utf8.h"

namespace qx::devset {

// A value the list lacks gives the default's index, so the result alone does not show a match: for
// auto-off, 24 gives 3 and 5 gives 0.
int ItemParameterListTemplate::FindIndex(std::uint8_t value) const {
  const auto& params = GetParameters();
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].Value == value) return static_cast<int>(i);
  }
  return DefaultIndex();
}

int ItemParameterListTemplate::DefaultIndex() const {
  const auto& params = GetParameters();
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].IsDefault) return static_cast<int>(i);
  }
  return 0;
}

std::vector<std::u16string> ItemParameterListTemplate::GetTexts(const StringTable& strings) const {
  std::vector<std::u16string> texts;
  for (const auto& p : GetParameters()) texts.push_back(strings.Load(p.TextId));
  return texts;
}

void CComboItemTemplate::Prepare(IComboBox* control) {
  Combo = control;
  const auto params = ParamList->GetParameters();
  // With no parameters the new control stays bound, but SelectParam and both commands keep their
  // earlier contents.
  if (params.empty()) return;
  int index = Combo != nullptr ? Combo->GetCurSel() : -1;
  // A control without a selection (or one outside the list) sends the
  // item's default entry.
  if (index < 0 || static_cast<std::size_t>(index) >= params.size()) index = ParamList->DefaultIndex();
  SelectParam = params[static_cast<std::size_t>(index)].Value;

  auto apply = GetApplyCmdTemplate();
  ApplyCmd.fill(0);
  ApplyCmdSize = 0;
  if (!apply.empty() && apply.size() <= kCommandCapacity) {
    // The template's last byte is a placeholder for the chosen value: entry 2 of the auto-off list
    // has value 12, so that command ends in 0x0C. An empty or oversized template leaves the size
    // at 0.
    apply.back() = SelectParam;
    std::copy(apply.begin(), apply.end(), ApplyCmd.begin());
    ApplyCmdSize = static_cast<std::int32_t>(apply.size());
  }
  auto get = GetGetCmdTemplate();
  GetCmd.fill(0);
  GetCmdSize = 0;
  if (get.size() <= kCommandCapacity) {
    std::copy(get.begin(), get.end(), GetCmd.begin());
    GetCmdSize = static_cast<std::int32_t>(get.size());
  }
}

int CComboItemTemplate::Apply(std::shared_ptr<CPort> port) {
  if (!port) return 0;
  return port->Write(ApplyCmd.data(), ApplyCmdSize);
}

int CComboItemTemplate::Retrieve(std::shared_ptr<CPort> port) {
  if (!port) return 0;
  // Checked before anything is sent: the reply must fit the buffer and the 1-based ValuePosition
  // must lie inside it. Position 31 reads reply[30].
  if (ResponseLength <= 0 || ResponseLength > kPortBufferSize || ValuePosition < 1 ||
      ValuePosition > ResponseLength) {
    return 0;
  }
  if (port->Write(GetCmd.data(), GetCmdSize) == 0) return 0;
  std::array<std::uint8_t, kPortBufferSize> reply{};
  if (port->Read(reply.data(), ResponseLength) == 0) return 0;
  CurrentParam = reply[static_cast<std::size_t>(ValuePosition - 1)];
  // IsApplied compares values, not indexes, so a value outside the list stays in CurrentParam
  // although the index falls back to the default.
  SetCurSel = ParamList->FindIndex(CurrentParam);
  return 1;
}

int CComboItemTemplate::WriteCommand(IOutputFile& file) {
  // Counts as success, so a skipped item does not look like a failed write.
  if (!IsCommandFileItem()) return 1;
  return file.Write(ApplyCmd.data(), static_cast<std::size_t>(ApplyCmdSize)) ? 1 : 0;
}

int CComboItemTemplate::Export(const std::u16string& path) {
  if (path.empty()) return 0;
  int index = Combo != nullptr ? Combo->GetCurSel() : -1;
  // Stores the list position, not the printer's value: auto-off value 12 is saved as 2.
  return ini::WriteString(path, u"Settings", ItemName, DecimalText(index)) ? 1 : 0;
}

int CComboItemTemplate::Import(const std::u16string& path) {
  if (path.empty()) return 0;
  auto file = ini::Load(path);
  return file ? ImportFrom(*file) : 0;
}

int CComboItemTemplate::ImportFrom(const profile::Document& file) {
  std::uint32_t value = ini::GetInt(file, u"Settings", ItemName, 255);
  // 255 is also the fallback for a missing key, and SetCurSel then keeps its old value.
  if (value == 255) return 0;
  SetCurSel = static_cast<std::int32_t>(value);
  return 1;
}

void CComboItemTemplate::UpdateControl() {
  if (Combo == nullptr) return;
  Combo->SetCurSel(SetCurSel);
  Combo->Invalidate();
}

int CComboItemTemplate::Dump(IOutputFile& file) {
  auto hex = [](const std::uint8_t* bytes, std::int32_t n) {
    std::string s;
    char buf[8];
    for (std::int32_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%X ", bytes[i]);
      s += buf;
    }
    return s;
  };
  std::string text =
      "ItemName:" + Utf16ToUtf8(ItemName) + "===========\nApplyCmd:" + hex(ApplyCmd.data(), ApplyCmdSize) +
      "\nSize:" + std::to_string(ApplyCmdSize) + "\nGetCmd:" + hex(GetCmd.data(), GetCmdSize) +
      "\nSize:" + std::to_string(GetCmdSize) +
      "\nSelectedString:" + ToAnsi(Combo != nullptr ? Combo->GetText() : std::u16string()) +
      "\nSelectParam:" + std::to_string(SelectParam) + "\nCurrentParam:" + std::to_string(CurrentParam) +
      "\nSetCurSel:" + std::to_string(SetCurSel) + "\n";
  return file.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) ? 1 : 0;
}

ItemAutoOffParamList::ItemAutoOffParamList()
    : params_{{0, 1010, true},   {6, 1016, false},  {12, 1017, false},
              {24, 1018, false}, {48, 1019, false}, {72, 1020, false}} {}

// Values run downward, so index and value differ: value 1 sits at index 3. Reordering would change
// what the indexes in saved settings files mean.
ItemCalibrationParamList::ItemCalibrationParamList()
    : params_{{4, 1048, false}, {3, 1047, false}, {2, 1046, true}, {1, 1045, false}, {0, 1044, false}} {}

CItemAutoOff::CItemAutoOff(IComboBox* combo) : CComboItemTemplate(combo) {
  ParamList = std::make_shared<ItemAutoOffParamList>();
  ApplyTemplate = {0x1B, 0x69, 0x55, 0x41, 0x00, 0x00};
  GetTemplate = {0x1B, 0x69, 0x55, 0x41, 0x01};
  ResponseLength = 32;
  ValuePosition = 31;
  ItemName = u"AutoOff";
}

CItemCalibration::CItemCalibration(IComboBox* combo) : CComboItemTemplate(combo) {
  ParamList = std::make_shared<ItemCalibrationParamList>();
  ApplyTemplate = {0x1B, 0x69, 0x55, 0x6D, 0x00, 0x00};
  GetTemplate = {0x1B, 0x69, 0x55, 0x6D, 0x01};
  ResponseLength = 1;
  ValuePosition = 1;
  ItemName = u"Calibration";
}

void FillItemControls(const std::vector<std::pair<IComboBox*, CComboItemTemplate*>>& entries,
                      const StringTable& strings) {
  for (const auto& [control, item] : entries) {
    if (control == nullptr || item == nullptr) continue;
    // Texts are appended in parameter order, so the control must start empty for its indexes to
    // match the parameters in Prepare.
    for (const auto& text : item->Parameters().GetTexts(strings)) control->AddString(text);
    control->SetCurSel(item->Parameters().DefaultIndex());
  }
}

}  // namespace qx::devset
