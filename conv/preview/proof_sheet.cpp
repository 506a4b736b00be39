// PDF proof sheets through cairo's PDF surface, kept in memory until the
// document is complete and then written through the shared replacement.
#include "proof_sheet.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "page_recording.h"
#include "qx/platform/file_replace.h"

namespace qx::conv::preview {

namespace {
constexpr double kPointsPerDot = 72.0 / kPrinterDpi;
}  // namespace

struct ProofSheet::Impl {
  std::string bytes;
  cairo_surface_t* pdf = nullptr;
  std::size_t pages = 0;

  static cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<Impl*>(closure)->bytes.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }
  Impl() : pdf(cairo_pdf_surface_create_for_stream(Append, this, 1, 1)) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { cairo_surface_destroy(pdf); }

  bool Failed(std::string& error) const {
    const cairo_status_t status = cairo_surface_status(pdf);
    if (status == CAIRO_STATUS_SUCCESS) return false;
    error = std::string("cannot make the PDF: ") + cairo_status_to_string(status);
    return true;
  }
};

ProofSheet::ProofSheet() : impl_(std::make_unique<Impl>()) {}
ProofSheet::~ProofSheet() = default;

std::size_t ProofSheet::Pages() const { return impl_->pages; }

bool ProofSheet::Add(const PageDrawing& page, std::string& error) {
  if (impl_->Failed(error)) return false;
  if (page.recording == nullptr || page.recording->surface == nullptr) {
    error = "no page drawn";
    return false;
  }
  cairo_pdf_surface_set_size(impl_->pdf, page.width * kPointsPerDot, page.height * kPointsPerDot);
  cairo_t* cr = cairo_create(impl_->pdf);
  cairo_scale(cr, kPointsPerDot, kPointsPerDot);
  cairo_set_source_surface(cr, page.recording->surface, 0, 0);
  cairo_paint(cr);
  cairo_show_page(cr);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot draw the page: ") + cairo_status_to_string(status);
    return false;
  }
  ++impl_->pages;
  return !impl_->Failed(error);
}

bool ProofSheet::Write(const std::string& path, std::string& error) {
  if (impl_->pages == 0) {
    error = "no pages to write";
    return false;
  }
  cairo_surface_finish(impl_->pdf);
  if (impl_->Failed(error)) return false;
  if (!qx::ReplaceFileContents(path, impl_->bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qx::conv::preview
