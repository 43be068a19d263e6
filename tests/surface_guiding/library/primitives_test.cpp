// Travimond's grey conversion, bit-depth detection, binning, levels and grey maps on their worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guide_fixture.h"
#include "guide_internal.h"

namespace {

// Checks the grey conversion, bit-depth detection, level measurement, grey tables and binning
// against values small enough to work out by hand. The conversion and detection tests lay samples
// out as bytes, low byte first, attach them to a fresh state together with the frame format, and
// call the function on that state. The level, table-application and binning tests pass plain
// arrays instead. Two tests compare seeded random data with a plain restatement of the arithmetic.
// The stretch-table tests depend on call order, because the key pair left by one call decides
// whether the next one rebuilds the table.
struct PixelCase {
  const char* name;
  bool is_8bit;
  bool is_colour;
  // Significant bits per sample. Samples wider than 8 bits are shifted right by the depth less 8,
  // so at depth 12 the value 0x0ABC becomes 0xAB.
  int32_t bit_depth;
  std::vector<uint32_t> samples;  // one pixel: B, G, R for colour
  uint8_t grey;
};

class FrameToMono8 : public ::testing::TestWithParam<PixelCase> {};

TEST_P(FrameToMono8, GivesTheWorkedGreyValue) {
  const PixelCase& c = GetParam();
  std::vector<uint8_t> frame;
  for (uint32_t v : c.samples) {
    frame.push_back(static_cast<uint8_t>(v & 0xFF));
    // The high byte follows the low one, so 0x1234 is stored as 0x34, 0x12. An 8-bit case stores
    // just the low byte.
    if (!c.is_8bit) frame.push_back(static_cast<uint8_t>(v >> 8));
  }
  ScopedState s;
  // The state points into the local vector, so the vector has to stay alive and unresized until
  // the conversion has run.
  s->frame = frame.data();
  s->frame_width = 1;
  s->frame_height = 1;
  s->is_8bit = c.is_8bit;
  s->is_colour = c.is_colour;
  s->bit_depth = c.bit_depth;
  // No case expects 0xEE, so a conversion that writes nothing fails.
  uint8_t out = 0xEE;
  frame_to_mono8(s.get(), &out);
  EXPECT_EQ(out, c.grey);
}

// The weights add up to 1000 and the division comes once, after the sum, so white stays 255;
// truncating each channel first would give 29 + 149 + 76 = 254. Wider samples are weighed at full
// depth and shifted last: 12-bit green is 587 x 4095 / 1000 = 2403, and 2403 >> 4 = 150, where
// shifting first would give 149.
INSTANTIATE_TEST_SUITE_P(
    Pixels, FrameToMono8,
    ::testing::Values(PixelCase{"mono8_is_copied", true, false, 8, {173}, 173},
                      PixelCase{"blue_weighs_114", true, true, 8, {255, 0, 0}, 29},
                      PixelCase{"green_weighs_587", true, true, 8, {0, 255, 0}, 149},
                      PixelCase{"red_weighs_299", true, true, 8, {0, 0, 255}, 76},
                      PixelCase{"white_stays_255", true, true, 8, {255, 255, 255}, 255},
                      PixelCase{"mono16_keeps_the_high_byte", false, false, 16, {0x1234}, 0x12},
                      PixelCase{"mono12_shifts_by_4", false, false, 12, {0x0ABC}, 0xAB},
                      PixelCase{"colour16_weighs_before_the_shift", false, true, 16, {0xFFFF, 0, 0}, 29},
                      PixelCase{"colour16_white_stays_255", false, true, 16, {0xFFFF, 0xFFFF, 0xFFFF}, 255},
                      PixelCase{"colour12_shifts_by_4", false, true, 12, {0, 0x0FFF, 0}, 150}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST(FrameToMono8Rows, ConvertsEveryPixelInRasterOrder) {
  // Two rows of three colour pixels, 16-bit: the sample order and byte order both matter.
  const uint16_t samples[] = {0x0100, 0x0200, 0x0300, 0xFF00, 0,      0,      0,      0xFF00, 0,
                              0,      0,      0xFF00, 0x8000, 0x8000, 0x8000, 0x0001, 0x00FF, 0x00FF};
  std::vector<uint8_t> frame;
  for (uint16_t v : samples) {
    frame.push_back(static_cast<uint8_t>(v & 0xFF));
    frame.push_back(static_cast<uint8_t>(v >> 8));
  }
  ScopedState s;
  s->frame = frame.data();
  s->frame_width = 3;
  s->frame_height = 2;
  s->is_8bit = false;
  s->is_colour = true;
  s->bit_depth = 16;
  uint8_t out[6];
  frame_to_mono8(s.get(), out);
  // The first pixel is 559360 / 1000 = 559, and 559 >> 8 = 2. The last one gives 226 >> 8 = 0, but
  // would give 226 if its bytes were read in the wrong order.
  const uint8_t expected[] = {(114 * 0x100 + 587 * 0x200 + 299 * 0x300) / 1000 >> 8, 29, 149, 76, 0x80, 0};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(expected, expected + 6));
}

TEST(FrameToMono8Rows, SixteenBitColourGivesTheWeightedSumWithEitherVectorForm) {
  // Random samples with the extremes mixed in, over lengths that leave every tail size.
  TestRng rng(3);
  // The switch is global to the library, so its starting value is kept to be put back after the
  // loop.
  const bool had_ssse3 = guide_use_ssse3;
  for (int32_t width : {1, 15, 16, 17, 33, 250}) {
    const int32_t height = 3;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 6);
    for (size_t i = 0; i < frame.size(); i += 2) {
      const uint32_t pick = static_cast<uint32_t>(rng.next() % 8);
      // One sample in eight is forced to 0xFFFF and one in eight to 0, which makes sums at both
      // ends of the range frequent.
      const uint32_t v = pick == 0 ? 0xFFFFu : (pick == 1 ? 0u : static_cast<uint32_t>(rng.next() & 0xFFFF));
      frame[i] = static_cast<uint8_t>(v & 0xFF);
      frame[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    std::vector<uint8_t> expected(static_cast<size_t>(width) * height);
    for (size_t p = 0; p < expected.size(); ++p) {
      auto at = [&](size_t k) {
        return static_cast<uint32_t>(frame[2 * k]) | (static_cast<uint32_t>(frame[2 * k + 1]) << 8);
      };
      // The largest sum is 1000 x 65535 = 65535000, so 32 bits hold it without wrapping.
      expected[p] =
          static_cast<uint8_t>(((114 * at(3 * p) + 587 * at(3 * p + 1) + 299 * at(3 * p + 2)) / 1000) >> 8);
    }
    ScopedState s;
    s->frame = frame.data();
    s->frame_width = width;
    s->frame_height = height;
    s->is_8bit = false;
    s->is_colour = true;
    s->bit_depth = 16;
    // The second pass uses the starting value rather than true, so SSSE3 code is not forced on
    // where the flag was off; both passes then take the SSE2 form.
    for (bool ssse3 : {false, had_ssse3}) {
      guide_use_ssse3 = ssse3;
      // Each pass gets a new buffer, so the results of the first cannot hide pixels that the
      // second fails to write.
      std::vector<uint8_t> out(expected.size(), 0xEE);
      frame_to_mono8(s.get(), out.data());
      EXPECT_EQ(out, expected) << "width " << width << (ssse3 ? " with SSSE3" : " with SSE2 only");
    }
  }
  // The loop uses EXPECT rather than ASSERT, so a mismatch does not leave the test before this
  // line restores the switch for later tests.
  guide_use_ssse3 = had_ssse3;
}

struct DepthCase {
  const char* name;
  bool is_colour;
  std::vector<uint16_t> samples;  // a 2 x 2 frame (x 3 samples for colour)
  // Expected position of the highest bit set in the OR of all samples, with 9 as the lowest
  // answer: 0x1000 gives 13, while 0x00FF and an all-zero frame both give 9.
  int32_t bits;
};

class DetectBitDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DetectBitDepth, FindsTheSignificantBits) {
  const DepthCase& c = GetParam();
  std::vector<uint8_t> frame;
  for (uint16_t v : c.samples) {
    frame.push_back(static_cast<uint8_t>(v & 0xFF));
    frame.push_back(static_cast<uint8_t>(v >> 8));
  }
  ScopedState s;
  s->frame = frame.data();
  s->frame_width = 2;
  s->frame_height = 2;
  // Colour makes the 2 x 2 frame 12 samples long instead of 4. In the red-sample case the first 11
  // are zero, so a scan that forgot the factor 3 would answer 9 rather than 12.
  s->is_colour = c.is_colour;
  EXPECT_EQ(detect_bit_depth(s.get()), c.bits);
}

// The deciding bit sits in the first sample in one case and in the last in another, so neither end
// of the scan can be skipped. The 0x0F and 0xF0 case needs the samples combined, yet still stays
// at the minimum of 9.
INSTANTIATE_TEST_SUITE_P(
    Frames, DetectBitDepth,
    ::testing::Values(DepthCase{"all_zero_gives_9", false, {0, 0, 0, 0}, 9},
                      DepthCase{"an_or_of_0x00FF_gives_9", false, {0x0F, 0xF0, 0, 0}, 9},
                      DepthCase{"an_or_of_0x0FFF_gives_12", false, {0x0F00, 0, 0x00F0, 0x000F}, 12},
                      DepthCase{"bit_15_in_the_first_row_gives_16", false, {0x8000, 0, 0, 0}, 16},
                      DepthCase{"bit_15_in_the_last_sample_gives_16", false, {0, 0, 0, 0x8001}, 16},
                      DepthCase{"a_red_sample_of_the_last_pixel_counts",
                                true,
                                {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0800},
                                12},
                      DepthCase{"a_13_bit_sample_gives_13", false, {0x1000, 1, 2, 3}, 13}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// The dark level is the mean of the five darkest pixels: three zeros and two 200s give 400 / 5 =
// 80. The zeros lie near the start, in the middle and at the very last pixel, and the sum covers
// the whole image.
TEST(DarkBrightLevels, ThreeZerosAmong200sGiveDark80) {
  std::vector<uint8_t> img(256, 200);
  img[7] = img[100] = img[255] = 0;
  const GreyLevels l = dark_bright_levels(img.data(), 16, 16);
  EXPECT_EQ(l.dark, 80);
  EXPECT_EQ(l.bright, 200);
  EXPECT_EQ(l.sum, 253 * 200);
}

TEST(DarkBrightLevels, TakesOnlyFivePixelsFromEachEndAndTruncates) {
  // Darkest: 1, 2, 2, 3, 9 -> 17 / 5 = 3; brightest: 254, 250, 250, 250, 250 -> 1254 / 5 = 250.
  std::vector<uint8_t> img(256, 100);
  const uint8_t dark[] = {9, 3, 2, 1, 2, 10, 11};
  const uint8_t bright[] = {250, 250, 254, 250, 250, 250};
  // The values 10 and 11 must stay out of the dark mean: taking six pixels would give 27 / 6 = 4.
  // Truncation shows at the bright end, where 1254 / 5 = 250.8 must not round up to 251.
  for (size_t i = 0; i < sizeof(dark); ++i) img[i] = dark[i];
  for (size_t i = 0; i < sizeof(bright); ++i) img[200 + i] = bright[i];
  const GreyLevels l = dark_bright_levels(img.data(), 32, 8);
  EXPECT_EQ(l.dark, 3);
  EXPECT_EQ(l.bright, 250);
}

TEST(BuildStretchTable, BelowContrast15TheTableIsUntouchedButTheKeyMoves) {
  ScopedState s;
  // This fill is neither the identity nor a stretch, so a rewritten table shows. The contrast is
  // 34 - 20 = 14, one short of what a stretch needs.
  std::memset(s->grey_table, 0x5A, 256);
  build_stretch_table(s.get(), 20, 34);
  EXPECT_EQ(s->grey_key_dark, 20);
  EXPECT_EQ(s->grey_key_bright, 34);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(s->grey_table[i], 0x5A) << i;
}

// The gain is 255 / 15 = 17 exactly, so entry 21 is 1 x 17 and entry 34 is 14 x 17 = 238. Entries
// up to the dark level clamp to 0 and those from the bright level on to 255.
TEST(BuildStretchTable, Contrast15StretchesToTheFullRange) {
  ScopedState s;
  build_stretch_table(s.get(), 20, 35);
  EXPECT_EQ(s->grey_key_dark, 20);
  EXPECT_EQ(s->grey_key_bright, 35);
  for (int32_t i = 0; i <= 20; ++i) EXPECT_EQ(s->grey_table[i], 0) << i;
  EXPECT_EQ(s->grey_table[21], 17);
  EXPECT_EQ(s->grey_table[34], 238);
  for (int32_t i = 35; i < 256; ++i) EXPECT_EQ(s->grey_table[i], 255) << i;
}

TEST(BuildStretchTable, ARepeatedPairLeavesTheTableAlone) {
  ScopedState s;
  build_stretch_table(s.get(), 20, 35);
  // The planted 7 is a value no stretch would put here. It survives the repeated pair, which shows
  // that the key is compared first, and disappears once the bright level changes to 36.
  s->grey_table[100] = 7;
  build_stretch_table(s.get(), 20, 35);
  EXPECT_EQ(s->grey_table[100], 7);
  build_stretch_table(s.get(), 20, 36);
  EXPECT_EQ(s->grey_table[100], 255);
}

TEST(BuildStretchTable, ANewStateHoldsTheIdentityAndNoKey) {
  ScopedState s;
  // A dark level above the bright one cannot come from measuring an image, so this pair matches no
  // real key and means that none is held.
  EXPECT_EQ(s->grey_key_dark, 255);
  EXPECT_EQ(s->grey_key_bright, 0);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(s->grey_table[i], i);
  EXPECT_FALSE(s->refresh_requested);
  EXPECT_EQ(s->fine_ref, nullptr);
  EXPECT_EQ(s->coarse_ref, nullptr);
}

TEST(FillStretchTable, MapsOffsetAndScaleAndClearsTheKey) {
  ScopedState s;
  // Sets a real key first, so that its clearing can be seen. A key left behind would make a later
  // build with 10 and 200 count as a repeat and keep the wrong table.
  build_stretch_table(s.get(), 10, 200);
  // Each entry is (i - 10) x 2, clamped to 0..255: 137 gives 254, and 138 gives 256, which becomes
  // 255.
  fill_stretch_table(s.get(), 10, 2.0);
  EXPECT_EQ(s->grey_key_dark, 255);
  EXPECT_EQ(s->grey_key_bright, 0);
  EXPECT_EQ(s->grey_table[0], 0);
  EXPECT_EQ(s->grey_table[10], 0);
  EXPECT_EQ(s->grey_table[11], 2);
  EXPECT_EQ(s->grey_table[137], 254);
  EXPECT_EQ(s->grey_table[138], 255);
  fill_stretch_table(s.get(), 3, 0.1);
  EXPECT_EQ(s->grey_table[255], 25);  // 25.2 truncated
}

// Converting a NaN or an out-of-range double to an 8-bit integer is undefined in C++, so such
// products must be settled before the cast. Below the offset the product is minus infinity and
// becomes 0, at the offset it is NaN and becomes 0, and above it 255.
TEST(FillStretchTable, AnInfiniteGainSplitsAtTheOffsetWithoutUndefinedValues) {
  ScopedState s;
  const double zero = 0.0;
  fill_stretch_table(s.get(), 100, 1.0 / zero);
  EXPECT_EQ(s->grey_table[99], 0);
  EXPECT_EQ(s->grey_table[100], 0);  // 0 x infinity
  EXPECT_EQ(s->grey_table[101], 255);
  // Zero over zero is NaN, which makes every product NaN, so the whole table must be 0.
  fill_stretch_table(s.get(), 100, zero / zero);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(s->grey_table[i], 0) << i;
}

TEST(ApplyGreyTable, ReplacesEveryPixelByItsEntry) {
  uint8_t table[256];
  // The mirror 255 - i has no entry equal to its index, so a pixel that was skipped shows up as
  // wrong. The image is changed in place.
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  std::vector<uint8_t> img = {0, 1, 2, 250, 255, 128};
  apply_grey_table(img.data(), 3, 2, table);
  EXPECT_EQ(img, (std::vector<uint8_t>{255, 254, 253, 5, 0, 127}));
}

struct BinCase {
  int32_t width, height, bx, by;
};

class BinUniform : public ::testing::TestWithParam<BinCase> {};

// The smoothing weights add up to 9 at corners, edges and interior alike, so dividing by 9 gives a
// uniform value back. With 255 the sum reaches 2295, more than 8 bits hold.
TEST_P(BinUniform, AUniformImageStaysUniformAtEdgesAndCorners) {
  const BinCase c = GetParam();
  for (uint8_t value : {uint8_t{0}, uint8_t{77}, uint8_t{255}}) {
    std::vector<uint8_t> img(static_cast<size_t>(c.width) * c.height, value);
    // Cells are whole bins only: 101 x 77 with bins of 6 x 5 gives 16 x 15 cells, and the
    // remaining pixels are dropped.
    const int32_t cw = c.width / c.bx, ch = c.height / c.by;
    std::vector<uint8_t> out(static_cast<size_t>(cw) * ch, 0xEE);
    ASSERT_TRUE(bin_and_smooth_frame(img.data(), c.width, c.height, out.data(), c.bx, c.by));
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], value) << "cell " << i;
  }
}

// The 2 x 2 image consists of corners alone, and 33 pixels in bins of 16 give two columns, so
// neither case has an interior cell.
INSTANTIATE_TEST_SUITE_P(Sizes, BinUniform,
                         ::testing::Values(BinCase{2, 2, 1, 1}, BinCase{40, 30, 1, 1}, BinCase{64, 64, 4, 4},
                                           BinCase{101, 77, 6, 5}, BinCase{257, 200, 32, 12},
                                           BinCase{33, 50, 16, 2}));

// The two-stage cell means and the 6-1-1-1 smoothing written out cell by cell, for every bin
// factor the vector paths special-case and those around them.
std::vector<uint8_t> plain_bin_and_smooth(const std::vector<uint8_t>& g, int32_t w, int32_t h, int32_t bx,
                                          int32_t by) {
  const int32_t cw = w / bx, ch = h / by;
  std::vector<uint8_t> c(static_cast<size_t>(cw) * ch), out(c.size());
  for (int32_t i = 0; i < ch; ++i)
    for (int32_t j = 0; j < cw; ++j) {
      uint32_t rows = 0;
      for (int32_t r = 0; r < by; ++r) {
        uint32_t sum = 0;
        for (int32_t k = 0; k < bx; ++k) sum += g[static_cast<size_t>(i * by + r) * w + j * bx + k];
        // Each row mean is truncated before the rows are averaged. One division of the whole block
        // would give a different value for some cells.
        rows += sum / bx;
      }
      c[static_cast<size_t>(i) * cw + j] = static_cast<uint8_t>(rows / by);
    }
  auto at = [&](int32_t i, int32_t j) -> uint32_t { return c[static_cast<size_t>(i) * cw + j]; };
  for (int32_t i = 0; i < ch; ++i)
    for (int32_t j = 0; j < cw; ++j) {
      const bool vi = i == 0 || i == ch - 1, vj = j == 0 || j == cw - 1;
      // The line next to the border, used just for border cells. With two rows, row 0 takes row 1
      // and row 1 takes ch - 2 = 0, so at least two cells a side are required.
      const int32_t ni = i == 0 ? 1 : ch - 2, nj = j == 0 ? 1 : cw - 2;
      uint32_t sum = 0;
      if (vi && vj) {
        sum = 6 * at(i, j) + at(i, nj) + at(ni, j) + at(ni, nj);
      } else if (vi) {
        // The cell's own row counts twice and the row inside it once, over three columns, for a
        // total weight of 3 x 2 + 3 = 9.
        for (int32_t d = -1; d <= 1; ++d) sum += 2 * at(i, j + d) + at(ni, j + d);
      } else if (vj) {
        for (int32_t d = -1; d <= 1; ++d) sum += 2 * at(i + d, j) + at(i + d, nj);
      } else {
        for (int32_t di = -1; di <= 1; ++di)
          for (int32_t dj = -1; dj <= 1; ++dj) sum += at(i + di, j + dj);
      }
      out[static_cast<size_t>(i) * cw + j] = static_cast<uint8_t>(sum / 9);
    }
  return out;
}

TEST(BinAndSmooth, EveryBinFactorGivesTheCellByCellValues) {
  TestRng rng(5);
  for (int32_t bx : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 23, 24, 31, 32, 33, 40}) {
    // Gives row factors from 2 to 13 that differ from the column factor in most cases, so swapping
    // the two is noticed. For example, 24 gives 1 + 168 % 13 = 13.
    const int32_t by = 1 + (bx * 7) % 13;
    // At least two cells a side, as binning requires, plus a remainder smaller than one bin that
    // no cell may use.
    const int32_t w = bx * rng.range(2, 40) + rng.range(0, bx - 1),
                  h = by * rng.range(2, 12) + rng.range(0, by - 1);
    const auto g = grey_frame(w, h, [&](int32_t, int32_t) { return rng.range(0, 255); });
    std::vector<uint8_t> out(static_cast<size_t>(w / bx) * (h / by));
    ASSERT_TRUE(bin_and_smooth_frame(g.data(), w, h, out.data(), bx, by));
    EXPECT_EQ(out, plain_bin_and_smooth(g, w, h, bx, by))
        << bx << " x " << by << " bins of " << w << " x " << h;
  }
}

TEST(BinAndSmooth, ACellIsTheMeanOfTruncatedRowMeans) {
  // Every 2 x 2 block holds rows (1, 2) and (2, 3): row means 1 and 2, cell 1 (the block mean is 2).
  const auto img = grey_frame(8, 8, [](int32_t x, int32_t y) { return 1 + (x % 2) + (y % 2); });
  std::vector<uint8_t> out(16);
  ASSERT_TRUE(bin_and_smooth_frame(img.data(), 8, 8, out.data(), 2, 2));
  for (uint8_t v : out) EXPECT_EQ(v, 1);
}

// With a single bright pixel every other term is zero, so each output is 90 times the weight of
// that pixel, divided by 9.
TEST(BinAndSmooth, CornersWeigh6111AndEdgesDoubleTheirOwnLine) {
  // With bins of 1 the cells are the pixels: one bright corner pixel spreads with the edge weights.
  std::vector<uint8_t> img(5 * 4, 0);
  img[0] = 90;
  std::vector<uint8_t> out(20);
  ASSERT_TRUE(bin_and_smooth_frame(img.data(), 5, 4, out.data(), 1, 1));
  EXPECT_EQ(out[0], 60);  // 6 x 90 / 9
  EXPECT_EQ(out[1], 20);  // top row: 2 x 90 / 9
  EXPECT_EQ(out[5], 20);  // left column: 2 x 90 / 9
  EXPECT_EQ(out[6], 10);  // interior: 90 / 9
  EXPECT_EQ(out[2], 0);
  // The bottom-right corner and its neighbours.
  std::vector<uint8_t> img2(5 * 4, 0);
  img2[19] = 180;
  img2[18] = 9;
  ASSERT_TRUE(bin_and_smooth_frame(img2.data(), 5, 4, out.data(), 1, 1));
  EXPECT_EQ(out[19], (6 * 180 + 9) / 9);
  EXPECT_EQ(out[18], (2 * (180 + 9)) / 9);  // bottom row: its own row doubled, the row above once
  EXPECT_EQ(out[14], (2 * 180 + 9) / 9);    // right column: column 4 doubled, column 3 once
  EXPECT_EQ(out[13], (180 + 9) / 9);        // interior
}

TEST(BinAndSmooth, PixelsBeyondTheLastWholeCellBelongToNoCell) {
  // 10 x 7 with bins 3 x 2: columns 9 and row 6 are left out, however bright they are.
  auto img = grey_frame(10, 7, [](int32_t x, int32_t y) { return (x == 9 || y == 6) ? 255 : 40; });
  std::vector<uint8_t> out(9);
  ASSERT_TRUE(bin_and_smooth_frame(img.data(), 10, 7, out.data(), 3, 2));
  for (uint8_t v : out) EXPECT_EQ(v, 40);
}

TEST(BinAndSmooth, RefusesImagesOfFewerThanTwoCellsASide) {
  std::vector<uint8_t> img(16, 1), out(4, 0xEE);
  // Four pixels in bins of 3 make one column, which leaves the edge formula no neighbour. A bin of
  // 0 would divide by zero, so it has to be refused before the cells are counted.
  EXPECT_FALSE(bin_and_smooth_frame(img.data(), 4, 4, out.data(), 3, 1));
  EXPECT_FALSE(bin_and_smooth_frame(img.data(), 4, 4, out.data(), 0, 1));
  EXPECT_EQ(out[0], 0xEE);
}

}  // namespace
