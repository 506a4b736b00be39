/*
 * Writes a template body front to back, then goes back to fill in the table of section sizes,
 * which are known only once the sections are written. WriteTemplateBody drives the order. The
 * object section must precede the layout section, because it may lower the writer's object count
 * and the layout section reads that count back. The printable area, sort ranks and image positions
 * are kept in ctx.scratch and are set anew for each template. Rectangles stay in template units
 * until they are scaled to 203 dpi dots.
 */
#include "template_body.h"

#include <algorithm>
#include <numeric>

#include "barcode_objects.h"
#include "char_coder.h"
#include "image_object.h"
#include "index_entry.h"
#include "qx/platform/muldiv.h"
#include "records.h"
#include "text_object.h"

namespace qx::conv {
namespace {

constexpr std::int32_t kMaxLabelDots = 7992;      // 1000 mm at 203 dpi
constexpr std::int32_t kMaxRightUnits = 28346;    // limit of the printable right edge
// The control record has 5 words and the font record 7, together 24 bytes.
constexpr std::int64_t kTextGroupLimit = 225972;  // limit less a control and a font record
constexpr std::size_t kTitleWords = 15;

// Arithmetic on template values wraps like the 32-bit integers of the file
// format instead of overflowing.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// This order has to agree with CTemplateFile::ObjectAt, so that a position in the object sequence
// means the same object in every section.
constexpr ObjectKind kKinds[4] = {ObjectKind::kText, ObjectKind::kBarcode, ObjectKind::k2DBarcode,
                                  ObjectKind::kImage};

// Writes the object section. Objects beyond the size limit are left out;
// once one is left out (or a separator had to be), every later object is
// left out too, so the objects written are a prefix of the object order.
void WriteObjectSection(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out) {
  // The full count is set up front and corrected at the end only if objects were left out.
  out.SetObjectCount(static_cast<std::int32_t>(static_cast<std::uint16_t>(
      Wrap(static_cast<std::int64_t>(tpl.GetObjectCount(ObjectKind::kText)) +
           tpl.GetObjectCount(ObjectKind::kBarcode) + tpl.GetObjectCount(ObjectKind::k2DBarcode) +
           tpl.GetObjectCount(ObjectKind::kImage)))));
  const std::int64_t start = out.Length();
  const std::uint32_t counts[4] = {tpl.Count16(ObjectKind::kText), tpl.Count16(ObjectKind::kBarcode),
                                   tpl.Count16(ObjectKind::k2DBarcode), tpl.Count16(ObjectKind::kImage)};
  std::uint32_t written = 0;
  bool stopped = false;
  for (int k = 0; k < 4 && !stopped; ++k) {
    const ObjectKind kind = kKinds[k];
    const std::int64_t limit = kind == ObjectKind::kText ? kTextGroupLimit : kObjectSectionLimit;
    for (std::uint32_t i = 1; i <= counts[k]; ++i) {
      // The limit is tested before an object begins, so its control and font records are never
      // split. Text stops at the lower limit, and stopping there also ends the outer loop, so no
      // barcode or image follows.
      if (out.Length() - start >= limit) {
        stopped = true;
        break;
      }
      const auto index = static_cast<std::int32_t>(i);
      WriteControlRecord(tpl, kind, index, out);
      switch (kind) {
        case ObjectKind::kText:
          WriteFontRecord(out, TextFontRecord(ctx, tpl, index));
          WriteTextContent(ctx, tpl, index, out, start);
          break;
        case ObjectKind::kBarcode:
          WriteFontRecord(out, FixedFontRecord());
          WriteBarcodeContent(ctx, tpl, index, out, start);
          break;
        case ObjectKind::k2DBarcode:
          WriteFontRecord(out, FixedFontRecord());
          Write2DBarcodeContent(ctx, tpl, index, out, start);
          break;
        case ObjectKind::kImage:
          WriteFontRecord(out, ImageFontRecord());
          out.WriteWord(kImageContentTag);
          break;
      }
      ++written;
      // Separators stand between objects only, so the last object must be recognised across kinds.
      // With counts 2, 0, 1, 0 the second text is not last, because a 2D barcode follows, and gets
      // a separator; the 2D barcode gets none.
      bool last = i == counts[k];
      for (int later = k + 1; later < 4 && last; ++later) last = counts[later] == 0;
      if (last) continue;
      if (out.Length() - start < limit) {
        out.WriteWord(kObjectSeparator);
      } else {
        stopped = true;
        break;
      }
    }
  }
  const std::uint32_t total = counts[0] + counts[1] + counts[2] + counts[3];
  // The layout section takes its number of entries from this count, so it must not include objects
  // that were left out.
  if (written != total) out.SetObjectCount(static_cast<std::int32_t>(written));
}

void WriteLayoutSection(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out, std::int32_t margin) {
  const std::int32_t length = LabelLength(tpl, margin);
  const std::uint32_t total = tpl.TotalObjects();
  const auto total16 = static_cast<std::uint16_t>(total);
  const auto count16 = static_cast<std::uint16_t>(out.ObjectCount());
  // Taking the smaller of the two counts keeps objects left out of the object section from getting
  // an entry.
  const std::uint16_t n = std::min(total16, count16);
  // The scratch tables belong to the context and may still hold values of an earlier template, so
  // both are reset before the first entry is written.
  ctx.scratch.imagePositions.fill(0);
  ComputeSortRanks(ctx, tpl);
  const std::uint16_t head[6] = {
      static_cast<std::uint16_t>(tpl.GetPaperId()), static_cast<std::uint16_t>(length), 0, n, 0, 0};
  out.WriteWords(head);
  ColumnFinder columns;
  for (std::uint32_t i = 0; i < n; ++i) WriteIndexEntry(ctx, tpl, out, i, margin, columns);
  // The failure is raised after all n entries are written; ComputeSortRanks ranks only the first
  // kMaxIndexedObjects of them.
  if (n > kMaxIndexedObjects) ctx.Fail(kTooManyObjects);
}

}  // namespace

TemplateRect ComputePrintableArea(const CTemplateFile& tpl, std::int32_t margin, std::int32_t bandWidth) {
  const std::int32_t unit = tpl.GetUnit();
  // The band width in template units, which is then centred across the label. Band width 406 at
  // unit 254 gives m = 508; on a label 1000 wide, Top is (1000 - 508) / 2 = 246 and Bottom is 246
  // + 508 + 1 = 755.
  const std::int32_t m = Wrap(static_cast<std::int64_t>(bandWidth) * unit) / 203;
  std::int32_t minLeft = 2048, maxRight = 0, imgMinLeft = 0, imgMaxRight = 0;
  for (ObjectKind kind : kKinds) {
    const std::uint32_t count = tpl.Count16(kind);
    for (std::uint32_t i = 1; i <= count; ++i) {
      const TemplateRect r = tpl.GetObjectRect(kind, static_cast<std::int32_t>(i));
      minLeft = std::min(minLeft, r.Left);
      maxRight = std::max(maxRight, r.Right);
      if (kind == ObjectKind::kImage) {
        imgMinLeft = std::min(imgMinLeft, r.Left);
        imgMaxRight = std::max(imgMaxRight, r.Right);
      }
    }
  }
  const std::int32_t mU = Wrap(static_cast<std::int64_t>(margin) * unit) / 203;
  minLeft = std::max(minLeft, mU);
  const TemplateSize size = tpl.GetSize();
  // A label length of 0 means the length follows from the objects, so there is no edge to cut at.
  if (size.LabelLength != 0)
    maxRight = std::min(maxRight, Wrap(static_cast<std::int64_t>(size.LabelLength) - mU));
  minLeft = std::min(minLeft, imgMinLeft);
  // Images are merged after the cut at the label's end, so they can reach past it. With length 500
  // and a margin of 20 units, a text ending at 600 is cut to 480, but an image ending at 550
  // raises the edge to 550. Only kMaxRightUnits still bounds it.
  maxRight = std::max(maxRight, imgMaxRight);
  TemplateRect area;
  area.Left = std::max(0, minLeft);
  area.Right = std::min(maxRight, kMaxRightUnits);
  area.Top = Wrap(static_cast<std::int64_t>(size.LabelWidth) - m) / 2;
  area.Bottom = Wrap(static_cast<std::int64_t>(area.Top) + m + 1);
  return area;
}

std::int32_t LabelLength(const CTemplateFile& tpl, std::int32_t margin) {
  const std::int32_t unit = tpl.GetUnit();
  const TemplateSize size = tpl.GetSize();
  // The starting value 2048 is also a ceiling: objects that all begin further right still give
  // 2048.
  std::int32_t minLeft = 2048, maxRight = 0, widest = 0;
  for (ObjectKind kind : kKinds) {
    const std::uint32_t count = tpl.Count16(kind);
    for (std::uint32_t i = 1; i <= count; ++i) {
      const TemplateRect r = tpl.GetObjectRect(kind, static_cast<std::int32_t>(i));
      // Only the first image takes part in the left edge, while every image counts for the right
      // edge and the greatest width.
      if (kind != ObjectKind::kImage || i == 1) minLeft = std::min(minLeft, r.Left);
      maxRight = std::max(maxRight, r.Right);
      if (kind == ObjectKind::kImage)
        widest = std::max(widest, Wrap(static_cast<std::int64_t>(r.Right) - r.Left + 1));
    }
  }
  std::int64_t length;
  if (size.LabelLength == 0) {
    // The blank before the first object counts, but is at least the margin. At unit 203, with
    // margin 16 and right edge 499, a left edge of 10 gives 500 + 16 - 32 = 484 dots and a left
    // edge of 30 gives 500 + 30 - 32 = 498.
    const std::int32_t top = std::max(0, std::max(margin, MulDiv(minLeft, 203, unit)));
    length = static_cast<std::int64_t>(MulDiv(Wrap(static_cast<std::int64_t>(maxRight) + 1), 203, unit)) +
             (top % 65536) - 2 * static_cast<std::int64_t>(margin);
  } else {
    length = static_cast<std::int64_t>(MulDiv(size.LabelLength, 203, unit)) -
             2 * static_cast<std::int64_t>(margin);
  }
  // The widest image sets a lower bound even when the template fixes the length; the clamp to 0
  // and kMaxLabelDots comes last and wins over it.
  length = std::max<std::int64_t>(length, MulDiv(widest, 203, unit));
  length = std::max<std::int64_t>(length, 0);
  length = std::min<std::int64_t>(length, kMaxLabelDots);
  return static_cast<std::int32_t>(length);
}

// The key is the number formed by up to four trailing digits: "Item12" gives 12 and "A12345" gives
// 2345. A name without trailing digits gives 0xFFFF, which sorts after every number, since those
// end at 9999.
std::uint16_t SortKey(const std::string& objectName) {
  // Only the first 19 characters count, so digits further on in a longer name have no effect.
  std::string name = objectName.size() >= 20 ? objectName.substr(0, 19) : objectName;
  std::uint32_t key = 0, scale = 1;
  std::size_t digits = 0;
  while (digits < 4 && digits < name.size()) {
    const char c = name[name.size() - 1 - digits];
    if (c < '0' || c > '9') break;
    key += static_cast<std::uint32_t>(c - '0') * scale;
    scale *= 10;
    ++digits;
  }
  return digits == 0 ? 0xFFFF : static_cast<std::uint16_t>(key);
}

// Fills sortKeys and sortRanks by position in the object sequence. Keys 7, 3, 0xFFFF, 3 get ranks
// 3, 1, 4, 2: equal keys keep their sequence order, and images share the key of names without a
// number.
void ComputeSortRanks(Context& ctx, const CTemplateFile& tpl) {
  const std::size_t count = std::min<std::size_t>(tpl.TotalObjects(), kMaxIndexedObjects);
  auto& keys = ctx.scratch.sortKeys;
  for (std::size_t p = 0; p < count; ++p) {
    const ObjectRef ref = tpl.ObjectAt(static_cast<std::uint32_t>(p));
    keys[p] = ref.kind == ObjectKind::kImage
                  ? 0xFFFF
                  : SortKey(tpl.GetObjectString(ref.kind, ref.index, "ObjectName"));
  }
  // Rank = 1-based position in a stable ascending sort of the keys; kept to
  // one byte.
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  // Rank 0 is left for positions without an object, as real ranks start at 1.
  ctx.scratch.sortRanks.fill(0);
  for (std::size_t pos = 0; pos < count; ++pos) {
    ctx.scratch.sortRanks[order[pos]] = static_cast<std::uint8_t>(pos + 1);
  }
}

std::vector<std::uint16_t> TitleWords(const Context& ctx, const std::string& title) {
  const CCharCoder coder(ctx.charMode, ctx.codePage);
  std::vector<std::uint16_t> words;
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  std::size_t i = 0;
  while (i < title.size() && words.size() < kTitleWords) {
    std::uint16_t first = 0, second = 0;
    const int used = coder.DisplayCode(bytes + i, title.size() - i, first, second);
    if (second == CCharCoder::kNoSecondDisplayCode) {
      words.push_back(first);
    } else {
      // A pair is written only when both words fit; otherwise the title ends.
      if (words.size() + 2 > kTitleWords) break;
      words.push_back(first);
      words.push_back(second);
    }
    // Advancing by at least one byte guarantees that the loop ends even if the coder reports
    // nothing used.
    i += static_cast<std::size_t>(used > 0 ? used : 1);
  }
  return words;
}

void WriteTemplateBody(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out) {
  tpl.GetUnit();
  CPaperTable paper(ctx.paperTable, tpl.GetPaperId());
  const std::int32_t margin = paper.paperMargin;
  ctx.scratch.printableArea = ComputePrintableArea(tpl, margin, paper.bandWidth);

  out.Begin();
  const std::int64_t p0 = out.Position();
  // Reserves 20 bytes for the size table. Four sizes overwrite the first 16 at the end, and the
  // last 4 stay zero.
  static constexpr std::uint16_t kTable[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out.WriteWords(kTable);
  const std::int64_t p1 = out.Position();
  WriteObjectSection(ctx, tpl, out);
  const std::int64_t p2 = out.Position();
  WriteLayoutSection(ctx, tpl, out, margin);
  const std::int64_t p3 = out.Position();
  out.WriteWords(TitleWords(ctx, tpl.GetTemplateString("Title")));
  const std::int64_t p4 = out.Position();
  WriteImageSection(ctx, tpl, out);
  const std::int64_t p5 = out.Position();
  out.WriteBytes(paper.Record());
  const std::uint64_t time = tpl.GetLastWriteTime();
  // The 64-bit time is stored with its low half first.
  out.WriteDword(static_cast<std::uint32_t>(time));
  out.WriteDword(static_cast<std::uint32_t>(time >> 32));

  out.Seek(0);
  out.Seek(p0);
  // The sizes are not in file order: the third is that of the image section and the fourth that of
  // the title, although the title is written first.
  out.WriteDword(static_cast<std::uint32_t>(p2 - p1));
  out.WriteDword(static_cast<std::uint32_t>(p3 - p2));
  out.WriteDword(static_cast<std::uint32_t>(p5 - p4));
  out.WriteDword(static_cast<std::uint32_t>(p4 - p3));
}

}  // namespace qx::conv
