// The inspector against files the library's drivers write, and against
// damaged files, which must be described without a fault.
#include "inspect.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "drivers.h"
#include "package_writer.h"
#include "printer_text.h"
#include "qx/testing/bmp_builder.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

std::string Inspect(const Bytes& file) {
  std::ostringstream out;
  EXPECT_TRUE(inspect::InspectFile(file, out));
  return out.str();
}

// The lines of `text` that follow the line holding `marker`.
std::vector<std::string> LinesAfter(const std::string& text, const std::string& marker, std::size_t count) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  bool found = false;
  while (std::getline(in, line) && lines.size() < count) {
    if (found) lines.push_back(line);
    if (line.find(marker) != std::string::npos) found = true;
  }
  return lines;
}

// A 3 x 2 picture: top row black, white, black; bottom row white, black,
// white (rows of the file are bottom-up: y 0 is the bottom row).
Bytes Picture3x2() {
  test::BmpLayout s;
  s.width = 3;
  s.height = 2;
  s.depth = 24;
  s.data = test::PackPixels(3, 2, 24, [](int x, int y) { return (y == 1) == (x != 1) ? 0u : 0xFFFFFFu; });
  return test::BuildBmp(s);
}

class Inspector : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PackageMessageSink();
    PackageMessageSink() = [](const std::string&) {};
  }
  void TearDown() override { PackageMessageSink() = saved_; }

  Bytes Csv() {
    Context ctx;
    const std::string csv = dir_.Write("items.csv", "A,1\nB,2\nC,\"x\ny\"\n");
    EXPECT_TRUE(ConvertCsv(ctx, csv, dir_.File("items.xb3")));
    return ReadBytes(dir_.File("items.xb3"));
  }
  Bytes Bitmap() {
    Context ctx;
    EXPECT_TRUE(ConvertBitmap(ctx, dir_.Write("pic.bmp", Picture3x2()), dir_.File("pic.xb3")));
    return ReadBytes(dir_.File("pic.xb3"));
  }
  Bytes Messages() {
    Context ctx;
    const std::string qms = dir_.Write(
        "msgs.qms",
        "[Message]\r\nPrinterID=3237\r\n[MsgData3]\r\nSelected=1\r\nPrintMsg=Hello\r\nDispMsg=Hi\r\n");
    EXPECT_TRUE(ConvertMessageTable(ctx, qms, dir_.File("msgs.xb3")));
    return ReadBytes(dir_.File("msgs.xb3"));
  }
  std::string TemplatePath() {
    dir_.Write("pic.bmp", Picture3x2());
    return dir_.Write("label.ltx",
                      testing::Ltx("PaperID=3\r\nSize=400,400\r\nTextNum=1\r\nBarcodeNum=1\r\n"
                                   "2DBarcodeNum=1\r\nImageNum=1\r\n",
                                   "[Text1]\r\nRect=0,0,100,40\r\nText=Hello\r\n"
                                   "[Barcode1]\r\nRect=0,50,200,120\r\nProtocol=2\r\nData=AB\\cC\r\n"
                                   "[2DBarcode1]\r\nRect=0,130,100,230\r\nProtocol=15\r\nData=a,b\r\n"
                                   "[Image1]\r\nRect=0,240,20,260\r\nImageFile=pic.bmp\r\n"));
  }
  // A context whose paper table holds paper id 3 with a printable band of
  // 640 dots.
  static Context Initialized() {
    Context ctx;
    std::vector<std::uint8_t> r(127, 0);
    r[1 + 7] = 640 & 0xFF;
    r[1 + 8] = 640 >> 8;
    r[1 + 20] = 3;
    ctx.paperTable.Merge(r, 1);
    return ctx;
  }
  Bytes Template() {
    Context ctx = Initialized();
    EXPECT_TRUE(ConvertTemplate(ctx, TemplatePath(), dir_.File("label.xb3")));
    return ReadBytes(dir_.File("label.xb3"));
  }

  TempDir dir_;
  MessageSink saved_;
};

TEST_F(Inspector, DatabaseRowsAndKeys) {
  const std::string text = Inspect(Csv());
  EXPECT_NE(text.find("type          512 (database)"), std::string::npos) << text;
  EXPECT_NE(text.find("3 rows, 2 fields per row"), std::string::npos) << text;
  EXPECT_NE(text.find("key 0 \"A\" -> row at 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("key 1 \"B\" -> row at 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("row 0 at 0: \"A\" | \"1\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("row 1 at 5: \"B\" | \"2\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("row 2 at 10: \"C\" | \"x\\ny\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("(("), std::string::npos);
  EXPECT_EQ(text.find("!)"), std::string::npos) << text;
}

// A row holding bytes outside ASCII is also shown as text of the body's
// code page; control characters there are written as \uNNNN.
TEST_F(Inspector, DatabaseRowText) {
  Context ctx;
  const std::string csv = dir_.Write("text.csv", "A,\"x\x81\ny\x8D\"\nB,2\n");
  ASSERT_TRUE(ConvertCsv(ctx, csv, dir_.File("text.xb3")));
  Bytes file = ReadBytes(dir_.File("text.xb3"));
  file[128] = 1252 & 0xFF;  // the body's code page, whatever the system's
  file[129] = 1252 >> 8;
  const std::string text = Inspect(file);
  EXPECT_NE(text.find("row 0 at 0: \"A\" | \"x\\x81\\ny\\x8D\"\n    text \"A\" | \"x\\u0081\\ny\\u008D\"\n"),
            std::string::npos)
      << text;
  // An ASCII row says it all with its bytes.
  EXPECT_EQ(text.find("    text \"B\""), std::string::npos) << text;
}

TEST_F(Inspector, BitmapPicture) {
  const std::string text = Inspect(Bitmap());
  EXPECT_NE(text.find("width 3 bits, height 2 rows\n"), std::string::npos) << text;
  EXPECT_EQ(LinesAfter(text, "raster bytes decoded", 3), (std::vector<std::string>{"  #.#", "  .#."}))
      << text;
}

TEST_F(Inspector, MessageTexts) {
  const std::string text = Inspect(Messages());
  EXPECT_NE(text.find("10 messages\n"), std::string::npos) << text;
  EXPECT_NE(text.find("message 3: selected\n    print   \"Hello\" (5 codes)\n    display \"Hi\" (2 words)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("message 1: not selected\n    print   \"\" (0 codes)\n    display \"\" (0 words)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("nonzero"), std::string::npos) << text;
}

TEST_F(Inspector, TemplateBarcodesAndImage) {
  const std::string text = Inspect(Template());
  EXPECT_NE(text.find("text      \"Hello\""), std::string::npos) << text;
  EXPECT_NE(text.find("barcode   symbology 4 (\"Protocol\" 2)"), std::string::npos) << text;
  EXPECT_NE(text.find("data      \"AB\\cC\" (4 words)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2D barcode \"Protocol\" 15, model 2\n    data      \"a,b\" (length 7)\n"),
            std::string::npos)
      << text;
  // The image, turned back upright: the 3 x 2 picture at the bottom left of
  // its raster, blank dots above it and to its right.
  const std::size_t entry = text.find("image entry 0");
  ASSERT_NE(entry, std::string::npos) << text;
  EXPECT_EQ(text.find("index entry puts"), std::string::npos) << text;
  std::vector<std::string> picture;
  std::istringstream in(text.substr(text.find("rows of", entry)));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("    ", 0) == 0 &&
         line.find_first_not_of(" .#") == std::string::npos) {
    picture.push_back(line.substr(4));
  }
  ASSERT_GE(picture.size(), 2u) << text;
  const std::string top = picture[picture.size() - 2], bottom = picture.back();
  ASSERT_GE(top.size(), 3u);
  EXPECT_EQ(top.substr(0, 3), "#.#") << text;
  EXPECT_EQ(bottom.substr(0, 3), ".#.") << text;
  EXPECT_EQ(top.find('#', 3), std::string::npos) << text;
  EXPECT_EQ(bottom.find('#', 3), std::string::npos) << text;
  for (std::size_t i = 0; i + 2 < picture.size(); ++i)
    EXPECT_EQ(picture[i].find('#'), std::string::npos) << text;
}

TEST_F(Inspector, PackageHoldsItsDownloadFile) {
  Context ctx = Initialized();
  const std::string ltx = TemplatePath();
  ASSERT_TRUE(ConvertTemplate(ctx, ltx, dir_.File("reference.xb3")));
  ASSERT_TRUE(ConvertTemplateToPackage(ctx, ltx, dir_.File("label.qpk")));
  const Bytes reference = ReadBytes(dir_.File("reference.xb3"));
  const std::string text = Inspect(ReadBytes(dir_.File("label.qpk")));
  EXPECT_NE(text.find("model name    \"QX-2400\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("matches the header"), std::string::npos) << text;
  EXPECT_NE(text.find("embedded download file (" + std::to_string(reference.size()) + " bytes)\n" +
                      Inspect(reference)),
            std::string::npos)
      << text;

  // An odd download file is padded in the package; the pad is not part of it.
  Bytes odd = Messages();
  odd.push_back(0x41);
  odd[16] = static_cast<std::uint8_t>(odd.size() - 128);
  odd[17] = static_cast<std::uint8_t>((odd.size() - 128) >> 8);
  ASSERT_TRUE(ConvertDownloadToPackage(ctx, dir_.Write("odd.xb3", odd), dir_.File("odd.qpk")));
  const std::string padded = Inspect(ReadBytes(dir_.File("odd.qpk")));
  EXPECT_NE(padded.find("pad byte after the download file\nembedded download file (" +
                        std::to_string(odd.size()) + " bytes)\n"),
            std::string::npos)
      << padded;
  EXPECT_NE(padded.find("(matches file)"), std::string::npos) << padded;
}

TEST_F(Inspector, OtherBytesAreNotAFile) {
  std::ostringstream out;
  EXPECT_FALSE(inspect::InspectFile(Bytes{}, out));
  EXPECT_FALSE(inspect::InspectFile(Bytes(300, 0x90), out));
}

// Hostile counts and lengths: described in a note, never trusted.
TEST_F(Inspector, ClaimsBeyondTheFile) {
  auto header = [](std::uint16_t type, Bytes body) {
    Bytes f(128 + body.size(), 0);
    f[0] = 0x90, f[1] = 0x80, f[2] = '7', f[3] = '2', f[4] = '0';
    f[6] = static_cast<std::uint8_t>(type), f[7] = static_cast<std::uint8_t>(type >> 8);
    for (std::size_t i = 0; i < body.size(); ++i) f[128 + i] = body[i];
    return f;
  };
  const struct {
    const char* name;
    Bytes file;
    const char* note;
  } cases[] = {
      {"template sections of 1 GB",
       header(256, {0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "the sections need"},
      {"database key index of 4 GB",
       header(512, {0xE4, 4, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       "(only 0 bytes follow)"},
      {"bitmap of 65535 x 65535", header(2048, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0x80, 0xFF}),
       "(the rows are cut short"},
      {"bitmap literal past the end", header(2048, {0, 0, 8, 0, 0, 0, 1, 0, 0x7F, 0x55}),
       "(the coded data ends inside a run)"},
      {"message count 65535", header(2304, {0xFF, 0xFF, 1, 0}), "(cut off, 2 bytes left)"},
      {"message length past its words",
       header(2304,
              [] {
                Bytes b(1642, 0);
                b[0] = 10, b[4] = 0xFF, b[5] = 0xFF;
                return b;
              }()),
       "does not fit 64 words"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    EXPECT_TRUE(inspect::InspectFile(c.file, out)) << c.name;
    EXPECT_NE(out.str().find(c.note), std::string::npos) << c.name << "\n" << out.str();
  }

  // A package whose header announces a body of 1 GB.
  Bytes download = header(2304, Bytes(1642, 0));
  download[16] = 0, download[17] = 0, download[18] = 0, download[19] = 0x40;
  Bytes package = CPackageWriter::Prefix();
  const Bytes wrapped = CPackageWriter::Wrap(download);
  package.insert(package.end(), wrapped.begin(), wrapped.end());
  std::ostringstream out;
  EXPECT_TRUE(inspect::InspectFile(package, out));
  EXPECT_NE(out.str().find("the header announces 1073741824"), std::string::npos) << out.str();
}

// Every prefix of every kind of file, and each with bytes overwritten,
// decodes without a fault (the sanitizer builds check the reads).
TEST_F(Inspector, DamagedFilesDecodeWithoutFault) {
  Context ctx;
  ASSERT_TRUE(ConvertDownloadToPackage(ctx, dir_.Write("msgs.xb3", Messages()), dir_.File("msgs.qpk")));
  const Bytes files[] = {Csv(), Bitmap(), Messages(), Template(), ReadBytes(dir_.File("msgs.qpk"))};
  for (const Bytes& file : files) {
    for (std::size_t n = 0; n <= file.size(); n += (n < 300 ? 1 : 7)) {
      std::ostringstream out;
      inspect::InspectFile(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)), out);
    }
    for (std::size_t at = 128; at < file.size(); at += 3) {
      for (std::uint8_t value : {0x00, 0x7F, 0x80, 0xF0, 0xFF}) {
        Bytes damaged = file;
        damaged[at] = value;
        std::ostringstream out;
        EXPECT_TRUE(inspect::InspectFile(damaged, out));
      }
    }
  }
}

}  // namespace
}  // namespace qx::conv

namespace qx::conv {
namespace {

// The characters behind printer and display codes: the inspector shows them
// beside the codes where the codes alone say little.
TEST(InspectorText, CodesDecodeToTheirCharacters) {
  struct Case {
    std::vector<std::uint16_t> codes;
    std::u16string text;
  };
  const Case printer[] = {
      {{0x1041, 0x2422, 0x252C, 0x3B7A}, u"A\u3042\u30AC\u5B57"},  // mode 1: ASCII, JIS X 0208
      {{0x1151, 0x1220}, u"\uFF71\uFF9F"},                         // mode 1: half-width kana
      {{0x1B29, 0x1A20, 0x1829}, u"\u00E9\u20AC\u00E9"},           // code pages 1252 and 1250
      {{0x1B7F, 0x2F21}, u"\uFFFD\uFFFD"},                         // no character
  };
  for (const auto& c : printer) EXPECT_EQ(decode::DecodePrinterCodes(c.codes), c.text);
  EXPECT_EQ(decode::DecodeDisplayCodes({0x41, 0xB6, 0xDE, 0x10}), u"A\uFF76\uFF9E\uFFFD");
  // Only codes that are not plain ASCII make the note worth showing.
  EXPECT_EQ(inspect::DecodedNote(u"Hi", {0x1048, 0x1069}, false), "");
  EXPECT_NE(inspect::DecodedNote(u"\u3042", {0x2422}, false).find(", text \""), std::string::npos);
  // Control characters, quotes and backslashes of the decoded text are
  // escaped as in the database rows, so a note stays one readable line.
  EXPECT_EQ(inspect::DecodedNote(u"\u0085\"\\\n", {0x1B85, 0x1022, 0x105C, 0x100A}, false),
            ", text \"\\u0085\\\"\\\\\\n\"");
}

}  // namespace
}  // namespace qx::conv
