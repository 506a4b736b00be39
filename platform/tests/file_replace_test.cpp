// Files replaced in one step, and the regular-file rule for documents.
#include "qx/platform/file_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

class FileReplace : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  static void Write(const std::string& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file is closed before the test goes on.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_.Root()))
      names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
  test::TempFolder folder_;
};

TEST_F(FileReplace, OldFileStaysWholeUntilTheCommitAndNothingElseRemains) {
  const std::string path = Path("a.ini");
  Write(path, "old contents");
  {
    FileReplacement file;
    ASSERT_TRUE(file.Begin(path));
    ASSERT_TRUE(file.WriteAt(0, "new header and body", 19));
    // Offset 4 is the h of header. Four bytes written there change only that word's start, and the
    // length stays 19.
    ASSERT_TRUE(file.WriteAt(4, "HEAD", 4));  // rewriting in place works
    std::string back(19, '\0');
    std::size_t got = 0;
    ASSERT_TRUE(file.ReadAt(0, back.data(), back.size(), got));
    EXPECT_EQ(back.substr(0, got), "new HEADer and body");
    EXPECT_EQ(Read(path), "old contents");
    EXPECT_EQ(Names().size(), 2u);  // the file and its temporary twin
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(Read(path), "new HEADer and body");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"});

  // Discarded (explicitly or by the destructor): the old file as it was.
  {
    FileReplacement file;
    ASSERT_TRUE(file.Begin(path));
    ASSERT_TRUE(file.WriteAt(0, "x", 1));
  }
  // This object lives on past the folder check below, so a folder without its temporary file shows
  // the work of Discard, not of the destructor.
  FileReplacement dropped;
  ASSERT_TRUE(dropped.Begin(Path("new.ini")));
  dropped.Discard();
  // After Discard there is nothing left to put in place, so Commit reports failure and new.ini
  // does not appear in the folder.
  EXPECT_FALSE(dropped.Commit());
  EXPECT_EQ(Read(path), "new HEADer and body");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.ini"});

  EXPECT_TRUE(ReplaceFileContents(Path("b.ini"), "created"));
  EXPECT_EQ(Read(Path("b.ini")), "created");
}

TEST_F(FileReplace, OnlyRegularFilesAreDocuments) {
  const std::string file = Path("doc.txt");
  Write(file, "text");
  const std::string folder = Path("sub");
  std::filesystem::create_directory(folder);

  EXPECT_EQ(QueryPathKind(file), PathKind::kRegular);
  EXPECT_EQ(QueryPathKind(folder), PathKind::kOther);
  EXPECT_EQ(QueryPathKind(Path("missing")), PathKind::kMissing);
  EXPECT_EQ(QueryPathKind(std::u16string(u"")), PathKind::kMissing);

  std::FILE* f = OpenRegularFile(file);
  ASSERT_NE(f, nullptr);
  char c = 0;
  EXPECT_EQ(std::fread(&c, 1, 1, f), 1u);
  EXPECT_EQ(c, 't');
  (void)std::fclose(f);
  EXPECT_EQ(OpenRegularFile(folder), nullptr);
  EXPECT_EQ(OpenRegularFile(Path("missing")), nullptr);

  // A folder is never replaced; a file in a missing folder cannot be made.
  FileReplacement r;
  EXPECT_FALSE(r.Begin(folder));
  EXPECT_FALSE(ReplaceFileContents(folder, "x"));
  EXPECT_FALSE(ReplaceFileContents(Path("nowhere/x.ini"), "x"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(FileReplace, SameFileComparesFilesNotSpellings) {
  const std::string a = Path("a.ltx");
  Write(a, "1");
  // Both files hold the same single byte, so a comparison by contents would wrongly match them.
  Write(Path("b.ltx"), "1");
  const std::string other = (folder_.Root() / "sub" / ".." / "a.ltx").string();
  // POSIX path lookup enters sub before it goes back up, so the folder must exist before the
  // spelling with .. can be resolved.
  std::filesystem::create_directory(folder_.Root() / "sub");
  EXPECT_TRUE(SameFile(a, other));
  EXPECT_TRUE(SameFile(a, a));
  EXPECT_FALSE(SameFile(a, Path("b.ltx")));
  EXPECT_FALSE(SameFile(a, Path("missing")));
  // A missing path names no file, so it does not even match itself.
  EXPECT_FALSE(SameFile(Path("missing"), Path("missing")));
  std::error_code ec;
  // The error code form does not throw, so on a file system without hard links the last check is
  // left out.
  std::filesystem::create_hard_link(a, Path("hard.ltx"), ec);
  if (!ec) {
    EXPECT_TRUE(SameFile(a, Path("hard.ltx")));
  }
}

}  // namespace
}  // namespace qx
