#pragma once
// Loading of the tables through the driver core library.
#include <cstdint>
#include <memory>
#include <string>

#include "caps_tables.h"

namespace qxcaps {

// The longest driver directory that leaves room for the appended
// "<sep>3<sep><core file name>" in a 260-byte path: the directory is asked
// for into 244 bytes of the path buffer, terminator included.
inline constexpr std::size_t kMaxDriverDirectory = 243;
inline constexpr std::size_t kMaxPath = 260;

// Loads the core library "<driverDirectory><sep>3<sep><coreFileName>",
// opens its data file, copies the model record and the media list into new
// tables (names converted to `codePage`) and releases the core again.
// Null when any step fails; the core library is released in every case and
// no core function is called after this returns.
std::unique_ptr<CapsTables> LoadTables(const std::string& driverDirectory, char separator,
                                       const std::string& coreFileName, std::uint16_t codePage);

}  // namespace qxcaps
