/*
 * Checks ConvertMessageTable from a table file to the finished download file. The good case
 * compares the body with one built directly from the same text; the failing cases check the error
 * code, and those with a wrong printer also check that no output exists.
 */
#include <gtest/gtest.h>

#include "drivers.h"
#include "message_table.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

const char kTable[] =
    "[Message]\r\nPrinterID=3237\r\n[MsgData3]\r\nSelected=1\r\nPrintMsg=Hello\r\nDispMsg=Hi\r\n";

TEST(MessageDriver, ConvertsATable) {
  TempDir dir;
  const std::string qms = dir.Write("msgs.qms", kTable);
  Context ctx;
  ctx.codePage = 1252;
  // Leftovers of an earlier call are planted in both fields to show that the conversion clears
  // them.
  ctx.droppedObject = 1;
  ctx.lastError = kWrongPrinter;
  ASSERT_TRUE(ConvertMessageTable(ctx, qms, dir.File("m.xb3")));
  EXPECT_EQ(ctx.lastError, kNoError);
  EXPECT_EQ(ctx.droppedObject, 0);
  const Bytes f = ReadBytes(dir.File("m.xb3"));
  ASSERT_EQ(f.size(), 128u + 1642u);
  EXPECT_EQ(testing::Word(f, 6), kTypeMessageTable);
  EXPECT_EQ(testing::Dword(f, 16), 1642u);
  // The length of 5 takes in the zero byte, so the check also proves that the name ends after
  // "msgs".
  EXPECT_EQ(std::string(f.begin() + 32, f.begin() + 37), std::string("msgs\0", 5));
  // This table is parsed from memory, so the expected body does not depend on reading the file.
  const CMessageTable table(std::make_shared<const profile::Document>(profile::Document::Parse(kTable)));
  EXPECT_EQ(Bytes(f.begin() + 128, f.end()), BuildMessageBody(table, CCharCoder(0, 1252)));
}

TEST(MessageDriver, OtherPrinterIdsWriteNothing) {
  TempDir dir;
  // Another id, an empty id and bytes that are no table at all end in the same error.
  for (const std::string& table :
       {std::string("[Message]\r\nPrinterID=3238\r\n[MsgData1]\r\nSelected=1\r\n"),
        std::string("[Message]\r\nPrinterID=\r\n"), std::string("\x01\xFF garbage\r\n[")}) {
    const std::string qms = dir.Write("bad.qms", table);
    Context ctx;
    EXPECT_FALSE(ConvertMessageTable(ctx, qms, dir.File("bad.xb3")));
    EXPECT_EQ(ctx.lastError, kWrongPrinter);
    EXPECT_FALSE(testing::Exists(dir.File("bad.xb3")));
  }
  Context ctx;
  // A missing table is not reported as unreadable: it has no supported printer id either, so it
  // fails the same check.
  EXPECT_FALSE(ConvertMessageTable(ctx, dir.File("missing.qms"), dir.File("bad.xb3")));
  EXPECT_EQ(ctx.lastError, kWrongPrinter);
  EXPECT_FALSE(testing::Exists(dir.File("bad.xb3")));
}

TEST(MessageDriver, OutputThatCannotBeCreated) {
  TempDir dir;
  const std::string qms = dir.Write("msgs.qms", kTable);
  Context ctx;
  // The table passes the printer check, so the failure comes from creating the output.
  EXPECT_FALSE(ConvertMessageTable(ctx, qms, dir.File("no/such/folder/m.xb3")));
  EXPECT_EQ(ctx.lastError, kGeneralFailure);
}

}  // namespace
}  // namespace qx::conv
