// Delivery of one stream buffer into the host's array: copied as delivered, or unpacked from Mono10p/12p.
#pragma once

#include <cstddef>
#include <cstdint>

// One frame as the SDK describes it.
struct FrameView {
  uint64_t pixelFormat;  // PFNC value
  uint64_t width;
  uint64_t height;
  const uint8_t* data;
  uint64_t filledSize;  // bytes of data that the SDK filled
};

enum DeliveryResult : int32_t {
  kDelivered = 0,
  kTooLarge = 1,           // the frame needs more than the array holds: nothing written
  kSourceTooShort = 2,     // packed data shorter than its pixels need: nothing written
  kUnsupportedFormat = 3,  // a format the plug-in cannot deliver: nothing written
  kNoBuffer = 4,           // no data pointer or no destination for a frame with bytes to deliver
  kShortOfArray = 5        // the frame's pixels fill less than the array: nothing written
};

// Bytes the frame occupies in the array once delivered: the filled size for the formats copied as
// they come, one byte per pixel for Mono10p, two for Mono12p, the pixels after the last whole
// group or pair included. UINT64_MAX when the pixel count does not fit 64 bits.
uint64_t deliveredBytes(const FrameView& frame);

// Bytes of data that the frame's pixels need: every packed pixel's bits rounded up to whole bytes
// (Mono10p, Mono12p), width x height x bytes per pixel for the formats copied as they come, the
// filled size for every other format.
uint64_t sourceBytes(const FrameView& frame);

// Bytes that the frame's pixels stand for in the array: one per pixel for Mono8 and Mono10p, two
// for the other formats it delivers (the host sizes its array so); 0 for a format it cannot deliver.
uint64_t arrayBytes(const FrameView& frame);

// Writes the frame into destination (capacity bytes) by its format. Reads at most sourceBytes and
// writes at most deliveredBytes, and nothing unless the result is kDelivered: a frame whose data
// falls short of its pixels, or whose pixels fall short of the array, is refused.
DeliveryResult deliverFrame(const FrameView& frame, uint8_t* destination, uint64_t capacity);

// groups of 5 bytes, four 10-bit pixels each, least significant bit first, to the upper 8 bits of
// each pixel: 4 bytes per group. Reads no byte past 5 x groups, writes none past 4 x groups.
void unpackMono10p(const uint8_t* source, uint8_t* destination, uint64_t groups);

// pairs of 3 bytes, two 12-bit pixels each, to two little-endian 16-bit words per pair with the
// pixel in the upper 12 bits. Reads no byte past 3 x pairs, writes none past 4 x pairs.
void unpackMono12p(const uint8_t* source, uint8_t* destination, uint64_t pairs);

// The pixels after the last whole group (0 to 3, Mono10p) or pair (0 or 1, Mono12p), from the
// bytes their bits reach into: (pixels x 10 + 7) / 8 or (pixels x 12 + 7) / 8 of them.
void unpackMono10pTail(const uint8_t* source, uint8_t* destination, uint64_t pixels);
void unpackMono12pTail(const uint8_t* source, uint8_t* destination, uint64_t pixels);

// The same, a pixel group at a time: the reference that the vector forms above must match.
void unpackMono10pPlain(const uint8_t* source, uint8_t* destination, uint64_t groups);
void unpackMono12pPlain(const uint8_t* source, uint8_t* destination, uint64_t pairs);

// Whether the unpacking may use SSSE3: set at load from the processor (the plug-in is built for
// the SSE2 baseline); tests and benchmarks clear it to run the SSE2 form too.
extern bool wendrithUseSsse3;
