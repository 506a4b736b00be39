// Template conversion: the parse-once reader against a reader that reads
// and parses the file again for every key (as the profile functions do),
// and how the conversion time grows with the number of objects.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "download_writer.h"
#include "template_body.h"

namespace {

using qx::conv::CDownloadWriter;
using qx::conv::Context;
using qx::conv::CTemplateFile;

// The file is built once per object count and reused by later runs, since its name holds the count
// alone. After changing the text written here, delete the old files or the benchmarks keep reading
// them.
std::string MakeTemplate(int texts) {
  const auto dir = std::filesystem::temp_directory_path() / "qxconv-bench";
  std::filesystem::create_directories(dir);
  std::string name = "t";
  name += std::to_string(texts);
  name += ".ltx";
  std::string path = (dir / name).string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream f(path, std::ios::binary);
  f << "[Template]\r\nPrinterID=3237\r\nUnit=203\r\nPaperID=1\r\nSize=800,0\r\nTextNum=" << texts
    << "\r\nTitle=Benchmark\r\n";
  for (int i = 1; i <= texts; ++i) {
    // Left edges wrap at 700 to keep the rectangles within the 800 width: object 699 spans 699 to
    // 789, object 700 starts again at 0.
    f << "[Text" << i << "]\r\nRect=" << (i % 700) << ",10," << (i % 700 + 90)
      << ",60\r\nRotate=0\r\nObjectName=Obj" << i
      << "\r\nFont=Helsinki,0,0,0,0,0,30,0\r\nLineInterval=100\r\nTextControl2=0\r\nAlignment=1\r\n"
      << "VerticalAlignment=0\r\nText=Item number " << i << " {{Num,1,1,0001,x}}\r\n\r\n";
  }
  return path;
}

// The template is made before the loop. Each timed pass builds a new context, reader and writer,
// so file work counts under both policies.
void Convert(benchmark::State& state, CTemplateFile::ReadPolicy policy) {
  const int texts = static_cast<int>(state.range(0));
  const std::string path = MakeTemplate(texts);
  const std::string out = path + ".xb3";
  for (auto _ : state) {
    Context ctx;
    CTemplateFile tpl(ctx, path, policy);
    CDownloadWriter writer(out, true);
    qx::conv::WriteTemplateBody(ctx, tpl, writer);
    writer.PadToEven();
    writer.Finish(ctx, qx::conv::kTypeTemplate, path);
    writer.Close();
  }
  state.SetComplexityN(texts);
  state.counters["objects"] = texts;
}

void BM_ParseOnce(benchmark::State& state) { Convert(state, CTemplateFile::ReadPolicy::kParseOnce); }
void BM_RereadEveryKey(benchmark::State& state) {
  Convert(state, CTemplateFile::ReadPolicy::kRereadEveryKey);
}

BENCHMARK(BM_ParseOnce)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
// Parsing again for every key makes the work grow roughly with the square of the object count, so
// this one stops at 1000 objects and runs a single pass.
BENCHMARK(BM_RereadEveryKey)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
