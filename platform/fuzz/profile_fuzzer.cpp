// Fuzz target for the profile (INI) engine: parses arbitrary bytes, reads
// the first keys of the first sections with several buffer sizes (more of
// them reach no new code and only slow the fuzzer down), edits the document
// and checks that the written text parses back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qx/platform/profile.h"

namespace {

using qx::profile::Document;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A value that stays on one line and is read back as written.
std::string CleanValue(std::string_view bytes) {
  std::string v(bytes.substr(0, 40));
  for (char& c : v) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return v;
}

void ReadAll(const Document& doc) {
  static const std::size_t kSizes[] = {0, 1, 2, 3, 30, 260, 1024};
  auto sections = doc.SectionNames();
  sections.push_back("");
  std::size_t queried = 0;
  for (const auto& section : sections) {
    if (++queried > 6) break;
    auto keys = doc.KeyNames(section);
    keys.push_back("absent");
    std::size_t n = 0;
    for (const auto& key : keys) {
      if (++n > 8) break;
      for (std::size_t size : kSizes) {
        std::string s = qx::profile::ReadString(doc, section, key, "'dflt'  ", size);
        Check(size == 0 ? s.empty() : s.size() < size);
      }
      (void)qx::profile::ReadInt(doc, section, key, -7);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Document doc = Document::Parse(bytes);
  ReadAll(doc);

  // Pick an existing section and key (or new ones) from the input itself.
  auto sections = doc.SectionNames();
  std::string section = sections.empty() ? "New" : sections[size % sections.size()];
  auto keys = doc.KeyNames(section);
  std::string key = keys.empty() ? "Key" : keys[(size / 7) % keys.size()];
  std::string value = CleanValue(bytes);

  doc.SetValue(section, key, value);
  // A key that starts with '[' can turn into a section header once the value
  // brings a ']'; every other write reads back as written.
  if (key.empty() || key.front() != '[') {
    auto found = doc.Find(section, key);
    Check(found.has_value() && *found == Trim(value));
  }
  doc.SetValue("Fuzz Section", "k", "v");
  Check(doc.Find("fuzz section", "K") == std::optional<std::string_view>("v"));
  if (!keys.empty()) doc.DeleteKey(section, keys.front());
  if (sections.size() > 1) doc.DeleteSection(sections.back());
  ReadAll(doc);

  // The written text parses back to the same lines.
  std::string text = doc.Serialize();
  Document again = Document::Parse(text);
  Check(again.Serialize() == text);
  Check(again.SectionNames() == doc.SectionNames());
  return 0;
}
