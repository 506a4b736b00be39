// The package decoder against packages of the package writer and against
// packages that stop at each place a package can stop.
#include "package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_writer.h"

namespace qx::conv::decode {
namespace {

using Vec = std::vector<std::uint8_t>;

Vec Join(std::initializer_list<Vec> parts) {
  Vec out;
  for (const Vec& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Vec Text(const std::string& s) { return Vec(s.begin(), s.end()); }

// The writer's prefix up to the model name, and the download command.
Vec Job() {
  Vec prefix = CPackageWriter::Prefix();
  prefix.resize(kJobPrefixBytes);
  return prefix;
}
Vec Command() { return Text("\x1BiFI\x1BiFD"); }

// A download file of `size` bytes whose header announces the rest as its body.
Vec Download(std::size_t size) {
  Vec d(size, 0x5A);
  d[0] = 0x90, d[1] = 0x80, d[2] = '7', d[3] = '2', d[4] = '0';
  const std::size_t body = size - 128;
  for (std::size_t i = 0; i < 4; ++i) d[16 + i] = static_cast<std::uint8_t>(body >> (8 * i));
  return d;
}

TEST(PackageDecoder, GivesBackTheDownloadFileThatWentIn) {
  for (std::size_t size : {128u, 129u, 130u, 1771u}) {
    const Vec download = Download(size);
    const Vec package = Join({CPackageWriter::Prefix(), CPackageWriter::Wrap(download)});
    const auto p = DecodePackage(package);  // views into `package`
    ASSERT_TRUE(p.has_value()) << size;
    EXPECT_EQ(p->fault, PackageFault::kNone) << size;
    EXPECT_EQ(std::string(p->modelName.begin(), p->modelName.end()), "QX-2400");
    EXPECT_EQ(p->commandAt, 50u);
    EXPECT_EQ(p->download, download) << size;
    EXPECT_EQ(p->padByte, size % 2 != 0) << size;
    EXPECT_EQ(p->hasRepeatedLength, size > 128) << size;
  }
}

TEST(PackageDecoder, StopsWhereThePackageStops) {
  const Vec job = Job(), command = Command(), name64(64, 'N');
  const struct {
    const char* name;
    Vec bytes;
    PackageFault fault;
    std::size_t downloadSize;
  } cases[] = {
      {"name of 65 bytes", Join({job, Vec(65, 'N'), {0}, command, Download(128)}),
       PackageFault::kNameNotTerminated, 0},
      {"name of 64 bytes", Join({job, name64, {0}, command, Download(128)}), PackageFault::kNone, 128},
      {"name cut off", Join({job, Text("QX")}), PackageFault::kNameNotTerminated, 0},
      // 42 + 3 bytes: the zero byte that evens the count is taken.
      {"odd name with its pad", Join({job, Text("AB"), {0, 0}, command, Download(128)}), PackageFault::kNone,
       128},
      {"odd name without its pad", Join({job, Text("AB"), {0}, command, Download(128)}), PackageFault::kNone,
       128},
      {"other command", Join({job, Text("QX-2400"), {0}, Text("\x1BiFI\x1BiFX"), Download(128)}),
       PackageFault::kNoDownloadCommand, 0},
      {"command cut off", Join({job, Text("QX-2400"), {0}, Text("\x1BiF")}), PackageFault::kNoDownloadCommand,
       0},
      {"prefix only", CPackageWriter::Prefix(), PackageFault::kNoDownloadFile, 0},
      {"header cut off", Join({CPackageWriter::Prefix(), Vec(127, 0)}), PackageFault::kShortDownloadFile, 0},
      {"repeated length cut off", Join({CPackageWriter::Prefix(), Download(128), {1, 0, 0}}),
       PackageFault::kNone, 128},
  };
  for (const auto& c : cases) {
    const auto p = DecodePackage(c.bytes);
    ASSERT_TRUE(p.has_value()) << c.name;
    EXPECT_EQ(p->fault, c.fault) << c.name;
    EXPECT_EQ(p->download.size(), c.downloadSize) << c.name;
  }
  EXPECT_TRUE(DecodePackage(Join({job, Text("QX-2400"), {0}, command, Download(128), {1, 0, 0}}))
                  ->repeatedLengthCutOff);
  EXPECT_EQ(DecodePackage(Join({job, Text("AB"), {0, 0}, command}))->commandAt, 46u);
  EXPECT_EQ(DecodePackage(Join({job, Text("AB"), {0}, command}))->commandAt, 45u);

  EXPECT_FALSE(DecodePackage(Vec(job.begin(), job.end() - 1)).has_value());
  EXPECT_FALSE(DecodePackage(Download(200)).has_value());
}

// A header that announces more than the package holds: the body is what is
// there, and the pad is taken only where the announced length says so.
TEST(PackageDecoder, TrustsNoLength) {
  Vec download = Download(1771);
  download[19] = 0x40;  // 1 GB
  const Vec package = Join({CPackageWriter::Prefix(), CPackageWriter::Wrap(download)});
  const auto p = DecodePackage(package);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->bodyLength, 0x40000000u + 1643u);
  EXPECT_EQ(p->repeatedLength, p->bodyLength);
  EXPECT_FALSE(p->padByte);
  EXPECT_EQ(p->body.size(), 1644u);  // 1643 and the pad, which is not told apart
  EXPECT_EQ(p->download.size(), 128u + 1644u);
}

}  // namespace
}  // namespace qx::conv::decode
