// Test controls of the pylon stand-in: cameras, features, injected failures, frames, call journal.
#pragma once

#include <stdint.h>

#include "PylonIncludes.h"

// Plain C with simple types throughout, so that a JVM can reach it through JNA as well.
#ifdef __cplusplus
extern "C" {
#endif

// Back to the start: the default cameras, both transport layers present, no injected failures,
// the cameras' own frame timing, an empty journal, pylon not initialised and every device
// destroyed. Devices still held by a plug-in must have been let go of before (or be left alone).
// Default cameras, in enumeration order: GigE "aGX1280-60gm" (mono, 1280 x 1024), GigE
// "aGX1920-40gc" (colour, BayerBG, 1920 x 1200), USB "aUX1920-160um" (mono, 1920 x 1200) and USB
// "aUX2448-75uc" (colour, BayerBG, 2448 x 2048).
PYLONBASE_API void pylonControlReset(void);

// The camera list. deviceClass is "BaslerGigE" or "BaslerUsb"; bayer is 0 for a mono camera,
// else the sensor's pattern (1 RG, 2 BG, 3 GR, 4 GB as in the scene renderer). Returns the new
// camera's index; every feature the camera family has is set to its default.
PYLONBASE_API void pylonControlClearCameras(void);
PYLONBASE_API int32_t pylonControlAddCamera(const char* deviceClass, const char* model, int32_t width,
                                            int32_t height, int32_t bayer);
// A transport layer that cannot be had: CreateTl gives null for it.
PYLONBASE_API void pylonControlSetTransportLayer(const char* deviceClass, int32_t present);

// Features of camera `index` by name. A selected feature is named with its selector's entry or
// index in brackets: "BalanceRatioAbs[Blue]", "LUTValue[17]", "RemoveLimits[Gain]".
// Access modes as GenApi numbers them: 0 NI, 1 NA, 2 WO, 3 RO, 4 RW.
PYLONBASE_API void pylonControlSetAccess(int32_t index, const char* feature, int32_t accessMode);
PYLONBASE_API void pylonControlSetEntryAccess(int32_t index, const char* feature, const char* entry,
                                              int32_t accessMode);
// The range set holds whether the camera's limits were lifted or not.
// PayloadSize follows the region and the pixel format until it is set here to a positive value.
PYLONBASE_API void pylonControlSetInteger(int32_t index, const char* feature, int64_t value, int64_t min,
                                          int64_t max, int64_t inc);
PYLONBASE_API void pylonControlSetFloat(int32_t index, const char* feature, double value, double min,
                                        double max);
PYLONBASE_API void pylonControlSetString(int32_t index, const char* feature, const char* text);
PYLONBASE_API int64_t pylonControlGetInteger(int32_t index, const char* feature);
PYLONBASE_API double pylonControlGetFloat(int32_t index, const char* feature);
PYLONBASE_API int32_t pylonControlGetBoolean(int32_t index, const char* feature);
// The symbol of the current entry ("Mono8"), copied into text (cut, always terminated); its full
// length, or -1 for an unknown feature.
PYLONBASE_API int32_t pylonControlGetEntry(int32_t index, const char* feature, char* text, int32_t capacity);

// Injected failures: after `skip` calls of the named call that work, the next `count` calls (-1:
// all) throw. Calls are named as in the journal, up to the first blank: "Width.SetValue",
// "PayloadSize.GetValue", "AcquisitionStart.Execute", "Open", "Attach", "StreamGrabber.Open",
// "RegisterBuffer", "CreateDevice". kind: 0 GenericException, 1 LogicalErrorException, 2
// AccessException. A second injection for the same call replaces the first.
PYLONBASE_API void pylonControlFailCall(const char* call, int32_t kind, const char* description, int32_t skip,
                                        int32_t count);
PYLONBASE_API void pylonControlClearFailures(void);

// Frame timing: while a camera acquires, a frame completes every interval, by default the
// longer of its exposure and its read-out (or its frame rate when that is enabled); here a fixed
// interval in milliseconds (0: back to the default). The wait sleeps until the next frame is
// due, at most for its time-out. A triggered frame start (long exposure from Line1) sees a
// signal on Line1 at the same pace.
PYLONBASE_API void pylonControlSetFrameIntervalMs(double intervalMs);
// While on, no frame completes, and WaitObject::Wait returns false at once (the time-out it was
// given is journaled), so tests need not sit out the wait.
PYLONBASE_API void pylonControlSuspendFrames(int32_t on);
// The next `count` waits signal at once although no result is ready, and the RetrieveResult
// after each of them returns false.
PYLONBASE_API void pylonControlSignalWithoutResult(int32_t count);
// Scripted results, used one per completed frame before any normal one: grabbed 0 gives the
// status Failed; payloadBytes below 0 gives the frame's natural payload, else that many bytes
// (never more than the buffer holds).
PYLONBASE_API void pylonControlScriptFrame(int32_t grabbed, int64_t payloadBytes);

// The scene camera `index` looks at, from its next device creation on.
PYLONBASE_API void pylonControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY,
                                        double noise);

// The journal: one entry per SDK call, in order, with its arguments, for example
// "Width.SetValue 640", "PixelFormat.SetValue Mono12", "CreateTl BaslerGigE", "WaitObject.Wait 1500".
// Feature calls on the camera read "<Feature>.<Call>"; on the stream grabber
// "StreamGrabber.<Feature>.<Call>". The oldest entries go beyond 200000.
PYLONBASE_API int32_t pylonControlJournalCount(void);
PYLONBASE_API int32_t pylonControlJournalEntry(int32_t index, char* text, int32_t capacity);
PYLONBASE_API void pylonControlJournalClear(void);

// State the plug-ins cannot read back themselves.
PYLONBASE_API int32_t pylonControlInitCount(void);            // initialisations minus terminations
PYLONBASE_API int32_t pylonControlDevicesAlive(void);         // device objects made and not destroyed
PYLONBASE_API int32_t pylonControlDeviceOpen(int32_t index);  // the camera's device is open
PYLONBASE_API int32_t pylonControlGrabberOpen(int32_t index);
PYLONBASE_API int32_t pylonControlRegisteredBuffers(int32_t index);
PYLONBASE_API int32_t pylonControlQueuedBuffers(int32_t index);
PYLONBASE_API int32_t pylonControlAcquiring(int32_t index);
PYLONBASE_API int64_t pylonControlFramesDelivered(int32_t index);
// Calls of the grab-result functions that the library exports (pylon 6.2 only; 0 otherwise).
PYLONBASE_API int64_t pylonControlGrabResultCalls(void);
// The library's minor version: 1 or 2.
PYLONBASE_API int32_t pylonControlVersionMinor(void);

#ifdef __cplusplus
}
#endif
