// Decoder of template bodies: section table, object records, layout
// section with its index entries, title, image section, paper record and
// time stamp.
#include <iterator>
#include <sstream>
#include <vector>

#include "inspect.h"

namespace qx::conv::inspect {
namespace {

void ControlRecord(Cursor& c, std::ostream& out) {
  std::uint16_t w[5] = {};
  for (auto& v : w) c.Word(v);
  out << "    control   mode " << (w[1] & 7) << ", rotation code " << ((w[1] >> 3) & 7) << ", line spacing "
      << w[3];
  if (w[4] != 0xF022) out << "  (end tag " << Hex(w[4], 4) << "!)";
  out << "\n";
}

void FontRecord(Cursor& c, std::ostream& out, const char* label) {
  std::uint16_t w[7] = {};
  for (auto& v : w) c.Word(v);
  const std::uint32_t attributes = w[3] | (static_cast<std::uint32_t>(w[4]) << 16);
  out << "    " << label << "size " << w[1] << ", font code " << w[2] << ", attributes " << Hex(attributes, 8)
      << " (style " << ((attributes >> 8) & 7) << ", turn " << ((attributes >> 13) & 3) << ", align "
      << ((attributes >> 15) & 3) << ")";
  if (w[6] != 0xF011) out << "  (end tag " << Hex(w[6], 4) << "!)";
  out << "\n";
}

// A data word of a barcode or 2D barcode in the template's own notation:
// printable bytes as they are, the escape table's words as their escapes,
// other bytes as <NN>.
std::string DataWordName(std::uint16_t w) {
  static const char kEscapes[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  switch (w) {
    case 0x195C:
      return "\\\\";
    case 0x192C:
      return "\\,";
    case 0x007F:
      return "\\W";
    case 0x0086:
      return "\\a";
    case 0x0081:
      return "\\b";
    case 0x0080:
      return "\\c";
    case 0x0084:
      return "\\d";
    case 0x005C:
      return "<5C>";
    default:
      break;
  }
  if (w < 0x20 && w != 0x0D) return std::string("\\") + kEscapes[w];
  if (w >= 0x20 && w < 0x7F) return std::string(1, static_cast<char>(w));
  std::string s = "<";
  s += Hex(w, w <= 0xFF ? 2 : 4).substr(2);
  s += '>';
  return s;
}

// Data words up to `endTag` (or the separator, or the end of the section):
// the data in the template's notation, numbering markers named. Returns the
// number of words read; `ended` tells whether the end tag was found.
// `commaPairs`: 0x005C 0x002C is one unescaped comma (2D symbology 15).
std::size_t DataWords(Cursor& c, std::uint16_t endTag, bool commaPairs, std::string& data, bool& ended) {
  std::size_t n = 0;
  ended = false;
  std::uint16_t w = 0;
  while (c.PeekWord(w) && w != 0xF00F) {
    c.Word(w);
    if (w == endTag) {
      ended = true;
      break;
    }
    ++n;
    std::uint16_t next = 0;
    if (w == 0xFF11) {
      std::uint16_t m[5] = {};
      std::size_t got = 0;
      while (got < 5 && c.PeekWord(next) && next != endTag && next != 0xF00F) c.Word(m[got++]);
      n += got;
      data += "{numbering from ";
      data += got >= 4 ? CharName(m[3]) : std::string("?");
      data += '}';
    } else if (w == 0xFF12) {
      data += "{numbering end}";
    } else if (commaPairs && w == 0x005C && c.PeekWord(next) && next == 0x002C) {
      c.Word(next);
      ++n;
      data += ",";
    } else {
      data += DataWordName(w);
    }
  }
  return n;
}

// Symbology codes of the barcode record and the "Protocol" they come from.
const char* ProtocolOf(std::uint32_t code) {
  static const char* const kProtocols[] = {"0", "1", "4", "5", "2", "3", "6", "8", "7", "8", "12"};
  return code < std::size(kProtocols) ? kProtocols[code] : "none";
}

void BarcodeRecord(Cursor& c, std::ostream& out) {
  std::uint16_t tag = 0, lo = 0, hi = 0, height = 0, dataTag = 0;
  c.Word(tag);
  if (!c.Word(lo) || !c.Word(hi) || !c.Word(height) || !c.Word(dataTag)) {
    out << "    barcode   (record cut off)\n";
    return;
  }
  const std::uint32_t a = lo | (static_cast<std::uint32_t>(hi) << 16);
  const std::uint32_t symbology = a & 0x1F, length = (a >> 9) & 0x7F;
  out << "    barcode   symbology " << symbology << " (\"Protocol\" " << ProtocolOf(symbology)
      << (symbology == 9 ? ", parentheses removed" : "") << "), width code " << ((a >> 5) & 0xF)
      << ", ratio code " << ((a >> 16) & 3) << ", under-character " << ((a >> 18) & 1) << ", check digit "
      << ((a >> 19) & 1) << ", model " << ((a >> 20) & 0xF) << ", expanded columns " << ((a >> 24) & 0x3F)
      << ", equal-length bars " << (a >> 31) << ", bar height " << height << "\n";
  if (dataTag != 0xF00B) out << "    (data tag " << Hex(dataTag, 4) << "!)\n";
  std::string data;
  bool ended = false;
  const std::size_t n = DataWords(c, 0xF00A, false, data, ended);
  out << "    data      \"" << data << "\" (" << n << " words";
  if (n != length) out << "; the attribute says " << length;
  out << ")";
  if (!ended) out << " (no end tag: the writer left the record unfinished)";
  out << "\n";
}

struct TwoDKind {
  std::uint16_t start, end;
  int protocol;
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

void TwoDRecord(Cursor& c, std::ostream& out) {
  std::uint16_t tag = 0, length = 0;
  c.Word(tag);
  const TwoDKind& kind = *TwoDKindOf(tag);
  std::uint16_t h[10] = {};
  bool whole = c.Word(length);
  for (std::size_t i = 0; i < kind.headerWords; ++i) whole = whole && c.Word(h[i]);
  if (!whole) {
    out << "    2D barcode \"Protocol\" " << kind.protocol << " (record cut off)\n";
    return;
  }
  out << "    2D barcode \"Protocol\" " << kind.protocol << ", ";
  switch (kind.protocol) {
    case 10:
      out << "size code " << h[0] << ", model " << h[1] << ", error correction "
          << (h[4] | (static_cast<std::uint32_t>(h[5]) << 16)) << ", columns " << h[6] << ", rows " << h[7]
          << ", value " << (h[8] | (static_cast<std::uint32_t>(h[9]) << 16));
      break;
    case 11:
      out << "size code " << h[0] << ", model " << h[1] << ", error correction " << h[6];
      break;
    case 12:
      out << "size code " << h[0] << ", model " << h[1];
      break;
    default:
      out << "model " << h[0];
      if (h[2] != 0x005C) out << ", third header word " << Hex(h[2], 4);
      break;
  }
  out << "\n";
  std::string data;
  bool ended = false;
  std::size_t n = DataWords(c, kind.end, kind.protocol == 15, data, ended);
  // Symbology 11 ends its data with the trailer 0x005C.
  if (kind.protocol == 11 && data.size() >= 4 && data.compare(data.size() - 4, 4, "<5C>") == 0) {
    data.resize(data.size() - 4);
    out << "    data      \"" << data << "\" and the trailer";
  } else {
    out << "    data      \"" << data << "\"";
  }
  const std::size_t words = kind.headerWords + n;
  out << " (length " << length;
  if (words != length) out << "; " << words << " words follow";
  out << ")";
  if (!ended) out << " (no end tag)";
  out << "\n";
}

// The content words of one object, up to the separator or the section end.
void Content(Cursor& c, std::ostream& out) {
  std::string text;
  std::ostringstream other;
  auto flush = [&] {
    if (!text.empty()) out << "    text      \"" << text << "\"\n";
    text.clear();
  };
  std::uint16_t w = 0;
  while (c.PeekWord(w) && w != 0xF00F) {
    if (w == 0xF00E) {
      flush();
      c.Word(w);
      FontRecord(c, out, "line break, font ");
    } else if (w == 0xFF11) {
      flush();
      std::uint16_t m[6] = {};
      for (auto& v : m) c.Word(v);
      out << "    numbering start (" << Hex(m[1], 4) << " " << Hex(m[2], 4) << " step " << CharName(m[4])
          << ")\n";
    } else if (w == 0xFF12) {
      flush();
      c.Word(w);
      out << "    numbering end\n";
    } else if (w == 0xF009) {
      flush();
      BarcodeRecord(c, out);
    } else if (TwoDKindOf(w) != nullptr) {
      flush();
      TwoDRecord(c, out);
    } else if (w == 0xF025) {
      flush();
      c.Word(w);
      out << "    image content tag\n";
    } else {
      c.Word(w);
      text += CharName(w);
    }
  }
  flush();
}

void ObjectSection(Bytes section, std::ostream& out) {
  Cursor c(section);
  int n = 0;
  std::uint16_t w = 0;
  while (!c.AtEnd()) {
    out << "  object " << n++ << "\n";
    if (!c.PeekWord(w) || w != 0xF021) {
      out << "    (no control record here: " << Hex(w, 4) << ")\n";
      HexDump(c.Take(c.Remaining()), out, "    ", 64);
      return;
    }
    ControlRecord(c, out);
    if (c.PeekWord(w) && w == 0xF010) FontRecord(c, out, "font      ");
    Content(c, out);
    if (c.PeekWord(w) && w == 0xF00F) {
      c.Word(w);
      out << "  separator\n";
    }
  }
}

std::string NameOf(const std::uint16_t* words) {
  std::string s;
  for (int i = 0; i < 20; ++i) {
    if (words[i] == 0) break;
    s.push_back(words[i] >= 0x20 && words[i] < 0x7F ? static_cast<char>(words[i]) : '?');
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Returns what the image section needs: the raster position and height of
// every entry that has a raster position (the images, in order).
std::vector<ImageRef> LayoutSection(Bytes section, std::ostream& out) {
  std::vector<ImageRef> refs;
  Cursor c(section);
  std::uint16_t head[6] = {};
  for (auto& v : head) c.Word(v);
  out << "  paper id " << head[0] << ", label length " << head[1] << " dots, " << head[3]
      << " index entries\n";
  for (int i = 0; !c.AtEnd(); ++i) {
    std::uint16_t e[36] = {};
    if (c.Remaining() < sizeof e) {
      out << "  (" << c.Remaining() << " bytes left over)\n";
      break;
    }
    for (auto& v : e) c.Word(v);
    const std::uint32_t raster = e[26] | (static_cast<std::uint32_t>(e[27]) << 16);
    out << "  entry " << i << ": x " << e[0] << ", height " << e[1] << ", bottom gap " << e[2] << ", width "
        << e[3] << ", name \"" << NameOf(e + 4) << "\", column "
        << (e[24] == 0xFFFF ? std::string("none") : std::to_string(e[24])) << ", anchor " << (e[25] >> 8)
        << ", raster at " << raster << ", rank " << e[28] << ", numbering " << e[29] << "\n";
    if (raster != 0) refs.push_back({raster, e[1]});
  }
  return refs;
}

void TitleSection(Bytes section, std::ostream& out) {
  Cursor c(section);
  std::string text, codes;
  std::uint16_t w = 0;
  while (c.Word(w)) {
    codes.push_back(' ');
    codes += Hex(w, 2).substr(2);
    text.push_back(w >= 0x20 && w < 0x7F && w != 0x5C ? static_cast<char>(w) : '.');
  }
  out << "  " << section.size() / 2 << " display codes:" << codes << "  \"" << text << "\"\n";
}

}  // namespace

void InspectTemplateBody(Bytes body, std::ostream& out) {
  Cursor c(body);
  std::uint32_t a = 0, b = 0, im = 0, d = 0;
  if (!c.Dword(a) || !c.Dword(b) || !c.Dword(im) || !c.Dword(d) || !c.Skip(4)) {
    out << "template body: too short for its section table\n";
    return;
  }
  out << "template body\n  sections: objects " << a << " bytes, layout " << b << ", images " << im
      << ", title " << d << "\n";
  const std::uint64_t needed = 20ULL + a + b + im + d + 126 + 8;
  if (needed > body.size()) {
    out << "  (the sections need " << needed << " bytes; the body has " << body.size() << ")\n";
  }
  out << "object section\n";
  ObjectSection(c.Take(a), out);
  out << "layout section\n";
  const std::vector<ImageRef> refs = LayoutSection(c.Take(b), out);
  out << "title section\n";
  TitleSection(c.Take(d), out);
  out << "image section (" << im << " bytes)\n";
  const std::size_t imageOffset = 128 + c.Position();  // the body follows the 128-byte header
  InspectImageSection(c.Take(im), imageOffset, refs, out);
  const Bytes paper = c.Take(126);
  out << "paper record (" << paper.size() << " bytes)";
  if (paper.size() >= 22) out << ", paper id " << (paper[20] | (paper[21] << 8));
  out << "\n";
  HexDump(paper, out, "  ");
  std::uint32_t lo = 0, hi = 0;
  if (c.Dword(lo) && c.Dword(hi)) out << "time stamp (local) " << Hex(hi, 8) << Hex(lo, 8).substr(2) << "\n";
  if (c.Remaining() == 1)
    out << "pad byte\n";
  else if (c.Remaining() > 1)
    out << c.Remaining() << " bytes after the time stamp\n";
}

}  // namespace qx::conv::inspect
