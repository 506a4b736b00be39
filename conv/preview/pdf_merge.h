#pragma once
// One PDF document made of the pages of several, for proof sheets drawn by
// several threads: each thread writes a document of its own through
// cairo's PDF surface, and the pages are then put in row order in one.
//
// The parts are read as cairo writes them for PDF 1.4: objects one after
// another, a cross-reference table (not a stream, which cairo writes for
// later versions), one trailer, a flat page tree.
// Their objects are copied, streams byte for byte, under new numbers; each
// part keeps its own fonts. The catalog and page tree are new; the
// document information comes from the first part.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::conv::preview {

// A page of the merged document: the part it comes from and its place in
// that part's page tree (0 = the part's first page).
struct PageSource {
  std::size_t part = 0;
  std::size_t page = 0;
};

// Takes the merged document's bytes in order; false stops the merge.
using PdfSink = std::function<bool(std::string_view)>;

// Writes the document whose pages are `pages`, in that order, to `out`.
// Every page of every part must appear exactly once. False, with `error`,
// when a part cannot be read as described above, a page is missing or
// repeated, or `out` fails.
bool MergePdf(const std::vector<std::FILE*>& parts, const std::vector<PageSource>& pages, const PdfSink& out,
              std::string& error);

}  // namespace qx::conv::preview
