// The label preview against the files the library writes: barcodes and 2D
// symbols read back by an independent decoder, images dot for dot, text in
// its box with its turn, golden pictures of the examples, the C interface
// and the symbology override file.
#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <pango/pangocairo.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drivers.h"
#include "fonts.h"
#include "inspect.h"
#include "library.h"
#include "qx/platform/utf8.h"
#include "qx/platform/wide_to_ansi.h"
#include "qx/testing/bmp_builder.h"
#include "qx/testing/conv_util.h"
#include "qx/testing/source_dir.h"
#include "qxpreview.h"
#include "render.h"

namespace qx::conv::preview {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qx::conv::testing::ReadBytes;
using qx::conv::testing::TempDir;

std::string ExampleDir() { return std::string(QX_SOURCE_DIR) + "/examples/templates/"; }

// A context initialized from the example driver folder, in a character mode.
Context Initialized(int mode) {
  Context ctx;
  InitializeLibrary(ctx, "", std::string(QX_SOURCE_DIR) + "/examples/driver");
  ctx.charMode = mode;
  ctx.codePage = 1252;
  return ctx;
}

Bytes Convert(const std::string& ltx, int mode = 0) {
  TempDir dir;
  Context ctx = Initialized(mode);
  const std::string out = dir.File("t.xb3");
  ConvertTemplate(ctx, ltx, out);
  return ReadBytes(out);
}

bool Black(const Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  return px[0] + px[1] + px[2] < 3 * 128;
}

// ---- barcodes and 2D symbols read back ------------------------------------

ZXing::BarcodeFormat FormatOf(const std::string& symbology) {
  static const std::map<std::string, ZXing::BarcodeFormat> formats = {
      {"itf", ZXing::BarcodeFormat::ITF},           {"code39", ZXing::BarcodeFormat::Code39},
      {"ean13", ZXing::BarcodeFormat::EAN13},       {"upce", ZXing::BarcodeFormat::UPCE},
      {"upca", ZXing::BarcodeFormat::UPCA},         {"ean8", ZXing::BarcodeFormat::EAN8},
      {"codabar", ZXing::BarcodeFormat::Codabar},   {"gs1-128", ZXing::BarcodeFormat::Code128},
      {"code128", ZXing::BarcodeFormat::Code128},   {"gs1-128-plain", ZXing::BarcodeFormat::Code128},
      {"databar", ZXing::BarcodeFormat::DataBar},   {"pdf417", ZXing::BarcodeFormat::PDF417},
      {"qrcode", ZXing::BarcodeFormat::QRCode},     {"datamatrix", ZXing::BarcodeFormat::DataMatrix},
      {"maxicode", ZXing::BarcodeFormat::MaxiCode},
  };
  return formats.at(symbology);
}

// The text a reader gives back for `data` drawn as `symbology`: GS1 data
// without its parentheses, retail codes with their check digit (compared by
// prefix), Codabar without its start and stop characters.
bool SameData(const std::string& symbology, const std::string& data, const std::string& read) {
  std::string want = data;
  if (symbology.rfind("gs1", 0) == 0 || symbology == "databar") {
    want.erase(std::remove_if(want.begin(), want.end(), [](char c) { return c == '(' || c == ')'; }),
               want.end());
    std::string got = read;
    got.erase(std::remove(got.begin(), got.end(), '\x1D'), got.end());
    return got == want || got.find(want) != std::string::npos;
  }
  if (symbology == "ean13" || symbology == "upca" || symbology == "upce" || symbology == "ean8" ||
      symbology == "itf") {
    // Leading zeros added for the length, the check digit appended.
    const std::string stripped =
        read.substr(0, std::min(read.size(), std::max(want.size(), read.size() - 1)));
    return read.find(want) != std::string::npos || stripped.find(want) != std::string::npos;
  }
  // Code 39's optional check character comes back as a last character.
  if (symbology == "code39" && read.size() == want.size() + 1) return read.compare(0, want.size(), want) == 0;
  if (symbology == "codabar" && read.size() + 2 == want.size()) return want.substr(1, read.size()) == read;
  if (symbology == "codabar" && read.size() == want.size()) return read == want;
  return read == want;
}

// Draws object `index` alone and reads the picture back. The picture gets a
// white frame so that the quiet zone never depends on the object's place.
ZXing::Result ReadObject(const Bytes& file, int index, double scale = 1) {
  Options o;
  o.only = index;
  o.scale = scale;
  const Result r = Render(file, o);
  EXPECT_TRUE(r.ok) << r.error;
  // A reader pointed at the symbol: the picture cut to the black dots, with
  // a white margin.
  int x0 = r.picture.width, y0 = r.picture.height, x1 = -1, y1 = -1;
  for (int y = 0; y < r.picture.height; ++y)
    for (int x = 0; x < r.picture.width; ++x)
      if (Black(r.picture, x, y))
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (x1 < 0) return {};
  const int pad = 30, w = x1 - x0 + 1 + 2 * pad, h = y1 - y0 + 1 + 2 * pad;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h, 0xFF);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      grey[static_cast<std::size_t>(y - y0 + pad) * w + x - x0 + pad] = Black(r.picture, x, y) ? 0 : 0xFF;
  ZXing::DecodeHints hints;
  hints.setTryHarder(true).setTryRotate(true);
  ZXing::Result first = ZXing::ReadBarcode({grey.data(), w, h, ZXing::ImageFormat::Lum}, hints);
  if (first.isValid()) return first;
  hints.setIsPure(true);
  return ZXing::ReadBarcode({grey.data(), w, h, ZXing::ImageFormat::Lum}, hints);
}

void ExpectReadsBack(const Bytes& file, const std::string& label) {
  const Result all = Render(file, Options{});
  ASSERT_TRUE(all.ok) << label << ": " << all.error;
  for (std::size_t i = 0; i < all.objects.size(); ++i) {
    const DrawnObject& d = all.objects[i];
    if (d.kind != DrawnObject::kBarcode && d.kind != DrawnObject::kTwoD) continue;
    if (d.placeholder || d.offLabel) continue;  // reported by the example test below
    const ZXing::Result read = ReadObject(file, static_cast<int>(i));
    ASSERT_TRUE(read.isValid()) << label << ": object " << d.name << " (" << d.symbology << ") not read";
    // An EAN-13 number with a leading zero is a UPC-A number to a reader.
    const bool upcAsEan = d.symbology == "ean13" && read.format() == ZXing::BarcodeFormat::UPCA;
    if (!upcAsEan) {
      EXPECT_EQ(read.format(), FormatOf(d.symbology)) << label << ": " << d.name;
    }
    const std::string text = ZXing::TextUtfEncoding::ToUtf8(read.text());
    EXPECT_TRUE(SameData(d.symbology, d.text, text))
        << label << ": " << d.name << " drew \"" << d.text << "\" as " << d.symbology << ", read \"" << text
        << "\"";
  }
}

TEST(PreviewSymbols, GeneratedRecordsReadBack) {
  struct Case {
    const char* section;  // object keys
    const char* symbology;
  };
  const Case cases[] = {
      {"[Barcode1]\r\nProtocol=0\r\nData=12345670\r\n", "itf"},
      {"[Barcode1]\r\nProtocol=0\r\nCheckDigit=1\r\nData=1234567\r\n", "itf"},
      {"[Barcode1]\r\nProtocol=1\r\nData=ABC-1234\r\n", "code39"},
      {"[Barcode1]\r\nProtocol=1\r\nUnderChar=1\r\nWidth=16\r\nData=SN 42\r\n", "code39"},
      {"[Barcode1]\r\nProtocol=4\r\nData=400638133393\r\n", "ean13"},
      {"[Barcode1]\r\nProtocol=5\r\nData=0123456\r\n", "upce"},
      {"[Barcode1]\r\nProtocol=2\r\nUnderChar=1\r\nData=03600029145\r\n", "upca"},
      {"[Barcode1]\r\nProtocol=3\r\nData=9638507\r\n", "ean8"},
      {"[Barcode1]\r\nProtocol=6\r\nData=A40156B\r\n", "codabar"},
      {"[Barcode1]\r\nProtocol=8\r\nData=(01)04006381333931(10)ABC\r\n", "gs1-128"},
      {"[Barcode1]\r\nProtocol=8\r\nRemoveParentheses=1\r\nUnderChar=1\r\nData=(01)04006381333931\r\n",
       "gs1-128-plain"},
      {"[Barcode1]\r\nProtocol=7\r\nWidth=12\r\nData=Lot\\,42 \\\\x\r\n", "code128"},
      {"[Barcode1]\r\nProtocol=12\r\nModel=1\r\nData=0400638133393\r\n", "databar"},
      {"[Barcode1]\r\nProtocol=7\r\nRotate=90\r\nData=Turned\r\n", "code128"},
      {"[Barcode1]\r\nProtocol=7\r\nRotate=180\r\nData=Upside\r\n", "code128"},
      {"[2DBarcode1]\r\nProtocol=10\r\nColumn=4\r\nECC=3\r\nData=stacked rows\r\n", "pdf417"},
      {"[2DBarcode1]\r\nProtocol=11\r\nSize=16\r\nECC=3\r\nData=https://example.invalid/?a=1,b=2\r\n",
       "qrcode"},
      {"[2DBarcode1]\r\nProtocol=11\r\nRotate=270\r\nData=TICKET-{{Num,1,1,0001,x}}\r\n", "qrcode"},
      {"[2DBarcode1]\r\nProtocol=12\r\nData=matrix 123\r\n", "datamatrix"},
      {"[2DBarcode1]\r\nProtocol=15\r\nData=hello maxi\r\n", "maxicode"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const bool twoD = std::string(c.section).rfind("[2D", 0) == 0;
    const std::string keys =
        std::string("PaperID=2\r\nSize=832,0\r\n") + (twoD ? "2DBarcodeNum=1\r\n" : "BarcodeNum=1\r\n");
    const std::string ltx =
        dir.Write("case.ltx", testing::Ltx(keys, std::string(c.section) + "Rect=40,40,700,400\r\n"));
    const Bytes file = Convert(ltx);
    const Result r = Render(file, Options{});
    ASSERT_TRUE(r.ok) << c.section;
    ASSERT_EQ(r.objects.size(), 1u) << c.section;
    EXPECT_EQ(r.objects[0].symbology, c.symbology) << c.section << r.objects[0].note;
    ExpectReadsBack(file, c.section);
  }
}

// Every barcode and 2D symbol of the examples that has a reading reads back;
// the ones drawn as boxes are the data that the reading cannot encode.
TEST(PreviewSymbols, ExamplesReadBack) {
  std::vector<std::string> boxes, off;
  for (const auto& entry : fs::directory_iterator(ExampleDir())) {
    if (entry.path().extension() != ".ltx") continue;
    const std::string name = entry.path().stem().string();
    const Bytes file = Convert(entry.path().string(), name.find("mode1") != std::string::npos ? 1 : 0);
    ExpectReadsBack(file, name);
    for (const DrawnObject& d : Render(file, Options{}).objects) {
      if (d.placeholder) boxes.push_back(name + "/" + d.name);
      if (d.offLabel) off.push_back(name + "/" + d.name);
    }
  }
  std::sort(boxes.begin(), boxes.end());
  std::sort(off.begin(), off.end());
  // An EAN-13 of 4-dot modules (380 dots) turned into a box 208 dots long,
  // at the label's end: the printer cannot print it whole either.
  EXPECT_EQ(off, std::vector<std::string>{"barcode-options/Turned4"}) << "symbols that run off their label";
  EXPECT_EQ(boxes,
            (std::vector<std::string>{"barcode-options/Stacked3", "barcode-protocols/Protocol12-11",
                                      "barcode-protocols/Protocol5-6", "barcode-protocols/Protocol6-7"}));
}

// zint's own encoding of the same data is what the picture shows: the
// module centres of the symbol zint makes for the data are black exactly
// where zint sets a module (for any symbology, read back or not).
TEST(PreviewSymbols, ModulesMatchZintsEncoding) {
  TempDir dir;
  const std::string ltx = dir.Write(
      "m.ltx",
      testing::Ltx("PaperID=2\r\nSize=832,0\r\n2DBarcodeNum=1\r\n",
                   "[2DBarcode1]\r\nRect=0,0,400,400\r\nProtocol=12\r\nSize=20\r\nData=zint check\r\n"));
  const Bytes file = Convert(ltx);
  const Result r = Render(file, Options{});
  ASSERT_TRUE(r.ok);
  zint_symbol* sym = ZBarcode_Create();
  sym->symbology = BARCODE_DATAMATRIX;
  sym->option_3 = DM_SQUARE;
  const std::string data = "zint check";
  ASSERT_LT(ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size())),
            ZINT_ERROR);
  const int module = 5;  // "Size" 20: size code 5, one module 5 dots
  const Box& box = r.objects[0].box;
  int mismatches = 0;
  for (int row = 0; row < sym->rows; ++row) {
    for (int col = 0; col < sym->width; ++col) {
      const bool set = ((sym->encoded_data[row][col >> 3] >> (col & 7)) & 1) != 0;
      const int x = static_cast<int>(box.x) + col * module + module / 2;
      const int y = static_cast<int>(box.y) + row * module + module / 2;
      if (Black(r.picture, x, y) != set) ++mismatches;
    }
  }
  ZBarcode_Delete(sym);
  EXPECT_EQ(mismatches, 0);
}

// ---- images ---------------------------------------------------------------

TEST(PreviewImages, DotForDot) {
  TempDir dir;
  // 37 x 23 pixels, a pattern with no symmetry: black where (x*x + 3y) % 7 < 3.
  auto printed = [](int x, int y) { return (x * x + 3 * y) % 7 < 3; };  // y from the top
  test::BmpLayout bmp;
  bmp.width = 37;
  bmp.height = 23;
  bmp.depth = 24;
  bmp.data = test::PackPixels(37, 23, 24, [&](int x, int y) { return printed(x, 22 - y) ? 0u : 0xFFFFFFu; });
  dir.Write("p.bmp", test::BuildBmp(bmp));
  for (const char* orientation : {"0", "1"}) {
    const std::string ltx =
        dir.Write("i.ltx", testing::Ltx(std::string("PaperID=2\r\nSize=832,0\r\nImageNum=1\r\nOrientation=") +
                                            orientation + "\r\n",
                                        "[Image1]\r\nRect=30,50,120,130\r\nImageFile=p.bmp\r\n"));
    const Bytes file = Convert(ltx);
    const Result r = Render(file, Options{});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.objects.size(), 1u);
    const Box& box = r.objects[0].box;
    const int left = static_cast<int>(box.x), bottom = static_cast<int>(box.y + box.h) - 1;
    int wrong = 0, black = 0;
    for (int i = 0; i < static_cast<int>(box.w); ++i) {
      for (int j = 0; j < static_cast<int>(box.h); ++j) {
        // Portrait: column i of the bitmap along the feed, row j from the
        // bottom. Landscape: the bitmap turned a quarter counter-clockwise.
        bool want = false;
        if (std::string(orientation) == "0")
          want = i < 37 && j < 23 && printed(i, 22 - j);
        else
          want = i < 23 && j < 37 && printed(j, i);
        const bool got = Black(r.picture, left + i, bottom - j);
        wrong += want != got;
        black += got;
      }
    }
    EXPECT_EQ(wrong, 0) << "orientation " << orientation;
    EXPECT_GT(black, 100);
  }
}

// ---- text -----------------------------------------------------------------

TEST(PreviewText, InkInBoxTurnedAndEveryGlyph) {
  struct Case {
    const char* rotate;
    const char* font;
    int mode;
    const char* text;   // as in the template (code page 1252, or Shift-JIS in mode 1)
    const char* shown;  // UTF-8
    int degrees;
  };
  const Case cases[] = {
      {"0", "Helsinki,0,0,0,0,0,40,0", 0, "Label 42", "Label 42", 0},
      {"90", "Helsinki,0,1,0,0,0,40,0", 0, "Caf\xE9", "Caf\xC3\xA9", 90},
      {"180", "Letter Gothic,0,0,0,0,0,40,0", 0, "Upside", "Upside", 180},
      {"270", "Helsinki,0,0,0,0,0,40,4", 0, "Two\\nlines", "Two\nlines", 270},
      {"0", "Helsinki,1,0,0,0,0,40,0", 0, "Font turn", "Font turn", 90},
      {"0", "Helsinki,0,0,0,0,0,40,0", 1, "\x82\xA0\x83\x4B\xB1", "\xE3\x81\x82\xE3\x82\xAC\xEF\xBD\xB1", 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string ltx =
        dir.Write("t.ltx", testing::Ltx("PaperID=2\r\nSize=832,0\r\nTextNum=1\r\n",
                                        std::string("[Text1]\r\nRect=100,100,500,500\r\nRotate=") + c.rotate +
                                            "\r\nFont=" + c.font + "\r\nText=" + c.text + "\r\n"));
    const Result r = Render(Convert(ltx, c.mode), Options{});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.objects.size(), 1u);
    const DrawnObject& d = r.objects[0];
    EXPECT_EQ(d.text, c.shown) << c.text;
    EXPECT_EQ(d.rotation, c.degrees) << c.text;
    // One glyph per character (line breaks have none).
    std::size_t chars = 0;
    for (unsigned char ch : std::string(c.shown)) chars += (ch & 0xC0) != 0x80 && ch != '\n';
    EXPECT_EQ(d.glyphs, chars) << c.text;
    EXPECT_GT(d.ink.w, 0) << c.text;
    EXPECT_TRUE(d.box.Contains(d.ink, 1))
        << c.text << ": ink " << d.ink.x << "," << d.ink.y << " " << d.ink.w << "x" << d.ink.h << " box "
        << d.box.x << "," << d.box.y << " " << d.box.w << "x" << d.box.h;
    // The text runs along its turn: wider than tall unless turned a quarter;
    // anchored at the top left of its own frame, so a half turn puts it at
    // the bottom right of the box and a quarter turn at the box's right.
    const bool across = c.degrees == 90 || c.degrees == 270;
    if (std::string(c.shown).find('\n') == std::string::npos) {
      EXPECT_EQ(d.ink.h > d.ink.w, across) << c.text;
    }
    const double cx = d.ink.x + d.ink.w / 2 - d.box.x, cy = d.ink.y + d.ink.h / 2 - d.box.y;
    EXPECT_EQ(cx > d.box.w / 2, c.degrees == 90 || c.degrees == 180) << c.text;
    EXPECT_EQ(cy > d.box.h / 2, c.degrees == 180 || c.degrees == 270) << c.text;
  }
}

// A database-bound template shows the row's fields in the bound objects.
TEST(PreviewText, DatabaseRow) {
  const Bytes file = Convert(ExampleDir() + "database-fields.ltx");
  Options o;
  o.row = {"4006381333948", "Pears", "1.99", "Spain"};
  const Result r = Render(file, o);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.objects.size(), 4u);
  EXPECT_EQ(r.objects[0].text, "Pears");
  EXPECT_EQ(r.objects[1].text, "1.99");
  EXPECT_EQ(r.objects[2].text, "(no such column)");
  EXPECT_EQ(r.objects[3].text, "4006381333948");
}

// Bytes of `codePage` for UTF-8 text, through iconv.
std::string InCodePage(const std::string& utf8, std::uint16_t codePage) {
  iconv_t cd = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open reports failure as (iconv_t)-1
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* o = out.data();
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return "";
  out.resize(out.size() - outLeft);
  return out;
}

// A field in each code page the converter supports is drawn with installed
// faces only, in the proportional (code 7) and the fixed-pitch (code 3)
// font: single-byte code pages with every byte of their upper half that
// names a character (the bytes a code page leaves undefined read as
// private-use characters, as on Windows, which no face draws), the
// double-byte ones with a sample. The Han code pages get the face of their
// own language, not whichever face fontconfig meets first.
TEST(PreviewText, EveryCodePageDrawnWithoutBoxes) {
  const auto upperHalfOf = [](std::uint16_t codePage) {
    std::string bytes;
    for (int b = 0xA0; b <= 0xFF; ++b) {
      const std::u16string c = AnsiToWide(std::string(1, static_cast<char>(b)), codePage);
      if (c.size() == 1 && (c[0] < 0xE000 || c[0] > 0xF8FF)) bytes += static_cast<char>(b);
    }
    return bytes;
  };
  const struct {
    std::uint16_t codePage;
    const char* sample;  // UTF-8; null: the upper half of the code page
    const char* face;    // part of the proportional face's name, or null
  } cases[] = {
      {874, nullptr, nullptr},
      {932, "\xE5\xAE\x9B\xE5\x90\x8D \xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB \xEF\xBD\xB6\xEF\xBE\x9E ABC",
       "JP"},
      {936, "\xE4\xBB\xB7\xE6\xA0\xBC\xE6\xA0\x87\xE7\xAD\xBE \xE4\xB8\xAD\xE6\x96\x87", "SC"},
      {949, "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEB\x9D\xBC\xEB\xB2\xA8 \xE6\xBC\xA2", "KR"},
      {950, "\xE7\xB9\x81\xE9\xAB\x94 \xE6\xA8\x99\xE7\xB1\xA4 \xE5\x83\xB9\xE6\xA0\xBC", "TC"},
      {1250, nullptr, nullptr},
      {1251, nullptr, nullptr},
      {1252, nullptr, nullptr},
      {1253, nullptr, nullptr},
      {1254, nullptr, nullptr},
      {1255, nullptr, nullptr},
      {1256, nullptr, nullptr},
      {1257, nullptr, nullptr},
      {1258, nullptr, nullptr},
  };
  const Bytes file = Convert(ExampleDir() + "database-fields.ltx");
  for (const auto& c : cases) {
    const std::string field =
        c.sample != nullptr ? InCodePage(c.sample, c.codePage) : upperHalfOf(c.codePage);
    ASSERT_FALSE(field.empty()) << c.codePage;
    Options o;
    o.row = {"0", field, field, field};
    o.rowCodePage = c.codePage;
    const Result r = Render(file, o);
    ASSERT_TRUE(r.ok) << r.error;
    // Object 0 is in the proportional font, object 1 in the fixed-pitch one.
    for (int i : {0, 1}) {
      EXPECT_GT(r.objects[i].glyphs, 0u) << c.codePage;
      EXPECT_EQ(r.objects[i].missingGlyphs, 0u)
          << "code page " << c.codePage << ", object " << i << ": first missing U+" << std::hex
          << r.objects[i].firstMissing;
    }
    if (c.sample != nullptr) {
      EXPECT_EQ(r.objects[0].text, c.sample) << c.codePage;
    }
    if (c.face != nullptr) {
      EXPECT_NE(FamilyFor(7, LanguageOfCodePage(c.codePage)).find(c.face), std::string::npos) << c.codePage;
    }
  }
}

// Characters that no face has (private use) are still drawn, as boxes, and
// counted per object with the first of them.
TEST(PreviewText, MissingGlyphsCounted) {
  Options o;
  o.row = {"0", "A\xEE\x80\x81 B\xEE\x80\x80\xEE\x80\x81", "1.99", "-"};
  o.rowCodePage = 65001;
  const Result r = Render(Convert(ExampleDir() + "database-fields.ltx"), o);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.objects[0].missingGlyphs, 3u);
  EXPECT_EQ(r.objects[0].firstMissing, 0xE001u);
  EXPECT_EQ(r.objects[0].glyphs, 6u);
  EXPECT_EQ(r.objects[1].missingGlyphs, 0u);
}

// The inspector and the preview read text through one decoder: the text
// the inspector shows for an object is the text the preview draws, for code
// page 1252, for code page 932 in the single-byte mode (the planes of the
// system's own code page) and in the double-byte mode; and so is the text
// of database fields, in code pages 1252, 932 and 1258.
TEST(PreviewText, InspectorAndPreviewAgree) {
  ::setenv("LC_ALL", "C.UTF-8", 1);  // the inspector writes text in the terminal's character set
  std::string bytes;
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b != '\\' && b != 0x7F) bytes += static_cast<char>(b);
  }
  const struct {
    const char* codePage;
    int mode;
    std::string text;      // the template's bytes
    const char* contains;  // UTF-8 the drawn text must hold
  } cases[] = {
      {"1252", 0, bytes, "\xC3\xA9"},     // é
      {"932", 0, bytes, "\xEF\xBD\xB1"},  // half-width a of the system code page
      {"932", 1, "\x82\xA0\x88\xB6\x96\xBC \xB1 ABC", "\xE5\xAE\x9B\xE5\x90\x8D"},  // あ宛名 ｱ ABC
  };
  // The inspector quotes what it shows (control characters as \uNNNN, '"'
  // after a backslash); the characters behind it are the preview's.
  const auto escaped = [](const std::string& utf8) { return inspect::QuotedText(Utf8ToUtf16(utf8)); };
  TempDir dir;
  for (const auto& c : cases) {
    ::setenv("QX_ANSI_CODE_PAGE", c.codePage, 1);
    Context ctx = Initialized(c.mode);
    ctx.codePage = static_cast<std::uint16_t>(std::stoi(c.codePage));
    const std::string ltx =
        dir.Write("t.ltx", testing::Ltx("PaperID=2\r\nSize=832,0\r\nTextNum=1\r\n",
                                        "[Text1]\r\nRect=10,10,800,100\r\nFont=Helsinki,0,0,0,0,"
                                        "0,20,0\r\nText=" +
                                            c.text + "\r\n"));
    ConvertTemplate(ctx, ltx, dir.File("t.xb3"));
    const Bytes file = ReadBytes(dir.File("t.xb3"));
    const Result r = Render(file, Options{});
    ASSERT_TRUE(r.ok) << r.error;
    std::ostringstream out;
    ASSERT_TRUE(inspect::InspectFile(file, out));
    const std::string shown = out.str();
    const std::size_t at = shown.find("(text \"");
    ASSERT_NE(at, std::string::npos) << c.codePage << " mode " << c.mode;
    const std::size_t from = at + 7, to = shown.find("\")\n", from);
    EXPECT_EQ(shown.substr(from, to - from), escaped(r.objects[0].text)) << c.codePage << " mode " << c.mode;
    EXPECT_NE(r.objects[0].text.find(c.contains), std::string::npos) << c.codePage << " mode " << c.mode;
  }

  // Database fields: the inspector shows a row's fields as text of the
  // body's code page, quoted as above, and the preview
  // draws that text; both read the bytes as Windows does.
  std::string upperHalf;
  for (int b = 0x80; b <= 0xFF; ++b) upperHalf += static_cast<char>(b);
  const struct {
    const char* codePage;
    std::string field;
    const char* contains;  // UTF-8 the drawn text must hold
  } fields[] = {
      // The undefined byte 0x81 between the euro sign and the low quote
      // reads as the C1 control U+0081.
      {"1252", upperHalf, "\xE2\x82\xAC\xC2\x81\xE2\x80\x9A"},
      // Two kanji, a half-width a, and a lead byte at the end: the code
      // page's default character U+30FB.
      {"932", "\x88\xB6\x96\xBC \xB1 \x81", "\xE5\xAE\x9B\xE5\x90\x8D \xEF\xBD\xB1 \xE3\x83\xBB"},
      // A combining mark stays a character of its own, and the field keeps
      // its last character.
      {"1258", "Vi\xEA\xF2t Nam", "Vi\xC3\xAA\xCC\xA3t Nam"},
  };
  const Bytes bound = Convert(ExampleDir() + "database-fields.ltx");
  for (const auto& c : fields) {
    ::setenv("QX_ANSI_CODE_PAGE", c.codePage, 1);
    Context ctx;
    const std::string csv = dir.Write("t.csv", "Code,Name,Price\r\n1," + c.field + ",2\r\n");
    ASSERT_TRUE(ConvertCsv(ctx, csv, dir.File("db.xb3")));
    const Bytes db = ReadBytes(dir.File("db.xb3"));
    const decode::DatabaseBody body = decode::DecodeDatabaseBody(decode::Bytes(db).subspan(128));
    ASSERT_EQ(body.data.size(), 2u) << c.codePage;
    Options o;
    for (decode::Bytes f : body.data[1].fields) o.row.emplace_back(f.begin(), f.end());
    o.rowCodePage = body.codePage;
    const Result r = Render(bound, o);
    ASSERT_TRUE(r.ok) << r.error;
    std::ostringstream out;
    ASSERT_TRUE(inspect::InspectFile(db, out));
    const std::string shown = out.str(), marker = "    text \"1\" | \"";
    const std::size_t at = shown.find(marker);
    ASSERT_NE(at, std::string::npos) << c.codePage << "\n" << shown;
    const std::size_t from = at + marker.size(), to = shown.find("\" | \"2\"\n", from);
    EXPECT_EQ(shown.substr(from, to - from), escaped(r.objects[0].text)) << c.codePage;
    EXPECT_NE(r.objects[0].text.find(c.contains), std::string::npos) << c.codePage;
  }
  ::unsetenv("QX_ANSI_CODE_PAGE");
}

// ---- golden pictures --------------------------------------------------------

// Each example at half scale against its kept picture: at most 2% of the
// pixels may differ, so that a font update does not fail the suite. With
// QX_UPDATE_GOLDEN=1 the pictures are written instead; without it an example
// without a kept picture fails (a new example gets its picture that way).
TEST(PreviewGolden, Examples) {
  const std::string golden = std::string(QX_SOURCE_DIR) + "/conv/preview/tests/golden/";
  const bool update = std::getenv("QX_UPDATE_GOLDEN") != nullptr;
  for (const auto& entry : fs::directory_iterator(ExampleDir())) {
    if (entry.path().extension() != ".ltx") continue;
    const std::string name = entry.path().stem().string();
    Options o;
    o.scale = 0.5;
    const Result r =
        Render(Convert(entry.path().string(), name.find("mode1") != std::string::npos ? 1 : 0), o);
    ASSERT_TRUE(r.ok) << name;
    const std::string path = golden + name + ".png";
    std::string error;
    if (update) {
      fs::create_directories(golden);
      ASSERT_TRUE(WritePng(r.picture, path, error)) << error;
      continue;
    }
    if (!fs::exists(path)) {
      ADD_FAILURE() << "no golden picture " << path << " (write it with QX_UPDATE_GOLDEN=1 and check it)";
      continue;
    }
    cairo_surface_t* kept = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(kept), CAIRO_STATUS_SUCCESS) << "unreadable golden picture " << path;
    const int w = cairo_image_surface_get_width(kept), h = cairo_image_surface_get_height(kept);
    EXPECT_EQ(w, r.picture.width) << name;
    EXPECT_EQ(h, r.picture.height) << name;
    if (w == r.picture.width && h == r.picture.height) {
      const unsigned char* px = cairo_image_surface_get_data(kept);
      const int stride = cairo_image_surface_get_stride(kept);
      long differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool keptBlack = (px[y * stride + x * 4 + 1]) < 128;  // green channel
          differing += keptBlack != Black(r.picture, x, y);
        }
      EXPECT_LE(differing, static_cast<long>(w) * h / 50) << name << ": " << differing << " pixels differ";
    }
    cairo_surface_destroy(kept);
  }
}

// ---- library interface and errors ----------------------------------------

TEST(PreviewLibrary, CInterfaceAndErrors) {
  const Bytes file = Convert(ExampleDir() + "shelf-label.ltx");
  QxPreviewPicture picture{};
  char error[128] = "x";
  QxPreviewOptions options{2.0, 1, nullptr};
  ASSERT_EQ(QxPreviewRender(file.data(), file.size(), &options, &picture, error, sizeof error), 1) << error;
  Options o;
  o.scale = 2;
  o.border = true;
  const Result r = Render(file, o);
  EXPECT_EQ(picture.width, r.picture.width);
  EXPECT_EQ(picture.height, r.picture.height);
  EXPECT_TRUE(std::equal(r.picture.rgba.begin(), r.picture.rgba.end(), picture.rgba));
  QxPreviewFree(&picture);
  EXPECT_EQ(picture.rgba, nullptr);

  const struct {
    Bytes bytes;
    const char* error;
  } bad[] = {
      {Bytes(300, 0x41), "not a download file"},
      {[&] {
         Bytes b = file;
         b[6] = 0, b[7] = 2;
         return b;
       }(),
       "not a template download file (type 512)"},
      {Bytes(file.begin(), file.begin() + 140), "too short for its section table"},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(QxPreviewRender(b.bytes.data(), b.bytes.size(), nullptr, &picture, error, sizeof error), 0);
    EXPECT_NE(std::string(error).find(b.error), std::string::npos) << error;
    EXPECT_EQ(picture.rgba, nullptr);
  }
  // A label length of 65535 dots at a large scale is refused, not drawn.
  Bytes huge = file;
  const std::size_t layout = 128 + 20 + (huge[128] | huge[129] << 8 | huge[130] << 16);
  huge[layout + 2] = 0xFF, huge[layout + 3] = 0xFF;
  options.scale = 20;
  EXPECT_EQ(QxPreviewRender(huge.data(), huge.size(), &options, &picture, error, sizeof error), 0);
  EXPECT_NE(std::string(error).find("use a smaller"), std::string::npos) << error;
  // Asked to fit a number of pixels, the same label is drawn smaller, every object included.
  o.scale = 20;
  o.fitPixels = 1 << 16;
  const Result fitted = Render(huge, o);
  ASSERT_TRUE(fitted.ok) << fitted.error;
  EXPECT_LE(static_cast<double>(fitted.picture.width) * fitted.picture.height, o.fitPixels);
  EXPECT_EQ(fitted.objects.size(), r.objects.size());
}

// With no font installed at all (fontconfig pointed at an empty
// configuration, in a child process) the Japanese example's characters are
// missing: the C interface reports the object, the count and the first
// character, as Render does.
TEST(PreviewLibrary, ReportsMissingCharacters) {
  const Bytes file = Convert(ExampleDir() + "kana-mode1.ltx", 1);
  TempDir dir;
  const std::string conf = dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  EXPECT_EXIT(
      {
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        FcInitReinitialize();
        pango_cairo_font_map_set_default(nullptr);
        QxPreviewPicture picture{};
        QxPreviewReport report{};
        char error[128] = "";
        const int ok =
            QxPreviewRenderReport(file.data(), file.size(), nullptr, &picture, &report, error, sizeof error);
        const Result r = Render(file, Options{});
        const bool same = ok == 1 && report.missingCount == 1 && report.missing[0].object == 0 &&
                          report.missing[0].count == r.objects[0].missingGlyphs &&
                          report.missing[0].count > 0 && report.missing[0].first == 0x3042 &&
                          r.objects[0].firstMissing == 0x3042 &&
                          std::string(report.missing[0].name) == r.objects[0].name;
        QxPreviewFree(&picture);
        QxPreviewFreeReport(&report);
        std::exit(same && report.missing == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // With the installed fonts the same file has nothing missing.
  QxPreviewPicture picture{};
  QxPreviewReport report{};
  char error[128] = "";
  ASSERT_EQ(QxPreviewRenderReport(file.data(), file.size(), nullptr, &picture, &report, error, sizeof error),
            1);
  EXPECT_EQ(report.missingCount, 0u);
  EXPECT_EQ(report.missing, nullptr);
  QxPreviewFree(&picture);
  QxPreviewFreeReport(&report);
}

TEST(PreviewSymbologies, OverrideFile) {
  TempDir dir;
  SymbologyTable table;
  std::string error;
  EXPECT_TRUE(table.LoadOverrides(
      dir.Write("ok.txt", "# codabar has no reading here\n6 = none\n 12=code128 \n\n"), error))
      << error;
  EXPECT_EQ(table.Reading(6), Linear::kNone);
  EXPECT_EQ(table.Reading(12), Linear::kCode128);
  EXPECT_EQ(table.Reading(8), Linear::kCode128);
  for (const char* bad : {"6 = qr\n", "32 = code39\n", "six = code39\n", "code39\n"}) {
    SymbologyTable t;
    EXPECT_FALSE(t.LoadOverrides(dir.Write("bad.txt", std::string("1 = itf\n") + bad), error)) << bad;
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    EXPECT_EQ(t.Reading(1), Linear::kCode39) << "a bad file changes nothing";
  }
  EXPECT_FALSE(table.LoadOverrides(dir.File("missing.txt"), error));

  // A code without a reading is a labelled box in the picture.
  const std::string ltx =
      dir.Write("c.ltx", testing::Ltx("PaperID=2\r\nSize=832,0\r\nBarcodeNum=1\r\n",
                                      "[Barcode1]\r\nRect=40,40,400,200\r\nProtocol=6\r\nData=A40156B\r\n"));
  Options o;
  o.symbologies = table;
  const Result r = Render(Convert(ltx), o);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.objects[0].placeholder);
  EXPECT_EQ(r.objects[0].note, "symbology 6: no reading");
}

}  // namespace
}  // namespace qx::conv::preview
