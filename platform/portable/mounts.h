#pragma once
// Drives on a Linux system: the mounted block devices of
// /proc/self/mountinfo, given drive letters as Windows gives them to
// volumes, with their kind from sysfs and their labels from libblkid.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qx/platform/volumes.h"

namespace qx::host {

struct Mount {
  std::string device;      // the mount source, e.g. "/dev/sdb1"
  std::string mountPoint;  // escapes (\040 ...) decoded
  std::string fsType;
  std::string majorMinor;  // "8:17"
};

// The mounts of a mountinfo text that are drives: block devices under /dev
// (loop devices left out: they hold images, not media), each device once
// (its first mount), in the order of the text.
std::vector<Mount> DriveMounts(std::string_view mountinfo);

struct Drive {
  char letter;  // 'C' ... 'Z'
  Mount mount;
};

// The drives of this system: DriveMounts of /proc/self/mountinfo with the
// letters C, D, ... in that order (at most 24).
std::vector<Drive> SystemDrives();

// Removable (sysfs "removable" of the device or of its disk), CD-ROM (an
// iso9660 or udf file system), else fixed.
DriveType KindOfMount(const Mount& mount);

// The label of the file system on `devicePath` through libblkid: empty when
// it has none; empty optional when the device cannot be read or holds no
// file system libblkid knows.
std::optional<std::string> VolumeLabelOf(const std::string& devicePath);

}  // namespace qx::host
