#pragma once
// The cairo side of a PageDrawing: the recording surface of its vectors.
#include <cairo.h>

#include "render.h"

namespace qx::conv::preview {

struct PageDrawing::Recording {
  Recording() = default;
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  ~Recording() {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface = nullptr;
};

}  // namespace qx::conv::preview
