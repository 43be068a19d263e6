// libFuzzer target: the frame delivery of Wendrith with arbitrary geometry, format and packed bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arenac.h"
#include "wendrith_unpack.h"

// Input: width (2 bytes), height (2 bytes), format selector (1 byte; its top bit keeps the
// unpacking to SSE2), array length (2 bytes), then the frame's bytes. Buffers are sized exactly,
// so AddressSanitizer sees any read or write beyond; a packed frame that was delivered must match
// the plain loop byte for byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  static const uint64_t formats[] = {AC_PFNC_Mono8,    AC_PFNC_Mono10,      AC_PFNC_Mono12,
                                     AC_PFNC_Mono16,   AC_PFNC_Mono10p,     AC_PFNC_Mono12p,
                                     AC_PFNC_BayerRG8, AC_PFNC_Mono12Packed};
  static const bool hasSsse3 = wendrithUseSsse3;
  const uint64_t width = data[0] | (data[1] << 8);
  const uint64_t height = data[2] | (data[3] << 8);
  const uint64_t format = formats[(data[4] & 0x7F) % (sizeof formats / sizeof formats[0])];
  wendrithUseSsse3 = hasSsse3 && (data[4] & 0x80) == 0;
  const size_t length = data[5] | (data[6] << 8);
  std::vector<uint8_t> frame(data + 7, data + size);
  std::vector<uint8_t> array(length);
  const FrameView view{format, width, height, frame.empty() ? nullptr : frame.data(), frame.size()};
  const DeliveryResult result = deliverFrame(view, array.empty() ? nullptr : array.data(), array.size());
  if (result != kDelivered) return 0;
  const uint64_t delivered = deliveredBytes(view);
  if (delivered > array.size()) __builtin_trap();
  if (format == AC_PFNC_Mono10p || format == AC_PFNC_Mono12p) {
    std::vector<uint8_t> expected(delivered);
    const uint64_t pixels = width * height;
    if (format == AC_PFNC_Mono10p) {
      unpackMono10pPlain(frame.data(), expected.data(), pixels / 4);
      unpackMono10pTail(frame.data() + pixels / 4 * 5, expected.data() + pixels / 4 * 4, pixels % 4);
    } else {
      unpackMono12pPlain(frame.data(), expected.data(), pixels / 2);
      unpackMono12pTail(frame.data() + pixels / 2 * 3, expected.data() + pixels / 2 * 4, pixels % 2);
    }
    if (!std::equal(expected.begin(), expected.end(), array.begin())) __builtin_trap();
  }
  return 0;
}
