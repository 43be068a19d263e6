// Checks the plain guiding model itself on hand-worked values, so that agreeing with it means something.
#include <gtest/gtest.h>

#include <vector>

#include "guide_reference.h"
#include "test_frames.h"

namespace ref = guide_reference;

namespace {

// Feeds small frames and images with known answers through the model stage by stage: grey
// conversion and bit depth, then levels, stretch table and binning, then box setup with its two
// references, and last the automatic box and a full start-and-measure run. Early tests fill in a
// few State fields by hand, the box tests let setup_box do it, and the last two go through a
// Library. Tests share no state, and random frames come from fixed seeds, so a failure repeats
// exactly.
struct ColourCase {
  uint8_t b, g, r, grey;
};

TEST(GuideReference, ColourPixelsUseTheLumaWeights) {
  // Green gives 0.587 * 255 = 149.685, so 149 shows truncation rather than rounding. White must
  // still be 255 although the three single results add up to 254: the fraction may be dropped only
  // once, after the weighted sum.
  const ColourCase cases[] = {{255, 0, 0, 29}, {0, 255, 0, 149}, {0, 0, 255, 76}, {255, 255, 255, 255}};
  for (const ColourCase& c : cases) {
    ref::State s;
    const uint8_t frame[3] = {c.b, c.g, c.r};
    s.frame = frame;
    s.frame_width = s.frame_height = 1;
    s.is_8bit = s.is_colour = true;
    s.bit_depth = 8;
    EXPECT_EQ(ref::frame_to_mono8(s)[0], c.grey) << int(c.b) << "," << int(c.g) << "," << int(c.r);
  }
}

TEST(GuideReference, SixteenBitSamplesAreShiftedByTheBitDepth) {
  ref::State s;
  // Samples are little-endian, low byte first: 0x1234 and 0x0ABC. At depth 16 the first is shifted
  // by 8 to 0x12; at depth 12 the second is shifted by 4 to 0xAB.
  const uint8_t frame[4] = {0x34, 0x12, 0xBC, 0x0A};
  s.frame = frame;
  s.frame_width = 2;
  s.frame_height = 1;
  s.bit_depth = 16;
  EXPECT_EQ(ref::frame_to_mono8(s)[0], 0x12);
  s.bit_depth = 12;
  EXPECT_EQ(ref::frame_to_mono8(s)[1], 0xAB);
}

TEST(GuideReference, BitDepthIsTheLengthOfTheOrRaisedToNine) {
  const struct {
    uint16_t a, b;
    int32_t depth;
  } cases[] = {{0, 0, 9}, {0x00F0, 0x000F, 9}, {0x0800, 0x07FF, 12}, {0x0001, 0x8000, 16}};
  // The two samples OR to 0, 0x00FF, 0x0FFF and 0x8001. The second is only 8 bits long and is
  // raised to 9; the last shows that a single high bit decides the depth.
  for (const auto& c : cases) {
    ref::State s;
    const uint8_t frame[4] = {uint8_t(c.a), uint8_t(c.a >> 8), uint8_t(c.b), uint8_t(c.b >> 8)};
    s.frame = frame;
    s.frame_width = 1;
    s.frame_height = 2;
    EXPECT_EQ(ref::detect_bit_depth(s), c.depth) << c.a << " | " << c.b;
  }
}

TEST(GuideReference, LevelsOfThreeZerosAmongTwoHundreds) {
  std::vector<uint8_t> image(256, 200);
  image[7] = image[100] = image[255] = 0;
  const ref::Levels levels = ref::dark_bright_levels(image.data(), 16, 16);
  EXPECT_EQ(levels.dark, 80);
  EXPECT_EQ(levels.bright, 200);
  EXPECT_EQ(levels.sum, 253 * 200);
}

TEST(GuideReference, StretchTableNeedsAContrastOfFifteen) {
  ref::State s;
  // A contrast of 34 - 20 = 14 is one short: the keys are recorded all the same, but the table
  // keeps its identity values.
  ref::build_stretch_table(s, 20, 34);
  EXPECT_EQ(s.grey_key_dark, 20);
  EXPECT_EQ(s.grey_key_bright, 34);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(s.grey_table[i], i);
  // At a contrast of 15 each grey step is worth 255 / 15 = 17, so 21 maps to 17 and 34 to 14 * 17
  // = 238. Everything outside the two keys saturates.
  ref::build_stretch_table(s, 20, 35);
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(s.grey_table[i], 0);
  EXPECT_EQ(s.grey_table[21], 17);
  EXPECT_EQ(s.grey_table[34], 238);
  for (int i = 35; i < 256; ++i) EXPECT_EQ(s.grey_table[i], 255);
}

TEST(GuideReference, CellsAreMeansOfTruncatedRowMeans) {
  // Two by two blocks with rows (1, 2) and (2, 3): row means 1 and 2, the cell 1.
  std::vector<uint8_t> grey(4 * 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) grey[r * 4 + c] = static_cast<uint8_t>((r % 2 == 0 ? 1 : 2) + c % 2);
  // A plain mean of the four pixels would be 8 / 4 = 2, so a result of 1 proves that each row mean
  // is truncated before the rows are averaged.
  const std::vector<uint8_t> out = ref::bin_and_smooth_frame(grey.data(), 4, 4, 2, 2);
  for (uint8_t v : out) EXPECT_EQ(v, 1);
}

TEST(GuideReference, UniformImagesStayUniformThroughBinning) {
  std::vector<uint8_t> grey(37 * 23, 173);
  const std::vector<uint8_t> out = ref::bin_and_smooth_frame(grey.data(), 37, 23, 3, 2);
  // 37 / 3 = 12 and 23 / 2 = 11 whole cells; the leftover column and row produce no cell.
  ASSERT_EQ(out.size(), 12u * 11u);
  for (uint8_t v : out) EXPECT_EQ(v, 173);
}

TEST(GuideReference, CornersWeighSixOneOneOne) {
  // 3 x 3 cells of bin 1: the top-left corner is (6 * 9 + 0 + 0 + 0) / 9 = 6 with only it bright.
  std::vector<uint8_t> grey(9, 0);
  // Clamped 3 x 3 smoothing would count the corner four times and give 4, so the corner weights
  // are a rule of their own.
  grey[0] = 9;
  const std::vector<uint8_t> out = ref::bin_and_smooth_frame(grey.data(), 3, 3, 1, 1);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 2);  // top edge: 2 * 9 / 9
  EXPECT_EQ(out[3], 2);  // left edge
  EXPECT_EQ(out[4], 1);  // interior
}

TEST(GuideReference, BoxAtTheCornerOfASmallFrameMovesOnePixelShortOfTheEdge) {
  guide_frames::Rng rng(5);
  const guide_frames::Format f{true, false, 8};
  const std::vector<uint8_t> frame = guide_frames::random_frame(200, 200, f, rng);
  ref::State s;
  // 150 + 64 runs past 200, so the box moves back to 200 - 64 - 1 = 135 on both axes.
  ASSERT_EQ(ref::setup_box(s, frame.data(), 200, 200, true, false, 150, 150, 64, 64), 0);
  EXPECT_EQ(s.box_x, 135);
  EXPECT_EQ(s.box_y, 135);
  EXPECT_EQ(s.bin_x, 4);
  EXPECT_EQ(s.coarse_cells_x, 16);
  EXPECT_EQ(s.coarse_cells_y, 16);
}

TEST(GuideReference, BinFactorsFollowTheBoxSize) {
  const struct {
    int32_t w, bin, cells;
  } cases[] = {{16, 1, 16}, {31, 1, 31}, {32, 2, 16}, {40, 2, 20}, {47, 2, 23}, {100, 6, 16}};
  // The bin is the width over 16, rounded down, and the cells are the width over the bin, rounded
  // down again: 47 gives bin 2 and 23 cells, 100 gives bin 6 and 16 cells.
  guide_frames::Rng rng(6);
  const guide_frames::Format f{true, false, 8};
  const std::vector<uint8_t> frame = guide_frames::random_frame(300, 300, f, rng);
  for (const auto& c : cases) {
    ref::State s;
    ASSERT_EQ(ref::setup_box(s, frame.data(), 300, 300, true, false, 50, 60, c.w, 64), 0);
    EXPECT_EQ(s.bin_x, c.bin) << c.w;
    EXPECT_EQ(s.coarse_cells_x, c.cells) << c.w;
  }
}

TEST(GuideReference, SmallBoxHasEqualCoarseAndFineReferences) {
  guide_frames::Rng rng(7);
  const guide_frames::Format f{true, false, 8};
  const std::vector<uint8_t> frame = guide_frames::random_frame(240, 220, f, rng);
  ref::State s;
  // Both sides are under 32, so the bins are 1 and a coarse cell covers a single pixel.
  ASSERT_EQ(ref::setup_box(s, frame.data(), 240, 220, true, false, 100, 90, 20, 24), 0);
  EXPECT_EQ(s.coarse_ref, s.fine_ref);
}

TEST(GuideReference, AcceptanceLimitOfAHalfBlackHalfWhiteReference) {
  // A low-contrast edge (120 | 134) goes through the table already held, here a threshold at 127:
  // the box's 5 x 5 means left of column 120 are below it, the others above.
  const int32_t W = 240, H = 240;
  std::vector<uint8_t> frame(W * H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) frame[y * W + x] = x < 120 ? 120 : 134;
  ref::State s;
  // Must be set before setup_box, which passes the new reference through this table. The contrast
  // is at most 134 - 120 = 14, too low for the table to be rebuilt.
  for (int i = 0; i < 256; ++i) s.grey_table[i] = i < 127 ? 0 : 255;
  ASSERT_EQ(ref::setup_box(s, frame.data(), W, H, true, false, 104, 50, 32, 16), 0);
  int32_t black = 0;
  for (uint8_t p : s.fine_ref) black += p == 0;
  // The box spans columns 104 to 135, so 16 columns of 16 rows lie left of the edge. The closest
  // means are 125 at column 119 and 128 at column 120, on either side of the threshold.
  ASSERT_EQ(black, 256);
  EXPECT_EQ(s.fine_sum, 256 * 255);
  // The mean is 127.5 truncated to 127, so black pixels are 127 away and white ones 128. The limit
  // is half the sum of the squared distances.
  EXPECT_EQ(s.acceptance_limit, (256ull * 127 * 127 + 256ull * 128 * 128) >> 1);
}

TEST(GuideReference, UniformBoxHasAnAcceptanceLimitOfZero) {
  std::vector<uint8_t> frame(300 * 300, 77);
  ref::State s;
  ASSERT_EQ(ref::setup_box(s, frame.data(), 300, 300, true, false, 10, 10, 48, 40), 0);
  EXPECT_EQ(s.acceptance_limit, 0u);
}

TEST(GuideReference, CoarseBrightnessWindowsMatchTheWorkedBounds) {
  // The bounds as the coarse search computes them, for (D, ratio) = (50, 1), (5, 1), (100, 1.2), (200, 1.5).
  const struct {
    int32_t D;
    double ratio;
    int32_t T, low, high;
  } cases[] = {
      {50, 1.0, 50, 30, 71}, {5, 1.0, 5, 0, 17}, {100, 1.2, 120, 86, 155}, {200, 1.5, 255, 230, 371}};
  for (const auto& c : cases) {
    const double t = c.D * c.ratio;
    int32_t T = static_cast<int32_t>(t);
    if (T > 255) T = 255;
    // Taken from the uncapped product: for (200, 1.5) t is 300, giving 240 - 10 = 230, although T
    // is capped at 255. For (5, 1) the result of 4 - 10 is raised to 0.
    int32_t low = static_cast<int32_t>(t * 0.8) - 10;
    if (low < 0) low = 0;
    // Unlike T, the upper bound is not capped at 255: 201 * 1.5 * 1.2 = 361.8 gives 361 + 10 =
    // 371.
    const int32_t high = static_cast<int32_t>(((c.D + 1) * c.ratio) * 1.2) + 10;
    EXPECT_EQ(T, c.T) << c.D;
    EXPECT_EQ(low, c.low) << c.D;
    EXPECT_EQ(high, c.high) << c.D;
  }
}

TEST(GuideReference, AutomaticBoxOfAUniformFrameIsRefusedWithTheCornerCells) {
  std::vector<uint8_t> frame(256 * 256, 90);
  ref::Library lib;
  EXPECT_EQ(ref::start_auto_afb(lib, frame.data(), 256, 256, 1, 0), ref::kNoFeature);
  EXPECT_FALSE(lib.state);
  // A fresh Box holds -1, -1, 1, 1, so these values show that the refused search still recorded
  // its box while leaving no state behind.
  EXPECT_EQ(lib.last_auto_box.x, 2);
  EXPECT_EQ(lib.last_auto_box.y, 2);
  EXPECT_EQ(lib.last_auto_box.w, 64);
  EXPECT_EQ(lib.last_auto_box.h, 64);
}

TEST(GuideReference, ShiftedSurfaceIsFoundAtItsShift) {
  const guide_frames::Surface surface{11};
  const guide_frames::Format f{true, false, 8};
  const std::vector<uint8_t> start = guide_frames::render(320, 240, f, surface, {});
  ref::Library lib;
  ASSERT_EQ(ref::start_manual_afb(lib, start.data(), 320, 240, 1, 0, 120, 90, 64, 48), 0);
  // One Library measures all four frames in turn, and each expected offset is the full shift from
  // the starting frame, not the step from the previous one.
  const int32_t shifts[][2] = {{0, 0}, {5, -3}, {-7, 9}, {12, 1}};
  for (const auto& sh : shifts) {
    guide_frames::Shot shot;
    shot.shift_x = sh[0];
    shot.shift_y = sh[1];
    shot.gain = 1.1;
    shot.noise = 0.01;
    const std::vector<uint8_t> frame = guide_frames::render(320, 240, f, surface, shot);
    // 99 matches none of the shifts, so an offset that was never written cannot pass.
    int32_t dx = 99, dy = 99;
    ASSERT_EQ(ref::get_offset(lib, frame.data(), &dx, &dy), 0) << sh[0] << "," << sh[1];
    EXPECT_EQ(dx, sh[0]);
    EXPECT_EQ(dy, sh[1]);
  }
}

}  // namespace
