/*
 * Reads a file into bytes and decodes little-endian numbers at byte offsets. SplitTemplate uses
 * those decoders to cut a template download into sections, while Ltx composes template text. Word
 * checks its bounds and throws std::out_of_range, which Dword and Words pass on.
 */
#pragma once
// Helpers for converter tests: temporary folders, small files and a reader
// of the words of a download file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qx/testing/temp_folder.h"

namespace qx::conv::testing {

// A fresh folder for one test.
using TempDir = qx::test::TempFolder;

// A file that cannot be opened gives an empty vector.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Low byte first: 34 12 reads as 0x1234.
inline std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The cast keeps the shift unsigned; a high word from 0x8000 up would overflow int.
  return Word(b, at) | (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}
inline std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& b, std::size_t at,
                                        std::size_t count) {
  std::vector<std::uint16_t> w;
  for (std::size_t i = 0; i < count; ++i) w.push_back(Word(b, at + 2 * i));
  return w;
}

// The sections of a template download file.
struct TemplateSections {
  std::vector<std::uint16_t> objects, layout, title;
  std::vector<std::uint8_t> images, paper, time;
};

inline TemplateSections SplitTemplate(const std::vector<std::uint8_t>& f) {
  TemplateSections s;
  const std::size_t body = 128;
  // Byte lengths of objects, layout, images and title, in that order.
  const std::uint32_t a = Dword(f, body), b = Dword(f, body + 4), c = Dword(f, body + 8),
                      d = Dword(f, body + 12);
  // The sections start at 148; with a = 6, objects holds 3 words and layout starts at 154.
  std::size_t at = body + 20;
  s.objects = Words(f, at, a / 2);
  at += a;
  s.layout = Words(f, at, b / 2);
  at += b;
  // The title precedes the images in the file, although its length comes after theirs.
  s.title = Words(f, at, d / 2);
  at += d;
  s.images.assign(f.begin() + static_cast<std::ptrdiff_t>(at),
                  f.begin() + static_cast<std::ptrdiff_t>(at + c));
  at += c;
  // The last two sections have fixed sizes, 126 and 8 bytes.
  s.paper.assign(f.begin() + static_cast<std::ptrdiff_t>(at),
                 f.begin() + static_cast<std::ptrdiff_t>(at + 126));
  at += 126;
  s.time.assign(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + 8));
  return s;
}

// A template with the given [Template] keys and object sections.
inline std::string Ltx(const std::string& templateKeys, const std::string& objects = "") {
  // Nothing is inserted between the two arguments, so templateKeys must end its own last line.
  return "[Template]\r\nPrinterID=3237\r\nUnit=203\r\n" + templateKeys + objects;
}

}  // namespace qx::conv::testing
