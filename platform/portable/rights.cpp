// The portable build's administrator check.
//
// From the system: the user administers printers when the process runs as
// root or belongs to the group "lpadmin" (the group CUPS lets manage
// printers), as its primary or a supplementary group.
// From a host description: [Host] Administrator=1.
#include "qx/platform/rights.h"

#include <grp.h>
#include <unistd.h>

#include <vector>

#include "host.h"

namespace qx {
namespace {

bool InAdminGroup() {
  const group* admins = ::getgrnam("lpadmin");
  if (admins == nullptr) return false;
  gid_t gid = admins->gr_gid;
  if (::getegid() == gid || ::getgid() == gid) return true;
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = ::getgroups(count, groups.data());
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

}  // namespace

bool IsUserAdministrator() {
  if (host::Declared()) return host::Integer("Host", "Administrator", 0) != 0;
  return ::geteuid() == 0 || InAdminGroup();
}

}  // namespace qx
