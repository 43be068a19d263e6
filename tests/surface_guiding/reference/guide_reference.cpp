// The plain model of Travimond's arithmetic: each rule written out as directly as it reads, slow on purpose.
#include "guide_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace guide_reference {

namespace {

// A 16-bit little-endian sample, sample number `index` of the frame.
uint32_t sample16(const uint8_t* frame, size_t index) {
  return static_cast<uint32_t>(frame[2 * index]) | (static_cast<uint32_t>(frame[2 * index + 1]) << 8);
}

// Grey pixel at (column c, row r), each coordinate moved to the nearest one inside the frame.
uint8_t pixel_clamped(const uint8_t* grey, int32_t width, int32_t height, int64_t c, int64_t r) {
  const int64_t cc = std::clamp<int64_t>(c, 0, width - 1);
  const int64_t rr = std::clamp<int64_t>(r, 0, height - 1);
  return grey[rr * width + cc];
}

// A double truncated toward zero, saturated at +-2^40 so that no value is undefined (every
// bound it feeds only matters up to a few hundred); no value at all (NaN) gives 0. The callers
// only feed it values that are either small or skipped right after.
int64_t truncate(double v) {
  constexpr double kLimit = 1099511627776.0;
  // The NaN test has to come first: NaN fails both comparisons below, and casting it to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  if (v >= kLimit) return static_cast<int64_t>(kLimit);
  if (v <= -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v);
}

// The window's expected dark level: truncated, lowered to 255.
uint8_t expected_dark(double t) {
  int64_t T = truncate(t);
  // The narrowing cast would wrap a larger level around: 300 would become 44, while the limit
  // makes it 255.
  if (T > 255) T = 255;
  return static_cast<uint8_t>(T);
}

// Sums kept as the 32-bit values the rules name, wrapping like the hardware does.
int32_t as_int32(uint64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int32_t sum_of(const std::vector<uint8_t>& image) {
  uint64_t sum = 0;
  for (uint8_t p : image) sum += p;
  return as_int32(sum);
}

// Sum of squared differences of the 16 x 16 cell blocks at (cx, cy) and (u, v): 256 squares of at
// most 255^2, so it fits 32 bits. Left out of the sanitizers: it runs some 10^9 times per test
// and its bounds are those of the loops that call it.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize("address", "undefined")))
#endif
uint32_t
block_ssd(const uint8_t* cells, int32_t nx, int32_t cx, int32_t cy, int32_t u, int32_t v) {
  uint32_t ssd = 0;
  for (int32_t r = 0; r < 16; ++r) {
    const uint8_t* a = cells + static_cast<size_t>(cy + r) * nx + cx;
    const uint8_t* b = cells + static_cast<size_t>(v + r) * nx + u;
    for (int32_t c = 0; c < 16; ++c) {
      const int32_t d = int32_t{a[c]} - int32_t{b[c]};
      ssd += static_cast<uint32_t>(d * d);
    }
  }
  return ssd;
}

}  // namespace

// The table starts as the identity, so if the first image has too little contrast for
// build_stretch_table to fill it, apply_grey_table leaves that image unchanged.
State::State() {
  for (int i = 0; i < 256; ++i) grey_table[i] = static_cast<uint8_t>(i);
}

size_t bytes_per_pixel(bool is_8bit, bool is_colour) {
  return (is_8bit ? 1 : 2) * (is_colour ? 3 : 1);
}

// Fractions are cut, not rounded, so 254.9 gives 254. Infinities end at 0 or 255, and NaN, which a
// zero times an infinite gain produces, gives 0.
uint8_t clamp_to_grey(double v) {
  if (std::isnan(v)) return 0;
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// ---- Frame conversion and image primitives ----

std::vector<uint8_t> frame_to_mono8(const State& s) {
  const size_t n = static_cast<size_t>(s.frame_width) * static_cast<size_t>(s.frame_height);
  std::vector<uint8_t> out(n);
  for (size_t p = 0; p < n; ++p) {
    if (s.is_8bit) {
      if (!s.is_colour) {
        out[p] = s.frame[p];
      } else {
        const int32_t B = s.frame[3 * p], G = s.frame[3 * p + 1], R = s.frame[3 * p + 2];
        // The weights add up to 1000, so three equal channels keep their value and the result
        // stays within 0 to 255. B = 10, G = 20, R = 30 gives 21850 / 1000 = 21.
        out[p] = static_cast<uint8_t>((114 * B + 587 * G + 299 * R) / 1000);
      }
    } else {
      // A depth of 16 keeps the high byte; a depth of 12 shifts by 4, so sample 4095 becomes 255.
      const int32_t shift = s.bit_depth - 8;
      int32_t v;
      if (!s.is_colour) {
        v = static_cast<int32_t>(sample16(s.frame, p)) >> shift;
      } else {
        const int32_t B = static_cast<int32_t>(sample16(s.frame, 3 * p));
        const int32_t G = static_cast<int32_t>(sample16(s.frame, 3 * p + 1));
        const int32_t R = static_cast<int32_t>(sample16(s.frame, 3 * p + 2));
        // The weighted sum is at most 65535 x 1000, which fits 32 bits. The division comes before
        // the shift, and both truncate, so the order is part of the rule.
        v = ((114 * B + 587 * G + 299 * R) / 1000) >> shift;
      }
      out[p] = static_cast<uint8_t>(v & 0xFF);
    }
  }
  return out;
}

// The highest set bit of all samples ORed together is also that of the largest sample, so one pass
// finds the depth. This reads two bytes per sample and so suits 16-bit frames only.
int32_t detect_bit_depth(const State& s) {
  const size_t per_row = static_cast<size_t>(s.frame_width) * (s.is_colour ? 3 : 1);
  uint32_t all = 0;
  for (size_t i = 0; i < per_row * static_cast<size_t>(s.frame_height); ++i) all |= sample16(s.frame, i);
  int32_t length = 1;
  for (int32_t bit = 15; bit >= 0; --bit) {
    if (all & (1u << bit)) {
      length = bit + 1;
      break;
    }
  }
  // With at least 9 bits the shift in frame_to_mono8 is at least 1. A frame whose largest sample
  // is 200 counts as 9 bits and that sample becomes grey 100; an all-black frame also gets 9.
  return length < 9 ? 9 : length;
}

// Needs at least two cells in each direction, because the edge and corner cells read their inner
// neighbour. Pixels beyond the last whole bin are ignored: 1000 columns in bins of 12 give 83
// cells and leave out the last 4 columns.
std::vector<uint8_t> bin_and_smooth_frame(const uint8_t* grey, int32_t width, int32_t height, int32_t bx,
                                          int32_t by) {
  const int32_t cw = width / bx, ch = height / by;
  // 1. Row means of every row, cell column by cell column.
  std::vector<int32_t> row_means(static_cast<size_t>(height) * cw);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t j = 0; j < cw; ++j) {
      int32_t sum = 0;
      for (int32_t k = 0; k < bx; ++k) sum += grey[static_cast<size_t>(r) * width + j * bx + k];
      // Each row mean is truncated before the rows are averaged, which is not the same as one mean
      // over the cell. Rows (0, 1) and (2, 1) give means 0 and 1 and so a cell of 0, where a
      // single mean would give 1.
      row_means[static_cast<size_t>(r) * cw + j] = sum / bx;
    }
  }
  // 2. Cell means of the row means.
  std::vector<int32_t> cells(static_cast<size_t>(ch) * cw);
  for (int32_t i = 0; i < ch; ++i) {
    for (int32_t j = 0; j < cw; ++j) {
      int32_t sum = 0;
      for (int32_t k = 0; k < by; ++k) sum += row_means[static_cast<size_t>(i * by + k) * cw + j];
      cells[static_cast<size_t>(i) * cw + j] = sum / by;
    }
  }
  auto C = [&](int32_t i, int32_t j) { return cells[static_cast<size_t>(i) * cw + j]; };
  // 3. Smoothing: nine weighted cells over 9, with the edge and corner weights.
  std::vector<uint8_t> out(static_cast<size_t>(ch) * cw);
  for (int32_t i = 0; i < ch; ++i) {
    for (int32_t j = 0; j < cw; ++j) {
      const bool top = i == 0, bottom = i == ch - 1, left = j == 0, right = j == cw - 1;
      int32_t s = 0;
      if (!top && !bottom && !left && !right) {
        for (int32_t di = -1; di <= 1; ++di)
          for (int32_t dj = -1; dj <= 1; ++dj) s += C(i + di, j + dj);
      } else if ((top || bottom) && !left && !right) {
        const int32_t edge = top ? 0 : ch - 1, next = top ? 1 : ch - 2;
        // The outer line counts twice, as if it were repeated beyond the frame: 3 x 2 + 3 = 9, so
        // a uniform image stays uniform.
        s = 2 * (C(edge, j - 1) + C(edge, j) + C(edge, j + 1)) + C(next, j - 1) + C(next, j) + C(next, j + 1);
      } else if ((left || right) && !top && !bottom) {
        const int32_t edge = left ? 0 : cw - 1, next = left ? 1 : cw - 2;
        s = 2 * (C(i - 1, edge) + C(i, edge) + C(i + 1, edge)) + C(i - 1, next) + C(i, next) + C(i + 1, next);
      } else {
        const int32_t ni = top ? 1 : ch - 2, nj = left ? 1 : cw - 2;
        // The corner weights 6, 1, 1, 1 also add up to 9, but they differ from repeating the
        // border, which would give 4, 2, 2, 1.
        s = 6 * C(i, j) + C(i, nj) + C(ni, j) + C(ni, nj);
      }
      out[static_cast<size_t>(i) * cw + j] = static_cast<uint8_t>(s / 9);
    }
  }
  return out;
}

// Dark and bright are the truncated means of the five lowest and the five highest pixels, taken
// from a histogram. Lowest pixels 10, 10, 10, 20, 40 give 90 / 5 = 18. The divisor is fixed at 5,
// so the image must hold at least five pixels.
Levels dark_bright_levels(const uint8_t* image, int32_t width, int32_t height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint64_t histogram[256] = {};
  uint64_t sum = 0;
  for (size_t p = 0; p < n; ++p) {
    ++histogram[image[p]];
    sum += image[p];
  }
  Levels levels{};
  uint64_t remaining = 5, weighted = 0;
  for (int32_t v = 0; v <= 255 && remaining > 0; ++v) {
    // A grey level may hold more pixels than are still needed; only the missing ones count.
    const uint64_t take = std::min(histogram[v], remaining);
    weighted += take * static_cast<uint64_t>(v);
    remaining -= take;
  }
  levels.dark = static_cast<uint8_t>(weighted / 5);
  remaining = 5;
  weighted = 0;
  for (int32_t v = 255; v >= 0 && remaining > 0; --v) {
    const uint64_t take = std::min(histogram[v], remaining);
    weighted += take * static_cast<uint64_t>(v);
    remaining -= take;
  }
  levels.bright = static_cast<uint8_t>(weighted / 5);
  levels.sum = as_int32(sum);
  return levels;
}

// Maps dark to 0 and bright to 255 in the table shared by references and searches. The two levels
// act as a key: if they equal those of the last call, the table is taken to be right already.
void build_stretch_table(State& s, uint8_t dark, uint8_t bright) {
  if (dark == s.grey_key_dark && bright == s.grey_key_bright) return;
  s.grey_key_dark = dark;
  s.grey_key_bright = bright;
  const int32_t contrast = static_cast<int32_t>(bright) - static_cast<int32_t>(dark);
  // Below a contrast of 15 the table keeps what it held before, although the key has already been
  // changed.
  if (contrast < 15) return;
  const double scale = 255.0 / contrast;
  // With dark 50 and bright 101 the scale is 5: grey 60 becomes 50, levels under 50 become 0 and
  // levels over 101 become 255.
  for (int32_t i = 0; i < 256; ++i) s.grey_table[i] = clamp_to_grey((i - dark) * scale);
}

void fill_stretch_table(State& s, uint8_t offset, double scale) {
  // Dark 255 with bright 0 is a pair no image of five or more pixels can have. It marks the table
  // as a search's own, so the next build_stretch_table does not mistake it for a reference's
  // table.
  s.grey_key_dark = 255;
  s.grey_key_bright = 0;
  for (int32_t i = 0; i < 256; ++i) s.grey_table[i] = clamp_to_grey((i - offset) * scale);
}

void apply_grey_table(uint8_t* image, int32_t width, int32_t height, const uint8_t* table) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t p = 0; p < n; ++p) image[p] = table[image[p]];
}

// ---- Reference images ----

uint8_t mean5x5(const uint8_t* grey, int32_t width, int32_t height, int64_t c, int64_t r) {
  // Near the border the clamped pixel is counted repeatedly: at the frame's corner, the corner
  // pixel itself supplies 9 of the 25 values.
  int32_t sum = 0;
  for (int64_t dr = -2; dr <= 2; ++dr)
    for (int64_t dc = -2; dc <= 2; ++dc) sum += pixel_clamped(grey, width, height, c + dc, r + dr);
  return static_cast<uint8_t>(sum / 25);
}

int32_t setup_box(State& s, const uint8_t* frame, int32_t width, int32_t height, bool is_8bit, bool is_colour,
                  int32_t x, int32_t y, int32_t w, int32_t h) {
  s.frame = frame;
  s.frame_width = width;
  s.frame_height = height;
  s.is_8bit = is_8bit;
  s.is_colour = is_colour;
  // For 16-bit frames this replaces any depth that select_auto_box detected, so the references and
  // all later measurements use the high byte.
  s.bit_depth = is_8bit ? 8 : 16;
  s.refresh_requested = false;
  s.box_x = x;
  s.box_y = y;
  s.box_w = w;
  s.box_h = h;
  // The fields above are already set on a refusal, but no reference has been built.
  if (frame == nullptr || width < 200 || height < 200) return kFrameTooSmall;
  // One pixel short of the right and bottom edges.
  if (static_cast<int64_t>(s.box_x) + s.box_w >= width)
    s.box_x = static_cast<int32_t>(int64_t{width} - w - 1);
  // With height 240, h = 64 and y = 200, the box moves to 175 and covers rows 175 to 238. A box as
  // tall as the frame lands on -1 and is refused below.
  if (static_cast<int64_t>(s.box_y) + s.box_h >= height)
    s.box_y = static_cast<int32_t>(int64_t{height} - h - 1);
  // A box that cannot be measured is refused before anything is read; so is one whose pixel sums
  // would not fit the 32-bit sums.
  if (s.box_w < 16 || s.box_h < 16 || s.box_x < 0 || s.box_y < 0 ||
      static_cast<int64_t>(s.box_x) + s.box_w > width || static_cast<int64_t>(s.box_y) + s.box_h > height ||
      int64_t{s.box_w} * s.box_h > INT32_MAX / 255)
    return kFrameTooSmall;
  const std::vector<uint8_t> grey = frame_to_mono8(s);
  // Sides of at least 16 keep the bins at 1 or more. The cell count is 16 for multiples of 16 and
  // may reach 31 otherwise: a side of 40 gives bins of 2 and 20 cells.
  s.bin_x = s.box_w / 16;
  s.bin_y = s.box_h / 16;
  s.coarse_cells_x = s.box_w / s.bin_x;
  s.coarse_cells_y = s.box_h / s.bin_y;
  build_coarse_reference(s, s.box_x, s.box_y, grey.data());
  build_fine_reference(s, s.box_x, s.box_y, grey.data());
  return kOk;
}

std::vector<uint8_t> cut_reference(const State& s, int32_t w, int32_t h, int32_t x, int32_t y,
                                   const uint8_t* grey, int32_t bx, int32_t by) {
  const int32_t W = s.frame_width, H = s.frame_height;
  const int32_t cw = w / bx, ch = h / by;
  std::vector<uint8_t> out(static_cast<size_t>(cw) * ch);
  // Boxes with both sides from 16 to 31 have bins of 1, so their coarse reference takes this path
  // as well.
  if (bx == 1 && by == 1) {
    // Full resolution: the 5 x 5 mean around each box pixel.
    for (int32_t i = 0; i < ch; ++i)
      for (int32_t j = 0; j < cw; ++j)
        out[static_cast<size_t>(i) * cw + j] = mean5x5(grey, W, H, int64_t{x} + j, int64_t{y} + i);
    return out;
  }
  // The margin block: one cell more on every side, two-stage cell means.
  const int32_t mw = cw + 2, mh = ch + 2;
  // The extra ring of cells gives the outermost box cells real neighbours for the 3 x 3 mean.
  std::vector<int32_t> margin(static_cast<size_t>(mw) * mh);
  for (int32_t I = 0; I < mh; ++I) {
    for (int32_t J = 0; J < mw; ++J) {
      const int64_t col0 = int64_t{x} - bx + int64_t{J} * bx, row0 = int64_t{y} - by + int64_t{I} * by;
      int32_t sum_of_row_means = 0;
      for (int32_t k = 0; k < by; ++k) {
        int32_t row_sum = 0;
        for (int32_t l = 0; l < bx; ++l) row_sum += pixel_clamped(grey, W, H, col0 + l, row0 + k);
        // Truncating in the same two stages as bin_and_smooth_frame makes a reference cut on the
        // bin grid, away from the frame's border, equal the binned cells of the same place.
        sum_of_row_means += row_sum / bx;
      }
      margin[static_cast<size_t>(I) * mw + J] = sum_of_row_means / by;
    }
  }
  for (int32_t i = 0; i < ch; ++i) {
    for (int32_t j = 0; j < cw; ++j) {
      int32_t sum = 0;
      for (int32_t di = 0; di <= 2; ++di)
        for (int32_t dj = 0; dj <= 2; ++dj) sum += margin[static_cast<size_t>(i + di) * mw + (j + dj)];
      out[static_cast<size_t>(i) * cw + j] = static_cast<uint8_t>(sum / 9);
    }
  }
  return out;
}

void build_coarse_reference(State& s, int32_t x, int32_t y, const uint8_t* grey) {
  s.coarse_ref = cut_reference(s, s.box_w, s.box_h, x, y, grey, s.bin_x, s.bin_y);
  const Levels levels = dark_bright_levels(s.coarse_ref.data(), s.coarse_cells_x, s.coarse_cells_y);
  // The dark level and raw sum must be taken before the stretch, because coarse_search compares
  // them with unstretched windows. coarse_sum is taken after it, as the target for a window's
  // stretched sum.
  s.coarse_dark = levels.dark;
  s.coarse_sum_raw = levels.sum;
  build_stretch_table(s, levels.dark, levels.bright);
  apply_grey_table(s.coarse_ref.data(), s.coarse_cells_x, s.coarse_cells_y, s.grey_table);
  s.coarse_sum = sum_of(s.coarse_ref);
}

void build_fine_reference(State& s, int32_t x, int32_t y, const uint8_t* grey) {
  s.fine_ref = cut_reference(s, s.box_w, s.box_h, x, y, grey, 1, 1);
  const Levels levels = dark_bright_levels(s.fine_ref.data(), s.box_w, s.box_h);
  s.fine_dark = levels.dark;
  s.fine_sum_raw = levels.sum;
  build_stretch_table(s, levels.dark, levels.bright);
  apply_grey_table(s.fine_ref.data(), s.box_w, s.box_h, s.grey_table);
  s.fine_sum = sum_of(s.fine_ref);
  // The limit is half the stretched reference's squared deviation from its own mean, so a box with
  // more contrast tolerates a larger mismatch. With half the pixels of a 16 x 16 box at 0 and half
  // at 200, the mean is 100, the total 2560000 and the limit 1280000.
  const int32_t m = s.fine_sum / (s.box_w * s.box_h);
  uint64_t total = 0;
  for (uint8_t p : s.fine_ref) {
    const int32_t d = m - p;
    total += static_cast<uint32_t>(d * d);
  }
  s.acceptance_limit = total >> 1;
}

// ---- Automatic feature box ----

int32_t select_auto_box(State& s, Box& last_box, const uint8_t* frame, int32_t width, int32_t height,
                        bool is_8bit, bool is_colour) {
  s.frame = frame;
  s.frame_width = width;
  s.frame_height = height;
  s.is_8bit = is_8bit;
  s.is_colour = is_colour;
  s.bit_depth = is_8bit ? 8 : 16;
  // The automatic box asks for 256 pixels each way, more than the 200 of setup_box. A refusal here
  // leaves last_box untouched.
  if (frame == nullptr || width < 256 || height < 256) return kFrameTooSmall;

  // The side is about a fifth of the frame in steps of 16, so it always splits into exactly 16
  // bins. Width 1000 gives 192, width 256 is raised from 48 to 64, and width 8000 is lowered to
  // 512.
  const int32_t box_w = std::clamp(16 * (width / 80), 64, 512);
  const int32_t box_h = std::clamp(16 * (height / 80), 64, 512);
  last_box.w = box_w;
  last_box.h = box_h;
  const int32_t bx = box_w / 16, by = box_h / 16;
  const int32_t nx = width / bx, ny = height / by;
  last_box.x = -1;
  last_box.y = -1;

  // The candidate search uses the bits the frame really fills, so that a 12-bit frame in 16-bit
  // samples keeps its contrast.
  if (!is_8bit) s.bit_depth = detect_bit_depth(s);
  const std::vector<uint8_t> cells = [&] {
    const std::vector<uint8_t> grey = frame_to_mono8(s);
    return bin_and_smooth_frame(grey.data(), width, height, bx, by);
  }();
  auto cell = [&](int32_t c, int32_t r) {
    return static_cast<int32_t>(cells[static_cast<size_t>(r) * nx + c]);
  };

  uint64_t best = 0;
  int32_t win_cx = 0, win_cy = 0;
  // With 80 cell rows the candidates start at rows 10 to 54 and so cover rows 10 to 69, the middle
  // three quarters.
  for (int32_t cy = ny / 8; cy <= (7 * ny) / 8 - 16; ++cy) {
    for (int32_t cx = nx / 8; cx <= (7 * nx) / 8 - 16; ++cx) {
      uint64_t block_sum = 0;
      for (int32_t r = 0; r < 16; ++r)
        for (int32_t c = 0; c < 16; ++c) block_sum += static_cast<uint64_t>(cell(cx + c, cy + r));
      if (block_sum == 0) continue;
      // A candidate's score is its distance to the most similar other block in the frame, so the
      // highest score belongs to the block least likely to be confused with another.
      uint64_t score = std::numeric_limits<uint64_t>::max();
      for (int32_t v = 0; v < ny - 16; ++v) {
        for (int32_t u = 0; u < nx - 16; ++u) {
          if (u == cx && v == cy) continue;
          const uint32_t ssd = block_ssd(cells.data(), nx, cx, cy, u, v);
          score = std::min<uint64_t>(score, ssd);
        }
      }
      // The strict comparison keeps the first of equal candidates in row order. If nothing scores
      // above 0, the winner stays at cell (0, 0).
      if (score > best) {
        best = score;
        win_cx = cx;
        win_cy = cy;
      }
    }
  }
  // Cells become pixels with half a bin added: cell 15 in bins of 4 gives 62.
  last_box.x = bx * win_cx + bx / 2;
  last_box.y = by * win_cy + by / 2;
  // A score of 256 is an average squared difference of 1 per cell over the 256 cells; the best
  // block must exceed it.
  if (best > 256) {
    return setup_box(s, frame, width, height, is_8bit, is_colour, last_box.x, last_box.y, last_box.w,
                     last_box.h);
  }
  return kNoFeature;
}

// ---- Searches and offset ----

Hit coarse_search(State& s, const uint8_t* grey, int32_t bx, int32_t by) {
  const int32_t nx = s.frame_width / bx, ny = s.frame_height / by;
  const std::vector<uint8_t> cells = bin_and_smooth_frame(grey, s.frame_width, s.frame_height, bx, by);
  const int32_t cw = s.coarse_cells_x, ch = s.coarse_cells_y, N = cw * ch;
  const int32_t D = s.coarse_dark;
  uint32_t best = std::numeric_limits<uint32_t>::max();
  Hit hit;
  std::vector<uint8_t> window(static_cast<size_t>(N));
  // With 60 cell rows and a 16-row reference, v runs from 1 to 42, so row 0 and rows 58 and 59 are
  // never part of a window.
  for (int32_t v = 1; v <= ny - ch - 2; ++v) {
    for (int32_t u = 1; u <= nx - cw - 2; ++u) {
      for (int32_t r = 0; r < ch; ++r)
        for (int32_t c = 0; c < cw; ++c)
          window[static_cast<size_t>(r) * cw + c] = cells[static_cast<size_t>(v + r) * nx + (u + c)];
      const Levels levels = dark_bright_levels(window.data(), cw, ch);
      const int32_t sum = levels.sum, wd = levels.dark, wb = levels.bright;
      // The ratio estimates how much brighter the frame is than the one the reference came from;
      // the reference's dark level times this ratio is what a matching window should show.
      const double ratio = static_cast<double>(sum) / static_cast<double>(s.coarse_sum_raw);
      const double t = D * ratio;
      const uint8_t T = expected_dark(t);
      int64_t low = truncate(t * 0.8) - 10;
      if (low < 0) low = 0;
      // D was truncated, so the true mean may lie just under D + 1. For D = 50 and ratio 1 the
      // bounds are 40 - 10 = 30 and 61 + 10 = 71.
      const int64_t high = truncate(((D + 1) * ratio) * 1.2) + 10;
      if (wd < low || wd > high || ratio < 0.5 || ratio > 1.5 || wb - wd < 25) continue;
      // This is the window's total brightness above T, and the gain brings it to the reference's
      // stretched sum: mean 100, T = 50 and N = 256 give 12800, so a coarse_sum of 32768 needs a
      // gain of 2.56. If T exceeds the window's mean, the unsigned result wraps to a huge value
      // and the tiny gain sends every cell to 0.
      const uint32_t denominator = static_cast<uint32_t>(sum) - static_cast<uint32_t>(N) * T;
      const double g = static_cast<double>(s.coarse_sum) / static_cast<double>(denominator);
      fill_stretch_table(s, T, g);
      // Written as a negation so that a NaN gain is skipped too.
      if (!(g > 0)) continue;
      uint32_t score = 0;
      bool dropped = false;
      for (int32_t r = 0; r < ch && !dropped; ++r) {
        for (int32_t c = 0; c < cw; ++c) {
          const int32_t d = s.grey_table[window[static_cast<size_t>(r) * cw + c]] -
                            s.coarse_ref[static_cast<size_t>(r) * cw + c];
          score += static_cast<uint32_t>(d * d);
        }
        // Checked once per row to end hopeless windows early. A score equal to the best is not
        // dropped here but fails the strict test below, so the earlier window stays.
        if (score > best) dropped = true;
      }
      if (!dropped && score < best) {
        best = score;
        hit = Hit{kOk, u, v};
      }
    }
  }
  if (hit.result != kOk) return Hit{};
  return Hit{kOk, bx * hit.x, by * hit.y};
}

// Refines a coarse hit to the pixel by trying the positions from one bin before it to one pixel
// less than one bin after it, each way, against the fine reference.
Hit fine_search(State& s, const uint8_t* grey, int32_t xc, int32_t yc, int32_t box_w, int32_t box_h) {
  const int32_t W = s.frame_width, H = s.frame_height;
  const int32_t bx = box_w / 16, by = box_h / 16;
  const int32_t N = box_w * box_h;
  const int32_t D = s.fine_dark;
  // Coarse hits are multiples of the bin, so one in cell column or row 1 is refused: with bins of
  // 4 it lies at 4, below the smallest allowed 5.
  if (xc < bx + 1 || xc >= W - bx - 1 || yc < by + 1 || yc >= H - by - 1) return Hit{};

  const int32_t rw = box_w + 2 * bx, rh = box_h + 2 * by;
  // The region holds the box plus one bin on each side, smoothed with the same 5 x 5 mean as the
  // fine reference, so that both can be compared pixel by pixel.
  std::vector<uint8_t> region(static_cast<size_t>(rw) * rh);
  for (int32_t r = 0; r < rh; ++r)
    for (int32_t c = 0; c < rw; ++c)
      region[static_cast<size_t>(r) * rw + c] =
          mean5x5(grey, W, H, int64_t{xc} - bx + c, int64_t{yc} - by + r);
  auto R = [&](int32_t r, int32_t c) { return region[static_cast<size_t>(r) * rw + c]; };

  uint32_t best = 0xFF000000u;
  bool found = false;
  int32_t best_du = 0, best_dv = 0;
  for (int32_t dv = 0; dv <= 2 * by - 1; ++dv) {
    for (int32_t du = 0; du <= 2 * bx - 1; ++du) {
      uint64_t sampled = 0;
      for (int32_t i = 0; i < box_h; i += 2)
        for (int32_t j = 0; j < box_w; j += 2) sampled += R(dv + i, du + j);
      // One pixel in four is read, so the factor 4 brings the sum to the scale of fine_sum_raw,
      // which covers the whole box.
      const int32_t sum = as_int32(4 * sampled);
      const double ratio = static_cast<double>(sum) / static_cast<double>(s.fine_sum_raw);
      const uint8_t T = expected_dark(ratio * D);
      const uint32_t denominator = static_cast<uint32_t>(sum) - static_cast<uint32_t>(N) * T;
      const double g = static_cast<double>(s.fine_sum) / static_cast<double>(denominator);
      fill_stretch_table(s, T, g);
      uint32_t score = 0;
      bool dropped = false;
      for (int32_t i = 0; i < box_h && !dropped; i += 2) {
        for (int32_t j = 0; j < box_w; j += 2) {
          const int32_t d = s.grey_table[R(dv + i, du + j)] - s.fine_ref[static_cast<size_t>(i) * box_w + j];
          score += static_cast<uint32_t>(d * d);
        }
        // best is stored for the whole box while score covers a quarter of it, hence the shift. A
        // score that passes is at most best / 4, so multiplying it by 4 below cannot overflow.
        if (score > (best >> 2)) dropped = true;
      }
      if (dropped) continue;
      const uint32_t final_score = 4 * score;
      if (final_score < best) {
        best = final_score;
        found = true;
        best_du = du;
        best_dv = dv;
      }
    }
  }
  // Even the best position is refused if it differs too much from the reference; a score equal to
  // the limit is accepted.
  if (!found || static_cast<uint64_t>(best) > s.acceptance_limit) return Hit{};
  // An offset of one bin means the coarse hit was exact. With xc = 97 and bins of 4, best_du = 7
  // gives 100.
  return Hit{kOk, xc - bx + best_du, yc - by + best_dv};
}

int32_t measure_offset(State& s, const uint8_t* frame, int32_t* dx, int32_t* dy) {
  if (!s.has_references()) return kNoReferences;
  if (frame == nullptr) return kNoMatch;
  // Size and format stay those given at the start, so each new frame must match them.
  s.frame = frame;
  const std::vector<uint8_t> grey = frame_to_mono8(s);
  const Hit coarse = coarse_search(s, grey.data(), s.bin_x, s.bin_y);
  if (coarse.result != kOk) return kNoMatch;
  const Hit fine = fine_search(s, grey.data(), coarse.x, coarse.y, s.box_w, s.box_h);
  if (fine.result != kOk) return fine.result;
  // A request is used up only after both searches succeed, so it outlasts frames without a match.
  // The references are recut where the box was found, but box_x and box_y stay, so offsets still
  // count from the starting position.
  if (s.refresh_requested) {
    s.refresh_requested = false;
    build_coarse_reference(s, fine.x, fine.y, grey.data());
    build_fine_reference(s, fine.x, fine.y, grey.data());
  }
  *dx = fine.x - s.box_x;
  *dy = fine.y - s.box_y;
  return kOk;
}

// ---- The six exports ----

int32_t start_manual_afb(Library& lib, const uint8_t* frame, int32_t width, int32_t height, int32_t is_8bit,
                         int32_t is_colour, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The new state is kept even when setup_box refuses the box, unlike in start_auto_afb, which
  // drops it on failure.
  lib.state.reset();
  lib.state = std::make_unique<State>();
  return setup_box(*lib.state, frame, width, height, is_8bit != 0, is_colour != 0, x, y, w, h);
}

int32_t start_auto_afb(Library& lib, const uint8_t* frame, int32_t width, int32_t height, int32_t is_8bit,
                       int32_t is_colour) {
  lib.state.reset();
  lib.state = std::make_unique<State>();
  const int32_t result =
      select_auto_box(*lib.state, lib.last_auto_box, frame, width, height, is_8bit != 0, is_colour != 0);
  // After a failed start the other calls behave as if nothing was started, but last_auto_box still
  // holds the box that was considered.
  if (result != kOk) lib.state.reset();
  return result;
}

int32_t get_afb_details(const Library& lib, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  // Without a state the outputs are left unwritten; otherwise a null pointer skips just that
  // value.
  if (!lib.state) return kNotStarted;
  if (x) *x = lib.last_auto_box.x;
  if (y) *y = lib.last_auto_box.y;
  if (w) *w = lib.last_auto_box.w;
  if (h) *h = lib.last_auto_box.h;
  return kOk;
}

// Only sets a flag: the next successful measure_offset does the work. Without a state the request
// is lost.
void afb_data_update_request(Library& lib) {
  if (lib.state) lib.state->refresh_requested = true;
}

// Measures into local values, so either output may be null and both read 0 after any failure.
int32_t get_offset(Library& lib, const uint8_t* frame, int32_t* dx, int32_t* dy) {
  int32_t ox = 0, oy = 0;
  int32_t result = kNotStarted;
  if (lib.state) {
    result = measure_offset(*lib.state, frame, &ox, &oy);
    if (result != kOk) ox = oy = 0;
  }
  if (dx) *dx = ox;
  if (dy) *dy = oy;
  return result;
}

// May be called repeatedly or before any start. last_auto_box is left as it is.
int32_t stop(Library& lib) {
  lib.state.reset();
  return kOk;
}

}  // namespace guide_reference
