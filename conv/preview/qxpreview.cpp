// The C interface of the preview library.
#include "qxpreview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "render.h"

namespace {

int Fail(char* error, std::size_t errorSize, const std::string& text) {
  if (error != nullptr && errorSize > 0) std::snprintf(error, errorSize, "%s", text.c_str());
  return 0;
}

}  // namespace

extern "C" int QxPreviewRender(const uint8_t* file, size_t size, const QxPreviewOptions* options,
                               QxPreviewPicture* picture, char* error, size_t errorSize) {
  if (picture == nullptr || (file == nullptr && size != 0))
    return Fail(error, errorSize, "no file or no picture");
  picture->width = picture->height = 0;
  picture->rgba = nullptr;
  try {
    qx::conv::preview::Options o;
    if (options != nullptr) {
      if (options->scale != 0) o.scale = options->scale;
      o.border = options->border != 0;
      std::string message;
      if (options->symbologies != nullptr && !o.symbologies.LoadOverrides(options->symbologies, message))
        return Fail(error, errorSize, message);
    }
    qx::conv::preview::Result r = qx::conv::preview::Render({file, size}, o);
    if (!r.ok) return Fail(error, errorSize, r.error);
    auto* pixels = static_cast<uint8_t*>(std::malloc(r.picture.rgba.size()));
    if (pixels == nullptr) return Fail(error, errorSize, "out of memory");
    std::memcpy(pixels, r.picture.rgba.data(), r.picture.rgba.size());
    picture->width = r.picture.width;
    picture->height = r.picture.height;
    picture->rgba = pixels;
    if (error != nullptr && errorSize > 0) error[0] = '\0';
    return 1;
  } catch (const std::exception& e) {
    return Fail(error, errorSize, e.what());
  }
}

extern "C" void QxPreviewFree(QxPreviewPicture* picture) {
  if (picture == nullptr) return;
  std::free(picture->rgba);
  picture->rgba = nullptr;
  picture->width = picture->height = 0;
}
