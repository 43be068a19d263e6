// Copying and unpacking one frame of the stream into the host's array, within both buffers' bounds.
#include "wendrith_unpack.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstring>
#include <limits>

#include "arenac.h"

namespace {

constexpr uint64_t kNoSize = std::numeric_limits<uint64_t>::max();

// Pixels of the frame, or kNoSize when width times height overflows.
uint64_t pixelsOf(const FrameView& frame) {
  if (frame.width != 0 && frame.height > kNoSize / frame.width) return kNoSize;
  return frame.width * frame.height;
}

bool copiedAsDelivered(uint64_t format) {
  return format == AC_PFNC_Mono8 || format == AC_PFNC_Mono10 || format == AC_PFNC_Mono12 ||
         format == AC_PFNC_Mono16;
}

// Bytes per pixel in the array, or 0 for a format that is not delivered.
uint64_t bytesPerPixel(uint64_t format) {
  if (format == AC_PFNC_Mono8 || format == AC_PFNC_Mono10p) return 1;
  if (format == AC_PFNC_Mono12p || copiedAsDelivered(format)) return 2;
  return 0;
}

// pixels x bytes, kNoSize when it does not fit 64 bits.
uint64_t timesBytes(uint64_t pixels, uint64_t bytes) {
  if (pixels == kNoSize || (bytes != 0 && pixels > kNoSize / bytes)) return kNoSize;
  return pixels * bytes;
}

}  // namespace

uint64_t deliveredBytes(const FrameView& frame) {
  if (frame.pixelFormat == AC_PFNC_Mono10p || frame.pixelFormat == AC_PFNC_Mono12p) return arrayBytes(frame);
  return frame.filledSize;
}

uint64_t sourceBytes(const FrameView& frame) {
  const uint64_t pixels = pixelsOf(frame);
  // The pixels after the last whole group or pair take the bytes their bits reach into.
  if (frame.pixelFormat == AC_PFNC_Mono10p)
    return pixels == kNoSize ? kNoSize : pixels / 4 * 5 + (pixels % 4 * 10 + 7) / 8;
  if (frame.pixelFormat == AC_PFNC_Mono12p)
    return pixels == kNoSize ? kNoSize : pixels / 2 * 3 + (pixels % 2 * 12 + 7) / 8;
  if (copiedAsDelivered(frame.pixelFormat)) return timesBytes(pixels, bytesPerPixel(frame.pixelFormat));
  return frame.filledSize;
}

uint64_t arrayBytes(const FrameView& frame) {
  return timesBytes(pixelsOf(frame), bytesPerPixel(frame.pixelFormat));
}

void unpackMono10pPlain(const uint8_t* source, uint8_t* destination, uint64_t groups) {
  for (uint64_t g = 0; g < groups; ++g) {
    const uint8_t* s = source + 5 * g;
    uint64_t group = 0;
    for (int b = 4; b >= 0; --b) group = (group << 8) | s[b];
    uint8_t* d = destination + 4 * g;
    for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>((group >> (10 * k + 2)) & 0xFF);
  }
}

void unpackMono10pTail(const uint8_t* source, uint8_t* destination, uint64_t pixels) {
  uint64_t bits = 0;
  const uint64_t bytes = (pixels * 10 + 7) / 8;
  for (uint64_t b = bytes; b > 0; --b) bits = (bits << 8) | source[b - 1];
  for (uint64_t k = 0; k < pixels; ++k) destination[k] = static_cast<uint8_t>((bits >> (10 * k + 2)) & 0xFF);
}

void unpackMono12pTail(const uint8_t* source, uint8_t* destination, uint64_t pixels) {
  if (pixels == 0) return;
  const uint16_t word = static_cast<uint16_t>((source[0] << 4) | ((source[1] & 0x0F) << 12));
  destination[0] = static_cast<uint8_t>(word & 0xFF);
  destination[1] = static_cast<uint8_t>(word >> 8);
}

void unpackMono12pPlain(const uint8_t* source, uint8_t* destination, uint64_t pairs) {
  for (uint64_t p = 0; p < pairs; ++p) {
    const uint8_t b0 = source[3 * p];
    const uint8_t b1 = source[3 * p + 1];
    const uint8_t b2 = source[3 * p + 2];
    const uint16_t first = static_cast<uint16_t>((b0 << 4) | ((b1 & 0x0F) << 12));
    const uint16_t second = static_cast<uint16_t>((b1 & 0xF0) | (b2 << 8));
    uint8_t* d = destination + 4 * p;
    d[0] = static_cast<uint8_t>(first & 0xFF);
    d[1] = static_cast<uint8_t>(first >> 8);
    d[2] = static_cast<uint8_t>(second & 0xFF);
    d[3] = static_cast<uint8_t>(second >> 8);
  }
}

namespace {

inline __m128i load8(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Mono10p: output byte k of a group holds pixel bits 10k + 2 to 10k + 9, which all lie in the
// little-endian word of group bytes k and k + 1, shifted right by 2k + 2. Multiplying that word by
// 2^(6 - 2k) moves them into its upper byte; the high half of its product with 2^(14 - 2k) has them
// in its lower byte, under bits to mask off. Multiplies and masks are used for the shifts because
// they run beside the shuffles rather than on the same ports. Each vector form returns the groups
// it did; the plain loop does the rest.

// SSE2: a 64-bit lane per group, from an 8-byte load that reaches 3 bytes past the group, so the
// last groups of the frame are left to the plain loop. The lane's words are those of bytes (0,1)
// and (2,3) (output bytes 0 and 2); shifted down a byte, those of (1,2) and (3,4) (bytes 1 and 3).
struct Mono10pSse2Scales {
  __m128i even, odd, low, high;
};

// Two groups' output in the low 32 bits of each 64-bit lane.
inline __m128i mono10pTwoGroupsSse2(const uint8_t* s, const Mono10pSse2Scales& k) {
  const __m128i v = _mm_unpacklo_epi64(load8(s), load8(s + 5));
  const __m128i even = _mm_and_si128(_mm_mulhi_epu16(v, k.even), k.low);
  const __m128i odd = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi64(v, 8), k.odd), k.high);
  return _mm_shuffle_epi32(_mm_or_si128(even, odd), _MM_SHUFFLE(3, 1, 2, 0));
}

uint64_t unpackMono10pSse2(const uint8_t* s, uint8_t* d, uint64_t groups) {
  const Mono10pSse2Scales k{_mm_setr_epi16(16384, 1024, 0, 0, 16384, 1024, 0, 0),
                            _mm_setr_epi16(16, 1, 0, 0, 16, 1, 0, 0), _mm_set1_epi16(0x00FF),
                            _mm_set1_epi16(static_cast<int16_t>(0xFF00))};
  uint64_t g = 0;
  for (; g + 5 <= groups; g += 4, s += 20, d += 16) {
    store16(d, _mm_unpacklo_epi64(mono10pTwoGroupsSse2(s, k), mono10pTwoGroupsSse2(s + 10, k)));
  }
  return g;
}

// SSSE3: a byte shuffle builds the eight words of two groups from one load; the second load starts
// 4 bytes on so that it ends with the fourth group's last byte, and nothing past it is read.
struct Mono10pShuffles {
  __m128i wordsFirst, wordsSecond, scale, low;
};

__attribute__((target("ssse3"))) inline void mono10pFourGroups(const uint8_t* s, uint8_t* d,
                                                               const Mono10pShuffles& k) {
  const __m128i a = _mm_mulhi_epu16(_mm_shuffle_epi8(load16(s), k.wordsFirst), k.scale);
  const __m128i b = _mm_mulhi_epu16(_mm_shuffle_epi8(load16(s + 4), k.wordsSecond), k.scale);
  store16(d, _mm_packus_epi16(_mm_and_si128(a, k.low), _mm_and_si128(b, k.low)));
}

__attribute__((target("ssse3"))) uint64_t unpackMono10pSsse3(const uint8_t* s, uint8_t* d, uint64_t groups) {
  const Mono10pShuffles k{_mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9),
                          _mm_setr_epi8(6, 7, 7, 8, 8, 9, 9, 10, 11, 12, 12, 13, 13, 14, 14, 15),
                          _mm_setr_epi16(16384, 4096, 1024, 256, 16384, 4096, 1024, 256),
                          _mm_set1_epi16(0x00FF)};
  uint64_t g = 0;
  // Sixteen groups a round: fewer loop steps per byte, which counts on a core shared with others.
  for (; g + 16 <= groups; g += 16, s += 80, d += 64) {
    mono10pFourGroups(s, d, k);
    mono10pFourGroups(s + 20, d + 16, k);
    mono10pFourGroups(s + 40, d + 32, k);
    mono10pFourGroups(s + 60, d + 48, k);
  }
  for (; g + 4 <= groups; g += 4, s += 20, d += 16) mono10pFourGroups(s, d, k);
  return g;
}

// Mono12p: with L the pair's three bytes as a little-endian number, the first word is
// (L << 4) & 0xFFF0 and the second (L >> 8) & 0xFFF0.

// SSE2: a 32-bit lane per pair. Two pairs come from each 8-byte load, the second moved up a byte
// into the upper lane; the loads reach 2 bytes past the fourth pair, so the last pairs are left to
// the plain loop. Both words of a lane at once: (L << 4) & 0xFFF0 | (L << 8) & 0xFFF00000.
uint64_t unpackMono12pSse2(const uint8_t* s, uint8_t* d, uint64_t pairs) {
  const __m128i lowLane = _mm_set_epi32(0, -1, 0, -1);
  const __m128i firstWord = _mm_set1_epi32(0x0000FFF0);
  const __m128i secondWord = _mm_set1_epi32(static_cast<int32_t>(0xFFF00000u));
  uint64_t p = 0;
  for (; p + 5 <= pairs; p += 4, s += 12, d += 16) {
    const __m128i v = _mm_unpacklo_epi64(load8(s), load8(s + 6));
    const __m128i lanes =
        _mm_or_si128(_mm_and_si128(v, lowLane), _mm_andnot_si128(lowLane, _mm_slli_epi64(v, 8)));
    store16(d, _mm_or_si128(_mm_and_si128(_mm_slli_epi32(lanes, 4), firstWord),
                            _mm_and_si128(_mm_slli_epi32(lanes, 8), secondWord)));
  }
  return p;
}

// SSSE3: a byte shuffle builds the words of bytes (0,1) and (1,2) of four pairs from one load;
// the first word is multiplied by 16, and clearing the low 4 bits finishes both. The second load
// starts 8 bytes on so that it ends with the eighth pair's last byte.
__attribute__((target("ssse3"))) uint64_t unpackMono12pSsse3(const uint8_t* s, uint8_t* d, uint64_t pairs) {
  const __m128i wordsFirst = _mm_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
  const __m128i wordsSecond = _mm_setr_epi8(4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11, 12, 13, 14, 14, 15);
  const __m128i scale = _mm_setr_epi16(16, 1, 16, 1, 16, 1, 16, 1);
  const __m128i clearLow = _mm_set1_epi16(static_cast<int16_t>(0xFFF0));
  uint64_t p = 0;
  for (; p + 8 <= pairs; p += 8, s += 24, d += 32) {
    const __m128i a = _mm_mullo_epi16(_mm_shuffle_epi8(load16(s), wordsFirst), scale);
    const __m128i b = _mm_mullo_epi16(_mm_shuffle_epi8(load16(s + 8), wordsSecond), scale);
    store16(d, _mm_and_si128(a, clearLow));
    store16(d + 16, _mm_and_si128(b, clearLow));
  }
  return p;
}

bool cpuHasSsse3() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3);
}

}  // namespace

bool wendrithUseSsse3 = cpuHasSsse3();

void unpackMono10p(const uint8_t* source, uint8_t* destination, uint64_t groups) {
  const uint64_t done = wendrithUseSsse3 ? unpackMono10pSsse3(source, destination, groups)
                                         : unpackMono10pSse2(source, destination, groups);
  unpackMono10pPlain(source + 5 * done, destination + 4 * done, groups - done);
}

void unpackMono12p(const uint8_t* source, uint8_t* destination, uint64_t pairs) {
  const uint64_t done = wendrithUseSsse3 ? unpackMono12pSsse3(source, destination, pairs)
                                         : unpackMono12pSse2(source, destination, pairs);
  unpackMono12pPlain(source + 3 * done, destination + 4 * done, pairs - done);
}

DeliveryResult deliverFrame(const FrameView& frame, uint8_t* destination, uint64_t capacity) {
  const uint64_t needed = deliveredBytes(frame);
  if (needed > capacity) return kTooLarge;
  if (bytesPerPixel(frame.pixelFormat) == 0) return kUnsupportedFormat;
  // A buffer whose data is shorter than its geometry says would be read past its end, or leave
  // the rest of the array stale.
  if (sourceBytes(frame) > frame.filledSize) return kSourceTooShort;
  // The host sized its array for the frame it was told of: a smaller one is not that frame.
  if (arrayBytes(frame) < capacity) return kShortOfArray;
  if (needed == 0) return kDelivered;
  if (frame.data == nullptr || destination == nullptr) return kNoBuffer;
  const uint64_t pixels = pixelsOf(frame);
  if (frame.pixelFormat == AC_PFNC_Mono10p) {
    unpackMono10p(frame.data, destination, pixels / 4);
    unpackMono10pTail(frame.data + pixels / 4 * 5, destination + pixels / 4 * 4, pixels % 4);
  } else if (frame.pixelFormat == AC_PFNC_Mono12p) {
    unpackMono12p(frame.data, destination, pixels / 2);
    unpackMono12pTail(frame.data + pixels / 2 * 3, destination + pixels / 2 * 4, pixels % 2);
  } else {
    std::memcpy(destination, frame.data, static_cast<size_t>(needed));
  }
  return kDelivered;
}
