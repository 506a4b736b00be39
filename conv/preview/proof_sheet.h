#pragma once
// A PDF proof sheet: one page per label drawn by DrawPage, each page the
// label's true size (203 printer dots to the inch), text and symbols as
// vectors, images at their dots.
//
// The sheet is written in parts, so that several threads can add pages at
// once: each part is a PDF document of its own, kept in an unnamed
// temporary file, and Write merges them with the pages in document order.
// Memory holds no page once it is added.
#include <cstddef>
#include <memory>
#include <string>

#include "render.h"

namespace qx::conv::preview {

class ProofSheet {
 public:
  // A sheet of `parts` parts (at least one).
  explicit ProofSheet(std::size_t parts = 1);
  ProofSheet(const ProofSheet&) = delete;
  ProofSheet& operator=(const ProofSheet&) = delete;
  ~ProofSheet();

  // Adds `page` to part `part` as page `index` of the document (0 = the
  // first). Different parts may take pages from different threads at once;
  // one part takes them from one thread at a time. False, with `error`,
  // when the part cannot take it (the sheet then cannot be written).
  bool Add(std::size_t part, std::size_t index, const PageDrawing& page, std::string& error);
  // Ends part `part`: its fonts are written then, on the calling thread,
  // rather than in Write. Optional; the same threading as Add.
  bool Close(std::size_t part, std::string& error);
  std::size_t Pages() const;

  // Ends the document and replaces `path` with it atomically. False, with
  // `error`, when a page index between 0 and the last one was never added
  // (the sheet then still takes pages), a part failed, or the file cannot
  // be written; the previous file at `path` then stays as it was, and no
  // other file is left behind.
  bool Write(const std::string& path, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qx::conv::preview
