// qxdrv-data: writes the stand-in driver core's data file from a readable
// description.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafile.h"
#include "qx/platform/files.h"
#include "qx/version.h"

namespace {

constexpr char kUsage[] =
    "Usage: qxdrv-data DESCRIPTION.ini OUTPUT.qmd\n"
    "Writes the data file of the stand-in driver core (\"qxmedia.qmd\") from a\n"
    "description: a [Model] section (Word, DefaultLength, DefaultLengthDots,\n"
    "ResolutionX, ResolutionY) and one section per medium whose name starts\n"
    "with \"Media\", in file order. See examples/caps/README.md for the keys.\n"
    "  -h, --help  show this text\n"
    "  --version   print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    (void)std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    (void)std::fputs("qxdrv-data " QX_VERSION "\n", stdout);
    return 0;
  }
  if (argc != 3) {
    (void)std::fputs(kUsage, stderr);
    return 2;
  }
  auto text = qx::ReadWholeFile(argv[1], 16u << 20);
  if (!text) {
    std::fprintf(stderr, "qxdrv-data: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string error;
  auto data = qxdrv::ParseDescription(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), error);
  if (!data) {
    std::fprintf(stderr, "qxdrv-data: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const auto bytes = qxdrv::EncodeDataFile(*data);
  // Written beside the target first, so that a failed write leaves any
  // existing file as it was.
  const std::string temp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "qxdrv-data: cannot write %s\n", temp.c_str());
      (void)std::remove(temp.c_str());  // the failed write is what is reported
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, argv[2], ec);  // replaces an existing file
  if (ec) {
    std::fprintf(stderr, "qxdrv-data: cannot write %s\n", argv[2]);
    (void)std::remove(temp.c_str());  // the failed replacement is what is reported
    return 1;
  }
  std::printf("%s: model 0x%04X, %zu media\n", argv[2], data->model[0] | (data->model[1] << 8),
              data->media.size());
  return 0;
}
