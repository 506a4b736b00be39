/*
 * Sets up the conversion context and answers small queries about keys and capabilities.
 * InitializeLibrary resets the context, fills the font list and then merges up to two model data
 * files into the paper table through LoadModelDataFile. GetKeyInfo works from its arguments alone,
 * while item 6 of QueryInfo writes the character mode and code page that ConvertMessageTable reads
 * from the same context. Initialization therefore has to come before item 6, because it sets the
 * mode back to 0.
 */
#include "library.h"

#include <cstring>

#include "binary_file.h"
#include "qx/platform/system_info.h"

namespace qx::conv {
namespace {

constexpr std::uint8_t kSignature[4] = {0x1B, 0x69, 0x55, 0x77};
// A record in the file is one byte longer than a table record; Merge receives the records with
// that byte still in place.
constexpr std::size_t kModelRecordSize = kPaperRecordSize + 1;

bool IsTag(const std::uint8_t* b) {
  return (b[0] == 'J' && b[1] == 'J' && b[2] == 'J' && b[3] == 'J') ||
         (b[0] == 'E' && b[1] == 'E' && b[2] == 'E' && b[3] == 'E');
}

// The length is not passed in, so the caller's buffer must have room: three bytes cover the
// longest text GetKeyInfo writes, "99" with its terminator.
void CopyName(char* name, const char* text) { std::memcpy(name, text, std::strlen(text) + 1); }

}  // namespace

bool LoadModelDataFile(Context& ctx, const std::string& path) {
  CBinaryFile file;
  try {
    file.Open(path, CBinaryFile::Mode::kRead);
  } catch (const FileError&) {
    return false;
  }
  // From here on the result is true even for a foreign or cut file. False means only that the file
  // could not be opened, which InitializeLibrary takes as the sign to try the other directory.
  try {
    std::uint8_t head[4];
    if (file.Read(head, 4) != 4) return true;
    // The tag is optional: after one, the next four bytes overwrite head, so the signature check
    // below serves both layouts.
    if (IsTag(head) && file.Read(head, 4) != 4) return true;
    if (std::memcmp(head, kSignature, 4) != 0) return true;
    std::uint8_t count = 0;
    if (file.Read(&count, 1) != 1) return true;
    std::vector<std::uint8_t> records(count * kModelRecordSize);
    // The full length is checked before Merge, so a file with too few records adds none of them
    // rather than the first few.
    if (file.Read(records.data(), records.size()) != records.size()) return true;
    ctx.paperTable.Merge(records, count);
  } catch (const FileError&) {
    // A file that cannot be read contributes nothing.
  }
  return true;
}

bool InitializeLibrary(Context& ctx, const std::string& initString, const std::string& driverDir) {
  ctx.initString = initString;
  ctx.charMode = 0;
  ctx.fonts.Clear();
  for (const auto& font : EnumerateInstalledFonts(kFontListMax)) ctx.fonts.Add(font.family, font.face);
  // A second initialization starts from the default records again.
  ctx.paperTable.Reset();
  const std::string dir = driverDir + PathSeparator();
  // The order matters: the second file is merged last, so its record replaces one with the same
  // paper id from the first.
  for (const char* file : {"QXm3237a.bin", "QXm3237.bin"}) {
    if (!LoadModelDataFile(ctx, dir + "3" + PathSeparator() + file)) LoadModelDataFile(ctx, dir + file);
  }
  return true;
}

bool GetKeyInfo(std::uint32_t keyIndex, std::uint32_t dataKind, char* name, std::uint32_t* keyCount) {
  // Only the low 16 bits count: 0x10100 becomes 0x0100, which gives h = 1 and a count of 99.
  const std::uint32_t kind = dataKind & 0xFFFF;
  const std::uint32_t h = kind >> 8;
  const std::uint32_t count = h == 9 ? 10 : 99;
  if (keyCount != nullptr) *keyCount = count;
  // Without a name buffer only h = 9 is refused, so 0x0200 succeeds here but fails when a name is
  // asked for.
  if (name == nullptr) return h != 9;
  if (kind != 0 && h != 1 && h != 8) {
    CopyName(name, "-");
    return false;
  }
  // Index 0 passes this check and gets "-" with a true result; 100 with a count of 99 gets the
  // same text but false.
  if (keyIndex > count) {
    CopyName(name, "-");
    return false;
  }
  if (keyIndex == 0) {
    CopyName(name, "-");
  } else {
    CopyName(name, std::to_string(keyIndex).c_str());
  }
  return true;
}

std::uint32_t QueryInfo(Context& ctx, std::uint32_t item, std::uint32_t value) {
  switch (item) {
    case 1:
      return (value == 256 || value == 512 || value == 2048 || value == 2560) ? 1 : 0;
    case 2:
      return 10;
    case 3:
      return value == 0 ? 15 : value == 1 ? 64 : value == 2 ? 15 : 0;
    case 4:
      return value == 1 ? 1 : 0;
    case 5:
      return 1;
    case 6:
      ctx.codePage = AnsiCodePage();
      // The value is a character code, not a number: '2' selects mode 2, while the plain number 2
      // falls through to mode 0.
      ctx.charMode = value == '1' ? 1 : value == '2' ? 2 : 0;
      return 1;
    default:
      return 0;
  }
}

}  // namespace qx::conv
