// The portable build's administrator check: [Host] Administrator=1.
#include "qx/platform/rights.h"

#include "host.h"

namespace qx {

bool IsUserAdministrator() { return host::Integer("Host", "Administrator", 0) != 0; }

}  // namespace qx
