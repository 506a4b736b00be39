// Arbitrary bytes as the host description, then every question the portable
// platform answers from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../portable/host.h"
#include "qx/platform/locale.h"
#include "qx/platform/registry.h"
#include "qx/platform/rights.h"
#include "qx/platform/spooler.h"
#include "qx/platform/system_info.h"
#include "qx/platform/volumes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qx::host::Use(qx::profile::Document::Parse(std::string_view(reinterpret_cast<const char*>(data), size)));
  auto printers = qx::EnumerateLocalPrinters();
  if (printers) {
    // Opening looks through every printer: a few are enough here.
    for (std::size_t i = 0; i < printers->size() && i < 4; ++i) qx::GetPrinterInfo((*printers)[i].name);
  }
  std::uint32_t mask = qx::LogicalDriveMask();
  // A few drives are enough, as for the printers.
  for (int i = 0, seen = 0; i < 26 && seen < 4; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    ++seen;
    std::u16string root = {static_cast<char16_t>(u'A' + i), u':', u'\\'};
    qx::GetDriveKind(root);
    qx::GetVolumeLabel(root);
  }
  qx::ReadMachineString(u"SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100", u"ModelID");
  qx::UserLocaleAbbreviation();
  qx::SystemLocaleAbbreviation();
  qx::DesktopIsRightToLeft();
  qx::IsUserAdministrator();
  qx::AnsiCodePage();
  return 0;
}
