// Test controls of the FlyCapture2 stand-in: cameras, registers, failures, frames, timing, call journal.
#pragma once

#include <stdint.h>

#include "FlyCapture2.h"

// Plain C with simple types throughout, so that a JVM can reach it through JNA as well. Cameras
// are named by their enumeration index; types and values are those of FlyCapture2.h.
extern "C" {

// Back to the start: the default cameras, all disconnected and idle, no injected failures, a grab
// time-out of 5000 ms, the cameras' own frame timing and an empty journal whose clock starts now.
// Default cameras: 0 "Chameleon3 CM3-U3-13S2M" (USB3, mono, 1288 x 964), 1 "Grasshopper3
// GS3-U3-23S6C" (USB3, colour RGGB, 1920 x 1200), both with Format7 modes 0 and 1 (2 x 2
// binning); 2 "Blackfly BFLY-PGE-23S6C" (GigE, colour, 1920 x 1200, imaging modes 0 and 1).
// All have 12-bit sensors, a software trigger and the properties a camera of their kind offers.
FLYCAPTURE2_API void fc2ControlReset(void);

// The camera list. fc2ControlAddCamera returns the new camera's index. busSpeed is its
// maximumBusSpeed; IEEE 1394 cameras carry Format7 packets of up to 1024 << busSpeed bytes.
FLYCAPTURE2_API void fc2ControlClearCameras(void);
FLYCAPTURE2_API int32_t fc2ControlAddCamera(const char* model, int32_t interfaceType, int32_t maxWidth,
                                            int32_t maxHeight, int32_t isColour, int32_t busSpeed,
                                            uint32_t serialNumber);
// The texts of CameraInfo (null keeps a text as it is).
FLYCAPTURE2_API void fc2ControlSetCameraTexts(int32_t index, const char* vendor, const char* sensorInfo,
                                              const char* firmware);
// Which Format7 or GigE imaging modes the camera has (bit n: mode n). Mode 1 bins 2 x 2, mode 8
// is an 800 x 600 window at the centre, every other mode shows the full sensor. Maximum sizes
// are whole steps: widths in steps of 8, heights of 2, offsets of 2.
FLYCAPTURE2_API void fc2ControlSetModes(int32_t index, uint32_t modeMask);
// The pixel formats the camera takes (PixelFormat bits ORed).
FLYCAPTURE2_API void fc2ControlSetPixelFormats(int32_t index, uint32_t formats);
// Format7 packet sizes that validation reports; StartCapture fails with
// PGRERROR_ISOCH_BANDWIDTH_EXCEEDED while the configured packet is above startLimit (0: no limit).
FLYCAPTURE2_API void fc2ControlSetPacketInfo(int32_t index, uint32_t recommended, uint32_t maximum,
                                             uint32_t unit, uint32_t startLimit);
// One property's capabilities and value. present 0 takes it away.
FLYCAPTURE2_API void fc2ControlSetProperty(int32_t index, int32_t type, int32_t present,
                                           int32_t autoSupported, int32_t onOffSupported,
                                           int32_t absSupported, uint32_t minimum, uint32_t maximum,
                                           float absMin, float absMax, uint32_t valueA, uint32_t valueB);
// The camera's current property record, as GetProperty would fill it; 0 when it has no such property.
FLYCAPTURE2_API int32_t fc2ControlGetProperty(int32_t index, int32_t type, uint32_t* valueA, uint32_t* valueB,
                                              float* absValue, int32_t* onOff, int32_t* autoMode);
// The trigger the camera offers.
FLYCAPTURE2_API void fc2ControlSetTriggerInfo(int32_t index, int32_t present, int32_t onOffSupported,
                                              int32_t softwareSupported);
// The trigger mode the camera is in, as GetTriggerMode would report it; 0 when there is no such
// camera. The camera keeps it across connections.
FLYCAPTURE2_API int32_t fc2ControlGetTriggerMode(int32_t index, int32_t* onOff, uint32_t* source,
                                                 uint32_t* mode);
// Camera registers, as ReadRegister and WriteRegister see them.
FLYCAPTURE2_API void fc2ControlSetRegister(int32_t index, uint32_t address, uint32_t value);
FLYCAPTURE2_API uint32_t fc2ControlGetRegister(int32_t index, uint32_t address);
// The scene the camera looks at, from the next StartCapture on: surface seed, drift in pixels per
// frame, read noise in 8-bit steps.
FLYCAPTURE2_API void fc2ControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY,
                                        double noise);

// Injected failures: after `skip` calls of the named member (for example "GetCameraFromIndex",
// "RetrieveBuffer", "WriteRegister") that work, the next `count` calls (-1: all) return an Error
// of `type`, whose cause reads "injected failure of <name>", and do nothing else: outputs stay as
// they were. "IsConnected" answers false instead. A second injection for a name replaces the first.
FLYCAPTURE2_API void fc2ControlFailCall(const char* function, int32_t type, int32_t skip, int32_t count);
FLYCAPTURE2_API void fc2ControlClearFailures(void);

// The grab time-out that GetConfiguration reports and RetrieveBuffer waits: milliseconds, or -1.
// SetConfiguration from any camera object sets it too.
FLYCAPTURE2_API void fc2ControlSetGrabTimeoutMs(int32_t timeoutMs);
// Frame timing. While a camera captures, free-running, it completes a frame every interval: by
// default the longer of the shutter and the read-out of the region over its bus, or a fixed
// interval in milliseconds set here (0 returns to the default). RetrieveBuffer hands out the
// newest completed frame, waiting for the next one up to the grab time-out. In trigger mode 0 a
// software trigger starts one exposure of the shutter's length; in mode 1 the first trigger opens
// the exposure and the next closes it, and the frame is ready then.
// As on a real camera, one capture at a time: StartCapture on a camera that captures, from any
// object, fails with PGRERROR_ISOCH_ALREADY_STARTED and the running capture goes on. New image
// settings (SetFormat7Configuration, SetGigEImageSettings) are taken while it captures, and the
// stream goes on in the new format.
FLYCAPTURE2_API void fc2ControlSetFrameIntervalMs(double intervalMs);
// The next `count` frames are lost inside the camera: the wait goes on (and may time out).
FLYCAPTURE2_API void fc2ControlDropFrames(int32_t count);
// Scripted frames: the next `count` images that RetrieveBuffer hands out carry no data
// (FC2_SCRIPT_EMPTY), or data of the frame's size plus `sizeDelta` bytes (FC2_SCRIPT_SIZE; a
// negative delta makes an incomplete frame).
enum { FC2_SCRIPT_EMPTY = 1, FC2_SCRIPT_SIZE = 2 };
FLYCAPTURE2_API void fc2ControlScriptFrames(int32_t kind, int32_t count, int32_t sizeDelta);

// The journal: one entry per call of the library, in order, with its arguments, for example
// "SetProperty camera=0 type=13 abs=0 onOff=1 auto=0 valueA=100 valueB=0 absValue=0.000 broadcast=0",
// its time in microseconds since the reset and its ErrorType. camera= is the index of the camera
// the object is connected to, -1 for none. The oldest entries go beyond 100000.
FLYCAPTURE2_API int32_t fc2ControlJournalCount(void);
// Copies entry `index` into text (cut to capacity, always terminated); returns the entry's full
// length, or -1 when there is no such entry.
FLYCAPTURE2_API int32_t fc2ControlJournalEntry(int32_t index, char* text, int32_t capacity);
FLYCAPTURE2_API int64_t fc2ControlJournalTimeUs(int32_t index);
FLYCAPTURE2_API int32_t fc2ControlJournalStatus(int32_t index);
FLYCAPTURE2_API void fc2ControlJournalClear(void);

// What the camera saw: frames handed out since the last reset and the exposure of the last one
// (in milliseconds; in trigger mode 1 from the opening software trigger to the closing one), the
// scene's true position, whether it captures now, and how many camera objects are connected to it.
FLYCAPTURE2_API int64_t fc2ControlFramesDelivered(int32_t index);
FLYCAPTURE2_API double fc2ControlLastExposureMs(int32_t index);
FLYCAPTURE2_API int32_t fc2ControlTruePosition(int32_t index, double* x, double* y);
FLYCAPTURE2_API int32_t fc2ControlIsCapturing(int32_t index);
FLYCAPTURE2_API int32_t fc2ControlConnections(int32_t index);
// Camera objects alive now, of any class.
FLYCAPTURE2_API int32_t fc2ControlLiveObjects(void);
}
