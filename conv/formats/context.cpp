/*
 * Intersects template rectangles and holds the one process-wide context.
 */
#include "context.h"

#include <algorithm>

namespace qx::conv {

TemplateRect Intersect(const TemplateRect& a, const TemplateRect& b) {
  const TemplateRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                       std::min(a.Bottom, b.Bottom)};
  // Touching edges count as empty: 0..5 and 5..9 give nothing.
  if (a.Left >= a.Right || a.Top >= a.Bottom || b.Left >= b.Right || b.Top >= b.Bottom || r.Left >= r.Right ||
      r.Top >= r.Bottom) {
    return TemplateRect{};
  }
  return r;
}

Context& ProcessContext() {
  // Constructed once, on the first call.
  static Context context;
  return context;
}

}  // namespace qx::conv
