#pragma once
// The converter's library state. The exports use one process-wide context;
// everything below the exports takes the context explicitly.
#include <array>
#include <cstdint>
#include <string>

#include "errors.h"
#include "font_list.h"
#include "paper_table.h"
#include "qx/platform/profile.h"

namespace qx::conv {

inline constexpr std::size_t kMaxIndexedObjects = 1000;

// Rectangle in template units: left/right run along the feed, top/bottom
// across the print head.
struct TemplateRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// Intersection of two rectangles; all zeros when either is empty or they do
// not overlap.
TemplateRect Intersect(const TemplateRect& a, const TemplateRect& b);

// Values computed while one template body is written.
struct ConversionScratch {
  TemplateRect printableArea;
  // File position of the raster-position field of image i's index entry.
  std::array<std::uint32_t, kMaxIndexedObjects> imagePositions{};
  std::array<std::uint8_t, kMaxIndexedObjects> sortRanks{};
  std::array<std::uint16_t, kMaxIndexedObjects> sortKeys{};
  std::int32_t bitmapPolarity = 0;
};

struct Context {
  std::int32_t lastError = kNoError;
  std::int32_t droppedObject = 0;  // 0 or 1
  std::int32_t charMode = 0;       // 0 and 2 single-byte, 1 double-byte
  std::uint16_t codePage = 0;      // stored by QueryInfo item 6
  std::string initString;
  PaperTable paperTable;
  FontList fonts;
  ConversionScratch scratch;
  // Source files read as profiles are parsed once per version of the file.
  profile::Cache profiles;

  // Sets the last error (a later failure overwrites an earlier one).
  void Fail(ErrorCode code) { lastError = code; }
};

// The context the exports use.
Context& ProcessContext();

}  // namespace qx::conv
