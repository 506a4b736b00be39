/*
 * Turns the INI description into fixed-size byte records, and those records into the binary data
 * file and back. ParseDescription reads each section through its own Reader into a Model or
 * Medium, whose values the encoders then place at fixed offsets. A Reader remembers its first
 * failure, so the caller reads all keys and asks ok() once at the end. EncodeDataFile puts a
 * header before the records; DecodeDataFile checks that header against the exact file size and
 * copies the records back without interpreting them. Integers are written byte by byte, so the
 * host's byte order does not matter.
 */
#include "datafile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

#include "qx/platform/profile.h"
#include "qx/platform/utf8.h"

namespace qxdrv {
namespace {

constexpr char kMagic[4] = {'Q', 'X', 'M', 'D'};
constexpr std::uint16_t kVersion = 1;
// Magic (4), version (2), two zero bytes, then three 32-bit numbers: 4 + 2 + 2 + 12 = 20.
constexpr std::size_t kHeaderSize = 20;

// Keeps the low 16 bits only, which is how negative values are stored: -16 arrives as 0xFFFFFFF0
// and becomes the bytes F0 FF.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// Get16 returns an unsigned 32-bit value, so moving the upper half up by 16 cannot run into a sign
// bit.
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

// Relies on the field being zeroed beforehand: units after a shorter name are not written.
void PutName(std::uint8_t* field, const std::u16string& name, std::size_t units) {
  for (std::size_t i = 0; i < std::min(name.size(), units); ++i) Put16(field + 2 * i, name[i]);
}

// A whole number, decimal or with a 0x prefix, optionally negative.
std::optional<long long> ParseNumber(std::string_view text) {
  // The sign and the 0x prefix are taken off by hand, because from_chars accepts neither a plus
  // sign nor a prefix. "-0x10" thus becomes "10" in base 16, and the result is -16.
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // Needs at least one character after the prefix; a bare "0x" stays decimal and fails below at
  // the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Parsing must use up the whole text: for "12mm" it stops at the first m, and the value is
  // refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

class Reader {
 public:
  // Keeps references to the document and the error text, so both must outlive the Reader.
  Reader(const qx::profile::Document& doc, std::string section, std::string& error)
      : doc_(doc), section_(std::move(section)), error_(error) {}

  bool ok() const { return ok_; }

  // The value of `key` with one pair of enclosing quotes removed.
  std::optional<std::string> Value(std::string_view key) const {
    // Asking Find first tells an absent key from an empty value. The readers below leave their
    // target at its default when the key is absent, while an empty number is an error.
    if (!doc_.Find(section_, key)) return std::nullopt;
    return qx::profile::ReadString(doc_, section_, key, "", 4096);
  }

  template <typename T>
  void Number(std::string_view key, T& out) {
    auto v = Value(key);
    if (!v || !ok_) return;
    auto n = ParseNumber(*v);
    // Signed fields also take their unsigned spelling (0xFFFF for -1).
    long long lo = std::numeric_limits<T>::min();
    // For a 16-bit signed field the range is -32768 to 65535. 0xFFFF passes as 65535, and the cast
    // below turns it into -1.
    long long hi = std::is_signed_v<T>
                       ? static_cast<long long>(std::numeric_limits<std::make_unsigned_t<T>>::max())
                       : static_cast<long long>(std::numeric_limits<T>::max());
    if (!n || *n < lo || *n > hi) {
      Fail(key, "is not a number in range");
      return;
    }
    out = static_cast<T>(*n);
  }

  // Only ever sets the bit: "0" is accepted but does not clear a bit that is already in `flags`.
  void Flag(std::string_view key, std::uint32_t bit, std::uint32_t& flags) {
    auto v = Value(key);
    if (!v || !ok_) return;
    if (*v == "1") {
      flags |= bit;
    } else if (*v != "0") {
      Fail(key, "must be 0 or 1");
    }
  }

  void Text(std::string_view key, std::u16string& out) {
    if (auto v = Value(key)) out = qx::Utf8ToUtf16(*v);
  }

  void Margins(std::string_view key, std::array<std::int16_t, 4>& out) {
    auto v = Value(key);
    if (!v || !ok_) return;
    std::string_view rest = *v;
    for (std::size_t i = 0; i < 4; ++i) {
      std::size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
      auto n = ParseNumber(item);
      // The last condition ties commas to position: the first three items must be followed by one,
      // the fourth must not. "1,2,3" fails at the third item and "1,2,3,4,5" at the fourth. Unlike
      // in Number, the range is the signed one alone.
      if (!n || *n < -32768 || *n > 32767 || (i < 3) == (comma == std::string_view::npos)) {
        Fail(key, "must be four numbers separated by commas");
        return;
      }
      out[i] = static_cast<std::int16_t>(*n);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }

  // Without this check a misspelt key such as "Wdith" would go unnoticed and leave its field at
  // zero. Case is ignored in the comparison.
  void CheckKeys(std::initializer_list<std::string_view> known) {
    for (const std::string& key : doc_.KeyNames(section_)) {
      bool found = std::any_of(known.begin(), known.end(), [&](std::string_view k) {
        return k.size() == key.size() && std::equal(k.begin(), k.end(), key.begin(), [](char a, char b) {
                 // tolower is undefined for negative values, so bytes above 0x7F have to pass
                 // through unsigned char.
                 return std::tolower(static_cast<unsigned char>(a)) ==
                        std::tolower(static_cast<unsigned char>(b));
               });
      });
      if (!found && ok_) Fail(key, "is not a known key");
    }
  }

 private:
  // Overwrites the error text each time; callers test ok_ first, so the message that stays is that
  // of the first failure.
  void Fail(std::string_view key, std::string_view what) {
    ok_ = false;
    error_ = "[" + section_ + "] " + std::string(key) + " " + std::string(what);
  }

  const qx::profile::Document& doc_;
  std::string section_;
  std::string& error_;
  bool ok_ = true;
};

// Ignores case, so "Media two" and "MEDIA" both match; `name` is lowered before it meets the
// lower-case literal.
bool StartsWithMedia(const std::string& name) {
  if (name.size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != "media"[i]) return false;
  }
  return true;
}

}  // namespace

// Bytes without a field here (2-91, 96-97 and 102-117) stay zero from the initialisation.
ModelRecord EncodeModel(const Model& model) {
  ModelRecord r{};
  Put16(r.data() + 0, model.word);
  Put16(r.data() + 92, static_cast<std::uint16_t>(model.defaultLength01mm));
  Put16(r.data() + 94, static_cast<std::uint16_t>(model.defaultLengthDots));
  Put16(r.data() + 98, model.resolutionX);
  Put16(r.data() + 100, model.resolutionY);
  return r;
}

MediaRecord EncodeMedium(const Medium& m) {
  MediaRecord r{};
  std::uint8_t* p = r.data();
  // The two names fill bytes 0-63 and 64-191, at two bytes per unit, so the numbers start at 192.
  PutName(p + 0, m.name, 32);
  PutName(p + 64, m.name2, 64);
  auto put = [p](std::size_t offset, int v) { Put16(p + offset, static_cast<std::uint32_t>(v)); };
  put(192, m.type);
  put(194, m.id);
  put(196, m.width01mm);
  put(198, m.printableWidth01mm);
  put(200, m.widthDots);
  put(202, m.printableWidthDots);
  put(204, m.length01mm);
  put(206, m.printableLength01mm);
  put(208, m.lengthDots);
  put(210, m.printableLengthDots);
  put(212, m.sideMargin);
  put(214, m.leadingMargin);
  // The offsets are not contiguous: 216-219, 222-225, 238-243 and 248-251 are never written and
  // stay zero.
  put(220, m.maximumLength);
  put(226, m.selector);
  for (std::size_t i = 0; i < 4; ++i) put(228 + 2 * i, m.margins[i]);
  put(236, m.alternativeId);
  Put32(p + 244, m.flags);
  return r;
}

std::vector<std::uint8_t> EncodeDataFile(const CoreData& data) {
  // The vector starts zeroed, which supplies header bytes 6 and 7. Two media give 20 + 118 + 2 *
  // 252 = 642 bytes.
  std::vector<std::uint8_t> out(kHeaderSize + data.model.size() + data.media.size() * sizeof(MediaRecord));
  std::memcpy(out.data(), kMagic, 4);
  Put16(out.data() + 4, kVersion);
  Put32(out.data() + 8, static_cast<std::uint32_t>(data.model.size()));
  Put32(out.data() + 12, static_cast<std::uint32_t>(sizeof(MediaRecord)));
  Put32(out.data() + 16, static_cast<std::uint32_t>(data.media.size()));
  std::uint8_t* p = out.data() + kHeaderSize;
  std::memcpy(p, data.model.data(), data.model.size());
  p += data.model.size();
  for (const MediaRecord& r : data.media) {
    std::memcpy(p, r.data(), r.size());
    p += r.size();
  }
  return out;
}

std::optional<CoreData> DecodeDataFile(std::span<const std::uint8_t> bytes) {
  // This minimum of 138 bytes keeps the header reads below in bounds and the subtraction for
  // `body` from wrapping.
  if (bytes.size() < kHeaderSize + sizeof(ModelRecord)) return std::nullopt;
  if (std::memcmp(bytes.data(), kMagic, 4) != 0 || Get16(bytes.data() + 4) != kVersion) return std::nullopt;
  if (Get32(bytes.data() + 8) != sizeof(ModelRecord) || Get32(bytes.data() + 12) != sizeof(MediaRecord)) {
    return std::nullopt;
  }
  const std::uint64_t count = Get32(bytes.data() + 16);
  const std::uint64_t body = bytes.size() - kHeaderSize - sizeof(ModelRecord);
  // The product is formed in 64 bits, where a 32-bit count times 252 cannot overflow. Requiring
  // equality refuses both missing and surplus bytes, and it stops an inflated count before resize
  // allocates memory for it. A count of zero is accepted.
  if (body != count * sizeof(MediaRecord)) return std::nullopt;
  CoreData data;
  const std::uint8_t* p = bytes.data() + kHeaderSize;
  std::memcpy(data.model.data(), p, data.model.size());
  p += data.model.size();
  data.media.resize(count);
  for (MediaRecord& r : data.media) {
    std::memcpy(r.data(), p, r.size());
    p += r.size();
  }
  return data;
}

std::optional<CoreData> ParseDescription(std::string_view text, std::string& error) {
  const auto doc = qx::profile::Document::Parse(text);
  Model model;
  {
    Reader in(doc, "Model", error);
    in.CheckKeys({"Word", "DefaultLength", "DefaultLengthDots", "ResolutionX", "ResolutionY"});
    in.Number("Word", model.word);
    in.Number("DefaultLength", model.defaultLength01mm);
    in.Number("DefaultLengthDots", model.defaultLengthDots);
    in.Number("ResolutionX", model.resolutionX);
    in.Number("ResolutionY", model.resolutionY);
    if (!in.ok()) return std::nullopt;
  }
  CoreData data;
  data.model = EncodeModel(model);
  for (const std::string& section : doc.SectionNames()) {
    // Other sections are skipped without a look at their keys; the order of the remaining ones
    // becomes the record order.
    if (!StartsWithMedia(section)) continue;
    Reader in(doc, section, error);
    in.CheckKeys({"Name",       "Name2",           "Type",          "Id",
                  "Width",      "PrintableWidth",  "WidthDots",     "PrintableWidthDots",
                  "Length",     "PrintableLength", "LengthDots",    "PrintableLengthDots",
                  "SideMargin", "LeadingMargin",   "MaximumLength", "Selector",
                  "Margins",    "AlternativeId",   "Flags",         "LengthVariable",
                  "Exchanged",  "MarginSource",    "MediaSource"});
    Medium m;
    in.Text("Name", m.name);
    in.Text("Name2", m.name2);
    in.Number("Type", m.type);
    in.Number("Id", m.id);
    in.Number("Width", m.width01mm);
    in.Number("PrintableWidth", m.printableWidth01mm);
    in.Number("WidthDots", m.widthDots);
    in.Number("PrintableWidthDots", m.printableWidthDots);
    in.Number("Length", m.length01mm);
    in.Number("PrintableLength", m.printableLength01mm);
    in.Number("LengthDots", m.lengthDots);
    in.Number("PrintableLengthDots", m.printableLengthDots);
    in.Number("SideMargin", m.sideMargin);
    in.Number("LeadingMargin", m.leadingMargin);
    in.Number("MaximumLength", m.maximumLength);
    in.Number("Selector", m.selector);
    in.Margins("Margins", m.margins);
    in.Number("AlternativeId", m.alternativeId);
    // Must come before the Flag calls: Number assigns the whole word, whereas they add single
    // bits. Flags=0x100 with all four keys set to 1 gives 0x90B; read last, it would wipe those
    // bits.
    in.Number("Flags", m.flags);
    in.Flag("LengthVariable", 1u << 0, m.flags);
    in.Flag("Exchanged", 1u << 1, m.flags);
    in.Flag("MarginSource", 1u << 3, m.flags);
    in.Flag("MediaSource", 1u << 11, m.flags);
    if (!in.ok()) return std::nullopt;
    // Checked here because PutName would cut the name silently. The count is in UTF-16 units, so a
    // character outside the basic plane takes two.
    if (m.name.size() > 32 || m.name2.size() > 64) {
      error = "[" + section + "] a name is longer than its field (32 and 64 UTF-16 units)";
      return std::nullopt;
    }
    data.media.push_back(EncodeMedium(m));
  }
  if (data.media.empty()) {
    error = "the description has no [Media...] section";
    return std::nullopt;
  }
  return data;
}

}  // namespace qxdrv
