/* Test controls of the Altair SDK stand-in: camera list, injected failures, frame timing, call journal. */
#pragma once

#include "altaircam.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One simulated camera as Altaircam_EnumV2 lists it and Altaircam_OpenByIndex opens it. */
typedef struct AltairControlCamera {
  const wchar_t* displayName; /* at most 63 wide characters are kept */
  const wchar_t* id;
  uint64_t flags;   /* ALTAIRCAM_FLAG_* */
  int32_t maxWidth; /* resolution 0 */
  int32_t maxHeight;
  float pixelSizeX;
  float pixelSizeY;
  uint32_t rawFormat;  /* the code of Altaircam_get_RawFormat, e.g. ALTAIRCAM_RAW_RGGB */
  int32_t maxBitDepth; /* 8 to 16: the sample depth with option 6 */
  int32_t maxSpeed;
  int16_t temperatureTenths; /* what Altaircam_get_Temperature reports, with ALTAIRCAM_FLAG_GETTEMPERATURE */
  uint32_t exposureUs;       /* the exposure in force when the camera is opened; 0: the default 10 ms */
  uint32_t maxExposureUs;    /* the longest exposure the camera takes; 0: one minute */
} AltairControlCamera;

/* Back to the state at load: closes every open camera (ending its pull mode), the default camera
   list, no failures, an empty journal, frames paced by the exposure. */
ALTAIRCAM_API void altairControlReset(void);

/* The default list: a mono USB2 camera ("Altair AS1280M") and a colour USB3 camera with fan,
   cooler and temperature sensor ("Altair AS1920C"). Copies at most room entries to cameras and
   gives the count. */
ALTAIRCAM_API int32_t altairControlDefaultCameras(AltairControlCamera* cameras, int32_t room);

/* Replaces the camera list (at most ALTAIRCAM_MAX entries, the rest is dropped; texts are copied).
   Open cameras stay open. */
ALTAIRCAM_API void altairControlSetCameras(const AltairControlCamera* cameras, int32_t count);

/* The next times calls of the named SDK function (e.g. "Altaircam_put_Option") fail with result;
   times < 0 fails every call until altairControlClearFailures. A failing Altaircam_OpenByIndex gives
   no handle and a failing Altaircam_EnumV2 finds no camera. The call is journalled either way.
   option restricts the failure of Altaircam_put_Option to one option number (-1: any). */
ALTAIRCAM_API void altairControlFailCall(const char* function, AltaircamResult result, int32_t times);
ALTAIRCAM_API void altairControlFailOption(int32_t option, AltaircamResult result, int32_t times);
ALTAIRCAM_API void altairControlClearFailures(void);

/* Frame timing of the pull mode: with 0 (the default) one frame per exposure time, at most 30 a
   second; otherwise one frame every intervalMs, whatever the exposure. */
ALTAIRCAM_API void altairControlSetFrameIntervalMs(uint32_t intervalMs);
/* While held, the pull mode makes no frames, so a wait runs into its time-out. */
ALTAIRCAM_API void altairControlHoldFrames(int32_t hold);
/* With rows > 0, frames arrive incomplete: Altaircam_WaitImageV3 writes only the first rows of the
   region, reports that height in the frame-information record and succeeds; 0: whole frames. */
ALTAIRCAM_API void altairControlCutFrames(int32_t rows);
/* Makes the SDK's thread hand this event code to the callback of the running pull mode. */
ALTAIRCAM_API void altairControlSendEvent(uint32_t event);

/* The camera opened last and still open, or NULL; tests may call the SDK with it. */
ALTAIRCAM_API HAltaircam altairControlOpenCamera(void);
/* Frames made and events delivered since the last reset. */
ALTAIRCAM_API uint64_t altairControlFramesMade(void);
ALTAIRCAM_API uint64_t altairControlEventsDelivered(void);
/* Guide direction of the pulse still running on the open camera, or -1. */
ALTAIRCAM_API int32_t altairControlPulseDirection(void);

/* The journal: one entry per SDK call, the function's name then its arguments in decimal, separated
   by single spaces (handles and pointers are left out), e.g. "Altaircam_put_Option 7 1". */
ALTAIRCAM_API int32_t altairControlJournalSize(void);
/* Copies entry index into text (room bytes, always terminated); gives its full length or -1. */
ALTAIRCAM_API int32_t altairControlJournalEntry(int32_t index, char* text, int32_t room);
ALTAIRCAM_API void altairControlClearJournal(void);

#ifdef __cplusplus
}
#endif
