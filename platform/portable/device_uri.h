#pragma once
// The printer behind a CUPS device URI, for the portable port library:
//   socket://HOST[:PORT][/...][?...]   AppSocket: TCP to HOST, port 9100 by default
//   usb://MAKE/MODEL[?serial=S&...]   the kernel's USB printer node /dev/usb/lpN
//                                     whose IEEE 1284 device id names that make,
//                                     model and serial number
// Every other scheme is refused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::host {

struct SocketTarget {
  std::string host;  // without brackets
  int port = 9100;
};

struct UsbTarget {
  std::string make;    // percent-decoded
  std::string model;   // percent-decoded
  std::string serial;  // empty: any
};

// The target of a socket:// or usb:// URI; empty optional with `error` set
// for a URI that is malformed or of another scheme.
std::optional<SocketTarget> ParseSocketUri(std::string_view uri, std::string* error);
std::optional<UsbTarget> ParseUsbUri(std::string_view uri, std::string* error);
bool IsUsbUri(std::string_view uri);
bool IsSocketUri(std::string_view uri);

// The value of a key of an IEEE 1284 device id ("MFG:Corvell;MDL:QX-7100;"),
// keys compared without case; empty when absent.
std::string DeviceIdValue(std::string_view deviceId, std::initializer_list<std::string_view> keys);

// Whether a printer with this device id (and USB serial number, used when
// the id has none) is the printer the URI names: make and model equal to the
// id's MFG/MANUFACTURER and MDL/MODEL ignoring letter case (a model that
// begins with the make and a blank is compared without them, as CUPS writes
// such URIs), and, when the URI gives a serial number, that serial number
// equal to the id's SN/SERN/SERIALNUMBER or the USB serial number.
bool UsbPrinterMatches(const UsbTarget& target, std::string_view deviceId, std::string_view usbSerial);

// The device node of the USB printer the URI names, looked up in
// /sys/class/usbmisc/lp*/device/ieee1284_id (node /dev/usb/lpN). Empty
// optional with `error` set when none or more than one printer matches.
std::optional<std::string> FindUsbPrinterNode(const UsbTarget& target, std::string_view uri,
                                              std::string* error);

}  // namespace qx::host
