// Preview time against conversion time of the same template: the largest
// example (by objects) and a template of 1000 objects of every kind. Read
// the ratio of BM_Preview to BM_Convert for each template.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers.h"
#include "render.h"

namespace {

namespace fs = std::filesystem;

// Writes a template whose three counts add up to 1000, the most objects a conversion takes before
// it fails with error 8. The counts in the header must match the loops below.
std::string Mixed1000() {
  const auto dir = fs::temp_directory_path() / "qxpreview-bench";
  fs::create_directories(dir);
  std::string path = (dir / "mixed1000.ltx").string();
  std::ofstream f(path, std::ios::binary);
  f << "[Template]\r\nPrinterID=3237\r\nUnit=203\r\nPaperID=2\r\nSize=832,7900\r\nTextNum=700\r\nBarcodeNum="
       "200"
       "\r\n2DBarcodeNum=100\r\nTitle=Bench\r\n";
  for (int i = 1; i <= 700; ++i) {
    // Numbering starts at 1, so the grid's first cell stays empty: item 1 lies at 110,0 and item
    // 70 opens the second row at 0,40.
    const int x = (i % 70) * 110, y = (i / 70) * 40;
    f << "[Text" << i << "]\r\nRect=" << x << "," << y << "," << x + 100 << "," << y + 30
      << "\r\nFont=Helsinki,0,0,0,0,0,24,0\r\nObjectName=T" << i << "\r\nText=Item " << i << "\r\n";
  }
  for (int i = 1; i <= 200; ++i) {
    const int x = (i % 40) * 190, y = 420 + (i / 40) * 60;
    f << "[Barcode" << i << "]\r\nRect=" << x << "," << y << "," << x + 180 << "," << y + 50
      << "\r\nProtocol=7\r\nData=LOT" << i << "\r\n";
  }
  for (int i = 1; i <= 100; ++i) {
    const int x = (i % 50) * 150, y = 720 + (i / 50) * 60;
    f << "[2DBarcode" << i << "]\r\nRect=" << x << "," << y << "," << x + 100 << "," << y + 100
      << "\r\nProtocol=11\r\nSize=16\r\nData=ITEM-" << i << "\r\n";
  }
  // The stream is closed, and the file complete, only when `f` goes out of scope here, so callers
  // can read the path at once.
  return path;
}

// Creates the folder for either choice, because Output relies on it; call this first. The
// generated template is written anew on each call.
std::string Template(int which) {
  fs::create_directories(fs::temp_directory_path() / "qxpreview-bench");
  return which == 0 ? std::string(QX_SOURCE_DIR) + "/examples/templates/barcode-protocols.ltx" : Mixed1000();
}

// The download file goes to the temporary folder, never beside the example.
std::string Output(int which) {
  return (fs::temp_directory_path() / "qxpreview-bench" / ("out" + std::to_string(which) + ".xb3")).string();
}

// Only the loop is timed, so preparing the template does not count. Each pass starts from a fresh
// Context and carries nothing over from the one before.
void BM_Convert(benchmark::State& state) {
  const std::string ltx = Template(static_cast<int>(state.range(0)));
  const std::string out = Output(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    qx::conv::Context ctx;
    qx::conv::ConvertTemplate(ctx, ltx, out);
  }
}

// Converts once before the loop and holds the download file in memory, so the timing covers Render
// alone, without the conversion or the reading of its output.
void BM_Preview(benchmark::State& state) {
  const std::string ltx = Template(static_cast<int>(state.range(0)));
  const std::string out = Output(static_cast<int>(state.range(0)));
  qx::conv::Context ctx;
  qx::conv::ConvertTemplate(ctx, ltx, out);
  std::ifstream in(out, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  qx::conv::preview::Options options;
  for (auto _ : state) {
    auto result = qx::conv::preview::Render(bytes, options);
    benchmark::DoNotOptimize(result.ok);
  }
}

// Argument 0: the example with the most objects; 1: 1000 objects.
BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Same arguments and unit as BM_Convert, so the two results for a template can be divided
// directly.
BENCHMARK(BM_Preview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
