// The "preview" command: converts a template through the library when it
// is given one, fills database fields from a row of its CSV file (converted
// through the library too, so the fields are the bytes the printer gets),
// and draws the download file into a PNG picture.
#include "preview_command.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "decode.h"
#include "library_binding.h"
#include "notes.h"
#include "proof_sheet.h"
#include "qx/platform/interrupt.h"
#include "qx/platform/profile.h"
#include "render.h"
#include "test_points.h"

namespace qx::conv {

const char* const kPreviewUsage =
    "Preview (portable build):\n"
    "  preview FILE.xb3 OUT.png        draw a template download file as a PNG picture\n"
    "  preview TEMPLATE.ltx OUT.png    convert the template (as ltx2xb3) and draw it\n"
    "                                  (OUT.pdf: a PDF page of the label's true size)\n"
    "    --row N           database row shown in the fields of a template's objects\n"
    "                      (1 = the first row after the CSV's field names; default 1)\n"
    "    --all-rows DIR    one picture per database row: DIR/NAME-ROW.png (OUT.png unused,\n"
    "                      give - in its place)\n"
    "    --all-rows F.pdf  a proof sheet: one PDF page per database row\n"
    "    --dpi D           picture resolution (default 203, the printer's)\n"
    "    --scale S         further enlargement (default 1)\n"
    "    --border          draw the printable area and each object's box and name\n"
    "    --symbologies F   barcode symbology readings that replace the built-in ones\n";

namespace {

namespace fs = std::filesystem;

int Usage(const std::string& message) {
  std::fprintf(stderr, "qxtconv: %s\n(try qxtconv --help)\n", message.c_str());
  return 2;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Whether `path` ends with `ext` (".ltx", ".pdf"), in any case.
bool HasExtension(const std::string& path, const char* ext) {
  const std::string e(ext);
  if (path.size() < e.size()) return false;
  std::string end = path.substr(path.size() - e.size());
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == e;
}

// A scratch folder removed when the command ends, with the files the
// library writes into it marked for a hard exit (a second Ctrl+C).
struct Scratch {
  std::string dir;
  std::vector<TemporaryMark> marks;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "qxtconv-preview-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    marks.emplace_back(fs::path(dir), true);
  }
  ~Scratch() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  std::string File(const char* name) {
    std::string path = dir + "/" + name;
    marks.emplace_back(fs::path(path));
    return path;
  }
};

int Interrupted(const std::string& what) {
  std::fprintf(stderr, "qxtconv: interrupted: %s\n", what.c_str());
  return kInterruptedExitStatus;
}

// Runs work() on `threads` threads (the calling one among them); fewer
// when the system gives no more.
template <typename Work>
void OnThreads(std::size_t threads, const Work& work) {
  std::vector<std::thread> pool;
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      pool.emplace_back(work, static_cast<unsigned>(i));
    } catch (const std::system_error&) {
      break;  // the threads made share the rows
    }
  }
  work(0U);
  for (auto& t : pool) t.join();
}

// What an exception thrown while drawing a row says.
std::string Internal(const char* what) { return std::string("internal error: ") + what; }

// The template's database file, resolved as the converter resolves it: a
// name without a folder lies beside the template.
std::string DatabasePath(const std::string& ltx) {
  std::string name = profile::GetString(ltx, "Template", "DatabaseFile", "", 1000);
  if (name.empty()) return "";
  if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
  }
  return (fs::path(ltx).parent_path() / name).string();
}

// "U+E000" for a code point.
std::string CodePointName(std::uint32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

void WarnMissing(const std::string& where, const preview::DrawnObject& d) {
  std::fprintf(stderr,
               "qxtconv: %s: object \"%s\": %zu character%s no installed font can show, the first %s\n",
               where.c_str(), d.name.c_str(), d.missingGlyphs, d.missingGlyphs == 1 ? "" : "s",
               CodePointName(d.firstMissing).c_str());
}

// The warnings of a drawn label on standard error: objects off the label,
// objects drawn as boxes, characters no installed face can show. Returns
// the number of boxes drawn.
std::size_t Warn(const std::string& source, const preview::Result& result) {
  std::size_t placeholders = 0;
  for (const auto& d : result.objects) {
    if (d.offLabel)
      std::fprintf(stderr, "qxtconv: %s: object \"%s\" runs off the label\n", source.c_str(), d.name.c_str());
    if (d.placeholder) {
      ++placeholders;
      std::fprintf(stderr, "qxtconv: %s: object \"%s\" drawn as a box: %s\n", source.c_str(), d.name.c_str(),
                   d.note.c_str());
    }
    if (d.missingGlyphs > 0) WarnMissing(source, d);
  }
  return placeholders;
}

// Progress of a long run on a terminal, and the failures of its rows.
class RowProgress {
 public:
  RowProgress(std::string source, std::size_t count)
      : source_(std::move(source)), count_(count), terminal_(isatty(2) != 0) {}
  void Done() {
    const std::size_t n = ++done_;
    if (!terminal_) return;
    const std::lock_guard<std::mutex> g(lock_);
    std::fprintf(stderr, "\rpreview: %zu of %zu rows", n, count_);
  }
  // A failure of row `row`, or of the whole run for row 0.
  void Fail(std::size_t row, const std::string& message) {
    const std::lock_guard<std::mutex> g(lock_);
    const std::string where = row > 0 ? "row " + std::to_string(row) + ": " : "";
    std::fprintf(stderr, "%sqxtconv: %s%s\n", terminal_ ? "\n" : "", where.c_str(), message.c_str());
    failed_ = true;
  }
  // Characters of an object that no installed face can show: told for the
  // first row that shows them, so a proof of many rows does not repeat them.
  void Missing(std::size_t row, const preview::Result& result) {
    const std::lock_guard<std::mutex> g(lock_);
    for (std::size_t i = 0; i < result.objects.size(); ++i) {
      const preview::DrawnObject& d = result.objects[i];
      if (d.missingGlyphs == 0 || !warned_.insert(i).second) continue;
      if (terminal_) std::fprintf(stderr, "\n");
      WarnMissing(source_ + ": row " + std::to_string(row), d);
    }
  }
  void End() const {
    if (terminal_) std::fprintf(stderr, "\n");
  }
  bool Failed() const { return failed_; }

 private:
  std::string source_;
  std::size_t count_;
  bool terminal_;
  std::atomic<std::size_t> done_{0};
  std::atomic<bool> failed_{false};
  std::mutex lock_;
  std::set<std::size_t> warned_;
};

// The cores this process may run on (its affinity, as `taskset` or a
// container sets it), at most 16.
unsigned Threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0
                        ? CPU_COUNT(&set)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(cores, 1, 16));
}

// Rows 1..count drawn by several threads into one PNG picture each (the
// first one alone, which tells the size of the pictures). An interrupt
// starts no further row; the pictures written stay, each whole. A row that
// fails (an exception included) fails alone.
int AllRowsPng(const std::vector<std::uint8_t>& download, const preview::Options& options,
               const std::vector<std::vector<std::string>>& rows, const std::string& dir,
               const std::string& source) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string stem = fs::path(source).stem().string();
  const std::size_t count = rows.size() - 1;
  const int digits = static_cast<int>(std::to_string(count).size());
  RowProgress progress(source, count);
  // Draws row r; returns the bytes its picture took (RGBA, and about as
  // much again for its RGB copy and the PNG).
  std::atomic<std::size_t> written{0};
  auto draw = [&](std::size_t r) -> std::size_t {
    try {
      TestPoint("png-draw", static_cast<long>(r));
      preview::Options o = options;
      o.row = rows[r];
      const preview::Result result = preview::Render(download, o);
      char name[64];
      std::snprintf(name, sizeof name, "-%0*zu.png", digits, r);
      std::string message;
      const std::string path = (fs::path(dir) / (stem + name)).string();
      if (!result.ok || !preview::WritePng(result.picture, path, message)) {
        progress.Fail(r, result.ok ? message : result.error);
      } else {
        ++written;
        progress.Missing(r, result);
      }
      progress.Done();
      TestPoint("png-row", static_cast<long>(r));
      return result.picture.rgba.size() * 2;
    } catch (const std::exception& e) {
      progress.Fail(r, Internal(e.what()));
      progress.Done();
      return 0;
    }
  };
  TestPoint("png-row", 0);
  const std::size_t pictureBytes = InterruptRequested() ? 0 : draw(1);
  // Each picture is made safe on disk before the next (two flushes a
  // file): threads beyond the cores keep them drawing while others wait
  // for the disk, up to three a core, as long as their pictures together
  // stay within kWaitingBytes.
  constexpr std::size_t kWaitingBytes = std::size_t{256} << 20;
  const std::size_t cores = Threads();
  const std::size_t threads =
      cores + std::min(3 * cores, kWaitingBytes / std::max<std::size_t>(pictureBytes, 1));
  std::atomic<std::size_t> next{2};
  OnThreads(threads, [&](unsigned) {
    for (std::size_t r = next++; r <= count && !InterruptRequested(); r = next++) draw(r);
  });
  progress.End();
  if (InterruptRequested()) {
    return Interrupted(std::to_string(written.load()) + " of " + std::to_string(count) +
                       " pictures were written, each whole");
  }
  return progress.Failed() ? 1 : 0;
}

// Rows 1..count as the pages of one PDF: each thread draws the rows it
// takes and adds them to a part of the sheet of its own, so no page waits
// for another; the parts are merged in row order at the end. Memory holds
// one page a thread. A row that cannot be drawn (an exception included)
// stops the run, and no PDF is written: its pages would no longer be the
// rows. So does an interrupt; the parts live in unnamed files.
int AllRowsPdf(const std::vector<std::uint8_t>& download, const preview::Options& options,
               const std::vector<std::vector<std::string>>& rows, const std::string& path,
               const std::string& source) {
  // Each part carries its own copy of the fonts, so a part gets some rows
  // at least: a short proof is drawn by fewer threads.
  constexpr std::size_t kRowsPerPart = 32;
  const std::size_t count = rows.size() - 1;
  const auto threads =
      static_cast<unsigned>(std::clamp<std::size_t>((count + kRowsPerPart - 1) / kRowsPerPart, 1, Threads()));
  preview::ProofSheet sheet(threads);
  std::atomic<std::size_t> next{1};
  std::atomic<bool> stop{false};
  RowProgress progress(source, count);
  auto work = [&](unsigned part) {
    std::string error;
    std::size_t r = 0;
    try {
      TestPoint("pdf-row", 0);
      for (r = next++; r <= count && !stop && !InterruptRequested(); r = next++) {
        TestPoint("pdf-draw", static_cast<long>(r));
        preview::Options o = options;
        o.row = rows[r];
        preview::PageDrawing page;
        const preview::Result result = preview::DrawPage(download, o, page);
        if (!result.ok || !sheet.Add(part, r - 1, page, error)) {
          progress.Fail(r, result.ok ? error : result.error);
          stop = true;
          return;
        }
        progress.Missing(r, result);
        progress.Done();
        TestPoint("pdf-row", static_cast<long>(r));
      }
      if (!stop && !InterruptRequested() && !sheet.Close(part, error)) {
        progress.Fail(0, error);
        stop = true;
      }
    } catch (const std::exception& e) {
      progress.Fail(r, Internal(e.what()));
      stop = true;
    }
  };
  OnThreads(threads, work);
  progress.End();
  TestPoint("pdf-write");
  if (InterruptRequested()) return Interrupted(path + ": no PDF written");
  if (progress.Failed()) {
    std::fprintf(stderr, "qxtconv: %s: no PDF written\n", path.c_str());
    return 1;
  }
  std::string error;
  if (!sheet.Write(path, error)) {
    std::fprintf(stderr, "qxtconv: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int PreviewCommand(const std::vector<std::string>& args, const PreviewSettings& settings) {
  std::vector<std::string> files;
  double dpi = preview::kPrinterDpi, scale = 1;
  long row = -1;
  std::string allRows, symbologies;
  bool border = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--border") {
      border = true;
    } else if (a == "--dpi" || a == "--scale") {
      char* end = nullptr;
      if (!value(v)) return Usage(a + " needs a number");
      const double n = std::strtod(v.c_str(), &end);
      if (*end != '\0' || !(n > 0) || n > 4000) return Usage(a + " needs a positive number");
      (a == "--dpi" ? dpi : scale) = n;
    } else if (a == "--row") {
      char* end = nullptr;
      if (!value(v)) return Usage("--row needs a row number");
      row = std::strtol(v.c_str(), &end, 10);
      if (*end != '\0' || row < 1) return Usage("--row needs a row number from 1");
    } else if (a == "--all-rows") {
      if (!value(allRows)) return Usage("--all-rows needs a folder");
    } else if (a == "--symbologies") {
      if (!value(symbologies)) return Usage("--symbologies needs a file");
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return Usage("unknown preview option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return Usage("preview takes FILE OUT.png");
  const std::string& source = files[0];
  const std::string& output = files[1];

  preview::Options options;
  options.scale = dpi / preview::kPrinterDpi * scale;
  options.border = border;
  std::string error;
  if (!symbologies.empty() && !options.symbologies.LoadOverrides(symbologies, error)) {
    std::fprintf(stderr, "qxtconv: %s\n", error.c_str());
    return 2;
  }

  Scratch scratch;
  std::vector<std::uint8_t> download;
  std::vector<std::vector<std::string>> rows;
  std::uint16_t codePage = 0;
  const bool isTemplate = HasExtension(source, ".ltx");
  if (!isTemplate && (row > 0 || !allRows.empty()))
    return Usage("--row and --all-rows need a template (.ltx)");
  if (isTemplate) {
    if (scratch.dir.empty()) {
      std::fprintf(stderr, "qxtconv: cannot make a scratch folder\n");
      return 1;
    }
    ConverterLibrary lib;
    if (!lib.Load(settings.libraryPath, error)) {
      std::fprintf(stderr, "qxtconv: %s\n", error.c_str());
      return 2;
    }
    lib.Initialize(settings.init.c_str());
    if (!settings.mode.empty()) lib.QueryInfo(6, static_cast<uint32_t>(settings.mode[0]), 0);
    const std::string xb3 = scratch.File("template.xb3");
    TestPoint("convert");
    if (InterruptRequested()) return Interrupted("nothing was written");
    QXBOOL ok = 0;
    {
      const HardExitHold hold;  // the library cannot be told to stop (see main.cpp)
      ok = lib.CnvLtxToXb3(source.c_str(), xb3.c_str());
    }
    const int code = lib.TcGetLastError();
    SayNotes(&lib);
    if (!ReadFile(xb3, download)) {
      std::fprintf(stderr, "qxtconv: %s: the conversion wrote no download file (last error %d)\n",
                   source.c_str(), code);
      return 1;
    }
    if (!ok)
      std::fprintf(stderr, "qxtconv: %s: the conversion reported last error %d; drawing what it wrote\n",
                   source.c_str(), code);
    const std::string csv = DatabasePath(source);
    if (!csv.empty()) {
      const std::string db = scratch.File("database.xb3");
      std::vector<std::uint8_t> body;
      {
        const HardExitHold hold;
        lib.CnvCsvToXb3(csv.c_str(), db.c_str());
      }
      SayNotes(&lib);
      if (ReadFile(db, body) && body.size() > 128) {
        const decode::DatabaseBody d = decode::DecodeDatabaseBody(decode::Bytes(body).subspan(128));
        for (const decode::DatabaseRow& r : d.data) {
          std::vector<std::string>& fields = rows.emplace_back();
          for (decode::Bytes f : r.fields) fields.emplace_back(f.begin(), f.end());
        }
        codePage = d.codePage;
      }
    }
    if ((row > 0 || !allRows.empty()) && rows.size() < 2) {
      std::fprintf(stderr, "qxtconv: %s: no database rows to show (DatabaseFile \"%s\")\n", source.c_str(),
                   csv.c_str());
      return 1;
    }
    if (row > 0 && static_cast<std::size_t>(row) >= rows.size()) {
      std::fprintf(stderr, "qxtconv: %s has %zu database rows; there is no row %ld\n", csv.c_str(),
                   rows.size() - 1, row);
      return 1;
    }
    if (rows.size() >= 2 && allRows.empty()) options.row = rows[static_cast<std::size_t>(row > 0 ? row : 1)];
    options.rowCodePage = codePage;
  } else if (!ReadFile(source, download)) {
    std::fprintf(stderr, "qxtconv: cannot open %s\n", source.c_str());
    return 1;
  }

  if (InterruptRequested()) return Interrupted("nothing was written");
  if (!allRows.empty()) {
    const std::size_t count = rows.size() - 1;
    const int status = HasExtension(allRows, ".pdf") ? AllRowsPdf(download, options, rows, allRows, source)
                                                     : AllRowsPng(download, options, rows, allRows, source);
    if (status != 0) return status;
    std::printf("preview %s: %zu rows -> %s\n", source.c_str(), count, allRows.c_str());
    return 0;
  }

  if (HasExtension(output, ".pdf")) {
    preview::PageDrawing page;
    const preview::Result result = preview::DrawPage(download, options, page);
    preview::ProofSheet sheet;
    if (result.ok && InterruptRequested()) return Interrupted("nothing was written");
    if (!result.ok || !sheet.Add(0, 0, page, error) || !sheet.Write(output, error)) {
      std::fprintf(stderr, "qxtconv: %s: %s\n", source.c_str(),
                   result.ok ? error.c_str() : result.error.c_str());
      return 1;
    }
    const std::size_t placeholders = Warn(source, result);
    std::printf("preview %s -> %s: one page of %d x %d dots, %zu objects", source.c_str(), output.c_str(),
                page.width, page.height, result.objects.size());
    if (placeholders > 0) std::printf(", %zu drawn as boxes", placeholders);
    std::printf("\n");
    return 0;
  }

  const preview::Result result = preview::Render(download, options);
  if (!result.ok) {
    std::fprintf(stderr, "qxtconv: %s: %s\n", source.c_str(), result.error.c_str());
    return 1;
  }
  if (InterruptRequested()) return Interrupted("nothing was written");
  if (!preview::WritePng(result.picture, output, error)) {
    std::fprintf(stderr, "qxtconv: %s\n", error.c_str());
    return 1;
  }
  const std::size_t placeholders = Warn(source, result);
  std::printf("preview %s -> %s: %d x %d pixels, %zu objects", source.c_str(), output.c_str(),
              result.picture.width, result.picture.height, result.objects.size());
  if (placeholders > 0) std::printf(", %zu drawn as boxes", placeholders);
  std::printf("\n");
  return 0;
}

}  // namespace qx::conv
