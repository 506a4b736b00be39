#pragma once
// Answers to the driver's capability queries, read from the tables.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "caps_tables.h"

namespace qxcaps {

// Capability codes.
enum Capability : std::uint16_t {
  kCapMedia = 257,
  kCapVersion = 269,
  kCapLengthLimits = 270,
  kCapLengthLimitCount = 271,
  kCap274 = 274,
  kCap275 = 275,
  kCap276 = 276,
  kCapModelWord = 278,
  kCapMargins = 279,
  kCap280 = 280,
};

inline constexpr std::size_t kMediaRecordSize = 138;
inline constexpr std::size_t kMarginRecordSize = 20;
inline constexpr std::size_t kLengthLimitRecordSize = 103;

// Layout of the ANSI device mode (public part) as far as the queries read it.
namespace devmode {
inline constexpr std::size_t kSize = 36;          // u16 dmSize: the private part starts here
inline constexpr std::size_t kDriverExtra = 38;   // u16 dmDriverExtra: size of the private part
inline constexpr std::size_t kPrintQuality = 58;  // i16 dmPrintQuality
inline constexpr std::size_t kYResolution = 64;   // i16 dmYResolution
inline constexpr std::size_t kHeaderSize = 40;    // bytes always read
inline constexpr std::size_t kPrivateFlags = 22;  // u32 in the private part
inline constexpr std::uint32_t kOrientationFlag = 0x100000;
}  // namespace devmode

// What the queries take from a device mode. A field lies outside the device
// mode when the declared sizes do not cover it; it is then absent.
struct DeviceModeValues {
  std::optional<std::int16_t> printQuality;
  std::optional<std::int16_t> yResolution;
  bool rotated = false;
};

// Reads a device mode of at least kHeaderSize bytes whose real size is
// dmSize + dmDriverExtra: the public fields only when dmSize covers them,
// the private flags only when dmDriverExtra covers them.
DeviceModeValues ReadDeviceMode(const void* devmode);

// MyDeviceCapabilities on the given tables. Null tables (loading failed)
// answer -1 to every code.
std::int32_t QueryCapability(const CapsTables* tables, std::uint16_t capability, void* output,
                             const void* devmode);

}  // namespace qxcaps
