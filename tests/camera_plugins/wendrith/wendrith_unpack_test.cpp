// Wendrith's frame delivery function on its own: sizes, unpacking, and the bounds of both buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "arenac.h"
#include "wendrith_unpack.h"

namespace {

TEST(WendrithUnpack, Mono10pGroupsGiveTheUpperEightBitsOfEveryPixel) {
  // Pixels 0x3FF, 0x001, 0x200, 0x155 packed least significant bit first.
  const uint64_t group = 0x3FFull | (0x001ull << 10) | (0x200ull << 20) | (0x155ull << 30);
  uint8_t source[5];
  for (int i = 0; i < 5; ++i) source[i] = static_cast<uint8_t>(group >> (8 * i));
  uint8_t out[4] = {0};
  unpackMono10p(source, out, 1);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(out[2], 0x80);
  EXPECT_EQ(out[3], 0x55);
}

TEST(WendrithUnpack, Mono12pPairsAreShiftedIntoTheUpperTwelveBits) {
  const uint8_t source[6] = {0xAB, 0xCD, 0xEF, 0x01, 0xF2, 0xFF};
  uint8_t out[8] = {0};
  unpackMono12p(source, out, 2);
  const uint8_t expected[8] = {0xB0, 0xDA, 0xC0, 0xEF, 0x10, 0x20, 0xF0, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(expected, expected + 8));
}

// Both vector forms against the plain loop, on every width from 1 to 64 and odd heights, so that
// every tail length follows the vector part. The source holds exactly the whole groups and the
// destination exactly their output: AddressSanitizer sees any byte read or written beyond, and
// the bytes kept after the output show a write past it in any build.
TEST(WendrithUnpack, VectorFormsMatchThePlainLoopOnEveryWidthAndOddHeights) {
  struct Format {
    const char* name;
    uint64_t pixelsPerUnit, sourceBytesPerUnit;
    void (*plain)(const uint8_t*, uint8_t*, uint64_t);
    void (*fast)(const uint8_t*, uint8_t*, uint64_t);
  };
  const Format formats[] = {{"Mono10p", 4, 5, unpackMono10pPlain, unpackMono10p},
                            {"Mono12p", 2, 3, unpackMono12pPlain, unpackMono12p}};
  std::mt19937 random(20240612);
  const bool hadSsse3 = wendrithUseSsse3;
  constexpr size_t kKept = 16;
  for (const Format& f : formats) {
    for (uint64_t width = 1; width <= 64; ++width) {
      for (uint64_t height : {1, 3, 5, 17, 33}) {
        const uint64_t units = width * height / f.pixelsPerUnit;
        std::vector<uint8_t> source(units * f.sourceBytesPerUnit);
        for (uint8_t& b : source) b = static_cast<uint8_t>(random());
        std::vector<uint8_t> expected(units * 4);
        f.plain(source.data(), expected.data(), units);
        for (bool ssse3 : {false, hadSsse3}) {
          wendrithUseSsse3 = ssse3;
          std::vector<uint8_t> exact(units * 4, 0xEE);
          f.fast(source.data(), exact.data(), units);
          std::vector<uint8_t> wide(units * 4 + kKept, 0xEE);
          f.fast(source.data(), wide.data(), units);
          ASSERT_EQ(exact, expected) << f.name << " " << width << " x " << height
                                     << (ssse3 ? " with SSSE3" : " with SSE2 only");
          ASSERT_EQ(std::vector<uint8_t>(wide.begin() + static_cast<long>(units * 4), wide.end()),
                    std::vector<uint8_t>(kKept, 0xEE))
              << f.name << " " << width << " x " << height << " wrote past its output";
        }
      }
    }
  }
  wendrithUseSsse3 = hadSsse3;
}

struct SizeCase {
  uint64_t format, width, height, filled, delivered, source;
};

class WendrithFrameSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(WendrithFrameSizes, CountEveryPixelOfPackedFormatsAndThePixelsOfCopiedOnes) {
  const SizeCase& c = GetParam();
  const FrameView frame{c.format, c.width, c.height, nullptr, c.filled};
  EXPECT_EQ(deliveredBytes(frame), c.delivered);
  EXPECT_EQ(sourceBytes(frame), c.source);
}

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Formats, WendrithFrameSizes,
    testing::Values(SizeCase{AC_PFNC_Mono8, 4, 2, 8, 8, 8}, SizeCase{AC_PFNC_Mono16, 4, 2, 16, 16, 16},
                    SizeCase{AC_PFNC_Mono8, 4, 2, 5, 5, 8}, SizeCase{AC_PFNC_Mono12, 4, 2, 0, 0, 16},
                    SizeCase{AC_PFNC_Mono10p, 4, 2, 10, 8, 10}, SizeCase{AC_PFNC_Mono10p, 5, 1, 7, 5, 7},
                    SizeCase{AC_PFNC_Mono10p, 7, 1, 9, 7, 9}, SizeCase{AC_PFNC_Mono12p, 3, 1, 5, 6, 5},
                    SizeCase{AC_PFNC_Mono12p, 1ull << 32, 1ull << 32, 0, kMax, kMax}));

TEST(WendrithUnpack, AFrameLargerThanTheArrayWritesNothing) {
  std::vector<uint8_t> data(13, 0x77);
  std::vector<uint8_t> out(12, 0x11);
  EXPECT_EQ(deliverFrame({AC_PFNC_Mono8, 13, 1, data.data(), 13}, out.data(), out.size()), kTooLarge);
  EXPECT_EQ(out, std::vector<uint8_t>(12, 0x11));
  // Geometry whose pixel count overflows is too large, not small.
  EXPECT_EQ(deliverFrame({AC_PFNC_Mono10p, 1ull << 40, 1ull << 40, data.data(), 13}, out.data(), out.size()),
            kTooLarge);
}

TEST(WendrithUnpack, PackedDataShorterThanItsPixelsIsNotRead) {
  std::vector<uint8_t> data(9, 0xFF);  // two Mono10p groups need 10 bytes
  std::vector<uint8_t> out(8, 0x11);
  EXPECT_EQ(deliverFrame({AC_PFNC_Mono10p, 4, 2, data.data(), 9}, out.data(), out.size()), kSourceTooShort);
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0x11));
}

TEST(WendrithUnpack, AMissingDataPointerOrDestinationIsNotTakenForShortData) {
  std::vector<uint8_t> data(10, 0xFF);
  std::vector<uint8_t> out(8, 0x11);
  // 4 x 2 pixels: 8 bytes of Mono8, or 10 bytes of Mono10p unpacked to 8.
  for (const FrameView& frame :
       {FrameView{AC_PFNC_Mono8, 4, 2, data.data(), 8}, FrameView{AC_PFNC_Mono10p, 4, 2, data.data(), 10}}) {
    FrameView withoutData = frame;
    withoutData.data = nullptr;
    EXPECT_EQ(deliverFrame(withoutData, out.data(), out.size()), kNoBuffer) << frame.pixelFormat;
    EXPECT_EQ(deliverFrame(frame, nullptr, out.size()), kNoBuffer) << frame.pixelFormat;
  }
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0x11));
}

TEST(WendrithUnpack, FormatsOutsideTheTableAreNotDelivered) {
  std::vector<uint8_t> data(8, 0xFF);
  std::vector<uint8_t> out(8, 0x11);
  for (uint64_t format :
       {static_cast<uint64_t>(AC_PFNC_BayerRG8), static_cast<uint64_t>(AC_PFNC_Mono12Packed), uint64_t{0}}) {
    EXPECT_EQ(deliverFrame({format, 4, 2, data.data(), 8}, out.data(), out.size()), kUnsupportedFormat)
        << format;
  }
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0x11));
}

}  // namespace
