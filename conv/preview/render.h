#pragma once
// The label preview: draws a template download file as the printer would
// print it, from the records of the file (decoded by the inspector's
// decoder). One printer dot is `scale` pixels; the picture is the whole
// label, the feed direction from left to right.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "symbology.h"

namespace qx::conv::preview {

constexpr int kPrinterDpi = 203;

struct Options {
  double scale = 1.0;   // output pixels per printer dot
  bool border = false;  // draw the printable area and each object's box and name
  SymbologyTable symbologies;
  // Database fields of the row to show, by column (bytes of `rowCodePage`);
  // empty: every object shows its own text or data.
  std::vector<std::string> row;
  std::uint16_t rowCodePage = 0;
  // Draw only the object of this index (object order); -1 draws all.
  int only = -1;
  // When above 0: a label whose picture at `scale` would have more pixels
  // than this is drawn at the smaller scale that fits (thumbnails).
  double fitPixels = 0;
};

// An axis-aligned box in output pixels.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  bool Contains(const Box& o, double slack) const {
    return o.x >= x - slack && o.y >= y - slack && o.x + o.w <= x + w + slack && o.y + o.h <= y + h + slack;
  }
};

// What was drawn for one object, for hosts and tests.
struct DrawnObject {
  enum Kind { kText, kBarcode, kTwoD, kImage, kUnknown } kind = kUnknown;
  std::string name;
  Box box;           // the object's box from its index entry
  int rotation = 0;  // degrees, clockwise
  // Texts: the text (UTF-8, lines joined by '\n'), the glyphs laid out and
  // the ink's bounding box. Barcodes and 2D barcodes: the data (bytes) and
  // the symbology drawn ("code128", "qrcode", ...), or empty with
  // `placeholder` set when a box was drawn instead.
  std::string text;
  std::size_t glyphs = 0;
  Box ink;
  std::string symbology;
  Box drawn;              // barcodes and 2D barcodes: the symbol's extent
  bool offLabel = false;  // part of the symbol lies outside the label
  bool placeholder = false;
  std::string note;  // why a placeholder was drawn
  // Texts: characters that no installed face can show (drawn as boxes with
  // their numbers), and the first of them (a Unicode code point).
  std::size_t missingGlyphs = 0;
  std::uint32_t firstMissing = 0;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct Result {
  bool ok = false;
  std::string error;
  Picture picture;
  std::vector<DrawnObject> objects;
  // The printable area and the whole label in output pixels.
  Box label, printable;
};

// Draws a template download file (header and body). Any other bytes, and
// files too damaged to place a label, give ok false and an error text.
Result Render(std::span<const std::uint8_t> file, const Options& options);

// A label drawn as vectors, one printer dot per unit, for a page of a PDF
// proof sheet. Filled by DrawPage; owns its cairo recording surface.
struct PageDrawing {
  PageDrawing();
  PageDrawing(const PageDrawing&) = delete;
  PageDrawing& operator=(const PageDrawing&) = delete;
  ~PageDrawing();
  int width = 0, height = 0;  // dots
  struct Recording;           // the cairo recording (page_recording.h)
  std::unique_ptr<Recording> recording;
};

// Draws a template download file as DrawPage's vectors at the label's true
// size (the options' scale and fit are not used). Several threads may draw
// pages at once. The result has no picture.
Result DrawPage(std::span<const std::uint8_t> file, const Options& options, PageDrawing& page);

// Writes `picture` as a PNG file, replacing `path` atomically. False with
// `error` when it cannot be written.
bool WritePng(const Picture& picture, const std::string& path, std::string& error);

}  // namespace qx::conv::preview
