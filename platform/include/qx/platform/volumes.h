#pragma once
// Logical drives, their types and volume labels.
//
// Wide texts: UTF-16 in std::u16string (as all of the settings tool).
//
// Windows: GetLogicalDrives, GetDriveTypeW, GetVolumeInformationW.
// Portable: the mounted block devices lettered C, D, ... (sysfs for the
// type, udev's records for the label), or the host description's [Drive:X]
// sections (type, label, and whether the volume information is readable).
#include <cstdint>
#include <optional>
#include <string>

namespace qx {

// The values of GetDriveTypeW.
enum class DriveType : std::uint32_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

// Bit n set = drive letter 'A' + n exists (GetLogicalDrives); 0 on failure.
std::uint32_t LogicalDriveMask();

// Type of the drive with the root path `root` (for example u"E:\\").
DriveType GetDriveKind(const std::u16string& root);

// The volume label of the drive at `root` (may be empty). Empty optional when
// the volume information cannot be read (no medium, unreadable volume).
std::optional<std::u16string> GetVolumeLabel(const std::u16string& root);

}  // namespace qx
