// Builds without the label preview (the Windows builds).
#include <cstdio>

#include "preview_command.h"

namespace qx::conv {

const char* const kPreviewUsage = "";

int PreviewCommand(const std::vector<std::string>&, const PreviewSettings&) {
  std::fprintf(stderr, "qxtconv: this build has no label preview (it is part of the portable build)\n");
  return 2;
}

}  // namespace qx::conv
