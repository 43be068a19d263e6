// The per-frame measurement: coarse search on the binned frame, fine search around its hit, refresh.
//
// Both searches keep the first window (in their visiting order) of lowest score among those that
// pass their tests. A window is dropped as soon as its score can no longer beat the best so far,
// so that result does not depend on the order in which windows are scored: each search scores the
// most likely window first (the last hit, the coarse hit), which makes the best small at once, and
// then drops most windows after a few cells. Ties go to the window met first in the plain order.
#include <emmintrin.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "guide_internal.h"

namespace {

// Pairs of reference pixels: the darkest with the brightest, the second darkest with the second
// brightest and so on, then neighbouring pixels of the most different values. The map of a search
// is monotone, so wherever a window is at least as bright at the darker pixel of a pair as at its
// brighter one, the pair costs the score at least (difference of the two reference values)^2 / 2:
// a lower bound that needs no map at all. No pixel belongs to two pairs.
constexpr int32_t kMaxPairs = 48;

struct PairBound {
  int32_t count;
  size_t dark_at[kMaxPairs];  // offsets of the pixels within a window
  size_t bright_at[kMaxPairs];
  uint32_t cost[kMaxPairs];
  uint8_t dark_value[kMaxPairs];  // the reference values at those pixels
  uint8_t bright_value[kMaxPairs];
};

struct PairCandidate {
  int32_t lo, hi;
  int32_t difference;
};

void add_pair(const uint8_t* ref, int32_t lo, int32_t hi, int32_t cols, size_t row_step, size_t col_step,
              PairBound* p) {
  const uint32_t d = static_cast<uint32_t>(ref[hi] - ref[lo]);
  p->dark_at[p->count] =
      static_cast<size_t>(lo / cols) * row_step + static_cast<size_t>(lo % cols) * col_step;
  p->bright_at[p->count] =
      static_cast<size_t>(hi / cols) * row_step + static_cast<size_t>(hi % cols) * col_step;
  p->cost[p->count] = d * d / 2;
  p->dark_value[p->count] = ref[lo];
  p->bright_value[p->count] = ref[hi];
  ++p->count;
}

// ref: rows x cols reference values; pixel (a, b) lies at a x row_step + b x col_step in a window.
// `neighbours`: add the neighbour pairs too (worth it where many windows are scored).
void build_pairs(const uint8_t* ref, int32_t rows, int32_t cols, size_t row_step, size_t col_step,
                 bool neighbours, PairBound* p) {
  p->count = 0;
  const int32_t n = rows * cols;
  uint32_t histogram[256] = {};
  for (int32_t i = 0; i < n; ++i) ++histogram[ref[i]];
  // The 16 darkest and 16 brightest pixels by value, found through the histogram.
  int32_t dark_limit = 0, bright_limit = 255;
  for (uint32_t taken = 0; dark_limit < 255 && taken + histogram[dark_limit] < 16; ++dark_limit)
    taken += histogram[dark_limit];
  for (uint32_t taken = 0; bright_limit > 0 && taken + histogram[bright_limit] < 16; --bright_limit)
    taken += histogram[bright_limit];
  // Fewer than 16 pixels lie below dark_limit (above bright_limit); the limits fill up the rest.
  int32_t dark[16], bright[16], nd = 0, nb = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (ref[i] < dark_limit) dark[nd++] = i;
    if (ref[i] > bright_limit) bright[nb++] = i;
  }
  for (int32_t i = 0; i < n && (nd < 16 || nb < 16); ++i) {
    if (nd < 16 && ref[i] == dark_limit) dark[nd++] = i;
    if (nb < 16 && ref[i] == bright_limit) bright[nb++] = i;
  }
  // Darkest first, brightest first (insertion sorts keep equal values in raster order).
  for (int32_t a = 1; a < nd; ++a)
    for (int32_t b = a; b > 0 && ref[dark[b - 1]] > ref[dark[b]]; --b) std::swap(dark[b - 1], dark[b]);
  for (int32_t a = 1; a < nb; ++a)
    for (int32_t b = a; b > 0 && ref[bright[b - 1]] < ref[bright[b]]; --b)
      std::swap(bright[b - 1], bright[b]);
  // The dark values rise and the bright ones fall, so these pairs stop before either list
  // reaches the other's pixels.
  for (int32_t k = 0; k < nd && k < nb && ref[dark[k]] < ref[bright[k]]; ++k)
    add_pair(ref, dark[k], bright[k], cols, row_step, col_step, p);

  if (!neighbours) return;
  // Neighbours up to two pixels apart, the most different first.
  static const int32_t kSteps[][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}, {0, 2}, {2, 0}, {2, 2}, {2, -2}};
  uint32_t by_difference[256] = {};
  auto each_neighbour = [&](auto&& visit) {
    for (int32_t a = 0; a < rows; ++a)
      for (int32_t b = 0; b < cols; ++b)
        for (const auto& st : kSteps) {
          const int32_t a2 = a + st[0], b2 = b + st[1];
          if (a2 >= rows || b2 < 0 || b2 >= cols) continue;
          const int32_t i = a * cols + b, j = a2 * cols + b2;
          const int32_t d = static_cast<int32_t>(ref[i]) - ref[j];
          if (d) visit(d < 0 ? i : j, d < 0 ? j : i, d < 0 ? -d : d);
        }
  };
  each_neighbour([&](int32_t, int32_t, int32_t d) { ++by_difference[d]; });
  constexpr int32_t kCandidates = 512;
  int32_t floor_difference = 255;
  for (uint32_t taken = 0; floor_difference > 1 && taken + by_difference[floor_difference] < 256;
       --floor_difference)
    taken += by_difference[floor_difference];
  PairCandidate candidates[kCandidates];
  int32_t count = 0;
  each_neighbour([&](int32_t lo, int32_t hi, int32_t d) {
    if (d >= floor_difference && count < kCandidates) candidates[count++] = PairCandidate{lo, hi, d};
  });
  std::sort(candidates, candidates + count, [](const PairCandidate& x, const PairCandidate& y) {
    return x.difference != y.difference ? x.difference > y.difference
                                        : (x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi);
  });
  int32_t used[2 * kMaxPairs], nused = 0;
  for (int32_t k = 0; k < p->count; ++k) {
    used[nused++] = dark[k];
    used[nused++] = bright[k];
  }
  for (int32_t k = 0; k < count && p->count < kMaxPairs; ++k) {
    const PairCandidate& c = candidates[k];
    bool free_pixels = true;
    for (int32_t u = 0; u < nused && free_pixels; ++u) free_pixels = used[u] != c.lo && used[u] != c.hi;
    if (!free_pixels) continue;
    used[nused++] = c.lo;
    used[nused++] = c.hi;
    add_pair(ref, c.lo, c.hi, cols, row_step, col_step, p);
  }
}

// True when the pairs alone push the score of the window at w past `best`.
inline bool pairs_exceed(const PairBound& p, const uint8_t* w, uint64_t best) {
  uint64_t bound = 0;
  for (int32_t k = 0; k < p.count; ++k)
    if (w[p.dark_at[k]] >= w[p.bright_at[k]]) {
      bound += p.cost[k];
      if (bound > best) return true;
    }
  return false;
}

// The exact share of the score that the pairs' pixels contribute, with the map (k - level) x gain
// computed for those pixels alone; true when it already passes `best`.
inline bool probes_exceed(const PairBound& p, const uint8_t* w, const uint8_t* dark_ref,
                          const uint8_t* bright_ref, uint8_t level, double gain, uint64_t best) {
  const __m128d g = _mm_set1_pd(gain), zero = _mm_setzero_pd(), top = _mm_set1_pd(255.0);
  const __m128i t = _mm_set1_epi32(level);
  uint64_t score = 0;
  for (int32_t k = 0; k < p.count; ++k) {
    const __m128i cells = _mm_sub_epi32(_mm_set_epi32(0, 0, w[p.bright_at[k]], w[p.dark_at[k]]), t);
    const __m128d v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_cvtepi32_pd(cells), g), zero), top);
    const __m128i mapped = _mm_cvttpd_epi32(v);
    const int32_t d0 = _mm_cvtsi128_si32(mapped) - dark_ref[k];
    const int32_t d1 = _mm_cvtsi128_si32(_mm_srli_si128(mapped, 4)) - bright_ref[k];
    score += static_cast<uint32_t>(d0 * d0 + d1 * d1);
    if (score > best) return true;
  }
  return false;
}

// Dark and bright levels of a cw x ch window of cells, rows nx apart.
GreyLevels window_levels(const uint8_t* w, int32_t cw, int32_t ch, int32_t nx) {
  uint32_t histogram[256] = {};
  for (int32_t i = 0; i < ch; ++i)
    for (int32_t j = 0; j < cw; ++j) ++histogram[w[static_cast<size_t>(i) * nx + j]];
  GreyLevels levels;
  uint32_t remaining = 5, weighted = 0;
  for (int32_t k = 0; k < 256 && remaining; ++k) {
    const uint32_t take = histogram[k] < remaining ? histogram[k] : remaining;
    weighted += take * static_cast<uint32_t>(k);
    remaining -= take;
  }
  levels.dark = static_cast<uint8_t>(weighted / 5);
  remaining = 5;
  weighted = 0;
  for (int32_t k = 255; k >= 0 && remaining; --k) {
    const uint32_t take = histogram[k] < remaining ? histogram[k] : remaining;
    weighted += take * static_cast<uint32_t>(k);
    remaining -= take;
  }
  levels.bright = static_cast<uint8_t>(weighted / 5);
  levels.sum = 0;
  return levels;
}

uint32_t window_sum(const uint8_t* w, int32_t cw, int32_t ch, int32_t nx) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < ch; ++i)
    for (int32_t j = 0; j < cw; ++j) sum += w[static_cast<size_t>(i) * nx + j];
  return sum;
}

// The coarse search's ratio test: 0.5 <= sum / raw <= 1.5. The quotient of two integers below 2^31
// never rounds onto 0.5 or 1.5 from outside, so the test is exact in integers.
inline bool ratio_passes(uint32_t sum, int32_t raw) {
  const uint64_t twice = 2ull * sum, r = static_cast<uint64_t>(raw);
  return twice >= r && twice <= 3 * r;
}

// The brightness window of step 3c around the expected dark level t = D x ratio.
inline bool dark_level_fits(int32_t wd, int32_t dark, double ratio, double t) {
  int32_t low = static_cast<int32_t>(t * 0.8) - 10;
  if (low < 0) low = 0;
  const int32_t high = static_cast<int32_t>(((dark + 1) * ratio) * 1.2) + 10;
  return wd >= low && wd <= high;
}

// Sum of squared differences of a mapped window against a reference, rows of `cols` values,
// checked after every row; stops once above `limit`, returning something above it.
inline uint64_t mapped_score(const uint8_t* map, const uint8_t* w, size_t w_row, size_t w_col,
                             const uint8_t* ref, int32_t rows, int32_t cols, uint64_t limit) {
  uint64_t score = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* p = w + static_cast<size_t>(i) * w_row;
    const uint8_t* r = ref + static_cast<size_t>(i) * cols;
    uint32_t row = 0;
    if (w_col == 1) {
      for (int32_t j = 0; j < cols; ++j) {
        const int32_t d = static_cast<int32_t>(map[p[j]]) - r[j];
        row += static_cast<uint32_t>(d * d);
      }
    } else {
      for (int32_t j = 0; j < cols; ++j) {
        const int32_t d = static_cast<int32_t>(map[p[static_cast<size_t>(j) * w_col]]) - r[j];
        row += static_cast<uint32_t>(d * d);
      }
    }
    score += row;
    if (score > limit) return score;
  }
  return score;
}

// The same score with the map computed on the fly, eight cells at a time in double precision, for
// windows that are mostly dropped after a row or two (a 256-entry map would cost more than that).
inline uint64_t streamed_score(const uint8_t* w, size_t w_row, const uint8_t* ref, int32_t rows, int32_t cols,
                               uint8_t level, double gain, uint64_t limit) {
  const __m128d g = _mm_set1_pd(gain), zero_d = _mm_setzero_pd(), top = _mm_set1_pd(255.0);
  const __m128i zero = _mm_setzero_si128(), t = _mm_set1_epi32(level);
  auto map2 = [&](__m128i k) {
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_cvtepi32_pd(k), g), zero_d), top));
  };
  uint64_t score = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* p = w + static_cast<size_t>(i) * w_row;
    const uint8_t* r = ref + static_cast<size_t>(i) * cols;
    int32_t j = 0;
    __m128i acc = zero;
    for (; j + 8 <= cols; j += 8) {
      const __m128i k16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + j)), zero);
      const __m128i k0 = _mm_sub_epi32(_mm_unpacklo_epi16(k16, zero), t);
      const __m128i k1 = _mm_sub_epi32(_mm_unpackhi_epi16(k16, zero), t);
      const __m128i m0 = _mm_unpacklo_epi64(map2(k0), map2(_mm_srli_si128(k0, 8)));
      const __m128i m1 = _mm_unpacklo_epi64(map2(k1), map2(_mm_srli_si128(k1, 8)));
      const __m128i mapped = _mm_packs_epi32(m0, m1);
      const __m128i d = _mm_sub_epi16(
          mapped, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + j)), zero));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(d, d));
    }
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 8));
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 4));
    uint32_t row = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
    for (; j < cols; ++j) {
      const int32_t d = static_cast<int32_t>(map_value(p[j], level, gain)) - r[j];
      row += static_cast<uint32_t>(d * d);
    }
    score += row;
    if (score > limit) return score;
  }
  return score;
}

// Everything the coarse window loop needs, prepared once per search.
struct CoarseSearch {
  GuideState* s;
  const uint8_t* cells;
  int32_t nx, ny, cw, ch;
  uint32_t n;
  int32_t dark;
  const uint32_t* integral;  // (nx + 1) x (ny + 1) sums of cells, or null
  PairBound pairs;
  __m128i quarter_cost[kMaxPairs];  // each pair's cost / 4 in every 16-bit lane
  uint64_t best;
  int64_t best_index;
  int32_t best_u, best_v;

  uint32_t sum_at(int32_t u, int32_t v) const {
    if (!integral) return window_sum(cells + static_cast<size_t>(v) * nx + u, cw, ch, nx);
    const size_t stride = static_cast<size_t>(nx) + 1;
    const uint32_t* top = integral + static_cast<size_t>(v) * stride;
    const uint32_t* bottom = integral + static_cast<size_t>(v + ch) * stride;
    return bottom[u + cw] - top[u + cw] - bottom[u] + top[u];
  }

  // Scores the windows u0 .. u_end of row v that the pair bound leaves, sixteen at a time: lane l
  // of each vector belongs to window u + l. The costs are taken a quarter each (truncated) and
  // added in saturating 16-bit lanes; four times such a sum is still a lower bound of the score.
  void scan_row(int32_t v, int32_t u0, int32_t u_end) {
    const uint8_t* row = cells + static_cast<size_t>(v) * nx;
    const __m128i zero = _mm_setzero_si128();
    for (int32_t u = u0; u <= u_end; u += 16) {
      uint32_t pass = 0xFFFF;
      const uint64_t quarter = best / 4;
      if (pairs.count > 0 && quarter < 65535) {
        const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(quarter));
        const uint8_t* w = row + u;
        __m128i lo = zero, hi = zero;
        for (int32_t k0 = 0; k0 < pairs.count; k0 += 8) {
          const int32_t k1 = k0 + 8 < pairs.count ? k0 + 8 : pairs.count;
          for (int32_t k = k0; k < k1; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + pairs.dark_at[k]));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + pairs.bright_at[k]));
            const __m128i inverted = _mm_cmpeq_epi8(_mm_max_epu8(a, b), a);
            lo = _mm_adds_epu16(lo, _mm_and_si128(_mm_unpacklo_epi8(inverted, inverted), quarter_cost[k]));
            hi = _mm_adds_epu16(hi, _mm_and_si128(_mm_unpackhi_epi8(inverted, inverted), quarter_cost[k]));
          }
          // Every lane already past the limit: the whole block is dropped.
          const __m128i open = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(lo, limit), zero),
                                               _mm_cmpeq_epi16(_mm_subs_epu16(hi, limit), zero));
          pass = static_cast<uint32_t>(_mm_movemask_epi8(open));
          if (!pass) break;
        }
      }
      while (pass) {
        const int32_t l = __builtin_ctz(pass);
        pass &= pass - 1;
        const int32_t w = u + l;
        if (w > u_end) break;
        score(w, v);
      }
    }
  }

  void score(int32_t u, int32_t v) {
    const uint32_t sum = sum_at(u, v);
    if (!ratio_passes(sum, s->coarse_sum_raw)) return;
    const uint8_t* w = cells + static_cast<size_t>(v) * nx + u;
    const double ratio = static_cast<double>(sum) / static_cast<double>(s->coarse_sum_raw);
    const double t = dark * ratio;
    const uint8_t level = truncate_level(t);
    const double gain = static_cast<double>(s->coarse_sum) / static_cast<double>(sum - n * level);
    if (!(gain > 0.0)) return;
    if (probes_exceed(pairs, w, pairs.dark_value, pairs.bright_value, level, gain, best)) return;
    const uint64_t score =
        streamed_score(w, static_cast<size_t>(nx), s->coarse_ref, ch, cw, level, gain, best);
    const int64_t index = static_cast<int64_t>(v) * nx + u;
    if (score > best || (score == best && index > best_index)) return;
    // It would win: now the tests that need the window's levels.
    const GreyLevels levels = window_levels(w, cw, ch, nx);
    if (levels.bright - levels.dark < 25 || !dark_level_fits(levels.dark, dark, ratio, t)) return;
    best = score;
    best_index = index;
    best_u = u;
    best_v = v;
  }
};

// Leaves in the grey map what the plain window loop leaves there: the map of the last window, in
// visiting order, that passed the ratio, contrast and brightness tests (untouched if none did).
void finish_coarse_map(GuideState* s, const uint8_t* cells, int32_t nx, int32_t ny) {
  const int32_t cw = s->coarse_cells_x, ch = s->coarse_cells_y;
  const uint32_t n = static_cast<uint32_t>(cw) * static_cast<uint32_t>(ch);
  const int32_t dark = s->coarse_dark;
  for (int32_t v = ny - ch - 2; v >= 1; --v) {
    for (int32_t u = nx - cw - 2; u >= 1; --u) {
      const uint8_t* w = cells + static_cast<size_t>(v) * nx + u;
      const uint32_t sum = window_sum(w, cw, ch, nx);
      if (!ratio_passes(sum, s->coarse_sum_raw)) continue;
      const GreyLevels levels = window_levels(w, cw, ch, nx);
      const double ratio = static_cast<double>(sum) / static_cast<double>(s->coarse_sum_raw);
      const double t = dark * ratio;
      if (levels.bright - levels.dark < 25 || !dark_level_fits(levels.dark, dark, ratio, t)) continue;
      const uint8_t level = truncate_level(t);
      fill_stretch_table(s, level, static_cast<double>(s->coarse_sum) / static_cast<double>(sum - n * level));
      return;
    }
  }
}

// The window loop; `keep_map` false leaves the grey map to the fine search that follows.
int32_t coarse_window_loop(GuideState* s, const uint8_t* cells, int32_t nx, int32_t ny, bool keep_map,
                           int32_t* hit_u, int32_t* hit_v) {
  const int32_t cw = s->coarse_cells_x, ch = s->coarse_cells_y;
  const int32_t last_u = nx - cw - 2, last_v = ny - ch - 2;
  // No window, or a reference whose sum is 0: nothing can pass the tests (the ratio is then
  // infinite, or not a number with a window of no contrast).
  if (last_u < 1 || last_v < 1 || s->coarse_sum_raw <= 0 || !s->coarse_ref) return GUIDE_NO_MATCH;
  CoarseSearch c;
  c.s = s;
  c.cells = cells;
  c.nx = nx;
  c.ny = ny;
  c.cw = cw;
  c.ch = ch;
  c.n = static_cast<uint32_t>(cw) * static_cast<uint32_t>(ch);
  c.dark = s->coarse_dark;
  c.best = UINT32_MAX;
  c.best_index = INT64_MAX;
  c.best_u = c.best_v = 0;
  build_pairs(s->coarse_ref, ch, cw, static_cast<size_t>(nx), 1, true, &c.pairs);
  for (int32_t k = 0; k < c.pairs.count; ++k)
    c.quarter_cost[k] = _mm_set1_epi16(static_cast<int16_t>(c.pairs.cost[k] / 4));
  GuideScratch& m = s->scratch;
  const size_t stride = static_cast<size_t>(nx) + 1;
  c.integral = nullptr;
  if (reserve_buffer(&m.sums, &m.sums_size, stride * (static_cast<size_t>(ny) + 1))) {
    uint32_t* ii = m.sums;
    memset(ii, 0, stride * sizeof(uint32_t));
    for (int32_t v = 0; v < ny; ++v) {
      const uint8_t* row = cells + static_cast<size_t>(v) * nx;
      uint32_t* above = ii + static_cast<size_t>(v) * stride;
      uint32_t* here = above + stride;
      uint32_t run = 0;
      here[0] = 0;
      for (int32_t u = 0; u < nx; ++u) {
        run += row[u];
        here[u + 1] = above[u + 1] + run;
      }
    }
    c.integral = ii;
  }
  // The windows within two cells of the last hit first: the feature rarely moves further between
  // frames, so the best is small from the start and the full scan drops nearly every window.
  constexpr int32_t kNear = 2;
  const int32_t gu = m.guess_u, gv = m.guess_v;
  const int32_t u_lo = gu - kNear < 1 ? 1 : gu - kNear, u_hi = gu + kNear > last_u ? last_u : gu + kNear;
  const int32_t v_lo = gv - kNear < 1 ? 1 : gv - kNear, v_hi = gv + kNear > last_v ? last_v : gv + kNear;
  for (int32_t v = v_lo; v <= v_hi; ++v)
    for (int32_t u = u_lo; u <= u_hi; ++u) c.score(u, v);
  // Then every fourth window both ways: after a jump or a lost frame this finds a fair window
  // early, before the full scan (scoring a window twice changes nothing).
  for (int32_t v = 1; v <= last_v; v += 4)
    for (int32_t u = 1; u <= last_u; u += 4) c.score(u, v);
  for (int32_t v = 1; v <= last_v; ++v) {
    if (v < v_lo || v > v_hi || u_lo > u_hi) {
      c.scan_row(v, 1, last_u);
    } else {
      c.scan_row(v, 1, u_lo - 1);
      c.scan_row(v, u_hi + 1, last_u);
    }
  }
  if (keep_map) finish_coarse_map(s, cells, nx, ny);
  if (c.best_index == INT64_MAX) return GUIDE_NO_MATCH;
  *hit_u = c.best_u;
  *hit_v = c.best_v;
  return GUIDE_OK;
}

// The fine search's position loop over the region of 5 x 5 means.
struct FineSearch {
  GuideState* s;
  const uint8_t* region;
  size_t rw;
  int32_t rows, cols;  // sampled rows and columns
  uint32_t n;
  int32_t dark;
  const uint32_t* parity;  // sums of every second region pixel up to (r, c), by parity
  const uint8_t* sampled;  // the sampled reference, rows x cols
  PairBound pairs;
  uint64_t best;  // sampled score
  int64_t best_index;
  int32_t best_du, best_dv;

  uint32_t sum_at(int32_t du, int32_t dv) const {
    const int32_t r1 = dv + 2 * (rows - 1), c1 = du + 2 * (cols - 1);
    auto at = [&](int32_t r, int32_t c) -> uint32_t {
      return (r < 0 || c < 0) ? 0u : parity[static_cast<size_t>(r) * rw + static_cast<size_t>(c)];
    };
    return at(r1, c1) - at(dv - 2, c1) - at(r1, du - 2) + at(dv - 2, du - 2);
  }

  // The map of the position (du, dv) through fill_stretch_table's arithmetic.
  void map_of(int32_t du, int32_t dv, uint8_t* level, double* gain) const {
    const uint32_t sum = 4u * sum_at(du, dv);
    const double ratio = static_cast<double>(sum) / static_cast<double>(s->fine_sum_raw);
    *level = truncate_level(ratio * dark);
    *gain = static_cast<double>(s->fine_sum) / static_cast<double>(sum - n * *level);
  }

  void score(int32_t du, int32_t dv, int32_t bins_x) {
    const uint8_t* base = region + static_cast<size_t>(dv) * rw + static_cast<size_t>(du);
    // A position completes only with a sampled score of at most a quarter of 0xFF000000, and is
    // found only below it.
    const uint64_t limit = best < 0x3FC00000u ? best : 0x3FBFFFFFu;
    if (pairs_exceed(pairs, base, limit)) return;
    uint8_t level;
    double gain;
    map_of(du, dv, &level, &gain);
    if (probes_exceed(pairs, base, pairs.dark_value, pairs.bright_value, level, gain, limit)) return;
    uint8_t map[256];
    fill_grey_map(map, level, gain);
    const uint64_t score = mapped_score(map, base, 2 * rw, 2, sampled, rows, cols, limit);
    const int64_t index = static_cast<int64_t>(dv) * 2 * bins_x + du;
    if (score > limit || (score == best && index > best_index)) return;
    best = score;
    best_index = index;
    best_du = du;
    best_dv = dv;
  }
};

}  // namespace

int32_t coarse_search_cells(GuideState* s, const uint8_t* cells, int32_t nx, int32_t ny, int32_t* hit_u,
                            int32_t* hit_v) {
  return coarse_window_loop(s, cells, nx, ny, true, hit_u, hit_v);
}

namespace {

int32_t coarse_search_map(GuideState* s, const uint8_t* grey, int32_t bx, int32_t by, bool keep_map,
                          int32_t* xc, int32_t* yc) {
  if (bx < 1 || by < 1) return GUIDE_NO_MATCH;
  const int32_t nx = s->frame_width / bx, ny = s->frame_height / by;
  GuideScratch& m = s->scratch;
  if (!reserve_buffer(&m.cells, &m.cells_size, static_cast<size_t>(nx) * static_cast<size_t>(ny)) ||
      !bin_and_smooth_frame(grey, s->frame_width, s->frame_height, m.cells, bx, by))
    return GUIDE_NO_MATCH;
  int32_t u = 0, v = 0;
  if (coarse_window_loop(s, m.cells, nx, ny, keep_map, &u, &v) != GUIDE_OK) return GUIDE_NO_MATCH;
  *xc = bx * u;
  *yc = by * v;
  return GUIDE_OK;
}

bool fine_range_passes(const GuideState* s, int32_t xc, int32_t yc, int32_t bx, int32_t by) {
  return !(xc < bx + 1 || static_cast<int64_t>(xc) >= static_cast<int64_t>(s->frame_width) - bx - 1 ||
           yc < by + 1 || static_cast<int64_t>(yc) >= static_cast<int64_t>(s->frame_height) - by - 1);
}

}  // namespace

int32_t coarse_search(GuideState* s, const uint8_t* grey, int32_t bx, int32_t by, int32_t* xc, int32_t* yc) {
  return coarse_search_map(s, grey, bx, by, true, xc, yc);
}

int32_t fine_search(GuideState* s, const uint8_t* grey, int32_t xc, int32_t yc, int32_t box_w, int32_t box_h,
                    int32_t* xf, int32_t* yf) {
  const int32_t bx = box_w / 16, by = box_h / 16;
  if (bx < 1 || by < 1 || !s->fine_ref || !fine_range_passes(s, xc, yc, bx, by)) return GUIDE_NO_MATCH;
  const int32_t rw = box_w + 2 * bx, rh = box_h + 2 * by;
  const int32_t rows = (box_h + 1) / 2, cols = (box_w + 1) / 2;
  GuideScratch& m = s->scratch;
  const size_t region_size = static_cast<size_t>(rw) * static_cast<size_t>(rh);
  if (!reserve_buffer(&m.region, &m.region_size, region_size) ||
      !reserve_buffer(&m.sums, &m.sums_size, region_size) ||
      !reserve_buffer(&m.sampled, &m.sampled_size, static_cast<size_t>(rows) * static_cast<size_t>(cols)))
    return GUIDE_NO_MATCH;
  uint8_t* region = m.region;
  mean5x5_block(grey, s->frame_width, s->frame_height, static_cast<int64_t>(xc) - bx,
                static_cast<int64_t>(yc) - by, rw, rh, region, static_cast<size_t>(rw));
  // Sums over every second pixel in both directions, one table for all four parities.
  uint32_t* parity = m.sums;
  for (int32_t r = 0; r < rh; ++r) {
    const uint8_t* p = region + static_cast<size_t>(r) * rw;
    uint32_t* here = parity + static_cast<size_t>(r) * rw;
    const uint32_t* above = r >= 2 ? here - 2 * static_cast<size_t>(rw) : nullptr;
    for (int32_t c = 0; c < rw; ++c) {
      uint32_t v = p[c];
      if (c >= 2) v += here[c - 2];
      if (above) v += above[c] - (c >= 2 ? above[c - 2] : 0u);
      here[c] = v;
    }
  }
  uint8_t* sampled = m.sampled;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j)
      sampled[static_cast<size_t>(i) * cols + j] = s->fine_ref[static_cast<size_t>(2 * i) * box_w + 2 * j];

  FineSearch f;
  f.s = s;
  f.region = region;
  f.rw = static_cast<size_t>(rw);
  f.rows = rows;
  f.cols = cols;
  f.n = static_cast<uint32_t>(box_w) * static_cast<uint32_t>(box_h);
  f.dark = s->fine_dark;
  f.parity = parity;
  f.sampled = sampled;
  f.best = UINT64_MAX;
  f.best_index = INT64_MAX;
  f.best_du = f.best_dv = 0;
  build_pairs(sampled, rows, cols, 2 * static_cast<size_t>(rw), 2, false, &f.pairs);
  // The coarse hit itself first, then every position.
  f.score(bx, by, bx);
  for (int32_t dv = 0; dv < 2 * by; ++dv)
    for (int32_t du = 0; du < 2 * bx; ++du)
      if (du != bx || dv != by) f.score(du, dv, bx);
  // The grey map ends as the last position's.
  uint8_t level;
  double gain;
  f.map_of(2 * bx - 1, 2 * by - 1, &level, &gain);
  fill_stretch_table(s, level, gain);
  if (f.best_index == INT64_MAX || 4 * f.best > s->acceptance_limit) return GUIDE_NO_MATCH;
  *xf = xc - bx + f.best_du;
  *yf = yc - by + f.best_dv;
  return GUIDE_OK;
}

int32_t measure_offset(GuideState* s, const GuideFrame* frame, int32_t* dx, int32_t* dy) {
  if (!s->coarse_ref || !s->fine_ref) return GUIDE_NO_REFERENCES;
  if (!frame) return GUIDE_NO_MATCH;
  s->frame = frame;
  const uint8_t* grey = grey_for_frame(s);
  if (!grey) return GUIDE_NO_MATCH;
  int32_t xc = 0, yc = 0, xf = 0, yf = 0;
  const int32_t bx = s->box_w / 16, by = s->box_h / 16;
  if (coarse_search_map(s, grey, s->bin_x, s->bin_y, false, &xc, &yc) != GUIDE_OK) {
    finish_coarse_map(s, s->scratch.cells, s->frame_width / s->bin_x, s->frame_height / s->bin_y);
    return GUIDE_NO_MATCH;
  }
  s->scratch.guess_u = xc / s->bin_x;
  s->scratch.guess_v = yc / s->bin_y;
  if (!fine_range_passes(s, xc, yc, bx, by)) {
    finish_coarse_map(s, s->scratch.cells, s->frame_width / s->bin_x, s->frame_height / s->bin_y);
    return GUIDE_NO_MATCH;
  }
  const int32_t result = fine_search(s, grey, xc, yc, s->box_w, s->box_h, &xf, &yf);
  if (result != GUIDE_OK) return result;
  if (s->refresh_requested) {
    s->refresh_requested = false;
    // Same sizes as before, so both builders reuse their buffers and cannot fail here.
    build_coarse_reference(s, xf, yf, grey);
    build_fine_reference(s, xf, yf, grey);
  }
  *dx = xf - s->box_x;
  *dy = yf - s->box_y;
  return GUIDE_OK;
}
