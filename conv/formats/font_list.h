#pragma once
// Installed fonts as the converter sees them, and the printer font code a
// text's face name maps to.
#include <cstdint>
#include <string>
#include <vector>

namespace qx::conv {

inline constexpr std::size_t kFontListMax = 200;
inline constexpr std::uint16_t kFontHelsinki = 7;      // the default printer font
inline constexpr std::uint16_t kFontLetterGothic = 3;  // also for the modern family
inline constexpr std::uint8_t kFamilyModern = 0x30;

struct FontEntry {
  std::uint8_t family;  // high four bits of the pitch-and-family byte
  std::string face;     // at most 31 characters
};

class FontList {
 public:
  void Clear() { entries_.clear(); }
  // False once the list is full.
  bool Add(std::uint8_t family, std::string face);
  std::size_t Count() const { return entries_.size(); }
  const std::vector<FontEntry>& Entries() const { return entries_; }

  // "Helsinki" 7, "Letter Gothic" 3, else the first entry of that exact
  // face: 3 for the modern family, 7 otherwise; 7 when not listed.
  std::uint16_t FontCode(const std::string& face) const;

 private:
  std::vector<FontEntry> entries_;
};

}  // namespace qx::conv
