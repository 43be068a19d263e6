// A plain, slow model of Travimond's arithmetic, written straight from its rules, that the tests hold the
// library to.
//
// Everything here favours being obviously right over being fast: whole intermediate images are
// kept, nothing stops early unless the rule itself says so, and every pixel that a rule would
// take from outside the frame is read at clamped coordinates (the nearest pixel inside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace guide_reference {

constexpr int32_t kOk = 0;
constexpr int32_t kNoMatch = -1;
constexpr int32_t kFrameTooSmall = -3;
constexpr int32_t kNoFeature = -4;
constexpr int32_t kNoReferences = -5;
constexpr int32_t kNotStarted = -1001;

// The guide state, field for field; the references are vectors that are empty while absent.
struct State {
  const uint8_t* frame = nullptr;
  int32_t frame_width = 0;
  int32_t frame_height = 0;
  bool is_8bit = false;
  bool is_colour = false;
  int32_t bit_depth = 0;
  int32_t box_x = 0;
  int32_t box_y = 0;
  int32_t box_w = 0;
  int32_t box_h = 0;
  std::vector<uint8_t> fine_ref;
  uint8_t fine_dark = 0;
  int32_t fine_sum_raw = 0;
  int32_t fine_sum = 0;
  int32_t coarse_cells_x = 0;
  int32_t coarse_cells_y = 0;
  std::vector<uint8_t> coarse_ref;
  int32_t bin_x = 0;
  int32_t bin_y = 0;
  uint8_t coarse_dark = 0;
  int32_t coarse_sum_raw = 0;
  int32_t coarse_sum = 0;
  // Identity until the first table is written: a low-contrast reference in a new state then
  // stays as it was cut.
  uint8_t grey_table[256];
  uint8_t grey_key_dark = 255;
  uint8_t grey_key_bright = 0;
  bool refresh_requested = false;
  uint64_t acceptance_limit = 0;

  State();
  bool has_references() const { return !fine_ref.empty() && !coarse_ref.empty(); }
};

struct Levels {
  uint8_t dark;
  uint8_t bright;
  int32_t sum;
};

struct Box {
  int32_t x = -1;
  int32_t y = -1;
  int32_t w = 1;
  int32_t h = 1;
};

// Result of a search: the code and, on 0, the corner found.
struct Hit {
  int32_t result = kNoMatch;
  int32_t x = 0;
  int32_t y = 0;
};

// Bytes per pixel of a frame format.
size_t bytes_per_pixel(bool is_8bit, bool is_colour);

// Primitives.
std::vector<uint8_t> frame_to_mono8(const State& s);
int32_t detect_bit_depth(const State& s);
std::vector<uint8_t> bin_and_smooth_frame(const uint8_t* grey, int32_t width, int32_t height, int32_t bx,
                                          int32_t by);
Levels dark_bright_levels(const uint8_t* image, int32_t width, int32_t height);
void build_stretch_table(State& s, uint8_t dark, uint8_t bright);
void fill_stretch_table(State& s, uint8_t offset, double scale);
void apply_grey_table(uint8_t* image, int32_t width, int32_t height, const uint8_t* table);

// (v clamped to 0..255) truncated; no value (NaN, from 0 times infinity) maps to 0.
uint8_t clamp_to_grey(double v);

// Reference images.
int32_t setup_box(State& s, const uint8_t* frame, int32_t width, int32_t height, bool is_8bit, bool is_colour,
                  int32_t x, int32_t y, int32_t w, int32_t h);
std::vector<uint8_t> cut_reference(const State& s, int32_t w, int32_t h, int32_t x, int32_t y,
                                   const uint8_t* grey, int32_t bx, int32_t by);
void build_coarse_reference(State& s, int32_t x, int32_t y, const uint8_t* grey);
void build_fine_reference(State& s, int32_t x, int32_t y, const uint8_t* grey);

// The 5 x 5 mean around frame pixel (column c, row r), clamped at the edges.
uint8_t mean5x5(const uint8_t* grey, int32_t width, int32_t height, int64_t c, int64_t r);

// Automatic box: writes last_box as the rules say; on 0 the state is set up at that box.
int32_t select_auto_box(State& s, Box& last_box, const uint8_t* frame, int32_t width, int32_t height,
                        bool is_8bit, bool is_colour);

// Searches.
Hit coarse_search(State& s, const uint8_t* grey, int32_t bx, int32_t by);
Hit fine_search(State& s, const uint8_t* grey, int32_t xc, int32_t yc, int32_t box_w, int32_t box_h);
// 0 with dx, dy, or -1 / -5 (dx, dy untouched).
int32_t measure_offset(State& s, const uint8_t* frame, int32_t* dx, int32_t* dy);

// The six exports over a library instance of their own (the guide state and the last automatic box).
struct Library {
  std::unique_ptr<State> state;
  Box last_auto_box;
};
int32_t start_manual_afb(Library& lib, const uint8_t* frame, int32_t width, int32_t height, int32_t is_8bit,
                         int32_t is_colour, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t start_auto_afb(Library& lib, const uint8_t* frame, int32_t width, int32_t height, int32_t is_8bit,
                       int32_t is_colour);
int32_t get_afb_details(const Library& lib, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
void afb_data_update_request(Library& lib);
int32_t get_offset(Library& lib, const uint8_t* frame, int32_t* dx, int32_t* dy);
int32_t stop(Library& lib);

}  // namespace guide_reference
