// The scene renderer every stand-in SDK draws its frames with: a drifting, guidable surface.
#pragma once

#include <cstddef>
#include <cstdint>

// One simulated camera looking at a textured extended object (craters, ridges, noise at several
// scales) through a mount. The scene's true position starts at (0, 0); each frame adds the
// drift, each guide pulse adds the guide rate times its length. A feature that sits at texture
// point (u, v) appears at sensor pixel (u + x, v + y), so a growing x moves the picture right.
//
// Everything is deterministic: the same configuration and the same calls give the same frames,
// bit for bit. The state is not synchronised: a stand-in that renders on a thread of its own
// serialises the calls itself.

struct SceneState;

struct SceneConfig {
  uint32_t seed;        // chooses the surface; equal seeds give equal surfaces
  int32_t sensorWidth;  // full sensor in pixels, unbinned
  int32_t sensorHeight;
  double driftXPerFrame;  // pixels the scene moves at each sceneNextFrame
  double driftYPerFrame;
  double guideRatePxPerMs;  // pixels the scene moves per millisecond of guide pulse
  double noiseLevel;        // read noise in 8-bit steps (0: none); changes with every frame
};

// A configuration with a sensor of the given size, no drift, a guide rate of 0.01 px/ms and no
// noise, to be adjusted field by field.
SceneConfig sceneDefaultConfig(uint32_t seed, int32_t sensorWidth, int32_t sensorHeight);

// Makes a scene; nullptr when the sensor size is not positive or memory runs out. The surface of
// a seed is built once per process and shared by every scene of that seed.
SceneState* sceneCreate(const SceneConfig* config);
void sceneDestroy(SceneState* scene);

// Moves the scene by one frame's drift and counts the frame.
void sceneNextFrame(SceneState* scene);

// Frames counted so far by sceneNextFrame.
uint64_t sceneFrameCount(const SceneState* scene);

// Guide pulse directions, the host's numbering: 0 north, 1 south, 2 east, 3 west.
enum : int32_t { SCENE_GUIDE_NORTH = 0, SCENE_GUIDE_SOUTH = 1, SCENE_GUIDE_EAST = 2, SCENE_GUIDE_WEST = 3 };

// Moves the scene by guideRatePxPerMs * durationMs: north y-, south y+, east x+, west x-.
// Other directions and negative durations move nothing.
void sceneGuidePulse(SceneState* scene, int32_t direction, double durationMs);

// The scene's true position in unbinned sensor pixels (drift and guide pulses together), and the
// part of it that guide pulses alone contributed.
void sceneTruePosition(const SceneState* scene, double* x, double* y);
void sceneGuideOffset(const SceneState* scene, double* x, double* y);

// Sample layouts of a rendered frame. A Bayer pattern names the colours of the frame's first
// 2x2 cell (top-left, top-right / bottom-left, bottom-right), whatever the region's origin.
enum : int32_t {
  SCENE_MONO = 0,
  SCENE_BAYER_RG = 1,
  SCENE_BAYER_BG = 2,
  SCENE_BAYER_GR = 3,
  SCENE_BAYER_GB = 4,
};

// A region of the sensor in binned pixels: output pixel (i, j) covers the sensor pixels from
// ((x + i) * binning, (y + j) * binning) on, binning by binning of them.
struct SceneRegion {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t binning;  // 1 or more
};

struct SceneFormat {
  int32_t layout;           // SCENE_MONO or a SCENE_BAYER_*
  int32_t bytesPerSample;   // 1, or 2 (little-endian 16-bit words)
  int32_t significantBits;  // 8 with 1 byte; 8, 10, 12 or 16 with 2 bytes
  int32_t msbAligned;       // 2 bytes only: 0 keeps values below 2^bits, 1 shifts them to the top
  double brightness;        // 1.0 nominal; exposure and gain scale it; samples saturate
};

// Bytes of one frame of region and format (rows back to back, no padding); 0 when invalid.
size_t sceneFrameBytes(const SceneRegion* region, const SceneFormat* format);

// Results of sceneRender.
enum : int32_t { SCENE_OK = 0, SCENE_BAD_ARGUMENT = -1, SCENE_BUFFER_TOO_SMALL = -2 };

// Renders the region at the scene's current position into buffer (at least sceneFrameBytes
// bytes). The region must lie inside the sensor. Writes nothing unless it returns SCENE_OK.
int32_t sceneRender(const SceneState* scene, const SceneRegion* region, const SceneFormat* format,
                    void* buffer, size_t bufferBytes);
