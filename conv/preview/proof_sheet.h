#pragma once
// A PDF proof sheet: one page per label drawn by DrawPage, each page the
// label's true size (203 printer dots to the inch), text and symbols as
// vectors, images at their dots.
#include <cstddef>
#include <memory>
#include <string>

#include "render.h"

namespace qx::conv::preview {

class ProofSheet {
 public:
  ProofSheet();
  ProofSheet(const ProofSheet&) = delete;
  ProofSheet& operator=(const ProofSheet&) = delete;
  ~ProofSheet();

  // Appends `page` as the next page. False, with `error`, when the document
  // cannot take it (the sheet is then left unusable).
  bool Add(const PageDrawing& page, std::string& error);
  std::size_t Pages() const;

  // Ends the document and replaces `path` with it atomically. False, with
  // `error`, when the document failed or the file cannot be written; the
  // previous file at `path` then stays as it was.
  bool Write(const std::string& path, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qx::conv::preview
