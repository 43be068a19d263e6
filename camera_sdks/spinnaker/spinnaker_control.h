// Test controls of the Spinnaker stand-in: cameras, their nodes, injected failures, frames, journal.
#pragma once

#include <stdint.h>

#include "Spinnaker.h"

// Plain C with simple types throughout, so that a JVM could reach it through JNA as well.
#ifdef __cplusplus
extern "C" {
#endif

// Back to the start: the default cameras, no injected failures, no scripted images, the cameras'
// own frame timing, an empty journal and no system instance held.
//   0: "Kestrel KX-U3-23S6M", mono, 1920 x 1200, with "VideoMode" (Mode0, Mode1, Mode7)
//   1: "Kestrel KX-U3-51S5C", colour BayerRG, 2448 x 2048, gamma switch named "GammaEnable"
// Both from vendor "FLIR", USB3 at 500000000 bytes/s with a throughput limit of 380000000. Every
// camera has a serial number ("DeviceSerialNumber") of its own: 19080000 for the first made since
// the reset, counting up.
SPINNAKER_API void spinControlReset(void);

// The attached cameras. spinControlAddCamera returns the new camera's position; colorFilter is
// "None" for a mono camera or a pattern such as "BayerRG" (its PixelColorFilter entry).
SPINNAKER_API void spinControlClearCameras(void);
SPINNAKER_API int32_t spinControlAddCamera(const char* model, int32_t sensorWidth, int32_t sensorHeight,
                                           const char* colorFilter);
SPINNAKER_API int32_t spinControlCameraCount(void);

// Node maps of a camera.
enum { SPIN_MAP_CAMERA = 0, SPIN_MAP_DEVICE = 1, SPIN_MAP_STREAM = 2 };
// Access modes, as Spinnaker::GenApi::EAccessMode; SPIN_ACCESS_OWN returns a node to its own.
enum {
  SPIN_ACCESS_NI = 0,
  SPIN_ACCESS_NA = 1,
  SPIN_ACCESS_WO = 2,
  SPIN_ACCESS_RO = 3,
  SPIN_ACCESS_RW = 4,
  SPIN_ACCESS_OWN = -1
};

// Nodes. A setter makes the node (read-write) when the map has none of that name and kind,
// replacing a node of another kind; otherwise it changes value and range only.
SPINNAKER_API void spinControlSetInteger(int32_t camera, int32_t map, const char* name, int64_t value,
                                         int64_t minimum, int64_t maximum);
SPINNAKER_API void spinControlSetIncrement(int32_t camera, int32_t map, const char* name, int64_t increment);
SPINNAKER_API void spinControlSetFloat(int32_t camera, int32_t map, const char* name, double value,
                                       double minimum, double maximum);
SPINNAKER_API void spinControlSetBoolean(int32_t camera, int32_t map, const char* name, int32_t value);
SPINNAKER_API void spinControlSetString(int32_t camera, int32_t map, const char* name, const char* text);
// entries: comma-separated symbolic names, given the values 0, 1, 2, ... in order; current names
// the current entry.
SPINNAKER_API void spinControlSetEnumeration(int32_t camera, int32_t map, const char* name,
                                             const char* entries, const char* current);
SPINNAKER_API void spinControlRemoveNode(int32_t camera, int32_t map, const char* name);
SPINNAKER_API void spinControlRemoveEntry(int32_t camera, int32_t map, const char* name, const char* entry);
// A fixed access mode for a node (or, with entry not null, for one of its entries).
SPINNAKER_API void spinControlSetAccess(int32_t camera, int32_t map, const char* name, const char* entry,
                                        int32_t access);

// Current values, for checks. Absent nodes give 0, -1.0 or an empty text (result -1).
SPINNAKER_API int64_t spinControlGetInteger(int32_t camera, int32_t map, const char* name);
SPINNAKER_API double spinControlGetFloat(int32_t camera, int32_t map, const char* name);
SPINNAKER_API int32_t spinControlGetBoolean(int32_t camera, int32_t map, const char* name);
// Copies the current entry's name (cut to capacity, always terminated); returns its length or -1.
SPINNAKER_API int32_t spinControlGetEnumeration(int32_t camera, int32_t map, const char* name, char* text,
                                                int32_t capacity);
SPINNAKER_API int32_t spinControlIsInitialized(int32_t camera);
SPINNAKER_API int32_t spinControlIsStreaming(int32_t camera);
// Images handed out and not yet given back (their ImagePtr still held).
SPINNAKER_API int32_t spinControlImagesOutstanding(int32_t camera);
// The system instances taken and not given back.
SPINNAKER_API int32_t spinControlSystemInstances(void);

// Injected failures: a call whose journal entry starts with `call` (for example
// "Camera::GetNextImage" or "IInteger::SetValue Width") raises, after `skip` matching calls that
// work, a Spinnaker::Exception for the next `count` matching calls (-1: all), with the journal
// entry's first word as function name and the given message and line number; it does nothing
// else. A second injection for the same call replaces the first.
SPINNAKER_API void spinControlFailCall(const char* call, const char* message, int32_t line, int32_t skip,
                                       int32_t count);
SPINNAKER_API void spinControlClearFailures(void);

// Frame timing. While a camera acquires, it completes an image every interval: by default the
// longer of its exposure and its read-out time, or a fixed interval in milliseconds set here (0
// returns to the default). Completed images wait in the stream's buffers, the oldest overwritten
// when all are full; GetNextImage hands out the oldest, waiting up to its time-out for one.
SPINNAKER_API void spinControlSetFrameIntervalMs(double intervalMs);
// The next images of any camera, in order: incomplete flag, status (0 no error), and the size of
// their buffer in bytes (-1: the size the format gives; a larger buffer is padded with 0x5A).
SPINNAKER_API void spinControlScriptImage(int32_t incomplete, int32_t status, int64_t bufferBytes);

// The journal: one entry per SDK call, in order, with its arguments, for example
// "IInteger::SetValue Width=640" or "Camera::GetNextImage cam=0 timeout=700 stream=0".
// The oldest entries go beyond 200000.
SPINNAKER_API int32_t spinControlJournalCount(void);
// Copies entry `index` into text (cut to capacity, always terminated); returns the entry's full
// length, or -1 when there is no such entry.
SPINNAKER_API int32_t spinControlJournalEntry(int32_t index, char* text, int32_t capacity);
SPINNAKER_API void spinControlJournalClear(void);

// The scene camera `camera` looks at: its true position in unbinned pixels, and frames made.
SPINNAKER_API void spinControlTruePosition(int32_t camera, double* x, double* y);
SPINNAKER_API void spinControlSetDrift(int32_t camera, double driftX, double driftY);

#ifdef __cplusplus
}
#endif
