// Drawing of a decoded template body with cairo (shapes, rasters, PNG),
// pango (text, fonts matched by fontconfig) and zint (barcode symbols).
#include "render.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <zint.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "decode.h"
#include "fonts.h"
#include "page_recording.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/muldiv.h"
#include "text_utf8.h"

namespace qx::conv::preview {
namespace {

using decode::ContentItem;
using decode::ObjectRecord;
using decode::TemplateBody;

// Largest label side in dots drawn (the print head is 832 dots wide and a
// label at most 7992 long; margins come on top), and largest picture.
constexpr int kMaxDots = 9000;
constexpr double kMaxPixels = 120e6;
// Largest character size and symbol module drawn, in dots.
constexpr double kMaxGlyphDots = 832;
constexpr double kMaxModuleDots = 64;

template <typename T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
void UnrefLayout(PangoLayout* l) { g_object_unref(l); }
using Layout = std::unique_ptr<PangoLayout, Deleter<PangoLayout, UnrefLayout>>;
using Symbol = std::unique_ptr<zint_symbol, Deleter<zint_symbol, ZBarcode_Delete>>;

void UnrefContext(PangoContext* c) { g_object_unref(c); }
using PangoContextPtr = std::unique_ptr<PangoContext, Deleter<PangoContext, UnrefContext>>;

std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return at + 1 < b.size() ? static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}

// Clockwise degrees of a rotation code of a control record.
int Degrees(unsigned code) {
  switch (code) {
    case 1:
      return 270;
    case 2:
      return 90;
    case 3:
      return 180;
    default:
      return 0;
  }
}

DrawnObject::Kind KindOf(const ObjectRecord& o) {
  if (!o.hasControl) return DrawnObject::kUnknown;
  if (!o.barcodes.empty()) return DrawnObject::kBarcode;
  if (!o.twoDs.empty()) return DrawnObject::kTwoD;
  for (const ContentItem& c : o.content) {
    if (c.kind == ContentItem::kImageTag) return DrawnObject::kImage;
  }
  return DrawnObject::kText;
}

// Geometry of the label in dots.
struct Geometry {
  int margin = 24;  // along the feed, before and after the printable length
  int length = 0;   // printable length along the feed
  int width = 0;    // label width across the head
  int bandTop = 0, bandHeight = 0;
};

Geometry LabelGeometry(const TemplateBody& t) {
  Geometry g;
  const auto& paper = t.paper;
  const int mm = Word(paper, 2), band = Word(paper, 7), marginDots = Word(paper, 9), id = Word(paper, 20);
  // The paper record copied is the one whose id the layout names; another id
  // means the lookup found none and the default margin applied.
  if (paper.size() >= 22 && id == t.layout.head[0] && mm != 0)
    g.margin = std::max(0, (qx::MulDiv(mm, 2030, 254) - marginDots) / 2);
  g.length = t.layout.head[1];
  int objectsBottom = 0, objectsRight = 0;
  for (const auto& e : t.layout.entries) {
    objectsBottom = std::max(objectsBottom, e.BottomGap() + e.DotHeight());
    objectsRight = std::max(objectsRight, e.PosX() + e.DotWidth());
  }
  g.length = std::min(std::max(g.length, objectsRight), kMaxDots);
  g.margin = std::min(g.margin, kMaxDots);
  // The band's bottom edge lies one template unit below its last dot row.
  g.bandHeight = std::min(std::max(band > 0 ? band + 1 : 0, objectsBottom), kMaxDots);
  g.width = std::max(g.bandHeight, std::min(mm != 0 ? qx::MulDiv(mm, 2030, 254) : 0, kMaxDots));
  g.bandTop = (g.width - g.bandHeight) / 2;
  return g;
}

// Anchor codes: 1 top left, 2 top centre, 3 top right, 4 middle left,
// 9 middle centre, 5 middle right, 6 bottom left, 7 bottom centre, 8 bottom
// right; anything else top left. Returns fractions (0, 0.5, 1) of the free
// space to put before the content, across and down.
void AnchorFractions(unsigned anchor, double& fx, double& fy) {
  // {across, down} by anchor code; code 0 and unknown codes are top left.
  static constexpr double kFractions[10][2] = {{0, 0},   {0, 0}, {0.5, 0}, {1, 0}, {0, 0.5},
                                               {1, 0.5}, {0, 1}, {0.5, 1}, {1, 1}, {0.5, 0.5}};
  if (anchor >= 10) anchor = 0;
  fx = kFractions[anchor][0];
  fy = kFractions[anchor][1];
}

// Device-space bounding box of a user-space rectangle.
Box DeviceBox(cairo_t* cr, double x, double y, double w, double h) {
  double xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr, &xs[i], &ys[i]);
    x0 = std::min(x0, xs[i]), y0 = std::min(y0, ys[i]), x1 = std::max(x1, xs[i]), y1 = std::max(y1, ys[i]);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Box Union(const Box& a, const Box& b) {
  if (a.w <= 0 && a.h <= 0) return b;
  if (b.w <= 0 && b.h <= 0) return a;
  const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// Sets up the user space for content of natural size `w` x `h` (pixels)
// turned by `degrees` clockwise and placed in `box` by `anchor`.
void PlaceTurned(cairo_t* cr, const Box& box, double w, double h, int degrees, unsigned anchor) {
  const bool across = degrees == 90 || degrees == 270;
  const double tw = across ? h : w, th = across ? w : h;
  double fx = 0, fy = 0;
  AnchorFractions(anchor, fx, fy);
  const double cx = box.x + (box.w - tw) * fx + tw / 2, cy = box.y + (box.h - th) * fy + th / 2;
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, degrees * M_PI / 180.0);
  cairo_translate(cr, -w / 2, -h / 2);
}

void Placeholder(cairo_t* cr, const Box& box, const std::string& label) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.85, 0.2, 0.2);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, box.x + 0.5, box.y + 0.5, std::max(0.0, box.w - 1), std::max(0.0, box.h - 1));
  cairo_move_to(cr, box.x, box.y);
  cairo_line_to(cr, box.x + box.w, box.y + box.h);
  cairo_move_to(cr, box.x + box.w, box.y);
  cairo_line_to(cr, box.x, box.y + box.h);
  cairo_stroke(cr);
  Layout layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_from_string("sans");
  pango_font_description_set_absolute_size(font, std::max(6.0, std::min(14.0, box.h / 4)) * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), label.c_str(), -1);
  cairo_rectangle(cr, box.x, box.y, box.w, box.h);
  cairo_clip(cr);
  cairo_move_to(cr, box.x + 2, box.y + 2);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

// ---- text -----------------------------------------------------------------

class Painter {
 public:
  // `fontOptions`: null to take the target surface's, else the options text
  // is laid out with (vector output lays out without hinting).
  Painter(cairo_t* cr, const Options& o, const Geometry& g, const Box& label,
          const cairo_font_options_t* fontOptions)
      : cr_(cr), o_(o), g_(g), label_(label), pango_(pango_cairo_create_context(cr)) {
    if (fontOptions != nullptr) pango_cairo_context_set_font_options(pango_.get(), fontOptions);
  }

  // A layout of the painter's one text context, set to the current
  // transformation of the drawing: one context serves every text of the
  // label instead of one context (and font cache look-up) per layout.
  Layout NewLayout() {
    pango_cairo_update_context(cr_, pango_.get());
    return Layout(pango_layout_new(pango_.get()));
  }

  Box EntryBox(const decode::IndexEntry& e) const {
    const double s = o_.scale;
    const double x = g_.margin + e.PosX();
    const double y = g_.bandTop + g_.bandHeight - e.BottomGap() - e.DotHeight();
    return {x * s, y * s, e.DotWidth() * s, e.DotHeight() * s};
  }

  // The row's field for a database column, when a row is shown.
  bool Field(const decode::IndexEntry* e, std::string& bytes) const {
    if (e == nullptr || o_.row.empty() || e->Column() == 0xFFFF || e->Column() >= o_.row.size()) return false;
    bytes = o_.row[e->Column()];
    return true;
  }

  void Text(const ObjectRecord& obj, const decode::IndexEntry* entry, DrawnObject& d) {
    std::vector<std::string> lines(1);
    std::string field;
    std::string language;
    if (Field(entry, field)) {
      const std::string utf8 = BytesToUtf8(field, o_.rowCodePage);
      language = LanguageOfCodePage(o_.rowCodePage);
      if (language.empty()) language = LanguageOfText(utf8);
      std::size_t from = 0;
      lines.clear();
      for (;;) {
        const std::size_t nl = utf8.find('\n', from);
        std::string line = utf8.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        from = nl + 1;
      }
    } else {
      std::vector<std::uint16_t> codes, line;
      for (const ContentItem& c : obj.content) {
        if (c.kind == ContentItem::kChar) {
          codes.push_back(c.code);
          line.push_back(c.code);
        }
        if (c.kind == ContentItem::kLineBreak) {
          lines.back() = CodesToUtf8(line);
          lines.emplace_back();
          line.clear();
        }
      }
      lines.back() = CodesToUtf8(line);
      language = LanguageOfCodes(codes);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) d.text += (i ? "\n" : "") + lines[i];
    const decode::FontRecord font = obj.font.value_or(decode::FontRecord{});
    const double s = o_.scale;
    // Sizes beyond the print head's width cannot print; they are kept to it
    // so that a damaged record cannot ask for glyphs of thousands of dots.
    const double size = std::clamp<double>(font.Size(), 1, kMaxGlyphDots) * s;
    const double pitch = size + std::min<double>(obj.control.LineSpacing(), kMaxGlyphDots) * s;
    d.rotation = Degrees(obj.control.RotationCode());

    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, FamilyFor(font.FontCode(), language).c_str());
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    const unsigned style = font.Style();
    if (style == 1 || style == 4) pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    if (style == 3 || style == 4 || (font.Turn() & 1u) != 0)
      pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    // The language also steers the faces of characters the chosen face
    // lacks, so a Japanese text falls back to a Japanese face.
    PangoAttrList* attrs = pango_attr_list_new();
    if (!language.empty())
      pango_attr_list_insert(attrs, pango_attr_language_new(pango_language_from_string(language.c_str())));
    if (style == 2) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));

    std::vector<Layout> layouts;
    for (const std::string& line : lines) {
      Layout layout = NewLayout();
      pango_layout_set_font_description(layout.get(), desc);
      pango_layout_set_attributes(layout.get(), attrs);
      pango_layout_set_text(layout.get(), line.c_str(), -1);
      PangoLayoutIter* it = pango_layout_get_iter(layout.get());
      do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        if (run == nullptr) continue;
        const PangoGlyphString* glyphs = run->glyphs;
        d.glyphs += static_cast<std::size_t>(glyphs->num_glyphs);
        // A glyph that no installed face has is drawn as a box that shows
        // its character's number; the number is in the glyph value.
        for (int g = 0; g < glyphs->num_glyphs; ++g) {
          const PangoGlyph glyph = glyphs->glyphs[g].glyph;
          if ((glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0 || glyph == PANGO_GLYPH_EMPTY) continue;
          if (d.missingGlyphs++ == 0) d.firstMissing = glyph & ~PANGO_GLYPH_UNKNOWN_FLAG;
        }
      } while (pango_layout_iter_next_run(it));
      pango_layout_iter_free(it);
      layouts.push_back(std::move(layout));
    }
    pango_attr_list_unref(attrs);
    pango_font_description_free(desc);
    const double height = size + static_cast<double>(lines.size() - 1) * pitch;
    const bool across = d.rotation == 90 || d.rotation == 270;
    // The frame of the text: the box, turned with the text.
    const double frameW = across ? d.box.h : d.box.w, frameH = across ? d.box.w : d.box.h;
    double fx = 0, fy = 0;
    AnchorFractions(entry != nullptr ? entry->Anchor() : 1, fx, fy);
    const unsigned align = font.Align();
    const double ax = align == 1 ? 0.5 : align == 2 ? 1.0 : 0.0;

    cairo_save(cr_);
    PlaceTurned(cr_, d.box, frameW, frameH, d.rotation, 1);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    Box ink;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      PangoRectangle inkRect, logical;
      pango_layout_get_pixel_extents(layouts[i].get(), &inkRect, &logical);
      const double lx = (frameW - logical.width) * ax;
      // Each line's logical box starts at its line's top.
      const double ly = (frameH - height) * fy + static_cast<double>(i) * pitch;
      cairo_move_to(cr_, lx, ly);
      pango_cairo_show_layout(cr_, layouts[i].get());
      if (inkRect.width > 0 && inkRect.height > 0)
        ink = Union(ink, DeviceBox(cr_, lx + inkRect.x, ly + inkRect.y, inkRect.width, inkRect.height));
    }
    cairo_restore(cr_);
    d.ink = ink;
  }

  // ---- symbols ------------------------------------------------------------

  // Encodes `data` into `sym` and makes its vector output. When zint refuses
  // the data, the object becomes a placeholder that carries zint's reason,
  // and the result is false.
  bool Encode(zint_symbol* sym, const std::string& data, DrawnObject& d) {
    int rc = ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<int>(data.size()));
    if (rc < ZINT_ERROR) rc = ZBarcode_Buffer_Vector(sym, 0);
    if (rc < ZINT_ERROR) return true;
    d.placeholder = true;
    d.note = d.symbology + ": " + sym->errtxt;
    d.symbology.clear();
    Placeholder(cr_, d.box, d.note);
    return false;
  }

  // Draws zint's vector output of `sym` into the object's box: `unit` is the
  // size in pixels of one vector unit (half a module).
  void DrawSymbol(zint_symbol* sym, DrawnObject& d, double unit, unsigned anchor, bool stripParens) {
    const zint_vector* v = sym->vector;
    cairo_save(cr_);
    PlaceTurned(cr_, d.box, v->width * unit, v->height * unit, d.rotation, anchor);
    cairo_scale(cr_, unit, unit);
    d.drawn = DeviceBox(cr_, 0, 0, v->width, v->height);
    d.offLabel = !label_.Contains(d.drawn, 0.5);
    for (const zint_vector_rect* r = v->rectangles; r != nullptr; r = r->next) {
      if (r->colour == 8) {
        cairo_set_source_rgb(cr_, 1, 1, 1);
      } else {
        cairo_set_source_rgb(cr_, 0, 0, 0);
      }
      cairo_rectangle(cr_, r->x, r->y, r->width, r->height);
      cairo_fill(cr_);
    }
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (const zint_vector_hexagon* h = v->hexagons; h != nullptr; h = h->next) {
      const double r = h->diameter / 2;
      for (int i = 0; i < 6; ++i) {
        const double a = (90.0 + 60.0 * i + h->rotation) * M_PI / 180.0;
        if (i == 0)
          cairo_move_to(cr_, h->x + r * std::cos(a), h->y + r * std::sin(a));
        else
          cairo_line_to(cr_, h->x + r * std::cos(a), h->y + r * std::sin(a));
      }
      cairo_close_path(cr_);
      cairo_fill(cr_);
    }
    for (const zint_vector_circle* c = v->circles; c != nullptr; c = c->next) {
      if (c->colour != 0)
        cairo_set_source_rgb(cr_, 1, 1, 1);
      else
        cairo_set_source_rgb(cr_, 0, 0, 0);
      if (c->width > 0) {
        cairo_set_line_width(cr_, c->width);
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, c->x, c->y, (c->diameter + c->width) / 2, 0, 2 * M_PI);
        cairo_stroke(cr_);
      } else {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, c->x, c->y, c->diameter / 2, 0, 2 * M_PI);
        cairo_fill(cr_);
      }
    }
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (const zint_vector_string* s = v->strings; s != nullptr; s = s->next) {
      std::string text(reinterpret_cast<const char*>(s->text));
      if (stripParens)
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '(' || c == ')'; }),
                   text.end());
      Layout layout = NewLayout();
      PangoFontDescription* desc = pango_font_description_from_string("monospace");
      pango_font_description_set_absolute_size(desc, s->fsize * 0.8 * PANGO_SCALE);
      pango_layout_set_font_description(layout.get(), desc);
      pango_font_description_free(desc);
      pango_layout_set_text(layout.get(), text.c_str(), -1);
      PangoRectangle logical;
      pango_layout_get_extents(layout.get(), nullptr, &logical);
      const double w = static_cast<double>(logical.width) / PANGO_SCALE;
      const double baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
      const double x = s->halign == 1 ? s->x : s->halign == 2 ? s->x - w : s->x - w / 2;
      cairo_move_to(cr_, x, s->y - baseline);
      pango_cairo_show_layout(cr_, layout.get());
    }
    cairo_restore(cr_);
  }

  void Barcode(const ObjectRecord& obj, const decode::IndexEntry* entry, DrawnObject& d) {
    const decode::BarcodeRecord& r = obj.barcodes.front();
    d.rotation = Degrees(obj.control.RotationCode());
    std::string data = decode::DataBytes(r.data);
    std::string field;
    if (Field(entry, field)) data = field;
    d.text = data;
    const Linear reading = r.cutOff ? Linear::kNone : o_.symbologies.Reading(r.Symbology());
    if (reading == Linear::kNone) {
      d.placeholder = true;
      d.note =
          r.cutOff ? "barcode record cut off" : "symbology " + std::to_string(r.Symbology()) + ": no reading";
      Placeholder(cr_, d.box, d.note);
      return;
    }
    Symbol sym(ZBarcode_Create());
    sym->input_mode = DATA_MODE;
    sym->output_options |= BARCODE_NO_QUIET_ZONES;
    sym->show_hrt = r.UnderCharacter() ? 1 : 0;
    switch (reading) {
      case Linear::kCode39:
        sym->symbology = BARCODE_CODE39;
        sym->option_2 = r.CheckDigit() ? 1 : 0;
        break;
      case Linear::kInterleaved2of5:
        sym->symbology = BARCODE_C25INTER;
        sym->option_2 = r.CheckDigit() ? 1 : 0;
        break;
      case Linear::kEan13:
      case Linear::kEan8:
        // With the check digit in the data (13 or 8 digits) zint checks it.
        sym->symbology = data.size() == 13 || (reading == Linear::kEan8 && data.size() == 8)
                             ? BARCODE_EANX_CHK
                             : BARCODE_EANX;
        break;
      case Linear::kUpcA:
        sym->symbology = BARCODE_UPCA;
        break;
      case Linear::kUpcE:
        sym->symbology = BARCODE_UPCE;
        break;
      case Linear::kCodabar:
        sym->symbology = BARCODE_CODABAR;
        sym->option_2 = r.CheckDigit() ? 1 : 0;
        break;
      case Linear::kGs1_128:
      case Linear::kGs1_128Plain:
        sym->symbology = BARCODE_GS1_128;
        sym->input_mode = GS1_MODE | GS1PARENS_MODE;
        break;
      case Linear::kCode128:
        sym->symbology = BARCODE_CODE128;
        break;
      case Linear::kGs1DataBar:
        switch (r.Model()) {
          case 3:
            sym->symbology = BARCODE_DBAR_STK;
            break;
          case 4:
            sym->symbology = BARCODE_DBAR_OMNSTK;
            break;
          case 5:
            sym->symbology = BARCODE_DBAR_LTD;
            break;
          case 6:
            sym->symbology = BARCODE_DBAR_EXPSTK;
            sym->input_mode = GS1_MODE | GS1PARENS_MODE;
            sym->option_2 = static_cast<int>(std::max(1u, r.ExpandedColumns() / 2));
            break;
          default:
            sym->symbology = BARCODE_DBAR_OMN;
            break;
        }
        break;
      case Linear::kNone:
        break;
    }
    // One EAN symbology draws both sizes by the number of digits: EAN-13
    // data shorter than 12 digits is the number with leading zeros, and
    // EAN-8 takes at most 8 digits.
    const bool digits = std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (reading == Linear::kEan13 && digits && data.size() < 12) data.insert(0, 12 - data.size(), '0');
    if (reading == Linear::kEan8 && data.size() > 8) {
      d.placeholder = true;
      d.note = "ean8: more than 8 digits";
      Placeholder(cr_, d.box, d.note);
      return;
    }
    const double module = std::clamp<double>(r.WidthCode(), 1, kMaxModuleDots);
    const bool across = d.rotation == 90 || d.rotation == 270;
    const double barDots = r.height > 0 ? r.height : (across ? d.box.w : d.box.h) / o_.scale;
    sym->height = static_cast<float>(std::max(1.0, barDots / module));
    d.symbology = LinearName(reading);
    if (!Encode(sym.get(), data, d)) return;
    DrawSymbol(sym.get(), d, module * o_.scale / 2, entry != nullptr ? entry->Anchor() : 1,
               reading == Linear::kGs1_128Plain);
  }

  void TwoD(const ObjectRecord& obj, const decode::IndexEntry* entry, DrawnObject& d) {
    const decode::TwoDRecord& r = obj.twoDs.front();
    d.rotation = Degrees(obj.control.RotationCode());
    std::string data = decode::DataBytes(r.data);
    if (r.protocol == 11 && !data.empty() && data.back() == '\\') data.pop_back();  // the trailer
    std::string field;
    if (Field(entry, field)) data = field;
    d.text = data;
    if (r.cutOff) {
      d.placeholder = true;
      d.note = "2D record cut off";
      Placeholder(cr_, d.box, d.note);
      return;
    }
    Symbol sym(ZBarcode_Create());
    sym->input_mode = DATA_MODE;
    sym->output_options |= BARCODE_NO_QUIET_ZONES;
    double module = std::clamp<double>(r.h[0], 1, kMaxModuleDots);
    switch (r.protocol) {
      case 10:
        sym->symbology = r.h[1] == 1 ? BARCODE_PDF417COMP : BARCODE_PDF417;
        d.symbology = "pdf417";
        if (const std::uint32_t ecc = r.h[4] | (static_cast<std::uint32_t>(r.h[5]) << 16); ecc <= 8)
          sym->option_1 = static_cast<int>(ecc);
        if (r.h[6] >= 1 && r.h[6] <= 30) sym->option_2 = r.h[6];
        if (r.h[7] >= 3 && r.h[7] <= 90) sym->option_3 = r.h[7];
        break;
      case 11:
        sym->symbology = BARCODE_QRCODE;
        d.symbology = "qrcode";
        if (r.h[6] >= 1 && r.h[6] <= 4) sym->option_1 = r.h[6];
        break;
      case 12:
        sym->symbology = BARCODE_DATAMATRIX;
        d.symbology = "datamatrix";
        if (r.h[1] == 0) sym->option_3 = DM_SQUARE;
        break;
      default: {
        sym->symbology = BARCODE_MAXICODE;
        d.symbology = "maxicode";
        const int mode = r.h[0] == 0 ? 2 : r.h[0] == 1 ? 3 : 4;
        sym->option_1 = mode;
        // Structured carrier messages: postal code, country, service class,
        // then the rest of the message, separated by commas.
        if (mode != 4) {
          std::vector<std::string> parts;
          std::size_t from = 0;
          for (int i = 0; i < 3; ++i) {
            const std::size_t comma = data.find(',', from);
            if (comma == std::string::npos) break;
            parts.push_back(data.substr(from, comma - from));
            from = comma + 1;
          }
          if (parts.size() == 3) {
            std::string primary = parts[0];
            if (mode == 2) primary.insert(0, primary.size() < 9 ? 9 - primary.size() : 0, '0');
            primary += parts[1] + parts[2];
            std::snprintf(sym->primary, sizeof sym->primary, "%s", primary.c_str());
            data = data.substr(from);
          } else {
            sym->option_1 = 4;
          }
        }
        // The symbol has one size: about 28 mm wide.
        module = 0;
        break;
      }
    }
    if (!Encode(sym.get(), data, d)) return;
    const double unit = module > 0 ? module * o_.scale / 2 : 225.0 * o_.scale / sym->vector->width;
    DrawSymbol(sym.get(), d, unit, entry != nullptr ? entry->Anchor() : 1, false);
  }

  // ---- images -------------------------------------------------------------

  // Raster row i is dot column i along the feed from the box's left edge;
  // bit j is the dot j rows above the box's bottom edge.
  void Image(const decode::ImageEntry& img, const decode::IndexEntry& entry) {
    const std::size_t rows = std::min<std::size_t>(img.Rows(), kMaxDots),
                      bits = std::min<std::size_t>(img.bits, kMaxDots);
    if (rows == 0 || bits == 0) return;
    Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(rows), static_cast<int>(bits)));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(mask.get());
    unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t j = 0; j < bits; ++j) {
        data[static_cast<std::size_t>(stride) * (bits - 1 - j) + i] = img.Dot(i, j) ? 0xFF : 0;
      }
    }
    cairo_surface_mark_dirty(mask.get());
    const double s = o_.scale;
    const double x = g_.margin + entry.PosX();
    const double bottom = g_.bandTop + g_.bandHeight - entry.BottomGap();
    cairo_save(cr_);
    cairo_translate(cr_, x * s, (bottom - static_cast<double>(bits)) * s);
    cairo_scale(cr_, s, s);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.get());
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
  const Options& o_;
  const Geometry& g_;
  Box label_;
  PangoContextPtr pango_;
};

void Frame(cairo_t* cr, const Box& b, double r, double g, double bl, bool dashed) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, r, g, bl);
  cairo_set_line_width(cr, 1);
  if (dashed) {
    const double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
  }
  cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, std::max(0.0, b.w - 1), std::max(0.0, b.h - 1));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Label(cairo_t* cr, const Box& b, const std::string& text) {
  if (text.empty()) return;
  cairo_save(cr);
  Layout layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_from_string("sans");
  pango_font_description_set_absolute_size(font, 9 * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.9);
  cairo_move_to(cr, b.x + 1, b.y + 1);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

// Cairo's 32-bit pixels (alpha, red, green, blue in a native word) to RGBA
// bytes, in place. Blocks of a fixed number of pixels let the compiler turn
// the loop into vector instructions: a picture has millions of pixels.
void ArgbToRgba(std::vector<std::uint8_t>& px) {
  const auto swap = [](std::uint32_t v) -> std::uint32_t {
    if constexpr (std::endian::native == std::endian::little)
      return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    else
      return (v << 8) | (v >> 24);
  };
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock * 4 <= px.size(); i += kBlock * 4) {
    std::uint32_t w[kBlock];
    std::memcpy(w, &px[i], sizeof w);
    for (std::uint32_t& v : w) v = swap(v);
    std::memcpy(&px[i], w, sizeof w);
  }
  for (; i + 4 <= px.size(); i += 4) {
    std::uint32_t v = 0;
    std::memcpy(&v, &px[i], 4);
    v = swap(v);
    std::memcpy(&px[i], &v, 4);
  }
}

// The decoded template and the label's geometry in dots.
struct Prepared {
  TemplateBody t;
  Geometry g;
};

bool Prepare(std::span<const std::uint8_t> file, const Options& options, Prepared& p, std::string& error) {
  const decode::DownloadHeader header = decode::DecodeHeader(file);
  if (!header.valid) {
    error = "not a download file";
    return false;
  }
  if (header.type != static_cast<std::uint16_t>(decode::FileType::kTemplate)) {
    error = "not a template download file (type " + std::to_string(header.type) + ")";
    return false;
  }
  p.t = decode::DecodeTemplateBody(file.subspan(128));
  if (p.t.tooShort) {
    error = "the template body is too short for its section table";
    return false;
  }
  if (!(options.scale > 0) || options.scale > 40) {
    error = "scale out of range";
    return false;
  }
  p.g = LabelGeometry(p.t);
  return true;
}

// Draws the label's objects onto `cr`, whose user space is the picture's
// pixels at `options.scale` pixels per dot, and fills the result's objects.
void DrawLabel(cairo_t* cr, const Prepared& p, const Options& options,
               const cairo_font_options_t* fontOptions, Result& result) {
  const TemplateBody& t = p.t;
  const Geometry& g = p.g;
  const double s = options.scale;
  result.printable = {g.margin * s, g.bandTop * s, g.length * s, g.bandHeight * s};
  Painter painter(cr, options, g, result.label, fontOptions);
  // Objects in object order; entry i describes object i.
  for (std::size_t i = 0; i < t.objects.size(); ++i) {
    const ObjectRecord& obj = t.objects[i];
    const decode::IndexEntry* entry = i < t.layout.entries.size() ? &t.layout.entries[i] : nullptr;
    DrawnObject& d = result.objects.emplace_back();
    d.kind = KindOf(obj);
    if (entry != nullptr) {
      d.name = entry->Name();
      d.box = painter.EntryBox(*entry);
    }
    if (options.only >= 0 && static_cast<std::size_t>(options.only) != i) continue;
    switch (d.kind) {
      case DrawnObject::kText:
        painter.Text(obj, entry, d);
        break;
      case DrawnObject::kBarcode:
        painter.Barcode(obj, entry, d);
        break;
      case DrawnObject::kTwoD:
        painter.TwoD(obj, entry, d);
        break;
      case DrawnObject::kImage:  // drawn from the image section below, by raster position
      case DrawnObject::kUnknown:
        break;
    }
  }
  std::vector<bool> used(t.layout.entries.size(), false);
  for (const decode::ImageEntry& img : t.images) {
    if (!img.hasRef) continue;
    for (std::size_t k = 0; k < t.layout.entries.size(); ++k) {
      if (!used[k] && t.layout.entries[k].RasterPosition() == img.ref.rasterOffset) {
        used[k] = true;
        if (options.only < 0 || static_cast<std::size_t>(options.only) == k)
          painter.Image(img, t.layout.entries[k]);
        break;
      }
    }
  }
  if (options.border) {
    Frame(cr, result.printable, 0.2, 0.6, 0.2, true);
    for (const DrawnObject& d : result.objects) {
      Frame(cr, d.box, 0.1, 0.3, 0.9, false);
      Label(cr, d.box, d.name);
    }
  }
}

}  // namespace

Result Render(std::span<const std::uint8_t> file, const Options& options) {
  Result result;
  Prepared p;
  if (!Prepare(file, options, p, result.error)) return result;
  const Geometry& g = p.g;
  double s = options.scale;
  int width = std::max(1, static_cast<int>(std::lround((2.0 * g.margin + g.length) * s)));
  int height = std::max(1, static_cast<int>(std::lround(g.width * s)));
  Options fitted;
  const Options* drawWith = &options;
  if (options.fitPixels > 0 && static_cast<double>(width) * height > options.fitPixels) {
    s *= std::sqrt(options.fitPixels / (static_cast<double>(width) * height));
    width = std::max(1, static_cast<int>((2.0 * g.margin + g.length) * s));
    height = std::max(1, static_cast<int>(g.width * s));
    fitted = options;
    fitted.scale = s;
    drawWith = &fitted;
  }
  if (static_cast<double>(width) * height > kMaxPixels || width > 32767 || height > 32767) {
    result.error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels; use a smaller --dpi or --scale";
    return result;
  }
  // Drawn straight into the picture's pixels: filled with opaque white (the
  // label; the same bytes in cairo's order and in RGBA), drawn as cairo's
  // 32-bit pixels, then turned into RGBA in place. Everything drawn is
  // opaque over an opaque label, so no pixel needs its alpha divided out.
  std::vector<std::uint8_t>& rgba = result.picture.rgba;
  rgba.assign(static_cast<std::size_t>(width) * height * 4, 0xFF);
  const int stride = width * 4;
  Surface surface(
      cairo_image_surface_create_for_data(rgba.data(), CAIRO_FORMAT_ARGB32, width, height, stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != stride) {
    result.error = "cannot make a picture of " + std::to_string(width) + " x " + std::to_string(height);
    rgba.clear();
    return result;
  }
  result.label = {0, 0, static_cast<double>(width), static_cast<double>(height)};
  {
    Cairo cr(cairo_create(surface.get()));
    DrawLabel(cr.get(), p, *drawWith, nullptr, result);
  }
  cairo_surface_flush(surface.get());
  surface.reset();
  ArgbToRgba(rgba);
  result.picture.width = width;
  result.picture.height = height;
  result.ok = true;
  return result;
}

Result DrawPage(std::span<const std::uint8_t> file, const Options& options, PageDrawing& page) {
  Result result;
  Options o = options;
  o.scale = 1;
  o.fitPixels = 0;
  Prepared p;
  if (!Prepare(file, o, p, result.error)) return result;
  const Geometry& g = p.g;
  page.width = std::max(1, 2 * g.margin + g.length);
  page.height = std::max(1, g.width);
  const cairo_rectangle_t extents{0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
  Surface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  if (cairo_surface_status(recording.get()) != CAIRO_STATUS_SUCCESS) {
    result.error = "cannot record the page";
    return result;
  }
  result.label = {0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
  {
    Cairo cr(cairo_create(recording.get()));
    // Text is laid out as a vector file wants it: outlines at their true
    // advances, not snapped to a pixel grid.
    cairo_font_options_t* fontOptions = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
    DrawLabel(cr.get(), p, o, fontOptions, result);
    cairo_font_options_destroy(fontOptions);
  }
  page.recording = std::make_unique<PageDrawing::Recording>();
  page.recording->surface = recording.release();
  result.ok = true;
  return result;
}

PageDrawing::PageDrawing() = default;
PageDrawing::~PageDrawing() = default;

bool WritePng(const Picture& picture, const std::string& path, std::string& error) {
  const std::size_t pixels =
      static_cast<std::size_t>(std::max(0, picture.width)) * std::max(0, picture.height);
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < pixels * 4) {
    error = "cannot make the picture";
    return false;
  }
  // A label is opaque: three bytes a pixel then, and the alpha channel only
  // for a picture that has one. Written with libpng's fast setting (no
  // filter search, quick compression): the pictures are previews, and a
  // proof of many rows is mostly PNG encoding otherwise.
  bool opaque = true;
  for (std::size_t i = 3; i < pixels * 4 && opaque; i += 4) opaque = picture.rgba[i] == 0xFF;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* data = picture.rgba.data();
  if (opaque) {
    rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
      rgb[i * 3] = picture.rgba[i * 4], rgb[i * 3 + 1] = picture.rgba[i * 4 + 1];
      rgb[i * 3 + 2] = picture.rgba[i * 4 + 2];
    }
    data = rgb.data();
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  std::string png;
  if (png_image_write_get_memory_size(image, size, 0, data, 0, nullptr) != 0) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, data, 0, nullptr) == 0) size = 0;
  }
  png_image_free(&image);
  if (size == 0) {
    error = std::string("cannot make the picture: ") + image.message;
    return false;
  }
  png.resize(size);
  // Written through the shared replacement: the previous picture stays
  // whole until the new one is on disk.
  if (!qx::ReplaceFileContents(path, png)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qx::conv::preview
