// Speed of Travimond's per-frame measurement and automatic start on full-size textured, slightly shifted
// frames.
//
// Run: build/native/bin/travimond_bench (each case repeats and reports its median). The frames
// come from the test surface: detailed enough that the searches do real work, and moved by a few
// pixels with a few per cent of brightness change from frame to frame, as a tracked feature is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "test_frames.h"
#include "travimond.h"

namespace {

struct FrameSet {
  std::vector<std::vector<uint8_t>> frames;  // frames[0] is the start frame
};

FrameSet make_frames(int32_t width, int32_t height, bool is_8bit, bool is_colour, int32_t count) {
  const guide_frames::Format f{is_8bit, is_colour, is_8bit ? 8 : 16};
  const guide_frames::Surface surface{20240611};
  FrameSet set;
  for (int32_t i = 0; i < count; ++i) {
    guide_frames::Shot shot;
    shot.shift_x = i == 0 ? 0 : (i * 7) % 11 - 5;
    shot.shift_y = i == 0 ? 0 : (i * 5) % 9 - 4;
    shot.gain = 1.0 + 0.03 * ((i % 5) - 2);
    shot.noise = i == 0 ? 0.0 : 0.01;
    shot.noise_seed = 1000 + static_cast<uint64_t>(i);
    set.frames.push_back(guide_frames::render(width, height, f, surface, shot));
  }
  return set;
}

// surface_guiding_get_offset with a 128 x 128 box in the middle of the frame.
void GetOffset(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
  const bool is_8bit = state.range(2) != 0, is_colour = state.range(3) != 0;
  const FrameSet set = make_frames(width, height, is_8bit, is_colour, 6);
  if (surface_guiding_start_manual_afb(set.frames[0].data(), width, height, is_8bit, is_colour,
                                       width / 2 - 64, height / 2 - 64, 128, 128) != 0) {
    state.SkipWithError("manual start failed");
    return;
  }
  size_t next = 1;
  int32_t misses = 0;
  for (auto _ : state) {
    int32_t dx = 0, dy = 0;
    const int32_t result = surface_guiding_get_offset(set.frames[next].data(), &dx, &dy);
    benchmark::DoNotOptimize(result);
    misses += result != 0;
    next = next + 1 < set.frames.size() ? next + 1 : 1;
  }
  surface_guiding_stop();
  if (misses) state.SkipWithError("a shifted frame was not matched");
}

// surface_guiding_start_auto_afb, box choice and both references included.
void StartAuto(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
  const FrameSet set = make_frames(width, height, true, false, 1);
  int32_t failures = 0;
  for (auto _ : state) {
    const int32_t result = surface_guiding_start_auto_afb(set.frames[0].data(), width, height, 1, 0);
    benchmark::DoNotOptimize(result);
    failures += result != 0;
  }
  surface_guiding_stop();
  if (failures) state.SkipWithError("no box found");
}

}  // namespace

// The same on noise as coarse as the automatic box's cells (the bins of a 1920 x 1080 frame are 24
// by 13 pixels), the hard case for the candidates' early end: no cell is like its neighbours, so
// no comparison position ends a weak candidate soon.
void StartAutoOnCoarseNoise(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
  const int32_t bx = std::clamp(16 * (width / 80), 64, 512) / 16,
                by = std::clamp(16 * (height / 80), 64, 512) / 16;
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      frame[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(
          guide_frames::Rng(static_cast<uint64_t>(y / by) << 32 | static_cast<uint32_t>(x / bx)).next());
  int32_t failures = 0;
  for (auto _ : state) {
    const int32_t result = surface_guiding_start_auto_afb(frame.data(), width, height, 1, 0);
    benchmark::DoNotOptimize(result);
    failures += result != 0;
  }
  surface_guiding_stop();
  if (failures) state.SkipWithError("no box found");
}

BENCHMARK(GetOffset)
    ->ArgNames({"width", "height", "8bit", "colour"})
    ->Args({1920, 1080, 1, 0})
    ->Args({3840, 2160, 1, 0})
    ->Args({1920, 1080, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK(StartAuto)
    ->ArgNames({"width", "height"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(StartAutoOnCoarseNoise)
    ->ArgNames({"width", "height"})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
