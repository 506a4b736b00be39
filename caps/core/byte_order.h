/*
 * Assembles and splits integers one byte at a time with shifts, so neither the host's byte order
 * nor the pointer's alignment matters; no length is checked, so the caller must supply all two or
 * four bytes.
 */
#pragma once
// Little-endian reads and writes of unaligned fields.
#include <cstddef>
#include <cstdint>

namespace qxcaps {

inline std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int16_t GetI16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetU16(p)); }
inline std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened before shifting: as a promoted int, a top byte of 0x80 or more would
  // overflow into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Stores the low 16 bits of `v`.
inline void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Negative values keep their two's complement bits: -2 becomes 0xFFFFFFFE and is stored as FE FF,
// which GetI16 reads back as -2.
inline void PutI16(std::uint8_t* p, std::int32_t v) { PutU16(p, static_cast<std::uint32_t>(v)); }
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }

}  // namespace qxcaps
