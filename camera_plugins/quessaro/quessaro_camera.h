// Quessaro's camera state record and the helpers its native methods share.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "PlayerOneCamera.h"
#include "plugin_text.h"

// The exposure's time-out while the open camera's exposure is not known.
constexpr int32_t kFrameTimeoutUntilExposureMs = 1000;

// Process-wide, as the host expects: one camera per plug-in, whichever Java object calls.
struct QuessaroState {
  POACameraProperties cameraProperties{};  // of the camera the last libInitCam went on to open
                                           // once the held one was let go; kept after a failed
                                           // open
  int32_t cameraId = 0;                    // handed to every SDK call that takes a camera
  bool cameraHeld = false;                 // cameraId is open in the SDK until closed or gone
  int32_t binning = 1;                     // the factor the camera took last; kept across opens
  bool sixteenBit = false;                 // the camera took 16-bit samples last; kept across opens
  int32_t frameSize = 0;                   // bytes per frame: 0 after an open until a start reads
                                           // the size
  std::unique_ptr<uint8_t[]> imageBuffer;  // frames never pass through it; none: frames are refused
  int32_t frameTimeoutMs = kFrameTimeoutUntilExposureMs;  // the exposure's share of the frame
                                                          // wait (frameWaitMs), from the exposure
                                                          // the camera took
  int32_t frameLimitFps = 0;  // the camera's frame-rate limit as it took it; 0: none or unknown
};

extern QuessaroState quessaro;

// Result codes of the native methods.
constexpr jint kSuccess = 0;
constexpr jint kFailure = 3;

// The SDK config behind a PropertyId (0 to 11); false for any other id, which has none.
bool mapControlToConfig(jint propertyId, POAConfig* config);

// The attribute record of a config, looked up by number among the camera's configs; false when
// the camera does not list it.
bool findConfigAttributes(POAConfig config, POAConfigAttributes* attributes);

// Fixes frameSize from the current region and sample depth and remakes imageBuffer; logs what it
// does. False when the size cannot be read, no Java array could have it or the block could not
// be made: both stay as they were.
bool allocImageBuffer(JNIEnv* env, jobject obj);

// The frame time-out for the exposure in force: 60000 ms with automatic exposure, otherwise
// about twice the exposure plus half a second, but never below 0.
int32_t frameTimeoutFor(jint exposureUs, bool automatic);

// The wait for one frame: the exposure's time-out, but at least about twice the frame period
// that the camera's frame-rate limit allows plus half a second, so that a limited camera's
// frames arrive within it.
int32_t frameWaitMs();

// The camera list: every readable camera's model name followed by "!!", within 499 characters;
// a name that does not fit whole with its separator is left out. Writes a terminated text.
void buildCameraNameList(char* text, size_t capacity);
