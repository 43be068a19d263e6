// Test frames for the guiding tests: random frames of every format and a textured surface shifted by whole
// pixels.
//
// Header-only so that the comparison tests, the fuzz target and the benchmark can all use it.
// Everything is integer hashing and plain double arithmetic: the same arguments give the same
// bytes on every platform the project builds for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace guide_frames {

// splitmix64: a small, portable generator (the standard distributions differ between libraries).
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  int32_t range(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(int64_t{hi} - lo + 1));
  }
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  bool chance(int32_t percent) { return range(0, 99) < percent; }
};

inline uint64_t hash3(uint64_t a, uint64_t b, uint64_t c) {
  Rng r(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull) * 0x9E3779B97F4A7C15ull ^ (c << 17) ^ c);
  r.next();
  return r.next();
}

struct Format {
  bool is_8bit;
  bool is_colour;
  int32_t bits;  // significant bits of a 16-bit sample (9 to 16); 8 for 8-bit frames
};

inline size_t bytes_per_pixel(const Format& f) {
  return (f.is_8bit ? 1u : 2u) * (f.is_colour ? 3u : 1u);
}

inline size_t frame_bytes(int32_t width, int32_t height, const Format& f) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * bytes_per_pixel(f);
}

// Writes one sample of a frame (8-bit, or 16-bit little-endian).
inline void put_sample(std::vector<uint8_t>& frame, const Format& f, size_t index, uint32_t value) {
  if (f.is_8bit) {
    frame[index] = static_cast<uint8_t>(value);
  } else {
    frame[2 * index] = static_cast<uint8_t>(value & 0xFF);
    frame[2 * index + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
}

// Every sample uniform below 2^bits.
inline std::vector<uint8_t> random_frame(int32_t width, int32_t height, const Format& f, Rng& rng) {
  std::vector<uint8_t> frame(frame_bytes(width, height, f));
  const size_t samples = static_cast<size_t>(width) * height * (f.is_colour ? 3 : 1);
  const uint32_t mask = (f.is_8bit ? 0xFFu : ((1u << f.bits) - 1u));
  for (size_t i = 0; i < samples; ++i) put_sample(frame, f, i, static_cast<uint32_t>(rng.next()) & mask);
  return frame;
}

// The textured surface: value noise over several scales, smooth enough to be tracked and varied
// enough that no two places look alike. Defined for every integer point, negative ones included.
struct Surface {
  uint64_t seed;
  double lattice(int64_t i, int64_t j, int32_t octave) const {
    return static_cast<double>(hash3(seed + static_cast<uint64_t>(octave), static_cast<uint64_t>(i),
                                     static_cast<uint64_t>(j)) >>
                               11) *
           (1.0 / 9007199254740992.0);
  }
  double noise(int64_t u, int64_t v, int32_t scale, int32_t octave) const {
    const int64_t i = (u >= 0 ? u : u - scale + 1) / scale, j = (v >= 0 ? v : v - scale + 1) / scale;
    const double fx = static_cast<double>(u - i * scale) / scale,
                 fy = static_cast<double>(v - j * scale) / scale;
    const double a = lattice(i, j, octave), b = lattice(i + 1, j, octave);
    const double c = lattice(i, j + 1, octave), d = lattice(i + 1, j + 1, octave);
    const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
  }
  // Brightness in [0, 1] at surface point (u, v).
  double at(int64_t u, int64_t v) const {
    return 0.30 * noise(u, v, 61, 0) + 0.25 * noise(u, v, 29, 1) + 0.20 * noise(u, v, 13, 2) +
           0.15 * noise(u, v, 7, 3) + 0.10 * noise(u, v, 3, 4);
  }
};

// How a frame of the surface is taken: where the surface sits, and how the light changed.
struct Shot {
  int32_t shift_x = 0;  // the surface moved right by this many pixels
  int32_t shift_y = 0;  // and down by this many
  double gain = 1.0;    // contrast change (0.8 to 1.2 for a 20% change)
  double offset = 0.0;  // brightness change, in fractions of full scale
  double noise = 0.0;   // uniform noise of this many fractions of full scale, either way
  uint64_t noise_seed = 1;
};

// A frame of the surface: pixel (x, y) shows surface point (x - shift_x, y - shift_y).
inline std::vector<uint8_t> render(int32_t width, int32_t height, const Format& f, const Surface& surface,
                                   const Shot& shot) {
  std::vector<uint8_t> frame(frame_bytes(width, height, f));
  const double full = f.is_8bit ? 255.0 : static_cast<double>((1u << f.bits) - 1u);
  // The three colour channels see the surface a little differently, as a real object would.
  const double channel_gain[3] = {0.85, 1.0, 0.92};
  size_t index = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double base = 0.1 + 0.8 * surface.at(int64_t{x} - shot.shift_x, int64_t{y} - shot.shift_y);
      const int32_t channels = f.is_colour ? 3 : 1;
      for (int32_t ch = 0; ch < channels; ++ch) {
        double level = base * (f.is_colour ? channel_gain[ch] : 1.0);
        level = (level - 0.5) * shot.gain + 0.5 + shot.offset;
        if (shot.noise > 0) {
          const double u =
              static_cast<double>(hash3(shot.noise_seed, index, 77) >> 11) * (1.0 / 9007199254740992.0);
          level += (2.0 * u - 1.0) * shot.noise;
        }
        level = std::clamp(level, 0.0, 1.0);
        put_sample(frame, f, index, static_cast<uint32_t>(std::lround(level * full)));
        ++index;
      }
    }
  }
  return frame;
}

}  // namespace guide_frames
