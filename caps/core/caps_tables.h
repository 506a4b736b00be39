#pragma once
// The tables the capabilities library answers from: the model values, one
// media table and one margin table per media group, and the two-entry
// length-limit table. Built once from the core's model record and media
// list, then only read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qxcaps {

struct ModelValues {
  std::uint16_t word = 0;
  std::int16_t defaultLength01mm = 0;
  std::int16_t defaultLengthDots = 0;
  std::uint16_t resolutionX = 0;  // base resolution across the tape, dpi
  std::uint16_t resolutionY = 0;  // base resolution along the feed, dpi
};

// The model values of a 118-byte model record.
ModelValues ReadModelValues(std::span<const std::uint8_t, 118> record);

inline constexpr std::size_t kNameBytes = 50;

// One medium, in the roles the queries report (width across the tape,
// length along the feed), dot values at the base resolution.
struct MediaEntry {
  std::uint16_t id = 0;
  std::int16_t widthDots = 0;
  std::int16_t lengthDots = 0;
  std::int16_t width01mm = 0;
  std::int16_t length01mm = 0;
  std::int16_t sideMargin = 0;
  std::int16_t leadingMargin = 0;
  std::int16_t printableWidthDots = 0;
  std::int16_t printableLengthDots = 0;
  std::int16_t printableWidth01mm = 0;
  std::int16_t printableLength01mm = 0;
  std::int16_t reserved = 0;
  std::array<char, kNameBytes> name{};   // zero-terminated ANSI text
  std::array<char, kNameBytes> name2{};  // zero-terminated ANSI text
  std::uint32_t flags = 0;
  std::uint16_t alternativeId = 0;
  std::uint8_t group = 0;
};

struct MarginEntry {
  std::uint32_t flags = 0;
  std::array<std::int32_t, 4> m{};  // m1, m3 across the tape; m2, m4 along the feed
};

struct LengthLimit {
  std::uint8_t millimetres = 0;
  std::int16_t dots = 0;
  std::array<char, kNameBytes> metric{};
  std::array<char, kNameBytes> inch{};
};

// Groups in the order the queries list them.
enum MediaGroup : std::size_t { kGroupA = 0, kGroupB = 1, kGroupC = 2, kGroupCount = 3 };

// Limits on what the core may hand over; a media list beyond them is not
// trusted and loading fails.
inline constexpr std::uint32_t kMaxMediaRecords = 65535;
inline constexpr std::uint32_t kMaxMediaListBytes = 16u << 20;

struct CapsTables {
  ModelValues model;
  std::array<std::vector<MediaEntry>, kGroupCount> media;
  std::array<std::vector<MarginEntry>, kGroupCount> margins;
  std::array<LengthLimit, 2> limits = InitialLimits();  // minimum, maximum

  std::size_t MediaCount() const {
    return media[kGroupA].size() + media[kGroupB].size() + media[kGroupC].size();
  }

  static std::array<LengthLimit, 2> InitialLimits();
};

// The group of a core type code: 138 and 139 form group A, 8 and 11 group B,
// every other type group C.
MediaGroup GroupOfType(std::int16_t type);

// Builds the media, margin and length-limit tables from `records` core media
// records held in `list` (the bytes the core wrote), names converted to
// `codePage`. Any previous tables are replaced; the model values must be set
// first. False, with every media and margin table empty, when the list is
// not trustworthy (no records, more than kMaxMediaRecords, more than
// kMaxMediaListBytes, or fewer bytes than the records need) or memory runs
// out.
bool BuildTables(CapsTables& tables, std::span<const std::uint8_t> list, std::uint32_t records,
                 std::uint16_t codePage);

}  // namespace qxcaps
