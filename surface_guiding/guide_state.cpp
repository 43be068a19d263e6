// The process-wide guide state and last automatic box, and the records' creation and release.
#include <stdlib.h>
#include <string.h>

#include "guide_core.h"

GuideState* guide_state = nullptr;
AutoBox last_auto_box = {-1, -1, 1, 1};

void init_guide_state(GuideState* s) {
  memset(s, 0, sizeof(*s));
  s->grey_key_dark = 255;
  s->grey_key_bright = 0;
  // Until a first table is written the map is the identity: a low-contrast reference of a new
  // state then stays as it was cut.
  for (int32_t i = 0; i < 256; ++i) s->grey_table[i] = static_cast<uint8_t>(i);
}

GuideState* create_guide_state() {
  GuideState* s = static_cast<GuideState*>(malloc(sizeof(GuideState)));
  if (s) init_guide_state(s);
  return s;
}

void release_guide_buffers(GuideState* s) {
  free(s->fine_ref);
  free(s->coarse_ref);
  s->fine_ref = nullptr;
  s->coarse_ref = nullptr;
  free(s->scratch.grey);
  free(s->scratch.cells);
  free(s->scratch.sums);
  free(s->scratch.region);
  free(s->scratch.sampled);
  memset(&s->scratch, 0, sizeof(s->scratch));
}

void free_guide_state(GuideState* s) {
  if (!s) return;
  release_guide_buffers(s);
  free(s);
}
