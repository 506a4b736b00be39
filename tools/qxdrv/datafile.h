#pragma once
// The stand-in driver core's data file and its readable description.
//
// Data file (little-endian):
//   0   4 bytes  "QXMD"
//   4   u16      format version (1)
//   6   u16      0
//   8   u32      model record size (118)
//   12  u32      media record size (252)
//   16  u32      number of media records
//   20  118 bytes model record, then the media records, 252 bytes each.
//
// Description (an INI file): section "Model" with the model values, then
// one section per medium, in file order, whose name starts with "Media".
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qxdrv {

using ModelRecord = std::array<std::uint8_t, 118>;
using MediaRecord = std::array<std::uint8_t, 252>;

struct CoreData {
  ModelRecord model{};
  std::vector<MediaRecord> media;
};

// The fields of a core media record, as the description names them.
struct Medium {
  std::u16string name;   // at most 32 code units are stored
  std::u16string name2;  // at most 64 code units are stored
  std::int16_t type = 0;
  std::uint16_t id = 0;
  std::int16_t width01mm = 0;
  std::int16_t printableWidth01mm = 0;
  std::int16_t widthDots = 0;
  std::int16_t printableWidthDots = 0;
  std::int16_t length01mm = 0;
  std::int16_t printableLength01mm = 0;
  std::int16_t lengthDots = 0;
  std::int16_t printableLengthDots = 0;
  std::int16_t sideMargin = 0;
  std::int16_t leadingMargin = 0;  // also the minimum length of length-variable media
  std::int16_t maximumLength = 0;
  std::uint16_t selector = 0;
  std::array<std::int16_t, 4> margins{};
  std::uint16_t alternativeId = 0;
  std::uint32_t flags = 0;
};

struct Model {
  std::uint16_t word = 0;
  std::int16_t defaultLength01mm = 0;
  std::int16_t defaultLengthDots = 0;
  std::uint16_t resolutionX = 0;
  std::uint16_t resolutionY = 0;
};

ModelRecord EncodeModel(const Model& model);
// Names longer than their field are cut; a name that fills its field has no
// terminator.
MediaRecord EncodeMedium(const Medium& medium);

std::vector<std::uint8_t> EncodeDataFile(const CoreData& data);
// Empty when the bytes are not a complete data file of the current format.
std::optional<CoreData> DecodeDataFile(std::span<const std::uint8_t> bytes);

// Parses a description; on failure returns empty and says why in `error`.
std::optional<CoreData> ParseDescription(std::string_view text, std::string& error);

}  // namespace qxdrv
