#pragma once
// The "preview" command of qxtconv: a PNG picture of a template download
// file, or of a template converted through the library first.
#include <string>
#include <vector>

namespace qx::conv {

struct PreviewSettings {
  std::string libraryPath;  // converter library for templates
  std::string init;         // Initialize's argument
  std::string mode;         // character mode ("0", "1", "2" or empty)
};

// `args`: FILE OUT.png and the preview options. Returns the exit status.
int PreviewCommand(const std::vector<std::string>& args, const PreviewSettings& settings);

// Usage lines of the command (empty when this build has no preview).
extern const char* const kPreviewUsage;

}  // namespace qx::conv
