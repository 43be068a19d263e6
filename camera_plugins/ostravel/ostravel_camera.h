// Ostravel's process-wide camera state and the helpers its native methods share.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "altaircam.h"

// Model flag bits that the plug-in tests (the low 32 bits of the model's flag word).
constexpr uint32_t kFlagMono = 0x10;
constexpr uint32_t kFlagUsb3 = 0x40;
constexpr uint32_t kFlagUsb3OnUsb2 = 0x100;
constexpr uint32_t kFlagTemperature = 0x400;
constexpr uint32_t kFlagCooler = 0x20000;

// Option numbers of Altaircam_put_Option.
constexpr uint32_t kOptionRaw = 4;
constexpr uint32_t kOptionSampleDepth = 6;
constexpr uint32_t kOptionFan = 7;

// The SDK's event code for a frame that is ready.
constexpr uint32_t kEventImage = 4;
// The SDK's result for a wait that ran out of time.
constexpr AltaircamResult kWaitTimedOut = static_cast<AltaircamResult>(0x8001011Fu);

constexpr int32_t kDeviceRoom = ALTAIRCAM_MAX;
constexpr int32_t kInitialFrameTimeoutMs = 1000;
constexpr size_t kModelNameBytes = 100;  // with its terminator
constexpr size_t kCameraListBytes = 500;

struct OstravelState {
  AltaircamDeviceV2 deviceList[kDeviceRoom] = {};
  int32_t deviceCount = 0;  // records of deviceList that the last enumeration filled
  int32_t cameraIndex = 0;
  HAltaircam cameraHandle = nullptr;
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  // The model flags of the device record that the last open found at its index: every later
  // enumeration rewrites deviceList, but not the open camera.
  uint32_t cameraFlags = 0;
  bool cameraFlagsKnown = false;
  // Raw samples were switched on at the open: only then do the camera's frames have the size that
  // the plug-in computes from its sizes and sample depth.
  bool rawSamples = false;
  int32_t clipWidth = 0;
  int32_t clipHeight = 0;
  int32_t whiteBalanceGains[3] = {0, 0, 0};
  // False until the open camera's own triple was read: a change of one entry then reads it first.
  bool whiteBalanceKnown = false;
  // The depth the open camera delivers; the host's choice, which every open asks of its new
  // camera, stays in sixteenBitChosen also when one camera could not take it.
  bool sixteenBit = false;
  bool sixteenBitChosen = false;
  int32_t frameSize = 0;
  std::unique_ptr<uint8_t[]> imageBuffer;
  char modelName[kModelNameBytes] = {};
  int32_t frameTimeoutMs = kInitialFrameTimeoutMs;
  // False while the frame wait does not follow the open camera's exposure (its open could not
  // read it): the next frame request reads it before waiting.
  bool exposureKnown = false;
};

extern OstravelState ostravel;
// Set by the SDK's thread when it reports a frame; never cleared.
extern std::atomic<bool> frameReady;

// The SDK's event callback: runs on the SDK's thread, so it touches nothing but frameReady.
void onCameraEvent(uint32_t event, void* context);

// Logs, sizes and remakes imageBuffer from the maximum size and sample depth; false, with the
// buffer and frameSize held before left as they were, when the block could not be made or the
// open camera's frame size is not known.
bool allocImageBuffer(JNIEnv* env, jobject obj);

// Converts a display name (at most 64 wide characters) into a multibyte text of at most room - 1
// bytes and its terminator, character by character with the standard conversion, so that nothing
// is cut inside a character. A character that the conversion cannot represent, or whose
// conversion is not its UTF-8 form, becomes '?'. Gives the text's length.
size_t convertDisplayName(const wchar_t* name, char* out, size_t room);

// Runs Altaircam_EnumV2 into deviceList; gives the SDK's count.
int32_t enumerateDevices();

// Takes the model flags of the device record at index, as the last enumeration left it, for the
// camera being opened; unknown (all clear) when no enumeration filled that record.
void takeModelFlags(int32_t index);

// The model flag word's low 32 bits of the camera that the last libInitCam asked for (also when
// its open failed), 0 while unknown.
uint32_t modelFlags();

// True when the camera's frames have a known, non-empty size: the resolution was read and raw
// samples are on.
bool frameGeometryKnown();

// Bytes of one frame: the region of the open camera (the maximum size while the region is empty)
// times 1 or 2 bytes per sample.
int64_t expectedFrameBytes();

// True when a frame of width by height pixels, as the SDK's frame information gives them, is one
// of the region that expectedFrameBytes counts.
bool frameFillsRegion(uint32_t width, uint32_t height);

// The frame wait time-out for an exposure in microseconds: twice the whole milliseconds, at
// least 1000.
int32_t frameTimeoutFor(uint32_t exposureUs);
