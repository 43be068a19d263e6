// Small helpers shared by Travimond's source files: working memory, clamped reads, the level and gain rules.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include "guide_core.h"

// Grows a working buffer to hold at least `count` elements; false when memory runs out.
template <typename T>
inline bool reserve_buffer(T** buffer, size_t* size, size_t count) {
  if (*buffer && *size >= count) return true;
  free(*buffer);
  *size = 0;
  *buffer = static_cast<T*>(malloc(count ? count * sizeof(T) : 1));
  if (!*buffer) return false;
  *size = count;
  return true;
}

// Whether the 16-bit colour conversion may use SSSE3: set at load from the processor; tests clear
// it to run the SSE2 form too.
extern bool guide_use_ssse3;

// Sizes the binning's working rows for a grey image of that many cells per row (once per start).
bool reserve_bin_workspace(int32_t cells_per_row);

// Sizes the row of column sums that the 5 x 5 means use, for rows of that many means (once per start).
bool reserve_mean_workspace(int32_t means_per_row);

// The 5 x 5 means of the grey frame centred on (x0 + j, y0 + i) for j < w, i < h, into out (rows
// of out_stride bytes), with clamped coordinates past the edges.
void mean5x5_block(const uint8_t* grey, int32_t width, int32_t height, int64_t x0, int64_t y0, int32_t w,
                   int32_t h, uint8_t* out, size_t out_stride);

// The gain and offset map (i - offset) x scale, clamped and truncated, into a 256-byte table.
void fill_grey_map(uint8_t* table, uint8_t offset, double scale);

// The grey frame of s->frame: the frame itself when it is 8-bit mono, else its conversion into the
// state's working buffer (null when memory runs out).
const uint8_t* grey_for_frame(GuideState* s);

// Sizes every working buffer that measuring a frame of this state needs; false when memory runs out.
bool reserve_measure_buffers(GuideState* s);

inline int32_t clamp_index(int64_t v, int32_t n) {
  return v < 0 ? 0 : (v >= n ? n - 1 : static_cast<int32_t>(v));
}

// A grey level from a double product: truncated and lowered to 255; a product that is not a number
// (an all-black reference gives 0 x infinity) counts as 0.
inline uint8_t truncate_level(double t) {
  if (!(t > 0.0)) return 0;
  if (t >= 256.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(t));
}

// One entry of the gain and offset map: (k - offset) x scale clamped to 0..255 and truncated; a
// value that is not a number (0 x infinity when the denominator was 0) maps to 0.
inline uint8_t map_value(int32_t k, int32_t offset, double scale) {
  double v = static_cast<double>(k - offset) * scale;
  if (v > 255.0) return 255;
  if (!(v > 0.0)) return 0;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// The 5 x 5 mean of the grey frame centred on (x, y), reading clamped coordinates past the edges.
inline uint8_t mean5x5_clamped(const uint8_t* grey, int32_t width, int32_t height, int64_t x, int64_t y) {
  uint32_t sum = 0;
  for (int64_t r = y - 2; r <= y + 2; ++r) {
    const uint8_t* row = grey + static_cast<size_t>(clamp_index(r, height)) * static_cast<size_t>(width);
    for (int64_t c = x - 2; c <= x + 2; ++c) sum += row[clamp_index(c, width)];
  }
  return static_cast<uint8_t>(sum / 25);
}
