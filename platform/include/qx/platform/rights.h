#pragma once
// Rights of the calling user.
//
// Windows: CheckTokenMembership with the SID of the built-in Administrators
// alias (NT authority, sub-authorities 32 and 544); false when any call fails.
// Portable: root or a member of the group lpadmin; with a host description
// its [Host] Administrator (1 = yes, default 0).
namespace qx {

bool IsUserAdministrator();

}  // namespace qx
