// The exported interface as a host program sees it: the library is loaded
// from beside the test program and every function is bound by its name.
#include <gtest/gtest.h>

#include "library_binding.h"
#include "qx/testing/conv_util.h"

namespace {

using qx::conv::testing::TempDir;

// The tests share one loaded library, so whatever state it keeps carries over from one test to the
// next.
class Exports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(lib_.Load(qx::conv::ConverterLibrary::DefaultPath(), error)) << error;
  }
  static qx::conv::ConverterLibrary lib_;
};
// Constructed before the tests start, but its functions are bound only when SetUpTestSuite calls
// Load.
qx::conv::ConverterLibrary Exports::lib_;

TEST_F(Exports, ConstantsAndStateOnlyCalls) {
  EXPECT_EQ(lib_.GetLTXFlag(), 0x0F00);
  EXPECT_EQ(lib_.QueryInfo(1, 2304, 0), 0u);
  EXPECT_EQ(lib_.QueryInfo(6, 0x33, 0), 1u);
  EXPECT_EQ(lib_.QueryInfo(7, 0, 0), 0u);
  char name[8];
  uint32_t count = 0;
  // The first argument, 12, comes back as decimal text in the caller's buffer.
  EXPECT_EQ(lib_.GetKeyInfo(12, 0x0100, name, &count), 1);
  EXPECT_STREQ(name, "12");
}

TEST_F(Exports, ConversionResultsAndLastError) {
  TempDir dir;
  EXPECT_EQ(lib_.Initialize("host"), 1);
  const std::string ltx = dir.Write("label.ltx",
                                    "[Template]\r\nPrinterID=3237\r\nUnit=203\r\nTextNum=1\r\n"
                                    "[Text1]\r\nRect=0,0,100,40\r\nText=Hello\r\n");
  const std::string out = dir.File("label.xb3");
  EXPECT_EQ(lib_.CnvLtxToXb3(ltx.c_str(), out.c_str()), 1);
  EXPECT_EQ(lib_.TcGetLastError(), 0);

  const std::string bad = dir.Write("bad.ltx", "[Template]\r\nPrinterID=3238\r\nTextNum=1\r\n");
  // The code of a failure stays readable until a later conversion replaces it: the 11 checked here
  // is 0 again after the successful call that follows.
  EXPECT_EQ(lib_.CnvLtxToXb3(bad.c_str(), dir.File("bad.xb3").c_str()), 0);
  EXPECT_EQ(lib_.TcGetLastError(), 11);
  EXPECT_EQ(lib_.CnvXb3ToQms(dir.File("none1").c_str(), dir.File("none2").c_str()), 1);
  EXPECT_EQ(lib_.TcGetLastError(), 0);
  // The output cannot be created: the catch-all code.
  EXPECT_EQ(lib_.CnvLtxToXb3(ltx.c_str(), dir.File("no/such/dir/x.xb3").c_str()), 0);
  EXPECT_EQ(lib_.TcGetLastError(), 6);
  // Null paths are refused with a result of 0 and the same code 6 as an output that cannot be
  // created.
  EXPECT_EQ(lib_.CnvLtxToXb3(nullptr, nullptr), 0);
  EXPECT_EQ(lib_.TcGetLastError(), 6);
}

}  // namespace
