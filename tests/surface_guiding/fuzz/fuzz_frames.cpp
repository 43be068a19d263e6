// The fuzz target's textured frames, built without coverage feedback: only the library's paths should guide
// the fuzzer.
#include "fuzz_frames.h"

#include <algorithm>

#include "test_frames.h"

namespace {

// The surface around the frame, kept while seed and size stay the same: most inputs take several
// shifted frames of one surface.
constexpr int32_t kMargin = 32;
struct Cached {
  uint64_t seed = 0;
  int32_t width = -1, height = -1;
  std::vector<double> texture;
};
Cached cached;

}  // namespace

std::vector<uint8_t> render_fuzz_frame(int32_t width, int32_t height, bool is_8bit, bool is_colour,
                                       int32_t bits, uint64_t seed, int32_t shift_x, int32_t shift_y,
                                       double gain, double offset, double noise) {
  if (cached.seed != seed || cached.width != width || cached.height != height) {
    cached.texture =
        guide_frames::Surface{seed}.block(-kMargin, -kMargin, width + 2 * kMargin, height + 2 * kMargin);
    cached.seed = seed;
    cached.width = width;
    cached.height = height;
  }
  const guide_frames::Format f{is_8bit, is_colour, is_8bit ? 8 : bits};
  guide_frames::Shot shot;
  shot.gain = gain;
  shot.offset = offset;
  shot.noise = noise;
  const int32_t sx = std::clamp(shift_x, -kMargin, kMargin), sy = std::clamp(shift_y, -kMargin, kMargin);
  const size_t stride = static_cast<size_t>(width) + 2 * kMargin;
  const double* origin = cached.texture.data() + static_cast<size_t>(kMargin - sy) * stride + (kMargin - sx);
  return guide_frames::shade(origin, stride, width, height, f, shot);
}
