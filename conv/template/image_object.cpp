/*
 * Writes the raster blocks of a template's images and works out which part of each raster lies in
 * the printable area. WriteImageSection loads a bitmap, turns it for landscape, writes the start
 * of the entry and hands the numbers of ComputePlacement to WriteRasterBlock. The placement
 * depends on the bitmap width after turning and on the printable area in ctx.scratch, so both must
 * be settled first.
 */
#include "image_object.h"

#include <algorithm>
#include <new>

#include "bitmap_image.h"
#include "qx/platform/muldiv.h"
#include "raster.h"

namespace qx::conv {
namespace {

// Template arithmetic wraps like the file format's 32-bit integers.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

PlacementNumbers ComputePlacement(const Context& ctx, const CTemplateFile& tpl, std::int32_t index,
                                  std::int32_t bitmapWidth) {
  const std::int32_t unit = tpl.GetUnit();
  auto d = [unit](std::int32_t v) { return MulDiv(v, 203, unit); };
  const TemplateRect& area = ctx.scratch.printableArea;
  TemplateRect rect = tpl.GetObjectRect(ObjectKind::kImage, index);
  const bool landscape = tpl.GetOrientation() != 0;

  std::int32_t shift = 0;
  if (landscape) {
    // The clamping below moves each edge separately and relies on Top not being greater than
    // Bottom.
    if (rect.Bottom < rect.Top) std::swap(rect.Top, rect.Bottom);
    if (rect.Top < area.Top) {
      // Remembers how far the top edge was moved, so that p1 and p3 can be corrected by it at the
      // end.
      shift = Wrap(static_cast<std::int64_t>(area.Top) - rect.Top);
      rect.Top = area.Top;
    } else if (rect.Top > area.Bottom) {
      rect.Top = area.Bottom;
    }
    if (rect.Bottom < area.Top) {
      rect.Bottom = area.Top;
    } else if (rect.Bottom > area.Bottom) {
      rect.Bottom = area.Bottom;
    }
  }

  // The rectangle is at least as wide as the bitmap itself.
  const std::int32_t reach = Wrap(static_cast<std::int64_t>(rect.Left) + MulDiv(bitmapWidth, unit, 203));
  // Only widens: a rectangle already wider than the bitmap keeps its right edge.
  if (reach > rect.Right) rect.Right = reach;

  const TemplateRect clip = Intersect(rect, area);
  PlacementNumbers p;
  // p0 and p2 count from the left edge of the rectangle, p1 and p3 from its bottom edge, and the
  // -1 makes p1 and p2 the last dot included. An unclipped rectangle of 100 by 50 dots gives p0 =
  // 0, p1 = 49, p2 = 99, p3 = 0.
  p.p0 = Wrap(static_cast<std::int64_t>(d(clip.Left)) - d(rect.Left));
  p.p1 = Wrap(static_cast<std::int64_t>(d(rect.Bottom)) - d(clip.Top) - 1);
  p.p2 = Wrap(static_cast<std::int64_t>(d(clip.Right)) - d(rect.Left) - 1);
  p.p3 = Wrap(static_cast<std::int64_t>(d(rect.Bottom)) - d(clip.Bottom));
  if (landscape && shift > 0) {
    // Both ends move by the same amount, so the bits per row, p1 - p3 + 1, stay the same.
    p.p1 = Wrap(static_cast<std::int64_t>(p.p1) + d(shift));
    p.p3 = Wrap(static_cast<std::int64_t>(p.p3) + d(shift));
  }
  return p;
}

void WriteImageSection(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out) {
  const std::uint32_t count = tpl.Count16(ObjectKind::kImage);
  const bool landscape = tpl.GetOrientation() != 0;
  for (std::uint32_t i = 1; i <= count; ++i) {
    const auto index = static_cast<std::int32_t>(i);
    const std::string path = tpl.ResolvePath(tpl.GetObjectString(ObjectKind::kImage, index, "ImageFile"));
    CBitmapImage image;
    const BitmapLoadResult loaded = image.Load(ctx, path);
    if (loaded != BitmapLoadResult::kLoaded) {
      // This image and every later one get no entry.
      ctx.Fail(loaded == BitmapLoadResult::kOutOfMemory ? kOutOfMemory : kBitmapUnreadable);
      return;
    }
    bool haveRaster = true;
    if (landscape) {
      try {
        image.Rotate();
      } catch (const std::bad_alloc&) {
        ctx.Fail(kOutOfMemory);
        haveRaster = false;
      }
    }
    // Written even when turning ran out of memory, so that this image still has its entry before
    // the loop goes on.
    out.WriteWord(0);
    out.WriteWord(0);
    if (!haveRaster) continue;
    const MonoImage& used = image.Current();
    const PlacementNumbers p = ComputePlacement(ctx, tpl, index, used.width);
    // Object indexes start at 1, but the slots of imagePositions that WriteIndexEntry fills start
    // at 0.
    WriteRasterBlock(ctx, used, p.p0, p.p1, p.p2, p.p3, out, i - 1);
  }
}

}  // namespace qx::conv
