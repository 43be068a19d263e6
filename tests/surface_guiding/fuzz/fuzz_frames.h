// The fuzz target's textured frames: the shared surface renderer behind one plain call.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> render_fuzz_frame(int32_t width, int32_t height, bool is_8bit, bool is_colour,
                                       int32_t bits, uint64_t seed, int32_t shift_x, int32_t shift_y,
                                       double gain, double offset, double noise);
