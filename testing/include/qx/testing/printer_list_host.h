#pragma once
// A host of the settings tool that has printers and nothing else: the
// spooler lists `printers`, the registry holds no values, there are no
// drives, and the user is an administrator. The port library and the clock
// are those of the host built on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm/host.h"

namespace qx::devset::test {

class PrinterListHost : public IHost {
 public:
  std::optional<std::vector<PrinterInfo>> EnumeratePrinters() override { return printers; }
  std::optional<PrinterInfo> GetPrinter(const std::u16string& name) override {
    for (const auto& p : printers) {
      if (p.name == name) return p;
    }
    return std::nullopt;
  }
  std::optional<std::u16string> ReadMachineString(const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::uint32_t LogicalDriveMask() override { return 0; }
  DriveType GetDriveKind(const std::u16string&) override { return DriveType::Unknown; }
  std::optional<std::u16string> GetVolumeLabel(const std::u16string&) override { return std::nullopt; }
  bool IsAdministrator() override { return true; }

  std::vector<PrinterInfo> printers;  // in the spooler's order
};

}  // namespace qx::devset::test
