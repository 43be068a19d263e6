// The per-frame measurement: coarse search on the binned frame, fine search around its hit, refresh.
#include "guide_internal.h"

int32_t coarse_search_cells(GuideState* s, const uint8_t* cells, int32_t nx, int32_t ny, int32_t* hit_u,
                            int32_t* hit_v) {
  const int32_t cw = s->coarse_cells_x, ch = s->coarse_cells_y;
  const uint32_t n = static_cast<uint32_t>(cw) * static_cast<uint32_t>(ch);
  const int32_t dark = s->coarse_dark;
  const uint8_t* ref = s->coarse_ref;
  uint64_t best = UINT32_MAX;
  bool hit = false;
  int32_t hu = 0, hv = 0;
  for (int32_t v = 1; v <= ny - ch - 2; ++v) {
    for (int32_t u = 1; u <= nx - cw - 2; ++u) {
      const uint8_t* window = cells + static_cast<size_t>(v) * nx + u;
      uint32_t histogram[256] = {};
      uint32_t sum = 0;
      for (int32_t i = 0; i < ch; ++i)
        for (int32_t j = 0; j < cw; ++j) {
          const uint8_t c = window[static_cast<size_t>(i) * nx + j];
          ++histogram[c];
          sum += c;
        }
      int32_t wd = 0, wb = 0;
      {
        uint32_t remaining = 5, weighted = 0;
        for (int32_t k = 0; k < 256 && remaining; ++k) {
          const uint32_t take = histogram[k] < remaining ? histogram[k] : remaining;
          weighted += take * static_cast<uint32_t>(k);
          remaining -= take;
        }
        wd = static_cast<int32_t>(weighted / 5);
        remaining = 5;
        weighted = 0;
        for (int32_t k = 255; k >= 0 && remaining; --k) {
          const uint32_t take = histogram[k] < remaining ? histogram[k] : remaining;
          weighted += take * static_cast<uint32_t>(k);
          remaining -= take;
        }
        wb = static_cast<int32_t>(weighted / 5);
      }
      const double ratio = static_cast<double>(sum) / static_cast<double>(s->coarse_sum_raw);
      // The ratio and contrast tests first: they also keep the products below finite.
      if (wb - wd < 25 || !(ratio >= 0.5 && ratio <= 1.5)) continue;
      const double t = dark * ratio;
      int32_t low = static_cast<int32_t>(t * 0.8) - 10;
      if (low < 0) low = 0;
      const int32_t high = static_cast<int32_t>(((dark + 1) * ratio) * 1.2) + 10;
      if (wd < low || wd > high) continue;
      const uint8_t level = truncate_level(t);
      const uint32_t denominator = sum - n * level;
      const double gain = static_cast<double>(s->coarse_sum) / static_cast<double>(denominator);
      fill_stretch_table(s, level, gain);
      if (!(gain > 0.0)) continue;
      const uint8_t* map = s->grey_table;
      uint64_t score = 0;
      bool dropped = false;
      for (int32_t i = 0; i < ch && !dropped; ++i) {
        const uint8_t* row = window + static_cast<size_t>(i) * nx;
        const uint8_t* r = ref + static_cast<size_t>(i) * cw;
        for (int32_t j = 0; j < cw; ++j) {
          const int32_t d = static_cast<int32_t>(map[row[j]]) - r[j];
          score += static_cast<uint32_t>(d * d);
        }
        dropped = score > best;
      }
      if (!dropped && score < best) {
        best = score;
        hit = true;
        hu = u;
        hv = v;
      }
    }
  }
  if (!hit) return GUIDE_NO_MATCH;
  *hit_u = hu;
  *hit_v = hv;
  return GUIDE_OK;
}

int32_t coarse_search(GuideState* s, const uint8_t* grey, int32_t bx, int32_t by, int32_t* xc, int32_t* yc) {
  if (bx < 1 || by < 1) return GUIDE_NO_MATCH;
  const int32_t nx = s->frame_width / bx, ny = s->frame_height / by;
  GuideScratch& m = s->scratch;
  if (!reserve_buffer(&m.cells, &m.cells_size, static_cast<size_t>(nx) * static_cast<size_t>(ny)) ||
      !bin_and_smooth_frame(grey, s->frame_width, s->frame_height, m.cells, bx, by))
    return GUIDE_NO_MATCH;
  int32_t u = 0, v = 0;
  if (coarse_search_cells(s, m.cells, nx, ny, &u, &v) != GUIDE_OK) return GUIDE_NO_MATCH;
  *xc = bx * u;
  *yc = by * v;
  return GUIDE_OK;
}

int32_t fine_search(GuideState* s, const uint8_t* grey, int32_t xc, int32_t yc, int32_t box_w, int32_t box_h,
                    int32_t* xf, int32_t* yf) {
  const int32_t bx = box_w / 16, by = box_h / 16;
  const int32_t width = s->frame_width, height = s->frame_height;
  if (bx < 1 || by < 1) return GUIDE_NO_MATCH;
  if (xc < bx + 1 || static_cast<int64_t>(xc) >= static_cast<int64_t>(width) - bx - 1 || yc < by + 1 ||
      static_cast<int64_t>(yc) >= static_cast<int64_t>(height) - by - 1)
    return GUIDE_NO_MATCH;
  const int32_t rw = box_w + 2 * bx, rh = box_h + 2 * by;
  GuideScratch& m = s->scratch;
  if (!reserve_buffer(&m.region, &m.region_size, static_cast<size_t>(rw) * static_cast<size_t>(rh)))
    return GUIDE_NO_MATCH;
  uint8_t* region = m.region;
  for (int32_t r = 0; r < rh; ++r)
    for (int32_t c = 0; c < rw; ++c)
      region[static_cast<size_t>(r) * rw + c] = mean5x5_clamped(
          grey, width, height, static_cast<int64_t>(xc) - bx + c, static_cast<int64_t>(yc) - by + r);

  const uint32_t n = static_cast<uint32_t>(box_w) * static_cast<uint32_t>(box_h);
  const int32_t dark = s->fine_dark;
  const uint8_t* ref = s->fine_ref;
  uint64_t best = 0xFF000000u;
  bool found = false;
  int32_t fu = 0, fv = 0;
  for (int32_t dv = 0; dv < 2 * by; ++dv) {
    for (int32_t du = 0; du < 2 * bx; ++du) {
      const uint8_t* base = region + static_cast<size_t>(dv) * rw + du;
      uint32_t sampled = 0;
      for (int32_t i = 0; i < box_h; i += 2)
        for (int32_t j = 0; j < box_w; j += 2) sampled += base[static_cast<size_t>(i) * rw + j];
      const uint32_t sum = 4u * sampled;
      const double ratio = static_cast<double>(sum) / static_cast<double>(s->fine_sum_raw);
      const uint8_t level = truncate_level(ratio * dark);
      const uint32_t denominator = sum - n * level;
      const double gain = static_cast<double>(s->fine_sum) / static_cast<double>(denominator);
      fill_stretch_table(s, level, gain);
      const uint8_t* map = s->grey_table;
      const uint64_t quarter = best >> 2;
      uint64_t score = 0;
      bool dropped = false;
      for (int32_t i = 0; i < box_h && !dropped; i += 2) {
        const uint8_t* row = base + static_cast<size_t>(i) * rw;
        const uint8_t* r = ref + static_cast<size_t>(i) * box_w;
        for (int32_t j = 0; j < box_w; j += 2) {
          const int32_t d = static_cast<int32_t>(map[row[j]]) - r[j];
          score += static_cast<uint32_t>(d * d);
        }
        dropped = score > quarter;
      }
      if (dropped) continue;
      const uint64_t final_score = 4 * score;
      if (final_score < best) {
        best = final_score;
        found = true;
        fu = du;
        fv = dv;
      }
    }
  }
  if (!found || best > s->acceptance_limit) return GUIDE_NO_MATCH;
  *xf = xc - bx + fu;
  *yf = yc - by + fv;
  return GUIDE_OK;
}

int32_t measure_offset(GuideState* s, const GuideFrame* frame, int32_t* dx, int32_t* dy) {
  if (!s->coarse_ref || !s->fine_ref) return GUIDE_NO_REFERENCES;
  if (!frame) return GUIDE_NO_MATCH;
  s->frame = frame;
  GuideScratch& m = s->scratch;
  if (!reserve_buffer(&m.grey, &m.grey_size,
                      static_cast<size_t>(s->frame_width) * static_cast<size_t>(s->frame_height)))
    return GUIDE_NO_MATCH;
  frame_to_mono8(s, m.grey);
  int32_t xc = 0, yc = 0, xf = 0, yf = 0;
  if (coarse_search(s, m.grey, s->bin_x, s->bin_y, &xc, &yc) != GUIDE_OK) return GUIDE_NO_MATCH;
  const int32_t result = fine_search(s, m.grey, xc, yc, s->box_w, s->box_h, &xf, &yf);
  if (result != GUIDE_OK) return result;
  if (s->refresh_requested) {
    s->refresh_requested = false;
    // Same sizes as before, so both builders reuse their buffers and cannot fail here.
    build_coarse_reference(s, xf, yf, m.grey);
    build_fine_reference(s, xf, yf, m.grey);
  }
  *dx = xf - s->box_x;
  *dy = yf - s->box_y;
  return GUIDE_OK;
}
