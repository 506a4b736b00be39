// PDF proof sheets through cairo's PDF surface: each part a surface that
// writes to an unnamed temporary file; the parts merged into the target
// through the shared file replacement.
#include "proof_sheet.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "page_recording.h"
#include "pdf_merge.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/files.h"

namespace qx::conv::preview {

namespace {
constexpr double kPointsPerDot = 72.0 / kPrinterDpi;
}  // namespace

// One part: a PDF surface writing to its own temporary file.
class SheetPart {
 public:
  SheetPart() : file_(OpenScratchFile()) {
    if (file_ == nullptr) return;
    pdf_ = cairo_pdf_surface_create_for_stream(Append, this, 1, 1);
    // PDF 1.4 has a plain cross-reference table, which the merge reads;
    // newer cairo writes tables as streams for 1.5 and later.
    cairo_pdf_surface_restrict_to_version(pdf_, CAIRO_PDF_VERSION_1_4);
  }
  SheetPart(const SheetPart&) = delete;
  SheetPart& operator=(const SheetPart&) = delete;
  ~SheetPart() {
    if (pdf_ != nullptr) cairo_surface_destroy(pdf_);
    if (file_ != nullptr) static_cast<void>(std::fclose(file_));  // a scratch file: nothing to keep
  }

  // The page number in this part of the page added, or false.
  bool Add(const PageDrawing& page, std::size_t& number, std::string& error) {
    if (Failed(error)) return false;
    if (closed_) return Fail(error, "the part is closed");
    cairo_pdf_surface_set_size(pdf_, page.width * kPointsPerDot, page.height * kPointsPerDot);
    cairo_t* cr = cairo_create(pdf_);
    cairo_scale(cr, kPointsPerDot, kPointsPerDot);
    cairo_set_source_surface(cr, page.recording->surface, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS)
      return Fail(error, std::string("cannot draw the page: ") + cairo_status_to_string(status));
    if (Failed(error)) return false;
    number = pages_++;
    return true;
  }

  // Ends the document (nothing for a part without pages: cairo would give
  // it an empty one).
  bool Close(std::string& error) {
    if (Failed(error)) return false;
    if (!closed_ && pages_ > 0) cairo_surface_finish(pdf_);
    closed_ = true;
    if (Failed(error)) return false;
    // The file's own error flag as well: a write that failed inside the
    // buffer of an earlier call is not always seen by cairo.
    if (pages_ > 0 && (std::fflush(file_) != 0 || std::ferror(file_) != 0))
      return Fail(error, "cannot write a part of the PDF to the temporary folder");
    return true;
  }

  std::size_t Pages() const { return pages_; }
  std::FILE* File() const { return file_; }

 private:
  static cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<SheetPart*>(closure);
    if (std::fwrite(data, 1, length, self->file_) != length) return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
  }
  static bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
  }
  bool Failed(std::string& error) const {
    if (file_ == nullptr) return !Fail(error, "cannot make a temporary file for the PDF");
    const cairo_status_t status = cairo_surface_status(pdf_);
    if (status == CAIRO_STATUS_SUCCESS) return false;
    return !Fail(error, std::string("cannot make the PDF: ") + cairo_status_to_string(status));
  }

  std::FILE* file_ = nullptr;
  cairo_surface_t* pdf_ = nullptr;
  std::size_t pages_ = 0;
  bool closed_ = false;
};

struct ProofSheet::Impl {
  std::vector<std::unique_ptr<SheetPart>> parts;
  std::mutex lock;  // guards `placed`
  std::vector<PageSource> placed;
  std::vector<char> filled;
  std::size_t pages = 0;
};

ProofSheet::ProofSheet(std::size_t parts) : impl_(std::make_unique<Impl>()) {
  impl_->parts.resize(parts == 0 ? 1 : parts);
}
ProofSheet::~ProofSheet() = default;

std::size_t ProofSheet::Pages() const {
  const std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->pages;
}

bool ProofSheet::Add(std::size_t part, std::size_t index, const PageDrawing& page, std::string& error) {
  if (part >= impl_->parts.size()) {
    error = "no such part of the PDF";
    return false;
  }
  if (page.recording == nullptr || page.recording->surface == nullptr) {
    error = "no page drawn";
    return false;
  }
  {
    // The place is taken first, so that a page given twice is refused
    // before it is drawn into a part.
    const std::lock_guard<std::mutex> g(impl_->lock);
    if (impl_->placed.size() <= index) {
      impl_->placed.resize(index + 1);
      impl_->filled.resize(index + 1, 0);
    }
    if (impl_->filled[index] != 0) {
      error = "page " + std::to_string(index + 1) + " added twice";
      return false;
    }
    impl_->filled[index] = 1;
  }
  std::unique_ptr<SheetPart>& p = impl_->parts[part];
  if (p == nullptr) p = std::make_unique<SheetPart>();
  std::size_t number = 0;
  const bool added = p->Add(page, number, error);
  const std::lock_guard<std::mutex> g(impl_->lock);
  if (!added) {
    impl_->filled[index] = 0;
    return false;
  }
  impl_->placed[index] = {part, number};
  ++impl_->pages;
  return true;
}

bool ProofSheet::Close(std::size_t part, std::string& error) {
  if (part >= impl_->parts.size() || impl_->parts[part] == nullptr) return true;
  return impl_->parts[part]->Close(error);
}

bool ProofSheet::Write(const std::string& path, std::string& error) {
  // Only the parts that took pages are merged; a page's part is renumbered
  // to its place among them.
  // A sheet with a page missing is refused before its parts end, so the
  // page can still be added.
  std::vector<PageSource> order;
  {
    const std::lock_guard<std::mutex> g(impl_->lock);
    if (impl_->pages == 0) {
      error = "no pages to write";
      return false;
    }
    for (std::size_t i = 0; i < impl_->placed.size(); ++i) {
      if (impl_->filled[i] == 0) {
        error = "page " + std::to_string(i + 1) + " was not drawn";
        return false;
      }
      order.push_back(impl_->placed[i]);
    }
  }
  std::vector<std::FILE*> files;
  std::vector<std::size_t> merged(impl_->parts.size(), 0);
  for (std::size_t i = 0; i < impl_->parts.size(); ++i) {
    SheetPart* p = impl_->parts[i].get();
    if (p == nullptr || p->Pages() == 0) continue;
    if (!p->Close(error)) return false;
    merged[i] = files.size();
    files.push_back(p->File());
  }
  for (PageSource& s : order) s.part = merged[s.part];
  qx::FileReplacement out;
  if (!out.Begin(path)) {
    error = "cannot write " + path;
    return false;
  }
  std::uint64_t at = 0;
  const PdfSink sink = [&](std::string_view bytes) {
    if (!out.WriteAt(at, bytes.data(), bytes.size())) return false;
    at += bytes.size();
    return true;
  };
  if (!MergePdf(files, order, sink, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  if (!out.Commit()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qx::conv::preview
