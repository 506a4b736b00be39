// Logical drives on the portable build.
//
// From the system: the mounted block devices (mounts.h), lettered C, D, ...
// in the order of /proc/self/mountinfo; removable as sysfs says, labels as
// udev recorded them (a device without a file system known to udev has no
// volume information).
//
// From a host description:
//
//   [Drive:E]
//   Type=removable    unknown, noroot, removable, fixed, remote, cdrom,
//                     ramdisk, or the number 0-6 (default: fixed)
//   Label=QX-7100     volume label (default empty)
//   Unreadable=1      the volume information cannot be read (default 0)
#include "qx/platform/volumes.h"

#include <array>

#include "host.h"
#include "mounts.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/number_scan.h"
#include "qx/platform/utf8.h"

namespace qx {
namespace {

// The drive letter of a root such as "E:\", "e:" or "E:/"; 0 otherwise.
char DriveLetter(const std::u16string& root) {
  if (root.size() < 2 || root.size() > 3 || root[1] != u':') return 0;
  if (root.size() == 3 && root[2] != u'\\' && root[2] != u'/') return 0;
  char16_t c = root[0];
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (c < u'A' || c > u'Z') return 0;
  return static_cast<char>(c);
}

std::string Section(char letter) { return std::string("Drive:") + letter; }

bool Declared(char letter) {
  if (letter == 0) return false;
  for (const auto& name : host::Description().SectionNames()) {
    if (qx::text::EqualNoCase(name, Section(letter))) return true;
  }
  return false;
}

std::optional<host::Drive> SystemDrive(char letter) {
  if (letter == 0) return std::nullopt;
  for (auto& d : host::SystemDrives()) {
    if (d.letter == letter) return std::move(d);
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t LogicalDriveMask() {
  std::uint32_t mask = 0;
  if (!host::Declared()) {
    for (const auto& d : host::SystemDrives()) mask |= 1u << (d.letter - 'A');
    return mask;
  }
  for (const auto& name : host::Description().SectionNames()) {
    if (name.size() != 7) continue;
    const char letter = qx::text::AsciiUpper(name[6]);
    if (letter >= 'A' && letter <= 'Z' && qx::text::EqualNoCase(name, Section(letter)))
      mask |= 1u << (letter - 'A');
  }
  return mask;
}

DriveType GetDriveKind(const std::u16string& root) {
  char letter = DriveLetter(root);
  if (!host::Declared()) {
    auto drive = SystemDrive(letter);
    return drive ? host::KindOfMount(drive->mount) : DriveType::NoRootDir;
  }
  if (!Declared(letter)) return DriveType::NoRootDir;
  std::string type = host::String(Section(letter), "Type", "fixed");
  for (char& c : type) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static const std::array<const char*, 7> kNames = {"unknown", "noroot", "removable", "fixed",
                                                    "remote",  "cdrom",  "ramdisk"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (type == kNames[i]) return static_cast<DriveType>(i);
  }
  auto n = ScanDecimal(type);
  if (n && n->end == type.size() && n->value >= 0 && n->value <= 6) return static_cast<DriveType>(n->value);
  return DriveType::Unknown;
}

std::optional<std::u16string> GetVolumeLabel(const std::u16string& root) {
  char letter = DriveLetter(root);
  if (!host::Declared()) {
    auto drive = SystemDrive(letter);
    if (!drive) return std::nullopt;
    auto label = host::VolumeLabelOf(drive->mount);
    if (!label) return std::nullopt;
    return Utf8ToUtf16(*label);
  }
  if (!Declared(letter)) return std::nullopt;
  if (host::Integer(Section(letter), "Unreadable", 0) != 0) return std::nullopt;
  return Utf8ToUtf16(host::String(Section(letter), "Label", ""));
}

}  // namespace qx
