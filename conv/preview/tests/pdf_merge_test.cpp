// PDF proof sheets made of parts: the merged document read back by tools
// that share no code with it (qpdf checks every object and reference,
// poppler reads page sizes and text), parts the merge must refuse, and the
// sheet's file left as it was when a page is missing.
#include "pdf_merge.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers.h"
#include "library.h"
#include "proof_sheet.h"
#include "qx/testing/conv_util.h"
#include "qx/testing/source_dir.h"
#include "render.h"

namespace qx::conv::preview {
namespace {

namespace fs = std::filesystem;
using qx::conv::testing::ReadBytes;
using qx::conv::testing::TempDir;

// What a command prints (standard output and error) and its exit status.
std::string Shell(const std::string& command, int& status) {
  std::string out;
  // NOLINTNEXTLINE(cert-env33-c): fixed command lines of the PDF tools, on files of the test's own folder
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  status = pclose(p);
  return out;
}

cairo_status_t ToFile(void* file, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                               : CAIRO_STATUS_WRITE_ERROR;
}

// A part as the proof sheet writes one (PDF 1.4): page i is `width + i` points wide
// and says `name` and i; `picture` adds an image (an object with a soft
// mask) to each page, `title` the document information (a literal string
// in the part, which the merge must leave as it is).
std::FILE* Part(const std::string& name, int pages, int width, bool picture = false,
                const char* title = nullptr) {
  std::FILE* f = std::tmpfile();
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(ToFile, f, 1, 1);
  cairo_pdf_surface_restrict_to_version(pdf, CAIRO_PDF_VERSION_1_4);
  if (title != nullptr) cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, title);
  for (int i = 0; i < pages; ++i) {
    cairo_pdf_surface_set_size(pdf, width + i, 100);
    cairo_t* cr = cairo_create(pdf);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 5, 50);
    cairo_show_text(cr, (name + std::to_string(i)).c_str());
    if (picture) {
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
      cairo_t* ic = cairo_create(image);
      cairo_set_source_rgba(ic, 0, 0, 0, 0.5);
      cairo_paint(ic);
      cairo_destroy(ic);
      cairo_set_source_surface(cr, image, 60, 60);
      cairo_paint(cr);
      cairo_surface_destroy(image);
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
  }
  cairo_surface_destroy(pdf);
  if (std::fflush(f) != 0) ADD_FAILURE() << "cannot write a part";
  return f;
}

// `pdf` with the last "endstream" of its objects renamed, so that its
// stream has no end.
std::string WithoutStreamEnd(std::string pdf) {
  const std::size_t at = pdf.rfind("endstream");
  if (at != std::string::npos) pdf.replace(at, 9, "endstreax");
  return pdf;
}

struct Parts {
  std::vector<std::FILE*> files;
  ~Parts() {
    for (std::FILE* f : files) static_cast<void>(std::fclose(f));
  }
};

std::string Merged(const std::vector<std::FILE*>& parts, const std::vector<PageSource>& pages, bool& ok,
                   std::string& error) {
  std::string out;
  ok = MergePdf(
      parts, pages, [&](std::string_view b) { return out.append(b), true; }, error);
  return out;
}

TEST(PdfMerge, PagesInTheGivenOrderEachWhole) {
  Parts parts;
  parts.files = {Part("Ant", 2, 200, false, "Rows 1 0 R and 2 0 R"), Part("Bee", 3, 300),
                 Part("Cat", 1, 400, true)};
  const std::vector<PageSource> order = {{1, 0}, {0, 0}, {1, 1}, {2, 0}, {0, 1}, {1, 2}};
  bool ok = false;
  std::string error;
  const std::string pdf = Merged(parts.files, order, ok, error);
  ASSERT_TRUE(ok) << error;
  TempDir dir;
  const std::string path = dir.File("merged.pdf");
  std::ofstream(path, std::ios::binary) << pdf;

  int status = 0;
  const std::string check = Shell("qpdf --check " + path, status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  const std::string info = Shell("pdfinfo -f 1 -l 6 " + path, status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Title:           Rows 1 0 R and 2 0 R\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           6\n"), std::string::npos) << info;
  const char* const text[] = {"Bee0", "Ant0", "Bee1", "Cat0", "Ant1", "Bee2"};
  const int width[] = {300, 200, 301, 400, 201, 302};
  for (int page = 1; page <= 6; ++page) {
    const std::string size =
        "Page    " + std::to_string(page) + " size:  " + std::to_string(width[page - 1]) + " x 100 pts";
    EXPECT_NE(info.find(size), std::string::npos) << size << "\n" << info;
    std::string command = "pdftotext -f ";
    command += std::to_string(page) + " -l " + std::to_string(page) + " " + path + " -";
    const std::string got = Shell(command, status);
    EXPECT_EQ(got.substr(0, 4), text[page - 1]) << "page " << page << ": " << got;
  }
  // Each part keeps its own fonts; the image of the third part is there.
  const std::string fonts = Shell("pdffonts " + path, status);
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  const std::string images = Shell("pdfimages -list " + path, status);
  EXPECT_NE(images.find("smask"), std::string::npos) << images;
}

// A document of one part keeps its pages and its order.
TEST(PdfMerge, OnePart) {
  Parts parts;
  parts.files = {Part("One", 3, 100)};
  bool ok = false;
  std::string error;
  const std::string pdf = Merged(parts.files, {{0, 0}, {0, 1}, {0, 2}}, ok, error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(pdf.rfind("%PDF-1.", 0), 0u);
  EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
}

// What the merge refuses: placements that lose or repeat a page, parts it
// cannot read as cairo writes them, a sink that fails. Nothing is written
// for a refused placement.
TEST(PdfMerge, Refusals) {
  Parts parts;
  parts.files = {Part("Ant", 2, 200), Part("Bee", 1, 300)};
  struct Case {
    const char* what;
    std::vector<PageSource> order;
  } const placements[] = {
      {"a page left out", {{0, 0}, {1, 0}}},
      {"a page twice", {{0, 0}, {0, 1}, {0, 1}, {1, 0}}},
      {"a page that is not there", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"a part that is not there", {{0, 0}, {0, 1}, {2, 0}}},
  };
  for (const Case& c : placements) {
    bool ok = true;
    std::string error;
    const std::string out = Merged(parts.files, c.order, ok, error);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }

  // Parts made of other bytes: the first half of a good part, no PDF at
  // all, a document whose table is a stream, one updated in place, one
  // whose objects have moved.
  std::string good;
  {
    std::FILE* f = parts.files[1];
    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    good.resize(static_cast<std::size_t>(std::ftell(f)));
    ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
    ASSERT_EQ(std::fread(good.data(), 1, good.size(), f), good.size());
  }
  const std::string xrefStream =
      "%PDF-1.5\n1 0 obj\n<< /Type /XRef /Size 2 /W [1 2 1] /Root 1 0 R /Length 8 >>\nstream\n"
      "(8 bytes)\nendstream\nendobj\nstartxref\n9\n%%EOF\n";
  // A table whose entry for object 1 points one byte into the object.
  std::string shifted = good;
  const std::size_t entry = shifted.find('\n', shifted.find('\n', shifted.rfind("\nxref\n") + 1) + 1) + 21;
  const std::string moved = std::to_string(std::stoull(shifted.substr(entry, 10)) + 1);
  shifted.replace(entry, 10, std::string(10 - moved.size(), '0') + moved);
  struct Bad {
    std::string bytes;
    const char* error;
  } const bad[] = {
      {good.substr(0, good.size() / 2), "a part has no cross-reference offset"},
      {"hello, world: these bytes are no PDF\n", "a part is no PDF document"},
      {xrefStream, "the part has no cross-reference table (a stream of one is not read)"},
      {good.substr(0, good.rfind("trailer")) + "trailer\n<< /Size 9 /Prev 10 >>\n" +
           good.substr(good.rfind("startxref")),
       "the part is updated or encrypted (/Prev)"},
      {shifted, "is not where its table says"},
      // Tables that claim more objects than the part could hold: refused
      // before anything is allocated for them.
      {good.substr(0, good.rfind("\nxref\n") + 1) + "xref\n0 33554432\n" + good.substr(good.rfind("trailer")),
       "a cross-reference section is damaged"},
      {good.substr(0, good.rfind("\nxref\n") + 1) + "xref\n60000000 1\n0000000009 00000 n \n" +
           good.substr(good.rfind("trailer")),
       "a cross-reference section is damaged"},
      {WithoutStreamEnd(good), "a stream of a part has no end"},
  };
  for (const Bad& b : bad) {
    std::string copy = b.bytes;
    std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(f, nullptr);
    bool ok = true;
    std::string error;
    Merged({f}, {{0, 0}}, ok, error);
    static_cast<void>(std::fclose(f));
    EXPECT_FALSE(ok) << b.error;
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }

  std::string error;
  EXPECT_FALSE(MergePdf(
      parts.files, {{0, 0}, {0, 1}, {1, 0}}, [](std::string_view) { return false; }, error));
  EXPECT_FALSE(error.empty());
}

// The example shelf label's download file, converted into `dir` as t.xb3.
std::vector<std::uint8_t> ShelfLabel(TempDir& dir) {
  Context ctx;
  InitializeLibrary(ctx, "", std::string(QX_SOURCE_DIR) + "/examples/driver");
  const std::string xb3 = dir.File("t.xb3");
  ConvertTemplate(ctx, std::string(QX_SOURCE_DIR) + "/examples/templates/shelf-label.ltx", xb3);
  return ReadBytes(xb3);
}

// A sheet with a page never added is not written: the file it would
// replace stays as it was and nothing is left beside it. With the page, it
// is written, one page per index, whatever part took each.
TEST(ProofSheetFile, WrittenWholeOrNotAtAll) {
  TempDir dir;
  const std::vector<std::uint8_t> download = ShelfLabel(dir);
  const std::string path = dir.File("proof.pdf");
  dir.Write("proof.pdf", "the old proof");

  PageDrawing first, second, third;
  ASSERT_TRUE(DrawPage(download, Options{}, first).ok);
  ASSERT_TRUE(DrawPage(download, Options{}, second).ok);
  ASSERT_TRUE(DrawPage(download, Options{}, third).ok);
  ProofSheet sheet(2);
  std::string error;
  ASSERT_TRUE(sheet.Add(1, 2, third, error)) << error;
  ASSERT_TRUE(sheet.Add(0, 0, first, error)) << error;
  EXPECT_FALSE(sheet.Add(0, 2, second, error)) << "page 3 twice";
  EXPECT_FALSE(sheet.Write(path, error));
  EXPECT_EQ(error, "page 2 was not drawn");
  EXPECT_EQ(qx::test::ReadFileText(path), "the old proof");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Root())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"proof.pdf", "t.xb3"}));

  ASSERT_TRUE(sheet.Add(1, 1, second, error)) << error;
  ASSERT_TRUE(sheet.Write(path, error)) << error;
  int status = 0;
  const std::string info = Shell("pdfinfo " + path, status);
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  EXPECT_EQ(Shell("qpdf --check " + path, status).find("WARNING"), std::string::npos);
  EXPECT_EQ(status, 0);
}

// The parts are scratch files in the user's temporary folder: with TMPDIR
// naming a folder that does not exist, no part can be made and the sheet
// says so; the file it would replace stays.
TEST(ProofSheetFile, PartsGoToTheTemporaryFolder) {
  TempDir dir;
  PageDrawing page;
  ASSERT_TRUE(DrawPage(ShelfLabel(dir), Options{}, page).ok);
  const std::string path = dir.File("proof.pdf");
  dir.Write("proof.pdf", "the old proof");

  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ASSERT_EQ(setenv("TMPDIR", dir.File("no-such-folder").c_str(), 1), 0);
  std::string error;
  bool added = false;
  {
    ProofSheet sheet(1);
    added = sheet.Add(0, 0, page, error);
    if (added) {
      EXPECT_FALSE(sheet.Write(path, error));
    }
  }
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_NE(error.find("temporary"), std::string::npos) << error;
  EXPECT_EQ(qx::test::ReadFileText(path), "the old proof");
}

}  // namespace
}  // namespace qx::conv::preview
