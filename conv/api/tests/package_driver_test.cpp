/*
 * Checks both ways to a package: from an existing download file, and from a template by way of a
 * temporary download file. The fixture redirects the package messages into a list, so a test can
 * tell a silent success from a reported failure. Expected packages are put together from the
 * prefix and the wrapped download, and the template tests first run ConvertTemplate alone to learn
 * which download bytes must be inside.
 */
#include <gtest/gtest.h>

#include "drivers.h"
#include "package_writer.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Collects what the package path reports instead of showing it.
class PackageDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PackageMessageSink();
    // The sink captures this fixture, so TearDown has to put the saved one back before the fixture
    // is destroyed.
    PackageMessageSink() = [this](const std::string& m) { messages_.push_back(m); };
  }
  void TearDown() override { PackageMessageSink() = saved_; }

  // A package is the fixed prefix followed directly by the wrapped download.
  Bytes Packaged(const Bytes& download) {
    Bytes p = CPackageWriter::Prefix();
    const Bytes w = CPackageWriter::Wrap(download);
    p.insert(p.end(), w.begin(), w.end());
    return p;
  }

  std::string Template() {
    return dir_.Write("label.ltx",
                      testing::Ltx("TextNum=1\r\n", "[Text1]\r\nRect=0,0,100,40\r\nText=Hello\r\n"));
  }

  TempDir dir_;
  std::vector<std::string> messages_;
  MessageSink saved_;
};

TEST_F(PackageDriver, DownloadToPackageKeepsTheLastError) {
  Bytes download(1000, 0x5A);
  const std::string xb3 = dir_.Write("in.xb3", download);
  Context ctx;
  // ConvertDownloadToPackage does not clear the last error, so an older one must still be there
  // after a success.
  ctx.lastError = kBarcodeLength;
  ASSERT_TRUE(ConvertDownloadToPackage(ctx, xb3, dir_.File("out.qpk")));
  EXPECT_EQ(ctx.lastError, kBarcodeLength);
  EXPECT_EQ(ReadBytes(dir_.File("out.qpk")), Packaged(download));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PackageDriver, UnreadableDownloadFailsWithoutTouchingThePackage) {
  // An empty download is treated like a missing one, with the same error and message.
  const std::string empty = dir_.Write("empty.xb3", "");
  for (const std::string& input : {dir_.File("missing.xb3"), empty}) {
    messages_.clear();
    const std::string pkg = dir_.Write("kept.qpk", "old package");
    Context ctx;
    EXPECT_FALSE(ConvertDownloadToPackage(ctx, input, pkg));
    EXPECT_EQ(ctx.lastError, kGeneralFailure);
    // The old contents must survive, which requires the input to be checked before the package is
    // opened for writing.
    EXPECT_EQ(ReadBytes(pkg), Bytes({'o', 'l', 'd', ' ', 'p', 'a', 'c', 'k', 'a', 'g', 'e'}));
    // Exactly one message is expected, and it names the input rather than the package.
    EXPECT_EQ(messages_, std::vector<std::string>{CannotOpenMessage(input)});
  }
}

TEST_F(PackageDriver, PackageThatCannotBeCreated) {
  const std::string xb3 = dir_.Write("in.xb3", Bytes(200, 1));
  Context ctx;
  EXPECT_FALSE(ConvertDownloadToPackage(ctx, xb3, dir_.File("no/such/folder/out.qpk")));
  EXPECT_EQ(ctx.lastError, kGeneralFailure);
}

TEST_F(PackageDriver, TemplateToPackageThroughATemporaryFile) {
  const std::string ltx = Template();
  Context ctx;
  ASSERT_TRUE(ConvertTemplate(ctx, ltx, dir_.File("reference.xb3")));
  const Bytes download = ReadBytes(dir_.File("reference.xb3"));

  // The second case has no dot in its file name, so the last dot of the path is the one in
  // "out.d". The temporary file then becomes "out.XB3" beside the folder instead of "label.XB3"
  // inside it.
  std::filesystem::create_directories(dir_.Root() / "out.d");
  struct Case {
    std::string package;
    std::string temporary;
  } cases[] = {
      {dir_.File("label.pkg"), dir_.File("label.XB3")},
      {(dir_.Root() / "out.d" / "label").string(), dir_.File("out.XB3")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ConvertTemplateToPackage(ctx, ltx, c.package)) << c.package;
    EXPECT_EQ(ctx.lastError, kNoError);
    EXPECT_EQ(ReadBytes(c.package), Packaged(download)) << c.package;
    // The temporary file must be gone once the package has been written.
    EXPECT_FALSE(testing::Exists(c.temporary)) << c.temporary;
  }
  // A package named like its temporary file replaces it and stays.
  ASSERT_TRUE(ConvertTemplateToPackage(ctx, ltx, dir_.File("same.xb3")));
  EXPECT_EQ(ReadBytes(dir_.File("same.xb3")), Packaged(download));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PackageDriver, FailedTemplateWritesNoPackage) {
  const std::string ltx = dir_.Write("bad.ltx", "[Template]\r\nPrinterID=3238\r\nTextNum=1\r\n");
  Context ctx;
  EXPECT_FALSE(ConvertTemplateToPackage(ctx, ltx, dir_.File("bad.qpk")));
  // The template fails at its printer id, before a writer exists, so neither the temporary file
  // nor the package is created.
  EXPECT_EQ(ctx.lastError, kWrongPrinter);
  EXPECT_FALSE(testing::Exists(dir_.File("bad.qpk")));
  EXPECT_FALSE(testing::Exists(dir_.File("bad.XB3")));
}

}  // namespace
}  // namespace qx::conv
