// Structured decoder of download files (see decode.h).
#include "decode.h"

#include <algorithm>

#include "qx/conv/formats/transfer_layout.h"

namespace qx::conv::decode {
namespace {

// Stops at the first zero byte; a field without one is taken up to the end of the span.
std::string Text(Bytes bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

ControlRecord ReadControl(Cursor& c) {
  ControlRecord r;
  // The result is ignored on purpose of the record's rule: once fewer than two bytes remain, the
  // remaining words stay 0.
  for (auto& v : r.w) c.Word(v);
  return r;
}

FontRecord ReadFont(Cursor& c) {
  FontRecord r;
  for (auto& v : r.w) c.Word(v);
  return r;
}

// Data words up to `endTag` (or the separator, or the end of the section).
// `commaPairs`: 0x005C 0x002C is one unescaped comma (2D symbology 15).
DataWords ReadDataWords(Cursor& c, std::uint16_t endTag, bool commaPairs) {
  // The end tag is consumed, but 0xF00F is only peeked at, so that ReadContent stops on it too and
  // ReadObjects can record it as the object's separator.
  DataWords d;
  std::uint16_t w = 0;
  while (c.PeekWord(w) && w != 0xF00F) {
    c.Word(w);
    if (w == endTag) {
      d.ended = true;
      break;
    }
    ++d.words;
    std::uint16_t next = 0;
    DataItem item;
    if (w == 0xFF11) {
      item.kind = DataItem::kNumberingStart;
      // Stops before an end tag or separator, so a marker with fewer than five words does not
      // swallow the word that closes the data.
      while (item.markerWords < 5 && c.PeekWord(next) && next != endTag && next != 0xF00F)
        c.Word(item.marker[item.markerWords++]);
      d.words += item.markerWords;
    } else if (w == 0xFF12) {
      item.kind = DataItem::kNumberingEnd;
    } else if (commaPairs && w == 0x005C && c.PeekWord(next) && next == 0x002C) {
      // The pair makes one item but counts as two words. A 0x005C followed by anything else stays
      // an ordinary word.
      c.Word(next);
      ++d.words;
      item.kind = DataItem::kCommaPair;
    } else {
      item.word = w;
    }
    d.items.push_back(item);
  }
  return d;
}

// Expects the cursor on the start tag, which ReadContent has already peeked at. The data tag is
// stored without being compared, and a record that is cut off keeps attributes 0, since they are
// assembled only after all five words were read.
BarcodeRecord ReadBarcode(Cursor& c) {
  BarcodeRecord r;
  std::uint16_t tag = 0, lo = 0, hi = 0;
  c.Word(tag);
  if (!c.Word(lo) || !c.Word(hi) || !c.Word(r.height) || !c.Word(r.dataTag)) {
    r.cutOff = true;
    return r;
  }
  r.attributes = lo | (static_cast<std::uint32_t>(hi) << 16);
  r.data = ReadDataWords(c, 0xF00A, false);
  return r;
}

struct TwoDKind {
  std::uint16_t start, end;
  int protocol;
  // Must not exceed 10, the size of TwoDRecord::h, because ReadTwoD uses it as the bound when
  // filling that array.
  std::size_t headerWords;
};
constexpr TwoDKind kTwoDKinds[] = {
    {0xF11C, 0xF11D, 10, 10}, {0xF11A, 0xF11B, 11, 8}, {0xF11E, 0xF11F, 12, 9}, {0xF122, 0xF123, 15, 3}};

const TwoDKind* TwoDKindOf(std::uint16_t startTag) {
  for (const TwoDKind& k : kTwoDKinds) {
    if (k.start == startTag) return &k;
  }
  return nullptr;
}

// The next word must be a start tag from kTwoDKinds: the lookup result is dereferenced without a
// null test, and ReadContent calls this only after the same lookup succeeded.
TwoDRecord ReadTwoD(Cursor& c) {
  TwoDRecord r;
  std::uint16_t tag = 0;
  c.Word(tag);
  const TwoDKind& kind = *TwoDKindOf(tag);
  r.protocol = kind.protocol;
  r.headerWords = kind.headerWords;
  bool whole = c.Word(r.length);
  // After the first failed read nothing more is read; header words already stored are kept and the
  // rest stay 0.
  for (std::size_t i = 0; i < kind.headerWords; ++i) whole = whole && c.Word(r.h[i]);
  if (!whole) {
    r.cutOff = true;
    return r;
  }
  r.data = ReadDataWords(c, kind.end, kind.protocol == 15);
  return r;
}

// The content words of one object, up to the separator or the section end.
void ReadContent(Cursor& c, ObjectRecord& o) {
  std::uint16_t w = 0;
  // Each branch consumes at least the word it peeked at, which is what ends the loop. Branches
  // that call a record reader leave the start tag in place, because the reader takes it as its own
  // first word.
  while (c.PeekWord(w) && w != 0xF00F) {
    ContentItem item;
    if (w == 0xF00E) {
      c.Word(w);
      item.kind = ContentItem::kLineBreak;
      item.font = ReadFont(c);
    } else if (w == 0xFF11) {
      item.kind = ContentItem::kNumberingStart;
      for (auto& v : item.marker) c.Word(v);
    } else if (w == 0xFF12) {
      c.Word(w);
      item.kind = ContentItem::kNumberingEnd;
    } else if (w == 0xF009) {
      item.kind = ContentItem::kBarcode;
      // Taken before the push_back, so it is the index the new record will get.
      item.record = o.barcodes.size();
      o.barcodes.push_back(ReadBarcode(c));
    } else if (TwoDKindOf(w) != nullptr) {
      item.kind = ContentItem::kTwoD;
      item.record = o.twoDs.size();
      o.twoDs.push_back(ReadTwoD(c));
    } else if (w == 0xF025) {
      c.Word(w);
      item.kind = ContentItem::kImageTag;
    } else {
      c.Word(w);
      item.code = w;
    }
    o.content.push_back(item);
  }
}

std::vector<ObjectRecord> ReadObjects(Bytes section) {
  std::vector<ObjectRecord> objects;
  Cursor c(section);
  std::uint16_t w = 0;
  while (!c.AtEnd()) {
    // Added before the control tag is checked, so undecodable bytes, even a single odd one, still
    // show up as a last record with hasControl false and their offset.
    ObjectRecord& o = objects.emplace_back();
    if (!c.PeekWord(w) || w != 0xF021) {
      o.firstWord = w;
      o.restOffset = c.Position();
      break;
    }
    o.hasControl = true;
    o.control = ReadControl(c);
    if (c.PeekWord(w) && w == 0xF010) o.font = ReadFont(c);
    ReadContent(c, o);
    if (c.PeekWord(w) && w == 0xF00F) {
      c.Word(w);
      o.separator = true;
    }
  }
  return objects;
}

LayoutSection ReadLayout(Bytes section) {
  LayoutSection l;
  Cursor c(section);
  for (auto& v : l.head) c.Word(v);
  while (!c.AtEnd()) {
    IndexEntry entry;
    // An entry is 36 words, 72 bytes, after a head of 12. A section of 160 bytes gives two entries
    // and a leftOver of 4.
    if (c.Remaining() < sizeof entry.e) {
      l.leftOver = c.Remaining();
      break;
    }
    for (auto& v : entry.e) c.Word(v);
    l.entries.push_back(entry);
  }
  return l;
}

}  // namespace

DownloadHeader DecodeHeader(Bytes file) {
  DownloadHeader h;
  // The size test must come first: the comparison reads as many file bytes as the magic has, and
  // the subspans below reach up to byte 128.
  if (file.size() < conv::layout::kDownloadHeaderBytes ||
      !std::equal(conv::layout::kDownloadMagic.begin(), conv::layout::kDownloadMagic.end(), file.begin())) {
    return h;
  }
  Cursor c(file);
  // The skips put the type at offset 6 and the checksum at 14, followed by the body length at 16
  // and the time at 20 and 24. Checksum and length are reported, not verified.
  c.Skip(6);
  c.Word(h.type);
  c.Skip(6);
  c.Word(h.checksum);
  c.Dword(h.bodyLength);
  c.Dword(h.timeLo);
  c.Dword(h.timeHi);
  h.title = Text(file.subspan(32, 15));
  h.database = Text(file.subspan(48, 80));
  h.valid = true;
  return h;
}

std::string DataBytes(const DataWords& data) {
  std::string s;
  for (const DataItem& item : data.items) {
    switch (item.kind) {
      case DataItem::kWord:
        // The escapes are single words above 0xFF, so they are tested before the plain byte range;
        // other words above 0xFF add nothing. The words 0x41, 0x192C, 0x42 give "A,B".
        if (item.word == 0x195C)
          s.push_back('\\');
        else if (item.word == 0x192C)
          s.push_back(',');
        else if (item.word <= 0xFF)
          s.push_back(static_cast<char>(item.word));
        break;
      case DataItem::kCommaPair:
        s.push_back(',');
        break;
      default:
        break;
    }
  }
  return s;
}

int TwoDProtocolOf(std::uint16_t startTag) {
  const TwoDKind* k = TwoDKindOf(startTag);
  return k == nullptr ? 0 : k->protocol;
}

std::string IndexEntry::Name() const {
  std::string s;
  // The name takes up at most 20 words, one character each, and ends early at a zero word.
  for (int i = 4; i < 24; ++i) {
    if (e[i] == 0) break;
    s.push_back(e[i] >= 0x20 && e[i] < 0x7F ? static_cast<char>(e[i]) : '?');
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<ImageRef> ImageRefs(const LayoutSection& layout) {
  std::vector<ImageRef> refs;
  for (const IndexEntry& entry : layout.entries) {
    // Position 0 marks an entry without a raster. Entry order is kept because DecodeImageSection
    // pairs the k-th reference with the k-th block.
    if (entry.RasterPosition() != 0) refs.push_back({entry.RasterPosition(), entry.DotHeight()});
  }
  return refs;
}

RunLengthDecoded RunLengthDecode(Bytes coded, std::size_t want) {
  RunLengthDecoded d;
  want = std::min(want, kMaxDecoded);
  std::size_t i = 0;
  while (i < coded.size() && d.bytes.size() < want) {
    const std::uint8_t c = coded[i++];
    if (c < 128) {
      std::size_t n = static_cast<std::size_t>(c) + 1;
      // A literal that runs past the coded bytes still delivers the bytes that are there.
      if (coded.size() - i < n) {
        d.cutShort = true;
        n = coded.size() - i;
      }
      const std::size_t keep = std::min(n, want - d.bytes.size());
      d.bytes.insert(d.bytes.end(), coded.begin() + static_cast<std::ptrdiff_t>(i),
                     coded.begin() + static_cast<std::ptrdiff_t>(i + keep));
      // Advances over the whole literal even if only part of it was kept, so `used` counts coded
      // bytes, not output.
      i += n;
    } else {
      if (i >= coded.size()) {
        d.cutShort = true;
        break;
      }
      const std::uint8_t b = coded[i++];
      // A control byte of 254 repeats the next byte 3 times, 128 repeats it 129 times; the run is
      // trimmed to the room left.
      const std::size_t n = std::min<std::size_t>(257u - c, want - d.bytes.size());
      d.bytes.insert(d.bytes.end(), n, b);
    }
  }
  d.used = i;
  // Reaching `want` just as the coded bytes run out does not count as capped.
  d.capped = d.bytes.size() >= want && i < coded.size();
  return d;
}

bool ImageEntry::Dot(std::size_t row, std::size_t bit) const {
  // Keeps the padding bits at the end of a row from being read as dots.
  if (bit >= bits) return false;
  const std::size_t at = row * rowBytes + bit / 8;
  // The highest bit of a byte is the first dot. With rowBytes 2, row 3 and bit 10 select byte 7,
  // shifted right by 5.
  return at < raster.bytes.size() && (raster.bytes[at] >> (7 - bit % 8) & 1) != 0;
}

std::vector<ImageEntry> DecodeImageSection(Bytes section, std::size_t sectionOffset,
                                           const std::vector<ImageRef>& refs) {
  std::vector<ImageEntry> entries;
  std::size_t pos = 0;
  for (std::size_t k = 0; pos < section.size(); ++k) {
    ImageEntry& entry = entries.emplace_back();
    Cursor c(section.subspan(pos));
    // Words missing from a cut-off entry keep the value 1 instead of reading as 0.
    entry.z0 = 1;
    entry.z1 = 1;
    if (!c.Word(entry.z0) || !c.Word(entry.z1)) {
      entry.tooShort = true;
      entry.start = pos;
      entry.end = section.size();
      break;
    }
    entry.start = pos + 4;
    entry.end = section.size();
    // Only the first entry can lack a reference: a later one is reached only when its own
    // reference has bounded the block before it.
    if (k < refs.size()) {
      entry.hasRef = true;
      entry.ref = refs[k];
    }
    // The block ends where the next image's entry begins: four bytes before
    // the next raster position, when that lies inside the section.
    if (k + 1 < refs.size()) {
      const std::uint64_t next = refs[k + 1].rasterOffset;
      // This bound keeps the subtraction from wrapping and the end from falling before the start,
      // so pos always moves forward. With sectionOffset 1000 and start 4, a next position of 1104
      // gives end 100; the next block then starts at 104. A position that fails the test leaves
      // the block running to the section end.
      if (next >= static_cast<std::uint64_t>(sectionOffset) + entry.start + 4 &&
          next - sectionOffset - 4 <= section.size()) {
        entry.end = static_cast<std::size_t>(next - sectionOffset - 4);
      }
    }
    if (entry.hasRef) {
      // The reference carries the image's height in dots, so one raster row holds one dot column
      // of the image.
      entry.bits = entry.ref.bits;
      // Rows are padded to whole words: 20 bits take 4 bytes.
      entry.rowBytes = entry.bits == 0 ? 0 : 2 * ((entry.bits + 15) / 16);
      // The number of rows is not known beforehand, so the whole block is decoded and Rows()
      // derives the count from the result.
      entry.raster = RunLengthDecode(section.subspan(entry.start, entry.end - entry.start), kMaxDecoded);
    }
    pos = entry.end;
  }
  return entries;
}

TemplateBody DecodeTemplateBody(Bytes body) {
  TemplateBody t;
  Cursor c(body);
  if (!c.Dword(t.objectBytes) || !c.Dword(t.layoutBytes) || !c.Dword(t.imageBytes) ||
      !c.Dword(t.titleBytes) || !c.Skip(4)) {
    t.tooShort = true;
    return t;
  }
  // Summed in 64 bits, since four 32-bit sizes could overflow 32. The total is only reported; in a
  // shorter body each Take below returns what is left.
  t.needed = 20ULL + t.objectBytes + t.layoutBytes + t.imageBytes + t.titleBytes + 126 + 8;
  t.objectSection = c.Take(t.objectBytes);
  t.objects = ReadObjects(t.objectSection);
  t.layout = ReadLayout(c.Take(t.layoutBytes));
  t.refs = ImageRefs(t.layout);
  // The title section lies before the images, although its size comes last in the table. The Take
  // calls must follow the order of the body.
  t.titleSection = c.Take(t.titleBytes);
  Cursor title(t.titleSection);
  std::uint16_t w = 0;
  while (title.Word(w)) t.title.push_back(w);
  // Must be computed before the image section is taken. Raster positions count from the start of
  // the file, hence the header is added.
  t.imageOffset = 128 + c.Position();  // the body follows the 128-byte header
  t.imageSection = c.Take(t.imageBytes);
  t.images = DecodeImageSection(t.imageSection, t.imageOffset, t.refs);
  t.paper = c.Take(126);
  // timeLo may be set even when hasTime is false, if only the first half is present.
  t.hasTime = c.Dword(t.timeLo) && c.Dword(t.timeHi);
  t.trailing = c.Remaining();
  return t;
}

DatabaseBody DecodeDatabaseBody(Bytes body) {
  constexpr std::uint8_t kTab = 0x09;
  DatabaseBody d;
  Cursor c(body);
  bool whole = c.Word(d.codePage) && c.Word(d.rows) && c.Word(d.fields);
  for (auto& t : d.time) whole = whole && c.Word(t);
  // The head is 18 bytes: three words, four time words and this double word.
  whole = whole && c.Dword(d.indexSize);
  if (!whole) {
    d.tooShort = true;
    return d;
  }
  // Measured before Take clips the index, so it can be compared with indexSize.
  d.indexAvailable = c.Remaining();
  // The key index: key bytes up to 0x09, the row offset, the word 0xF00E.
  const Bytes index = c.Take(d.indexSize);
  std::size_t i = 0;
  while (i < index.size()) {
    std::size_t tab = i;
    while (tab < index.size() && index[tab] != kTab) ++tab;
    // Without a tab, tab + 1 would lie past the end and subspan needs a valid offset; min gives an
    // empty view, and the test below then ends the loop.
    Cursor k(index.subspan(std::min(tab + 1, index.size())));
    DatabaseKey key;
    if (tab >= index.size() || !k.Dword(key.offset) || !k.Word(key.tag)) {
      // Counts from the start of the incomplete entry, including its key bytes.
      d.keysCutAt = index.size() - i;
      break;
    }
    key.key = index.subspan(i, tab - i);
    d.keys.push_back(key);
    // Steps over the tab, the four offset bytes and the two tag bytes; a 3-byte key at 0 puts the
    // next entry at 10. The fixed step means a 0x09 inside the offset is not taken for a tab.
    i = tab + 1 + 6;
  }
  Bytes area = c.Take(c.Remaining());
  // A pad byte makes the body even; it follows the last row's end bytes.
  if (area.size() >= 3 && area.back() == 0 && area[area.size() - 3] == 0x0E &&
      area[area.size() - 2] == 0xF0) {
    // Left in place, the lone zero would become an extra row without end bytes.
    area = area.first(area.size() - 1);
    d.pad = true;
  }
  d.areaSize = area.size();
  std::size_t at = 0;
  while (at < area.size()) {
    std::size_t end = area.size();
    for (std::size_t j = at; j + 1 < area.size(); ++j) {
      if (area[j] == 0x0E && area[j + 1] == 0xF0) {
        end = j;
        break;
      }
    }
    DatabaseRow& row = d.data.emplace_back();
    row.at = at;
    // A pair that was found starts at least two bytes before the end of the area, so end equals
    // the size only when there was none.
    row.ended = end != area.size();
    std::size_t from = at;
    // Running up to and including `end` closes the last field. Two tabs give three fields, and an
    // empty row gives one empty field; the count is not matched against the head's `fields`.
    for (std::size_t j = at; j <= end; ++j) {
      if (j == end || area[j] == kTab) {
        row.fields.push_back(area.subspan(from, j - from));
        from = j + 1;
      }
    }
    // Skips the two end bytes; for a row without them this passes the end of the area and stops
    // the loop.
    at = end + 2;
  }
  return d;
}

}  // namespace qx::conv::decode
