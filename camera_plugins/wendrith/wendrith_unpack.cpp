// Copying and unpacking one frame of the stream into the host's array, within both buffers' bounds.
#include "wendrith_unpack.h"

#include <cstring>
#include <limits>

#include "arenac.h"

namespace {

constexpr uint64_t kNoSize = std::numeric_limits<uint64_t>::max();

// Pixels of the frame, or kNoSize when width times height overflows.
uint64_t pixelsOf(const FrameView& frame) {
  if (frame.width != 0 && frame.height > kNoSize / frame.width) return kNoSize;
  return frame.width * frame.height;
}

bool copiedAsDelivered(uint64_t format) {
  return format == AC_PFNC_Mono8 || format == AC_PFNC_Mono10 || format == AC_PFNC_Mono12 ||
         format == AC_PFNC_Mono16;
}

}  // namespace

uint64_t deliveredBytes(const FrameView& frame) {
  const uint64_t pixels = pixelsOf(frame);
  if (frame.pixelFormat == AC_PFNC_Mono10p) return pixels == kNoSize ? kNoSize : pixels / 4 * 4;
  if (frame.pixelFormat == AC_PFNC_Mono12p) return pixels == kNoSize ? kNoSize : pixels / 2 * 4;
  return frame.filledSize;
}

uint64_t sourceBytes(const FrameView& frame) {
  const uint64_t pixels = pixelsOf(frame);
  if (frame.pixelFormat == AC_PFNC_Mono10p) return pixels == kNoSize ? kNoSize : pixels / 4 * 5;
  if (frame.pixelFormat == AC_PFNC_Mono12p) return pixels == kNoSize ? kNoSize : pixels / 2 * 3;
  return frame.filledSize;
}

void unpackMono10p(const uint8_t* source, uint8_t* destination, uint64_t groups) {
  for (uint64_t g = 0; g < groups; ++g) {
    const uint8_t* s = source + 5 * g;
    uint64_t group = 0;
    for (int b = 4; b >= 0; --b) group = (group << 8) | s[b];
    uint8_t* d = destination + 4 * g;
    for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>((group >> (10 * k + 2)) & 0xFF);
  }
}

void unpackMono12p(const uint8_t* source, uint8_t* destination, uint64_t pairs) {
  for (uint64_t p = 0; p < pairs; ++p) {
    const uint8_t b0 = source[3 * p];
    const uint8_t b1 = source[3 * p + 1];
    const uint8_t b2 = source[3 * p + 2];
    const uint16_t first = static_cast<uint16_t>((b0 << 4) | ((b1 & 0x0F) << 12));
    const uint16_t second = static_cast<uint16_t>((b1 & 0xF0) | (b2 << 8));
    uint8_t* d = destination + 4 * p;
    d[0] = static_cast<uint8_t>(first & 0xFF);
    d[1] = static_cast<uint8_t>(first >> 8);
    d[2] = static_cast<uint8_t>(second & 0xFF);
    d[3] = static_cast<uint8_t>(second >> 8);
  }
}

DeliveryResult deliverFrame(const FrameView& frame, uint8_t* destination, uint64_t capacity) {
  const uint64_t needed = deliveredBytes(frame);
  if (needed > capacity) return kTooLarge;
  const bool packed = frame.pixelFormat == AC_PFNC_Mono10p || frame.pixelFormat == AC_PFNC_Mono12p;
  if (!packed && !copiedAsDelivered(frame.pixelFormat)) return kUnsupportedFormat;
  // A buffer whose data is shorter than its geometry says would be read past its end.
  if (packed && sourceBytes(frame) > frame.filledSize) return kSourceTooShort;
  if (needed == 0) return kDelivered;
  if (frame.data == nullptr || destination == nullptr) return kSourceTooShort;
  const uint64_t pixels = pixelsOf(frame);
  if (frame.pixelFormat == AC_PFNC_Mono10p) {
    unpackMono10p(frame.data, destination, pixels / 4);
  } else if (frame.pixelFormat == AC_PFNC_Mono12p) {
    unpackMono12p(frame.data, destination, pixels / 2);
  } else {
    std::memcpy(destination, frame.data, static_cast<size_t>(needed));
  }
  return kDelivered;
}
