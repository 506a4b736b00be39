// The portable build's administrator check.
//
// From the system: the user administers printers when the process runs as
// root or belongs to the group "lpadmin" (the group CUPS lets manage
// printers), as its primary or a supplementary group.
// With a host description: [Host] Administrator=1 says yes only for an
// account that administers printers anyway (a description can take the
// right away, never grant it), unless the build was made for tests with
// QX_HOST_GRANTS_RIGHTS, where the description alone decides.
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

bool HostDescriptionGrantsRights() { return QX_HOST_GRANTS_RIGHTS != 0; }

bool IsUserAdministrator() {
  const bool account = ::geteuid() == 0 || InAdminGroup();
  if (!host::Declared()) return account;
  const bool declared = host::Integer("Host", "Administrator", 0) != 0;
  return declared && (account || HostDescriptionGrantsRights());
}

}  // namespace qx
