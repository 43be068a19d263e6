// Travimond tracking a surface shifted by known whole pixels, through noise and brightness changes, in every
// format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guide_fixture.h"

namespace {

constexpr int32_t kWidth = 480, kHeight = 360, kMargin = 48;

// The surface, larger than a frame so that shifted frames stay inside it, in grey levels 30 to 200
// so that a brighter exposure does not saturate it.
const std::vector<uint8_t>& world() {
  static const std::vector<uint8_t> w = [] {
    std::vector<uint8_t> t = textured_frame(kWidth + 2 * kMargin, kHeight + 2 * kMargin, 31);
    for (uint8_t& v : t) v = static_cast<uint8_t>(30 + v * 170 / 255);
    return t;
  }();
  return w;
}

struct Format {
  const char* name;
  bool is_8bit;
  bool is_colour;
};

// A frame of the surface moved by (sx, sy) pixels, with gain and offset in percent and grey levels,
// and noise of up to +-noise levels; 16-bit frames carry the grey value in their high byte.
std::vector<uint8_t> render(const Format& f, int32_t sx, int32_t sy, int32_t gain_percent, int32_t offset,
                            int32_t noise, uint64_t seed) {
  TestRng rng(seed);
  const int32_t ww = kWidth + 2 * kMargin;
  const size_t samples = f.is_colour ? 3 : 1;
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * samples * (f.is_8bit ? 1 : 2));
  size_t k = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t base = world()[static_cast<size_t>(y - sy + kMargin) * ww + (x - sx + kMargin)];
      for (size_t c = 0; c < samples; ++c) {
        int32_t v = base * gain_percent / 100 + offset + (noise ? rng.range(-noise, noise) : 0);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        if (f.is_8bit) {
          frame[k++] = static_cast<uint8_t>(v);
        } else {
          const uint32_t s16 = static_cast<uint32_t>(v) * 256 + static_cast<uint32_t>(rng.next() & 0xFF);
          frame[k++] = static_cast<uint8_t>(s16 & 0xFF);
          frame[k++] = static_cast<uint8_t>(s16 >> 8);
        }
      }
    }
  }
  return frame;
}

// Shifts with changes of exposure of up to 20% against the frame the references come from.
struct Step {
  int32_t sx, sy, gain_percent, offset, noise;
};

const Step kSteps[] = {{0, 0, 100, 0, 0},    {1, 0, 100, 0, 2},  {0, -1, 100, 0, 2},    {3, -2, 110, 5, 3},
                       {-7, 5, 85, -8, 3},   {12, 9, 120, 0, 2}, {-15, -11, 80, 10, 3}, {20, -17, 95, -5, 4},
                       {-24, 22, 115, 8, 2}, {5, 13, 100, 0, 0}, {-2, -2, 82, 0, 3}};

class Tracking : public ::testing::TestWithParam<Format> {};

TEST_P(Tracking, AManualBoxReportsEveryShift) {
  const Format f = GetParam();
  ScopedGuiding guiding;
  const auto start = render(f, 0, 0, 100, 0, 2, 1);
  ASSERT_EQ(surface_guiding_start_manual_afb(start.data(), kWidth, kHeight, f.is_8bit, f.is_colour, 190, 140,
                                             96, 80),
            0);
  uint64_t seed = 100;
  for (const Step& s : kSteps) {
    const auto frame = render(f, s.sx, s.sy, s.gain_percent, s.offset, s.noise, ++seed);
    int32_t dx = 99, dy = 99;
    EXPECT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), 0) << s.sx << "," << s.sy;
    EXPECT_EQ(dx, s.sx);
    EXPECT_EQ(dy, s.sy);
  }
}

TEST_P(Tracking, AnAutomaticBoxReportsEveryShiftAndSurvivesARefresh) {
  const Format f = GetParam();
  ScopedGuiding guiding;
  const auto start = render(f, 0, 0, 100, 0, 2, 2);
  ASSERT_EQ(surface_guiding_start_auto_afb(start.data(), kWidth, kHeight, f.is_8bit, f.is_colour), 0);
  uint64_t seed = 200;
  int32_t n = 0;
  for (const Step& s : kSteps) {
    if (++n == 2) surface_guiding_afb_data_update_request();  // taken at a frame of the start exposure
    const auto frame = render(f, s.sx, s.sy, s.gain_percent, s.offset, s.noise, ++seed);
    int32_t dx = 99, dy = 99;
    EXPECT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), 0) << s.sx << "," << s.sy;
    EXPECT_EQ(dx, s.sx);
    EXPECT_EQ(dy, s.sy);
  }
  EXPECT_FALSE(guide_state->refresh_requested);
}

INSTANTIATE_TEST_SUITE_P(Formats, Tracking,
                         ::testing::Values(Format{"mono8", true, false}, Format{"bgr8", true, true},
                                           Format{"mono16", false, false}, Format{"bgr16", false, true}),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
