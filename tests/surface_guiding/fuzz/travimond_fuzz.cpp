// libFuzzer target: frame sizes, formats, boxes and frame contents of every kind through Travimond's six
// exports.
//
// Each frame lives in a heap block of exactly its size, so that AddressSanitizer reports any read
// past its end; UndefinedBehaviorSanitizer watches the arithmetic (float-to-integer conversions of
// the normalisation included).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_frames.h"
#include "travimond.h"

namespace {

// Reads the fuzzer's bytes as a stream of small decisions; past the end everything is 0.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  int32_t i32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }
  bool done() const { return at >= size; }
};

// A frame in a heap block of exactly `bytes` bytes.
struct Frame {
  std::unique_ptr<uint8_t[]> data;
  size_t bytes = 0;
  explicit Frame(size_t n) : data(new uint8_t[n]), bytes(n) {}
};

struct Format {
  int32_t width, height;
  bool is_8bit, is_colour;
  int32_t bits;  // significant bits of 16-bit samples
  size_t bytes() const {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<size_t>(width) * height * (is_8bit ? 1 : 2) * (is_colour ? 3 : 1);
  }
};

// Zero bytes (also those past the input's end) pick the common case everywhere below, so that even
// short inputs lock a box on a textured frame and measure it.

// Frame sides: mostly around the library's limits (200 for a manual box, 256 for the automatic
// one), sometimes anything from -5 to 1100.
int32_t side(Input& in) {
  const uint8_t mode = in.byte();
  switch (mode % 4) {
    case 0:
      return 200 + in.byte() % 128;
    case 1:
      return 195 + in.byte() % 16;
    case 2:
      return 250 + in.byte() % 16;
    default:
      return static_cast<int32_t>(in.u16() % 1106) - 5;
  }
}

// A box corner: inside, at the edges, or any 32-bit value.
int32_t box_corner(Input& in, int32_t frame_side) {
  switch (in.byte() % 5) {
    case 0:
      return 60 + in.byte();
    case 1:
      return frame_side - in.byte() % 48;
    case 2:
      return in.byte() % 8;
    case 3:
      return static_cast<int32_t>(in.u16() % static_cast<uint32_t>(frame_side + 80)) - 40;
    default:
      return in.i32();
  }
}

// A box size: the usual ones, tiny, as large as the frame, or any 32-bit value.
int32_t box_size(Input& in, int32_t frame_side) {
  switch (in.byte() % 5) {
    case 0:
      return 96 + in.byte() % 64;
    case 1:
      return in.byte() % 40;
    case 2:
      return frame_side - in.byte() % 8;
    case 3:
      return static_cast<int32_t>(in.u16() % 1200);
    default:
      return in.i32();
  }
}

// Frame contents: the textured surface (shifted, with the light changed), partly overwritten by
// the fuzzer's bytes or not, the fuzzer's bytes alone, or two alternating values.
Frame make_frame(Input& in, const Format& f, int32_t shift_x, int32_t shift_y) {
  Frame frame(f.bytes());
  if (frame.bytes == 0) return frame;
  const uint8_t mode = in.byte() % 4;
  if (mode == 2) {
    // Cycle through what is left of the input (or a counter when nothing is).
    const size_t left = in.size - in.at;
    for (size_t i = 0; i < frame.bytes; ++i)
      frame.data[i] = left ? in.data[in.at + i % left] : static_cast<uint8_t>(i * 131);
    return frame;
  }
  if (mode == 3) {
    const uint8_t a = in.byte(), b = in.byte();
    for (size_t i = 0; i < frame.bytes; ++i) frame.data[i] = (i & 1) ? b : a;
    return frame;
  }
  const double gain = 1.0 - (in.byte() - 128) / 255.0, offset = (in.byte() - 128) / 512.0;
  const double noise = in.byte() % 4 == 3 ? 0.05 : 0.0;
  const std::vector<uint8_t> rendered = render_fuzz_frame(f.width, f.height, f.is_8bit, f.is_colour, f.bits,
                                                          in.byte(), shift_x, shift_y, gain, offset, noise);
  std::memcpy(frame.data.get(), rendered.data(), frame.bytes);
  if (mode == 1) {
    // A run of the fuzzer's bytes pasted somewhere into it.
    const size_t at = (static_cast<size_t>(in.u16()) * 97) % frame.bytes;
    for (size_t i = at; i < frame.bytes && !in.done(); ++i) frame.data[i] = in.byte();
  }
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  surface_guiding_stop();

  Format f{};
  f.width = side(in);
  f.height = side(in);
  const uint8_t format = in.byte();
  f.is_8bit = format & 1;
  f.is_colour = format & 2;
  f.bits = 9 + (format >> 2) % 8;

  // Frames of the guide state's own size and format, the way the host passes them. Once the
  // input runs out the session goes on as a host's would: start, measure, refresh, measure.
  static const uint8_t kHostOrder[8] = {0, 3, 5, 3, 4, 6, 3, 7};
  for (int step = 0; step < 8; ++step) {
    const uint8_t op = in.done() ? kHostOrder[step] : in.byte();
    switch (op % 8) {
      case 0:
      case 1: {
        // A manual start; sometimes the format or size changes first.
        if (op & 0x80) {
          f.width = side(in);
          f.height = side(in);
        }
        const Frame frame = make_frame(in, f, 0, 0);
        const int32_t x = box_corner(in, f.width), y = box_corner(in, f.height);
        const int32_t w = box_size(in, f.width), h = box_size(in, f.height);
        surface_guiding_start_manual_afb(op & 0x40 ? nullptr : frame.data.get(), f.width, f.height,
                                         f.is_8bit ? 1 : 0, f.is_colour ? 1 : 0, x, y, w, h);
        break;
      }
      case 2: {
        // The automatic start searches the whole frame: only on frames small enough to keep the
        // fuzzer moving (the larger ones differ only in size).
        if (f.bytes() > 0 && static_cast<int64_t>(f.width) * f.height > 330 * 330) break;
        const Frame frame = make_frame(in, f, 0, 0);
        surface_guiding_start_auto_afb(op & 0x40 ? nullptr : frame.data.get(), f.width, f.height,
                                       f.is_8bit ? 1 : 0, f.is_colour ? 1 : 0);
        break;
      }
      case 3:
      case 4: {
        const int32_t sx = static_cast<int8_t>(in.byte()) / 4, sy = static_cast<int8_t>(in.byte()) / 4;
        const Frame frame = make_frame(in, f, sx, sy);
        int32_t dx = 0, dy = 0;
        if (op & 0x40)
          surface_guiding_get_offset(frame.data.get(), nullptr, nullptr);
        else
          surface_guiding_get_offset(op & 0x20 ? nullptr : frame.data.get(), &dx, &dy);
        break;
      }
      case 5:
        surface_guiding_afb_data_update_request();
        break;
      case 6: {
        int32_t v[4];
        if (op & 0x40)
          surface_guiding_get_afb_details(nullptr, nullptr, nullptr, nullptr);
        else
          surface_guiding_get_afb_details(&v[0], &v[1], &v[2], &v[3]);
        break;
      }
      default:
        surface_guiding_stop();
        break;
    }
  }
  surface_guiding_stop();
  return 0;
}
