// The six exports against the plain model over whole guiding sessions: every result, output and state change.
#include "compare_support.h"

namespace compare {
namespace {

// Runs the same calls with the same arguments on the library's exports and on a plain model, and
// compares results, outputs and state after each one. Session holds the model; its methods note
// the call's text, run both sides and end in same(). The library's side lives in the globals
// guide_state and last_auto_box, so two sessions must not overlap. One test walks a fixed list of
// lifecycle cases, the other draws random sessions for each format. Outputs are filled with
// kUntouched beforehand, so one that only one side writes shows as a difference.
constexpr int32_t kUntouched = 0x5A5A5A5A;

// Runs the same calls on the library and on a model instance and checks that nothing differs.
struct Session {
  ref::Library model;
  std::string last_call;

  Session() {
    // Stopping drops any guide state an earlier test left behind. The last automatic box is held
    // apart from that state, so it is put back by hand to the value a new model is expected to
    // hold; otherwise the first same() would fail.
    surface_guiding_stop();
    last_auto_box = AutoBox{-1, -1, 1, 1};
  }
  ~Session() { surface_guiding_stop(); }

  ::testing::AssertionResult same() const {
    // Presence is compared first because same_state() reads through both pointers. Once it agrees,
    // testing guide_state alone below is enough for the model too.
    if ((guide_state != nullptr) != (model.state != nullptr))
      return ::testing::AssertionFailure()
             << "after " << last_call << ": library " << (guide_state ? "has" : "has no")
             << " guide state, model " << (model.state ? "has" : "has no");
    // Compared even when there is no guide state, since the box is kept outside it.
    if (last_auto_box.x != model.last_auto_box.x || last_auto_box.y != model.last_auto_box.y ||
        last_auto_box.w != model.last_auto_box.w || last_auto_box.h != model.last_auto_box.h)
      return ::testing::AssertionFailure() << "after " << last_call << ": last automatic box differs";
    if (guide_state) {
      ::testing::AssertionResult r = same_state(guide_state, *model.state);
      if (!r) return r << " after " << last_call;
    }
    return ::testing::AssertionSuccess();
  }

  void manual(const uint8_t* frame, int32_t W, int32_t H, const Format& f, int32_t x, int32_t y, int32_t w,
              int32_t h) {
    // Set before the calls, so that a failure reported by same() names the call that caused it.
    last_call = "manual start " + std::to_string(W) + "x" + std::to_string(H) + " " + describe(f) + " box " +
                std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                std::to_string(h) + (frame ? "" : " (no frame)");
    const int32_t want = ref::start_manual_afb(model, frame, W, H, f.is_8bit, f.is_colour, x, y, w, h);
    // The colour flag goes in as 7 while the model gets a plain bool, so the export has to take
    // any nonzero value as true. The automatic start does the same with -1 and 2.
    EXPECT_EQ(
        surface_guiding_start_manual_afb(frame, W, H, f.is_8bit ? 1 : 0, f.is_colour ? 7 : 0, x, y, w, h),
        want)
        << last_call;
    EXPECT_TRUE(same());
  }

  void automatic(const uint8_t* frame, int32_t W, int32_t H, const Format& f) {
    last_call = "automatic start " + std::to_string(W) + "x" + std::to_string(H) + " " + describe(f) +
                (frame ? "" : " (no frame)");
    const int32_t want = ref::start_auto_afb(model, frame, W, H, f.is_8bit, f.is_colour);
    EXPECT_EQ(surface_guiding_start_auto_afb(frame, W, H, f.is_8bit ? -1 : 0, f.is_colour ? 2 : 0), want)
        << last_call;
    EXPECT_TRUE(same());
  }

  void details(bool null_outputs) {
    last_call = "get_afb_details";
    int32_t v[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    int32_t w[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    const int32_t want = ref::get_afb_details(model, &w[0], &w[1], &w[2], &w[3]);
    // The library is asked twice, once with all pointers null and once with only outputs 0 and 2.
    // Outputs 1 and 3 are then never handed over, so the model's values for them are put back to
    // kUntouched before the comparison. Both calls must give the same result.
    if (null_outputs) {
      EXPECT_EQ(surface_guiding_get_afb_details(nullptr, nullptr, nullptr, nullptr), want);
      EXPECT_EQ(surface_guiding_get_afb_details(&v[0], nullptr, &v[2], nullptr), want);
      w[1] = w[3] = kUntouched;
    } else {
      EXPECT_EQ(surface_guiding_get_afb_details(&v[0], &v[1], &v[2], &v[3]), want);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], w[i]) << "output " << i << " of get_afb_details";
    EXPECT_TRUE(same());
  }

  void update() {
    last_call = "update request";
    ref::afb_data_update_request(model);
    surface_guiding_afb_data_update_request();
    EXPECT_TRUE(same());
  }

  // The offset of one frame; returns the library's result.
  int32_t offset(const uint8_t* frame, bool null_outputs, const std::string& what) {
    last_call = "get_offset of " + what;
    int32_t want_dx = kUntouched, want_dy = kUntouched, dx = kUntouched, dy = kUntouched;
    const int32_t want = ref::get_offset(model, frame, &want_dx, &want_dy);
    const int32_t got = null_outputs ? surface_guiding_get_offset(frame, nullptr, nullptr)
                                     : surface_guiding_get_offset(frame, &dx, &dy);
    EXPECT_EQ(got, want) << last_call;
    // With null outputs only the result and the state can be compared, as the library had nowhere
    // to write the offsets.
    if (!null_outputs) {
      EXPECT_EQ(dx, want_dx) << last_call;
      EXPECT_EQ(dy, want_dy) << last_call;
    }
    EXPECT_TRUE(same());
    return got;
  }

  void stop() {
    last_call = "stop";
    EXPECT_EQ(surface_guiding_stop(), ref::stop(model));
    EXPECT_TRUE(same());
  }
};

TEST(ExportsMatchTheModel, TheLifecycleCasesOfTheHostCallOrder) {
  Session s;
  const Format mono8{true, false, 8};
  const guide_frames::Surface surface{31};
  // The order matters from here on: each call meets the state the calls before it left, so moving
  // one changes which case it covers.
  s.details(false);  // no guide state yet
  s.update();
  s.stop();
  const std::vector<uint8_t> big = guide_frames::render(300, 260, mono8, surface, {});
  s.manual(big.data(), 300, 260, mono8, 100, 80, 64, 64);
  s.details(false);  // the initial automatic box, with a manual state
  // The height is ample and the box lies well inside, so the width of 199 is what makes this start
  // awkward.
  const std::vector<uint8_t> narrow = guide_frames::render(199, 480, mono8, surface, {});
  s.manual(narrow.data(), 199, 480, mono8, 10, 10, 64, 64);
  s.offset(narrow.data(), false, "a frame after a refused start");  // -5
  const std::vector<uint8_t> thin = guide_frames::render(255, 1024, mono8, surface, {});
  s.automatic(thin.data(), 255, 1024, mono8);
  s.offset(thin.data(), false, "a frame with no guide state");  // -1001
  s.automatic(big.data(), 300, 260, mono8);
  s.details(false);
  s.manual(big.data(), 300, 260, mono8, 20, 30, 40, 50);
  s.details(true);  // still the automatic box
  s.offset(nullptr, false, "no frame");
  s.offset(big.data(), true, "the start frame, outputs null");
  s.automatic(nullptr, 300, 260, mono8);
  s.manual(nullptr, 300, 260, mono8, 20, 30, 40, 50);
  s.offset(big.data(), false, "a frame after a start with no frame");
  s.stop();
  s.details(true);
  s.offset(nullptr, true, "no frame and no state");
}

// Random sessions: starts of every kind, streams of shifted frames, update requests, stops.
TEST(ExportsMatchTheModel, RandomGuidingSessionsOfEveryFormat) {
  // The fixed seed makes every run draw the same sessions, so a failure can be repeated.
  Rng rng(301);
  // One session spans all the formats, so each format starts on top of whatever the previous one
  // left.
  Session s;
  int32_t matched = 0;
  for (const Format& f : all_formats()) {
    const guide_frames::Surface surface{rng.next()};
    int32_t W = rng.range(200, 330), H = rng.range(200, 280);
    int32_t sx = 0, sy = 0;
    for (int step = 0; step < 40; ++step) {
      // Out of 100: 8 manual starts, 2 automatic ones, 8 update requests, 4 detail queries, 2
      // stops and 76 frames, or about 30 frames per format. Step 0 is forced to be a manual start,
      // so that each format begins with a start call of its own.
      const int action = step == 0 ? 0 : rng.range(0, 99);
      if (action < 8) {
        // A manual start, mostly at a good box, sometimes at an awkward one or on a small frame.
        if (rng.chance(30)) {
          // The new size must outlive this step: get_offset takes a bare pointer with no size, so
          // later frames are rendered at the W and H of the latest start.
          W = rng.range(195, 330);
          H = rng.range(195, 280);
        }
        // The start frame is rendered unshifted, so the drift of the following frames begins again
        // at zero.
        sx = sy = 0;
        const std::vector<uint8_t> frame = guide_frames::render(W, H, f, surface, {});
        int32_t w = box_side(rng, 100), h = box_side(rng, 90);
        // Clear of the edges by more than the shifts, so that the feature stays findable.
        int32_t x = rng.range(24, std::max(24, W - w - 24)), y = rng.range(24, std::max(24, H - h - 24));
        // Replaces the good box with one whose corner may lie outside the frame and whose sides
        // may be zero, negative or larger than the frame.
        if (rng.chance(15)) {
          x = rng.range(-20, W + 20);
          y = rng.range(-20, H + 20);
          w = rng.range(-5, W + 5);
          h = rng.range(-5, H + 5);
        }
        s.manual(rng.chance(5) ? nullptr : frame.data(), W, H, f, x, y, w, h);
      } else if (action < 10) {
        // Automatic starts are costly in the model: a few, on small frames.
        W = rng.chance(20) ? 255 : rng.range(256, 300);
        H = rng.range(256, 290);
        sx = sy = 0;
        const std::vector<uint8_t> frame = guide_frames::render(W, H, f, surface, {});
        s.automatic(frame.data(), W, H, f);
      } else if (action < 18) {
        s.update();
      } else if (action < 22) {
        s.details(rng.chance(50));
      } else if (action < 24) {
        s.stop();
      } else {
        // A random walk: each frame moves at most 5 pixels from the last one and stays within 15
        // of the start frame, less than the 24 pixels kept clear around a good box.
        sx = std::clamp(sx + rng.range(-5, 5), -15, 15);
        sy = std::clamp(sy + rng.range(-5, 5), -15, 15);
        // From -15 this gives 45, from 10 it gives 20. The clamp on the next frame brings the
        // shift back to 15 or less, so a second jump follows.
        if (rng.chance(5)) sx = -sx + 30;  // a jump the coarse search has to find
        std::vector<uint8_t> frame;
        std::string what = "a frame shifted by " + std::to_string(sx) + "," + std::to_string(sy);
        if (rng.chance(8)) {
          frame = guide_frames::random_frame(W, H, f, rng);
          what = "a random frame";
        } else {
          frame = shifted_frame(W, H, f, surface, sx, sy, rng, 0.2, 0.01);
        }
        const bool null_frame = rng.chance(3);
        // The result 0 counts as a match, whether or not the outputs were null.
        if (s.offset(null_frame ? nullptr : frame.data(), rng.chance(10), what) == 0) ++matched;
      }
      // The checks in Session do not end the test by themselves. Once the two sides differ, later
      // steps would mostly report the same difference again.
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The sessions are of little use if nothing ever matched.
  EXPECT_GT(matched, 25);
}

}  // namespace
}  // namespace compare
