// Helpers for Travimond's own tests: a guide state that frees itself and small frame builders.
#pragma once

#include <cstdint>
#include <vector>

#include "guide_core.h"

// A fresh guide state for one test, released on every path.
struct ScopedState {
  GuideState* s = create_guide_state();
  ScopedState() = default;
  ScopedState(const ScopedState&) = delete;
  ScopedState& operator=(const ScopedState&) = delete;
  ~ScopedState() { free_guide_state(s); }
  GuideState* operator->() const { return s; }
  GuideState* get() const { return s; }
};

// Stops guiding when a test ends, so that no test sees the state of another.
struct ScopedGuiding {
  ScopedGuiding() { surface_guiding_stop(); }
  ScopedGuiding(const ScopedGuiding&) = delete;
  ScopedGuiding& operator=(const ScopedGuiding&) = delete;
  ~ScopedGuiding() { surface_guiding_stop(); }
};

// A small deterministic generator (the standard distributions differ between libraries).
struct TestRng {
  uint64_t state;
  explicit TestRng(uint64_t seed) : state(seed) {}
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  int32_t range(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(int64_t{hi} - lo + 1));
  }
};

// A grey frame whose pixel (x, y) is f(x, y).
template <typename F>
std::vector<uint8_t> grey_frame(int32_t width, int32_t height, F f) {
  std::vector<uint8_t> g(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) g[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(f(x, y));
  return g;
}

// A textured grey frame: overlapping soft blobs on a gradient, distinct everywhere.
inline std::vector<uint8_t> textured_frame(int32_t width, int32_t height, uint64_t seed) {
  TestRng rng(seed);
  std::vector<int32_t> acc(static_cast<size_t>(width) * height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) acc[static_cast<size_t>(y) * width + x] = 60 + (x + 2 * y) % 40;
  const int32_t blobs = width * height / 300;
  for (int32_t b = 0; b < blobs; ++b) {
    const int32_t cx = rng.range(0, width - 1), cy = rng.range(0, height - 1), r = rng.range(3, 12);
    const int32_t amp = rng.range(-60, 90);
    for (int32_t y = cy - r; y <= cy + r; ++y)
      for (int32_t x = cx - r; x <= cx + r; ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const int32_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 <= r * r) acc[static_cast<size_t>(y) * width + x] += amp * (r * r - d2) / (r * r);
      }
  }
  std::vector<uint8_t> g(acc.size());
  for (size_t i = 0; i < acc.size(); ++i)
    g[i] = static_cast<uint8_t>(acc[i] < 0 ? 0 : (acc[i] > 255 ? 255 : acc[i]));
  return g;
}
