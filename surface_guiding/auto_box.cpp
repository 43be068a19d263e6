// The automatic choice of the feature box: the block of the binned frame least like any shifted copy.
#include <emmintrin.h>

#include "guide_internal.h"

namespace {

int32_t auto_box_side(int32_t frame_side) {
  int32_t side = 16 * (frame_side / 80);
  if (side < 64) side = 64;
  if (side > 512) side = 512;
  return side;
}

}  // namespace

namespace {

// Sum of squared differences of two 16 x 16 blocks of cells (rows nx apart); stops once it
// reaches `limit`, returning something at or above it.
inline uint64_t block_ssd(const uint8_t* a, const uint8_t* b, size_t nx, uint64_t limit) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t total = 0;
  for (int32_t i = 0; i < 16; i += 4) {
    __m128i acc = zero;
    for (int32_t k = 0; k < 4; ++k) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + (i + k) * nx));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + (i + k) * nx));
      const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
      const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
      acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
    }
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 8));
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 4));
    total += static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
    if (total >= limit) return total;
  }
  return total;
}

// The plain loop, for when the block sums cannot be held.
uint64_t search_cells_plain(const uint8_t* cells, int32_t nx, int32_t ny, int32_t* cx_out, int32_t* cy_out) {
  uint64_t best = 0;
  int32_t win_x = 0, win_y = 0;
  const size_t stride = static_cast<size_t>(nx);
  for (int32_t cy = ny / 8; cy <= (7 * ny) / 8 - 16; ++cy) {
    for (int32_t cx = nx / 8; cx <= (7 * nx) / 8 - 16; ++cx) {
      const uint8_t* block = cells + static_cast<size_t>(cy) * stride + cx;
      uint32_t total = 0;
      for (int32_t i = 0; i < 16; ++i)
        for (int32_t j = 0; j < 16; ++j) total += block[static_cast<size_t>(i) * stride + j];
      if (total == 0) continue;
      uint64_t low = UINT64_MAX;
      for (int32_t v = 0; v < ny - 16 && low > best; ++v)
        for (int32_t u = 0; u < nx - 16 && low > best; ++u)
          if (u != cx || v != cy) {
            const uint64_t d = block_ssd(block, cells + static_cast<size_t>(v) * stride + u, stride, low);
            if (d < low) low = d;
          }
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

}  // namespace

uint64_t auto_box_search_cells(const uint8_t* cells, int32_t nx, int32_t ny, int32_t* cx_out,
                               int32_t* cy_out) {
  const int32_t pu = nx - 16, pv = ny - 16;  // comparison positions: u < pu, v < pv
  if (pu < 1 || pv < 1) {
    *cx_out = *cy_out = 0;
    return 0;
  }
  // Sums of every 16 x 16 block: a candidate of sum 0 is skipped, and two blocks whose sums differ
  // by D have an SSD of at least D^2 / 256, so most positions need no SSD at all.
  const size_t bw = static_cast<size_t>(pu) + 1, bh = static_cast<size_t>(pv) + 1;
  uint32_t* sums = static_cast<uint32_t*>(malloc(bw * bh * sizeof(uint32_t)));
  uint32_t* column = static_cast<uint32_t*>(malloc(static_cast<size_t>(nx) * sizeof(uint32_t)));
  if (!sums || !column) {
    free(sums);
    free(column);
    return search_cells_plain(cells, nx, ny, cx_out, cy_out);
  }
  const size_t stride = static_cast<size_t>(nx);
  for (int32_t u = 0; u < nx; ++u) {
    uint32_t c = 0;
    for (int32_t i = 0; i < 16; ++i) c += cells[static_cast<size_t>(i) * stride + u];
    column[u] = c;
  }
  for (size_t v = 0; v < bh; ++v) {
    if (v > 0)
      for (int32_t u = 0; u < nx; ++u)
        column[u] += static_cast<uint32_t>(cells[(v + 15) * stride + u]) - cells[(v - 1) * stride + u];
    uint32_t run = 0;
    for (int32_t u = 0; u < 16; ++u) run += column[u];
    sums[v * bw] = run;
    for (size_t u = 1; u < bw; ++u) {
      run += column[u + 15] - column[u - 1];
      sums[v * bw + u] = run;
    }
  }
  free(column);

  uint64_t best = 0;
  int32_t win_x = 0, win_y = 0;
  // Positions near the candidate come first: a smooth image is most like itself shifted by a
  // cell or two, so a candidate that cannot win usually shows it within the first few blocks.
  constexpr int32_t kNear = 3;
  for (int32_t cy = ny / 8; cy <= (7 * ny) / 8 - 16; ++cy) {
    for (int32_t cx = nx / 8; cx <= (7 * nx) / 8 - 16; ++cx) {
      const uint32_t own = sums[static_cast<size_t>(cy) * bw + cx];
      if (own == 0) continue;
      const uint8_t* block = cells + static_cast<size_t>(cy) * stride + cx;
      uint64_t low = UINT64_MAX;
      auto compare = [&](int32_t u, int32_t v) {
        if (low != UINT64_MAX) {
          const int64_t d = static_cast<int64_t>(own) - sums[static_cast<size_t>(v) * bw + u];
          if (static_cast<uint64_t>(d * d) >= 256 * low) return;
        }
        const uint64_t ssd = block_ssd(block, cells + static_cast<size_t>(v) * stride + u, stride, low);
        if (ssd < low) low = ssd;
      };
      for (int32_t r = 1; r <= kNear && low > best; ++r)
        for (int32_t dv = -r; dv <= r && low > best; ++dv)
          for (int32_t du = -r; du <= r && low > best; ++du) {
            if (dv != -r && dv != r && du != -r && du != r) continue;  // the ring of distance r only
            const int32_t u = cx + du, v = cy + dv;
            if (u >= 0 && u < pu && v >= 0 && v < pv) compare(u, v);
          }
      for (int32_t v = 0; v < pv && low > best; ++v)
        for (int32_t u = 0; u < pu && low > best; ++u) {
          const int32_t du = u - cx, dv = v - cy;
          if (du >= -kNear && du <= kNear && dv >= -kNear && dv <= kNear) continue;  // done above, or its own
          compare(u, v);
        }
      // A candidate that stopped early scored at most the best so far and cannot win.
      if (low > best) {
        best = low;
        win_x = cx;
        win_y = cy;
      }
    }
  }
  free(sums);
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
  const uint8_t* grey = grey_for_frame(s);
  if (!grey || !reserve_buffer(&m.cells, &m.cells_size, static_cast<size_t>(nx) * static_cast<size_t>(ny)) ||
      !bin_and_smooth_frame(grey, width, height, m.cells, bx, by))
    return GUIDE_FRAME_TOO_SMALL;
  int32_t win_x = 0, win_y = 0;
  const uint64_t best = auto_box_search_cells(m.cells, nx, ny, &win_x, &win_y);
  last_auto_box.x = bx * win_x + bx / 2;
  last_auto_box.y = by * win_y + by / 2;
  if (best <= 256) return GUIDE_NO_FEATURE;
  return setup_box(s, frame, width, height, is_8bit, is_colour, last_auto_box.x, last_auto_box.y, box_w,
                   box_h);
}
