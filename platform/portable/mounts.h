#pragma once
// Drives on a Linux system: the mounted block devices of
// /proc/self/mountinfo, given drive letters as Windows gives them to
// volumes, with their kind from sysfs and their labels from udev.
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

// The label of the mount's file system as udev found it when the device
// appeared (its database, /run/udev/data/b<major>:<minor>): the device
// itself is never opened, so no rights on it are needed and nothing waits
// on slow media. Empty when the file system has no label; empty optional
// when udev knows no file system on the device.
std::optional<std::string> VolumeLabelOf(const Mount& mount);
// The same from the text of a udev database record.
std::optional<std::string> UdevVolumeLabel(std::string_view record);

}  // namespace qx::host
