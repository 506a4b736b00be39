/*
 * Turns the kernel's mount table into lettered drives and answers what kind of drive a mount is
 * and what its volume is called. SystemDrives reads the table, DriveMounts parses it and letters
 * follow in table order. KindOfMount and VolumeLabelOf then use a mount's majorMinor as the key
 * into sysfs and the udev database. System files are reached through SystemPath, while DriveMounts
 * and UdevVolumeLabel work on text alone. No state is kept between calls.
 */
#include "mounts.h"

#include "host.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/files.h"

namespace qx::host {
namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      bool octal = true;
      int value = 0;
      for (std::size_t k = 1; k <= 3; ++k) {
        char c = text[i + k];
        if (c < '0' || c > '7') octal = false;
        value = value * 8 + (c - '0');
      }
      // \040 gives 4 * 8 = 32, a space; \777 would give 511, no byte, so it stays as written.
      // Output is not scanned again, so \134040 becomes the four characters \040.
      if (octal && value < 256) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  // sysfs commonly reports an attribute's size as 4096 however short its text is, and
  // ReadWholeFile refuses a file whose reported size exceeds the limit.
  auto bytes = ReadWholeFile(path, 4096);
  if (!bytes) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::vector<Mount> DriveMounts(std::string_view mountinfo) {
  std::vector<Mount> mounts;
  while (!mountinfo.empty()) {
    auto end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and a last line with no newline would be
    // parsed forever.
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    auto f = Fields(line);
    // The optional fields vary in number, so type and source are found from the dash. In "36 35
    // 8:1 / /mnt rw shared:1 - ext4 /dev/sda1 rw" dash is 7, the type f[8] and the device f[9].
    // Starting at 6 keeps a mount point named "-" from matching.
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 6 || dash + 2 >= f.size()) continue;
    Mount m;
    m.majorMinor = std::string(f[2]);
    m.mountPoint = Unescape(f[4]);
    m.fsType = Unescape(f[dash + 1]);
    m.device = Unescape(f[dash + 2]);
    if (m.device.rfind("/dev/", 0) != 0 || m.device.rfind("/dev/loop", 0) == 0) continue;
    // A device mounted in several places, as by bind mounts, counts once, with the mount point
    // listed first.
    bool seen = false;
    for (const auto& other : mounts) seen = seen || other.majorMinor == m.majorMinor;
    if (!seen) mounts.push_back(std::move(m));
  }
  return mounts;
}

std::vector<Drive> SystemDrives() {
  std::vector<Drive> drives;
  auto bytes = ReadWholeFile(SystemPath("/proc/self/mountinfo"), 16u << 20);
  if (!bytes) return drives;
  auto mounts = DriveMounts(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  char letter = 'C';
  for (auto& m : mounts) {
    if (letter > 'Z') break;
    drives.push_back(Drive{letter++, std::move(m)});
  }
  return drives;
}

DriveType KindOfMount(const Mount& mount) {
  if (mount.fsType == "iso9660" || mount.fsType == "udf") return DriveType::CdRom;
  // A partition has no "removable" of its own; its disk (the folder above
  // it in sysfs) has.
  std::string dir = SystemPath("/sys/dev/block/" + mount.majorMinor);
  auto removable = ReadSmallFile(dir + "/removable");
  if (!removable) removable = ReadSmallFile(dir + "/../removable");
  return removable && *removable == "1" ? DriveType::Removable : DriveType::Fixed;
}

namespace {

// The value of `key` in a udev database record ("E:KEY=VALUE" lines).
std::optional<std::string> UdevProperty(std::string_view record, std::string_view key) {
  std::size_t at = 0;
  while (at < record.size()) {
    std::size_t end = record.find('\n', at);
    if (end == std::string_view::npos) end = record.size();
    const std::string_view line = record.substr(at, end - at);
    // The size test needs at least one character after the '=', so a key with an empty value
    // counts as absent.
    if (line.size() > key.size() + 3 && line.substr(0, 2) == "E:" && line.substr(2, key.size()) == key &&
        line[2 + key.size()] == '=') {
      return std::string(line.substr(3 + key.size()));
    }
    at = end + 1;
  }
  return std::nullopt;
}

// udev writes the bytes of a label that are not plain ASCII letters, digits
// or a few safe marks as \xHH.
std::string DecodeUdevText(std::string_view text) {
  using qx::text::HexDigit;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
        HexDigit(text[i + 3]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> VolumeLabelOf(const Mount& mount) {
  auto record = ReadWholeFile(SystemPath("/run/udev/data/b" + mount.majorMinor), 1u << 20);
  if (!record) return std::nullopt;
  return UdevVolumeLabel(std::string_view(reinterpret_cast<const char*>(record->data()), record->size()));
}

// No value means the record names no file system; an empty string means there is one without a
// label. The encoded label goes first because udev replaces unsafe characters in the plain one.
std::optional<std::string> UdevVolumeLabel(std::string_view text) {
  auto type = UdevProperty(text, "ID_FS_TYPE");
  if (!type || type->empty()) return std::nullopt;
  if (auto encoded = UdevProperty(text, "ID_FS_LABEL_ENC")) return DecodeUdevText(*encoded);
  return UdevProperty(text, "ID_FS_LABEL").value_or("");
}

}  // namespace qx::host
