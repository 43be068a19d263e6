// The library's searches and offset measurement against the plain model, on shifted, random, tiled and flat frames.
#include <cstring>

#include "compare_support.h"

namespace compare {
namespace {

// The model state r and the library state lib are set up from one scene and given the same input
// shot after shot. Both searches read the grey frame made by ref::frame_to_mono8, so a mismatch
// points at a search and not at the grey conversion. The states carry over between shots, so a
// mismatch ends the test: later comparisons would start from states that already differ.
TEST(SearchesMatchTheModel, CoarseAndFineSearchesOnShiftedFramesOfEveryFormat) {
  Rng rng(201);
  for (const Format& f : all_formats()) {
    for (int scene = 0; scene < 2; ++scene) {
      Scene c{rng.range(200, 320), rng.range(200, 280), f, guide_frames::Surface{rng.next()}, {}};
      c.start = guide_frames::render(c.W, c.H, f, c.surface, {});
      const int32_t w = box_side(rng, 100), h = box_side(rng, 90);
      // The largest corner leaves a pixel to spare: with W = 300 and w = 64, x is at most 235 and
      // the box ends at column 298, inside the frame.
      const int32_t x = rng.range(0, c.W - w - 1), y = rng.range(0, c.H - h - 1);
      ref::State r;
      LibState lib;
      ASSERT_TRUE(set_up_both(c, x, y, w, h, r, lib)) << describe(f);
      for (int shot = 0; shot < 5; ++shot) {
        // Shot 0 is unshifted, shots 1 to 3 are shifted, and shot 4 is a random frame unrelated to
        // the surface. sx and sy are drawn for shot 4 too, but there they only reach the message.
        const int32_t sx = shot == 0 ? 0 : rng.range(-25, 25), sy = shot == 0 ? 0 : rng.range(-25, 25);
        const std::vector<uint8_t> frame =
            shot == 4 ? guide_frames::random_frame(c.W, c.H, f, rng)
                      : shifted_frame(c.W, c.H, f, c.surface, sx, sy, rng, 0.2, shot % 2 ? 0.02 : 0.0);
        r.frame = frame.data();
        lib->frame = frame.data();
        const std::vector<uint8_t> grey = ref::frame_to_mono8(r);
        const std::string where = describe(f) + " box " + std::to_string(x) + "," + std::to_string(y) + " " +
                                  std::to_string(w) + "x" + std::to_string(h) + " shift " +
                                  std::to_string(sx) + "," + std::to_string(sy);

        const ref::Hit coarse = ref::coarse_search(r, grey.data(), r.bin_x, r.bin_y);
        // The outputs are compared only after a result of 0; without a hit, the return value and
        // the state are what must agree.
        int32_t xc = -7, yc = -7;
        ASSERT_EQ(coarse_search(lib.s, grey.data(), lib->bin_x, lib->bin_y, &xc, &yc), coarse.result)
            << where;
        if (coarse.result == 0) {
          ASSERT_EQ(xc, coarse.x) << where;
          ASSERT_EQ(yc, coarse.y) << where;
        }
        ASSERT_TRUE(same_state(lib.s, r)) << "after the coarse search, " << where;

        // The fine search from the coarse hit and from corners anywhere, the edges included.
        for (int start = 0; start < 4; ++start) {
          int32_t fx = coarse.x, fy = coarse.y;
          // Start 0 keeps the coarse hit, or takes a random corner if there was none. Start 1
          // begins at the left edge, start 2 so close to the bottom that nearly all of the box
          // hangs below the frame, and start 3 with the box's right side at or just inside the
          // right edge: with W = 300 and w = 64, fx is 236 less at most 3.
          if (start > 0 || coarse.result != 0) {
            fx = start == 1 ? rng.range(0, 3) : rng.range(0, c.W - 1);
            fy = start == 2 ? c.H - rng.range(1, 4) : rng.range(0, c.H - 1);
            if (start == 3) fx = c.W - w - rng.range(0, 3);
          }
          const ref::Hit fine = ref::fine_search(r, grey.data(), fx, fy, r.box_w, r.box_h);
          int32_t xf = -7, yf = -7;
          ASSERT_EQ(fine_search(lib.s, grey.data(), fx, fy, lib->box_w, lib->box_h, &xf, &yf), fine.result)
              << where << " fine from " << fx << "," << fy;
          if (fine.result == 0) {
            ASSERT_EQ(xf, fine.x) << where << " fine from " << fx << "," << fy;
            ASSERT_EQ(yf, fine.y) << where << " fine from " << fx << "," << fy;
          }
          ASSERT_TRUE(same_state(lib.s, r))
              << "after the fine search from " << fx << "," << fy << ", " << where;
        }
      }
    }
  }
}

// Here the whole measurement runs over seven frames, so a difference in what one step leaves
// behind, refreshed references included, can surface in a later one. The shift accumulates: at up
// to 6 pixels a step it can reach 42 from the start.
TEST(SearchesMatchTheModel, OffsetsAndRefreshesOverAStreamOfFrames) {
  Rng rng(202);
  for (const Format& f : all_formats()) {
    for (int scene = 0; scene < 2; ++scene) {
      Scene c{rng.range(220, 300), rng.range(210, 260), f, guide_frames::Surface{rng.next()}, {}};
      c.start = guide_frames::render(c.W, c.H, f, c.surface, {});
      const int32_t w = box_side(rng, 96), h = box_side(rng, 80);
      // Boxes near every edge as well, whose references are cut from clamped pixels.
      const int32_t x = scene == 0 ? rng.range(0, 4) : c.W - w - 1,
                    y = scene == 0 ? c.H - h - 1 : rng.range(0, 4);
      ref::State r;
      LibState lib;
      ASSERT_TRUE(set_up_both(c, x, y, w, h, r, lib)) << describe(f);
      int32_t sx = 0, sy = 0;
      for (int step = 0; step < 7; ++step) {
        sx += rng.range(-6, 6);
        sy += rng.range(-6, 6);
        // Steps 1 and 4 ask for a refresh. The flag is set on both states directly because the
        // test works on its own states, and it must be set before the measurement that is to act
        // on it. The random frame at step 5 then meets references that may just have been renewed.
        if (step % 3 == 1) {
          r.refresh_requested = true;
          lib->refresh_requested = true;
        }
        const std::vector<uint8_t> frame =
            step == 5 ? guide_frames::random_frame(c.W, c.H, f, rng)
                      : shifted_frame(c.W, c.H, f, c.surface, sx, sy, rng, 0.2, 0.01);
        // 1234 lies far outside the possible drift, so an output left unwritten by one side after
        // a match cannot pass for a measured offset.
        int32_t want_dx = 1234, want_dy = 1234, dx = 1234, dy = 1234;
        const int32_t want = ref::measure_offset(r, frame.data(), &want_dx, &want_dy);
        ASSERT_EQ(measure_offset(lib.s, frame.data(), &dx, &dy), want) << describe(f) << " step " << step;
        if (want == 0) {
          EXPECT_EQ(dx, want_dx) << describe(f) << " step " << step;
          EXPECT_EQ(dy, want_dy) << describe(f) << " step " << step;
        }
        ASSERT_TRUE(same_state(lib.s, r)) << describe(f) << " step " << step;
      }
    }
  }
}

// A frame tiled with one patch of the surface, period `period` pixels both ways: many windows and
// candidate positions score exactly alike, and the earlier one must win.
std::vector<uint8_t> tiled_frame(const Scene& c, int32_t period, int32_t sx, int32_t sy) {
  const std::vector<uint8_t> tile = guide_frames::render(period, period, c.f, c.surface, {});
  const size_t bpp = guide_frames::bytes_per_pixel(c.f);
  std::vector<uint8_t> frame(guide_frames::frame_bytes(c.W, c.H, c.f));
  for (int32_t y = 0; y < c.H; ++y) {
    for (int32_t x = 0; x < c.W; ++x) {
      // The remainder of a negative number is negative in C++, hence the second step: with period
      // 24, sx = 5 and x = 0, -5 % 24 is -5, and adding 24 gives column 19 of the tile. For x = 30
      // the sum is 25, and the outer remainder brings it back to 1.
      const int32_t tx = ((x - sx) % period + period) % period, ty = ((y - sy) % period + period) % period;
      std::memcpy(&frame[(static_cast<size_t>(y) * c.W + x) * bpp],
                  &tile[(static_cast<size_t>(ty) * period + tx) * bpp], bpp);
    }
  }
  return frame;
}

TEST(SearchesMatchTheModel, EqualScoresOnTiledFramesKeepTheEarlierWindow) {
  Rng rng(206);
  const Format formats[] = {{true, false, 8}, {false, true, 16}};
  const int32_t periods[] = {40, 24, 36};
  for (const Format& f : formats) {
    for (int32_t period : periods) {
      Scene c{rng.range(240, 320), rng.range(220, 280), f, guide_frames::Surface{rng.next()}, {}};
      c.start = tiled_frame(c, period, 0, 0);
      // The box spans exactly two periods in one direction for periods 24 (48 wide) and 36 (72
      // high), while 64 is no multiple of 40, so both whole and broken repeats are covered.
      const int32_t w = period == 24 ? 48 : 64, h = period == 36 ? 72 : 64;
      ref::State r;
      LibState lib;
      ASSERT_TRUE(set_up_both(c, rng.range(60, 120), rng.range(60, 120), w, h, r, lib)) << describe(f);
      for (int shot = 0; shot < 4; ++shot) {
        // Shifts stay below half of the smallest period, 12, so the nearest repeat of the pattern
        // is the one that really moved.
        const int32_t sx = rng.range(-9, 9), sy = rng.range(-9, 9);
        const std::vector<uint8_t> frame = tiled_frame(c, period, sx, sy);
        r.frame = frame.data();
        lib->frame = frame.data();
        const std::vector<uint8_t> grey = ref::frame_to_mono8(r);
        const std::string where = describe(f) + " period " + std::to_string(period) + " shift " +
                                  std::to_string(sx) + "," + std::to_string(sy);
        const ref::Hit coarse = ref::coarse_search(r, grey.data(), r.bin_x, r.bin_y);
        int32_t xc = -7, yc = -7;
        ASSERT_EQ(coarse_search(lib.s, grey.data(), lib->bin_x, lib->bin_y, &xc, &yc), coarse.result)
            << where;
        if (coarse.result == 0) {
          ASSERT_EQ(xc, coarse.x) << where;
          ASSERT_EQ(yc, coarse.y) << where;
        }
        ASSERT_TRUE(same_state(lib.s, r)) << "after the coarse search, " << where;
        int32_t want_dx = 0, want_dy = 0, dx = 0, dy = 0;
        const int32_t want = ref::measure_offset(r, frame.data(), &want_dx, &want_dy);
        ASSERT_EQ(measure_offset(lib.s, frame.data(), &dx, &dy), want) << where;
        if (want == 0) {
          EXPECT_EQ(dx, want_dx) << where;
          EXPECT_EQ(dy, want_dy) << where;
        }
        ASSERT_TRUE(same_state(lib.s, r)) << "after measuring, " << where;
      }
    }
  }
  // The automatic box on a tiled frame: equal best scores among the candidates.
  for (const Format& f : formats) {
    // 256 is the smallest side the automatic start accepts; the 16-bit format gets a width of 296.
    // Either way a period of 96 fits at least twice in both directions, so whole tiles repeat
    // among the candidates.
    Scene c{256 + 40 * (f.is_8bit ? 0 : 1), 256, f, guide_frames::Surface{rng.next()}, {}};
    const std::vector<uint8_t> frame = tiled_frame(c, 96, 0, 0);
    ref::State r;
    ref::Box want_box;
    LibState lib;
    // last_auto_box is a global that outlives each call. Putting it back to its initial value
    // keeps the first format's box from standing in for the second's.
    last_auto_box = AutoBox{-1, -1, 1, 1};
    const int32_t want = ref::select_auto_box(r, want_box, frame.data(), c.W, c.H, f.is_8bit, f.is_colour);
    ASSERT_EQ(select_auto_box(lib.s, frame.data(), c.W, c.H, f.is_8bit, f.is_colour), want) << describe(f);
    EXPECT_EQ(last_auto_box.x, want_box.x) << describe(f);
    EXPECT_EQ(last_auto_box.y, want_box.y) << describe(f);
    if (want == 0) {
      ASSERT_TRUE(same_state(lib.s, r)) << describe(f);
    }
  }
}

// A shifted surface with a flat patch (black or grey) that moves with it.
std::vector<uint8_t> patched_frame(const Scene& c, int32_t px, int32_t py, int32_t pw, int32_t ph,
                                   uint32_t level, int32_t sx, int32_t sy, Rng& rng) {
  // The patch is painted after the surface is rendered, so its samples hold exactly the given
  // level, which the flat sums depend on.
  std::vector<uint8_t> frame = shifted_frame(c.W, c.H, c.f, c.surface, sx, sy, rng, 0.1, 0.0);
  const int32_t channels = c.f.is_colour ? 3 : 1;
  // The patch is clipped to the frame, so a shift may push part of it outside. For px = 98, pw =
  // 68 and sx = -8 it covers columns 90 to 157.
  for (int32_t y = std::max(0, py + sy); y < std::min(c.H, py + sy + ph); ++y)
    for (int32_t x = std::max(0, px + sx); x < std::min(c.W, px + sx + pw); ++x)
      for (int32_t ch = 0; ch < channels; ++ch)
        guide_frames::put_sample(frame, c.f, (static_cast<size_t>(y) * c.W + x) * channels + ch, level);
  return frame;
}

// Flat references give zero denominators and empty sums in the normalisation: an infinite gain,
// 0 x infinity, a ratio over a zero sum. The library must give the model's values there too.
TEST(SearchesMatchTheModel, SearchesFromFlatAndBlackReferences) {
  Rng rng(204);
  for (const Format& f : all_formats()) {
    for (int kind = 0; kind < 4; ++kind) {
      Scene c{260, 230, f, guide_frames::Surface{rng.next()}, {}};
      // The full scale follows the significant bits, not the sample size: 12 bits give 4095, and
      // the grey patch is then 2047.
      const uint32_t full = f.is_8bit ? 255u : (1u << f.bits) - 1u;
      // Black patch wider than the box's margins, black patch just the box, grey patch, white patch.
      const uint32_t level = kind < 2 ? 0u : kind == 2 ? full / 2 : full;
      const int32_t w = 64, h = 48, x = 100, y = 90;
      // A margin of 12 exceeds the largest shift of 8, so the moved patch still covers the box's
      // old place. With a margin of 2 it does not: the patch spans columns 98 to 165, and a shift
      // of 8 moves it to 106, leaving columns 100 to 105 of the old box textured.
      const int32_t pad = kind == 1 ? 2 : 12;
      c.start = patched_frame(c, x - pad, y - pad, w + 2 * pad, h + 2 * pad, level, 0, 0, rng);
      ref::State r;
      LibState lib;
      ASSERT_TRUE(set_up_both(c, x, y, w, h, r, lib)) << describe(f) << " kind " << kind;
      for (int shot = 0; shot < 3; ++shot) {
        const int32_t sx = rng.range(-8, 8), sy = rng.range(-8, 8);
        const std::vector<uint8_t> frame =
            patched_frame(c, x - pad, y - pad, w + 2 * pad, h + 2 * pad, level, sx, sy, rng);
        r.frame = frame.data();
        lib->frame = frame.data();
        const std::vector<uint8_t> grey = ref::frame_to_mono8(r);
        const std::string where = describe(f) + " kind " + std::to_string(kind) + " shift " +
                                  std::to_string(sx) + "," + std::to_string(sy);
        const ref::Hit coarse = ref::coarse_search(r, grey.data(), r.bin_x, r.bin_y);
        int32_t xc = -7, yc = -7;
        ASSERT_EQ(coarse_search(lib.s, grey.data(), lib->bin_x, lib->bin_y, &xc, &yc), coarse.result)
            << where;
        ASSERT_TRUE(same_state(lib.s, r)) << "after the coarse search, " << where;
        // The fine search right at the patch, whatever the coarse search found.
        const int32_t fx = coarse.result == 0 ? coarse.x : x + sx,
                      fy = coarse.result == 0 ? coarse.y : y + sy;
        const ref::Hit fine = ref::fine_search(r, grey.data(), fx, fy, r.box_w, r.box_h);
        int32_t xf = -7, yf = -7;
        ASSERT_EQ(fine_search(lib.s, grey.data(), fx, fy, lib->box_w, lib->box_h, &xf, &yf), fine.result)
            << where;
        if (fine.result == 0) {
          ASSERT_EQ(xf, fine.x) << where;
          ASSERT_EQ(yf, fine.y) << where;
        }
        ASSERT_TRUE(same_state(lib.s, r)) << "after the fine search, " << where;
        int32_t dx = 0, dy = 0, want_dx = 0, want_dy = 0;
        // Only shot 1 asks for a refresh, so references are renewed from a frame with the patch in
        // it. The flag is assigned on each shot, which also clears a request that shot 1 left
        // pending for want of a match.
        r.refresh_requested = lib->refresh_requested = shot % 2 == 1;
        const int32_t want = ref::measure_offset(r, frame.data(), &want_dx, &want_dy);
        ASSERT_EQ(measure_offset(lib.s, frame.data(), &dx, &dy), want) << where;
        if (want == 0) {
          EXPECT_EQ(dx, want_dx) << where;
          EXPECT_EQ(dy, want_dy) << where;
        }
        ASSERT_TRUE(same_state(lib.s, r)) << "after measuring, " << where;
      }
    }
  }
}

}  // namespace
}  // namespace compare
