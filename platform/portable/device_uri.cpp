/*
 * Turns a device URI into something that can be opened: a host and port for socket URIs, or a
 * device node for usb URIs. A usb URI is first parsed into a UsbTarget, which FindUsbPrinterNode
 * compares through UsbPrinterMatches with the device id of each printer node the kernel lists. The
 * parsers and the search report failure as an empty optional and, when `error` is not null, a
 * sentence that quotes the URI.
 */
#include "device_uri.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "host.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/files.h"
#include "qx/platform/number_scan.h"

namespace qx::host {
namespace {

bool HasScheme(std::string_view uri, std::string_view scheme) {
  return uri.size() >= scheme.size() + 3 && qx::text::EqualNoCase(uri.substr(0, scheme.size()), scheme) &&
         uri.substr(scheme.size(), 3) == "://";
}

// Decodes %XX escapes, so "QX%2D7100" gives "QX-7100" (2 * 16 + 13 = 45, the code of '-'). An
// escape that is cut short or not hexadecimal makes the whole text invalid.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = qx::text::HexDigit(text[i + 1]), lo = qx::text::HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    char c = static_cast<char>(hi * 16 + lo);
    // A zero byte would end the text early wherever it is used as a C string, so %00 is refused.
    if (c == '\0') return std::nullopt;
    out += c;
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

// Line breaks are trimmed too, because sysfs values end with one.
std::string Trim(std::string_view text) { return std::string(qx::text::Trim(text, " \t\n\r")); }

std::optional<std::string> ReadText(const std::string& path) {
  auto bytes = ReadWholeFile(path, 4096);
  if (!bytes) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

}  // namespace

bool IsUsbUri(std::string_view uri) { return HasScheme(uri, "usb"); }
bool IsSocketUri(std::string_view uri) { return HasScheme(uri, "socket"); }

std::optional<SocketTarget> ParseSocketUri(std::string_view uri, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<SocketTarget> {
    if (error != nullptr) *error = "the device URI " + std::string(uri) + " " + why;
    return std::nullopt;
  };
  if (!IsSocketUri(uri)) return fail("is not a socket:// URI");
  std::string_view rest = uri.substr(9);
  // Drops path, query and fragment, leaving "printer:9101" of "printer:9101/queue?x=1". Without
  // any of them, npos keeps the whole text.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  SocketTarget target;
  std::string_view portText;
  // An IPv6 address contains colons itself, so it stands in brackets and the port is looked for
  // only after the closing one.
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string_view::npos) return fail("has no closing bracket after its address");
    target.host = std::string(rest.substr(1, close - 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("has text after its address");
      portText = after.substr(1);
      if (portText.empty()) return fail("has an empty port number");
    }
  } else {
    auto colon = rest.find(':');
    target.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = rest.substr(colon + 1);
      if (portText.empty()) return fail("has an empty port number");
    }
  }
  // An '@' would mean user information before the host, which is refused rather than taken as part
  // of the name.
  if (target.host.empty() || target.host.find('@') != std::string::npos) return fail("names no host");
  // An empty text here means that no colon was given, as a colon without digits has failed above;
  // the default port then stays.
  if (!portText.empty()) {
    const PortNumber port = ParsePortNumber(portText);
    if (port.fault == PortNumber::Fault::kNotANumber) return fail("has a port that is not a number");
    if (port.fault == PortNumber::Fault::kOutOfRange) return fail("has a port outside 1-65535");
    target.port = port.value;
  }
  return target;
}

std::optional<UsbTarget> ParseUsbUri(std::string_view uri, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<UsbTarget> {
    if (error != nullptr) *error = "the device URI " + std::string(uri) + " " + why;
    return std::nullopt;
  };
  if (!IsUsbUri(uri)) return fail("is not a usb:// URI");
  std::string_view rest = uri.substr(6);
  std::string_view query;
  // The query is split off before the slash is looked for, so a slash inside a query value cannot
  // be taken for the one between make and model.
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("names no model (usb://MAKE/MODEL)");
  // Decoded only after the split, so an escaped slash (%2F) in the make stays part of it. The
  // model keeps any further slashes.
  auto make = PercentDecode(rest.substr(0, slash));
  auto model = PercentDecode(rest.substr(slash + 1));
  if (!make || !model) return fail("has a bad %-escape");
  UsbTarget target;
  target.make = *make;
  target.model = *model;
  if (target.make.empty() || target.model.empty()) return fail("names no make or no model");
  // Goes through the pairs between '&' signs and ignores keys other than "serial", which must be
  // in lower case. If it is repeated the last one counts, and an empty value means any serial
  // number.
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.rfind("serial=", 0) == 0) {
      auto serial = PercentDecode(pair.substr(7));
      if (!serial) return fail("has a bad %-escape");
      target.serial = *serial;
    }
  }
  return target;
}

// The first pair in the id's own order whose key is among `keys` decides, even if its value is
// empty; the order of `keys` gives no preference. The value runs from the first colon, so it may
// contain more colons.
std::string DeviceIdValue(std::string_view deviceId, std::initializer_list<std::string_view> keys) {
  while (!deviceId.empty()) {
    auto semi = deviceId.find(';');
    std::string_view pair = deviceId.substr(0, semi);
    deviceId = semi == std::string_view::npos ? std::string_view() : deviceId.substr(semi + 1);
    auto colon = pair.find(':');
    if (colon == std::string_view::npos) continue;
    std::string key = Trim(pair.substr(0, colon));
    for (auto wanted : keys) {
      if (qx::text::EqualNoCase(key, wanted)) return Trim(pair.substr(colon + 1));
    }
  }
  return "";
}

bool UsbPrinterMatches(const UsbTarget& target, std::string_view deviceId, std::string_view usbSerial) {
  std::string make = DeviceIdValue(deviceId, {"MFG", "MANUFACTURER"});
  std::string model = DeviceIdValue(deviceId, {"MDL", "MODEL"});
  if (make.empty() || model.empty()) return false;
  // With make "Corvell" and model "Corvell QX-7100", the first 7 characters match, index 7 is a
  // blank, and "QX-7100" remains. The size test makes sure that something is left after the blank.
  if (model.size() > make.size() + 1 && qx::text::EqualNoCase(model.substr(0, make.size()), make) &&
      model[make.size()] == ' ') {
    model = model.substr(make.size() + 1);
  }
  if (!qx::text::EqualNoCase(make, target.make) || !qx::text::EqualNoCase(model, target.model)) return false;
  if (target.serial.empty()) return true;
  std::string serial = DeviceIdValue(deviceId, {"SN", "SERN", "SERIALNUMBER"});
  if (serial.empty()) serial = Trim(usbSerial);
  // Unlike make and model, serial numbers are compared with letter case.
  return serial == target.serial;
}

std::optional<std::string> FindUsbPrinterNode(const UsbTarget& target, std::string_view uri,
                                              std::string* error) {
  std::string classDir = SystemPath("/sys/class/usbmisc");
  std::vector<std::string> matches;
  // A folder that cannot be opened counts as no printers and ends in the "no USB printer matches"
  // message. The unique_ptr closes it on every way out.
  if (std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(classDir.c_str()), ::closedir); dir) {
    while (dirent* entry = ::readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name.rfind("lp", 0) != 0) continue;
      std::string device = classDir;
      device.append("/").append(name).append("/device");
      auto id = ReadText(device + "/ieee1284_id");
      if (!id) continue;
      // The "device" link leads to the USB interface; the serial number belongs to the USB device
      // one level above it. A missing one is passed on as empty.
      auto serial = ReadText(device + "/../serial");
      if (UsbPrinterMatches(target, *id, serial.value_or(""))) matches.push_back(name);
    }
  }
  std::sort(matches.begin(), matches.end());
  // Only a single match is accepted: with two printers of the same model, picking one could send
  // the job to the wrong device.
  if (matches.size() == 1) return SystemPath("/dev/usb/" + matches.front());
  if (error != nullptr) {
    *error = matches.empty()
                 ? "no USB printer matches the device URI " + std::string(uri) +
                       " (is it connected and switched on, and is the kernel's usblp driver loaded?)"
                 : std::to_string(matches.size()) + " USB printers match the device URI " + std::string(uri) +
                       "; give the printer's serial number in it (?serial=...)";
  }
  return std::nullopt;
}

}  // namespace qx::host
