// Holds the portable pieces of the platform layer against the functions of
// the system they stand in for: the profile engine against the
// private-profile functions, MulDiv against the system's MulDiv, and the
// number scanning against the C run-time's sscanf. Runs in Windows builds
// (under Wine in the cross builds).
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx/platform/muldiv.h"
#include "qx/platform/number_scan.h"
#include "qx/platform/profile.h"

namespace {

// The cast to unsigned comes first: as a negative char, \xE9 would print as FFFFFFE9 instead of
// E9. Quotes and backslashes are escaped too, so the bytes can be told from the quoting around
// them.
std::string Show(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += ch;
    } else {
      // Holds the longest result, such as \xE9, which is four characters and the terminator.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// A folder of its own under the temporary folder, removed at the end.
class TempFolder {
 public:
  // GetTempPathA returns a path that ends in a backslash, so the name is appended directly. The
  // process id keeps test processes that run at once apart. Within one process each instance gets
  // the same path, so only one may be alive at a time.
  TempFolder() {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    path_ = std::string(base) + "qxdiff" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  // The files go first, because RemoveDirectoryA only removes an empty folder. Only files made
  // through Write are known here; one created in another way would keep the folder in place.
  ~TempFolder() {
    for (const auto& f : files_) DeleteFileA(f.c_str());
    RemoveDirectoryA(path_.c_str());
  }
  // A copy would delete the same files and folder a second time, perhaps while the other instance
  // still uses them.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes the bytes with no text translation, so the CR, LF and NUL bytes of a case reach the
  // disk unchanged. An existing file of that name is truncated. The handle is opened without
  // sharing and closed before returning, as the profile functions then open the file themselves.
  std::string Write(const std::string& name, std::string_view bytes) {
    std::string file = path_ + "\\" + name;
    HANDLE h =
        CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << file;
    DWORD written = 0;
    // Empty content skips the write but still leaves a file of length zero, which the "empty" case
    // needs: that is not the same as a missing file.
    if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    files_.push_back(file);
    return file;
  }
  // Only forms the path: nothing is created, and the destructor does not learn of the file.
  std::string Path(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// ----------------------------------------------------------------------------
// Profile files

struct ProfileCase {
  // Also the stem of the file written for the case and the label in failure messages, so it has to
  // be unique and valid in a file name.
  const char* name;
  std::string bytes;
  // Each key is asked for in each section of the case, including pairs the file does not hold, so
  // the fallback to the default is compared as well.
  std::vector<const char*> sections;
  std::vector<const char*> keys;
  // Set too for the UTF-8 case with accented text. The tests hand the raw bytes to
  // Document::Parse, whereas the system's answer is in the ANSI code page, so the parsed result is
  // not compared for these cases.
  bool fileOnly = false;  // only read through the file functions (UTF-16 files)
};

// Puts the byte order mark first, then each 16-bit unit in the order asked for. U+20AC has the low
// byte AC and the high byte 20: it becomes AC 20 in little-endian and 20 AC in big-endian.
std::string Utf16File(std::u16string_view text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// The inputs shared by the string, integer and name tests. A case added here runs through all
// three, except that the name test skips those marked fileOnly.
std::vector<ProfileCase> Corpus() {
  std::vector<ProfileCase> corpus;
  corpus.push_back({"blanks",
                    "[S]\r\n  A  =  x y  \r\n\tB\t=\tz\t\r\nC=\r\nD =    \r\n G= x = y \r\n",
                    {"S", "s", " S ", "\tS"},
                    {"A", "a", " A ", "B", "C", "D", "G", "Z"}});
  // Covers matched, mismatched, single and nested quotes. In L the blanks lie outside the quotes
  // and in H inside, which shows whether trimming comes before quote removal and is not repeated
  // after it.
  corpus.push_back({"quotes",
                    "[Q]\nA='abc'\nB=\"abc\"\nC='abc\"\nD=\"\nE='\nF=\"\"\nG=''\nH=\" spaced \"\nI='x'y'\n"
                    "J=\"abc\nK=abc\"\nL= \"abc\" \nM=\"a\"b\"\nN='\"'\n",
                    {"Q"},
                    {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}});
  // L and Y stand only under the second header of their name, so they tell a lookup that stops at
  // the first matching section from one that merges them.
  corpus.push_back(
      {"duplicates", "[S]\nK=1\nk=2\n[T]\nX=9\n[s]\nK=3\nL=4\n[T]\nY=5\n", {"S", "T"}, {"K", "L", "X", "Y"}});
  corpus.push_back({"no_equals_and_comments",
                    "[S]\nnoequals\nnoequals=5\n;I=1\n#H=2\n//C=3\n; comment only\nrem=4\n=6\n==7\nlast\n",
                    {"S"},
                    {"noequals", ";I", "#H", "//C", "; comment only", "rem", "=", "last", "I"}});
  // The lengths are chosen to go with kBufferSizes: 300 letters need 301 characters with the
  // terminator, and the 270 digits of N need 271. U has an opening quote without a closing one.
  corpus.push_back({"long_values",
                    "[L]\nV=" + Repeat('a', 300) + "\nQ=\"" + Repeat('b', 300) + "\"\nU='" +
                        Repeat('c', 300) + "\nN=" + Repeat('7', 270) + "\n",
                    {"L"},
                    {"V", "Q", "U", "N"}});
  corpus.push_back(
      {"mixed_case", "[MiXeD]\nKeY=v\nkey2=W\n", {"mixed", "MIXED", "MiXeD"}, {"key", "KEY", "Key2"}});
  corpus.push_back(
      {"section_blanks",
       "[ Section ]\nA=1\n[Other ]\nB=2\n[  ]\nC=3\n[]\nD=4\n[X] trailing\nE=5\n[Y\nF=6\n [Z]\nG=7\n",
       {" Section ", "Section", "Other", "Other ", "", "  ", "X", "X] trailing", "Y", "[Y", "Z"},
       {"A", "B", "C", "D", "E", "F", "G"}});
  corpus.push_back({"bom_utf8", "\xEF\xBB\xBF[S]\r\nA=1\r\n", {"S"}, {"A"}});
  // The key directly follows the mark. If the mark were taken as part of the first line, the key
  // would no longer be named A.
  corpus.push_back({"bom_utf8_head_key",
                    "\xEF\xBB\xBF"
                    "A=0\r\n[S]\r\nA=1\r\n",
                    {"S", ""},
                    {"A"}});
  // The file is in UTF-8 but the queries are in the ANSI code page: section \xC9 has to find the
  // header stored as C3 89.
  corpus.push_back({"bom_utf8_text",
                    "\xEF\xBB\xBF[S]\r\nA=caf\xC3\xA9 \xE2\x82\xAC\r\n[\xC3\x89]\r\nB=\xC5\x93\r\n",
                    {"S", "\xC9"},
                    {"A", "B"},
                    true});
  corpus.push_back({"crlf", "[S]\r\nA=1\r\nB=2\r\n", {"S"}, {"A", "B"}});
  corpus.push_back({"lf_no_final_newline", "[S]\nA=1\nB=2", {"S"}, {"A", "B"}});
  corpus.push_back({"cr_only", "[S]\rA=1\rB=2\r", {"S"}, {"A", "B"}});
  corpus.push_back({"mixed_line_ends", "[S]\r\nA=1\nB=2\rC=3\r\n", {"S"}, {"A", "B", "C"}});
  corpus.push_back({"key_without_section", "A=1\nB=2\n[S]\nC=3\n", {"", "S", " "}, {"A", "B", "C"}});
  // Puts control bytes and high bytes at both ends of the values, where trimming applies, to pin
  // down which of them count as blanks.
  corpus.push_back({"odd_blanks",
                    "[S]\nA=\xA0x\xA0\nB=\x1Ay\x1A\nC=\x01z\x01\nD=\vv\f\nE=\x1Cq\x1F\nF=\x85r\x85\n",
                    {"S"},
                    {"A", "B", "C", "D", "E", "F"}});
  corpus.push_back({"utf16le",
                    Utf16File(u"[S]\r\nA=caf\u00e9\r\nB= \u20ac \r\nC='x'\r\n", true),
                    {"S"},
                    {"A", "B", "C"},
                    true});
  corpus.push_back({"utf16be", Utf16File(u"[S]\r\nA=caf\u00e9\r\n", false), {"S"}, {"A"}, true});
  corpus.push_back({"empty", "", {"S", ""}, {"A"}});
  corpus.push_back({"blank_lines", "  \r\n\r\n\t\r\n", {"S", ""}, {"A"}});
  // The length of 14 is given because construction from a plain literal would stop at the NUL and
  // keep only the first 7 bytes. B shows that the lines after the NUL are still read.
  corpus.push_back({"embedded_nul", std::string("[S]\nA=x\0y\nB=2\n", 14), {"S"}, {"A", "B"}});
  // Covers signs, bases, blanks, trailing text, and values at and past 32 and 64 bits. U has 40
  // digits, more than the integer reading takes in, so its result depends on where the text is
  // cut.
  corpus.push_back({"numbers",
                    "[N]\nA=12\nB= -5 \nC=0x1F\nD=abc\nE=\nF=12abc\nG=+7\nH='12'\nI=\"0x10\"\nJ=4294967295\n"
                    "K=4294967296\nL=99999999999999999999\nM=-2147483648\nN=0o17\nO=0b101\nP=010\nQ=' 12'\n"
                    "R=1 2\nS=0x\nT=--1\nU=" +
                        Repeat('1', 40) + "\nV=0X1f\nW=- 3\nX=0xFFFFFFFF\nY='\x01 9'\n",
                    {"N"},
                    {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                     "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"}});
  return corpus;
}

// Size 1 has room for the terminator only. With 300 letters in quotes, 300, 301 and 302 are the
// steps around the point where the closing quote fits, as 6, 7 and 8 are for a value of six
// letters.
constexpr std::size_t kBufferSizes[] = {1,   2,   3,   4,   5,   6,   8,   30,  259,
                                        260, 261, 271, 300, 301, 302, 303, 1000};
// A default is processed as well before it is returned: "dflt  " loses its trailing blanks, 'q'
// its quotes, and " d " keeps its leading blank.
constexpr const char* kDefaults[] = {"dflt", "dflt  ", "", "'q'", " d "};

std::string SystemString(const std::string& file, const char* section, const char* key, const char* def,
                         std::size_t size) {
  // The filler is not zero, so a terminator found in the buffer was put there by the call and not
  // by the setup.
  std::vector<char> buffer(size + 1, '\x7F');
  DWORD n =
      GetPrivateProfileStringA(section, key, def, buffer.data(), static_cast<DWORD>(size), file.c_str());
  EXPECT_LE(n, size);
  // The text is taken up to its terminator and not by the returned count, which is only checked
  // against the size.
  return std::string(buffer.data(), std::min<std::size_t>(std::strlen(buffer.data()), size));
}

// The list form (section or key null): names separated by terminators and
// closed by an empty one, so the list ends at the first empty name.
std::vector<std::string> SystemNames(const std::string& file, const char* section) {
  // A null section lists the section names; a section with a null key lists its keys. For S, T and
  // the closing empty name, the index moves from 0 to 2 and then to 4, where the loop ends.
  std::vector<char> buffer(1 << 16, '\0');
  DWORD n = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                     file.c_str());
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n;) {
    std::string name(buffer.data() + i);
    if (name.empty()) break;
    i += name.size() + 1;
    names.push_back(name);
  }
  return names;
}

// The system's list cannot show anything behind an empty name, so ours is cut at the same point
// before comparing: S, empty, T becomes just S. After the cut the index is past the new size,
// which ends the loop.
std::vector<std::string> UpToEmpty(std::vector<std::string> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) names.resize(i);
  }
  return names;
}

// Each name is quoted and escaped, so different lists give different texts: one name "a b" does
// not look like the two names "a" and "b".
std::string ShowList(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += Show(n) + " ";
  return out;
}

// Compares three answers for each query: the system's, ours read from the file, and ours from the
// document parsed in memory. A mismatch between the last two points at file loading rather than at
// the lookup rules.
TEST(ProfileDifferential, StringsMatchPrivateProfileFunctions) {
  TempFolder dir;
  for (const auto& c : Corpus()) {
    std::string file = dir.Write(std::string(c.name) + ".ini", c.bytes);
    auto doc = qx::profile::Document::Parse(c.bytes);
    for (const char* section : c.sections) {
      for (const char* key : c.keys) {
        for (std::size_t size : kBufferSizes) {
          for (const char* def : kDefaults) {
            std::string system = SystemString(file, section, key, def, size);
            std::string ours = qx::profile::GetString(file, section, key, def, size);
            // For fileOnly cases this repeats the file result, so the check below compares only
            // that one with the system.
            std::string parsed = c.fileOnly ? ours : qx::profile::ReadString(doc, section, key, def, size);
            if (system != ours || system != parsed) {
              // Reports and goes on, so one run lists every combination that differs, with all
              // three answers side by side.
              ADD_FAILURE() << c.name << " [" << Show(section) << "] " << Show(key) << " size " << size
                            << " def " << Show(def) << ": system " << Show(system) << " file " << Show(ours)
                            << " parsed " << Show(parsed);
            }
          }
        }
      }
    }
  }
}

TEST(ProfileDifferential, IntegersMatchPrivateProfileFunctions) {
  TempFolder dir;
  for (const auto& c : Corpus()) {
    std::string file = dir.Write(std::string(c.name) + ".ini", c.bytes);
    auto doc = qx::profile::Document::Parse(c.bytes);
    for (const char* section : c.sections) {
      for (const char* key : c.keys) {
        // The negative default checks the conversion to unsigned: -3 has to come back as
        // 4294967293 on both sides.
        for (int def : {77, -3}) {
          UINT system = GetPrivateProfileIntA(section, key, def, file.c_str());
          std::uint32_t ours = qx::profile::GetInt(file, section, key, def);
          std::uint32_t parsed = c.fileOnly ? ours : qx::profile::ReadInt(doc, section, key, def);
          if (system != ours || system != parsed) {
            ADD_FAILURE() << c.name << " [" << Show(section) << "] " << Show(key) << " def " << def
                          << ": system " << system << " file " << ours << " parsed " << parsed;
          }
        }
      }
    }
  }
}

TEST(ProfileDifferential, NamesMatchEnumeration) {
  TempFolder dir;
  for (const auto& c : Corpus()) {
    std::string file = dir.Write(std::string(c.name) + ".ini", c.bytes);
    if (c.fileOnly) continue;
    auto doc = qx::profile::Document::Parse(c.bytes);
    // Order and duplicates count here, as the lists are compared as whole texts.
    EXPECT_EQ(ShowList(SystemNames(file, nullptr)), ShowList(UpToEmpty(doc.SectionNames())))
        << c.name << " sections";
    for (const char* section : c.sections) {
      EXPECT_EQ(ShowList(SystemNames(file, section)), ShowList(UpToEmpty(doc.KeyNames(section))))
          << c.name << " keys of [" << Show(section) << "]";
    }
  }
}

// The file is never created, so each answer is the default, still trimmed, unquoted and cut to the
// buffer as for a key that is not found.
TEST(ProfileDifferential, MissingFileGivesDefaults) {
  TempFolder dir;
  std::string file = dir.Path("absent.ini");
  for (std::size_t size : kBufferSizes) {
    for (const char* def : kDefaults) {
      EXPECT_EQ(qx::profile::GetString(file, "S", "A", def, size), SystemString(file, "S", "A", def, size))
          << "size " << size << " def " << Show(def);
    }
  }
  EXPECT_EQ(qx::profile::GetInt(file, "S", "A", -3), GetPrivateProfileIntA("S", "A", -3, file.c_str()));
}

// Writes: the system rewrites the whole file in its own layout while we keep
// every other line, so the files are compared by what reads back from them.
TEST(ProfileDifferential, WritesReadBackTheSame) {
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  };
  // The rows replace a value, add a key through a differently cased section name, create a
  // section, write ahead of the first header, pad the names, store quotes, give a value to a line
  // without '=', and store an empty value.
  const Write writes[] = {
      {"S", "A", "new"},       {"s", "NEWKEY", "v"},   {"Fresh", "K", "1"},      {"", "Head", "h"},
      {" S ", " A ", " pad "}, {"S", "B", "'quoted'"}, {"S", "noequals", "now"}, {"T", "X", ""},
  };
  // The second section [s] repeats the name of [S] in another case, so a write that lands in the
  // wrong one of the two shows up in the queries.
  const std::string base =
      "top=0\r\n[S]\r\nA=1\r\nnoequals\r\nB=2\r\n\r\n; note\r\n[T]\r\nX=9\r\n[s]\r\nA=3\r\n";
  const std::vector<std::pair<const char*, const char*>> queries = {
      {"", "top"}, {"", "Head"},   {"S", "A"}, {"S", "B"}, {"S", "NEWKEY"}, {"S", "noequals"},
      {"T", "X"},  {"Fresh", "K"}, {"S", "B"}, {"s", "a"}, {"", "A"},
  };
  TempFolder dir;
  int n = 0;
  for (const auto& w : writes) {
    ++n;
    // Every write starts from fresh copies of the base, so a failure belongs to that one write and
    // not to an earlier one.
    std::string theirs = dir.Write("sys" + std::to_string(n) + ".ini", base);
    std::string ours = dir.Write("our" + std::to_string(n) + ".ini", base);
    ASSERT_TRUE(WritePrivateProfileStringA(w.section, w.key, w.value, theirs.c_str()));
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());  // flush the system's cache
    ASSERT_TRUE(qx::profile::WriteString(ours, w.section, w.key, w.value));
    for (const auto& [section, key] : queries) {
      // Both files are read with the system's function, so a difference comes from the writing and
      // not from our reader. All queries run after each write, which also catches damage to keys
      // it should not touch.
      EXPECT_EQ(SystemString(ours, section, key, "dflt", 260),
                SystemString(theirs, section, key, "dflt", 260))
          << "write [" << Show(w.section) << "] " << Show(w.key) << "=" << Show(w.value) << ", read ["
          << Show(section) << "] " << Show(key);
    }
    // Both lists come from the system and end at the same rule, so neither needs UpToEmpty.
    EXPECT_EQ(ShowList(SystemNames(ours, nullptr)), ShowList(SystemNames(theirs, nullptr))) << Show(w.key);
  }
}

// A file with a UTF-8 byte order mark takes ANSI writes in UTF-8.
TEST(ProfileDifferential, Utf8FileWritesReadBackTheSame) {
  const std::string base = "\xEF\xBB\xBF[S]\r\nA=caf\xC3\xA9\r\n";
  TempFolder dir;
  std::string theirs = dir.Write("sys_utf8.ini", base);
  std::string ours = dir.Write("our_utf8.ini", base);
  // In code page 1252 these two bytes are U+00E0 and U+20AC. Reading A back as well shows that the
  // text already in the file survives the write.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "B", "\xE0\x80", theirs.c_str()));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
  ASSERT_TRUE(qx::profile::WriteString(ours, "S", "B", "\xE0\x80"));
  for (const char* key : {"A", "B"}) {
    EXPECT_EQ(SystemString(ours, "S", key, "", 260), SystemString(theirs, "S", key, "", 260)) << key;
  }
}

// ----------------------------------------------------------------------------
// MulDiv

// Wine's MulDiv negates a negative divisor and then the multiplicand, which
// overflows for -2^31 (MulDiv(-2^31, 1, -2) gives -2^30 there, and an
// INT_MIN divisor gives results off by one or of the wrong sign). Those
// rows are left out here; the native suite holds the exact results.
TEST(MulDivDifferential, MatchesSystemMulDiv) {
  struct Row {
    int a, b, c;
  };
  // Exact halves in all sign combinations show the rounding: 1 * 203 / 2 is 101.5 and gives 102,
  // the negative one -102. Zero divisors and results out of range give -1: 46341 * 46341 is
  // 2147488281, just above INT_MAX, and 65536 * 32768 is one above it.
  const Row rows[] = {
      {1, 203, 2},
      {-1, 203, 2},
      {1, -203, 2},
      {-1, -203, 2},
      {3, 1, 2},
      {-3, 1, 2},
      {3, 1, -2},
      {-3, -1, -2},
      {5, 1, 4},
      {6, 1, 4},
      {7, 1, 4},
      {-5, 1, 4},
      {-6, 1, 4},
      {-7, 1, 4},
      {0, 5, 3},
      {0, -5, 3},
      {5, 0, -3},
      {1, 1, 0},
      {0, 0, 0},
      {-1, 5, 0},
      {100, 203, 254},
      {480, 203, 100},
      {9999, 203, 100},
      {INT_MAX, 1, 1},
      {INT_MAX, 2, 2},
      {INT_MAX, 2, 1},
      {INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, INT_MAX, 1},
      {-INT_MAX, 1, 1},
      {65536, 65536, 2},
      {65536, 32768, 1},
      {65536, 32768, 2},
      {46341, 46341, 1},
      {1, 1, INT_MAX},
      {1073741824, 1, INT_MAX},
      {1073741824, 2, INT_MAX},
      {INT_MAX, 1, -1},
      {-INT_MAX, 1, -1},
      {INT_MIN + 1, 1, 1},
      {INT_MAX, 3, 4},
      {-INT_MAX, 3, 4},
      {123456789, 987, 654321},
      {-123456789, 987, 654321},
      {INT_MIN, 1, 1},
      {INT_MIN, 1, 2},
      {INT_MIN, -1, 2},
      {INT_MIN, 1, -1},
      {INT_MIN, -1, 1},
      {INT_MIN, 2, 4},
      {INT_MIN, 3, 4},
      {1, 1, INT_MIN},
      {-1, 1, INT_MIN},
      {3, 1, INT_MIN},
      {INT_MIN, INT_MAX, INT_MAX},
      {-2147483647, 1, -1},
      {2147483647, -1, 1},
      {-1073741824, 2, 1},
      {-1073741825, 2, 1},
      {1073741824, 2, 1},
      {-1073741824, 2, -1},
  };
  for (const auto& r : rows) {
    // The leading :: selects the system's function, qx:: the portable one.
    EXPECT_EQ(qx::MulDiv(r.a, r.b, r.c), ::MulDiv(r.a, r.b, r.c)) << r.a << " * " << r.b << " / " << r.c;
  }
}

// ----------------------------------------------------------------------------
// Number scanning against the C run-time's sscanf

using SscanfFn = int(__cdecl*)(const char*, const char*, ...);
using CommonVsscanfFn = int(__cdecl*)(unsigned long long, const char*, std::size_t, const char*, void*,
                                      va_list);

// UcrtSscanf must have the plain signature of sscanf, which leaves no room to pass this pointer
// along, so it is kept here. It has to be set before UcrtSscanf is called.
CommonVsscanfFn g_ucrtScan = nullptr;

// NOLINTNEXTLINE(cert-dcl50-cpp): C variadic, as it stands in for the run-time's sscanf
int __cdecl UcrtSscanf(const char* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The count of -1 sets no length limit, so the text ends at its NUL; the null locale stands for
  // the current one.
  int r = g_ucrtScan(0, text, static_cast<std::size_t>(-1), format, nullptr, args);
  va_end(args);
  return r;
}

// Each text is read both as decimal and as hex, so one row can have two outcomes: "abc" is no
// number in decimal but 2748 in hex, and "12abc" stops after two characters in decimal but is read
// whole in hex.
const char* const kNumbers[] = {
    "0",
    "12",
    "  12",
    "\t-5",
    "+7",
    "-",
    "+",
    "",
    "abc",
    "12abc",
    "2147483647",
    "2147483648",
    "4294967295",
    "4294967296",
    "4294967297",
    "-2147483648",
    "-2147483649",
    "-4294967295",
    "0x1F",
    "0X1f",
    "x1",
    "0x",
    "0xg",
    "0X",
    "-0x10",
    "+0x10",
    "-0x",
    "ffffffff",
    "FFFFFFFF",
    "100000000",
    "7fffffffffffffff",
    "8000000000000000",
    "ffffffffffffffff",
    "-ffffffff",
    "- 5",
    "1 2",
    "\n3",
    "\v4",
    "\f5",
    "\r6",
    "00012",
    "1,2",
    "0x0x5",
    "+-1",
    "0000000000000000000000000000012",
    "0x00000000000000000000000ff",
};
// Within 64 bits as decimal numbers, beyond 64 bits as hex ones.
const char* const kDecimalOnly[] = {"9223372036854775807", "-9223372036854775808", "-9223372036854775807 ,"};

// Numbers beyond 64 bits in the base read: we clamp them to the 64-bit
// range before keeping the low 32 bits (a settled rule); the run-time under
// Wine wraps them around instead. Both must consume the same characters;
// the values are a table of the known difference (ours by the rule, the
// run-time's as Wine gives them), so that a change on either side fails.
struct Beyond64 {
  const char* text;
  bool hex;
  // Worked for 9223372036854775808, which is 2^63: clamped to 2^63 - 1 its low 32 bits are all
  // ones, so ours is -1, while the unclamped low 32 bits are 0. One below the negative limit it is
  // the reverse: clamped to -2^63 gives 0, wrapped gives -1.
  int ours;
  int runTime;
};
const Beyond64 kBeyond64[] = {
    {"9223372036854775808", false, -1, 0},
    {"-9223372036854775809", false, 0, -1},
    {"18446744073709551616", false, -1, 0},
    {"99999999999999999999999", false, -1, -159383553},
    {"-99999999999999999999999", false, 0, 159383553},
    {"9223372036854775807", true, -1, 1417107463},
    {"-9223372036854775808", true, 1, -1417107464},
    {"10000000000000000", true, -1, 0},
    {"fffffffffffffffffff", true, -1, -1},  // the wrapped value happens to agree
};

struct CrtScan {
  int fields;
  int value;
  int consumed;
};

// %n stores the number of characters read so far and does not add to the returned count, so
// success is 1 and not 2. "  12" gives the value 12 with 4 consumed, as leading blanks count. If
// the conversion fails, value and consumed keep the markers set here.
CrtScan RunCrt(SscanfFn sscanfFn, const char* text, bool hex) {
  CrtScan r{0, 0x5A5A5A5A, -1};
  r.fields = sscanfFn(text, hex ? "%x%n" : "%d%n", &r.value, &r.consumed);
  return r;
}

// Runs the tables against one run-time. It returns void because the ASSERT macros below leave the
// function with a plain return; they end this comparison but not the calling test by themselves.
void CompareScanner(const char* crtName, SscanfFn sscanfFn) {
  std::vector<std::pair<const char*, bool>> rows;
  for (const char* text : kNumbers) rows.insert(rows.end(), {{text, false}, {text, true}});
  for (const char* text : kDecimalOnly) rows.emplace_back(text, false);
  for (const auto& [text, hex] : rows) {
    {
      CrtScan crt = RunCrt(sscanfFn, text, hex);
      auto ours = hex ? qx::ScanHex(text) : qx::ScanDecimal(text);
      std::string what = std::string(crtName) + (hex ? " %x " : " %d ") + Show(text);
      // A failed match returns 0 and input that ends too early returns EOF, which is negative;
      // both count as nothing read.
      if (crt.fields == 1) {
        if (!ours) {
          ADD_FAILURE() << what << ": crt read " << crt.value << ", ours nothing";
          // Without a result there is no value or end to compare, and the optional must not be
          // dereferenced.
          continue;
        }
        EXPECT_EQ(ours->value, crt.value) << what;
        EXPECT_EQ(static_cast<int>(ours->end), crt.consumed) << what;
      } else {
        EXPECT_FALSE(ours.has_value())
            << what << ": crt read nothing (" << crt.fields << "), ours " << (ours ? ours->value : 0);
      }
    }
  }
  for (const auto& row : kBeyond64) {
    CrtScan crt = RunCrt(sscanfFn, row.text, row.hex);
    auto ours = row.hex ? qx::ScanHex(row.text) : qx::ScanDecimal(row.text);
    std::string what = std::string(crtName) + (row.hex ? " %x " : " %d ") + Show(row.text);
    ASSERT_EQ(crt.fields, 1) << what;
    ASSERT_TRUE(ours.has_value()) << what;
    EXPECT_EQ(static_cast<int>(ours->end), crt.consumed) << what;
    // Each side is checked against its own column and not against the other, as the two are
    // expected to differ in most rows.
    EXPECT_EQ(ours->value, row.ours) << what;
    EXPECT_EQ(crt.value, row.runTime) << what;
  }
}

TEST(ScanDifferential, MatchesMsvcrtSscanf) {
  // Loaded by name, so the comparison does not depend on which run-time the test program itself is
  // linked with. A missing library is a failure here, while the ucrtbase test skips.
  HMODULE crt = LoadLibraryA("msvcrt.dll");
  ASSERT_NE(crt, nullptr);
  // The step through void* is there because the type GetProcAddress returns and SscanfFn are
  // unrelated function types, which compilers may warn about when cast directly.
  auto fn = reinterpret_cast<SscanfFn>(reinterpret_cast<void*>(GetProcAddress(crt, "sscanf")));
  ASSERT_NE(fn, nullptr);
  CompareScanner("msvcrt", fn);
}

TEST(ScanDifferential, MatchesUcrtSscanf) {
  HMODULE crt = LoadLibraryA("ucrtbase.dll");
  if (crt == nullptr) GTEST_SKIP() << "no ucrtbase.dll";
  // The test goes through this lower-level entry point, and UcrtSscanf gives it the shape
  // CompareScanner expects.
  g_ucrtScan = reinterpret_cast<CommonVsscanfFn>(
      reinterpret_cast<void*>(GetProcAddress(crt, "__stdio_common_vsscanf")));
  if (g_ucrtScan == nullptr) GTEST_SKIP() << "no __stdio_common_vsscanf";
  CompareScanner("ucrt", UcrtSscanf);
}

}  // namespace
