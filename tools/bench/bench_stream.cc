// Reading an archive through the cached and the plain stream: the open (for
// the cached stream, the copy of the whole file) and a bottom-up pass over
// every row with one seek and one read per row, as a BMP file is written.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/ml_ems.h"
#include "stream/cache_stream.h"

namespace {

constexpr int64_t archive_bytes = 30950400;  // the largest archive
constexpr uint16_t row_bytes = 640;
constexpr int64_t rows = archive_bytes / row_bytes;

std::string archive_path;
std::unique_ptr<host> system_host;

bool write_archive(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<uint8_t> block(1 << 16);
  uint32_t state = 12345;
  for (int64_t done = 0; done < archive_bytes; done += static_cast<int64_t>(block.size())) {
    for (uint8_t& b : block) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    size_t n = std::min<int64_t>(static_cast<int64_t>(block.size()), archive_bytes - done);
    if (std::fwrite(block.data(), 1, n, f) != n) return false;
  }
  return std::fclose(f) == 0;
}

// Each case starts from an empty pool with room for the archive, and a
// stream of its own.
void open_and_close(benchmark::State& state, const char* mode) {
  ems_substitute_start(*system_host, ems_default_kb);
  cache_stream stream(*system_host);
  int error = 0;
  for (auto _ : state) {
    FILE* f = stream.open(archive_path.c_str(), mode, &error);
    if (!f) {
      state.SkipWithError("cannot open the archive");
      return;
    }
    stream.close(f);
  }
  // Only the cached open moves the file's bytes.
  if (std::string(mode) == "rb-") state.SetBytesProcessed(state.iterations() * archive_bytes);
}

void rows_bottom_up(benchmark::State& state, const char* mode) {
  ems_substitute_start(*system_host, ems_default_kb);
  cache_stream stream(*system_host);
  int error = 0;
  FILE* f = stream.open(archive_path.c_str(), mode, &error);
  if (!f) {
    state.SkipWithError("cannot open the archive");
    return;
  }
  uint8_t row[row_bytes];
  for (auto _ : state) {
    for (int64_t r = rows - 1; r >= 0; --r) {
      stream.seek(f, r * row_bytes, 0);
      benchmark::DoNotOptimize(stream.read(row, 1, row_bytes, f));
    }
    benchmark::ClobberMemory();
  }
  state.counters["cached"] = stream.state().ems == 1 ? 1 : 0;
  stream.close(f);
  state.SetBytesProcessed(state.iterations() * archive_bytes);
  state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK_CAPTURE(open_and_close, cached, "rb-")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open_and_close, plain, "rb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rows_bottom_up, cached, "rb-")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rows_bottom_up, plain, "rb")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_stream_XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  archive_path = dir + "/ARCHIVE.DAT";
  system_host = make_system_host();
  bool ready = write_archive(archive_path);
  if (ready) benchmark::RunSpecifiedBenchmarks();
  ems_substitute_stop();  // the pool's memory goes back before its host goes
  system_host.reset();
  unlink(archive_path.c_str());
  rmdir(dir.c_str());
  benchmark::Shutdown();
  return ready ? 0 : 1;
}
