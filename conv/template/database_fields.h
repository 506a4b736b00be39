#pragma once
// The database a template is bound to, as far as the template body needs
// it: the field names of its first row.
#include <string>
#include <vector>

#include "context.h"

namespace qx::conv {

// Reads the CSV file at `path` and returns the fields of its first row.
// A file that cannot be opened or read sets last error 1 and gives none.
std::vector<std::string> ReadDatabaseHeader(Context& ctx, const std::string& path);

}  // namespace qx::conv
