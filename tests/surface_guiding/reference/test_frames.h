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

  static constexpr int32_t kOctaves = 5;

  static int32_t scale_of(int32_t octave) {
    static const int32_t scales[kOctaves] = {61, 29, 13, 7, 3};
    return scales[octave];
  }
  static double weight_of(int32_t octave) {
    static const double weights[kOctaves] = {0.30, 0.25, 0.20, 0.15, 0.10};
    return weights[octave];
  }
  double lattice(int64_t i, int64_t j, int32_t octave) const {
    uint64_t h = seed ^ (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(j) * 0xC2B2AE3D27D4EB4Full) ^ (static_cast<uint64_t>(octave) << 56);
    h ^= h >> 31;
    h *= 0x7FB5D329728EA185ull;
    h ^= h >> 27;
    h *= 0x81DADEF4BC2DD44Dull;
    h ^= h >> 33;
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
  }
  static int64_t floor_div(int64_t u, int64_t scale) { return (u >= 0 ? u : u - scale + 1) / scale; }
  // Bilinear between the lattice values a (i, j), b (i + 1, j), c (i, j + 1), d (i + 1, j + 1).
  static double blend(double a, double b, double c, double d, int64_t u, int64_t v, int64_t i, int64_t j,
                      int32_t scale) {
    const double fx = static_cast<double>(u - i * scale) / scale;
    const double fy = static_cast<double>(v - j * scale) / scale;
    const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
  }
  // Brightness in [0, 1] at surface point (u, v).
  double at(int64_t u, int64_t v) const {
    double sum = 0;
    for (int32_t o = 0; o < kOctaves; ++o) {
      const int32_t scale = scale_of(o);
      const int64_t i = floor_div(u, scale), j = floor_div(v, scale);
      sum += weight_of(o) * blend(lattice(i, j, o), lattice(i + 1, j, o), lattice(i, j + 1, o),
                                  lattice(i + 1, j + 1, o), u, v, i, j, scale);
    }
    return sum;
  }
  // at(u0 + x, v0 + y) for a whole width x height block, with each lattice value hashed once.
  std::vector<double> block(int64_t u0, int64_t v0, int32_t width, int32_t height) const {
    std::vector<double> out(static_cast<size_t>(width) * height, 0.0);
    for (int32_t o = 0; o < kOctaves; ++o) {
      const int32_t scale = scale_of(o);
      const int64_t i0 = floor_div(u0, scale), j0 = floor_div(v0, scale);
      const int64_t gw = floor_div(u0 + width - 1, scale) - i0 + 2;
      const int64_t gh = floor_div(v0 + height - 1, scale) - j0 + 2;
      std::vector<double> grid(static_cast<size_t>(gw * gh));
      for (int64_t j = 0; j < gh; ++j)
        for (int64_t i = 0; i < gw; ++i) grid[static_cast<size_t>(j * gw + i)] = lattice(i0 + i, j0 + j, o);
      for (int32_t y = 0; y < height; ++y) {
        const int64_t v = v0 + y, j = floor_div(v, scale);
        for (int32_t x = 0; x < width; ++x) {
          const int64_t u = u0 + x, i = floor_div(u, scale);
          const double* g = &grid[static_cast<size_t>((j - j0) * gw + (i - i0))];
          out[static_cast<size_t>(y) * width + x] +=
              weight_of(o) * blend(g[0], g[1], g[gw], g[gw + 1], u, v, i, j, scale);
        }
      }
    }
    return out;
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

// Samples of a width x height frame from surface brightness values (row r of the frame starts at
// texture + r * stride), with the shot's light and noise.
inline std::vector<uint8_t> shade(const double* texture, size_t stride, int32_t width, int32_t height,
                                  const Format& f, const Shot& shot) {
  std::vector<uint8_t> frame(frame_bytes(width, height, f));
  const double full = f.is_8bit ? 255.0 : static_cast<double>((1u << f.bits) - 1u);
  // The three colour channels see the surface a little differently, as a real object would.
  const double channel_gain[3] = {0.85, 1.0, 0.92};
  Rng noise(shot.noise_seed);
  const int32_t channels = f.is_colour ? 3 : 1;
  size_t index = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double base = 0.1 + 0.8 * texture[static_cast<size_t>(y) * stride + x];
      for (int32_t ch = 0; ch < channels; ++ch) {
        double level = base * (f.is_colour ? channel_gain[ch] : 1.0);
        level = (level - 0.5) * shot.gain + 0.5 + shot.offset;
        if (shot.noise > 0) level += (2.0 * noise.unit() - 1.0) * shot.noise;
        level = std::clamp(level, 0.0, 1.0);
        put_sample(frame, f, index++, static_cast<uint32_t>(level * full + 0.5));
      }
    }
  }
  return frame;
}

// A frame of the surface: pixel (x, y) shows surface point (x - shift_x, y - shift_y).
inline std::vector<uint8_t> render(int32_t width, int32_t height, const Format& f, const Surface& surface,
                                   const Shot& shot) {
  const std::vector<double> texture =
      surface.block(-int64_t{shot.shift_x}, -int64_t{shot.shift_y}, width, height);
  return shade(texture.data(), static_cast<size_t>(width), width, height, f, shot);
}

}  // namespace guide_frames
