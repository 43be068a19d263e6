/* The Altair camera SDK's flat interface (Altaircam_*), as the Ostravel plug-in calls it. */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#if defined(_WIN32)
#if defined(ALTAIRCAM_BUILDING)
#define ALTAIRCAM_API __declspec(dllexport)
#else
#define ALTAIRCAM_API __declspec(dllimport)
#endif
#else
#define ALTAIRCAM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results are HRESULT-style: zero or positive succeeds, negative fails. The getters that answer
   through their result (Altaircam_get_MaxSpeed, Altaircam_get_MaxBitDepth) give the value. */
typedef int32_t AltaircamResult;

#define ALTAIRCAM_S_OK ((AltaircamResult)0x00000000)
#define ALTAIRCAM_S_FALSE ((AltaircamResult)0x00000001)
#define ALTAIRCAM_E_NOTIMPL ((AltaircamResult)0x80004001u)    /* the camera lacks the feature */
#define ALTAIRCAM_E_POINTER ((AltaircamResult)0x80004003u)    /* a required pointer is null */
#define ALTAIRCAM_E_FAIL ((AltaircamResult)0x80004005u)       /* the camera did not answer */
#define ALTAIRCAM_E_UNEXPECTED ((AltaircamResult)0x8000FFFFu) /* wrong state, e.g. not pulling */
#define ALTAIRCAM_E_ACCESSDENIED ((AltaircamResult)0x80070005u)
#define ALTAIRCAM_E_INVALIDARG ((AltaircamResult)0x80070057u) /* value out of range, bad handle */
#define ALTAIRCAM_E_TIMEOUT ((AltaircamResult)0x8001011Fu)    /* no frame within the time-out */

/* Room that Altaircam_EnumV2 needs: it writes at most this many device records. */
#define ALTAIRCAM_MAX 128

/* Model flag bits (the flag word of AltaircamModelV2). */
#define ALTAIRCAM_FLAG_ST4 0x00000008u              /* has an ST-4 guide port */
#define ALTAIRCAM_FLAG_MONO 0x00000010u             /* mono sensor; clear for a colour sensor */
#define ALTAIRCAM_FLAG_USB30 0x00000040u            /* USB3 camera */
#define ALTAIRCAM_FLAG_USB30_OVER_USB20 0x00000100u /* USB3 camera on a USB2 link */
#define ALTAIRCAM_FLAG_GETTEMPERATURE 0x00000400u   /* the sensor temperature can be read */
#define ALTAIRCAM_FLAG_FAN 0x00001000u              /* has a fan (option 7) */
#define ALTAIRCAM_FLAG_PUTTEMPERATURE 0x00020000u   /* a target temperature can be set (cooler) */

/* Option numbers of Altaircam_put_Option and Altaircam_get_Option. */
#define ALTAIRCAM_OPTION_RAW 4      /* 1: frames are the sensor's raw samples */
#define ALTAIRCAM_OPTION_BITDEPTH 6 /* 1: the sensor's full bit depth in 16-bit samples; 0: 8-bit */
#define ALTAIRCAM_OPTION_FAN 7      /* 1: fan on, 0: off */

/* Event codes handed to the event callback. */
#define ALTAIRCAM_EVENT_EXPOSURE 0x0001u /* the exposure time changed */
#define ALTAIRCAM_EVENT_IMAGE 0x0004u    /* a frame is ready for Altaircam_WaitImageV3 */

/* Colour-format codes of Altaircam_get_RawFormat: four characters, the first in the low byte. */
#define ALTAIRCAM_FOURCC(a, b, c, d)                                                         \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
   ((uint32_t)(uint8_t)(d) << 24))
#define ALTAIRCAM_RAW_RGGB ALTAIRCAM_FOURCC('R', 'G', 'G', 'B')
#define ALTAIRCAM_RAW_BGGR ALTAIRCAM_FOURCC('B', 'G', 'G', 'R')
#define ALTAIRCAM_RAW_GRBG ALTAIRCAM_FOURCC('G', 'R', 'B', 'G')
#define ALTAIRCAM_RAW_GBRG ALTAIRCAM_FOURCC('G', 'B', 'R', 'G')
#define ALTAIRCAM_RAW_MONO ALTAIRCAM_FOURCC('Y', '8', '0', '0')

/* Guide directions of Altaircam_ST4PlusGuide; ALTAIRCAM_GUIDE_STOP ends a running pulse. */
#define ALTAIRCAM_GUIDE_NORTH 0u
#define ALTAIRCAM_GUIDE_SOUTH 1u
#define ALTAIRCAM_GUIDE_EAST 2u
#define ALTAIRCAM_GUIDE_WEST 3u
#define ALTAIRCAM_GUIDE_STOP 4u

typedef struct AltaircamCamera* HAltaircam;

typedef struct AltaircamResolution {
  uint32_t width;
  uint32_t height;
} AltaircamResolution;

/* What the SDK knows of a camera model; it lives as long as the process. */
typedef struct AltaircamModelV2 {
  const wchar_t* name;
  uint64_t flag; /* ALTAIRCAM_FLAG_* */
  uint32_t maxSpeed;
  float pixelSizeX; /* micrometres */
  float pixelSizeY;
  uint32_t resolutionCount;
  AltaircamResolution resolution[4];
} AltaircamModelV2;

/* One device of the enumeration; the display name comes first. */
typedef struct AltaircamDeviceV2 {
  wchar_t displayName[64];
  wchar_t id[64];
  const AltaircamModelV2* model;
} AltaircamDeviceV2;

/* Filled by Altaircam_WaitImageV3 for the frame it wrote. */
typedef struct AltaircamFrameInfoV3 {
  uint32_t width;
  uint32_t height;
  uint32_t sequence; /* frames since the pull mode started, from 1 */
  uint32_t exposureUs;
  uint64_t timestampUs; /* microseconds since the pull mode started */
} AltaircamFrameInfoV3;

/* Called on the SDK's own thread while the pull mode runs. */
typedef void (*AltaircamEventCallback)(uint32_t event, void* context);

ALTAIRCAM_API uint32_t Altaircam_EnumV2(AltaircamDeviceV2 list[ALTAIRCAM_MAX]);
ALTAIRCAM_API HAltaircam Altaircam_OpenByIndex(uint32_t index);
ALTAIRCAM_API void Altaircam_Close(HAltaircam h);

ALTAIRCAM_API AltaircamResult Altaircam_get_Resolution(HAltaircam h, uint32_t index, int32_t* width,
                                                       int32_t* height);
ALTAIRCAM_API AltaircamResult Altaircam_put_Option(HAltaircam h, uint32_t option, int32_t value);
ALTAIRCAM_API AltaircamResult Altaircam_get_Option(HAltaircam h, uint32_t option, int32_t* value);
ALTAIRCAM_API AltaircamResult Altaircam_put_AutoExpoEnable(HAltaircam h, int32_t enable);
ALTAIRCAM_API AltaircamResult Altaircam_get_AutoExpoEnable(HAltaircam h, int32_t* enable);
/* A width and height of 0 select the whole sensor. */
ALTAIRCAM_API AltaircamResult Altaircam_put_Roi(HAltaircam h, uint32_t x, uint32_t y, uint32_t width,
                                                uint32_t height);
ALTAIRCAM_API AltaircamResult Altaircam_get_Roi(HAltaircam h, uint32_t* x, uint32_t* y, uint32_t* width,
                                                uint32_t* height);
/* 1 bins, 0 skips pixels when a reduced resolution is read. */
ALTAIRCAM_API AltaircamResult Altaircam_put_Mode(HAltaircam h, int32_t bin);
ALTAIRCAM_API AltaircamResult Altaircam_get_Mode(HAltaircam h, int32_t* bin);

ALTAIRCAM_API AltaircamResult Altaircam_StartPullModeWithCallback(HAltaircam h,
                                                                  AltaircamEventCallback callback,
                                                                  void* context);
/* Waits up to timeoutMs for the next frame of the pull mode and writes it to data: in raw mode the
   sensor's samples (one byte each, or two little-endian bytes with option 6), otherwise grey
   (bits 8) or blue-green-red (bits 24). A rowPitch of 0 packs the rows. still must be 0. */
ALTAIRCAM_API AltaircamResult Altaircam_WaitImageV3(HAltaircam h, uint32_t timeoutMs, void* data,
                                                    int32_t still, int32_t bits, int32_t rowPitch,
                                                    AltaircamFrameInfoV3* info);
ALTAIRCAM_API AltaircamResult Altaircam_Stop(HAltaircam h);

/* Starts a guide pulse and returns; the SDK ends it after durationMs. */
ALTAIRCAM_API AltaircamResult Altaircam_ST4PlusGuide(HAltaircam h, uint32_t direction, uint32_t durationMs);

ALTAIRCAM_API AltaircamResult Altaircam_get_Temperature(HAltaircam h, int16_t* tenthsCelsius);
ALTAIRCAM_API AltaircamResult Altaircam_put_Temperature(HAltaircam h, int16_t tenthsCelsius);
ALTAIRCAM_API AltaircamResult Altaircam_get_PixelSize(HAltaircam h, uint32_t resolution, float* x, float* y);
ALTAIRCAM_API AltaircamResult Altaircam_get_RawFormat(HAltaircam h, uint32_t* code, uint32_t* bits);

ALTAIRCAM_API AltaircamResult Altaircam_get_ExpoAGain(HAltaircam h, uint16_t* gain);
ALTAIRCAM_API AltaircamResult Altaircam_put_ExpoAGain(HAltaircam h, uint16_t gain);
ALTAIRCAM_API AltaircamResult Altaircam_get_ExpoAGainRange(HAltaircam h, uint16_t* minimum, uint16_t* maximum,
                                                           uint16_t* deflt);
ALTAIRCAM_API AltaircamResult Altaircam_get_ExpoTime(HAltaircam h, uint32_t* microseconds);
ALTAIRCAM_API AltaircamResult Altaircam_put_ExpoTime(HAltaircam h, uint32_t microseconds);
ALTAIRCAM_API AltaircamResult Altaircam_get_ExpTimeRange(HAltaircam h, uint32_t* minimum, uint32_t* maximum,
                                                         uint32_t* deflt);
ALTAIRCAM_API AltaircamResult Altaircam_get_Gamma(HAltaircam h, int32_t* gamma);
ALTAIRCAM_API AltaircamResult Altaircam_put_Gamma(HAltaircam h, int32_t gamma);
/* Red, green and blue gains, always as a whole triple. */
ALTAIRCAM_API AltaircamResult Altaircam_get_WhiteBalanceGain(HAltaircam h, int32_t gains[3]);
ALTAIRCAM_API AltaircamResult Altaircam_put_WhiteBalanceGain(HAltaircam h, const int32_t gains[3]);
ALTAIRCAM_API AltaircamResult Altaircam_get_Brightness(HAltaircam h, int32_t* brightness);
ALTAIRCAM_API AltaircamResult Altaircam_put_Brightness(HAltaircam h, int32_t brightness);
ALTAIRCAM_API AltaircamResult Altaircam_get_Speed(HAltaircam h, uint16_t* speed);
ALTAIRCAM_API AltaircamResult Altaircam_put_Speed(HAltaircam h, uint16_t speed);
ALTAIRCAM_API AltaircamResult Altaircam_get_MaxSpeed(HAltaircam h);
ALTAIRCAM_API AltaircamResult Altaircam_get_MaxBitDepth(HAltaircam h);

#ifdef __cplusplus
}
#endif
