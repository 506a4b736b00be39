// The C interface of the preview library.
#include "qxpreview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "render.h"

namespace {

// The constant 0 is the C interface's failure result, so a caller can fill the message and return
// in one statement. Text longer than the buffer is cut to errorSize - 1 characters and still
// terminated.
int Fail(char* error, std::size_t errorSize, const std::string& text) {
  if (error != nullptr && errorSize > 0) std::snprintf(error, errorSize, "%s", text.c_str());
  return 0;
}

// The objects with missing characters, in one block: the entries, then
// their names.
bool FillReport(const qx::conv::preview::Result& r, QxPreviewReport& report) {
  // First pass: measures the block. Names "A" and "Box" need 2 + 4 = 6 bytes, terminators
  // included.
  std::size_t entries = 0, names = 0;
  for (const auto& d : r.objects) {
    if (d.missingGlyphs == 0) continue;
    ++entries;
    names += d.name.size() + 1;
  }
  if (entries == 0) return true;
  // The entries come first because malloc aligns the block's start for them; the characters behind
  // them need no alignment.
  void* block = std::malloc(entries * sizeof(QxPreviewMissing) + names);
  if (block == nullptr) return false;
  auto* out = static_cast<QxPreviewMissing*>(block);
  char* text = static_cast<char*>(block) + entries * sizeof(QxPreviewMissing);
  std::size_t k = 0;
  for (std::size_t i = 0; i < r.objects.size(); ++i) {
    const auto& d = r.objects[i];
    if (d.missingGlyphs == 0) continue;
    std::memcpy(text, d.name.c_str(), d.name.size() + 1);
    // The first value is the object's place in r.objects, not in the block: with missing counts 0,
    // 2, 0, 1 the two entries carry 1 and 3.
    out[k++] = QxPreviewMissing{static_cast<int>(i), text, d.missingGlyphs, d.firstMissing};
    text += d.name.size() + 1;
  }
  report.missing = out;
  report.missingCount = entries;
  return true;
}

}  // namespace

extern "C" int QxPreviewRender(const uint8_t* file, size_t size, const QxPreviewOptions* options,
                               QxPreviewPicture* picture, char* error, size_t errorSize) {
  return QxPreviewRenderReport(file, size, options, picture, nullptr, error, errorSize);
}

extern "C" int QxPreviewRenderReport(const uint8_t* file, size_t size, const QxPreviewOptions* options,
                                     QxPreviewPicture* picture, QxPreviewReport* report, char* error,
                                     size_t errorSize) {
  // Cleared before any check, so the report can be freed whatever the result. Old contents are
  // overwritten, not released.
  if (report != nullptr) *report = QxPreviewReport{nullptr, 0};
  if (picture == nullptr || (file == nullptr && size != 0))
    return Fail(error, errorSize, "no file or no picture");
  picture->width = picture->height = 0;
  picture->rgba = nullptr;
  try {
    qx::conv::preview::Options o;
    if (options != nullptr) {
      // A scale of 0 keeps the default, but border is always taken over: a zeroed struct turns it
      // off, while null options leave the default.
      if (options->scale != 0) o.scale = options->scale;
      o.border = options->border != 0;
      std::string message;
      if (options->symbologies != nullptr && !o.symbologies.LoadOverrides(options->symbologies, message))
        return Fail(error, errorSize, message);
    }
    qx::conv::preview::Result r = qx::conv::preview::Render({file, size}, o);
    if (!r.ok) return Fail(error, errorSize, r.error);
    if (report != nullptr && !FillReport(r, *report)) return Fail(error, errorSize, "out of memory");
    // Allocated with malloc to match the free in QxPreviewFree; the rendered picture itself ends
    // with this call.
    auto* pixels = static_cast<uint8_t*>(std::malloc(r.picture.rgba.size()));
    if (pixels == nullptr) {
      QxPreviewFreeReport(report);
      return Fail(error, errorSize, "out of memory");
    }
    std::memcpy(pixels, r.picture.rgba.data(), r.picture.rgba.size());
    // Set only once nothing more can fail, so a failed call leaves the picture empty.
    picture->width = r.picture.width;
    picture->height = r.picture.height;
    picture->rgba = pixels;
    if (error != nullptr && errorSize > 0) error[0] = '\0';
    return 1;
  } catch (const std::exception& e) {
    QxPreviewFreeReport(report);
    return Fail(error, errorSize, e.what());
  }
}

extern "C" void QxPreviewFree(QxPreviewPicture* picture) {
  if (picture == nullptr) return;
  std::free(picture->rgba);
  picture->rgba = nullptr;
  picture->width = picture->height = 0;
}

extern "C" void QxPreviewFreeReport(QxPreviewReport* report) {
  if (report == nullptr) return;
  // Releases the names too, as they share the entries' block.
  std::free(report->missing);
  report->missing = nullptr;
  report->missingCount = 0;
}
