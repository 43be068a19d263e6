// The six exported guiding functions and what each does to the process-wide guide state.
#include "guide_core.h"

namespace {

// Freeing accepts null, so this also works before the first start or on a repeated stop; the
// pointer is cleared so that later calls see no state.
void drop_guide_state() {
  free_guide_state(guide_state);
  guide_state = nullptr;
}

}  // namespace

extern "C" {

TRAVIMOND_EXPORT int32_t surface_guiding_start_manual_afb(const GuideFrame* frame, int32_t width,
                                                          int32_t height, int32_t is_8bit, int32_t is_colour,
                                                          int32_t x, int32_t y, int32_t w, int32_t h) {
  // The old state goes first, so even a start that fails ends the previous guiding.
  drop_guide_state();
  guide_state = create_guide_state();
  if (!guide_state) return GUIDE_FRAME_TOO_SMALL;
  // A refused box still leaves the new state in place, unlike in the automatic start.
  return setup_box(guide_state, frame, width, height, is_8bit != 0, is_colour != 0, x, y, w, h);
}

TRAVIMOND_EXPORT int32_t surface_guiding_start_auto_afb(const GuideFrame* frame, int32_t width,
                                                        int32_t height, int32_t is_8bit, int32_t is_colour) {
  drop_guide_state();
  guide_state = create_guide_state();
  if (!guide_state) return GUIDE_FRAME_TOO_SMALL;
  const int32_t result = select_auto_box(guide_state, frame, width, height, is_8bit != 0, is_colour != 0);
  // After a failed search later calls report GUIDE_NOT_STARTED, while last_auto_box keeps what the
  // search wrote.
  if (result != GUIDE_OK) drop_guide_state();
  return result;
}

TRAVIMOND_EXPORT int32_t surface_guiding_get_afb_details(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  if (!guide_state) return GUIDE_NOT_STARTED;
  // Read from the module-level record, which outlives the state and starts as -1, -1, 1, 1; null
  // pointers are skipped.
  if (x) *x = last_auto_box.x;
  if (y) *y = last_auto_box.y;
  if (w) *w = last_auto_box.w;
  if (h) *h = last_auto_box.h;
  return GUIDE_OK;
}

TRAVIMOND_EXPORT void surface_guiding_afb_data_update_request(void) {
  // Only sets a flag; without a state the request is lost, as a new state starts with it cleared.
  if (guide_state) guide_state->refresh_requested = true;
}

TRAVIMOND_EXPORT int32_t surface_guiding_get_offset(const GuideFrame* frame, int32_t* dx, int32_t* dy) {
  int32_t ox = 0, oy = 0;
  int32_t result = GUIDE_NOT_STARTED;
  if (guide_state) {
    result = measure_offset(guide_state, frame, &ox, &oy);
    // On failure the caller gets 0, 0.
    if (result != GUIDE_OK) ox = oy = 0;
  }
  if (dx) *dx = ox;
  if (dy) *dy = oy;
  return result;
}

TRAVIMOND_EXPORT int32_t surface_guiding_stop(void) {
  drop_guide_state();
  return GUIDE_OK;
}

}  // extern "C"
