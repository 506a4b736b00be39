#pragma once
// The library-level operations behind the exports that are not conversions.
#include <cstdint>
#include <string>

#include "context.h"

namespace qx::conv {

inline constexpr std::int32_t kLtxFlag = 0x0F00;

// Resets the state, lists the installed fonts and loads the model data
// files from the printer-driver directory `driverDir` (no separator at the
// end). Always true.
bool InitializeLibrary(Context& ctx, const std::string& initString, const std::string& driverDir);
// Loads one model data file into the paper table; false when it cannot be
// opened.
bool LoadModelDataFile(Context& ctx, const std::string& path);

bool GetKeyInfo(std::uint32_t keyIndex, std::uint32_t dataKind, char* name, std::uint32_t* keyCount);
std::uint32_t QueryInfo(Context& ctx, std::uint32_t item, std::uint32_t value);

}  // namespace qx::conv
