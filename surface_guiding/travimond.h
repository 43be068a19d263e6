// Travimond's interface: the six functions through which the host locks a feature box and reads its offsets.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define TRAVIMOND_EXPORT __declspec(dllexport)
#else
#define TRAVIMOND_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A frame as the host hands it over: width x height pixels, rows back to back, 8-bit samples or
// 16-bit little-endian unsigned samples, one sample per pixel (mono) or three (blue, green, red).
typedef uint8_t GuideFrame;

// Results of the guiding functions.
enum {
  GUIDE_OK = 0,
  GUIDE_NO_MATCH = -1,
  GUIDE_FRAME_TOO_SMALL = -3,
  GUIDE_NO_FEATURE = -4,
  GUIDE_NO_REFERENCES = -5,
  GUIDE_NOT_STARTED = -1001
};

// Locks the box (x, y, w, h) of this frame; the size and format hold for every later frame. 0 or -3.
TRAVIMOND_EXPORT int32_t surface_guiding_start_manual_afb(const GuideFrame* frame, int32_t width,
                                                          int32_t height, int32_t is_8bit, int32_t is_colour,
                                                          int32_t x, int32_t y, int32_t w, int32_t h);
// Chooses the most distinctive box of this frame and locks it. 0, -3 or -4.
TRAVIMOND_EXPORT int32_t surface_guiding_start_auto_afb(const GuideFrame* frame, int32_t width,
                                                        int32_t height, int32_t is_8bit, int32_t is_colour);
// The box the last automatic start chose (x = y = -1, w = h = 1 before any). 0 or -1001.
TRAVIMOND_EXPORT int32_t surface_guiding_get_afb_details(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// Asks for new reference images at the next frame that matches.
TRAVIMOND_EXPORT void surface_guiding_afb_data_update_request(void);
// Offset of the locked feature in this frame since the start, in whole pixels. 0, -1, -5 or -1001.
TRAVIMOND_EXPORT int32_t surface_guiding_get_offset(const GuideFrame* frame, int32_t* dx, int32_t* dy);
// Ends guiding and frees the guide state. Always 0.
TRAVIMOND_EXPORT int32_t surface_guiding_stop(void);

#ifdef __cplusplus
}
#endif
