/*
 * Turns the prepared tables into the packed records a caller of the capability queries receives.
 * QueryCapability settles the codes that need no device mode, then reads the device mode, derives
 * one scale per axis and a rotation flag, and passes them to the writers. The tables are only
 * read; scaling and rotation happen while the records are written. No output size is passed in, so
 * a caller can ask with a null output for the record count first and must then supply enough room.
 */
#include "caps_query.h"

#include <cstring>

#include "byte_order.h"

namespace qxcaps {
namespace {

struct Scales {
  std::int32_t x = 1;
  std::int32_t y = 1;
  bool rotated = false;
};

// 2 when the job asks for twice the base resolution, else 1. Comparisons are
// made in int.
std::int32_t ScaleOf(const std::optional<std::int16_t>& requested, std::uint16_t base) {
  // Doubling in int matters for large bases: 40000 gives 80000, which no 16-bit request equals,
  // where a 16-bit product would wrap to 14464 and could match.
  return requested && static_cast<std::int32_t>(*requested) == 2 * static_cast<std::int32_t>(base) ? 2 : 1;
}

// Copies a zero-terminated text of at most `size` bytes, terminator
// included; bytes after the terminator are left as they were.
void PutText(std::uint8_t* out, const std::array<char, kNameBytes>& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] != '\0') ++n;
  std::memcpy(out, text.data(), n < text.size() ? n + 1 : n);
}

// Only dot values are scaled; the 0.1 mm values stay as stored. When rotated, each margin becomes
// the one on the opposite side, worked out before scaling: length 100, leading margin 10 and
// printable length 84 leave 6, written as 12 at scale 2. Outside group C the medium's own id and
// group 1 replace the stored alternatives.
void PutMediaRecord(std::uint8_t* o, const MediaEntry& e, bool groupC, const Scales& s) {
  PutU16(o + 0, e.id);
  PutI16(o + 2, e.lengthDots * s.y);
  PutI16(o + 4, e.length01mm);
  PutI16(o + 6, (s.rotated ? e.lengthDots - e.leadingMargin - e.printableLengthDots : e.leadingMargin) * s.y);
  PutI16(o + 8, e.printableLengthDots * s.y);
  PutI16(o + 10, 0);
  PutText(o + 12, e.name);
  PutText(o + 62, e.name2);
  PutI16(o + 112, e.widthDots * s.x);
  PutI16(o + 114, e.width01mm);
  PutI16(o + 116, (s.rotated ? e.widthDots - e.sideMargin - e.printableWidthDots : e.sideMargin) * s.x);
  PutI16(o + 118, e.printableWidthDots * s.x);
  PutI16(o + 120, e.printableWidth01mm);
  PutI16(o + 122, e.printableLength01mm);
  PutU32(o + 124, e.flags);
  PutU16(o + 128, groupC ? e.alternativeId : e.id);
  o[130] = groupC ? e.group : 1;
  // Bytes 131..137 are not written.
}

void PutMarginRecord(std::uint8_t* o, const MarginEntry& m, const Scales& s) {
  PutU32(o + 0, m.flags);
  // Rotation swaps the pairs, giving the order m3, m4, m1, m2; each value keeps the scale of its
  // axis.
  const std::size_t first = s.rotated ? 2 : 0;  // the far side first when rotated
  PutI32(o + 4, m.m[first] * s.x);
  PutI32(o + 8, m.m[first + 1] * s.y);
  PutI32(o + 12, m.m[2 - first] * s.x);
  PutI32(o + 16, m.m[3 - first] * s.y);
}

// The fields are packed without padding, 1 + 2 + 50 + 50 = 103 bytes, so the dots start at an odd
// offset.
void PutLengthLimit(std::uint8_t* o, const LengthLimit& l, const Scales& s) {
  o[0] = l.millimetres;
  PutI16(o + 1, l.dots * s.y);
  PutText(o + 3, l.metric);
  PutText(o + 53, l.inch);
}

std::int32_t Media(const CapsTables& t, std::uint8_t* out, const Scales& s) {
  if (out != nullptr) {
    for (std::size_t g = 0; g < kGroupCount; ++g) {
      for (const MediaEntry& e : t.media[g]) {
        PutMediaRecord(out, e, g == kGroupC, s);
        out += kMediaRecordSize;
      }
    }
  }
  return static_cast<std::int32_t>(t.MediaCount());
}

std::int32_t Margins(const CapsTables& t, std::uint8_t* out, const Scales& s) {
  if (out != nullptr) {
    for (std::size_t g = 0; g < kGroupCount; ++g) {
      for (const MarginEntry& m : t.margins[g]) {
        PutMarginRecord(out, m, s);
        out += kMarginRecordSize;
      }
    }
  }
  // BuildTables adds one margin entry per medium to the same group, so the media count holds here
  // too and record i belongs to medium i of the media query.
  return static_cast<std::int32_t>(t.MediaCount());
}

}  // namespace

DeviceModeValues ReadDeviceMode(const void* devmode) {
  const auto* p = static_cast<const std::uint8_t*>(devmode);
  const std::size_t size = GetU16(p + devmode::kSize);
  const std::size_t extra = GetU16(p + devmode::kDriverExtra);
  DeviceModeValues v;
  // The whole field must be covered: a declared size of 60 reaches the print quality at 58 but not
  // the Y resolution at 64, whose scale then stays 1.
  if (size >= devmode::kPrintQuality + 2) v.printQuality = GetI16(p + devmode::kPrintQuality);
  if (size >= devmode::kYResolution + 2) v.yResolution = GetI16(p + devmode::kYResolution);
  if (extra >= devmode::kPrivateFlags + 4) {
    v.rotated = (GetU32(p + size + devmode::kPrivateFlags) & devmode::kOrientationFlag) != 0;
  }
  return v;
}

std::int32_t QueryCapability(const CapsTables* tables, std::uint16_t capability, void* output,
                             const void* devmode) {
  if (tables == nullptr) return -1;
  // The word is unsigned 16-bit, so its answer cannot be mistaken for the -1 of a failure.
  if (capability == kCapModelWord) return tables->model.word;
  if (capability == kCapVersion) return 0x30910073;
  // From here on a device mode is required, even by codes whose answer is constant.
  if (devmode == nullptr) return -1;

  const DeviceModeValues dm = ReadDeviceMode(devmode);
  Scales s;
  s.x = ScaleOf(dm.printQuality, tables->model.resolutionX);
  s.y = ScaleOf(dm.yResolution, tables->model.resolutionY);
  s.rotated = dm.rotated;
  auto* out = static_cast<std::uint8_t*>(output);

  switch (capability) {
    case kCapMedia:
      return Media(*tables, out, s);
    case kCapLengthLimits:
      if (out != nullptr) {
        PutLengthLimit(out, tables->limits[0], s);
        PutLengthLimit(out + kLengthLimitRecordSize, tables->limits[1], s);
      }
      return 2;
    case kCapLengthLimitCount:
      return 2;
    case kCap274:
    case kCap275:
      return 0;
    case kCap276:
      return 1;
    case kCapMargins:
      return Margins(*tables, out, s);
    case kCap280:
      return 53;
    default:
      return -1;
  }
}

}  // namespace qxcaps
