#pragma once
// The body of a database download file (type 512): code page, row and
// field counts, conversion time, a key index and the row records.
#include <cstdint>

#include "csv_file.h"
#include "download_writer.h"

namespace qx::conv {

inline constexpr std::int32_t kMaxDatabaseRows = 65000;
inline constexpr std::int32_t kMaxDatabaseFields = 100;

// Writes the header image (Begin) and the database body of `csv`.
// `codePage` is the system's ANSI code page; `localTime` the conversion time
// (local, 100-ns intervals since 1601) stored as four words.
void WriteDatabaseBody(const CCsvFile& csv, CDownloadWriter& writer, std::uint16_t codePage,
                       std::uint64_t localTime);

// The current local time in the 64-bit form of the download header.
std::uint64_t CurrentLocalFileTime();

}  // namespace qx::conv
