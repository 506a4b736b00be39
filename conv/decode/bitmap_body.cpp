// Bitmap bodies (see bitmap_body.h).
#include "bitmap_body.h"

namespace qx::conv::decode {

BitmapBody DecodeBitmapBody(Bytes body) {
  BitmapBody b;
  Cursor c(body);
  for (auto& v : b.w) {
    if (!c.Word(v)) {
      b.tooShort = true;
      return b;
    }
  }
  b.rowBytes = 2 * ((b.Bits() + 15) / 16);
  b.want = b.rowBytes * b.Rows();  // at most 8192 * 65535: the decoder caps what it keeps
  b.coded = body.subspan(c.Position());
  b.raster = RunLengthDecode(b.coded, b.want);
  return b;
}

}  // namespace qx::conv::decode
