#pragma once
// Our reading of the symbology codes of linear barcode records. The file
// format names no symbology: each reading is reasoned from the length
// limits, check-digit rules and options that the format gives the code
// (see the README's table, which lists the same readings). A user can
// replace readings with a small file.
#include <array>
#include <string>

namespace qx::conv::preview {

// What a linear symbology code is drawn as.
enum class Linear {
  kNone,  // no reading: a labelled placeholder box
  kCode39,
  kInterleaved2of5,
  kEan13,
  kEan8,
  kUpcA,
  kUpcE,
  kCodabar,
  kGs1_128,  // application identifiers in parentheses, shown with them
  kCode128,
  kGs1_128Plain,  // the same symbol, text without the parentheses
  kGs1DataBar,    // variant by the record's model code
};

// The reading's name as used in the override file and the README
// ("code39", "itf", "ean13", ...), and back (kNone for an unknown name).
const char* LinearName(Linear s);
Linear LinearFromName(const std::string& name);

// Readings of the 32 codes a record can hold (5 bits).
class SymbologyTable {
 public:
  // The built-in readings.
  SymbologyTable();
  Linear Reading(unsigned code) const { return code < table_.size() ? table_[code] : Linear::kNone; }
  void Set(unsigned code, Linear reading) {
    if (code < table_.size()) table_[code] = reading;
  }
  // Applies an override file: lines "CODE = NAME" (NAME one of the reading
  // names, or "none"); blank lines and lines starting with '#' or ';' are
  // skipped. False with `error` naming the line for anything else; the
  // table is then unchanged.
  bool LoadOverrides(const std::string& path, std::string& error);

 private:
  std::array<Linear, 32> table_{};
};

}  // namespace qx::conv::preview
