/*
 * Writes the fixed-size entry that describes one object of the template. WriteIndexEntry finds the
 * object by its position, converts its clipped rectangle to dots and adds name, column, anchor,
 * rank and numbering flag. It reads the printable area and the sort ranks from ctx.scratch, so
 * these must be set beforehand, and leaves there the file position of each image's raster field.
 * One ColumnFinder should serve all entries of a conversion, because it keeps the database header
 * after the first read.
 */
#include "index_entry.h"

#include <algorithm>

#include "database_fields.h"
#include "numbering.h"
#include "qx/platform/muldiv.h"

namespace qx::conv {
namespace {

std::uint16_t Low16(std::int64_t v) { return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)); }

}  // namespace

std::uint16_t ColumnFinder::FindColumn(Context& ctx, const CTemplateFile& tpl, std::uint32_t position) {
  const std::string database = tpl.GetTemplateString("DatabaseFile");
  if (database.empty()) return kNoColumn;
  const ObjectRef ref = tpl.ObjectAt(position);
  // Images and objects without a field name leave before the database is touched, so a template
  // that binds no object never opens the file.
  if (ref.kind == ObjectKind::kImage) return kNoColumn;
  const std::string field = tpl.GetObjectString(ref.kind, ref.index, "FieldName");
  if (field.empty()) return kNoColumn;
  if (!loaded_) {
    header_ = ReadDatabaseHeader(ctx, tpl.ResolvePath(database));
    // Set even when the read failed: the error is then reported once, and later lookups search an
    // empty header and give kNoColumn.
    loaded_ = true;
  }
  for (std::size_t i = 0; i < header_.size(); ++i) {
    // The match is exact, and of several columns with the same name the first one counts.
    if (header_[i] == field) return static_cast<std::uint16_t>(i);
  }
  return kNoColumn;
}

std::uint16_t AnchorCode(const CTemplateFile& tpl, ObjectKind kind, std::int32_t index) {
  if (kind != ObjectKind::kText) {
    // The code sits in the high byte: an anchor of 5 gives 0x0500.
    return static_cast<std::uint16_t>((tpl.GetObjectInt(kind, index, "Anchor") & 0xFF) << 8);
  }
  const auto align = static_cast<std::uint16_t>(tpl.GetObjectInt(kind, index, "Alignment"));
  const auto vertical = static_cast<std::uint16_t>(tpl.GetObjectInt(kind, index, "VerticalAlignment"));
  const int column = vertical == 0 ? 0 : vertical == 1 ? 1 : 2;
  // Rows follow Alignment and columns VerticalAlignment. A value of 1 for both picks 9 and gives
  // 0x0900; an unknown alignment uses the first row, an unknown vertical one the last column.
  static constexpr std::uint8_t kCodes[3][3] = {{1, 4, 6}, {2, 9, 7}, {3, 5, 8}};
  const int row = align == 1 ? 1 : align == 2 ? 2 : 0;
  return static_cast<std::uint16_t>(kCodes[row][column] << 8);
}

void WriteIndexEntry(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out, std::uint32_t position,
                     std::int32_t margin, ColumnFinder& columns) {
  const ObjectRef ref = tpl.ObjectAt(position);
  const std::int32_t unit = tpl.GetUnit();
  auto d = [unit](std::int32_t v) { return MulDiv(v, 203, unit); };

  const TemplateRect& area = ctx.scratch.printableArea;
  const TemplateRect r = Intersect(tpl.GetObjectRect(ref.kind, ref.index), area);
  const std::int32_t left = d(r.Left);
  // An object that starts left of the margin is placed at 0 instead of wrapping: with a margin of
  // 50, a left edge of 80 gives 30 and one of 30 gives 0.
  const std::uint16_t posX = Low16(left) > margin ? Low16(static_cast<std::int64_t>(left) - margin) : 0;
  out.WriteWord(posX);
  out.WriteWord(Low16(static_cast<std::int64_t>(d(r.Bottom)) - d(r.Top)));
  out.WriteWord(Low16(static_cast<std::int64_t>(d(area.Bottom)) - d(r.Bottom)));
  out.WriteWord(Low16(static_cast<std::int64_t>(d(r.Right)) - left));

  std::uint16_t name[20];
  // The name fills 20 words padded with spaces, and a longer one is cut with no terminator. No
  // name is marked by a zero in the first word only.
  std::fill(std::begin(name), std::end(name), 0x20);
  if (ref.kind == ObjectKind::kImage) {
    name[0] = 0;
  } else {
    const std::string objectName = tpl.GetObjectString(ref.kind, ref.index, "ObjectName");
    if (objectName.empty()) name[0] = 0;
    for (std::size_t j = 0; j < objectName.size() && j < 20; ++j)
      name[j] = static_cast<unsigned char>(objectName[j]);
  }
  out.WriteWords(name);

  out.WriteWord(columns.FindColumn(ctx, tpl, position));
  out.WriteWord(AnchorCode(tpl, ref.kind, ref.index));

  if (ref.kind == ObjectKind::kImage && ref.index - 1 < static_cast<std::int32_t>(kMaxIndexedObjects)) {
    // Must be taken before the zero double word is written, so that it points at that field and
    // not past it.
    ctx.scratch.imagePositions[static_cast<std::size_t>(ref.index - 1)] =
        static_cast<std::uint32_t>(out.Position());
  }
  out.WriteDword(0);

  // Objects beyond the rank table get rank 0 instead of reading outside it.
  out.WriteWord(position < kMaxIndexedObjects ? ctx.scratch.sortRanks[position] : 0);

  bool numbering = false;
  if (ref.kind != ObjectKind::kImage) {
    const char* key = ref.kind == ObjectKind::kText ? "Text" : "Data";
    // The pass runs here only to learn whether a field exists; its output is not used.
    numbering = RunNumberingPass(tpl.GetObjectString(ref.kind, ref.index, key)).FieldStart.has_value();
  }
  out.WriteWord(numbering ? 1 : 0);
  static constexpr std::uint16_t kTail[6] = {0, 0, 0, 0, 0, 0};
  // Brings the entry to 72 bytes: 8 of geometry, 40 of name, 4 of column and anchor, 4 of raster
  // position, 4 of rank and flag, and these 12.
  out.WriteWords(kTail);
}

}  // namespace qx::conv
