// The symbology reading table and its override file.
#include "symbology.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "qx/platform/ascii_text.h"

namespace qx::conv::preview {
namespace {

struct Named {
  Linear reading;
  const char* name;
};
constexpr Named kNames[] = {
    {Linear::kNone, "none"},
    {Linear::kCode39, "code39"},
    {Linear::kInterleaved2of5, "itf"},
    {Linear::kEan13, "ean13"},
    {Linear::kEan8, "ean8"},
    {Linear::kUpcA, "upca"},
    {Linear::kUpcE, "upce"},
    {Linear::kCodabar, "codabar"},
    {Linear::kGs1_128, "gs1-128"},
    {Linear::kCode128, "code128"},
    {Linear::kGs1_128Plain, "gs1-128-plain"},
    {Linear::kGs1DataBar, "databar"},
};

std::string Trim(const std::string& s) { return std::string(qx::text::Trim(s)); }

}  // namespace

const char* LinearName(Linear s) {
  for (const Named& n : kNames) {
    if (n.reading == s) return n.name;
  }
  return "none";
}

Linear LinearFromName(const std::string& name) {
  for (const Named& n : kNames) {
    if (name == n.name) return n.reading;
  }
  return Linear::kNone;
}

// The readings, and why:
//  0  Interleaved 2 of 5: optional check digit; its limit (50, 49 with the
//     check digit) keeps the digits with the check digit even, as the
//     symbology's digit pairs need.
//  1  Code 39: optional check digit (64, 63 with it), ratio applies.
//  2  EAN-13, 3 UPC-E, 4 UPC-A, 5 EAN-8: the check digit is part of the
//     symbol (the flag does not change their limit); the four retail codes
//     come from "Protocol" 4, 5, 2 and 3.
//  6  Codabar: at least 3 characters (start, one character, stop), optional
//     check digit.
//  7  GS1-128 and 9 the same with the parentheses left out of the text: one
//     "Protocol" gives both, told apart by "RemoveParentheses".
//  8  Code 128: the function-code escapes \a \b \c \d of the data.
//  10 GS1 DataBar: the only code whose records use the model (1-6, the
//     variants), the expanded columns (2-20) and equal-length bars.
SymbologyTable::SymbologyTable() {
  table_.fill(Linear::kNone);
  table_[0] = Linear::kInterleaved2of5;
  table_[1] = Linear::kCode39;
  table_[2] = Linear::kEan13;
  table_[3] = Linear::kUpcE;
  table_[4] = Linear::kUpcA;
  table_[5] = Linear::kEan8;
  table_[6] = Linear::kCodabar;
  table_[7] = Linear::kGs1_128;
  table_[8] = Linear::kCode128;
  table_[9] = Linear::kGs1_128Plain;
  table_[10] = Linear::kGs1DataBar;
}

bool SymbologyTable::LoadOverrides(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::array<Linear, 32> next = table_;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t eq = line.find('=');
    const std::string code = eq == std::string::npos ? "" : Trim(line.substr(0, eq));
    const std::string name = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
    char* end = nullptr;
    const unsigned long value = std::strtoul(code.c_str(), &end, 10);
    bool known = name == "none" || LinearFromName(name) != Linear::kNone;
    if (code.empty() || *end != '\0' || value >= next.size() || !known) {
      error =
          path + ":" + std::to_string(number) + ": expected CODE = NAME (CODE 0-31, NAME a reading or none)";
      return false;
    }
    next[value] = LinearFromName(name);
  }
  table_ = next;
  return true;
}

}  // namespace qx::conv::preview
