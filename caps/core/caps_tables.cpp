/*
 * Converts the core's raw model record and media list into the tables the queries read.
 * ReadModelValues must run first, because BuildTables takes default lengths and the Y resolution
 * from the model values. BuildTables checks the list, counts the media per group, reserves the
 * space, and in a second pass turns each record into a media entry and a margin entry while
 * widening the length limits. Media and margin tables therefore stay parallel, index by index. Any
 * failure leaves them empty with the limits at their initial values.
 */
#include "caps_tables.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "byte_order.h"
#include "qx/platform/wide_to_ansi.h"
#include "qxcaps/core_abi.h"

namespace qxcaps {
namespace {

// The value kept in a signed 16-bit field: the low 16 bits.
std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

std::array<char, kNameBytes> Label(std::string_view text) {
  std::array<char, kNameBytes> label{};
  // At most 49 characters are copied into a zeroed array, so the text always ends with a zero.
  std::copy_n(text.begin(), std::min(text.size(), kNameBytes - 1), label.begin());
  return label;
}

// A wide name read up to its terminator within its field of `units` code
// units, converted without best fit and cut to 49 bytes; the rest of the
// 50-byte field stays zero.
std::array<char, kNameBytes> ConvertName(const std::uint8_t* field, std::size_t units,
                                         std::uint16_t codePage) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t unit = static_cast<char16_t>(GetU16(field + 2 * i));
    // A name that fills its field has no terminator; the loop bound then ends it without reading
    // into the next field.
    if (unit == 0) break;
    text.push_back(unit);
  }
  std::string ansi = qx::WideToAnsi(text, codePage, kNameBytes - 1);
  std::array<char, kNameBytes> name{};
  // The length is bounded again here, which keeps the last byte zero whatever size the conversion
  // returns.
  std::copy_n(ansi.begin(), std::min(ansi.size(), kNameBytes - 1), name.begin());
  return name;
}

// 0.1 mm from dots at the base Y resolution, truncated; 0 without a resolution.
std::int16_t DotsTo01mm(std::int16_t dots, std::uint16_t resolutionY) {
  if (resolutionY == 0) return 0;
  // An inch is 254 tenths of a millimetre, so 100 dots at 300 dpi give 25400 / 300 = 84. The
  // product is formed in 32 bits, and a tiny resolution can make the quotient exceed 16 bits,
  // hence Low16.
  return Low16(static_cast<std::int32_t>(dots) * 254 / static_cast<std::int32_t>(resolutionY));
}

// A zero length in the record means the model's default length, and a zero printable size along
// that length is computed from it. The order of the steps counts: length and margin first, then
// printable dots, then printable 0.1 mm, since each builds on the one before.
MediaEntry MakeMediaEntry(const std::uint8_t* r, const ModelValues& model, std::uint16_t codePage) {
  using namespace media;
  const std::uint32_t coreFlags = GetU32(r + kFlags);
  const std::int16_t type = GetI16(r + kType);
  auto orDefault = [](std::int16_t v, std::int16_t def) { return v != 0 ? v : def; };

  MediaEntry e;
  e.id = GetU16(r + kId);
  if ((coreFlags & kFlagExchanged) == 0) {
    e.widthDots = GetI16(r + kWidthDots);
    e.lengthDots = orDefault(GetI16(r + kLengthDots), model.defaultLengthDots);
    e.width01mm = GetI16(r + kWidth01mm);
    e.length01mm = orDefault(GetI16(r + kLength01mm), model.defaultLength01mm);
    e.sideMargin = GetI16(r + kSideMargin);
    e.leadingMargin = GetI16(r + kLeadingMargin);
    e.printableWidthDots = GetI16(r + kPrintableWidthDots);
    e.printableLengthDots = GetI16(r + kPrintableLengthDots);
    // The same margin is assumed at both ends: length 100 with margin 8 gives 84 dots, and at 300
    // dpi the line below makes that 71 tenths of a millimetre.
    if (e.printableLengthDots == 0) e.printableLengthDots = Low16(e.lengthDots - 2 * e.leadingMargin);
    e.printableWidth01mm = GetI16(r + kPrintableWidth01mm);
    e.printableLength01mm = GetI16(r + kPrintableLength01mm);
    if (e.printableLength01mm == 0)
      e.printableLength01mm = DotsTo01mm(e.printableLengthDots, model.resolutionY);
  } else {
    // Width and length exchange their roles. The computed printable width in
    // 0.1 mm uses the Y resolution, as the core's data expects.
    e.widthDots = orDefault(GetI16(r + kLengthDots), model.defaultLengthDots);
    e.lengthDots = GetI16(r + kWidthDots);
    e.width01mm = orDefault(GetI16(r + kLength01mm), model.defaultLength01mm);
    e.length01mm = GetI16(r + kWidth01mm);
    e.sideMargin = GetI16(r + kLeadingMargin);
    e.leadingMargin = GetI16(r + kSideMargin);
    e.printableWidthDots = GetI16(r + kPrintableLengthDots);
    if (e.printableWidthDots == 0) e.printableWidthDots = Low16(e.widthDots - 2 * e.sideMargin);
    e.printableLengthDots = GetI16(r + kPrintableWidthDots);
    e.printableWidth01mm = GetI16(r + kPrintableLength01mm);
    if (e.printableWidth01mm == 0) e.printableWidth01mm = DotsTo01mm(e.printableWidthDots, model.resolutionY);
    e.printableLength01mm = GetI16(r + kPrintableWidth01mm);
  }
  e.reserved = 0;
  e.name = ConvertName(r + kName, kNameUnits, codePage);
  e.name2 = ConvertName(r + kName2, kName2Units, codePage);

  std::uint32_t flags = 0;
  // The bits add up, so type 139 gets 0x50. They do not mirror the groups: type 75 shares 0x10
  // with types 8 and 11 but is listed in group C.
  if (type == 8 || type == 11 || type == 75 || type == 139) flags |= 0x10;
  if (type == 138 || type == 139) flags |= 0x40;
  if (type == 17) flags |= 0x10000;
  if (type == 18) flags |= 0x20000;
  if ((coreFlags & kFlagMediaSource) != 0) flags |= 0x40000;
  e.flags = flags;

  const std::uint16_t selector = GetU16(r + kSelector);
  // A selector of 0 gives the medium's own id and group 1; a selector of 2 takes the record's
  // alternative id and gives group 3.
  e.alternativeId = selector > 0 ? GetU16(r + kAlternativeId) : e.id;
  e.group = static_cast<std::uint8_t>((selector & 0xFF) + 1);
  return e;
}

// A record with four zero margins keeps zero margins and at most the flag 0x200. One nonzero value
// is enough to copy all four and set 0x1000, so a record with the source flag then ends up with
// 0x1600.
MarginEntry MakeMarginEntry(const std::uint8_t* r) {
  using namespace media;
  const std::uint32_t coreFlags = GetU32(r + kFlags);
  const bool source = (coreFlags & kFlagMarginSource) != 0;
  MarginEntry m;
  m.flags = source ? 0x200 : 0;
  std::array<std::int16_t, 4> core{};
  for (std::size_t i = 0; i < 4; ++i) core[i] = GetI16(r + kMargins + 2 * i);
  if (core[0] != 0 || core[1] != 0 || core[2] != 0 || core[3] != 0) {
    if (source) m.flags |= 0x400;
    m.flags |= 0x1000;
    for (std::size_t i = 0; i < 4; ++i) m.m[i] = core[i];
  }
  return m;
}

// Millimetres of a length limit: dots to 0.1 mm at the base Y resolution,
// rounded to whole millimetres, kept to 8 bits.
void SetLimit(LengthLimit& limit, std::int16_t dots, std::uint16_t resolutionY) {
  limit.dots = dots;
  if (resolutionY == 0) return;
  // At 300 dpi, 35 dots give 8890 / 300 = 29 tenths, and adding 5 before the division by 10 rounds
  // that to 3 mm.
  std::int32_t tenths = static_cast<std::int32_t>(dots) * 254 / static_cast<std::int32_t>(resolutionY);
  limit.millimetres = static_cast<std::uint8_t>((tenths + 5) / 10);
}

void UpdateLimits(std::array<LengthLimit, 2>& limits, const std::uint8_t* r, std::uint16_t resolutionY) {
  using namespace media;
  if ((GetU32(r + kFlags) & kFlagLengthVariable) == 0) return;
  const std::int16_t minimum = GetI16(r + kLeadingMargin);
  const std::int16_t maximum = GetI16(r + kMaximumLength);
  // The limits only ever widen. Starting from 35 and 1500 dots, a record with minimum 40 and
  // maximum 2000 leaves the first alone and raises the second to 2000.
  if (minimum < limits[0].dots) SetLimit(limits[0], minimum, resolutionY);
  if (maximum > limits[1].dots) SetLimit(limits[1], maximum, resolutionY);
}

void ClearTables(CapsTables& tables) {
  // Swapping with an empty vector gives the storage back, which clear() would keep; this matters
  // when memory has just run out.
  for (auto& t : tables.media) std::vector<MediaEntry>().swap(t);
  for (auto& t : tables.margins) std::vector<MarginEntry>().swap(t);
}

}  // namespace

ModelValues ReadModelValues(std::span<const std::uint8_t, 118> record) {
  ModelValues v;
  v.word = GetU16(record.data() + model::kWord);
  v.defaultLength01mm = GetI16(record.data() + model::kDefaultLength01mm);
  v.defaultLengthDots = GetI16(record.data() + model::kDefaultLengthDots);
  v.resolutionX = GetU16(record.data() + model::kResolutionX);
  v.resolutionY = GetU16(record.data() + model::kResolutionY);
  return v;
}

// These are the starting values that UpdateLimits compares against, so they stand whenever no
// record with a variable length goes beyond them.
std::array<LengthLimit, 2> CapsTables::InitialLimits() {
  std::array<LengthLimit, 2> limits;
  limits[0].millimetres = 3;
  limits[0].dots = 35;
  limits[0].metric = Label("3 mm");
  limits[0].inch = Label("0.12 \"");
  limits[1].millimetres = 127;
  limits[1].dots = 1500;
  limits[1].metric = Label("127 mm");
  limits[1].inch = Label("5 \"");
  return limits;
}

MediaGroup GroupOfType(std::int16_t type) {
  if (type == 138 || type == 139) return kGroupA;
  if (type == 8 || type == 11) return kGroupB;
  return kGroupC;
}

bool BuildTables(CapsTables& tables, std::span<const std::uint8_t> list, std::uint32_t records,
                 std::uint16_t codePage) {
  // Clearing comes before the checks, so a rejected list cannot leave entries of an earlier build
  // behind.
  ClearTables(tables);
  tables.limits = CapsTables::InitialLimits();
  if (records == 0 || records > kMaxMediaRecords || list.size() > kMaxMediaListBytes ||
      list.size() / kCoreMediaRecordSize < records) {
    return false;
  }
  std::array<std::size_t, kGroupCount> counts{};
  // The first pass only counts, so that each vector can be reserved at its final size and the
  // second pass appends without reallocating.
  for (std::uint32_t i = 0; i < records; ++i) {
    const std::uint8_t* r = list.data() + i * kCoreMediaRecordSize;
    ++counts[GroupOfType(GetI16(r + media::kType))];
  }
  try {
    for (std::size_t g = 0; g < kGroupCount; ++g) {
      tables.media[g].reserve(counts[g]);
      tables.margins[g].reserve(counts[g]);
    }
    for (std::uint32_t i = 0; i < records; ++i) {
      const std::uint8_t* r = list.data() + i * kCoreMediaRecordSize;
      const MediaGroup g = GroupOfType(GetI16(r + media::kType));
      // Name conversion builds temporary strings, so memory can still run out here, after the
      // reservations have succeeded.
      tables.media[g].push_back(MakeMediaEntry(r, tables.model, codePage));
      tables.margins[g].push_back(MakeMarginEntry(r));
      UpdateLimits(tables.limits, r, tables.model.resolutionY);
    }
  } catch (const std::bad_alloc&) {
    // The failure may come midway through the list, so the entries already added and the limits
    // already widened are both undone.
    ClearTables(tables);
    tables.limits = CapsTables::InitialLimits();
    return false;
  }
  return true;
}

}  // namespace qxcaps
