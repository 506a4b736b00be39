#pragma once
// Rights of the calling user.
//
// Windows: CheckTokenMembership with the SID of the built-in Administrators
// alias (NT authority, sub-authorities 32 and 544); false when any call fails.
// Portable: root or a member of the group lpadmin. A host description's
// [Host] Administrator (1 = yes, default 0) can only say no to such an
// account, except in builds for tests (HostDescriptionGrantsRights()).
namespace qx {

bool IsUserAdministrator();

#ifndef _WIN32
// True in builds made with the CMake option QX_HOST_GRANTS_RIGHTS (tests):
// there the host description's Administrator=1 grants the right to any
// account. False in release builds and packages.
bool HostDescriptionGrantsRights();
#endif

}  // namespace qx
