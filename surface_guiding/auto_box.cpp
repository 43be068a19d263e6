// The automatic choice of the feature box: the block of the binned frame least like any shifted copy.
#include "guide_internal.h"

namespace {

int32_t auto_box_side(int32_t frame_side) {
  int32_t side = 16 * (frame_side / 80);
  if (side < 64) side = 64;
  if (side > 512) side = 512;
  return side;
}

}  // namespace

uint64_t auto_box_search_cells(const uint8_t* cells, int32_t nx, int32_t ny, int32_t* cx_out,
                               int32_t* cy_out) {
  uint64_t best = 0;
  int32_t win_x = 0, win_y = 0;
  const int32_t last_u = nx - 16, last_v = ny - 16;  // comparison positions lie below these
  for (int32_t cy = ny / 8; cy <= (7 * ny) / 8 - 16; ++cy) {
    for (int32_t cx = nx / 8; cx <= (7 * nx) / 8 - 16; ++cx) {
      const uint8_t* block = cells + static_cast<size_t>(cy) * nx + cx;
      uint32_t total = 0;
      for (int32_t i = 0; i < 16; ++i)
        for (int32_t j = 0; j < 16; ++j) total += block[static_cast<size_t>(i) * nx + j];
      if (total == 0) continue;
      uint64_t low = UINT64_MAX;
      for (int32_t v = 0; v < last_v && low > best; ++v) {
        for (int32_t u = 0; u < last_u && low > best; ++u) {
          if (u == cx && v == cy) continue;
          const uint8_t* other = cells + static_cast<size_t>(v) * nx + u;
          uint64_t ssd = 0;
          for (int32_t i = 0; i < 16; ++i)
            for (int32_t j = 0; j < 16; ++j) {
              const int32_t d = static_cast<int32_t>(block[static_cast<size_t>(i) * nx + j]) -
                                other[static_cast<size_t>(i) * nx + j];
              ssd += static_cast<uint32_t>(d * d);
            }
          if (ssd < low) low = ssd;
        }
      }
      // A candidate that stopped early scored at most the best so far and cannot win.
      if (low > best) {
        best = low;
        win_x = cx;
        win_y = cy;
      }
    }
  }
  *cx_out = win_x;
  *cy_out = win_y;
  return best;
}

int32_t select_auto_box(GuideState* s, const GuideFrame* frame, int32_t width, int32_t height, bool is_8bit,
                        bool is_colour) {
  s->frame = frame;
  s->frame_width = width;
  s->frame_height = height;
  s->is_8bit = is_8bit;
  s->is_colour = is_colour;
  s->bit_depth = is_8bit ? 8 : 16;
  if (!frame || width < 256 || height < 256) return GUIDE_FRAME_TOO_SMALL;

  const int32_t box_w = auto_box_side(width), box_h = auto_box_side(height);
  last_auto_box.w = box_w;
  last_auto_box.h = box_h;
  const int32_t bx = box_w / 16, by = box_h / 16;
  const int32_t nx = width / bx, ny = height / by;
  last_auto_box.x = -1;
  last_auto_box.y = -1;
  // The search sees the significant bits of the frame; the references later take the plain conversion.
  if (!is_8bit) s->bit_depth = detect_bit_depth(s);

  GuideScratch& m = s->scratch;
  if (!reserve_buffer(&m.grey, &m.grey_size, static_cast<size_t>(width) * static_cast<size_t>(height)) ||
      !reserve_buffer(&m.cells, &m.cells_size, static_cast<size_t>(nx) * static_cast<size_t>(ny)))
    return GUIDE_FRAME_TOO_SMALL;
  frame_to_mono8(s, m.grey);
  if (!bin_and_smooth_frame(m.grey, width, height, m.cells, bx, by)) return GUIDE_FRAME_TOO_SMALL;
  int32_t win_x = 0, win_y = 0;
  const uint64_t best = auto_box_search_cells(m.cells, nx, ny, &win_x, &win_y);
  last_auto_box.x = bx * win_x + bx / 2;
  last_auto_box.y = by * win_y + by / 2;
  if (best <= 256) return GUIDE_NO_FEATURE;
  return setup_box(s, frame, width, height, is_8bit, is_colour, last_auto_box.x, last_auto_box.y, box_w,
                   box_h);
}
