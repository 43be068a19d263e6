// Quessaro's state and shared helpers: property mapping, config look-up, frame buffer, texts.
#include "quessaro_camera.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "plugin_log.h"

QuessaroState quessaro;

bool mapControlToConfig(jint propertyId, POAConfig* config) {
  // PropertyId 0 to 11, in order.
  static const POAConfig configs[] = {1, 0, 4, 5, 6, 7, 2, 16, 17, 18, 19, 26};
  if (propertyId < 0 || propertyId >= static_cast<jint>(sizeof configs / sizeof configs[0])) return false;
  *config = configs[propertyId];
  return true;
}

bool findConfigAttributes(POAConfig config, POAConfigAttributes* attributes) {
  int32_t count = 0;
  if (POAGetConfigsCount(quessaro.cameraId, &count) != POA_OK || count <= 0) return false;
  for (int32_t position = 0; position < count; ++position) {
    POAConfigAttributes candidate{};
    if (POAGetConfigAttributes(quessaro.cameraId, position, &candidate) != POA_OK) continue;
    if (candidate.configId == config) {
      *attributes = candidate;
      return true;
    }
  }
  return false;
}

bool allocImageBuffer(JNIEnv* env, jobject obj) {
  logMessage(env, obj, "Allocating image buffer");
  int32_t width = 0;
  int32_t height = 0;
  // A size the camera could not tell is no frame size: the start fails rather than promise frames.
  const bool sizeKnown = POAGetImageSize(quessaro.cameraId, &width, &height) == POA_OK;
  if (!sizeKnown) {
    width = 0;
    height = 0;
  }
  // In 64 bits, so that a size no frame array could have is refused instead of wrapping.
  const int64_t bytes = static_cast<int64_t>(width) * height * (quessaro.sixteenBit ? 2 : 1);
  const bool representable = bytes >= 0 && bytes <= std::numeric_limits<int32_t>::max();
  const int32_t frameSize = representable ? static_cast<int32_t>(bytes) : 0;
  logMessageWithValue(env, obj, "buffer size: ", frameSize);
  // A start that fails keeps the frame size and block in force: a capture already running (a
  // second start) goes on delivering the frames they describe.
  if (!sizeKnown || !representable) return false;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(frameSize)]);
  if (!block) return false;
  quessaro.imageBuffer = std::move(block);
  quessaro.frameSize = frameSize;
  return true;
}

int32_t frameTimeoutFor(jint exposureUs, bool automatic) {
  if (automatic) return 60000;
  // Never below 0: the SDK may take a negative time-out as a wait without end, and the host's
  // array stays pinned for the whole wait.
  const int32_t timeoutMs = exposureUs / 500 + 500;
  return timeoutMs < 0 ? 0 : timeoutMs;
}

int32_t frameWaitMs() {
  if (quessaro.frameLimitFps <= 0) return quessaro.frameTimeoutMs;
  const int32_t limitedMs = 2000 / quessaro.frameLimitFps + 500;
  return limitedMs > quessaro.frameTimeoutMs ? limitedMs : quessaro.frameTimeoutMs;
}

void buildCameraNameList(char* text, size_t capacity) {
  std::memset(text, 0, capacity);
  size_t used = 0;
  const int32_t count = POAGetCameraCount();
  for (int32_t index = 0; index < count; ++index) {
    // A record of its own: the open camera's cameraProperties stay as they are.
    POACameraProperties properties{};
    if (POAGetCameraProperties(index, &properties) != POA_OK) continue;
    char name[sizeof properties.cameraModelName];
    copySdkText(name, sizeof name, properties.cameraModelName, sizeof properties.cameraModelName);
    const size_t length = std::strlen(name);
    if (used + length + 2 >= capacity) continue;  // the terminator must still fit
    std::memcpy(text + used, name, length);
    std::memcpy(text + used + length, "!!", 2);
    used += length + 2;
  }
}
