#pragma once
// The type word of a download file's header: what its body holds.
#include <cstdint>

namespace qx::conv::decode {

enum class FileType : std::uint16_t {
  kTemplate = 256,
  kDatabase = 512,
  kBitmap = 2048,
  kMessageTable = 2304,
};

// "template", "database", "bitmap", "message table"; "unknown" for any
// other word.
inline const char* FileTypeName(std::uint16_t type) {
  switch (static_cast<FileType>(type)) {
    case FileType::kTemplate:
      return "template";
    case FileType::kDatabase:
      return "database";
    case FileType::kBitmap:
      return "bitmap";
    case FileType::kMessageTable:
      return "message table";
  }
  return "unknown";
}

}  // namespace qx::conv::decode
