// Arbitrary bytes as the texts the portable platform reads from the system:
// a mountinfo table, device URIs, an IEEE 1284 device id, locale names and
// udev database records. The input is split at the first two NUL bytes:
// mountinfo, URI, device id; each piece is also tried as a locale name and as
// a udev record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../portable/device_uri.h"
#include "../portable/mounts.h"
#include "../portable/system_locale.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string_view pieces[3];
  for (auto& piece : pieces) {
    auto nul = all.find('\0');
    piece = all.substr(0, nul);
    all = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);
  }
  for (const auto& m : qx::host::DriveMounts(pieces[0])) {
    if (m.device.empty()) __builtin_trap();
  }
  std::string error;
  qx::host::ParseSocketUri(pieces[1], &error);
  if (auto usb = qx::host::ParseUsbUri(pieces[1], &error)) {
    qx::host::UsbPrinterMatches(*usb, pieces[2], pieces[0]);
  }
  qx::host::DeviceIdValue(pieces[2], {"MFG", "MDL", "SN"});
  for (const auto& piece : pieces) {
    qx::host::FactsOfLocale(piece);
    if (auto label = qx::host::UdevVolumeLabel(piece); label && label->size() > piece.size())
      __builtin_trap();
  }
  return 0;
}
