// Travimond's coarse and fine searches and the automatic box: brightness windows, ranges, limits, ties.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guide_fixture.h"

namespace {

// A coarse search over a binned frame that has room for exactly one 16 x 16 window, at cell (1, 1).
struct OneWindow {
  ScopedState s;
  std::vector<uint8_t> cells = std::vector<uint8_t>(19 * 19, 0);
  uint32_t sum = 0;

  // Five cells at `dark`, the others at `rest`, one of them lowered so that the sum divides by `divisor`.
  OneWindow(int32_t dark, int32_t rest, uint32_t divisor) {
    std::vector<uint8_t> w(256, static_cast<uint8_t>(rest));
    for (int32_t i = 0; i < 5; ++i) w[static_cast<size_t>(i) * 37 % 256] = static_cast<uint8_t>(dark);
    for (uint8_t c : w) sum += c;
    w[255] = static_cast<uint8_t>(w[255] - sum % divisor);
    sum -= sum % divisor;
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t j = 0; j < 16; ++j) cells[static_cast<size_t>(i + 1) * 19 + j + 1] = w[i * 16 + j];
    s->coarse_cells_x = 16;
    s->coarse_cells_y = 16;
    s->coarse_ref = static_cast<uint8_t*>(malloc(256));
    memset(s->coarse_ref, 128, 256);
    s->coarse_sum = 256 * 128;
  }
  // Reference dark level D and the window's ratio sum / coarse_sum_raw = numerator / denominator.
  int32_t search(int32_t reference_dark, uint32_t numerator, uint32_t denominator) {
    s->coarse_dark = static_cast<uint8_t>(reference_dark);
    s->coarse_sum_raw = static_cast<int32_t>(sum / numerator * denominator);
    int32_t u = -1, v = -1;
    const int32_t r = coarse_search_cells(s.get(), cells.data(), 19, 19, &u, &v);
    if (r == 0) {
      EXPECT_EQ(u, 1);
      EXPECT_EQ(v, 1);
    }
    return r;
  }
};

struct BrightnessCase {
  const char* name;
  int32_t reference_dark;
  uint32_t numerator, denominator;  // the window's brightness ratio
  int32_t window_dark;
  bool scored;
};

class CoarseBrightnessWindow : public ::testing::TestWithParam<BrightnessCase> {};

TEST_P(CoarseBrightnessWindow, ScoresOnlyWindowsWhoseDarkLevelFits) {
  const BrightnessCase c = GetParam();
  const int32_t rest = c.window_dark + 40 > 255 ? 255 : c.window_dark + 40;
  OneWindow w(c.window_dark, rest, c.numerator);
  EXPECT_EQ(w.search(c.reference_dark, c.numerator, c.denominator), c.scored ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, CoarseBrightnessWindow,
    ::testing::Values(BrightnessCase{"d50_ratio1_low_bound_30", 50, 1, 1, 30, true},
                      BrightnessCase{"d50_ratio1_below_30", 50, 1, 1, 29, false},
                      BrightnessCase{"d50_ratio1_high_bound_71", 50, 1, 1, 71, true},
                      BrightnessCase{"d50_ratio1_above_71", 50, 1, 1, 72, false},
                      BrightnessCase{"d5_ratio1_from_0", 5, 1, 1, 0, true},
                      BrightnessCase{"d5_ratio1_up_to_17", 5, 1, 1, 17, true},
                      BrightnessCase{"d5_ratio1_not_18", 5, 1, 1, 18, false},
                      BrightnessCase{"d100_ratio1_2_low_bound_86", 100, 6, 5, 86, true},
                      BrightnessCase{"d100_ratio1_2_below_86", 100, 6, 5, 85, false},
                      BrightnessCase{"d100_ratio1_2_high_bound_155", 100, 6, 5, 155, true},
                      BrightnessCase{"d100_ratio1_2_above_155", 100, 6, 5, 156, false},
                      BrightnessCase{"d200_ratio1_5_low_bound_230", 200, 3, 2, 230, true},
                      BrightnessCase{"d200_ratio1_5_below_230", 200, 3, 2, 229, false},
                      BrightnessCase{"d50_ratio0_5_passes", 50, 1, 2, 20, true}),
    [](const ::testing::TestParamInfo<BrightnessCase>& info) { return std::string(info.param.name); });

TEST(CoarseSearch, TheExpectedDarkLevelIsLoweredTo255) {
  // D = 200 at ratio 1.5 expects 300: the map is built from 255 and sends every cell to 0.
  OneWindow w(230, 255, 3);
  ASSERT_EQ(w.search(200, 3, 2), 0);
  for (int32_t k = 0; k < 256; ++k) ASSERT_EQ(w.s->grey_table[k], 0) << k;
  EXPECT_EQ(w.s->grey_key_dark, 255);
  EXPECT_EQ(w.s->grey_key_bright, 0);
}

TEST(CoarseSearch, TheMapStartsAtTheExpectedDarkLevel) {
  // D = 100 at ratio 1.2: T = 120, the gain coarse_sum / (sum - 256 x 120).
  OneWindow w(100, 140, 6);
  ASSERT_EQ(w.search(100, 6, 5), 0);
  const double gain = static_cast<double>(w.s->coarse_sum) / static_cast<double>(w.sum - 256u * 120u);
  EXPECT_EQ(w.s->grey_table[120], 0);
  EXPECT_EQ(w.s->grey_table[121], static_cast<uint8_t>(gain));
  EXPECT_EQ(w.s->grey_table[140], static_cast<uint8_t>(20 * gain));
}

TEST(CoarseSearch, RatiosOutsideHalfToOneAndAHalfAreNeverScored) {
  OneWindow w(50, 90, 1);
  EXPECT_EQ(w.search(50, 1, 1), 0);
  w.s->coarse_dark = 50;
  int32_t u = 0, v = 0;
  w.s->coarse_sum_raw = static_cast<int32_t>(w.sum * 2 / 3) - 1;  // ratio just above 1.5
  EXPECT_EQ(coarse_search_cells(w.s.get(), w.cells.data(), 19, 19, &u, &v), -1);
  w.s->coarse_sum_raw = static_cast<int32_t>(w.sum * 2) + 1;  // ratio just below 0.5
  EXPECT_EQ(coarse_search_cells(w.s.get(), w.cells.data(), 19, 19, &u, &v), -1);
}

TEST(CoarseSearch, AWindowWithContrastBelow25IsNeverScored) {
  OneWindow flat(50, 74, 1);  // brightest five 74, darkest five 50
  EXPECT_EQ(flat.search(50, 1, 1), -1);
  OneWindow enough(50, 75, 1);
  EXPECT_EQ(enough.search(50, 1, 1), 0);
}

TEST(CoarseSearch, ReadsNoWindowInTheFirstOrTheLastTwoCellRowsAndColumns) {
  // 18 x 19 cells: a 16-cell window at u = 1 would reach the last-but-one column.
  OneWindow w(50, 90, 1);
  w.s->coarse_dark = 50;
  w.s->coarse_sum_raw = static_cast<int32_t>(w.sum);
  std::vector<uint8_t> narrow(18 * 19);
  for (int32_t r = 0; r < 19; ++r)
    for (int32_t c = 0; c < 18; ++c)
      narrow[static_cast<size_t>(r) * 18 + c] = w.cells[static_cast<size_t>(r) * 19 + c];
  int32_t u = 0, v = 0;
  EXPECT_EQ(coarse_search_cells(w.s.get(), narrow.data(), 18, 19, &u, &v), -1);
  EXPECT_EQ(coarse_search_cells(w.s.get(), w.cells.data(), 19, 18, &u, &v), -1);
  EXPECT_EQ(coarse_search_cells(w.s.get(), w.cells.data(), 19, 19, &u, &v), 0);
}

// Makes the 16 x 16 block at cell (u, v) the coarse reference, stretched as a start would stretch it.
void take_coarse_reference(GuideState* s, const std::vector<uint8_t>& cells, int32_t nx, int32_t u,
                           int32_t v) {
  s->coarse_cells_x = s->coarse_cells_y = 16;
  s->coarse_ref = static_cast<uint8_t*>(malloc(256));
  for (int32_t i = 0; i < 16; ++i)
    for (int32_t j = 0; j < 16; ++j)
      s->coarse_ref[i * 16 + j] = cells[static_cast<size_t>(v + i) * nx + u + j];
  const GreyLevels l = dark_bright_levels(s->coarse_ref, 16, 16);
  s->coarse_dark = l.dark;
  s->coarse_sum_raw = l.sum;
  build_stretch_table(s, l.dark, l.bright);
  apply_grey_table(s->coarse_ref, 16, 16, s->grey_table);
  s->coarse_sum = dark_bright_levels(s->coarse_ref, 16, 16).sum;
}

TEST(CoarseSearch, APerfectMatchAtTheBorderIsNotFound) {
  // The reference is the block at cell (0, 0) of a textured binned frame: the hit lies elsewhere,
  // inside the window range.
  const int32_t nx = 48, ny = 40;
  const auto cells = textured_frame(nx, ny, 11);
  for (const auto& corner : {std::pair<int32_t, int32_t>{0, 0}, {nx - 16 - 1, 5}, {7, ny - 16}}) {
    ScopedState s;
    take_coarse_reference(s.get(), cells, nx, corner.first, corner.second);
    int32_t u = -1, v = -1;
    if (coarse_search_cells(s.get(), cells.data(), nx, ny, &u, &v) == 0) {
      EXPECT_GE(u, 1);
      EXPECT_LE(u, nx - 16 - 2);
      EXPECT_GE(v, 1);
      EXPECT_LE(v, ny - 16 - 2);
      EXPECT_FALSE(u == corner.first && v == corner.second);
    }
  }
}

TEST(CoarseSearch, OfTwoEqualWindowsTheEarlierOneWins) {
  const int32_t nx = 60, ny = 50;
  TestRng rng(12);
  auto cells = grey_frame(nx, ny, [&](int32_t, int32_t) { return rng.range(0, 255); });
  const auto other = grey_frame(16, 16, [&](int32_t, int32_t) { return rng.range(20, 230); });
  // One block pasted at (8, 20) and (35, 20), the only two places that hold it: equal scores,
  // and the one met first, the smaller u in the same row, wins.
  for (const int32_t u : {8, 35})
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t j = 0; j < 16; ++j) cells[static_cast<size_t>(20 + i) * nx + u + j] = other[i * 16 + j];
  ScopedState s;
  take_coarse_reference(s.get(), cells, nx, 35, 20);
  int32_t u = -1, v = -1;
  ASSERT_EQ(coarse_search_cells(s.get(), cells.data(), nx, ny, &u, &v), 0);
  EXPECT_EQ(u, 8);
  EXPECT_EQ(v, 20);
}

// A textured 320 x 240 frame with a 64 x 64 box (bins 4) set up at `x`, `y`.
struct FineSetup {
  std::vector<uint8_t> grey = textured_frame(320, 240, 13);
  ScopedState s;
  FineSetup(int32_t x, int32_t y) {
    EXPECT_EQ(setup_box(s.get(), grey.data(), 320, 240, true, false, x, y, 64, 64), 0);
  }
  int32_t search(int32_t xc, int32_t yc, int32_t* xf, int32_t* yf) {
    return fine_search(s.get(), grey.data(), xc, yc, 64, 64, xf, yf);
  }
};

TEST(FineSearch, FindsTheBoxWithinOneBinOfTheHit) {
  FineSetup f(100, 80);
  for (const auto& hit : {std::pair<int32_t, int32_t>{100, 80}, {97, 83}, {103, 77}}) {
    int32_t xf = -1, yf = -1;
    ASSERT_EQ(f.search(hit.first, hit.second, &xf, &yf), 0);
    EXPECT_EQ(xf, 100);
    EXPECT_EQ(yf, 80);
  }
  int32_t xf = -1, yf = -1;
  // One bin away the box lies just outside the candidate positions (xc + bx is excluded).
  EXPECT_NE(f.search(96, 80, &xf, &yf) == 0 && xf == 100, true);
}

TEST(FineSearch, RefusesHitsInTheFirstCellOrTooCloseToTheFarEdges) {
  FineSetup left(5, 5);  // bx + 1: the first corner the range test lets through
  int32_t xf = -1, yf = -1;
  EXPECT_EQ(left.search(5, 5, &xf, &yf), 0);
  EXPECT_EQ(xf, 5);
  EXPECT_EQ(yf, 5);
  EXPECT_EQ(left.search(4, 5, &xf, &yf), -1);  // u = 1
  EXPECT_EQ(left.search(5, 4, &xf, &yf), -1);  // v = 1
  EXPECT_EQ(left.search(320 - 4 - 1, 50, &xf, &yf), -1);
  EXPECT_EQ(left.search(50, 240 - 4 - 1, &xf, &yf), -1);
}

TEST(FineSearch, AHitAtCellColumn1EndsTheMeasurementWithMinus1) {
  const auto grey = textured_frame(320, 240, 14);
  ScopedGuiding guiding;
  ASSERT_EQ(surface_guiding_start_manual_afb(grey.data(), 320, 240, 1, 0, 4, 100, 64, 64), 0);
  int32_t xc = -1, yc = -1;
  ASSERT_EQ(coarse_search(guide_state, grey.data(), 4, 4, &xc, &yc), 0);
  ASSERT_EQ(xc, 4);  // the coarse hit lies on u = 1
  int32_t dx = 7, dy = 7;
  EXPECT_EQ(surface_guiding_get_offset(grey.data(), &dx, &dy), -1);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST(FineSearch, AcceptsABestScoreEqualToTheLimitAndRefusesOneAboveIt) {
  // A uniform 100 box in a uniform frame: every window maps to 0 (its sum leaves no room above the
  // expected dark level), so the best score is 4 x (16 x 16 samples x 100^2).
  const auto grey = grey_frame(256, 256, [](int32_t, int32_t) { return 100; });
  ScopedState s;
  ASSERT_EQ(setup_box(s.get(), grey.data(), 256, 256, true, false, 60, 60, 32, 32), 0);
  const uint64_t best = 4ull * 16 * 16 * 100 * 100;
  int32_t xf = -1, yf = -1;
  s->acceptance_limit = best;
  EXPECT_EQ(fine_search(s.get(), grey.data(), 60, 60, 32, 32, &xf, &yf), 0);
  EXPECT_EQ(xf, 58);  // the first position of all equal ones
  EXPECT_EQ(yf, 58);
  s->acceptance_limit = best - 1;
  EXPECT_EQ(fine_search(s.get(), grey.data(), 60, 60, 32, 32, &xf, &yf), -1);
}

// ----- automatic box: the candidate loop on designed binned frames -----

std::vector<uint8_t> flat_cells(int32_t nx, int32_t ny, uint8_t value) {
  return std::vector<uint8_t>(static_cast<size_t>(nx) * ny, value);
}

TEST(AutoBoxCandidates, AUniformFrameScores0AndPointsAtCellZero) {
  const auto cells = flat_cells(64, 64, 100);
  int32_t cx = -1, cy = -1;
  EXPECT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), 0u);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
}

TEST(AutoBoxCandidates, AllBlackCandidatesAreSkipped) {
  auto cells = flat_cells(64, 64, 0);
  cells[2 * 64 + 2] = 200;  // a bright cell outside every candidate block
  int32_t cx = -1, cy = -1;
  EXPECT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), 0u);
}

TEST(AutoBoxCandidates, ASingleBumpScoresItsSquareAndTheFirstCandidateHoldingItWins) {
  // A +16 cell at (30, 30): every candidate that holds it scores 16^2 against a block without it;
  // all tie, so the one with the smallest row, then column, wins: (15, 15).
  auto cells = flat_cells(64, 64, 100);
  cells[30 * 64 + 30] = 116;
  int32_t cx = -1, cy = -1;
  EXPECT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), 256u);
  EXPECT_EQ(cx, 15);
  EXPECT_EQ(cy, 15);
}

TEST(AutoBoxCandidates, ASecondBumpRaisesTheScoreTo257) {
  auto cells = flat_cells(64, 64, 100);
  cells[30 * 64 + 30] = 116;
  cells[30 * 64 + 31] = 101;
  int32_t cx = -1, cy = -1;
  EXPECT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), 257u);
  EXPECT_EQ(cx, 16);  // the first candidate that holds both
  EXPECT_EQ(cy, 15);
}

TEST(AutoBoxCandidates, OnlyBlocksInTheMiddleThreeQuartersAreCandidates) {
  // 64 x 64 cells: candidates start at 8 and end at 40, so they cover columns 8 to 55.
  for (const auto& bump : {std::pair<int32_t, int32_t>{7, 30}, {56, 30}, {30, 7}, {30, 56}}) {
    auto cells = flat_cells(64, 64, 100);
    cells[static_cast<size_t>(bump.second) * 64 + bump.first] = 140;
    int32_t cx = -1, cy = -1;
    EXPECT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), 0u) << bump.first << "," << bump.second;
  }
  for (const auto& bump : {std::pair<int32_t, int32_t>{8, 30}, {55, 30}, {30, 8}, {30, 55}}) {
    auto cells = flat_cells(64, 64, 100);
    cells[static_cast<size_t>(bump.second) * 64 + bump.first] = 140;
    int32_t cx = -1, cy = -1;
    EXPECT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), 1600u)
        << bump.first << "," << bump.second;
  }
}

TEST(AutoBoxCandidates, TheLastFittingPositionIsNoComparisonPosition) {
  // Two copies of a bump pattern: one inside the candidates, its twin only at the last fitting
  // position (u = nx - 16), which is not compared, so the candidate keeps a non-zero score.
  auto cells = flat_cells(64, 64, 100);
  cells[30 * 64 + 30] = 150;  // candidate block (15..30)
  cells[30 * 64 + 63] = 150;  // the same place within the block at u = 48
  int32_t cx = -1, cy = -1;
  EXPECT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), 2500u);
}

// ----- automatic box: whole starts -----

struct AutoSizeCase {
  const char* name;
  int32_t width, height;
  AutoBox expected;  // on a uniform frame: (bx / 2, by / 2, box width, box height)
};

class AutoBoxSize : public ::testing::TestWithParam<AutoSizeCase> {};

TEST_P(AutoBoxSize, OfAUniformFrameIsReportedWithMinus4AndNoState) {
  const AutoSizeCase c = GetParam();
  std::vector<uint8_t> frame(static_cast<size_t>(c.width) * c.height, 90);
  ScopedGuiding guiding;
  EXPECT_EQ(surface_guiding_start_auto_afb(frame.data(), c.width, c.height, 1, 0), -4);
  EXPECT_EQ(guide_state, nullptr);
  EXPECT_EQ(last_auto_box.x, c.expected.x);
  EXPECT_EQ(last_auto_box.y, c.expected.y);
  EXPECT_EQ(last_auto_box.w, c.expected.w);
  EXPECT_EQ(last_auto_box.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, AutoBoxSize,
    ::testing::Values(AutoSizeCase{"f256x256_box64_bins4", 256, 256, {2, 2, 64, 64}},
                      AutoSizeCase{"f1000x1000_box192_bins12", 1000, 1000, {6, 6, 192, 192}},
                      AutoSizeCase{"f8000x256_box512_bin32", 8000, 256, {16, 2, 512, 64}},
                      AutoSizeCase{"f1919x1079_box368x208", 1919, 1079, {11, 6, 368, 208}}),
    [](const ::testing::TestParamInfo<AutoSizeCase>& info) { return std::string(info.param.name); });

// A 256 x 256 frame at 100 with a few 4 x 4 blocks changed: at bins of 4 each block is one cell
// before the smoothing, so the smoothed cells, and so the best score, are known.
struct ThresholdCase {
  const char* name;
  std::vector<std::array<int32_t, 3>> blocks;  // block column, row, grey value
  uint64_t score;
  int32_t result;
};

class AutoBoxThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(AutoBoxThreshold, AFeatureMustScoreAbove256) {
  const ThresholdCase& c = GetParam();
  auto frame = grey_frame(256, 256, [](int32_t, int32_t) { return 100; });
  for (const auto& b : c.blocks)
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x)
        frame[static_cast<size_t>(4 * b[1] + y) * 256 + 4 * b[0] + x] = static_cast<uint8_t>(b[2]);
  std::vector<uint8_t> cells(64 * 64);
  ASSERT_TRUE(bin_and_smooth_frame(frame.data(), 256, 256, cells.data(), 4, 4));
  int32_t cx = -1, cy = -1;
  ASSERT_EQ(auto_box_search_cells(cells.data(), 64, 64, &cx, &cy), c.score) << "the frame's best score";
  ScopedGuiding guiding;
  EXPECT_EQ(surface_guiding_start_auto_afb(frame.data(), 256, 256, 1, 0), c.result);
  EXPECT_EQ(guide_state != nullptr, c.result == 0);
  EXPECT_EQ(last_auto_box.x, 4 * cx + 2);
  EXPECT_EQ(last_auto_box.y, 4 * cy + 2);
}

INSTANTIATE_TEST_SUITE_P(
    BestScores, AutoBoxThreshold,
    ::testing::Values(
        // Smoothed: three rows of -8 0 0 +8; one cell row down, a block differs in its top and
        // bottom rows, 4 x 64.
        ThresholdCase{"score256_is_no_feature", {{32, 32, 28}, {33, 32, 173}}, 256, -4},
        ThresholdCase{"score257_is_a_feature", {{33, 31, 50}, {34, 33, 118}, {32, 32, 132}}, 257, 0}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST(AutoBox, AnAllBlackFrameGivesMinus4) {
  std::vector<uint8_t> frame(300u * 300u, 0);
  ScopedGuiding guiding;
  EXPECT_EQ(surface_guiding_start_auto_afb(frame.data(), 300, 300, 1, 0), -4);
  EXPECT_EQ(guide_state, nullptr);
}

TEST(AutoBox, ChoosesADistinctFeatureInsideTheMiddleThreeQuarters) {
  // A plain frame with one textured patch: the box lands on the patch.
  auto frame = grey_frame(400, 320, [](int32_t, int32_t) { return 120; });
  const auto patch = textured_frame(60, 60, 15);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) frame[static_cast<size_t>(y + 150) * 400 + x + 220] = patch[y * 60 + x];
  ScopedGuiding guiding;
  ASSERT_EQ(surface_guiding_start_auto_afb(frame.data(), 400, 320, 1, 0), 0);
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(surface_guiding_get_afb_details(&x, &y, &w, &h), 0);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 64);
  EXPECT_LT(x, 280);
  EXPECT_GT(x + w, 220);
  EXPECT_LT(y, 210);
  EXPECT_GT(y + h, 150);
  EXPECT_EQ(guide_state->box_x, x);
  EXPECT_EQ(guide_state->box_y, y);
  EXPECT_EQ(guide_state->bit_depth, 8);
}

TEST(AutoBox, SearchesA12BitFrameOnItsSignificantBitsButBuildsReferencesFromTheHighByte) {
  const int32_t width = 320, height = 288;
  const auto grey = textured_frame(width, height, 16);
  std::vector<uint8_t> frame16(static_cast<size_t>(width) * height * 2), frame8(grey.size());
  TestRng rng(17);
  for (size_t i = 0; i < grey.size(); ++i) {
    const uint32_t sample =
        static_cast<uint32_t>(grey[i]) * 16 + static_cast<uint32_t>(rng.next() % 16);  // < 4096
    frame16[2 * i] = static_cast<uint8_t>(sample & 0xFF);
    frame16[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    frame8[i] = static_cast<uint8_t>(sample >> 4);
  }
  ScopedGuiding guiding;
  ASSERT_EQ(surface_guiding_start_auto_afb(frame8.data(), width, height, 1, 0), 0);
  const AutoBox chosen8 = last_auto_box;
  ASSERT_EQ(surface_guiding_start_auto_afb(frame16.data(), width, height, 0, 0), 0);
  const AutoBox chosen16 = last_auto_box;
  EXPECT_EQ(chosen16.x, chosen8.x);
  EXPECT_EQ(chosen16.y, chosen8.y);
  EXPECT_EQ(guide_state->bit_depth, 16);
  const std::vector<uint8_t> fine(guide_state->fine_ref, guide_state->fine_ref + chosen16.w * chosen16.h);
  ScopedState manual;
  ASSERT_EQ(setup_box(manual.get(), frame16.data(), width, height, false, false, chosen16.x, chosen16.y,
                      chosen16.w, chosen16.h),
            0);
  EXPECT_EQ(fine, std::vector<uint8_t>(manual->fine_ref, manual->fine_ref + chosen16.w * chosen16.h));
}

}  // namespace
