// Test controls of the ArenaC stand-in: cameras, features, injected failures, scripted frames, call journal.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "arenac.h"

// Plain C with simple types throughout, so that a JVM can reach it through JNA as well.
#ifdef __cplusplus
extern "C" {
#endif

// Back to the start: the default cameras (model "Polaris-M", mono, 1440 x 1080, up to 60 frames
// per second; model "Vega-C", colour RG, 2448 x 2048, up to 24 frames per second; vendor "Lucid
// Vision Labs"), no system or device open, no injected failures, the cameras' own frame timing,
// no scripted frames and an empty journal whose clock starts now.
AC_API void arenaControlReset(void);

// The camera list as the next acSystemUpdateDevices sees it. arenaControlAddCamera returns the new
// camera's index; a colour camera offers the Bayer formats of its pattern besides the mono ones.
AC_API void arenaControlClearCameras(void);
AC_API int32_t arenaControlAddCamera(const char* vendor, const char* model, int32_t sensorWidth,
                                     int32_t sensorHeight, int32_t colour, double maxFrameRate);

// Features of camera `index` (its node map as the next acSystemCreateDevice makes it, and the
// open device's own at once). A name that does not exist yet is added. accessMode is an
// AC_ACCESS_MODE; AC_ACCESS_MODE_NI removes the feature (a look-up then fails).
AC_API void arenaControlSetFloat(int32_t index, const char* name, double value, double minimum,
                                 double maximum);
AC_API void arenaControlSetInteger(int32_t index, const char* name, int64_t value, int64_t minimum,
                                   int64_t maximum, int64_t increment);
AC_API void arenaControlSetEnumeration(int32_t index, const char* name, const char* value);
AC_API void arenaControlSetAccess(int32_t index, const char* name, int32_t accessMode);
// Current values as the camera holds them: 0 when read, AC_ERR_INVALID_PARAMETER when there is
// no such camera or feature of that kind. Enumeration and string texts are cut to capacity.
AC_API int32_t arenaControlGetFloat(int32_t index, const char* name, double* value);
AC_API int32_t arenaControlGetInteger(int32_t index, const char* name, int64_t* value);
AC_API int32_t arenaControlGetBoolean(int32_t index, const char* name, int32_t* value);
AC_API int32_t arenaControlGetEnumeration(int32_t index, const char* name, char* text, int32_t capacity);

// Injected failures: after `skip` calls of the named function (for example "acDeviceGetBuffer")
// that work, the next `count` calls (-1: all) return `status` and do nothing else; outputs stay
// as they were and the last error text becomes "<function> failed: injected <status>". With a
// feature name, only calls on that feature count (by name, or on a node of that name); without
// one (null or ""), every call of the function. A second injection for the same function and
// feature replaces the first.
AC_API void arenaControlFailCall(const char* function, const char* feature, int32_t status, int32_t skip,
                                 int32_t count);
AC_API void arenaControlClearFailures(void);

// Frame timing. A started stream completes a frame every period: by default 1e6 /
// AcquisitionFrameRate microseconds, or a fixed interval in milliseconds set here (0 returns to
// the default). acDeviceGetBuffer hands out the oldest completed frame, waiting for the next one
// up to its time-out; up to 16 completed frames wait, the oldest are overwritten beyond that.
AC_API void arenaControlSetFrameIntervalMs(double intervalMs);

// Scripted frames: each call queues one frame that the next completed frame takes the place of,
// in order. width and height 0 take the current region; pixelFormat 0 the current PixelFormat;
// data (dataBytes of it) replaces the rendered bytes and sets the filled size, and filledSize,
// when not negative, overrides the filled size the buffer reports (the buffer itself holds
// max(dataBytes, rendered bytes)); incomplete marks the buffer incomplete. Frames that completed
// before the call and wait unfetched are dropped, so the scripted frames are the next handed out.
AC_API void arenaControlScriptFrame(int32_t width, int32_t height, uint64_t pixelFormat, const uint8_t* data,
                                    size_t dataBytes, int64_t filledSize, int32_t incomplete);
AC_API void arenaControlClearScript(void);

// The scene the camera looks at, from its next stream start on: surface seed, drift in pixels per
// frame, read noise in 8-bit steps.
AC_API void arenaControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY, double noise);

// State that the caller cannot see through the interface.
AC_API int32_t arenaControlSystemsOpen(void);               // systems opened and not closed
AC_API int32_t arenaControlDevicesOpen(void);               // devices created and not destroyed
AC_API int32_t arenaControlStreaming(int32_t index);        // 1 while the camera's stream runs
AC_API int32_t arenaControlBuffersLent(int32_t index);      // buffers the caller holds
AC_API int64_t arenaControlFramesDelivered(int32_t index);  // buffers handed out since the start

// The journal: one entry per ArenaC call, in order, with its arguments, for example
// "acNodeMapSetEnumerationValue PixelFormat=Mono8" or "acFloatSetValue Gain=12.500000", its time
// in microseconds since the reset and its status. The oldest entries go beyond 100000.
AC_API int32_t arenaControlJournalCount(void);
// Copies entry `index` into text (cut to capacity, always terminated); returns the entry's full
// length, or -1 when there is no such entry.
AC_API int32_t arenaControlJournalEntry(int32_t index, char* text, int32_t capacity);
AC_API int64_t arenaControlJournalTimeUs(int32_t index);
AC_API int32_t arenaControlJournalStatus(int32_t index);
AC_API void arenaControlJournalClear(void);

#ifdef __cplusplus
}
#endif
