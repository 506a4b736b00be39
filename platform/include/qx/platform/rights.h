#pragma once
// Rights of the calling user.
//
// Windows: CheckTokenMembership with the SID of the built-in Administrators
// alias (NT authority, sub-authorities 32 and 544); false when any call fails.
// Portable: the host description's [Host] Administrator (1 = yes, default 0).
namespace qx {

bool IsUserAdministrator();

}  // namespace qx
