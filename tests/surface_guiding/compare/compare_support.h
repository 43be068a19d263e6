// Shared pieces of the library-against-model comparison tests: state records side by side, formats, frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "guide_core.h"
#include "guide_reference.h"
#include "test_frames.h"

namespace compare {

namespace ref = guide_reference;
using guide_frames::Format;
using guide_frames::Rng;

// Every frame format the host can hand over, 16-bit ones with fewer significant bits included.
inline const std::vector<Format>& all_formats() {
  static const std::vector<Format> formats = {
      {true, false, 8},   {true, true, 8},   {false, false, 16}, {false, true, 16},
      {false, false, 12}, {false, true, 10}, {false, false, 9},
  };
  return formats;
}

inline std::string describe(const Format& f) {
  std::ostringstream out;
  out << (f.is_8bit ? "8-bit " : "16-bit ") << (f.is_colour ? "BGR" : "mono");
  if (!f.is_8bit) out << " (" << f.bits << " bits)";
  return out.str();
}

// A library guide state for one test, freed on every path.
struct LibState {
  GuideState* s = create_guide_state();
  LibState() = default;
  LibState(const LibState&) = delete;
  LibState& operator=(const LibState&) = delete;
  ~LibState() { free_guide_state(s); }
  GuideState* operator->() { return s; }
};

// Gives the library state the model state's inputs (format, box, bins), no references.
inline void copy_inputs(GuideState* lib, const ref::State& r) {
  lib->frame = r.frame;
  lib->frame_width = r.frame_width;
  lib->frame_height = r.frame_height;
  lib->is_8bit = r.is_8bit;
  lib->is_colour = r.is_colour;
  lib->bit_depth = r.bit_depth;
  lib->box_x = r.box_x;
  lib->box_y = r.box_y;
  lib->box_w = r.box_w;
  lib->box_h = r.box_h;
  lib->bin_x = r.bin_x;
  lib->bin_y = r.bin_y;
  lib->coarse_cells_x = r.coarse_cells_x;
  lib->coarse_cells_y = r.coarse_cells_y;
}

inline bool same_bytes(const uint8_t* lib, const std::vector<uint8_t>& ref, size_t n) {
  return lib != nullptr && ref.size() == n && std::memcmp(lib, ref.data(), n) == 0;
}

// Field-by-field comparison of the library's state with the model's; the message names every
// field that differs, with both values.
inline ::testing::AssertionResult same_state(const GuideState* lib, const ref::State& want) {
  std::ostringstream diff;
  auto field = [&](const char* name, int64_t got, int64_t expected) {
    if (got != expected) diff << " " << name << ": library " << got << ", model " << expected << ";";
  };
  field("frame_width", lib->frame_width, want.frame_width);
  field("frame_height", lib->frame_height, want.frame_height);
  field("is_8bit", lib->is_8bit, want.is_8bit);
  field("is_colour", lib->is_colour, want.is_colour);
  field("bit_depth", lib->bit_depth, want.bit_depth);
  field("box_x", lib->box_x, want.box_x);
  field("box_y", lib->box_y, want.box_y);
  field("box_w", lib->box_w, want.box_w);
  field("box_h", lib->box_h, want.box_h);
  field("refresh_requested", lib->refresh_requested, want.refresh_requested);
  field("has coarse_ref", lib->coarse_ref != nullptr, !want.coarse_ref.empty());
  field("has fine_ref", lib->fine_ref != nullptr, !want.fine_ref.empty());
  if (!want.coarse_ref.empty() && lib->coarse_ref) {
    field("bin_x", lib->bin_x, want.bin_x);
    field("bin_y", lib->bin_y, want.bin_y);
    field("coarse_cells_x", lib->coarse_cells_x, want.coarse_cells_x);
    field("coarse_cells_y", lib->coarse_cells_y, want.coarse_cells_y);
    field("coarse_dark", lib->coarse_dark, want.coarse_dark);
    field("coarse_sum_raw", lib->coarse_sum_raw, want.coarse_sum_raw);
    field("coarse_sum", lib->coarse_sum, want.coarse_sum);
    if (lib->coarse_cells_x == want.coarse_cells_x && lib->coarse_cells_y == want.coarse_cells_y &&
        !same_bytes(lib->coarse_ref, want.coarse_ref,
                    static_cast<size_t>(want.coarse_cells_x) * want.coarse_cells_y))
      diff << " coarse_ref contents differ;";
  }
  if (!want.fine_ref.empty() && lib->fine_ref) {
    field("fine_dark", lib->fine_dark, want.fine_dark);
    field("fine_sum_raw", lib->fine_sum_raw, want.fine_sum_raw);
    field("fine_sum", lib->fine_sum, want.fine_sum);
    if (lib->box_w == want.box_w && lib->box_h == want.box_h &&
        !same_bytes(lib->fine_ref, want.fine_ref, static_cast<size_t>(want.box_w) * want.box_h))
      diff << " fine_ref contents differ;";
    if (lib->acceptance_limit != want.acceptance_limit)
      diff << " acceptance_limit: library " << lib->acceptance_limit << ", model " << want.acceptance_limit
           << ";";
  }
  field("grey_key_dark", lib->grey_key_dark, want.grey_key_dark);
  field("grey_key_bright", lib->grey_key_bright, want.grey_key_bright);
  for (int i = 0; i < 256; ++i) {
    if (lib->grey_table[i] != want.grey_table[i]) {
      diff << " grey_table[" << i << "]: library " << int(lib->grey_table[i]) << ", model "
           << int(want.grey_table[i]) << ";";
      break;
    }
  }
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "states differ:" << diff.str();
}

// A box side: mostly 32 to `most` pixels, sometimes under 32, where the bin factor is 1 and the
// coarse search visits a window at every pixel (slow in the model, so kept rare).
inline int32_t box_side(Rng& rng, int32_t most) {
  return rng.chance(15) ? rng.range(16, 31) : rng.range(32, most);
}

// A textured frame of the surface, shifted and with the light changed within `change` (0.2 = 20%).
inline std::vector<uint8_t> shifted_frame(int32_t width, int32_t height, const Format& f,
                                          const guide_frames::Surface& surface, int32_t sx, int32_t sy,
                                          Rng& rng, double change, double noise) {
  guide_frames::Shot shot;
  shot.shift_x = sx;
  shot.shift_y = sy;
  shot.gain = 1.0 + change * (2.0 * rng.unit() - 1.0);
  shot.offset = 0.5 * change * (2.0 * rng.unit() - 1.0) * 0.5;
  shot.noise = noise;
  shot.noise_seed = rng.next();
  return guide_frames::render(width, height, f, surface, shot);
}

// A test scene: frame size and format, the surface, and the start frame taken of it.
struct Scene {
  int32_t W, H;
  Format f;
  guide_frames::Surface surface;
  std::vector<uint8_t> start;
};

// A start frame of the surface and both states set up at one box on it, checked equal.
inline ::testing::AssertionResult set_up_both(const Scene& c, int32_t x, int32_t y, int32_t w, int32_t h,
                                              ref::State& r, LibState& lib) {
  const int32_t want = ref::setup_box(r, c.start.data(), c.W, c.H, c.f.is_8bit, c.f.is_colour, x, y, w, h);
  const int32_t got = setup_box(lib.s, c.start.data(), c.W, c.H, c.f.is_8bit, c.f.is_colour, x, y, w, h);
  if (got != want) return ::testing::AssertionFailure() << "setup_box gave " << got << ", model " << want;
  if (want != 0) return ::testing::AssertionFailure() << "box refused";
  return same_state(lib.s, r);
}

}  // namespace compare
