// Travimond's internals: the guide state, the image primitives, the reference builders and the searches.
//
// Note for the tests (everything here is reachable by linking the static target travimond_core):
// - Grey images are uint8_t buffers, rows back to back, pixel (r, c) at r * width + c. Binned images
//   (cells) are the same, cw = width / bx cells per row.
// - GuideState: make one with create_guide_state() (identity grey map, key (255, 0), no references)
//   and free it with free_guide_state(). A value-initialised record (GuideState s{}; then
//   init_guide_state(&s)) also works; release its buffers with release_guide_buffers(&s). The fields
//   after acceptance_limit are the library's own and may change.
// - frame_to_mono8(s, out): reads s->frame (s->frame_width x s->frame_height, s->is_colour,
//   s->bit_depth; s->is_8bit picks 8- or 16-bit samples) into out (frame_width * frame_height bytes).
// - detect_bit_depth(s): 9..16 from the 16-bit s->frame.
// - bin_and_smooth_frame(grey, w, h, out, bx, by): out holds (w / bx) * (h / by) cells; needs
//   w / bx >= 2 and h / by >= 2 (false, and nothing written, otherwise or when memory runs out).
// - dark_bright_levels(img, w, h): mean of the five darkest / brightest of the w * h pixels and their sum.
// - build_stretch_table / fill_stretch_table write s->grey_table and its key; apply_grey_table maps in place.
//   A map value (i - offset) x scale that is not a number (0 x infinity) counts as 0, and so does an
//   expected dark level D x ratio that is not a number; an infinite one is lowered to 255.
// - setup_box(...): 0 or -3. Refuses with -3, before reading anything, a null frame, a frame under
//   200 x 200 (box as given), and after the move of the right and bottom sides a box under 16 wide
//   or high, with a negative corner, not inside the frame or of more than INT32_MAX / 255 pixels
//   (its sums would not fit 32 bits); the state then keeps the stored format and the moved box and
//   has no references. Running out of memory also gives -3.
// - cut_reference(s, w, h, x, y, grey, bx, by, out): out holds (w / bx) * (h / by) bytes; grey is the
//   s->frame_width x s->frame_height grey frame. Pixels the margin block or a 5 x 5 mean would need
//   from outside the frame are read at clamped coordinates (each coordinate moved to the nearest
//   one inside the frame); everything else is the plain definition.
// - build_coarse_reference / build_fine_reference(s, x, y, grey): replace the references at corner
//   (x, y) with the same clamping; false only when memory runs out (the reference is then absent).
//   A reference with bright - dark < 15 goes through s->grey_table as it stands: the identity until
//   the first table (stretch or search map) is written in this state, the table last written after.
// - select_auto_box(s, frame, width, height, is_8bit, is_colour): 0, -3 or -4; writes last_auto_box.
// - coarse_search(s, grey, bx, by, &xc, &yc) and fine_search(s, grey, xc, yc, box_w, box_h, &xf, &yf):
//   0 with the corner written, or -1 (outputs untouched). The fine region's 5 x 5 means clamp too.
//   Both leave s->grey_table as the plain window order would (the map of the last window that
//   passed the coarse tests, of the last fine position). coarse_search_cells is coarse_search on
//   cells already binned; auto_box_search_cells is select_auto_box's candidate loop on cells.
// - measure_offset(s, frame, &dx, &dy): 0, -1 or -5; dx, dy written only on 0. A null frame gives -1.
// - guide_state (the current record or null) and last_auto_box are the module-level state that the
//   six exports of travimond.h work on.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "travimond.h"

// Working memory of a guide state, sized at the start so that measuring a frame allocates nothing.
struct GuideScratch {
  uint8_t* grey;  // frame_width * frame_height grey frame
  size_t grey_size;
  uint8_t* cells;  // binned and smoothed frame
  size_t cells_size;
  uint32_t* sums;  // row sums, cell sums and the like
  size_t sums_size;
  uint8_t* region;  // the fine search's 5 x 5-mean region
  size_t region_size;
  size_t coarse_ref_size;  // bytes held by coarse_ref and fine_ref
  size_t fine_ref_size;
  uint8_t* sampled;  // the fine reference's every second row and column
  size_t sampled_size;
  int32_t guess_u;  // the window the coarse search tries first: the last hit, or the box's own
  int32_t guess_v;
};

struct GuideState {
  const GuideFrame* frame;
  int32_t frame_width;
  int32_t frame_height;
  bool is_8bit;
  bool is_colour;
  int32_t bit_depth;
  int32_t box_x;
  int32_t box_y;
  int32_t box_w;
  int32_t box_h;
  uint8_t* fine_ref;
  uint8_t fine_dark;
  int32_t fine_sum_raw;
  int32_t fine_sum;
  int32_t coarse_cells_x;
  int32_t coarse_cells_y;
  uint8_t* coarse_ref;
  int32_t bin_x;
  int32_t bin_y;
  uint8_t coarse_dark;
  int32_t coarse_sum_raw;
  int32_t coarse_sum;
  uint8_t grey_table[256];
  uint8_t grey_key_dark;
  uint8_t grey_key_bright;
  bool refresh_requested;
  uint64_t acceptance_limit;
  // The library's own from here on.
  GuideScratch scratch;
};

struct AutoBox {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
};

struct GreyLevels {
  uint8_t dark;
  uint8_t bright;
  int32_t sum;
};

extern GuideState* guide_state;
extern AutoBox last_auto_box;

// Guide state records.
GuideState* create_guide_state();
void init_guide_state(GuideState* s);
void release_guide_buffers(GuideState* s);
void free_guide_state(GuideState* s);

// Frame conversion and image primitives.
void frame_to_mono8(const GuideState* s, uint8_t* out);
int32_t detect_bit_depth(const GuideState* s);
bool bin_and_smooth_frame(const uint8_t* grey, int32_t width, int32_t height, uint8_t* out, int32_t bx,
                          int32_t by);
GreyLevels dark_bright_levels(const uint8_t* image, int32_t width, int32_t height);
void build_stretch_table(GuideState* s, uint8_t dark, uint8_t bright);
void fill_stretch_table(GuideState* s, uint8_t offset, double scale);
void apply_grey_table(uint8_t* image, int32_t width, int32_t height, const uint8_t* table);

// Reference images.
int32_t setup_box(GuideState* s, const GuideFrame* frame, int32_t width, int32_t height, bool is_8bit,
                  bool is_colour, int32_t x, int32_t y, int32_t w, int32_t h);
void cut_reference(const GuideState* s, int32_t w, int32_t h, int32_t x, int32_t y, const uint8_t* grey,
                   int32_t bx, int32_t by, uint8_t* out);
bool build_coarse_reference(GuideState* s, int32_t x, int32_t y, const uint8_t* grey);
bool build_fine_reference(GuideState* s, int32_t x, int32_t y, const uint8_t* grey);

// Automatic feature box.
int32_t select_auto_box(GuideState* s, const GuideFrame* frame, int32_t width, int32_t height, bool is_8bit,
                        bool is_colour);

// The candidate loop of select_auto_box on a binned frame of nx x ny cells: the best score (0 when
// no candidate scored) and its winning cells (0, 0 then).
uint64_t auto_box_search_cells(const uint8_t* cells, int32_t nx, int32_t ny, int32_t* cx, int32_t* cy);

// Searches and offset.
// The window loop of coarse_search on a binned frame of nx x ny cells: 0 with the window's top-left
// cell (u, v), or -1.
int32_t coarse_search_cells(GuideState* s, const uint8_t* cells, int32_t nx, int32_t ny, int32_t* u,
                            int32_t* v);
int32_t coarse_search(GuideState* s, const uint8_t* grey, int32_t bx, int32_t by, int32_t* xc, int32_t* yc);
int32_t fine_search(GuideState* s, const uint8_t* grey, int32_t xc, int32_t yc, int32_t box_w, int32_t box_h,
                    int32_t* xf, int32_t* yf);
int32_t measure_offset(GuideState* s, const GuideFrame* frame, int32_t* dx, int32_t* dy);
