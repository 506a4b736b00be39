#include <new>

#include "bitmap_body.h"
#include "bitmap_image.h"
#include "download_writer.h"
#include "drivers.h"

namespace qx::conv {

// Bitmap to download file (type 2048). The download file is created first
// and stays on disk (empty) when the bitmap cannot be loaded or its raster
// cannot be had.
bool ConvertBitmap(Context& ctx, const std::string& bitmapPath, const std::string& downloadPath) {
  ctx.lastError = kNoError;
  return RunDriver(ctx, [&] {
    CDownloadWriter out(downloadPath, true);
    try {
      CBitmapImage image;
      switch (image.Load(ctx, bitmapPath)) {
        case BitmapLoadResult::kLoaded:
          break;
        case BitmapLoadResult::kOutOfMemory:
          ctx.Fail(kOutOfMemory);
          return false;
        case BitmapLoadResult::kNotLoadable:
          ctx.Fail(kBitmapUnreadable);
          return false;
      }
      if (!WriteBitmapBody(ctx, image, out)) return false;
      out.PadToEven();
      const bool finished = out.Finish(ctx, kTypeBitmap, bitmapPath);
      out.Close();
      if (!finished) return false;
    } catch (const FileError&) {
      ctx.Fail(kBitmapUnreadable);
      return false;
    } catch (const std::bad_alloc&) {
      ctx.Fail(kOutOfMemory);
      return false;
    }
    return ctx.lastError == kNoError;
  });
}

}  // namespace qx::conv
