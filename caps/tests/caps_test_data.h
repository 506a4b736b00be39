/*
 * Encodes media and models into the core's raw byte records and runs them through the real reading
 * and building code, so that a test can set a few fields and look at finished tables. Tables joins
 * the steps: it encodes the model, reads its values, packs the media with List and calls
 * BuildTables. DevMode builds the other input, a device mode, and the small readers decode
 * little-endian output at a given offset.
 */
#pragma once
// Builders of core records and device modes for the capabilities tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "caps_query.h"
#include "caps_tables.h"
#include "datafile.h"

namespace qxcaps::testing {

inline qxdrv::Medium Medium(std::int16_t type, std::uint16_t id) {
  qxdrv::Medium m;
  m.type = type;
  m.id = id;
  return m;
}

inline std::vector<std::uint8_t> List(const std::vector<qxdrv::Medium>& media) {
  std::vector<std::uint8_t> bytes;
  for (const auto& m : media) {
    auto r = qxdrv::EncodeMedium(m);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

inline CapsTables Tables(const qxdrv::Model& model, const std::vector<qxdrv::Medium>& media,
                         std::uint16_t codePage = 1252) {
  CapsTables t;
  auto record = qxdrv::EncodeModel(model);
  t.model = ReadModelValues(std::span<const std::uint8_t, 118>(record));
  auto list = List(media);
  // A refused list yields empty tables, model values included, so a test notices it as a media
  // count of 0.
  if (!BuildTables(t, list, static_cast<std::uint32_t>(media.size()), codePage)) t = CapsTables{};
  return t;
}

// An ANSI device mode of exactly dmSize + dmDriverExtra bytes (at least the
// 40-byte header), so that the sanitizers see any read beyond it.
struct DevMode {
  std::vector<std::uint8_t> bytes;
  explicit DevMode(int printQuality = 0, int yResolution = 0, bool rotated = false, std::uint16_t size = 156,
                   std::uint16_t extra = 32)
      : bytes(std::max<std::size_t>(devmode::kHeaderSize, std::size_t{size} + extra), 0) {
    Put(devmode::kSize, size);
    Put(devmode::kDriverExtra, extra);
    // A resolution that lies beyond a shortened device mode is silently left out instead of being
    // written past the end.
    if (bytes.size() >= devmode::kPrintQuality + 2) Put(devmode::kPrintQuality, printQuality);
    if (bytes.size() >= devmode::kYResolution + 2) Put(devmode::kYResolution, yResolution);
    // The flag's place follows `size`, not a fixed 156, because the private part begins where the
    // public part ends.
    if (rotated && extra >= devmode::kPrivateFlags + 4) bytes[size + devmode::kPrivateFlags + 2] = 0x10;
  }
  void Put(std::size_t at, int v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  const void* get() const { return bytes.data(); }
};

inline int I16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}
inline unsigned U16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}

}  // namespace qxcaps::testing
