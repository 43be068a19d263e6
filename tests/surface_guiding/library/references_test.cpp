// Travimond's box set-up and reference images: moves, bin factors, refusals, clamped edges, acceptance limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "guide_fixture.h"

namespace {

// Checks where a box ends up, how it is binned, when it is refused, and what its fine and coarse
// reference images hold. The helper hands an 8-bit grey frame to setup_box, which returns 0 on
// success and -3 on refusal and leaves its results in the state for the tests to read back.
// Expected images come from three sources: hand calculation, a padded copy of the frame, and
// direct calls of cut_reference with the same state. The fine reference is built after the coarse
// one, so the grey key left in the state describes the fine image.
int32_t setup_grey(GuideState* s, const std::vector<uint8_t>& grey, int32_t width, int32_t height, int32_t x,
                   int32_t y, int32_t w, int32_t h) {
  return setup_box(s, grey.data(), width, height, true, false, x, y, w, h);
}

// 150 + 64 = 214 passes the edge, so the corner becomes 200 - 64 - 1 = 135 on both axes. Bins of
// 64 / 16 = 4 then give 16 cells a side.
TEST(SetupBox, ABoxPastTheCornerMovesOnePixelShortOfTheEdge) {
  const auto grey = textured_frame(200, 200, 1);
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 200, 200, 150, 150, 64, 64), 0);
  EXPECT_EQ(s->box_x, 135);
  EXPECT_EQ(s->box_y, 135);
  EXPECT_EQ(s->bin_x, 4);
  EXPECT_EQ(s->bin_y, 4);
  EXPECT_EQ(s->coarse_cells_x, 16);
  EXPECT_EQ(s->coarse_cells_y, 16);
  EXPECT_NE(s->coarse_ref, nullptr);
  EXPECT_NE(s->fine_ref, nullptr);
}

TEST(SetupBox, OnlyTheRightAndBottomSidesAreMoved) {
  const auto grey = textured_frame(300, 240, 2);
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 300, 240, 236, 10, 64, 64), 0);  // 236 + 64 = 300 reaches the edge
  EXPECT_EQ(s->box_x, 235);
  EXPECT_EQ(s->box_y, 10);
  ASSERT_EQ(setup_grey(s.get(), grey, 300, 240, 235, 175, 64, 64), 0);  // 235 + 64 = 299 stays
  EXPECT_EQ(s->box_x, 235);
  EXPECT_EQ(s->box_y, 175);
  // INT32_MAX + 64 does not fit 32 bits, yet the corner must come out as for any box past the
  // edge: 300 - 64 - 1 = 235 and 240 - 64 - 1 = 175.
  ASSERT_EQ(setup_grey(s.get(), grey, 300, 240, INT32_MAX, INT32_MAX, 64, 64), 0);  // no overflow on the way
  EXPECT_EQ(s->box_x, 235);
  EXPECT_EQ(s->box_y, 175);
}

struct BinFactorCase {
  int32_t side, bin, cells;
};

class SetupBoxBins : public ::testing::TestWithParam<BinFactorCase> {};

// The height stays at 40 while the width varies, so a bin factor taken from the wrong side shows:
// 40 / 16 = 2 rows a bin and 40 / 2 = 20 cells.
TEST_P(SetupBoxBins, BinsTheBoxToAbout16CellsASide) {
  const BinFactorCase c = GetParam();
  const auto grey = textured_frame(320, 320, 3);
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 320, 320, 100, 90, c.side, 40), 0);
  EXPECT_EQ(s->bin_x, c.bin);
  EXPECT_EQ(s->coarse_cells_x, c.cells);
  EXPECT_EQ(s->bin_y, 2);
  EXPECT_EQ(s->coarse_cells_y, 20);
}

// The bin is the side divided by 16, rounded down, and the cell count is the side divided by that
// bin. So 31 keeps bins of 1 and 31 cells, 32 changes to bins of 2 and 16 cells, and 47 gives 23
// cells with one pixel left over.
INSTANTIATE_TEST_SUITE_P(Widths, SetupBoxBins,
                         ::testing::Values(BinFactorCase{16, 1, 16}, BinFactorCase{31, 1, 31},
                                           BinFactorCase{32, 2, 16}, BinFactorCase{47, 2, 23},
                                           BinFactorCase{100, 6, 16}, BinFactorCase{40, 2, 20},
                                           BinFactorCase{200, 12, 16}));

// Sides of 20 and 24 both give bins of 1, so the two references are cut alike, have the same
// levels and pass through the same grey map.
TEST(SetupBox, ABoxUnder32BothWaysHasACoarseReferenceEqualToItsFineOne) {
  const auto grey = textured_frame(256, 256, 4);
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 256, 256, 77, 91, 20, 24), 0);
  ASSERT_EQ(s->bin_x, 1);
  ASSERT_EQ(s->bin_y, 1);
  EXPECT_EQ(std::vector<uint8_t>(s->coarse_ref, s->coarse_ref + 20 * 24),
            std::vector<uint8_t>(s->fine_ref, s->fine_ref + 20 * 24));
  EXPECT_EQ(s->coarse_dark, s->fine_dark);
  EXPECT_EQ(s->coarse_sum, s->fine_sum);
}

TEST(SetupBox, AFrameUnder200KeepsTheFormatAndBoxButBuildsNothing) {
  const auto grey = textured_frame(199, 480, 5);
  ScopedState s;
  // The buffer holds one byte a pixel but is announced as 16-bit colour, which needs six. The
  // refusal therefore has to come before any sample is read, and the depth of 16 expected below
  // cannot rest on measuring the whole frame.
  EXPECT_EQ(setup_box(s.get(), grey.data(), 199, 480, false, true, 10, 20, 64, 64), -3);
  EXPECT_EQ(s->frame_width, 199);
  EXPECT_EQ(s->frame_height, 480);
  EXPECT_FALSE(s->is_8bit);
  EXPECT_TRUE(s->is_colour);
  EXPECT_EQ(s->bit_depth, 16);
  EXPECT_EQ(s->box_x, 10);
  EXPECT_EQ(s->box_y, 20);
  EXPECT_EQ(s->box_w, 64);
  EXPECT_EQ(s->box_h, 64);
  EXPECT_EQ(s->coarse_ref, nullptr);
  EXPECT_EQ(s->fine_ref, nullptr);
}

struct RefusedBox {
  const char* name;
  int32_t x, y, w, h;
  int32_t kept_x, kept_y;  // the corner the state keeps: after the move of the right and bottom sides
};

class SetupBoxRefuses : public ::testing::TestWithParam<RefusedBox> {};

TEST_P(SetupBoxRefuses, AnUnmeasurableBoxBeforeReadingTheFrame) {
  const RefusedBox c = GetParam();
  // One byte stands in for a 4000 x 3000 frame: any read of it would be caught by the sanitizers.
  const uint8_t byte = 0;
  ScopedState s;
  // The move comes before the refusal, so the state keeps the moved corner together with the size
  // exactly as asked for.
  EXPECT_EQ(setup_box(s.get(), &byte, 4000, 3000, true, false, c.x, c.y, c.w, c.h), -3);
  EXPECT_EQ(s->coarse_ref, nullptr);
  EXPECT_EQ(s->fine_ref, nullptr);
  EXPECT_EQ(s->box_x, c.kept_x);
  EXPECT_EQ(s->box_y, c.kept_y);
  EXPECT_EQ(s->box_w, c.w);
  EXPECT_EQ(s->box_h, c.h);
}

// Moved corners follow frame - size - 1, even where that turns out negative: 4000 - 9 - 1 = 3990
// and 3000 - 5000 - 1 = -2001. A negative size adds instead, 4000 + 64 - 1 = 4063. The box of 3999
// x 2999 fits the frame, but 255 times its 11993001 pixels is 3058215255, beyond a signed 32-bit
// sum.
INSTANTIATE_TEST_SUITE_P(
    Boxes, SetupBoxRefuses,
    ::testing::Values(RefusedBox{"width_15", 100, 100, 15, 64, 100, 100},
                      RefusedBox{"height_15", 100, 100, 64, 15, 100, 100},
                      RefusedBox{"zero_size", 100, 100, 0, 0, 100, 100},
                      RefusedBox{"narrow_and_moved", 3995, 2990, 9, 12, 3990, 2987},
                      RefusedBox{"negative_x", -1, 100, 64, 64, -1, 100},
                      RefusedBox{"negative_y", 100, -5, 64, 64, 100, -5},
                      RefusedBox{"as_wide_as_the_frame", 0, 0, 4000, 64, -1, 0},
                      RefusedBox{"taller_than_the_frame", 0, 0, 64, 5000, 0, -2001},
                      RefusedBox{"sums_past_32_bits", 0, 0, 3999, 2999, 0, 0},
                      RefusedBox{"negative_size", 10, 10, -64, 64, 10, 10},
                      RefusedBox{"negative_size_past_the_edge", INT32_MAX, 10, -64, 64, 4063, 10}),
    [](const ::testing::TestParamInfo<RefusedBox>& info) { return std::string(info.param.name); });

TEST(SetupBox, ANullFrameIsRefused) {
  ScopedState s;
  // The frame and box sizes are acceptable here, which leaves the null pointer as the reason for
  // the refusal.
  EXPECT_EQ(setup_box(s.get(), nullptr, 640, 480, true, false, 10, 10, 64, 64), -3);
  EXPECT_EQ(s->fine_ref, nullptr);
}

TEST(SetupBox, TheLargestMeasurableBoxIsAccepted) {
  // 2900 x 2900 = 8 410 000 pixels: 255 times that still fits a signed 32-bit sum.
  std::vector<uint8_t> grey(2902u * 2902u);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  ScopedState s;
  EXPECT_EQ(setup_grey(s.get(), grey, 2902, 2902, 0, 0, 2900, 2900), 0);
  EXPECT_GT(s->fine_sum_raw, 0);
}

// The same box cut from the frame and from a copy padded by repeating its edge pixels: every value
// must agree, so that a box near an edge reads exactly the nearest pixels inside the frame.
struct EdgeBox {
  const char* name;
  int32_t x, y, w, h;
};

class EdgeBoxes : public ::testing::TestWithParam<EdgeBox> {};

TEST_P(EdgeBoxes, AreCompletedFromClampedCoordinates) {
  const EdgeBox c = GetParam();
  // The padding has to be wider than the filters reach past the box; the largest bin among these
  // cases is 259 / 16 = 16 pixels.
  const int32_t width = 260, height = 220, pad = 80;
  const auto grey = textured_frame(width, height, 6);
  const int32_t pw = width + 2 * pad, ph = height + 2 * pad;
  const auto padded = grey_frame(pw, ph, [&](int32_t x, int32_t y) {
    // Clamping repeats the border: padded column 0 maps to -80 and takes column 0, and padded
    // column 339 maps to 259, the last one.
    const int32_t cx = std::min(std::max(x - pad, 0), width - 1),
                  cy = std::min(std::max(y - pad, 0), height - 1);
    return grey[static_cast<size_t>(cy) * width + cx];
  });
  ScopedState edge, inner;
  ASSERT_EQ(setup_grey(edge.get(), grey, width, height, c.x, c.y, c.w, c.h), 0);
  // Uses the corner after the move, so the first setup has to succeed before this one. The box
  // ends at most at 259 + 80 = 339 of 420 columns, so the padded copy does not move it again.
  ASSERT_EQ(setup_grey(inner.get(), padded, pw, ph, edge->box_x + pad, edge->box_y + pad, c.w, c.h), 0);
  const size_t fine = static_cast<size_t>(c.w) * c.h;
  const size_t coarse = static_cast<size_t>(edge->coarse_cells_x) * edge->coarse_cells_y;
  EXPECT_EQ(std::vector<uint8_t>(edge->fine_ref, edge->fine_ref + fine),
            std::vector<uint8_t>(inner->fine_ref, inner->fine_ref + fine));
  EXPECT_EQ(std::vector<uint8_t>(edge->coarse_ref, edge->coarse_ref + coarse),
            std::vector<uint8_t>(inner->coarse_ref, inner->coarse_ref + coarse));
  EXPECT_EQ(edge->coarse_dark, inner->coarse_dark);
  EXPECT_EQ(edge->coarse_sum_raw, inner->coarse_sum_raw);
  EXPECT_EQ(edge->coarse_sum, inner->coarse_sum);
  EXPECT_EQ(edge->fine_dark, inner->fine_dark);
  EXPECT_EQ(edge->fine_sum_raw, inner->fine_sum_raw);
  EXPECT_EQ(edge->fine_sum, inner->fine_sum);
  EXPECT_EQ(edge->acceptance_limit, inner->acceptance_limit);
}

// The box at 250, 210 moves to 195, 155. The bottom-edge box ends at 169 + 50 = 219, the furthest
// a box may reach in 220 rows without being moved. Uneven sizes such as 47 x 90 give different
// bins on each axis, here 2 and 5.
INSTANTIATE_TEST_SUITE_P(
    Boxes, EdgeBoxes,
    ::testing::Values(EdgeBox{"top_left_corner", 0, 0, 64, 64}, EdgeBox{"top_edge", 100, 0, 48, 40},
                      EdgeBox{"left_edge_with_bin_1", 0, 80, 20, 24},
                      EdgeBox{"moved_to_the_bottom_right", 250, 210, 64, 64},
                      EdgeBox{"moved_right_with_bin_1", 255, 50, 16, 16},
                      EdgeBox{"one_pixel_in", 1, 1, 33, 17}, EdgeBox{"frame_sized_bins", 0, 0, 259, 219},
                      EdgeBox{"bottom_edge", 40, 219 - 50, 100, 50},
                      EdgeBox{"right_edge_uneven_bins", 259 - 47, 3, 47, 90}),
    [](const ::testing::TestParamInfo<EdgeBox>& info) { return std::string(info.param.name); });

TEST(EdgeBoxes, MeasureEveryFrameWithoutReadingOutsideIt) {
  // The sanitizer build reads nothing outside the frame for boxes at every edge and corner.
  const int32_t width = 240, height = 200;
  const auto grey = textured_frame(width, height, 7);
  // Several of these boxes are moved first: the one at 239, 199 goes to 175, 135, and the one 199
  // rows high at 5, 5 goes up to row 0.
  const int32_t boxes[][4] = {
      {0, 0, 64, 64},     {176, 0, 64, 64}, {0, 136, 64, 64},  {239, 199, 64, 64},    {0, 0, 16, 16},
      {224, 184, 16, 16}, {0, 50, 31, 31},  {100, 0, 200, 30}, {0, 0, width - 1, 64}, {5, 5, 64, height - 1}};
  for (const auto& b : boxes) {
    // Guiding state is shared by the whole library, so it is stopped before and after each box,
    // also when an assertion leaves the test early.
    ScopedGuiding guiding;
    ASSERT_EQ(surface_guiding_start_manual_afb(grey.data(), width, height, 1, 0, b[0], b[1], b[2], b[3]), 0)
        << b[0] << "," << b[1] << " " << b[2] << "x" << b[3];
    surface_guiding_afb_data_update_request();
    // Neither offset starts at 0, so the check on dx after a failed measurement proves that the
    // call wrote it.
    int32_t dx = 99, dy = 99;
    const int32_t r = surface_guiding_get_offset(grey.data(), &dx, &dy);
    // Either result is accepted, because the test is about which pixels are read and not about the
    // offset found.
    EXPECT_TRUE(r == 0 || r == -1) << r;
    if (r != 0) {
      EXPECT_EQ(dx, 0);
    }
  }
}

// With every pixel equal to the mean, all squared deviations are 0, and so is the limit taken from
// them.
TEST(FineReference, AUniformBoxHasAcceptanceLimit0) {
  const auto grey = grey_frame(256, 256, [](int32_t, int32_t) { return 93; });
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 256, 256, 50, 60, 64, 48), 0);
  EXPECT_EQ(s->acceptance_limit, 0u);
  for (int32_t i = 0; i < 64 * 48; ++i) ASSERT_EQ(s->fine_ref[i], s->fine_ref[0]);
}

TEST(FineReference, AHalfBlackHalfWhiteBoxHasHalfItsSpreadAsLimit) {
  // Rows above 150 black, from 150 on white; the box's rows 0..13 stay 0 and 18..31 stay 255
  // through the 5 x 5 mean, rows 14..17 take 51, 102, 153 and 204; levels 0 and 255 stretch nothing.
  const auto grey = grey_frame(300, 300, [](int32_t, int32_t y) { return y < 150 ? 0 : 255; });
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 300, 300, 100, 134, 32, 32), 0);
  EXPECT_EQ(s->fine_dark, 0);
  EXPECT_EQ(s->fine_sum, 32 * (51 + 102 + 153 + 204 + 14 * 255));
  // The rows add up to 510 + 14 x 255 = 4080 a column, so the mean is 4080 / 32 = 127.5, truncated
  // to 127. The deviations below are taken from that truncated mean.
  const int32_t m = s->fine_sum / (32 * 32);
  ASSERT_EQ(m, 127);
  const uint64_t spread = 32ull * (14 * 127 * 127 + (127 - 51) * (127 - 51) + (127 - 102) * (127 - 102) +
                                   (153 - 127) * (153 - 127) + (204 - 127) * (204 - 127) + 14 * 128 * 128);
  // The limit is half the sum of squared deviations from the mean: 32 x 468188 = 14982016, halved
  // to 7491008.
  EXPECT_EQ(s->acceptance_limit, spread >> 1);
  for (int32_t j = 0; j < 32; ++j) {
    EXPECT_EQ(s->fine_ref[13 * 32 + j], 0);
    EXPECT_EQ(s->fine_ref[14 * 32 + j], 51);
    EXPECT_EQ(s->fine_ref[17 * 32 + j], 204);
    EXPECT_EQ(s->fine_ref[18 * 32 + j], 255);
  }
}

TEST(References, ALowContrastBoxInANewStateStaysAsCut) {
  // Bright - dark = 12: no stretch table, and the new state's map is the identity.
  const auto grey =
      grey_frame(256, 256, [](int32_t x, int32_t y) { return 100 + ((x / 7 + y / 5) % 3) * 6; });
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 256, 256, 60, 70, 40, 40), 0);
  std::vector<uint8_t> fine(40 * 40), coarse(20 * 20);
  // Cuts both references again into local buffers, with bins of 1 and of 40 / 16 = 2. They can
  // equal the stored images only if the grey map changed nothing.
  cut_reference(s.get(), 40, 40, 60, 70, grey.data(), 1, 1, fine.data());
  cut_reference(s.get(), 40, 40, 60, 70, grey.data(), 2, 2, coarse.data());
  EXPECT_EQ(std::vector<uint8_t>(s->fine_ref, s->fine_ref + fine.size()), fine);
  EXPECT_EQ(std::vector<uint8_t>(s->coarse_ref, s->coarse_ref + coarse.size()), coarse);
  // The key takes the measured levels although the contrast is too low for a new table, so a key
  // in the state does not prove that the table was rebuilt for it.
  EXPECT_EQ(s->grey_key_dark, s->fine_dark);
  EXPECT_LT(s->grey_key_bright - s->grey_key_dark, 15);
}

TEST(References, AStretchedReferenceSpansTheFullGreyRange) {
  const auto grey = textured_frame(256, 256, 8);
  ScopedState s;
  ASSERT_EQ(setup_grey(s.get(), grey, 256, 256, 90, 90, 64, 64), 0);
  // The limits are loose because each level is a mean of five pixels. The stretch sends that mean
  // to 0 or 255, but pixels on its inner side land a little inside the range and pull the new mean
  // with them. Five of 256 coarse cells are a larger share than five of 4096 pixels.
  const GreyLevels fine = dark_bright_levels(s->fine_ref, 64, 64);
  const GreyLevels coarse = dark_bright_levels(s->coarse_ref, 16, 16);
  EXPECT_LT(fine.dark, 10);
  EXPECT_GT(fine.bright, 245);
  EXPECT_LT(coarse.dark, 10);
  EXPECT_GT(coarse.bright, 240);
  // These sums are taken after the stretch, while fine_sum_raw and fine_dark, checked at the end,
  // describe the image before it.
  EXPECT_EQ(s->fine_sum, fine.sum);
  EXPECT_EQ(s->coarse_sum, coarse.sum);
  // The key belongs to the fine reference, built last.
  std::vector<uint8_t> raw(64 * 64);
  // Cutting the box again recovers the image before the stretch, which the state no longer holds,
  // so its levels can be compared with the key.
  cut_reference(s.get(), 64, 64, 90, 90, grey.data(), 1, 1, raw.data());
  const GreyLevels before = dark_bright_levels(raw.data(), 64, 64);
  EXPECT_EQ(s->grey_key_dark, before.dark);
  EXPECT_EQ(s->grey_key_bright, before.bright);
  EXPECT_EQ(s->fine_dark, before.dark);
  EXPECT_EQ(s->fine_sum_raw, before.sum);
}

}  // namespace
