// Ostravel's camera state, image buffer, device list and the SDK's event callback.
#include "ostravel_camera.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "plugin_log.h"

OstravelState ostravel;
std::atomic<bool> frameReady{false};

void onCameraEvent(uint32_t event, void* /*context*/) {
  // Nothing else is handed over with the flag, so no ordering beyond its own is needed.
  if (event == kEventImage) frameReady.store(true, std::memory_order_relaxed);
}

bool allocImageBuffer(JNIEnv* env, jobject obj) {
  logMessage(env, obj, "Allocating image buffer");
  const int64_t bytes = int64_t{ostravel.maxWidth} * ostravel.maxHeight * (ostravel.sixteenBit ? 2 : 1);
  // A size that a 32-bit count cannot hold is no buffer at all, never a wrapped small one; nor is
  // the size of a camera whose frames are not known, since a held buffer lets frames through.
  const bool representable = frameGeometryKnown() && bytes > 0 && bytes <= INT32_MAX;
  const int32_t size = representable ? static_cast<int32_t>(bytes) : 0;
  logMessageWithValue(env, obj, "buffer size: ", size);
  if (!representable) return false;
  // The block held stays until its successor is made: a refused change keeps the one in force.
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (block == nullptr) return false;
  ostravel.imageBuffer = std::move(block);
  ostravel.frameSize = size;
  return true;
}

namespace {

// The UTF-8 form of a character of the Basic Multilingual Plane, the only form NewStringUTF is
// sure to take; 0 for any other character.
size_t utf8Of(wchar_t wc, char* out) {
  const uint32_t c = static_cast<uint32_t>(wc);
  if (c == 0 || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

size_t convertDisplayName(const wchar_t* name, char* out, size_t room) {
  if (room == 0) return 0;
  size_t length = 0;
  std::mbstate_t shift{};
  for (size_t i = 0; i < 64 && name[i] != L'\0'; ++i) {
    char bytes[MB_LEN_MAX];
    char utf8[3];
    size_t n = std::wcrtomb(bytes, name[i], &shift);
    // The text goes to the host through NewStringUTF: a character whose conversion is not also
    // its UTF-8 form (no conversion at all, or another character set's bytes) becomes '?'.
    if (n == static_cast<size_t>(-1) || n != utf8Of(name[i], utf8) || std::memcmp(bytes, utf8, n) != 0) {
      bytes[0] = '?';
      n = 1;
      shift = std::mbstate_t{};
    }
    if (length + n > room - 1) break;  // no room for the whole character
    std::memcpy(out + length, bytes, n);
    length += n;
  }
  out[length] = '\0';
  return length;
}

int32_t enumerateDevices() {
  const uint32_t count = Altaircam_EnumV2(ostravel.deviceList);
  ostravel.deviceCount =
      count > static_cast<uint32_t>(kDeviceRoom) ? kDeviceRoom : static_cast<int32_t>(count);
  return static_cast<int32_t>(count);
}

void takeModelFlags(int32_t index) {
  const bool listed =
      index >= 0 && index < ostravel.deviceCount && ostravel.deviceList[index].model != nullptr;
  ostravel.cameraFlagsKnown = listed;
  ostravel.cameraFlags = listed ? static_cast<uint32_t>(ostravel.deviceList[index].model->flag) : 0;
}

uint32_t modelFlags() {
  return ostravel.cameraFlags;
}

bool frameGeometryKnown() {
  return ostravel.rawSamples && ostravel.maxWidth > 0 && ostravel.maxHeight > 0;
}

namespace {

bool regionSet() {
  return ostravel.clipWidth > 0 && ostravel.clipHeight > 0;
}

}  // namespace

int64_t expectedFrameBytes() {
  const int64_t pixels = regionSet() ? int64_t{ostravel.clipWidth} * ostravel.clipHeight
                                     : int64_t{ostravel.maxWidth} * ostravel.maxHeight;
  return pixels * (ostravel.sixteenBit ? 2 : 1);
}

bool frameFillsRegion(uint32_t width, uint32_t height) {
  const int64_t w = regionSet() ? ostravel.clipWidth : ostravel.maxWidth;
  const int64_t h = regionSet() ? ostravel.clipHeight : ostravel.maxHeight;
  return width == w && height == h;
}

int32_t frameTimeoutFor(uint32_t exposureUs) {
  // As the SDK took it: at most 2^32 us, so twice the milliseconds still fits 32 bits.
  const int32_t twice = static_cast<int32_t>(exposureUs / 1000 * 2);
  return twice < kInitialFrameTimeoutMs ? kInitialFrameTimeoutMs : twice;
}
