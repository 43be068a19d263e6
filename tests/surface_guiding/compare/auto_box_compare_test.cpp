// The library's automatic box against the plain model: every format, kinds of frame, equal scores, larger
// frames.
#include "compare_support.h"

namespace compare {
namespace {

// A 256 x 256 frame whose 4 x 4 cells mirror about the middle of the comparison positions (cell j
// and cell 62 - j alike, the unused last cell as the first): every candidate has a twin of exactly
// its score, so the best score is always shared, and the earlier twin must win.
std::vector<uint8_t> mirrored_frame(const Format& f, bool vertical, uint64_t seed) {
  const int32_t n = 64, bin = 4, side = n * bin;
  std::vector<uint8_t> frame(guide_frames::frame_bytes(side, side, f));
  const int32_t channels = f.is_colour ? 3 : 1;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const int32_t i = y / bin, j = x / bin;
      // across is the cell index along the mirrored axis and along the index on the other one, so
      // the same formula serves both directions.
      const int32_t across = vertical ? i : j, along = vertical ? j : i;
      // Cells 10 and 52 both give 10, and cell 31 is its own twin. Cell 63 has no partner and
      // takes 0, the value of cells 0 and 62.
      const int32_t m = across == n - 1 ? 0 : std::min(across, n - 2 - across);
      // A new generator is seeded for each pixel from the seed, along and m alone, so all pixels
      // of a cell and of its twin get the same level. One generator running through the loop would
      // break the symmetry. The shift by 20 keeps along clear of m, which is at most 31.
      const uint32_t v =
          static_cast<uint32_t>(Rng(seed ^ (static_cast<uint64_t>(along) << 20 | m)).next() & 0xFF);
      // All channels get the same value, so a colour frame is grey. For 16-bit samples the level
      // moves to the high byte: 200 becomes 51200.
      for (int32_t ch = 0; ch < channels; ++ch)
        guide_frames::put_sample(frame, f, (static_cast<size_t>(y) * side + x) * channels + ch,
                                 f.is_8bit ? v : v << 8);
    }
  }
  return frame;
}

TEST(SearchesMatchTheModel, AutomaticBoxTiesGoToTheSmallerRowThenColumn) {
  for (const Format& f : {Format{true, false, 8}, Format{false, true, 16}}) {
    for (bool vertical : {false, true}) {
      const std::vector<uint8_t> frame = mirrored_frame(f, vertical, vertical ? 77 : 78);
      ref::State r;
      ref::Box want_box;
      LibState lib;
      // The library's box is read from this shared variable after the call. Resetting it first
      // keeps a box from an earlier round from passing as the new one.
      last_auto_box = AutoBox{-1, -1, 1, 1};
      const std::string where =
          describe(f) + (vertical ? " mirrored top to bottom" : " mirrored left to right");
      const int32_t want = ref::select_auto_box(r, want_box, frame.data(), 256, 256, f.is_8bit, f.is_colour);
      // The model has to find a box, or two equal failures would pass without a tie being tested.
      // The limit below is 94; the next cell, 24, would put the corner at 98, so picking the
      // farther twin shows up.
      ASSERT_EQ(want, 0) << where;
      // The model keeps the twin nearer the origin: cell 23 or less of 8..39 (box corner 4 x cell + 2).
      EXPECT_LE(vertical ? want_box.y : want_box.x, 4 * 23 + 2) << where;
      ASSERT_EQ(select_auto_box(lib.s, frame.data(), 256, 256, f.is_8bit, f.is_colour), want) << where;
      EXPECT_EQ(last_auto_box.x, want_box.x) << where;
      EXPECT_EQ(last_auto_box.y, want_box.y) << where;
      // The box alone is not enough: the state left behind must agree too.
      ASSERT_TRUE(same_state(lib.s, r)) << where;
    }
  }
}

// Frames for the automatic box: textured, random, flat, black, and mirror-symmetric cells.
std::vector<uint8_t> auto_frame(int kind, int32_t W, int32_t H, const Format& f, Rng& rng) {
  // Callers pass kind % 5, and everything from 4 up gives the mirrored frame. The kinds draw
  // different amounts from rng, and the black one nothing, so changing the order of kinds changes
  // all later frames of a test.
  switch (kind) {
    case 0:
      return guide_frames::render(W, H, f, guide_frames::Surface{rng.next()}, {});
    case 1:
      return guide_frames::random_frame(W, H, f, rng);
    case 2: {
      std::vector<uint8_t> frame(guide_frames::frame_bytes(W, H, f));
      const size_t samples = static_cast<size_t>(W) * H * (f.is_colour ? 3 : 1);
      // The level is drawn on the 8-bit scale and shifted up for deeper formats, so 200 becomes
      // 51200 at 16 bits and never exceeds the range.
      const uint32_t level = static_cast<uint32_t>(rng.range(1, 200)) << (f.is_8bit ? 0 : f.bits - 8);
      for (size_t i = 0; i < samples; ++i) guide_frames::put_sample(frame, f, i, level);
      return frame;
    }
    case 3:
      return std::vector<uint8_t>(guide_frames::frame_bytes(W, H, f), 0);
    default: {
      const guide_frames::Surface surface{rng.next()};
      std::vector<uint8_t> frame(guide_frames::frame_bytes(W, H, f));
      const double full = f.is_8bit ? 255.0 : double((1u << f.bits) - 1);
      // The index advances once for each channel, so the loops must go row by row, then by pixel,
      // with the channels innermost.
      size_t i = 0;
      for (int32_t yy = 0; yy < H; ++yy) {
        for (int32_t xx = 0; xx < W; ++xx) {
          // Columns xx and W - 1 - xx share a value, and the division makes blocks of 4 pixels: at
          // a width of 256, columns 10 and 245 both read surface column 2. Rows are not mirrored.
          // Unlike in mirrored_frame, the axis is the middle of the whole frame.
          const uint32_t v = uint32_t(full * surface.at(std::min(xx, W - 1 - xx) / 4, yy / 4));
          for (int ch = 0; ch < (f.is_colour ? 3 : 1); ++ch) guide_frames::put_sample(frame, f, i++, v);
        }
      }
      return frame;
    }
  }
}

TEST(SearchesMatchTheModel, AutomaticBoxOfEveryFormatAndKindOfFrame) {
  Rng rng(203);
  int kind = 0;
  // kind is not reset between formats, so the five kinds rotate through the whole list.
  for (const Format& f : all_formats()) {
    // One frame of each format, the kinds taking turns; the 8-bit formats get a second one.
    for (int trial = 0; trial < (f.is_8bit ? 2 : 1); ++trial, ++kind) {
      // The second trial uses sizes above 256 that need not be multiples of 4.
      const int32_t W = trial == 0 ? 256 : rng.range(257, 300), H = trial == 0 ? 256 : rng.range(257, 290);
      const std::vector<uint8_t> frame = auto_frame(kind % 5, W, H, f, rng);
      ref::State r;
      ref::Box want_box{rng.range(-5, 5), 3, 4, 5};
      LibState lib;
      // Both sides start from the same arbitrary box. The box is compared even when the selection
      // fails, and this way a box that both leave untouched still matches.
      last_auto_box = AutoBox{want_box.x, want_box.y, want_box.w, want_box.h};
      const int32_t want = ref::select_auto_box(r, want_box, frame.data(), W, H, f.is_8bit, f.is_colour);
      const std::string where = describe(f) + " kind " + std::to_string(kind % 5) + " " + std::to_string(W) +
                                "x" + std::to_string(H);
      // Any result counts as long as both agree, since a flat or black frame offers no texture to
      // choose by.
      ASSERT_EQ(select_auto_box(lib.s, frame.data(), W, H, f.is_8bit, f.is_colour), want) << where;
      EXPECT_EQ(last_auto_box.x, want_box.x) << where;
      EXPECT_EQ(last_auto_box.y, want_box.y) << where;
      EXPECT_EQ(last_auto_box.w, want_box.w) << where;
      EXPECT_EQ(last_auto_box.h, want_box.h) << where;
      // The states are compared only after a success.
      if (want == 0) {
        ASSERT_TRUE(same_state(lib.s, r)) << where;
      }
    }
  }
}

// Larger frames than the tests above, with larger bins and longer rows: an automatic start and a
// short stream with a refresh, 8-bit mono and 16-bit colour.
TEST(SearchesMatchTheModel, AutomaticStartAndStreamOnLargerFrames) {
  Rng rng(205);
  const Format formats[] = {{true, false, 8}, {false, true, 16}};
  // Sizes and formats pair up by index: 640 x 480 is 8-bit mono, 1000 x 563 is 16-bit colour.
  const int32_t sizes[][2] = {{640, 480}, {1000, 563}};
  for (int i = 0; i < 2; ++i) {
    const Format& f = formats[i];
    const int32_t W = sizes[i][0], H = sizes[i][1];
    const guide_frames::Surface surface{rng.next()};
    const std::vector<uint8_t> start = guide_frames::render(W, H, f, surface, {});
    ref::State r;
    ref::Box want_box;
    LibState lib;
    last_auto_box = AutoBox{-1, -1, 1, 1};
    const int32_t want = ref::select_auto_box(r, want_box, start.data(), W, H, f.is_8bit, f.is_colour);
    ASSERT_EQ(select_auto_box(lib.s, start.data(), W, H, f.is_8bit, f.is_colour), want) << describe(f);
    // The stream below continues from the state made here, so it needs a successful start.
    ASSERT_EQ(want, 0) << describe(f);
    EXPECT_EQ(last_auto_box.x, want_box.x) << describe(f);
    EXPECT_EQ(last_auto_box.y, want_box.y) << describe(f);
    EXPECT_EQ(last_auto_box.w, want_box.w) << describe(f);
    EXPECT_EQ(last_auto_box.h, want_box.h) << describe(f);
    ASSERT_TRUE(same_state(lib.s, r)) << describe(f);
    for (int step = 0; step < 4; ++step) {
      const int32_t sx = rng.range(-20, 20), sy = rng.range(-20, 20);
      const std::vector<uint8_t> frame = shifted_frame(W, H, f, surface, sx, sy, rng, 0.2, 0.01);
      // Both flags are set anew before each step, so they start equal whatever the last call left
      // in them. The refresh falls on the second step, and the two steps after it measure with the
      // refreshed state.
      r.refresh_requested = lib->refresh_requested = step == 1;
      int32_t want_dx = 0, want_dy = 0, dx = 0, dy = 0;
      const int32_t want_result = ref::measure_offset(r, frame.data(), &want_dx, &want_dy);
      ASSERT_EQ(measure_offset(lib.s, frame.data(), &dx, &dy), want_result)
          << describe(f) << " step " << step;
      EXPECT_EQ(want_result, 0) << describe(f) << " step " << step;
      EXPECT_EQ(dx, want_dx) << describe(f) << " step " << step;
      EXPECT_EQ(dy, want_dy) << describe(f) << " step " << step;
      // The model is held to the shift that was really applied; agreement alone would also accept
      // the same wrong offset from both sides.
      EXPECT_EQ(want_dx, sx) << describe(f) << " step " << step;
      EXPECT_EQ(want_dy, sy) << describe(f) << " step " << step;
      ASSERT_TRUE(same_state(lib.s, r)) << describe(f) << " step " << step;
    }
  }
}

// The frames of the speed cases: full HD, where the automatic box has bins of 24 by 13 pixels and
// a 128 x 128 box is searched over 240 x 135 cells.
TEST(SearchesMatchTheModel, FullHdFramesOfTheSpeedCases) {
  Rng rng(207);
  const int32_t W = 1920, H = 1080;
  const guide_frames::Surface surface{rng.next()};
  {
    const Format f{true, false, 8};
    const std::vector<uint8_t> frame = guide_frames::render(W, H, f, surface, {});
    ref::State r;
    ref::Box want_box;
    LibState lib;
    last_auto_box = AutoBox{-1, -1, 1, 1};
    // The two flags repeat the 8-bit mono format f and must change with it.
    const int32_t want = ref::select_auto_box(r, want_box, frame.data(), W, H, true, false);
    ASSERT_EQ(select_auto_box(lib.s, frame.data(), W, H, true, false), want);
    EXPECT_EQ(last_auto_box.x, want_box.x);
    EXPECT_EQ(last_auto_box.y, want_box.y);
    EXPECT_EQ(last_auto_box.w, want_box.w);
    EXPECT_EQ(last_auto_box.h, want_box.h);
    if (want == 0) {
      ASSERT_TRUE(same_state(lib.s, r));
    }
  }
  for (const Format& f : {Format{true, false, 8}, Format{false, true, 16}}) {
    Scene c{W, H, f, surface, guide_frames::render(W, H, f, surface, {})};
    ref::State r;
    LibState lib;
    // This part skips the automatic choice and centres the box: its corner is at 896, 476. Nothing
    // below can run unless both sides accept that start.
    ASSERT_TRUE(set_up_both(c, W / 2 - 64, H / 2 - 64, 128, 128, r, lib)) << describe(f);
    for (int step = 0; step < 3; ++step) {
      const int32_t sx = rng.range(-12, 12), sy = rng.range(-12, 12);
      const std::vector<uint8_t> frame = shifted_frame(W, H, f, surface, sx, sy, rng, 0.1, 0.01);
      r.refresh_requested = lib->refresh_requested = step == 1;
      int32_t want_dx = 0, want_dy = 0, dx = 0, dy = 0;
      // The offset is checked against the model alone here, not against sx and sy.
      const int32_t want = ref::measure_offset(r, frame.data(), &want_dx, &want_dy);
      ASSERT_EQ(measure_offset(lib.s, frame.data(), &dx, &dy), want) << describe(f) << " step " << step;
      EXPECT_EQ(dx, want_dx) << describe(f) << " step " << step;
      EXPECT_EQ(dy, want_dy) << describe(f) << " step " << step;
      ASSERT_TRUE(same_state(lib.s, r)) << describe(f) << " step " << step;
    }
  }
}

}  // namespace
}  // namespace compare
