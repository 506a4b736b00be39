// Reading (every field of every line handed over) and database conversion
// of a 65 000-row, 20-column CSV file (about 43 MB) against reading the
// same file once with a plain buffered read (the ratios are printed after
// the run), and the column lookup of a bound template: the database read
// once per conversion against once per object.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "csv_file.h"
#include "database_fields.h"
#include "drivers.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

struct Files {
  std::string dir;
  std::string csv;
  std::string out;
};

// The static local builds the CSV file on the first call and hands the same paths to every
// benchmark afterwards. Each benchmark calls this before its timed loop, so the cost of generating
// the file stays out of the results.
const Files& Data() {
  static const Files files = [] {
    Files f;
    f.dir = (fs::temp_directory_path() / "qx_csv_bench").string();
    fs::create_directories(f.dir);
    f.csv = (fs::path(f.dir) / "big.csv").string();
    f.out = (fs::path(f.dir) / "big.xb3").string();
    // Binary mode keeps the "\r\n" written below as it is on every platform. The stream is closed
    // when the lambda returns, so the file is complete before a benchmark opens it.
    std::ofstream out(f.csv, std::ios::binary);
    std::string line;
    for (int r = 0; r < 65000; ++r) {
      line.clear();
      for (int c = 0; c < 20; ++c) {
        if (c > 0) line += ',';
        // Columns 4, 9, 14 and 19 are quoted and contain a comma and doubled quotes, so the reader
        // also has to handle escaped fields in each row.
        if (c % 5 == 4) {
          line += "\"quoted, with \"\"quotes\"\" " + std::to_string(r) + "\"";
        } else {
          line += "field-" + std::to_string(r) + "-" + std::to_string(c) + "-abcdefghijklmnopqr";
        }
      }
      line += "\r\n";
      out << line;
    }
    return f;
  }();
  return files;
}

// The baseline for the ratios: it moves the bytes of the same file through a 64 KiB block without
// looking at them.
void BM_PlainBufferedRead(benchmark::State& state) {
  const Files& f = Data();
  std::vector<char> block(1 << 16);
  for (auto _ : state) {
    std::FILE* file = std::fopen(f.csv.c_str(), "rb");
    std::size_t total = 0;
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) total += n;
    (void)std::fclose(file);  // read only
    // Without this use of the total the compiler would be free to drop the summing.
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(f.csv)));
}
BENCHMARK(BM_PlainBufferedRead)->Unit(benchmark::kMillisecond);

// Looks at every field: counts them and their bytes.
class FieldTally final : public qx::conv::ICsvSink {
 public:
  // Only sizes are taken from the views, so nothing refers to the reader's memory after the call
  // returns.
  bool Line(const qx::conv::CCsvFile&, std::span<const std::string_view> fields) override {
    count += fields.size();
    for (const std::string_view field : fields) bytes += field.size();
    return true;
  }
  std::size_t count = 0;
  std::size_t bytes = 0;
};

void BM_ReadCsv(benchmark::State& state) {
  const Files& f = Data();
  for (auto _ : state) {
    // A new tally and reader for every iteration keep the counts and any reader state from
    // carrying over.
    FieldTally tally;
    qx::conv::CCsvFile csv;
    if (!csv.Read(f.csv, tally)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(tally.count + tally.bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(f.csv)));
}
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond);

void BM_ConvertCsv(benchmark::State& state) {
  const Files& f = Data();
  for (auto _ : state) {
    qx::conv::Context ctx;
    // This timing covers writing the download file as well as reading the CSV; every iteration
    // writes to the same output path.
    if (!qx::conv::ConvertCsv(ctx, f.csv, f.out)) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(f.csv)));
}
BENCHMARK(BM_ConvertCsv)->Unit(benchmark::kMillisecond);

// Column lookup for a template of `objects` bound objects.
void BM_ColumnsReadOncePerConversion(benchmark::State& state) {
  const Files& f = Data();
  const int objects = static_cast<int>(state.range(0));
  for (auto _ : state) {
    qx::conv::Context ctx;
    // The header is read once per iteration and then searched for each object, so more objects add
    // searches but no further reads.
    const std::vector<std::string> header = qx::conv::ReadDatabaseHeader(ctx, f.csv);
    std::int64_t sum = 0;
    // No generated field is "x", so each search runs through the whole header, which is the
    // slowest case for a lookup.
    for (int i = 0; i < objects; ++i) sum += std::find(header.begin(), header.end(), "x") - header.begin();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ColumnsReadOncePerConversion)->Arg(10)->Unit(benchmark::kMillisecond);

// The counterpart to the benchmark above: the read sits inside the object loop, so 10 objects cost
// 10 reads with a fresh context each.
void BM_ColumnsReadOncePerObject(benchmark::State& state) {
  const Files& f = Data();
  const int objects = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int i = 0; i < objects; ++i) {
      qx::conv::Context ctx;
      const std::vector<std::string> header = qx::conv::ReadDatabaseHeader(ctx, f.csv);
      sum += std::find(header.begin(), header.end(), "x") - header.begin();
    }
    benchmark::DoNotOptimize(sum);
  }
}
// One iteration already reads the database ten times, so the number of iterations is fixed at two
// instead of being chosen by the library.
BENCHMARK(BM_ColumnsReadOncePerObject)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Each pair names a benchmark and the baseline it is measured against. These are plain strings,
  // so renaming a benchmark function above needs the same change here.
  return qx::bench::RunWithRatios(
      argc, argv, {{"BM_ReadCsv", "BM_PlainBufferedRead"}, {"BM_ConvertCsv", "BM_PlainBufferedRead"}});
}
