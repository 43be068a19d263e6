// The scene renderer: a precomputed shaded surface, sampled with sub-pixel shifts per frame.
#include "scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The surface is a square of 2048 pixels that wraps at its edges, so any region of any sensor
// finds structure and no frame ever reads outside it.
constexpr int32_t kSurfaceBits = 11;
constexpr int32_t kSurfaceSize = 1 << kSurfaceBits;
constexpr int64_t kSurfaceMask = kSurfaceSize - 1;

using Surface = std::vector<uint16_t>;

uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

uint32_t mix(uint32_t a, uint32_t b) {
  return mix(a ^ mix(b + 0x9e3779b9U));
}

// Uniform in [0, 1), one value per key: the surface must not depend on a library's generator.
float unit(uint32_t key) {
  return static_cast<float>(mix(key) >> 8) * (1.0f / 16777216.0f);
}

float smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

// Value noise on a lattice of cells x cells points spread over the surface (wrapping), added to
// image with the given amplitude; ridged noise folds it so that thin bright crests appear.
void addNoise(std::vector<float>& image, uint32_t seed, int32_t cells, float amplitude, bool ridged) {
  std::vector<float> lattice(static_cast<size_t>(cells) * cells);
  for (int32_t i = 0; i < cells * cells; ++i) lattice[i] = unit(mix(seed, static_cast<uint32_t>(i)));
  const int32_t cell = kSurfaceSize / cells;
  std::vector<int32_t> x0(kSurfaceSize);
  std::vector<float> wx(kSurfaceSize);
  for (int32_t x = 0; x < kSurfaceSize; ++x) {
    x0[x] = x / cell;
    wx[x] = smooth(static_cast<float>(x % cell) / static_cast<float>(cell));
  }
  for (int32_t y = 0; y < kSurfaceSize; ++y) {
    const int32_t gy = y / cell;
    const float wy = smooth(static_cast<float>(y % cell) / static_cast<float>(cell));
    const float* r0 = &lattice[static_cast<size_t>(gy) * cells];
    const float* r1 = &lattice[static_cast<size_t>((gy + 1) % cells) * cells];
    float* out = &image[static_cast<size_t>(y) * kSurfaceSize];
    for (int32_t x = 0; x < kSurfaceSize; ++x) {
      const int32_t a = x0[x];
      const int32_t b = (a + 1) % cells;
      const float top = r0[a] + (r0[b] - r0[a]) * wx[x];
      const float bottom = r1[a] + (r1[b] - r1[a]) * wx[x];
      float v = top + (bottom - top) * wy;
      if (ridged) {
        v = 1.0f - std::fabs(2.0f * v - 1.0f);
        v = v * v * v;
      }
      out[x] += amplitude * v;
    }
  }
}

// Bowl-shaped craters with raised rims, most of them small, a few large, into the height map.
void addCraters(std::vector<float>& height, uint32_t seed) {
  constexpr int32_t count = 1100;
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t key = mix(seed ^ 0x51ed270bU, static_cast<uint32_t>(n));
    const float cx = unit(key) * kSurfaceSize;
    const float cy = unit(key + 1) * kSurfaceSize;
    const float u = unit(key + 2);
    const float radius = 2.5f + 100.0f * u * u * u * u * u * u * u;
    const float depth = radius * (0.25f + 0.15f * unit(key + 3));
    const int32_t reach = static_cast<int32_t>(radius * 1.6f) + 1;
    const int32_t ix = static_cast<int32_t>(cx);
    const int32_t iy = static_cast<int32_t>(cy);
    for (int32_t dy = -reach; dy <= reach; ++dy) {
      float* row = &height[static_cast<size_t>((iy + dy) & kSurfaceMask) * kSurfaceSize];
      const float fy = static_cast<float>(iy + dy) + 0.5f - cy;
      for (int32_t dx = -reach; dx <= reach; ++dx) {
        const float fx = static_cast<float>(ix + dx) + 0.5f - cx;
        const float r = std::sqrt(fx * fx + fy * fy) / radius;
        if (r >= 1.6f) continue;
        float h;
        if (r < 1.0f) {
          h = depth * (r * r - 1.0f) + 0.3f * depth * r * r * r * r;
        } else {
          const float t = (r - 1.0f) / 0.6f;
          h = 0.3f * depth * (1.0f - t) * (1.0f - t);
        }
        row[(ix + dx) & kSurfaceMask] += h;
      }
    }
  }
}

// Albedo times the light a low sun throws on the height map, scaled to 16-bit samples.
std::shared_ptr<const Surface> buildSurface(uint32_t seed) {
  const size_t pixels = static_cast<size_t>(kSurfaceSize) * kSurfaceSize;
  std::vector<float> height(pixels, 0.0f);
  std::vector<float> albedo(pixels, 0.0f);
  // Height: hills at every scale from 512 down to 4 pixels, mountain ridges, craters.
  float amplitude = 90.0f;
  for (int32_t cells = 4; cells <= 512; cells *= 2, amplitude *= 0.42f) {
    addNoise(height, mix(seed, 100 + cells), cells, amplitude, false);
  }
  addNoise(height, mix(seed, 7), 8, 14.0f, true);
  addNoise(height, mix(seed, 8), 32, 2.5f, true);
  addCraters(height, seed);
  // Albedo: dark plains, brighter highlands and a fine mottling.
  addNoise(albedo, mix(seed, 11), 4, 0.35f, false);
  addNoise(albedo, mix(seed, 12), 32, 0.15f, false);
  addNoise(albedo, mix(seed, 13), 64, 0.10f, false);
  addNoise(albedo, mix(seed, 14), 256, 0.10f, false);

  auto surface = std::make_shared<Surface>(pixels);
  std::vector<float> light(pixels);
  float lo = 1e30f;
  float hi = -1e30f;
  for (int32_t y = 0; y < kSurfaceSize; ++y) {
    const float* up = &height[static_cast<size_t>((y - 1) & kSurfaceMask) * kSurfaceSize];
    const float* down = &height[static_cast<size_t>((y + 1) & kSurfaceMask) * kSurfaceSize];
    const float* row = &height[static_cast<size_t>(y) * kSurfaceSize];
    for (int32_t x = 0; x < kSurfaceSize; ++x) {
      const float slopeX = row[(x + 1) & kSurfaceMask] - row[(x - 1) & kSurfaceMask];
      const float slopeY = down[x] - up[x];
      // Sun from the upper left: slopes facing it brighten, the others fall into shadow.
      const float shade = std::min(1.6f, std::max(0.05f, 0.7f - 0.25f * slopeX - 0.12f * slopeY));
      const size_t at = static_cast<size_t>(y) * kSurfaceSize + x;
      const float v = (0.45f + albedo[at]) * shade;
      light[at] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // Spread over most of the 16-bit range, with headroom at both ends for the read noise.
  const float scale = 58000.0f / std::max(hi - lo, 1e-6f);
  for (size_t i = 0; i < pixels; ++i) {
    (*surface)[i] = static_cast<uint16_t>(3000.0f + (light[i] - lo) * scale);
  }
  return surface;
}

// Surfaces by seed, kept for the whole process: cameras are opened and closed many times.
std::shared_ptr<const Surface> surfaceFor(uint32_t seed) {
  static std::mutex lock;
  static std::map<uint32_t, std::shared_ptr<const Surface>> surfaces;
  std::lock_guard<std::mutex> guard(lock);
  auto found = surfaces.find(seed);
  if (found != surfaces.end()) return found->second;
  std::shared_ptr<const Surface> made = buildSurface(seed);
  surfaces.emplace(seed, made);
  return made;
}

// Relative response of the colour filters to the surface's slightly warm light.
constexpr double kRed = 1.0;
constexpr double kGreen = 0.86;
constexpr double kBlue = 0.68;

}  // namespace

struct SceneState {
  SceneConfig config;
  std::shared_ptr<const Surface> surface;
  double x = 0.0;
  double y = 0.0;
  double guideX = 0.0;
  double guideY = 0.0;
  uint64_t frames = 0;
};

SceneConfig sceneDefaultConfig(uint32_t seed, int32_t sensorWidth, int32_t sensorHeight) {
  SceneConfig config{};
  config.seed = seed;
  config.sensorWidth = sensorWidth;
  config.sensorHeight = sensorHeight;
  config.guideRatePxPerMs = 0.01;
  return config;
}

SceneState* sceneCreate(const SceneConfig* config) {
  if (config == nullptr || config->sensorWidth <= 0 || config->sensorHeight <= 0) return nullptr;
  try {
    auto* scene = new SceneState;
    scene->config = *config;
    scene->surface = surfaceFor(config->seed);
    return scene;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void sceneDestroy(SceneState* scene) {
  delete scene;
}

void sceneNextFrame(SceneState* scene) {
  scene->x += scene->config.driftXPerFrame;
  scene->y += scene->config.driftYPerFrame;
  ++scene->frames;
}

uint64_t sceneFrameCount(const SceneState* scene) {
  return scene->frames;
}

void sceneGuidePulse(SceneState* scene, int32_t direction, double durationMs) {
  if (!(durationMs > 0.0)) return;
  const double step = scene->config.guideRatePxPerMs * durationMs;
  double dx = 0.0;
  double dy = 0.0;
  switch (direction) {
    case SCENE_GUIDE_NORTH:
      dy = -step;
      break;
    case SCENE_GUIDE_SOUTH:
      dy = step;
      break;
    case SCENE_GUIDE_EAST:
      dx = step;
      break;
    case SCENE_GUIDE_WEST:
      dx = -step;
      break;
    default:
      return;
  }
  scene->x += dx;
  scene->y += dy;
  scene->guideX += dx;
  scene->guideY += dy;
}

void sceneTruePosition(const SceneState* scene, double* x, double* y) {
  *x = scene->x;
  *y = scene->y;
}

void sceneGuideOffset(const SceneState* scene, double* x, double* y) {
  *x = scene->guideX;
  *y = scene->guideY;
}

namespace {

bool validFormat(const SceneFormat* format) {
  if (format->layout < SCENE_MONO || format->layout > SCENE_BAYER_GB) return false;
  if (format->bytesPerSample == 1) return format->significantBits == 8;
  if (format->bytesPerSample != 2) return false;
  const int32_t bits = format->significantBits;
  return bits == 8 || bits == 10 || bits == 12 || bits == 16;
}

// The colour gain of the filter over output pixel (column parity px, row parity py).
double filterGain(int32_t layout, int32_t px, int32_t py) {
  if (layout == SCENE_MONO) return 1.0;
  // The frame's first 2x2 cell, read row by row: R G / G B for RG, and so on.
  static const char cells[4][5] = {"RGGB", "BGGR", "GRBG", "GBRG"};
  const char c = cells[layout - SCENE_BAYER_RG][py * 2 + px];
  return c == 'R' ? kRed : c == 'G' ? kGreen : kBlue;
}

}  // namespace

size_t sceneFrameBytes(const SceneRegion* region, const SceneFormat* format) {
  if (region == nullptr || format == nullptr || !validFormat(format)) return 0;
  if (region->width <= 0 || region->height <= 0) return 0;
  return static_cast<size_t>(region->width) * static_cast<size_t>(region->height) *
         static_cast<size_t>(format->bytesPerSample);
}

int32_t sceneRender(const SceneState* scene, const SceneRegion* region, const SceneFormat* format,
                    void* buffer, size_t bufferBytes) {
  if (scene == nullptr || buffer == nullptr) return SCENE_BAD_ARGUMENT;
  const size_t bytes = sceneFrameBytes(region, format);
  if (bytes == 0) return SCENE_BAD_ARGUMENT;
  const int64_t bin = region->binning;
  if (bin < 1 || region->x < 0 || region->y < 0 ||
      (static_cast<int64_t>(region->x) + region->width) * bin > scene->config.sensorWidth ||
      (static_cast<int64_t>(region->y) + region->height) * bin > scene->config.sensorHeight) {
    return SCENE_BAD_ARGUMENT;
  }
  if (bufferBytes < bytes) return SCENE_BUFFER_TOO_SMALL;

  // Every output pixel samples the surface at the centre of its sensor block, shifted by the
  // scene's position. The shift's fraction is the same for all pixels, so the bilinear weights
  // are computed once per frame.
  const double centre = 0.5 * static_cast<double>(bin - 1);
  const double u0 = static_cast<double>(region->x * bin) + centre - scene->x;
  const double v0 = static_cast<double>(region->y * bin) + centre - scene->y;
  const double uFloor = std::floor(u0);
  const double vFloor = std::floor(v0);
  const int64_t iu = static_cast<int64_t>(uFloor);
  const int64_t iv = static_cast<int64_t>(vFloor);
  const uint32_t fx = static_cast<uint32_t>((u0 - uFloor) * 256.0);
  const uint32_t fy = static_cast<uint32_t>((v0 - vFloor) * 256.0);
  const uint32_t w00 = (256 - fx) * (256 - fy);
  const uint32_t w10 = fx * (256 - fy);
  const uint32_t w01 = (256 - fx) * fy;
  const uint32_t w11 = fx * fy;

  const int32_t bits = format->significantBits;
  const uint32_t maxValue = (1u << bits) - 1u;
  const int32_t shift = (format->bytesPerSample == 2 && format->msbAligned) ? 16 - bits : 0;
  // Per colour: output = surface sample * multiplier / 2^16, the 16-bit surface mapped to the
  // sample range and scaled by the filter and the brightness.
  const double brightness = std::max(0.0, std::min(format->brightness, 1e4));
  uint64_t multiplier[2][2];
  for (int32_t py = 0; py < 2; ++py) {
    for (int32_t px = 0; px < 2; ++px) {
      const double m = filterGain(format->layout, px, py) * brightness * maxValue * 65536.0 / 65535.0;
      multiplier[py][px] = static_cast<uint64_t>(m);
    }
  }
  // Read noise in 8-bit steps, scaled to the sample range: a fresh pattern every frame.
  const int64_t noise =
      static_cast<int64_t>(std::max(0.0, scene->config.noiseLevel) * maxValue / 255.0 * 256.0);

  const uint16_t* surface = scene->surface->data();
  const int32_t width = region->width;
  auto* out8 = static_cast<uint8_t*>(buffer);
  auto* out16 = static_cast<uint16_t*>(buffer);
  for (int32_t j = 0; j < region->height; ++j) {
    const int64_t v = iv + j * bin;
    const uint16_t* r0 = surface + ((v & kSurfaceMask) << kSurfaceBits);
    const uint16_t* r1 = surface + (((v + 1) & kSurfaceMask) << kSurfaceBits);
    const uint64_t* m = multiplier[j & 1];
    uint32_t state = mix(scene->config.seed ^ static_cast<uint32_t>(scene->frames), static_cast<uint32_t>(j));
    for (int32_t i = 0; i < width; ++i) {
      const int64_t u = iu + i * bin;
      const int64_t a = u & kSurfaceMask;
      const int64_t b = (u + 1) & kSurfaceMask;
      const uint32_t level = (r0[a] * w00 + r0[b] * w10 + r1[a] * w01 + r1[b] * w11) >> 16;
      int64_t value = static_cast<int64_t>((level * m[i & 1]) >> 16);
      if (noise != 0) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        value += (static_cast<int64_t>(state >> 24) - 128) * noise >> 15;
      }
      const uint32_t sample = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(value, 0), maxValue));
      if (format->bytesPerSample == 1) {
        out8[static_cast<size_t>(j) * width + i] = static_cast<uint8_t>(sample);
      } else {
        // Little-endian words on every host.
        const uint16_t word = static_cast<uint16_t>(sample << shift);
        auto* p = reinterpret_cast<uint8_t*>(out16 + static_cast<size_t>(j) * width + i);
        p[0] = static_cast<uint8_t>(word);
        p[1] = static_cast<uint8_t>(word >> 8);
      }
    }
  }
  return SCENE_OK;
}
