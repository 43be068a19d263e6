// The scene renderer on its own: determinism, structure, drift, guide pulses, formats and regions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "scene_renderer.h"

namespace {

// Renders synthetic frames and compares pixels, offsets and result codes with worked values or
// with a second render. The Scene wrapper owns one renderer state and hands its address to the C
// functions. Rendering leaves the frame count alone; sceneNextFrame advances it, so the drift and
// noise tests render, advance and render again. kMono8, one byte a sample with 8 significant bits
// at brightness 1.0, applies where a test names no format.
const SceneFormat kMono8{SCENE_MONO, 1, 8, 0, 1.0};

// Owns the state from sceneCreate to sceneDestroy. Copying is deleted because two copies would
// destroy the same state twice.
struct Scene {
  explicit Scene(SceneConfig config) : state(sceneCreate(&config)) {}
  explicit Scene(uint32_t seed, int32_t width = 1280, int32_t height = 960)
      : Scene(sceneDefaultConfig(seed, width, height)) {}
  ~Scene() { sceneDestroy(state); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  std::vector<uint8_t> render(SceneRegion region, const SceneFormat& format = kMono8) const {
    // The renderer's own size function sets the length, so a wrong byte count there would show as
    // a failed render here.
    std::vector<uint8_t> out(sceneFrameBytes(&region, &format), 0);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_EQ(sceneRender(state, &region, &format, out.data(), out.size()), SCENE_OK);
    return out;
  }

  SceneState* state;
};

// Standard deviation of a square box, as the root of the mean square less the squared mean. Equal
// numbers of 10 and 14 give a mean of 12 and a mean square of 148, so the result is sqrt(148 -
// 144) = 2. stride is the row length in pixels, and the box must lie inside the frame.
double spread(const std::vector<uint8_t>& pixels, int32_t stride, int32_t x, int32_t y, int32_t size) {
  double sum = 0.0;
  double squares = 0.0;
  for (int32_t j = 0; j < size; ++j) {
    for (int32_t i = 0; i < size; ++i) {
      const double v = pixels[static_cast<size_t>(y + j) * stride + x + i];
      sum += v;
      squares += v * v;
    }
  }
  const double n = static_cast<double>(size) * size;
  return std::sqrt(squares / n - (sum / n) * (sum / n));
}

// Joins two bytes, low byte first, so 0x34 0x12 becomes 0x1234. index counts samples, not bytes.
uint16_t word(const std::vector<uint8_t>& frame, size_t index) {
  return static_cast<uint16_t>(frame[2 * index] | (frame[2 * index + 1] << 8));
}

TEST(SceneRenderer, SameSeedGivesTheSameFramesAndAnotherSeedOthers) {
  // a and b are separate states, so equal frames show that the seed decides the picture and not
  // anything one instance carries.
  Scene a(11), b(11), c(12);
  const SceneRegion region{100, 50, 320, 240, 1};
  EXPECT_EQ(a.render(region), b.render(region));
  EXPECT_NE(a.render(region), c.render(region));
}

TEST(SceneRenderer, EveryBoxFrom64To512PixelsHasStructure) {
  Scene scene(3, 2048, 2048);
  const std::vector<uint8_t> frame = scene.render({0, 0, 2048, 2048, 1});
  for (int32_t size : {64, 128, 512}) {
    // Starts above any possible spread of byte samples, which cannot exceed 127.5.
    double weakest = 1e9;
    // Steps of half a box make neighbours overlap, so a flat patch lying across the edge of one
    // box is still met by another. For 64 pixels that is 63 positions along each axis.
    for (int32_t y = 0; y + size <= 2048; y += size / 2) {
      for (int32_t x = 0; x + size <= 2048; x += size / 2) {
        weakest = std::min(weakest, spread(frame, 2048, x, y, size));
      }
    }
    EXPECT_GT(weakest, 2.5) << "the flattest " << size << " px box has too little contrast to guide on";
  }
}

TEST(SceneRenderer, WholePixelDriftShiftsThePictureByThatMuch) {
  SceneConfig config = sceneDefaultConfig(5, 640, 480);
  config.driftXPerFrame = 3.0;
  config.driftYPerFrame = -2.0;
  Scene scene(config);
  const SceneRegion region{100, 100, 200, 150, 1};
  const std::vector<uint8_t> before = scene.render(region);
  sceneNextFrame(scene.state);
  const std::vector<uint8_t> after = scene.render(region);
  EXPECT_EQ(sceneFrameCount(scene.state), 1u);
  // The margin of 10 keeps the shifted index inside the 200 by 150 region: columns reach 189 + 3 =
  // 192 and rows start at 10 - 2 = 8.
  for (int32_t j = 10; j < 140; ++j) {
    for (int32_t i = 10; i < 190; ++i) {
      // Drift of +3 and -2 moves what was at column 10, row 10 to column 13, row 8.
      ASSERT_EQ(after[static_cast<size_t>(j - 2) * 200 + i + 3], before[static_cast<size_t>(j) * 200 + i])
          << "at " << i << "," << j;
    }
  }
  double x = 0.0, y = 0.0;
  sceneTruePosition(scene.state, &x, &y);
  EXPECT_DOUBLE_EQ(x, 3.0);
  EXPECT_DOUBLE_EQ(y, -2.0);
}

TEST(SceneRenderer, HalfPixelDriftGivesValuesBetweenTheNeighbours) {
  SceneConfig config = sceneDefaultConfig(5, 640, 480);
  config.driftXPerFrame = 0.5;
  Scene scene(config);
  const SceneRegion region{0, 0, 640, 1, 1};
  const std::vector<uint8_t> before = scene.render(region);
  sceneNextFrame(scene.state);
  const std::vector<uint8_t> after = scene.render(region);
  int32_t changed = 0;
  // Starts at 1 because the picture moves right by half a pixel, so each new sample lies between
  // the old one at i - 1 and the old one at i.
  for (size_t i = 1; i < before.size(); ++i) {
    const int32_t lo = std::min(before[i - 1], before[i]);
    const int32_t hi = std::max(before[i - 1], before[i]);
    // One level of slack covers rounding: neighbours of 100 and 104 allow 99 to 105.
    ASSERT_GE(after[i], lo - 1) << i;
    ASSERT_LE(after[i], hi + 1) << i;
    changed += after[i] != before[i];
  }
  EXPECT_GT(changed, 100) << "a sub-pixel shift must show in the frame";
}

// One pulse and the guide offset in pixels it must leave behind.
struct PulseCase {
  int32_t direction;
  double durationMs;
  double x;
  double y;
};

class SceneGuidePulse : public testing::TestWithParam<PulseCase> {};

TEST_P(SceneGuidePulse, MovesTheSceneByRateTimesLengthInItsDirection) {
  SceneConfig config = sceneDefaultConfig(1, 640, 480);
  config.guideRatePxPerMs = 0.02;
  config.driftXPerFrame = 1.0;
  Scene scene(config);
  // One frame of drift puts the scene at x = 1 before the pulse, so the true position and the
  // guide offset differ and cannot be mistaken for each other.
  sceneNextFrame(scene.state);
  sceneGuidePulse(scene.state, GetParam().direction, GetParam().durationMs);
  double gx = 0.0, gy = 0.0, x = 0.0, y = 0.0;
  sceneGuideOffset(scene.state, &gx, &gy);
  sceneTruePosition(scene.state, &x, &y);
  EXPECT_DOUBLE_EQ(gx, GetParam().x);
  EXPECT_DOUBLE_EQ(gy, GetParam().y);
  EXPECT_DOUBLE_EQ(x, 1.0 + GetParam().x) << "drift and guiding add up";
  EXPECT_DOUBLE_EQ(y, GetParam().y);
}

// At 0.02 pixels a millisecond, 500 ms gives 10 pixels and 250 ms gives 5. North is negative y and
// east positive x. The directions 4 and -1 and the negative duration must move nothing.
INSTANTIATE_TEST_SUITE_P(Directions, SceneGuidePulse,
                         testing::Values(PulseCase{SCENE_GUIDE_NORTH, 500, 0, -10},
                                         PulseCase{SCENE_GUIDE_SOUTH, 500, 0, 10},
                                         PulseCase{SCENE_GUIDE_EAST, 250, 5, 0},
                                         PulseCase{SCENE_GUIDE_WEST, 250, -5, 0}, PulseCase{4, 500, 0, 0},
                                         PulseCase{-1, 500, 0, 0}, PulseCase{SCENE_GUIDE_EAST, -100, 0, 0}));

// Significant bits in a 16-bit word, and whether they sit at its top (1) or bottom (0).
struct DepthCase {
  int32_t bits;
  int32_t msbAligned;
};

class SceneSampleDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(SceneSampleDepth, SixteenBitWordsHoldOnlyTheSignificantBits) {
  Scene scene(8);
  const SceneFormat format{SCENE_MONO, 2, GetParam().bits, GetParam().msbAligned, 1.0};
  const std::vector<uint8_t> wide = scene.render({0, 0, 256, 256, 1}, format);
  const std::vector<uint8_t> narrow = scene.render({0, 0, 256, 256, 1});
  // With 12 bits at the top of the word the samples sit 4 places up, with 10 bits 6 places.
  const int32_t shift = GetParam().msbAligned ? 16 - GetParam().bits : 0;
  uint32_t highest = 0;
  for (size_t i = 0; i < narrow.size(); ++i) {
    const uint32_t w = word(wide, i);
    // A shift of 4 gives the mask 15. Without a shift the mask is 0 and the check passes for any
    // word.
    ASSERT_EQ(w & ((1u << shift) - 1u), 0u) << "unused low bits stay zero";
    const uint32_t value = w >> shift;
    ASSERT_LT(value, 1u << GetParam().bits);
    highest = std::max(highest, value);
    // The same picture at both depths, to within one 8-bit step.
    ASSERT_NEAR(static_cast<double>(value) / ((1u << GetParam().bits) - 1) * 255.0, narrow[i], 1.01);
  }
  // Guards against samples stored at a smaller scale than the depth allows: 12-bit frames must
  // exceed 2048 somewhere.
  EXPECT_GT(highest, (1u << GetParam().bits) / 2) << "the range is used";
}

INSTANTIATE_TEST_SUITE_P(Depths, SceneSampleDepth,
                         testing::Values(DepthCase{8, 0}, DepthCase{10, 0}, DepthCase{12, 0},
                                         DepthCase{16, 0}, DepthCase{10, 1}, DepthCase{12, 1}));

struct BayerCase {
  int32_t layout;
  int32_t redAt;   // index of the red site in the first 2x2 cell, row by row
  int32_t blueAt;  // and of the blue one
};

class SceneBayer : public testing::TestWithParam<BayerCase> {};

TEST_P(SceneBayer, RedSitesAreBrightestAndBlueSitesDarkestWherePatternPutsThem) {
  Scene scene(9);
  const SceneFormat format{GetParam().layout, 1, 8, 0, 1.0};
  // The region starts at odd sensor coordinates, yet the expected sites count from its own corner,
  // so the pattern must start there and not at the sensor's origin.
  const std::vector<uint8_t> frame = scene.render({31, 17, 400, 300, 1}, format);
  double mean[4] = {0, 0, 0, 0};
  for (int32_t j = 0; j < 300; ++j) {
    // The low bits of row and column pick the site, so row 1, column 0 is site 2. Even dimensions
    // give each site 30000 samples, which lets the sums be compared without dividing.
    for (int32_t i = 0; i < 400; ++i) mean[(j & 1) * 2 + (i & 1)] += frame[static_cast<size_t>(j) * 400 + i];
  }
  for (int32_t site = 0; site < 4; ++site) {
    // Red must lead each other site by over 10 percent, and blue must stay over 10 percent below
    // each.
    if (site != GetParam().redAt) {
      EXPECT_GT(mean[GetParam().redAt], mean[site] * 1.1) << site;
    }
    if (site != GetParam().blueAt) {
      EXPECT_LT(mean[GetParam().blueAt], mean[site] * 0.9) << site;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, SceneBayer,
                         testing::Values(BayerCase{SCENE_BAYER_RG, 0, 3}, BayerCase{SCENE_BAYER_BG, 3, 0},
                                         BayerCase{SCENE_BAYER_GR, 1, 2}, BayerCase{SCENE_BAYER_GB, 2, 1}));

TEST(SceneRenderer, BinnedPixelsShowTheSameSurfaceAtACoarserScale) {
  Scene scene(4, 1024, 768);
  const std::vector<uint8_t> full = scene.render({0, 0, 1024, 768, 1});
  const std::vector<uint8_t> binned = scene.render({10, 20, 300, 200, 2});
  // A binned pixel lies between the four sensor pixels it covers.
  for (int32_t j = 0; j < 200; ++j) {
    for (int32_t i = 0; i < 300; ++i) {
      // Region coordinates count binned pixels, so the first one, at 10,20, covers sensor columns
      // 20 and 21 in rows 40 and 41.
      const int32_t sx = (10 + i) * 2, sy = (20 + j) * 2;
      int32_t lo = 255, hi = 0;
      for (int32_t k = 0; k < 4; ++k) {
        // k runs through the 2x2 block: its half picks the row and its remainder the column.
        const int32_t v = full[static_cast<size_t>(sy + k / 2) * 1024 + sx + k % 2];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      const int32_t b = binned[static_cast<size_t>(j) * 300 + i];
      ASSERT_GE(b, lo - 1);
      ASSERT_LE(b, hi + 1);
    }
  }
}

TEST(SceneRenderer, RefusesRegionsOutsideTheSensorAndShortBuffersWithoutWriting) {
  Scene scene(2, 640, 480);
  // Large enough for a full frame at two bytes a pixel, and filled with a pattern so that stray
  // writes can be seen.
  std::vector<uint8_t> buffer(640 * 480 * 2, 0xAB);
  const SceneFormat mono16{SCENE_MONO, 2, 12, 0, 1.0};
  // Each row but the accepted ones breaks one rule. A width of 640 from x = 1 ends at 641, and 241
  // rows binned by 2 need 482 of the 480 there are. For the two-byte format 16 * 12 * 2 = 384
  // bytes are needed, so 383 is one short.
  const struct {
    SceneRegion region;
    SceneFormat format;
    size_t bytes;
    int32_t result;
  } cases[] = {
      {{0, 0, 640, 480, 1}, kMono8, buffer.size(), SCENE_OK},
      {{1, 0, 640, 480, 1}, kMono8, buffer.size(), SCENE_BAD_ARGUMENT},
      {{0, 0, 320, 241, 2}, kMono8, buffer.size(), SCENE_BAD_ARGUMENT},
      {{-1, 0, 10, 10, 1}, kMono8, buffer.size(), SCENE_BAD_ARGUMENT},
      {{0, 0, 0, 10, 1}, kMono8, buffer.size(), SCENE_BAD_ARGUMENT},
      {{0, 0, 10, 10, 0}, kMono8, buffer.size(), SCENE_BAD_ARGUMENT},
      {{0, 0, 10, 10, 1}, {SCENE_MONO, 1, 12, 0, 1.0}, buffer.size(), SCENE_BAD_ARGUMENT},
      {{0, 0, 10, 10, 1}, {SCENE_MONO, 2, 14, 0, 1.0}, buffer.size(), SCENE_BAD_ARGUMENT},
      {{0, 0, 10, 10, 1}, {7, 1, 8, 0, 1.0}, buffer.size(), SCENE_BAD_ARGUMENT},
      {{0, 0, 16, 12, 1}, mono16, 383, SCENE_BUFFER_TOO_SMALL},
      {{0, 0, 16, 12, 1}, mono16, 384, SCENE_OK},
  };
  for (const auto& c : cases) {
    // A new copy for each case keeps an accepted render from disturbing the comparison of a later
    // refused one.
    std::vector<uint8_t> target(buffer);
    EXPECT_EQ(sceneRender(scene.state, &c.region, &c.format, target.data(), c.bytes), c.result)
        << c.region.x << "," << c.region.y << " " << c.region.width << "x" << c.region.height << " bin "
        << c.region.binning;
    if (c.result != SCENE_OK) {
      EXPECT_EQ(target, buffer) << "a refused render writes nothing";
    }
  }
  const SceneRegion r{0, 0, 16, 12, 1};
  EXPECT_EQ(sceneFrameBytes(&r, &mono16), 384u);
}

TEST(SceneRenderer, NoiseChangesFromFrameToFrameButKeepsThePicture) {
  SceneConfig config = sceneDefaultConfig(6, 320, 240);
  config.noiseLevel = 2.0;
  Scene noisy(config);
  // Same seed and size but no noise level set, and never advanced, so it matches the noisy scene's
  // first frame apart from the noise.
  Scene clean(6, 320, 240);
  const SceneRegion region{0, 0, 320, 240, 1};
  const std::vector<uint8_t> first = noisy.render(region);
  sceneNextFrame(noisy.state);
  const std::vector<uint8_t> second = noisy.render(region);
  const std::vector<uint8_t> reference = clean.render(region);
  EXPECT_NE(first, second);
  // Samples are whole levels, so a difference of 2 passes and 3 fails.
  for (size_t i = 0; i < first.size(); ++i) ASSERT_NEAR(first[i], reference[i], 2.01) << i;
}

TEST(SceneRenderer, BrightnessScalesSamplesAndSaturatesAtTheTop) {
  Scene scene(10);
  const SceneRegion region{0, 0, 200, 200, 1};
  const std::vector<uint8_t> nominal = scene.render(region);
  const std::vector<uint8_t> dim = scene.render(region, {SCENE_MONO, 1, 8, 0, 0.5});
  const std::vector<uint8_t> bright = scene.render(region, {SCENE_MONO, 1, 8, 0, 50.0});
  for (size_t i = 0; i < nominal.size(); ++i) {
    // A nominal 101 halves to 50.5, and either 50 or 51 is accepted.
    ASSERT_NEAR(dim[i], nominal[i] / 2.0, 1.01);
    // At 50 times the brightness even a nominal 6 would reach 300, so samples must stop at 255
    // instead of wrapping round.
    ASSERT_EQ(bright[i], 255);
  }
}

}  // namespace
