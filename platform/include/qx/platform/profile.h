#pragma once
// Profile (INI) files with the semantics of the Windows private-profile
// functions. This engine is used on every system so that every build reads
// templates and settings files the same way.
//
//  - section and key names compare without letter case;
//  - a key line is split at its first '='; blanks around name and value go;
//  - a value enclosed in one matching pair of '"' or '\'' loses the pair;
//  - a line without '=' defines nothing; the first of duplicate keys wins;
//    only the first section of a name is searched;
//  - values are copied into bounded buffers (size includes the terminator).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::profile {

// One parsed profile file, held in memory.
class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&);
  Document& operator=(const Document&);

  static Document Parse(std::string_view bytes);

  // The whole value of `key` in `section` as written (trimmed; quotes are
  // removed only by ReadString), or empty when the section or the key does
  // not exist.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // Section names in file order (first of duplicates only), and the key names
  // of a section in file order.
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  // Edits that keep every other line of the file as it was.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);
  std::string Serialize() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// GetPrivateProfileStringA on a parsed document: the value, or `def` when
// the key is absent, cut to bufferSize - 1 characters. bufferSize 0 gives "".
std::string ReadString(const Document& doc, std::string_view section, std::string_view key,
                       std::string_view def, std::size_t bufferSize);

// GetPrivateProfileIntA on a parsed document.
std::uint32_t ReadInt(const Document& doc, std::string_view section, std::string_view key, std::int32_t def);

// Loads files once per version (path, size, last-write time) and hands out
// the parsed document. A file that cannot be read gives an empty document.
class Cache {
 public:
  std::shared_ptr<const Document> Load(const std::string& path);
  void Clear();

 private:
  struct Entry {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t time = 0;
    bool exists = false;
    std::shared_ptr<const Document> doc;
  };
  std::vector<Entry> entries_;
};

// Reads and parses a profile file as the platform functions see it: a file
// with a UTF-16 or UTF-8 byte order mark is read in the system's ANSI code
// page; a file that cannot be read gives an empty document. Use this (or Cache)
// rather than parsing the raw bytes of a file.
Document LoadDocument(const std::string& path);
// The document a file holding these bytes reads as (LoadDocument on bytes
// already in memory).
Document ParseFileBytes(std::string_view bytes);

// Whole-file helpers with the platform functions' semantics (the file is
// read anew on every call).
std::string GetString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, std::size_t bufferSize);
std::uint32_t GetInt(const std::string& path, std::string_view section, std::string_view key,
                     std::int32_t def);
// Writes one value, creating the file or section when needed. False when
// the file cannot be written, and for a UTF-16 file; a file with a UTF-8
// byte order mark gets the value (and names) in UTF-8.
bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value);

}  // namespace qx::profile
