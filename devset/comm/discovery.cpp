/*
 * Answers questions about printers from what the host reports: the kind of a port, a printer's
 * driver and port, the list to offer the user, and the drives a printer shows up as. The functions
 * keep no state and ask the host anew on each call. A host query that fails comes back as false or
 * nullopt, or, for a drive label, drops that drive.
 */
#include "comm/discovery.h"

#include "qx/platform/ascii_text.h"

namespace qx::devset {

// Only the start of the name counts, in either case: "USB001" gives Usb, "com3:" gives Serial and
// "LPT1:" gives None.
PortKind PortKindOf(const std::u16string& portName) {
  // "USB..." also covers usb:// device URIs; the port library reaches
  // AppSocket printers (socket:// URIs) the same way.
  if (qx::text::StartsWithNoCase(portName, u"USB") || qx::text::StartsWithNoCase(portName, u"socket://"))
    return PortKind::Usb;
  if (qx::text::StartsWithNoCase(portName, u"COM")) return PortKind::Serial;
  return PortKind::None;
}

bool IsAdministrator(IHost& host) { return host.IsAdministrator(); }

bool PrinterExists(IHost& host, const std::u16string& name) {
  auto printers = host.EnumeratePrinters();
  if (!printers) return false;
  for (const auto& p : *printers) {
    if (p.name == name) return true;
  }
  return false;
}

std::optional<std::u16string> GetPrinterDriverName(IHost& host, const std::u16string& name) {
  auto info = host.GetPrinter(name);
  // A name of 259 characters still passes; one of 260 is treated like a failed query.
  if (!info || info->driverName.size() >= kNameBuffer) return std::nullopt;
  return info->driverName;
}

std::optional<std::u16string> GetPrinterPortName(IHost& host, const std::u16string& name) {
  auto info = host.GetPrinter(name);
  if (!info) return std::nullopt;
  return info->portName;
}

bool FillPrinterList(IHost& host, IComboBox& control, const std::vector<std::u16string>& driverNames) {
  if (driverNames.empty()) return false;
  auto printers = host.EnumeratePrinters();
  if (!printers) return false;
  bool added = false;
  std::optional<std::u16string> preferred;
  for (const auto& p : *printers) {
    for (const auto& driver : driverNames) {
      if (p.driverName != driver) continue;
      control.AddString(p.name);
      added = true;
      // Comparison is by character code, so "Z" comes before "a". Printers set to work offline are
      // listed but never preferred.
      if ((p.attributes & kPrinterAttributeWorkOffline) == 0 && (!preferred || p.name < *preferred)) {
        preferred = p.name;
      }
    }
  }
  if (!added) return false;
  // Entry 0 is the fallback when all the added printers are offline or the preferred name is not
  // found below.
  control.SetCurSel(0);
  if (preferred) {
    // The entry is found by its text, not by counting additions, so its position in the control
    // does not matter.
    for (int i = 0; i < control.GetCount(); ++i) {
      if (qx::text::EqualNoCase(control.GetItemText(i), *preferred)) {
        control.SetCurSel(i);
        break;
      }
    }
  }
  return true;
}

bool ReadModelId(IHost& host, const std::u16string& keyPath, std::u16string& out) {
  auto value = host.ReadMachineString(keyPath, u"ModelID");
  if (!value || value->size() >= kNameBuffer) return false;
  out = *value;
  return true;
}

std::vector<std::u16string> LocalDrives::FindPrinterDrives(const ModelInfo& model) {
  model_ = model;
  std::vector<std::u16string> roots;
  std::uint32_t mask = host_.LogicalDriveMask();
  for (int bit = 0; bit < 26; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    // Bit 0 stands for A, so bit 4 gives "E:\".
    std::u16string root{static_cast<char16_t>(u'A' + bit), u':', u'\\'};
    if (host_.GetDriveKind(root) != DriveType::Removable) continue;
    auto label = host_.GetVolumeLabel(root);
    if (!label) continue;
    std::u16string l = label->size() >= kNameBuffer ? label->substr(0, kNameBuffer - 1) : *label;
    const auto& name = model_.Name;
    // A label longer than the name cannot be its ending, and without this test the subtraction
    // below would wrap around. For a model named "AB-700", the labels "700" and "b-700" both
    // match.
    if (l.size() > name.size()) continue;
    if (qx::text::EqualNoCase(l, std::u16string_view(name).substr(name.size() - l.size())))
      roots.push_back(root);
  }
  return roots;
}

}  // namespace qx::devset
