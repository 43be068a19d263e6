// The feature box's set-up and its coarse (binned) and fine (full-resolution) reference images.
#include <string.h>

#include "guide_internal.h"

namespace {

// Largest box whose pixel sums still fit the state's signed 32-bit fields (255 per pixel).
constexpr int64_t kMaxBoxPixels = INT32_MAX / 255;

// A reference buffer of `count` bytes; the old one is kept when it already has that size.
bool replace_reference(uint8_t** ref, size_t* size, size_t count) {
  if (*ref && *size == count) return true;
  free(*ref);
  *ref = static_cast<uint8_t*>(malloc(count ? count : 1));
  *size = *ref ? count : 0;
  return *ref != nullptr;
}

void drop_references(GuideState* s) {
  free(s->coarse_ref);
  free(s->fine_ref);
  s->coarse_ref = nullptr;
  s->fine_ref = nullptr;
  s->scratch.coarse_ref_size = 0;
  s->scratch.fine_ref_size = 0;
}

// Levels, stretch and stretched sum of a freshly cut reference. A low-contrast reference goes
// through the map as it stands: the identity in a new state, else the table last written.
GreyLevels stretch_reference(GuideState* s, uint8_t* ref, int32_t w, int32_t h, int32_t* stretched_sum) {
  const GreyLevels levels = dark_bright_levels(ref, w, h);
  build_stretch_table(s, levels.dark, levels.bright);
  apply_grey_table(ref, w, h, s->grey_table);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += ref[i];
  *stretched_sum = static_cast<int32_t>(sum);
  return levels;
}

// Margin-block cell (I, J) of a cut at corner (x, y): the two-stage mean of its bx x by pixels,
// the block starting one cell before the box.
uint8_t margin_cell(const uint8_t* grey, int32_t width, int32_t height, int64_t x, int64_t y, int32_t bx,
                    int32_t by, int32_t I, int32_t J) {
  const int64_t top = y - by + static_cast<int64_t>(I) * by;
  const int64_t left = x - bx + static_cast<int64_t>(J) * bx;
  const bool inside = left >= 0 && left + bx <= width;
  uint32_t rows = 0;
  for (int32_t rr = 0; rr < by; ++rr) {
    const uint8_t* row =
        grey + static_cast<size_t>(clamp_index(top + rr, height)) * static_cast<size_t>(width);
    uint32_t sum = 0;
    if (inside) {
      const uint8_t* p = row + left;
      for (int32_t k = 0; k < bx; ++k) sum += p[k];
    } else {
      for (int32_t k = 0; k < bx; ++k) sum += row[clamp_index(left + k, width)];
    }
    rows += sum / static_cast<uint32_t>(bx);
  }
  return static_cast<uint8_t>(rows / static_cast<uint32_t>(by));
}

}  // namespace

void cut_reference(const GuideState* s, int32_t w, int32_t h, int32_t x, int32_t y, const uint8_t* grey,
                   int32_t bx, int32_t by, uint8_t* out) {
  const int32_t width = s->frame_width, height = s->frame_height;
  if (bx == 1 && by == 1) {
    mean5x5_block(grey, width, height, x, y, w, h, out, static_cast<size_t>(w));
    return;
  }
  const int32_t cw = w / bx, ch = h / by;
  const int32_t bw = cw + 2, bh = ch + 2;
  uint8_t block[33 * 33];
  const bool held = static_cast<int64_t>(bw) * bh <= static_cast<int64_t>(sizeof(block));
  if (held)
    for (int32_t I = 0; I < bh; ++I)
      for (int32_t J = 0; J < bw; ++J)
        block[I * bw + J] = margin_cell(grey, width, height, x, y, bx, by, I, J);
  for (int32_t i = 0; i < ch; ++i) {
    for (int32_t j = 0; j < cw; ++j) {
      uint32_t sum = 0;
      for (int32_t di = 0; di < 3; ++di)
        for (int32_t dj = 0; dj < 3; ++dj)
          sum += held ? block[(i + di) * bw + j + dj]
                      : margin_cell(grey, width, height, x, y, bx, by, i + di, j + dj);
      out[static_cast<size_t>(i) * cw + j] = static_cast<uint8_t>(sum / 9);
    }
  }
}

bool build_coarse_reference(GuideState* s, int32_t x, int32_t y, const uint8_t* grey) {
  const int32_t cw = s->coarse_cells_x, ch = s->coarse_cells_y;
  if (!replace_reference(&s->coarse_ref, &s->scratch.coarse_ref_size,
                         static_cast<size_t>(cw) * static_cast<size_t>(ch)))
    return false;
  cut_reference(s, s->box_w, s->box_h, x, y, grey, s->bin_x, s->bin_y, s->coarse_ref);
  const GreyLevels levels = stretch_reference(s, s->coarse_ref, cw, ch, &s->coarse_sum);
  s->coarse_dark = levels.dark;
  s->coarse_sum_raw = levels.sum;
  return true;
}

bool build_fine_reference(GuideState* s, int32_t x, int32_t y, const uint8_t* grey) {
  const int32_t w = s->box_w, h = s->box_h;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (!replace_reference(&s->fine_ref, &s->scratch.fine_ref_size, n)) return false;
  cut_reference(s, w, h, x, y, grey, 1, 1, s->fine_ref);
  const GreyLevels levels = stretch_reference(s, s->fine_ref, w, h, &s->fine_sum);
  s->fine_dark = levels.dark;
  s->fine_sum_raw = levels.sum;
  // Half the spread of the stretched reference around its mean: the worst score still a match.
  const int32_t m = n ? static_cast<int32_t>(static_cast<int64_t>(s->fine_sum) / static_cast<int64_t>(n)) : 0;
  uint64_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t d = m - s->fine_ref[i];
    total += static_cast<uint32_t>(d * d);
  }
  s->acceptance_limit = total >> 1;
  return true;
}

const uint8_t* grey_for_frame(GuideState* s) {
  if (s->is_8bit && !s->is_colour) return s->frame;
  GuideScratch& m = s->scratch;
  if (!reserve_buffer(&m.grey, &m.grey_size,
                      static_cast<size_t>(s->frame_width) * static_cast<size_t>(s->frame_height)))
    return nullptr;
  frame_to_mono8(s, m.grey);
  return m.grey;
}

bool reserve_measure_buffers(GuideState* s) {
  GuideScratch& m = s->scratch;
  const int32_t nx = s->frame_width / s->bin_x, ny = s->frame_height / s->bin_y;
  const int32_t rw = s->box_w + 2 * s->bin_x, rh = s->box_h + 2 * s->bin_y;
  const size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  const size_t region = static_cast<size_t>(rw) * static_cast<size_t>(rh);
  const size_t integral = static_cast<size_t>(nx + 1) * static_cast<size_t>(ny + 1);
  const size_t sampled = static_cast<size_t>((s->box_w + 1) / 2) * static_cast<size_t>((s->box_h + 1) / 2);
  if (!(s->is_8bit && !s->is_colour) &&
      !reserve_buffer(&m.grey, &m.grey_size,
                      static_cast<size_t>(s->frame_width) * static_cast<size_t>(s->frame_height)))
    return false;
  return reserve_buffer(&m.cells, &m.cells_size, cells) &&
         reserve_buffer(&m.region, &m.region_size, region) &&
         reserve_buffer(&m.sums, &m.sums_size, region > integral ? region : integral) &&
         reserve_buffer(&m.sampled, &m.sampled_size, sampled) && reserve_bin_workspace(nx) &&
         reserve_mean_workspace(rw);
}

int32_t setup_box(GuideState* s, const GuideFrame* frame, int32_t width, int32_t height, bool is_8bit,
                  bool is_colour, int32_t x, int32_t y, int32_t w, int32_t h) {
  s->frame = frame;
  s->frame_width = width;
  s->frame_height = height;
  s->is_8bit = is_8bit;
  s->is_colour = is_colour;
  s->bit_depth = is_8bit ? 8 : 16;
  s->refresh_requested = false;
  s->box_x = x;
  s->box_y = y;
  s->box_w = w;
  s->box_h = h;
  drop_references(s);
  if (!frame || width < 200 || height < 200) return GUIDE_FRAME_TOO_SMALL;
  // Boxes that cannot be measured are refused before anything is read: they would divide by a
  // zero bin factor, read outside the frame or overflow the sums.
  const int64_t moved_x = static_cast<int64_t>(x) + w >= width ? static_cast<int64_t>(width) - w - 1 : x;
  const int64_t moved_y = static_cast<int64_t>(y) + h >= height ? static_cast<int64_t>(height) - h - 1 : y;
  // A box of negative size can move past the 32-bit range; it stays as given and is refused.
  if (moved_x > INT32_MAX || moved_y > INT32_MAX) return GUIDE_FRAME_TOO_SMALL;
  s->box_x = static_cast<int32_t>(moved_x);
  s->box_y = static_cast<int32_t>(moved_y);
  if (moved_x < 0 || moved_y < 0) return GUIDE_FRAME_TOO_SMALL;
  if (w < 16 || h < 16 || static_cast<int64_t>(s->box_x) + w > width ||
      static_cast<int64_t>(s->box_y) + h > height || static_cast<int64_t>(w) * h > kMaxBoxPixels)
    return GUIDE_FRAME_TOO_SMALL;

  s->bin_x = w / 16;
  s->bin_y = h / 16;
  s->coarse_cells_x = w / s->bin_x;
  s->coarse_cells_y = h / s->bin_y;
  // Everything a measurement needs is sized now, so that no frame allocates.
  if (!reserve_measure_buffers(s)) return GUIDE_FRAME_TOO_SMALL;
  const uint8_t* grey = grey_for_frame(s);
  if (!grey || !build_coarse_reference(s, s->box_x, s->box_y, grey) ||
      !build_fine_reference(s, s->box_x, s->box_y, grey)) {
    drop_references(s);
    return GUIDE_FRAME_TOO_SMALL;
  }
  s->scratch.guess_u = s->box_x / s->bin_x;
  s->scratch.guess_v = s->box_y / s->bin_y;
  return GUIDE_OK;
}
