// The library's image primitives and reference builders against the plain model, on random inputs of every
// format.
#include <cmath>
#include <limits>

#include "compare_support.h"

namespace compare {
namespace {

// Feeds the same inputs to the library's image primitives and to the model's versions, and
// compares the resulting bytes, levels or whole states. The tests climb from frame conversion and
// bit depth through binning, levels and grey maps to cut references and the full box set-up. Where
// a function works on a state, the inputs are set in a ref::State and copied to a new LibState, so
// both sides begin equal. Seeds are fixed, so a failing trial can be repeated, and grey_case() and
// corner() supply frames and box positions for the reference tests.
TEST(PrimitivesMatchTheModel, FrameConversionOfEveryFormatAndBitDepth) {
  Rng rng(101);
  for (const Format& f : all_formats()) {
    for (int trial = 0; trial < 12; ++trial) {
      const int32_t w = rng.range(1, 67), h = rng.range(1, 41);
      // Samples of the full 16 bits as well as of the frame's own depth: the low 8 bits of a shifted
      // value that does not fit are what is stored.
      Format content = f;
      if (!f.is_8bit && rng.chance(40)) content.bits = 16;
      const std::vector<uint8_t> frame = guide_frames::random_frame(w, h, content, rng);
      const int32_t depths_from = f.is_8bit ? 8 : 9, depths_to = f.is_8bit ? 8 : 16;
      // The depth given to the state is independent of the samples: a 10-bit frame is converted as
      // if it had 9, 10 and so on up to 16 bits, so depths both too small and too large are
      // covered. An 8-bit frame gets a single pass.
      for (int32_t depth = depths_from; depth <= depths_to; ++depth) {
        ref::State r;
        r.frame = frame.data();
        r.frame_width = w;
        r.frame_height = h;
        r.is_8bit = f.is_8bit;
        r.is_colour = f.is_colour;
        r.bit_depth = depth;
        LibState lib;
        copy_inputs(lib.s, r);
        // The fill makes a pixel that was never written stand out, unless its right value happens
        // to be 0xA5.
        std::vector<uint8_t> got(static_cast<size_t>(w) * h, 0xA5);
        frame_to_mono8(lib.s, got.data());
        ASSERT_EQ(got, ref::frame_to_mono8(r)) << describe(f) << " " << w << "x" << h << " depth " << depth;
      }
    }
  }
}

// Covers an all-black frame (bits 0) and every highest bit from 1 to 16. Random samples alone
// might miss the top bit, so one sample is planted with exactly that bit set.
TEST(PrimitivesMatchTheModel, BitDepthDetectionWhereverTheHighestBitSits) {
  Rng rng(102);
  for (bool colour : {false, true}) {
    for (int32_t bits = 0; bits <= 16; ++bits) {
      for (int trial = 0; trial < 4; ++trial) {
        const int32_t w = rng.range(1, 40), h = rng.range(1, 30);
        Format f{false, colour, bits == 0 ? 1 : bits};
        std::vector<uint8_t> frame = bits == 0 ? std::vector<uint8_t>(guide_frames::frame_bytes(w, h, f), 0)
                                               : guide_frames::random_frame(w, h, f, rng);
        // One sample with the top bit, in the first row, the last row or anywhere.
        if (bits > 0) {
          // Positions count samples and not bytes or pixels, so a colour frame has three per
          // pixel. Trial 0 plants the first sample, trial 1 the last, and the other two a random
          // one, so a scan that stops short of either end would be noticed.
          const size_t samples = static_cast<size_t>(w) * h * (colour ? 3 : 1);
          const size_t at = trial == 0 ? 0 : trial == 1 ? samples - 1 : rng.next() % samples;
          // For 10 bits the planted value is 1 << 9 = 512, the smallest one that needs all 10.
          guide_frames::put_sample(frame, f, at, 1u << (bits - 1));
        }
        ref::State r;
        r.frame = frame.data();
        r.frame_width = w;
        r.frame_height = h;
        r.is_colour = colour;
        // Both sides start from 16, which copy_inputs() carries over.
        r.bit_depth = 16;
        LibState lib;
        copy_inputs(lib.s, r);
        ASSERT_EQ(detect_bit_depth(lib.s), ref::detect_bit_depth(r))
            << (colour ? "colour" : "mono") << " " << bits << " bits, " << w << "x" << h;
      }
    }
  }
}

TEST(PrimitivesMatchTheModel, BinningAndSmoothingOfRandomImagesAndBins) {
  Rng rng(103);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t w = rng.range(2, 160), h = rng.range(2, 120);
    // A bin of at most half the side leaves two cells or more: a width of 5 allows bins up to 2,
    // giving 5 / 2 = 2 cells with one column left over. Such leftovers are part of what is
    // compared.
    const int32_t bx = rng.range(1, std::max(1, w / 2)), by = rng.range(1, std::max(1, h / 2));
    if (w / bx < 2 || h / by < 2) continue;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    // The all-255 image gives the largest sums a bin can reach, and the black and white one the
    // sharpest steps between neighbouring pixels.
    const int kind = trial % 4;  // random, all 255, black and white, few levels
    for (uint8_t& p : grey) {
      const uint64_t v = rng.next();
      p = kind == 0 ? uint8_t(v) : kind == 1 ? 255 : kind == 2 ? (v & 1 ? 255 : 0) : uint8_t(100 + v % 3);
    }
    const std::vector<uint8_t> want = ref::bin_and_smooth_frame(grey.data(), w, h, bx, by);
    // One extra byte follows the cells as a guard. It must still hold 0xA5 afterwards, and it is
    // removed before the comparison so that the sizes agree.
    std::vector<uint8_t> got(want.size() + 1, 0xA5);
    ASSERT_TRUE(bin_and_smooth_frame(grey.data(), w, h, got.data(), bx, by));
    EXPECT_EQ(got.back(), 0xA5) << "written past the cells";
    got.pop_back();
    ASSERT_EQ(got, want) << w << "x" << h << " bins " << bx << "x" << by << " kind " << kind;
  }
}

TEST(PrimitivesMatchTheModel, LevelsOfImagesWithFewAndManyValues) {
  Rng rng(104);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t w = rng.range(16, 90), h = rng.range(16, 70);
    std::vector<uint8_t> image(static_cast<size_t>(w) * h);
    // Odd trials draw pixels from the first `palette` colours only, so a palette of 1 gives an
    // image of a single value, and equal colours can shrink a larger one. Even trials use any byte
    // value.
    const int32_t palette = rng.range(1, 8);
    uint8_t colours[8];
    for (uint8_t& c : colours) c = static_cast<uint8_t>(rng.next());
    for (uint8_t& p : image) p = trial % 2 ? colours[rng.next() % palette] : static_cast<uint8_t>(rng.next());
    const ref::Levels want = ref::dark_bright_levels(image.data(), w, h);
    const GreyLevels got = dark_bright_levels(image.data(), w, h);
    ASSERT_EQ(got.dark, want.dark) << w << "x" << h;
    ASSERT_EQ(got.bright, want.bright) << w << "x" << h;
    ASSERT_EQ(got.sum, want.sum) << w << "x" << h;
  }
}

// The two states live through all 400 steps, so what each build leaves in the table and the keys
// is the starting point of the next one. Creating them anew in each step would lose the cases
// where a pair repeats.
TEST(PrimitivesMatchTheModel, StretchTablesOverASequenceOfLevelPairs) {
  Rng rng(105);
  ref::State r;
  LibState lib;
  for (int step = 0; step < 400; ++step) {
    uint8_t d = static_cast<uint8_t>(rng.next()), b = static_cast<uint8_t>(rng.next());
    // Keeps the dark level at or below the bright one, equal levels included.
    if (d > b) std::swap(d, b);
    if (step % 5 == 0) {
      d = r.grey_key_dark;  // the same pair again
      b = r.grey_key_bright;
    }
    // The cap shortens the distance near the top: a dark level of 250 gives 255, a contrast of 5.
    // At steps divisible by 35 this also replaces the repeated bright level, so those steps do not
    // repeat the pair.
    if (step % 7 == 0) b = static_cast<uint8_t>(std::min(255, d + rng.range(13, 16)));  // around 15
    ref::build_stretch_table(r, d, b);
    build_stretch_table(lib.s, d, b);
    ASSERT_TRUE(same_state(lib.s, r)) << "after (" << int(d) << ", " << int(b) << ") at step " << step;
    if (step % 11 == 0) {
      // A normalisation map in between resets the key.
      ref::fill_stretch_table(r, static_cast<uint8_t>(step), 1.3);
      // Nothing is compared at once; a difference shows in the state check of the next step. The
      // offset wraps at 256, so step 264 passes 8.
      fill_stretch_table(lib.s, static_cast<uint8_t>(step), 1.3);
    }
  }
}

// Runs all 256 offsets against 17 scales, each pair on two new states so that no earlier map can
// hide a difference. Zeros of both signs, the smallest positive double, infinity, NaN and a
// negative scale are there because their products do not turn into a byte in the ordinary way, and
// both sides must still give the same entry.
TEST(PrimitivesMatchTheModel, NormalisationMapsForEveryOffsetAndAwkwardScales) {
  const double inf = std::numeric_limits<double>::infinity();
  const double scales[] = {0.0,  -0.0, 1e-300, 4.9e-324, 0.003, 0.5, 1.0,          1.0000001, 1.7,
                           2.55, 255,  256,    1e9,      1e300, inf, std::nan(""), -1.0};
  for (int offset = 0; offset < 256; ++offset) {
    for (double g : scales) {
      ref::State r;
      LibState lib;
      ref::fill_stretch_table(r, static_cast<uint8_t>(offset), g);
      fill_stretch_table(lib.s, static_cast<uint8_t>(offset), g);
      ASSERT_TRUE(same_state(lib.s, r)) << "offset " << offset << " scale " << g;
    }
  }
}

TEST(PrimitivesMatchTheModel, GreyMapsAppliedInPlace) {
  Rng rng(106);
  uint8_t table[256];
  for (uint8_t& t : table) t = static_cast<uint8_t>(rng.next());
  // The 5000 bytes are exactly the 100 x 50 pixels passed below.
  std::vector<uint8_t> image(5000);
  for (uint8_t& p : image) p = static_cast<uint8_t>(rng.next());
  // Copied before either call, because both overwrite their image.
  std::vector<uint8_t> want = image;
  ref::apply_grey_table(want.data(), 100, 50, table);
  apply_grey_table(image.data(), 100, 50, table);
  EXPECT_EQ(image, want);
}

// A grey frame and a model state of its size, for the reference cutters.
struct GreyCase {
  int32_t W, H;
  std::vector<uint8_t> grey;
};

// Both kinds are 8-bit mono, so the frame bytes serve directly as the grey image. The sides are at
// least 200, larger than any box the reference tests draw, which corner() relies on.
GreyCase grey_case(Rng& rng, bool textured) {
  GreyCase c;
  c.W = rng.range(200, 300);
  c.H = rng.range(200, 260);
  if (textured) {
    const guide_frames::Surface surface{rng.next()};
    c.grey = guide_frames::render(c.W, c.H, {true, false, 8}, surface, {});
  } else {
    c.grey = guide_frames::random_frame(c.W, c.H, {true, false, 8}, rng);
  }
  return c;
}

// Corners that touch each edge, sit one pixel short of it, or lie anywhere.
int32_t corner(Rng& rng, int32_t frame_size, int32_t box_size) {
  // The last start at which the box still fits: a side of 140 in a frame of 200 gives 60. The box
  // must be smaller than the frame, or the case one short of this would be negative. Draws 4 and 5
  // both reach the default, so a third of the corners lie anywhere.
  const int32_t last = frame_size - box_size;
  switch (rng.range(0, 5)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return last;
    case 3:
      return last - 1;
    default:
      return rng.range(0, last);
  }
}

TEST(PrimitivesMatchTheModel, ReferencesCutAnywhereInTheFrameWithAnyBins) {
  Rng rng(107);
  for (int trial = 0; trial < 250; ++trial) {
    const GreyCase c = grey_case(rng, trial % 2 == 0);
    const int32_t w = rng.range(16, 140), h = rng.range(16, 120);
    // Starts from the side divided by 16, as the coarse reference test does. Every third trial
    // then uses no binning, and another third uses factors from 1 to 12 chosen without regard to
    // the box, so a side of 16 with a bin of 12 leaves a single cell.
    int32_t bx = w / 16, by = h / 16;
    if (trial % 3 == 1) bx = by = 1;
    if (trial % 3 == 2) {
      bx = rng.range(1, 12);
      by = rng.range(1, 12);
    }
    const int32_t x = corner(rng, c.W, w), y = corner(rng, c.H, h);
    ref::State r;
    // Only the frame size is set in the state, since the box, the bins and the image are passed as
    // arguments.
    r.frame_width = c.W;
    r.frame_height = c.H;
    LibState lib;
    copy_inputs(lib.s, r);
    const std::vector<uint8_t> want = ref::cut_reference(r, w, h, x, y, c.grey.data(), bx, by);
    // The model's result sets the expected size; the extra byte is a guard against writing past
    // it.
    std::vector<uint8_t> got(want.size() + 1, 0xA5);
    cut_reference(lib.s, w, h, x, y, c.grey.data(), bx, by, got.data());
    EXPECT_EQ(got.back(), 0xA5) << "written past the reference";
    got.pop_back();
    ASSERT_EQ(got, want) << "box " << x << "," << y << " " << w << "x" << h << " bins " << bx << "x" << by
                         << " in " << c.W << "x" << c.H;
  }
}

TEST(PrimitivesMatchTheModel, CoarseAndFineReferencesBuiltAtEveryEdge) {
  Rng rng(108);
  for (int trial = 0; trial < 200; ++trial) {
    const GreyCase c = grey_case(rng, trial % 3 != 0);
    const int32_t w = rng.range(16, 130), h = rng.range(16, 110);
    ref::State r;
    r.frame_width = c.W;
    r.frame_height = c.H;
    r.box_w = w;
    r.box_h = h;
    // Sides of 16 or more keep the bin at 1 or above, so the divisions below are valid. A width of
    // 130 gives a bin of 8 and 16 cells with 2 columns left over, while 31 gives a bin of 1 and 31
    // cells.
    r.bin_x = w / 16;
    r.bin_y = h / 16;
    r.coarse_cells_x = w / r.bin_x;
    r.coarse_cells_y = h / r.bin_y;
    LibState lib;
    copy_inputs(lib.s, r);
    // Start from the same map, sometimes a built one, so that low-contrast references agree too.
    if (trial % 4 == 1) {
      // Filled on both sides separately, because copy_inputs() does not carry the grey table.
      ref::fill_stretch_table(r, 40, 1.5);
      fill_stretch_table(lib.s, 40, 1.5);
    }
    // The second round builds both references again in the same states, usually at another corner,
    // so that replacing existing ones is compared too. Checking after each build tells a coarse
    // difference from a fine one.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
      const int32_t x = corner(rng, c.W, w), y = corner(rng, c.H, h);
      ref::build_coarse_reference(r, x, y, c.grey.data());
      ASSERT_TRUE(build_coarse_reference(lib.s, x, y, c.grey.data()));
      ASSERT_TRUE(same_state(lib.s, r)) << "coarse at " << x << "," << y << " " << w << "x" << h;
      ref::build_fine_reference(r, x, y, c.grey.data());
      ASSERT_TRUE(build_fine_reference(lib.s, x, y, c.grey.data()));
      ASSERT_TRUE(same_state(lib.s, r)) << "fine at " << x << "," << y << " " << w << "x" << h;
    }
  }
}

TEST(PrimitivesMatchTheModel, LowContrastReferencesInANewStateStayAsCut) {
  // A nearly flat frame: both references have a contrast under 15.
  Rng rng(109);
  for (int trial = 0; trial < 20; ++trial) {
    const int32_t W = 240, H = 220;
    std::vector<uint8_t> frame(static_cast<size_t>(W) * H);
    // At most 240 + 15 = 255, so the sum never wraps. A spread of 0 gives a completely flat frame.
    const int32_t base = rng.range(0, 240);
    for (uint8_t& p : frame) p = static_cast<uint8_t>(base + rng.range(0, trial % 16));
    ref::State r;
    LibState lib;
    // The box stays inside the frame even at the extremes: 150 + 80 = 230 of 240 columns and 150 +
    // 60 = 210 of 220 rows.
    const int32_t x = rng.range(0, 150), y = rng.range(0, 150), w = rng.range(16, 80), h = rng.range(16, 60);
    const int32_t want = ref::setup_box(r, frame.data(), W, H, true, false, x, y, w, h);
    ASSERT_EQ(setup_box(lib.s, frame.data(), W, H, true, false, x, y, w, h), want);
    ASSERT_TRUE(same_state(lib.s, r)) << "spread " << trial % 16;
  }
}

// A box as handed to setup_box(), not necessarily a usable one: the corner may lie outside the
// frame and the sides may be zero, negative or huge.
struct BoxCase {
  int32_t x, y, w, h;
};

TEST(PrimitivesMatchTheModel, BoxSetUpOfEveryFormatAndOfBoxesAnywhere) {
  Rng rng(110);
  // Boxes inside the frame, over each edge, with a side of 15, and with empty or negative sides.
  // The last four use the limits of int32_t, where adding corner and side in 32 bits would
  // overflow: 2147483647 + 16 does not fit. The lowest value is written as a subtraction because
  // 2147483648 is itself no int.
  const BoxCase fixed[] = {
      {150, 150, 64, 64},
      {0, 0, 16, 16},
      {-1, 10, 32, 32},
      {10, -5, 32, 32},
      {0, 0, 15, 40},
      {0, 0, 40, 15},
      {190, 190, 20, 24},
      {0, 0, 199, 199},
      {0, 0, 200, 40},
      {5, 5, 0, 0},
      {5, 5, -20, 30},
      {2147483647, 3, 16, 16},
      {-2147483647 - 1, 0, 16, 16},
      {0, 0, 2147483647, 16},
      {100, 100, 16, 2147483647},
  };
  for (const Format& f : all_formats()) {
    for (int trial = 0; trial < 28; ++trial) {
      // The first 15 trials take the fixed boxes, the other 13 draw a frame and a box at random.
      const bool edge_case = trial < static_cast<int>(std::size(fixed));
      // The fixed boxes are meant for frames close to 200 pixels: box 190,190 of 20x24 is met at
      // 200x200 and ends at 210,214, outside it. Random frames go down to 190.
      const int32_t W = edge_case ? 200 + (trial % 3) : rng.range(190, 280);
      const int32_t H = edge_case ? 200 + (trial % 2) : rng.range(190, 260);
      BoxCase b{};
      if (edge_case) {
        b = fixed[trial];
      } else {
        b.w = rng.range(8, 140);
        b.h = rng.range(8, 140);
        b.x = rng.range(-10, W + 10);
        b.y = rng.range(-10, H + 10);
      }
      const guide_frames::Surface surface{rng.next()};
      const std::vector<uint8_t> frame =
          trial % 2 ? guide_frames::render(W, H, f, surface, {}) : guide_frames::random_frame(W, H, f, rng);
      ref::State r;
      LibState lib;
      const int32_t want = ref::setup_box(r, frame.data(), W, H, f.is_8bit, f.is_colour, b.x, b.y, b.w, b.h);
      const int32_t got = setup_box(lib.s, frame.data(), W, H, f.is_8bit, f.is_colour, b.x, b.y, b.w, b.h);
      ASSERT_EQ(got, want) << describe(f) << " box " << b.x << "," << b.y << " " << b.w << "x" << b.h
                           << " in " << W << "x" << H;
      // The states are compared even when the box was refused, so what a refused set-up leaves
      // behind has to agree as well.
      ASSERT_TRUE(same_state(lib.s, r)) << describe(f) << " box " << b.x << "," << b.y << " " << b.w << "x"
                                        << b.h << " in " << W << "x" << H;
    }
  }
}

}  // namespace
}  // namespace compare
