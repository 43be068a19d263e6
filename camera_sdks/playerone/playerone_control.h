// Test controls of the Player One stand-in: cameras, injected failures, frame timing, call journal.
#pragma once

#include <stdint.h>

#include "PlayerOneCamera.h"

// Plain C with simple types throughout, so that a JVM can reach it through JNA as well.
#ifdef __cplusplus
extern "C" {
#endif

// Back to the start: the default cameras ("Halley-M", mono, 1936 x 1096; "Encke-C", colour RG,
// 3096 x 2080; both 12-bit, USB3, with an ST-4 port), all closed, no injected failures, the
// cameras' own frame timing and an empty journal whose clock starts now.
POA_API void poaControlReset(void);

// The camera list. poaControlAddCamera returns the new camera's enumeration index; its id is
// poaControlCameraId(index). bayerPattern POA_BAYER_MONO makes a mono camera; bins holds eight
// factors (the list ends at the first that is not positive), or is null for 1, 2, 3, 4.
POA_API void poaControlClearCameras(void);
POA_API int32_t poaControlAddCamera(const char* model, int32_t maxWidth, int32_t maxHeight, int32_t bitDepth,
                                    int32_t bayerPattern, int32_t isUsb3, double pixelSizeUm,
                                    const int32_t* bins);
POA_API int32_t poaControlCameraId(int32_t index);  // -1 when there is no such camera
// An unreadable camera answers POAGetCameraProperties with POA_ERROR_OPERATION_FAILED.
POA_API void poaControlSetCameraReadable(int32_t index, int32_t readable);
// The raw words of the colour and USB3 flags, for callers that must read only their low byte.
POA_API void poaControlSetCameraFlags(int32_t index, int32_t isColorWord, int32_t isUsb3Word);
// The raw word of a config's writable flag in its attribute record, kept through openings.
POA_API void poaControlSetConfigWritableWord(int32_t index, POAConfig config, int32_t word);
// The raw word that POAGetConfig reports as a config's auto flag, kept through openings: the
// config is in automatic mode exactly when its low byte is set (and the config can be).
POA_API void poaControlSetConfigAutoWord(int32_t index, POAConfig config, int32_t word);
// The scene the camera looks at, from its next opening on: surface seed, drift in pixels per
// frame, guide rate in pixels per millisecond of pulse, read noise in 8-bit steps.
POA_API void poaControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY,
                                double guideRatePxPerMs, double noise);

// Injected failures: after `skip` calls of the named function (for example "POASetConfig") that
// work, the next `count` calls (-1: all) return `status` and do nothing else; outputs stay as
// they were (POAGetCameraCount returns `status` as its count). A second injection for the same
// function replaces the first.
POA_API void poaControlFailCall(const char* function, int32_t status, int32_t skip, int32_t count);
POA_API void poaControlClearFailures(void);

// Frame timing. While a camera exposes, it completes a frame every interval: by default the
// longer of the exposure and the read-out of the region (the camera's own frame rate), or a fixed
// interval in milliseconds set here (0 returns to the default). POAGetImageData hands out the
// newest completed frame, waiting for the next one up to its time-out; frames completed and
// never fetched count as dropped.
POA_API void poaControlSetFrameIntervalMs(double intervalMs);
// The next `count` frames are lost inside the camera: dropped, and the wait goes on.
POA_API void poaControlDropFrames(int32_t count);

// The journal: one entry per POA call, in order, with its arguments, for example
// "POASetConfig id=100 config=13 value=1 auto=0", its time in microseconds since the reset and
// its status (POAGetCameraCount: the count). The oldest entries go beyond 100000.
POA_API int32_t poaControlJournalCount(void);
// Copies entry `index` into text (cut to capacity, always terminated); returns the entry's full
// length, or -1 when there is no such entry.
POA_API int32_t poaControlJournalEntry(int32_t index, char* text, int32_t capacity);
POA_API int64_t poaControlJournalTimeUs(int32_t index);
POA_API int32_t poaControlJournalStatus(int32_t index);
POA_API void poaControlJournalClear(void);

// What the camera with this id saw, since its last opening (0 or POA_ERROR_INVALID_ID): the
// scene's true position in unbinned pixels, drift and guiding together, and the guiding part.
POA_API int32_t poaControlTruePosition(int32_t cameraId, double* x, double* y);
POA_API int32_t poaControlGuideOffset(int32_t cameraId, double* x, double* y);
// Guide pulses of one direction (0 north, 1 south, 2 east, 3 west: configs 11 to 14): how many
// ended, and how many milliseconds the output was on in all.
POA_API int32_t poaControlGuidePulseCount(int32_t cameraId, int32_t direction);
POA_API double poaControlGuideTotalMs(int32_t cameraId, int32_t direction);
// The region the camera with this id is set to, in binned pixels (0 or POA_ERROR_INVALID_ID).
POA_API int32_t poaControlImageRegion(int32_t cameraId, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height);
// Frames handed out by POAGetImageData since the last opening.
POA_API int64_t poaControlFramesDelivered(int32_t cameraId);
// POAGetImageData calls since the last opening that had to sleep for a frame or their time-out,
// so that a test can tell a frame handed out at once however slow the machine is.
POA_API int64_t poaControlImageWaits(int32_t cameraId);

#ifdef __cplusplus
}
#endif
