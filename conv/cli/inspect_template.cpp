// Decoder of template bodies: section table, object records, layout
// section with its index entries, title, image section, paper record and
// time stamp.
#include <sstream>

#include "inspect.h"

namespace qx::conv::inspect {
namespace {

const char* const kRotationNames[] = {"0", "270", "90", "180"};

void ControlRecord(Cursor& c, std::ostream& out) {
  std::uint16_t w[5] = {};
  for (auto& v : w) c.Word(v);
  out << "    control   mode " << (w[1] & 7) << ", rotation code " << ((w[1] >> 3) & 7) << ", line spacing " << w[3];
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
      out << "    numbering start (" << Hex(m[1], 4) << " " << Hex(m[2], 4) << " step " << CharName(m[4]) << ")\n";
    } else if (w == 0xFF12) {
      flush();
      c.Word(w);
      out << "    numbering end\n";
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

void LayoutSection(Bytes section, std::ostream& out) {
  Cursor c(section);
  std::uint16_t head[6] = {};
  for (auto& v : head) c.Word(v);
  out << "  paper id " << head[0] << ", label length " << head[1] << " dots, " << head[3] << " index entries\n";
  for (int i = 0; !c.AtEnd(); ++i) {
    std::uint16_t e[36] = {};
    if (c.Remaining() < sizeof e) {
      out << "  (" << c.Remaining() << " bytes left over)\n";
      break;
    }
    for (auto& v : e) c.Word(v);
    const std::uint32_t raster = e[26] | (static_cast<std::uint32_t>(e[27]) << 16);
    out << "  entry " << i << ": x " << e[0] << ", height " << e[1] << ", bottom gap " << e[2] << ", width " << e[3]
        << ", name \"" << NameOf(e + 4) << "\", column " << (e[24] == 0xFFFF ? std::string("none") : std::to_string(e[24]))
        << ", anchor " << (e[25] >> 8) << ", raster at " << raster << ", rank " << e[28] << ", numbering " << e[29]
        << "\n";
  }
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
  out << "template body\n  sections: objects " << a << " bytes, layout " << b << ", images " << im << ", title " << d
      << "\n";
  const std::uint64_t needed = 20ULL + a + b + im + d + 126 + 8;
  if (needed > body.size()) {
    out << "  (the sections need " << needed << " bytes; the body has " << body.size() << ")\n";
  }
  out << "object section\n";
  ObjectSection(c.Take(a), out);
  out << "layout section\n";
  LayoutSection(c.Take(b), out);
  out << "title section\n";
  TitleSection(c.Take(d), out);
  out << "image section (" << im << " bytes)\n";
  InspectImageSection(c.Take(im), out);
  const Bytes paper = c.Take(126);
  out << "paper record (" << paper.size() << " bytes)";
  if (paper.size() >= 22) out << ", paper id " << (paper[20] | (paper[21] << 8));
  out << "\n";
  HexDump(paper, out, "  ");
  std::uint32_t lo = 0, hi = 0;
  if (c.Dword(lo) && c.Dword(hi)) out << "time stamp (local) " << Hex(hi, 8) << Hex(lo, 8).substr(2) << "\n";
  if (c.Remaining() == 1) out << "pad byte\n";
  else if (c.Remaining() > 1) out << c.Remaining() << " bytes after the time stamp\n";
}

}  // namespace qx::conv::inspect
