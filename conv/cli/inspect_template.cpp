// Decoder of template bodies: section table, object records, layout
// section with its index entries, title, image section, paper record and
// time stamp.
#include <iterator>
#include <vector>

#include "inspect.h"
#include "printer_text.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

namespace {

void PrintControl(const ControlRecord& r, std::ostream& out) {
  out << "    control   mode " << r.Mode() << ", rotation code " << r.RotationCode() << ", line spacing "
      << r.LineSpacing();
  // A wrong end tag is shown but does not stop the listing; the fonts and the barcode data tag are
  // treated the same way.
  if (r.w[4] != 0xF022) out << "  (end tag " << Hex(r.w[4], 4) << "!)";
  out << "\n";
}

// The caller pads `label` itself, as the same line serves an object's own font and the font
// carried by a line break.
void PrintFont(const FontRecord& r, std::ostream& out, const char* label) {
  const std::uint32_t attributes = r.Attributes();
  out << "    " << label << "size " << r.w[1] << ", font code " << r.w[2] << ", attributes "
      << Hex(attributes, 8) << " (style " << r.Style() << ", turn " << r.Turn() << ", align " << r.Align()
      << ")";
  if (r.w[6] != 0xF011) out << "  (end tag " << Hex(r.w[6], 4) << "!)";
  out << "\n";
}

// A data word of a barcode or 2D barcode in the template's own notation:
// printable bytes as they are, the escape table's words as their escapes,
// other bytes as <NN>.
std::string DataWordName(std::uint16_t w) {
  // Indexed by the control code itself, one character for each of 0x00 to 0x1F: 0x0A gives \A and
  // 0x1F gives \V.
  static const char kEscapes[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  // These words have to be caught before the ranges below: 0x005C is printable and would otherwise
  // appear as a bare backslash, which reads as the start of an escape.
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
  // 0x0D is kept out of the escapes and falls through to the last form, <0D>.
  if (w < 0x20 && w != 0x0D) return std::string("\\") + kEscapes[w];
  if (w >= 0x20 && w < 0x7F) return std::string(1, static_cast<char>(w));
  std::string s = "<";
  // Two digits up to 0xFF, four above: 0x009F gives <9F> and 0x8140 gives <8140>.
  s += Hex(w, w <= 0xFF ? 2 : 4).substr(2);
  s += '>';
  return s;
}

// The data in the template's notation, numbering markers named.
std::string DataName(const DataWords& d) {
  std::string data;
  for (const DataItem& item : d.items) {
    switch (item.kind) {
      case DataItem::kNumberingStart:
        data += "{numbering from ";
        // The fourth marker word exists only if at least four were read; a shorter marker shows
        // "?".
        data += item.markerWords >= 4 ? CharName(item.marker[3]) : std::string("?");
        data += '}';
        break;
      case DataItem::kNumberingEnd:
        data += "{numbering end}";
        break;
      case DataItem::kCommaPair:
        data += ",";
        break;
      default:
        data += DataWordName(item.word);
    }
  }
  return data;
}

// Symbology codes of the barcode record and the "Protocol" they come from.
const char* ProtocolOf(std::uint32_t code) {
  // The position is the record's code, the entry its "Protocol": code 4 gives "2". Codes 7 and 9
  // both give "8", and PrintBarcode tells them apart by its note on removed parentheses. Codes
  // from 11 on give "none".
  static const char* const kProtocols[] = {"0", "1", "4", "5", "2", "3", "6", "8", "7", "8", "12"};
  return code < std::size(kProtocols) ? kProtocols[code] : "none";
}

void PrintBarcode(const BarcodeRecord& r, std::ostream& out) {
  if (r.cutOff) {
    out << "    barcode   (record cut off)\n";
    return;
  }
  // Unsigned, so that the shift by 31 leaves just 0 or 1. For 0x80050060 the line shows width code
  // 3, ratio code 1, under-character 1, check digit 0 and equal-length bars 1.
  const std::uint32_t a = r.attributes;
  const std::uint32_t symbology = r.Symbology(), length = r.Length();
  out << "    barcode   symbology " << symbology << " (\"Protocol\" " << ProtocolOf(symbology)
      << (symbology == 9 ? ", parentheses removed" : "") << "), width code " << ((a >> 5) & 0xF)
      << ", ratio code " << ((a >> 16) & 3) << ", under-character " << ((a >> 18) & 1) << ", check digit "
      << ((a >> 19) & 1) << ", model " << ((a >> 20) & 0xF) << ", expanded columns " << ((a >> 24) & 0x3F)
      << ", equal-length bars " << (a >> 31) << ", bar height " << r.height << "\n";
  if (r.dataTag != 0xF00B) out << "    (data tag " << Hex(r.dataTag, 4) << "!)\n";
  const std::size_t n = r.data.words;
  // The words actually found are printed first; the length from the attribute appears only when it
  // differs.
  out << "    data      \"" << DataName(r.data) << "\" (" << n << " words";
  if (n != length) out << "; the attribute says " << length;
  out << ")";
  if (!r.data.ended) out << " (no end tag: the writer left the record unfinished)";
  out << "\n";
}

void PrintTwoD(const TwoDRecord& r, std::ostream& out) {
  if (r.cutOff) {
    out << "    2D barcode \"Protocol\" " << r.protocol << " (record cut off)\n";
    return;
  }
  // The meaning of a header word depends on the protocol: h[6] is the columns for 10 but the error
  // correction for 11.
  const auto& h = r.h;
  out << "    2D barcode \"Protocol\" " << r.protocol << ", ";
  switch (r.protocol) {
    case 10:
      // Two values are split over a pair of words, low word first: h[4] = 2 and h[5] = 1 make
      // 65538. The cast keeps the shift unsigned.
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
  std::string data = DataName(r.data);
  // Symbology 11 ends its data with the trailer 0x005C.
  if (r.protocol == 11 && data.size() >= 4 && data.compare(data.size() - 4, 4, "<5C>") == 0) {
    // DataWordName writes the trailer word as the four characters <5C>, so four characters come
    // off the text.
    data.resize(data.size() - 4);
    out << "    data      \"" << data << "\" and the trailer";
  } else {
    out << "    data      \"" << data << "\"";
  }
  // The announced length covers header and data together: 10 header words and 20 data words agree
  // with a length of 30.
  const std::size_t words = r.headerWords + r.data.words;
  out << " (length " << r.length;
  if (words != r.length) out << "; " << words << " words follow";
  out << ")";
  if (!r.data.ended) out << " (no end tag)";
  out << "\n";
}

// The content of one object.
void PrintContent(const ObjectRecord& o, std::ostream& out) {
  std::string text;
  std::vector<std::uint16_t> codes;
  // Prints the characters gathered so far as one text line and empties both buffers; with no text
  // it prints nothing. The note starts with a two-character separator, dropped here because it
  // stands alone in its parentheses.
  auto flush = [&] {
    if (!text.empty()) {
      out << "    text      \"" << text << "\"";
      const std::string note = DecodedNote(DecodePrinterCodes(codes), codes, false);
      if (!note.empty()) out << " (" << note.substr(2) << ")";
      out << "\n";
    }
    text.clear();
    codes.clear();
  };
  for (const ContentItem& item : o.content) {
    // Anything but a character ends the current run, and the run must be printed first to keep the
    // output in the order of the content.
    if (item.kind != ContentItem::kChar) flush();
    switch (item.kind) {
      case ContentItem::kLineBreak:
        PrintFont(item.font, out, "line break, font ");
        break;
      case ContentItem::kNumberingStart:
        out << "    numbering start (" << Hex(item.marker[1], 4) << " " << Hex(item.marker[2], 4) << " step "
            << CharName(item.marker[4]) << ")\n";
        break;
      case ContentItem::kNumberingEnd:
        out << "    numbering end\n";
        break;
      case ContentItem::kBarcode:
        // The content item holds only an index; the record itself lies in the object's own list.
        PrintBarcode(o.barcodes[item.record], out);
        break;
      case ContentItem::kTwoD:
        PrintTwoD(o.twoDs[item.record], out);
        break;
      case ContentItem::kImageTag:
        out << "    image content tag\n";
        break;
      case ContentItem::kChar:
        text += CharName(item.code);
        codes.push_back(item.code);
        break;
    }
  }
  // The last run has no item after it to trigger its output.
  flush();
}

void PrintObjects(const TemplateBody& t, std::ostream& out) {
  int n = 0;
  for (const ObjectRecord& o : t.objects) {
    out << "  object " << n++ << "\n";
    // Without a control record the object cannot be split further, so the start of the remaining
    // bytes is dumped and no later object is listed.
    if (!o.hasControl) {
      out << "    (no control record here: " << Hex(o.firstWord, 4) << ")\n";
      HexDump(t.objectSection.subspan(o.restOffset), out, "    ", 64);
      return;
    }
    PrintControl(o.control, out);
    if (o.font) PrintFont(*o.font, out, "font      ");
    PrintContent(o, out);
    if (o.separator) out << "  separator\n";
  }
}

void PrintLayout(const LayoutSection& l, std::ostream& out) {
  out << "  paper id " << l.head[0] << ", label length " << l.head[1] << " dots, " << l.head[3]
      << " index entries\n";
  int i = 0;
  for (const IndexEntry& entry : l.entries) {
    const auto& e = entry.e;
    // 0xFFFF in e[24] stands for no column, and the anchor is the high byte of e[25]: 0x0300
    // prints as 3.
    out << "  entry " << i++ << ": x " << e[0] << ", height " << e[1] << ", bottom gap " << e[2] << ", width "
        << e[3] << ", name \"" << entry.Name() << "\", column "
        << (e[24] == 0xFFFF ? std::string("none") : std::to_string(e[24])) << ", anchor " << (e[25] >> 8)
        << ", raster at " << entry.RasterPosition() << ", rank " << e[28] << ", numbering " << e[29] << "\n";
  }
  if (l.leftOver > 0) out << "  (" << l.leftOver << " bytes left over)\n";
}

void PrintTitle(const TemplateBody& t, std::ostream& out) {
  std::string text, codes;
  for (std::uint16_t w : t.title) {
    codes.push_back(' ');
    codes += Hex(w, 2).substr(2);
    // Each code yields exactly one character, so text and code list can be compared by position:
    // 41 5C 80 goes with "A..".
    text.push_back(w >= 0x20 && w < 0x7F && w != 0x5C ? static_cast<char>(w) : '.');
  }
  out << "  " << t.titleSection.size() / 2 << " display codes:" << codes << "  \"" << text << "\"\n";
}

}  // namespace

void InspectTemplateBody(Bytes body, std::ostream& out) {
  const TemplateBody t = DecodeTemplateBody(body);
  if (t.tooShort) {
    out << "template body: too short for its section table\n";
    return;
  }
  out << "template body\n  sections: objects " << t.objectBytes << " bytes, layout " << t.layoutBytes
      << ", images " << t.imageBytes << ", title " << t.titleBytes << "\n";
  // Sections larger than the body are only reported; the printing below goes on with what the
  // decoder could fill.
  if (t.needed > body.size()) {
    out << "  (the sections need " << t.needed << " bytes; the body has " << body.size() << ")\n";
  }
  out << "object section\n";
  PrintObjects(t, out);
  out << "layout section\n";
  PrintLayout(t.layout, out);
  out << "title section\n";
  PrintTitle(t, out);
  out << "image section (" << t.imageBytes << " bytes)\n";
  PrintImageSection(t.imageSection, t.imageOffset, t.refs, t.images, out);
  const Bytes paper = t.paper;
  out << "paper record (" << paper.size() << " bytes)";
  // The id is in bytes 20 and 21, low byte first, hence the minimum of 22: 0x2C 0x01 gives 300.
  if (paper.size() >= 22) out << ", paper id " << (paper[20] | (paper[21] << 8));
  out << "\n";
  HexDump(paper, out, "  ");
  // Both halves are padded to eight digits and the second loses its prefix, so they read as one
  // number.
  if (t.hasTime) out << "time stamp (local) " << Hex(t.timeHi, 8) << Hex(t.timeLo, 8).substr(2) << "\n";
  if (t.trailing == 1)
    out << "pad byte\n";
  else if (t.trailing > 1)
    out << t.trailing << " bytes after the time stamp\n";
}

}  // namespace qx::conv::inspect
