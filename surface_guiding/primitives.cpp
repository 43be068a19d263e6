// Frame conversion to 8-bit grey, bit-depth detection, binning with smoothing, levels and the grey map.
#include <string.h>

#include "guide_internal.h"

namespace {

inline uint32_t sample16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

}  // namespace

void frame_to_mono8(const GuideState* s, uint8_t* out) {
  const size_t n = static_cast<size_t>(s->frame_width) * static_cast<size_t>(s->frame_height);
  const uint8_t* f = s->frame;
  if (s->is_8bit) {
    if (!s->is_colour) {
      memcpy(out, f, n);
      return;
    }
    for (size_t i = 0; i < n; ++i, f += 3)
      out[i] = static_cast<uint8_t>((114u * f[0] + 587u * f[1] + 299u * f[2]) / 1000u);
    return;
  }
  const int32_t shift = s->bit_depth - 8;
  if (!s->is_colour) {
    for (size_t i = 0; i < n; ++i, f += 2) out[i] = static_cast<uint8_t>(sample16(f) >> shift);
    return;
  }
  for (size_t i = 0; i < n; ++i, f += 6) {
    const uint32_t grey = (114u * sample16(f) + 587u * sample16(f + 2) + 299u * sample16(f + 4)) / 1000u;
    out[i] = static_cast<uint8_t>(grey >> shift);
  }
}

int32_t detect_bit_depth(const GuideState* s) {
  const size_t row_samples = static_cast<size_t>(s->frame_width) * (s->is_colour ? 3u : 1u);
  const uint8_t* f = s->frame;
  uint32_t bits = 0;
  for (int32_t r = 0; r < s->frame_height && !(bits & 0x8000u); ++r)
    for (size_t i = 0; i < row_samples; ++i, f += 2) bits |= sample16(f);
  int32_t length = 1;
  while (bits >> length) ++length;
  return length < 9 ? 9 : length;
}

namespace {

// Working rows of the binning: one accumulator per cell column and two saved cell rows for the
// smoothing. Module-level so that binning a frame allocates nothing once a start has sized it.
uint8_t* bin_work = nullptr;
size_t bin_work_size = 0;

}  // namespace

bool reserve_bin_workspace(int32_t cells_per_row) {
  if (cells_per_row < 0) return false;
  const size_t cw = static_cast<size_t>(cells_per_row);
  return reserve_buffer(&bin_work, &bin_work_size, cw * sizeof(uint32_t) + 2 * cw + 64);
}

bool bin_and_smooth_frame(const uint8_t* grey, int32_t width, int32_t height, uint8_t* out, int32_t bx,
                          int32_t by) {
  if (bx < 1 || by < 1 || width < 1 || height < 1) return false;
  const int32_t cw = width / bx;
  const int32_t ch = height / by;
  if (cw < 2 || ch < 2 || !reserve_bin_workspace(cw)) return false;
  uint32_t* rows = reinterpret_cast<uint32_t*>(bin_work);
  uint8_t* prev = bin_work + static_cast<size_t>(cw) * sizeof(uint32_t);
  uint8_t* cur = prev + cw;
  // Cell means of truncated row means, written into the output first and smoothed there.
  for (int32_t i = 0; i < ch; ++i) {
    for (int32_t j = 0; j < cw; ++j) rows[j] = 0;
    for (int32_t r = i * by; r < i * by + by; ++r) {
      const uint8_t* p = grey + static_cast<size_t>(r) * static_cast<size_t>(width);
      for (int32_t j = 0; j < cw; ++j, p += bx) {
        uint32_t sum = 0;
        for (int32_t k = 0; k < bx; ++k) sum += p[k];
        rows[j] += sum / static_cast<uint32_t>(bx);
      }
    }
    uint8_t* cells = out + static_cast<size_t>(i) * cw;
    for (int32_t j = 0; j < cw; ++j) cells[j] = static_cast<uint8_t>(rows[j] / static_cast<uint32_t>(by));
  }
  // Smoothing in place: the cell rows above and at the current one are kept as they were.
  for (int32_t i = 0; i < ch; ++i) {
    uint8_t* o = out + static_cast<size_t>(i) * cw;
    uint8_t* keep = prev;
    prev = cur;
    cur = keep;
    memcpy(cur, o, static_cast<size_t>(cw));
    const uint8_t* up = i > 0 ? prev : nullptr;
    const uint8_t* down = i < ch - 1 ? o + cw : nullptr;
    // The row that the edge rows count twice and the one they take once.
    const uint8_t* twice = cur;
    const uint8_t* once = up ? up : down;
    if (i == ch - 1) once = prev;
    for (int32_t j = 0; j < cw; ++j) {
      const bool left = j == 0, right = j == cw - 1;
      uint32_t sum;
      if (up && down) {
        if (left || right) {
          const int32_t nj = left ? 1 : cw - 2;
          sum = 2u * (up[j] + cur[j] + down[j]) + up[nj] + cur[nj] + down[nj];
        } else {
          sum = static_cast<uint32_t>(up[j - 1]) + up[j] + up[j + 1] + cur[j - 1] + cur[j] + cur[j + 1] +
                down[j - 1] + down[j] + down[j + 1];
        }
      } else if (left || right) {
        const int32_t nj = left ? 1 : cw - 2;
        sum = 6u * twice[j] + twice[nj] + once[j] + once[nj];
      } else {
        sum = 2u * (twice[j - 1] + twice[j] + twice[j + 1]) + once[j - 1] + once[j] + once[j + 1];
      }
      o[j] = static_cast<uint8_t>(sum / 9);
    }
  }
  return true;
}

GreyLevels dark_bright_levels(const uint8_t* image, int32_t width, int32_t height) {
  uint32_t histogram[256] = {};
  uint32_t sum = 0;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) {
    ++histogram[image[i]];
    sum += image[i];
  }
  GreyLevels levels;
  uint32_t remaining = 5, weighted = 0;
  for (int32_t v = 0; v < 256 && remaining; ++v) {
    const uint32_t take = histogram[v] < remaining ? histogram[v] : remaining;
    weighted += take * static_cast<uint32_t>(v);
    remaining -= take;
  }
  levels.dark = static_cast<uint8_t>(weighted / 5);
  remaining = 5;
  weighted = 0;
  for (int32_t v = 255; v >= 0 && remaining; --v) {
    const uint32_t take = histogram[v] < remaining ? histogram[v] : remaining;
    weighted += take * static_cast<uint32_t>(v);
    remaining -= take;
  }
  levels.bright = static_cast<uint8_t>(weighted / 5);
  levels.sum = static_cast<int32_t>(sum);
  return levels;
}

void build_stretch_table(GuideState* s, uint8_t dark, uint8_t bright) {
  if (dark == s->grey_key_dark && bright == s->grey_key_bright) return;
  s->grey_key_dark = dark;
  s->grey_key_bright = bright;
  const int32_t range = static_cast<int32_t>(bright) - static_cast<int32_t>(dark);
  if (range < 15) return;
  const double scale = 255.0 / range;
  for (int32_t i = 0; i < 256; ++i) s->grey_table[i] = map_value(i, dark, scale);
}

void fill_stretch_table(GuideState* s, uint8_t offset, double scale) {
  s->grey_key_dark = 255;
  s->grey_key_bright = 0;
  for (int32_t i = 0; i < 256; ++i) s->grey_table[i] = map_value(i, offset, scale);
}

void apply_grey_table(uint8_t* image, int32_t width, int32_t height, const uint8_t* table) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) image[i] = table[image[i]];
}
