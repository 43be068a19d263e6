// Frame conversion to 8-bit grey, bit-depth detection, binning with smoothing, levels and the grey map.
#include <cpuid.h>
#include <emmintrin.h>
#include <string.h>
#include <tmmintrin.h>

#include "guide_internal.h"

namespace {

inline uint32_t sample16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

// Grey values of eight 16-bit colour pixels (48 bytes) with a shift of 8, as 16-bit lanes.
// ((114 B + 587 G + 299 R) / 1000) >> 8 is the sum divided by 256000 = 2^11 x 125: the sum >> 11
// stays below 32000, and a 16-bit multiply by 33555 >> 22 divides that by 125 exactly.
// Two rounds of unpacking pair the samples of pixels four, then two, apart: blue and green of
// pixels 0 4 2 6 and 1 5 3 7 side by side, for a signed multiply-add with their top bit flipped
// (the constant 701 x 32768 puts it back), and red of all eight for an unsigned multiply.
inline __m128i grey8_bgr16(const uint8_t* p) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  const __m128i x0 = _mm_unpacklo_epi16(a0, _mm_srli_si128(a1, 8));  // B0 B4 G0 G4 R0 R4 B1 B5
  const __m128i x1 = _mm_unpackhi_epi16(a0, _mm_slli_si128(a2, 8));  // G1 G5 R1 R5 B2 B6 G2 G6
  const __m128i x2 = _mm_unpacklo_epi16(a1, _mm_srli_si128(a2, 8));  // R2 R6 B3 B7 G3 G7 R3 R7
  const __m128i z0 = _mm_unpacklo_epi32(x0, _mm_srli_si128(x1, 8));  // B 0 4 2 6, G 0 4 2 6
  const __m128i z1 = _mm_unpackhi_epi32(x0, _mm_slli_si128(x2, 8));  // R 0 4 2 6, B 1 5 3 7
  const __m128i z2 = _mm_unpacklo_epi32(x1, _mm_srli_si128(x2, 8));  // G 1 5 3 7, R 1 5 3 7
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i bg_even = _mm_xor_si128(_mm_unpacklo_epi16(z0, _mm_srli_si128(z0, 8)), flip);
  const __m128i bg_odd = _mm_xor_si128(_mm_unpacklo_epi16(_mm_srli_si128(z1, 8), z2), flip);
  const __m128i r =
      _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(z2), _mm_castsi128_pd(z1)));  // R 0 4 2 6 1 5 3 7
  const __m128i weights = _mm_set_epi16(587, 114, 587, 114, 587, 114, 587, 114);
  const __m128i red = _mm_set1_epi16(299);
  const __m128i rl = _mm_mullo_epi16(r, red), rh = _mm_mulhi_epu16(r, red);
  const __m128i bias = _mm_set1_epi32(701 * 32768);
  __m128i s0 = _mm_add_epi32(_mm_madd_epi16(bg_even, weights), _mm_unpacklo_epi16(rl, rh));
  __m128i s1 = _mm_add_epi32(_mm_madd_epi16(bg_odd, weights), _mm_unpackhi_epi16(rl, rh));
  s0 = _mm_shuffle_epi32(_mm_srli_epi32(_mm_add_epi32(s0, bias), 11), _MM_SHUFFLE(3, 1, 2, 0));  // 0 2 4 6
  s1 = _mm_shuffle_epi32(_mm_srli_epi32(_mm_add_epi32(s1, bias), 11), _MM_SHUFFLE(3, 1, 2, 0));  // 1 3 5 7
  const __m128i q = _mm_srli_epi16(
      _mm_mulhi_epu16(_mm_packs_epi32(s0, s1), _mm_set1_epi16(static_cast<int16_t>(33555))), 6);
  return _mm_unpacklo_epi16(q, _mm_srli_si128(q, 8));
}

// With SSSE3 (found at run time; the library is built for the SSE2 baseline) a byte shuffle
// gathers the blue-green pairs and the reds of eight pixels straight from the three loads, in
// raster order: a quarter fewer operations than the unpacking rounds above, same arithmetic.
__attribute__((target("ssse3"))) size_t bgr16_to_grey_ssse3(const uint8_t* f, size_t n, uint8_t* out) {
  const __m128i bg_lo0 = _mm_setr_epi8(0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15, -128, -128, -128, -128);
  const __m128i bg_lo1 =
      _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 2, 3, 4, 5);
  const __m128i bg_hi1 =
      _mm_setr_epi8(8, 9, 10, 11, 14, 15, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i bg_hi2 = _mm_setr_epi8(-128, -128, -128, -128, -128, -128, 0, 1, 4, 5, 6, 7, 10, 11, 12, 13);
  const __m128i r0 =
      _mm_setr_epi8(4, 5, 10, 11, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i r1 =
      _mm_setr_epi8(-128, -128, -128, -128, 0, 1, 6, 7, 12, 13, -128, -128, -128, -128, -128, -128);
  const __m128i r2 =
      _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 2, 3, 8, 9, 14, 15);
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i weights = _mm_set_epi16(587, 114, 587, 114, 587, 114, 587, 114);
  const __m128i red = _mm_set1_epi16(299);
  const __m128i bias = _mm_set1_epi32(701 * 32768);
  const __m128i by125 = _mm_set1_epi16(static_cast<int16_t>(33555));
  size_t i = 0;
  for (; i + 16 <= n; i += 16, f += 96) {
    __m128i q[2];
    for (int32_t k = 0; k < 2; ++k) {
      const uint8_t* p = f + 48 * k;
      const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
      const __m128i lo =
          _mm_xor_si128(_mm_or_si128(_mm_shuffle_epi8(a0, bg_lo0), _mm_shuffle_epi8(a1, bg_lo1)), flip);
      const __m128i hi =
          _mm_xor_si128(_mm_or_si128(_mm_shuffle_epi8(a1, bg_hi1), _mm_shuffle_epi8(a2, bg_hi2)), flip);
      const __m128i r = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a0, r0), _mm_shuffle_epi8(a1, r1)),
                                     _mm_shuffle_epi8(a2, r2));
      const __m128i rl = _mm_mullo_epi16(r, red), rh = _mm_mulhi_epu16(r, red);
      __m128i s0 = _mm_add_epi32(_mm_madd_epi16(lo, weights), _mm_unpacklo_epi16(rl, rh));
      __m128i s1 = _mm_add_epi32(_mm_madd_epi16(hi, weights), _mm_unpackhi_epi16(rl, rh));
      s0 = _mm_srli_epi32(_mm_add_epi32(s0, bias), 11);
      s1 = _mm_srli_epi32(_mm_add_epi32(s1, bias), 11);
      q[k] = _mm_srli_epi16(_mm_mulhi_epu16(_mm_packs_epi32(s0, s1), by125), 6);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(q[0], q[1]));
  }
  return i;
}

bool cpu_has_ssse3() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3);
}

}  // namespace

bool guide_use_ssse3 = cpu_has_ssse3();

namespace {

// Pixels first .. first + n - 1 (raster order) of the frame, converted to grey into out.
void convert_pixels(const GuideState* s, size_t first, size_t n, uint8_t* out) {
  if (s->is_8bit) {
    if (!s->is_colour) {
      memcpy(out, s->frame + first, n);
      return;
    }
    const uint8_t* f = s->frame + 3 * first;
    for (size_t i = 0; i < n; ++i, f += 3)
      out[i] = static_cast<uint8_t>((114u * f[0] + 587u * f[1] + 299u * f[2]) / 1000u);
    return;
  }
  const int32_t shift = s->bit_depth - 8;
  size_t i = 0;
  if (!s->is_colour) {
    const uint8_t* f = s->frame + 2 * first;
    if (shift >= 0 && shift <= 8) {
      const __m128i count = _mm_cvtsi32_si128(shift), low = _mm_set1_epi16(0xFF);
      for (; i + 16 <= n; i += 16, f += 32) {
        const __m128i a = _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f)), count);
        const __m128i b = _mm_srl_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16)), count);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
      }
    }
    for (; i < n; ++i, f += 2) out[i] = static_cast<uint8_t>(sample16(f) >> shift);
    return;
  }
  const uint8_t* f = s->frame + 6 * first;
  if (shift == 8 && guide_use_ssse3) {
    i = bgr16_to_grey_ssse3(f, n, out);
    f += 6 * i;
  } else if (shift == 8) {
    for (; i + 16 <= n; i += 16, f += 96)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(grey8_bgr16(f), grey8_bgr16(f + 48)));
  }
  for (; i < n; ++i, f += 6) {
    const uint32_t grey = (114u * sample16(f) + 587u * sample16(f + 2) + 299u * sample16(f + 4)) / 1000u;
    out[i] = static_cast<uint8_t>(grey >> shift);
  }
}

}  // namespace

void frame_to_mono8(const GuideState* s, uint8_t* out) {
  convert_pixels(s, 0, static_cast<size_t>(s->frame_width) * static_cast<size_t>(s->frame_height), out);
}

int32_t detect_bit_depth(const GuideState* s) {
  const size_t row_bytes = static_cast<size_t>(s->frame_width) * (s->is_colour ? 6u : 2u);
  const uint8_t* f = s->frame;
  uint32_t bits = 0;
  for (int32_t r = 0; r < s->frame_height && !(bits & 0x8000u); ++r, f += row_bytes) {
    size_t k = 0;
    __m128i acc = _mm_setzero_si128();
    for (; k + 16 <= row_bytes; k += 16)
      acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + k)));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 8));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 4));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 2));
    bits |= static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) & 0xFFFFu;
    for (; k < row_bytes; k += 2) bits |= sample16(f + k);
  }
  int32_t length = 1;
  while (bits >> length) ++length;
  return length < 9 ? 9 : length;
}

// ----- binning and smoothing -----

namespace {

// Exact division of unsigned 16-bit values by a constant d (the round-up method with a fix-up
// add): q = (t + ((n - t) >> 1)) >> (l - 1) with t = mulhi(n, m), l = ceil(log2 d).
struct Divider16 {
  uint32_t d;
  __m128i m;
  __m128i shift;
};

Divider16 make_divider(uint32_t d) {
  Divider16 v;
  v.d = d;
  int32_t l = 0;
  while ((1u << l) < d) ++l;
  const uint32_t m = d > 1 ? static_cast<uint32_t>((65536ull * ((1ull << l) - d)) / d + 1) : 0;
  v.m = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(m)));
  v.shift = _mm_cvtsi32_si128(l > 0 ? l - 1 : 0);
  return v;
}

inline __m128i divide16(const Divider16& v, __m128i n) {
  if (v.d == 1) return n;
  const __m128i t = _mm_mulhi_epu16(n, v.m);
  return _mm_srl_epi16(_mm_add_epi16(t, _mm_srli_epi16(_mm_sub_epi16(n, t), 1)), v.shift);
}

inline uint32_t hsum_sad(__m128i sad) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sad)) + static_cast<uint32_t>(_mm_extract_epi16(sad, 4));
}

// The first n bytes set, for n from 0 to 16: 16 bytes from offset 16 - n.
alignas(16) const uint8_t kByteMasks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

inline __m128i first_bytes(int32_t n) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kByteMasks + 16 - n));
}

// The sums of the bx pixels of each of the cw cells of one pixel row of `width` pixels (bx at
// most 257, so that a sum fits 16 bits). Loads never reach past the row's end.
void row_cell_sums(const uint8_t* p, int32_t width, int32_t cw, int32_t bx, uint16_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  int32_t j = 0;
  if (bx == 8) {
    // Four 16-byte loads give eight cell sums in lanes 0 2 4 6 1 3 5 7.
    for (; j + 8 <= cw; j += 8) {
      const uint8_t* q = p + static_cast<size_t>(j) * 8;
      const __m128i s0 = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), zero);
      const __m128i s1 = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)), zero);
      const __m128i s2 = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32)), zero);
      const __m128i s3 = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)), zero);
      const __m128i v = _mm_or_si128(_mm_or_si128(s0, _mm_slli_epi64(s1, 16)),
                                     _mm_or_si128(_mm_slli_epi64(s2, 32), _mm_slli_epi64(s3, 48)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j), _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)));
    }
  } else if (bx == 4) {
    // Each 16-byte load gives four cell sums: bytes 0-3 and 8-11, then 4-7 and 12-15.
    const __m128i low_half = _mm_set_epi32(0, -1, 0, -1);
    for (; j + 8 <= cw; j += 8) {
      const uint8_t* q = p + static_cast<size_t>(j) * 4;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
      const __m128i a0 = _mm_sad_epu8(_mm_and_si128(a, low_half), zero);  // cells 0, 2
      const __m128i a1 = _mm_sad_epu8(_mm_srli_epi64(a, 32), zero);       // cells 1, 3
      const __m128i b0 = _mm_sad_epu8(_mm_and_si128(b, low_half), zero);  // cells 4, 6
      const __m128i b1 = _mm_sad_epu8(_mm_srli_epi64(b, 32), zero);       // cells 5, 7
      // Lanes 0 1 4 5 2 3 6 7 as 16-bit values; pairs of lanes back in order.
      const __m128i v = _mm_or_si128(_mm_or_si128(a0, _mm_slli_epi64(a1, 16)),
                                     _mm_or_si128(_mm_slli_epi64(b0, 32), _mm_slli_epi64(b1, 48)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j), _mm_unpacklo_epi32(v, _mm_srli_si128(v, 8)));
    }
  }
  const int32_t rest = bx % 16;
  const __m128i mask = first_bytes(rest);
  for (; j < cw; ++j) {
    const int32_t start = j * bx;
    const uint8_t* q = p + start;
    int32_t k = 0;
    __m128i acc = zero;
    for (; k + 16 <= bx; k += 16)
      acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k)), zero));
    uint32_t tail = 0;
    if (rest) {
      if (start + k + 16 <= width) {
        acc = _mm_add_epi64(
            acc, _mm_sad_epu8(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k)), mask),
                              zero));
      } else {
        for (; k < bx; ++k) tail += q[k];
      }
    }
    sums[j] = static_cast<uint16_t>(hsum_sad(acc) + tail);
  }
}

// Working rows of the binning: the row's cell sums, the running sums of row means (both padded
// to whole vectors) and two saved cell rows with a row of column sums for the smoothing.
// Module-level so that binning a frame allocates nothing once a start has sized it.
uint8_t* bin_work = nullptr;
size_t bin_work_size = 0;

size_t padded(int32_t cw) {
  return (static_cast<size_t>(cw) + 15) & ~static_cast<size_t>(7);
}

}  // namespace

bool reserve_bin_workspace(int32_t cells_per_row) {
  if (cells_per_row < 0) return false;
  const size_t n = padded(cells_per_row);
  return reserve_buffer(&bin_work, &bin_work_size, n * (3 * sizeof(uint16_t) + 2) + 64);
}

namespace {

// The plain form for bins too large for 16-bit sums.
void cell_means_wide(const uint8_t* grey, int32_t width, uint8_t* out, int32_t cw, int32_t ch, int32_t bx,
                     int32_t by) {
  for (int32_t i = 0; i < ch; ++i) {
    for (int32_t j = 0; j < cw; ++j) {
      uint32_t rows = 0;
      for (int32_t r = i * by; r < i * by + by; ++r) {
        const uint8_t* p =
            grey + static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(j) * bx;
        uint32_t sum = 0;
        for (int32_t k = 0; k < bx; ++k) sum += p[k];
        rows += sum / static_cast<uint32_t>(bx);
      }
      out[static_cast<size_t>(i) * cw + j] = static_cast<uint8_t>(rows / static_cast<uint32_t>(by));
    }
  }
}

void cell_means(const uint8_t* grey, int32_t width, uint8_t* out, int32_t cw, int32_t ch, int32_t bx,
                int32_t by) {
  const size_t n = padded(cw);
  uint16_t* sums = reinterpret_cast<uint16_t*>(bin_work);
  uint16_t* acc = sums + n;
  memset(sums, 0, n * sizeof(uint16_t));
  const Divider16 dx = make_divider(static_cast<uint32_t>(bx)), dy = make_divider(static_cast<uint32_t>(by));
  for (int32_t i = 0; i < ch; ++i) {
    memset(acc, 0, n * sizeof(uint16_t));
    for (int32_t r = i * by; r < i * by + by; ++r) {
      row_cell_sums(grey + static_cast<size_t>(r) * static_cast<size_t>(width), width, cw, bx, sums);
      for (size_t j = 0; j < n; j += 8) {
        __m128i* a = reinterpret_cast<__m128i*>(acc + j);
        const __m128i q = divide16(dx, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j)));
        _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), q));
      }
    }
    uint8_t* o = out + static_cast<size_t>(i) * cw;
    int32_t j = 0;
    for (; j + 16 <= cw; j += 16) {
      const __m128i q0 = divide16(dy, _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + j)));
      const __m128i q1 = divide16(dy, _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + j + 8)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), _mm_packus_epi16(q0, q1));
    }
    for (; j < cw; ++j) o[j] = static_cast<uint8_t>(acc[j] / static_cast<uint32_t>(by));
  }
}

// x / 9 for sums below 32768: (x * 7282) >> 16.
inline __m128i div9(__m128i x) {
  return _mm_mulhi_epu16(x, _mm_set1_epi16(7282));
}

// Smooths one cell row: `line` holds, per column, the weighted sum of the three rows that the row
// takes (the rows above, at and below it; or its own row twice and its neighbour once on the top
// and bottom rows); the columns then sum three of those, the edge columns their own twice.
void smooth_row(const uint16_t* line, uint8_t* o, int32_t cw, bool edge_row, const uint8_t* own,
                const uint8_t* neighbour) {
  int32_t j = 1;
  for (; j + 16 <= cw - 1; j += 16) {
    const uint16_t* c = line + j;
    const __m128i a = _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c - 1)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(c))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 1)));
    const __m128i b = _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 7)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 9)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), _mm_packus_epi16(div9(a), div9(b)));
  }
  for (; j < cw - 1; ++j) o[j] = static_cast<uint8_t>((line[j - 1] + line[j] + line[j + 1]) / 9u);
  if (edge_row) {
    o[0] = static_cast<uint8_t>((6u * own[0] + own[1] + neighbour[0] + neighbour[1]) / 9u);
    o[cw - 1] =
        static_cast<uint8_t>((6u * own[cw - 1] + own[cw - 2] + neighbour[cw - 1] + neighbour[cw - 2]) / 9u);
  } else {
    o[0] = static_cast<uint8_t>((2u * line[0] + line[1]) / 9u);
    o[cw - 1] = static_cast<uint8_t>((2u * line[cw - 1] + line[cw - 2]) / 9u);
  }
}

// line[j] = wa x a[j] + b[j] + c[j] (c may be null) for bytes, as 16-bit sums.
void column_sums(uint16_t* line, int32_t cw, const uint8_t* a, int32_t wa, const uint8_t* b,
                 const uint8_t* c) {
  const __m128i zero = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 16 <= cw; j += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
    const __m128i vc = c ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j)) : zero;
    __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(vb, zero), _mm_unpacklo_epi8(vc, zero));
    __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(vb, zero), _mm_unpackhi_epi8(vc, zero));
    __m128i alo = _mm_unpacklo_epi8(va, zero), ahi = _mm_unpackhi_epi8(va, zero);
    if (wa == 2) {
      alo = _mm_add_epi16(alo, alo);
      ahi = _mm_add_epi16(ahi, ahi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + j), _mm_add_epi16(lo, alo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + j + 8), _mm_add_epi16(hi, ahi));
  }
  for (; j < cw; ++j) line[j] = static_cast<uint16_t>(wa * a[j] + b[j] + (c ? c[j] : 0));
}

}  // namespace

namespace {

// Smooths the cw x ch cells in place: the cell rows above and at the current one are kept as they were.
void smooth_cells(uint8_t* out, int32_t cw, int32_t ch) {
  const size_t n = padded(cw);
  uint16_t* line = reinterpret_cast<uint16_t*>(bin_work) + 2 * n;
  uint8_t* prev = bin_work + 3 * n * sizeof(uint16_t);
  uint8_t* cur = prev + n;
  for (int32_t i = 0; i < ch; ++i) {
    uint8_t* o = out + static_cast<size_t>(i) * cw;
    uint8_t* keep = prev;
    prev = cur;
    cur = keep;
    memcpy(cur, o, static_cast<size_t>(cw));
    if (i == 0) {
      column_sums(line, cw, cur, 2, o + cw, nullptr);
      smooth_row(line, o, cw, true, cur, o + cw);
    } else if (i == ch - 1) {
      column_sums(line, cw, cur, 2, prev, nullptr);
      smooth_row(line, o, cw, true, cur, prev);
    } else {
      column_sums(line, cw, cur, 1, prev, o + cw);
      smooth_row(line, o, cw, false, cur, nullptr);
    }
  }
}

}  // namespace

bool bin_and_smooth_frame(const uint8_t* grey, int32_t width, int32_t height, uint8_t* out, int32_t bx,
                          int32_t by) {
  if (bx < 1 || by < 1 || width < 1 || height < 1) return false;
  const int32_t cw = width / bx;
  const int32_t ch = height / by;
  if (cw < 2 || ch < 2 || !reserve_bin_workspace(cw)) return false;
  // Cell means of truncated row means, written into the output first and smoothed there.
  if (bx > 257 || by > 257)
    cell_means_wide(grey, width, out, cw, ch, bx, by);
  else
    cell_means(grey, width, out, cw, ch, bx, by);
  smooth_cells(out, cw, ch);
  return true;
}

// ----- 5 x 5 means -----

namespace {

// One row of column sums of five frame rows; module-level like the binning's rows.
uint16_t* mean_work = nullptr;
size_t mean_work_size = 0;

// x / 25 for sums up to 6375: ((x * 5243) >> 16) >> 1.
inline __m128i div25(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(5243)), 1);
}

}  // namespace

bool reserve_mean_workspace(int32_t means_per_row) {
  return means_per_row >= 0 &&
         reserve_buffer(&mean_work, &mean_work_size, static_cast<size_t>(means_per_row) + 32);
}

void mean5x5_block(const uint8_t* grey, int32_t width, int32_t height, int64_t x0, int64_t y0, int32_t w,
                   int32_t h, uint8_t* out, size_t out_stride) {
  if (w <= 0 || h <= 0) return;
  if (!reserve_mean_workspace(w)) {
    for (int32_t i = 0; i < h; ++i)
      for (int32_t j = 0; j < w; ++j)
        out[static_cast<size_t>(i) * out_stride + j] = mean5x5_clamped(grey, width, height, x0 + j, y0 + i);
    return;
  }
  uint16_t* cs = mean_work;
  const int32_t n = w + 4;  // column sums for frame columns x0 - 2 .. x0 + w + 1
  const bool inside = x0 - 2 >= 0 && x0 + w + 1 < width;
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < h; ++i) {
    const uint8_t* rows[5];
    for (int32_t k = 0; k < 5; ++k)
      rows[k] = grey + static_cast<size_t>(clamp_index(y0 + i + k - 2, height)) * static_cast<size_t>(width);
    if (inside) {
      const size_t base = static_cast<size_t>(x0 - 2);
      int32_t e = 0;
      for (; e + 16 <= n; e += 16) {
        __m128i lo = zero, hi = zero;
        for (int32_t k = 0; k < 5; ++k) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + base + e));
          lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
          hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cs + e), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cs + e + 8), hi);
      }
      for (; e < n; ++e)
        cs[e] = static_cast<uint16_t>(rows[0][base + e] + rows[1][base + e] + rows[2][base + e] +
                                      rows[3][base + e] + rows[4][base + e]);
    } else {
      for (int32_t e = 0; e < n; ++e) {
        const size_t c = static_cast<size_t>(clamp_index(x0 - 2 + e, width));
        cs[e] = static_cast<uint16_t>(rows[0][c] + rows[1][c] + rows[2][c] + rows[3][c] + rows[4][c]);
      }
    }
    uint8_t* o = out + static_cast<size_t>(i) * out_stride;
    int32_t j = 0;
    for (; j + 16 <= w; j += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + j));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + j + 8));
      for (int32_t k = 1; k < 5; ++k) {
        a = _mm_add_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + j + k)));
        b = _mm_add_epi16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cs + j + 8 + k)));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), _mm_packus_epi16(div25(a), div25(b)));
    }
    for (; j < w; ++j)
      o[j] = static_cast<uint8_t>((cs[j] + cs[j + 1] + cs[j + 2] + cs[j + 3] + cs[j + 4]) / 25u);
  }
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

void fill_grey_map(uint8_t* table, uint8_t offset, double scale) {
  // Two entries at a time in double precision: (i - offset) x scale, not-a-number to 0 (max
  // returns its second operand then), clamped to 255, truncated.
  const __m128d g = _mm_set1_pd(scale), zero = _mm_setzero_pd(), top = _mm_set1_pd(255.0);
  __m128d d = _mm_set_pd(1.0 - offset, 0.0 - offset);
  const __m128d two = _mm_set1_pd(2.0);
  for (int32_t i = 0; i < 256; i += 8) {
    __m128i q[4];
    for (int32_t k = 0; k < 4; ++k) {
      const __m128d v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(d, g), zero), top);
      q[k] = _mm_cvttpd_epi32(v);
      d = _mm_add_pd(d, two);
    }
    const __m128i lo = _mm_unpacklo_epi64(q[0], q[1]), hi = _mm_unpacklo_epi64(q[2], q[3]);
    const __m128i w = _mm_packs_epi32(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(table + i), _mm_packus_epi16(w, w));
  }
}

void fill_stretch_table(GuideState* s, uint8_t offset, double scale) {
  s->grey_key_dark = 255;
  s->grey_key_bright = 0;
  fill_grey_map(s->grey_table, offset, scale);
}

void apply_grey_table(uint8_t* image, int32_t width, int32_t height, const uint8_t* table) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) image[i] = table[image[i]];
}
