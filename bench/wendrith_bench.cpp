// Speed of Wendrith's Mono10p and Mono12p unpacking on full frames, against a memcpy of the output's size.
//
// Run: build/native/bin/wendrith_bench (single thread; each case repeats and reports its median).
// Unpack times the unpacking of one frame (path 0 the plain loop, 1 SSE2, 2 SSSE3) and, in the
// same iteration, a memcpy of as many bytes as the unpacking writes; x_memcpy is the ratio of the
// two times, so load on the machine weighs on both alike. Memcpy alone is there to check that the
// memcpy beside the unpacking runs at its own speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "wendrith_unpack.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Arguments: bits (10 or 12), width, height, path.
void Unpack(benchmark::State& state) {
  const bool tenBit = state.range(0) == 10;
  const uint64_t pixels = static_cast<uint64_t>(state.range(1) * state.range(2));
  const int64_t path = state.range(3);
  const uint64_t units = tenBit ? pixels / 4 : pixels / 2;
  const std::vector<uint8_t> packed = randomBytes(units * (tenBit ? 5 : 3), 10);
  const std::vector<uint8_t> copySource = randomBytes(units * 4, 11);
  std::vector<uint8_t> out(units * 4);
  std::vector<uint8_t> copy(units * 4);
  const bool hadSsse3 = wendrithUseSsse3;
  if (path == 2 && !hadSsse3) {
    state.SkipWithError("this processor has no SSSE3");
    return;
  }
  wendrithUseSsse3 = path == 2;
  auto unpack = path == 0 ? (tenBit ? unpackMono10pPlain : unpackMono12pPlain)
                          : (tenBit ? unpackMono10p : unpackMono12p);
  double unpackSeconds = 0.0;
  double copySeconds = 0.0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    std::memcpy(copy.data(), copySource.data(), copy.size());
    benchmark::ClobberMemory();
    copySeconds += secondsSince(start);
    start = Clock::now();
    unpack(packed.data(), out.data(), units);
    benchmark::ClobberMemory();
    const double seconds = secondsSince(start);
    unpackSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  wendrithUseSsse3 = hadSsse3;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
  state.counters["memcpy_ms"] = benchmark::Counter(copySeconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["x_memcpy"] = copySeconds > 0.0 ? unpackSeconds / copySeconds : 0.0;
}

// Argument: bytes.
void Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> source = randomBytes(static_cast<size_t>(state.range(0)), 11);
  std::vector<uint8_t> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), destination.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * destination.size()));
}

}  // namespace

BENCHMARK(Unpack)
    ->ArgNames({"bits", "width", "height", "path"})
    ->ArgsProduct({{10, 12}, {1920}, {1080}, {0, 1, 2}})
    ->ArgsProduct({{10, 12}, {4096}, {3000}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The output sizes above: one byte per pixel for Mono10p, two for Mono12p.
BENCHMARK(Memcpy)
    ->Arg(1920 * 1080)
    ->Arg(2 * 1920 * 1080)
    ->Arg(4096 * 3000)
    ->Arg(2 * 4096 * 3000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
