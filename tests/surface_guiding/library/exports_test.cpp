// Travimond's six exports: results, outputs and the guide state's lifecycle, null pointers included.
#include <gtest/gtest.h>

#include <vector>

#include "guide_fixture.h"

namespace {

// The frame is built on first use and then shared. As a static it lives to the end of the program,
// so a frame pointer kept in the guide state stays valid between calls.
const std::vector<uint8_t>& textured_320x240() {
  static const std::vector<uint8_t> frame = textured_frame(320, 240, 21);
  return frame;
}

// Runs first in this program: nothing has written the last automatic box yet.
TEST(Details, BeforeAnyAutomaticStartAManualStateReportsTheInitialBox) {
  ScopedGuiding guiding;
  ASSERT_EQ(surface_guiding_start_manual_afb(textured_320x240().data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  // The outputs start at 0, so -1, -1, 1, 1 must have been written. The manual 64x64 box does not
  // appear: the details come from the automatic start's record.
  int32_t x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(surface_guiding_get_afb_details(&x, &y, &w, &h), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
}

TEST(Details, WithoutAGuideStateGiveMinus1001AndLeaveTheOutputs) {
  ScopedGuiding guiding;
  ASSERT_EQ(surface_guiding_start_manual_afb(textured_320x240().data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  EXPECT_EQ(surface_guiding_stop(), 0);
  // Four different values show that each output was left alone, and not zeroed or swapped.
  int32_t x = 11, y = 12, w = 13, h = 14;
  EXPECT_EQ(surface_guiding_get_afb_details(&x, &y, &w, &h), -1001);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 12);
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, 14);
}

TEST(Details, AManualStartAfterAnAutomaticOneStillReportsTheAutomaticBox) {
  ScopedGuiding guiding;
  const auto frame = textured_frame(400, 300, 22);
  ASSERT_EQ(surface_guiding_start_auto_afb(frame.data(), 400, 300, 1, 0), 0);
  int32_t ax = 0, ay = 0, aw = 0, ah = 0;
  ASSERT_EQ(surface_guiding_get_afb_details(&ax, &ay, &aw, &ah), 0);
  EXPECT_EQ(aw, 80);
  EXPECT_EQ(ah, 64);
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 400, 300, 1, 0, 10, 20, 32, 32), 0);
  int32_t x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(surface_guiding_get_afb_details(&x, &y, &w, &h), 0);
  EXPECT_EQ(x, ax);
  EXPECT_EQ(y, ay);
  EXPECT_EQ(w, aw);
  EXPECT_EQ(h, ah);
  // A failed automatic start that got past the size test rewrites the record; one that did not leaves it.
  std::vector<uint8_t> small(255u * 1024u, 50);
  EXPECT_EQ(surface_guiding_start_auto_afb(small.data(), 255, 1024, 1, 0), -3);
  // The failed automatic start left no guide state, and without one the details call would give
  // -1001. This manual start makes the record readable again without changing it.
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 400, 300, 1, 0, 10, 20, 32, 32), 0);
  EXPECT_EQ(surface_guiding_get_afb_details(&x, &y, &w, &h), 0);
  EXPECT_EQ(x, ax);
  EXPECT_EQ(w, aw);
}

TEST(Details, NullOutputsAreNotWritten) {
  ScopedGuiding guiding;
  ASSERT_EQ(surface_guiding_start_manual_afb(textured_320x240().data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  int32_t w = 0;
  EXPECT_EQ(surface_guiding_get_afb_details(nullptr, nullptr, &w, nullptr), 0);
  // The expected width is read from the record because earlier tests in the same program may have
  // run an automatic start.
  EXPECT_EQ(w, last_auto_box.w);
}

TEST(Lifecycle, AManualStartOnA199PixelWideFrameLeavesAStateWithoutReferences) {
  ScopedGuiding guiding;
  // 199 is one below the smallest width for a manual box; the height is ample, so the width alone
  // causes the -3. The state exists all the same but has no references, which a measurement
  // reports as -5 and not as -1001.
  std::vector<uint8_t> frame(199u * 480u, 80);
  EXPECT_EQ(surface_guiding_start_manual_afb(frame.data(), 199, 480, 1, 0, 10, 10, 64, 64), -3);
  ASSERT_NE(guide_state, nullptr);
  int32_t dx = 5, dy = 5;
  EXPECT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), -5);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST(Lifecycle, AnAutomaticStartOnA255PixelWideFrameLeavesNoState) {
  ScopedGuiding guiding;
  // The record may hold a box from an earlier test, so it is compared with a copy and not with the
  // initial values.
  const AutoBox before = last_auto_box;
  std::vector<uint8_t> frame(255u * 1024u, 80);
  EXPECT_EQ(surface_guiding_start_auto_afb(frame.data(), 255, 1024, 1, 0), -3);
  EXPECT_EQ(guide_state, nullptr);
  int32_t dx = 5, dy = 5;
  EXPECT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), -1001);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(last_auto_box.x, before.x);
  EXPECT_EQ(last_auto_box.w, before.w);
}

TEST(Lifecycle, UpdateRequestAndStopWithoutAStateDoNothing) {
  ScopedGuiding guiding;
  surface_guiding_afb_data_update_request();
  EXPECT_EQ(guide_state, nullptr);
  EXPECT_EQ(surface_guiding_stop(), 0);
  EXPECT_EQ(surface_guiding_stop(), 0);
  int32_t dx = 5, dy = 5;
  EXPECT_EQ(surface_guiding_get_offset(textured_320x240().data(), &dx, &dy), -1001);
}

TEST(Lifecycle, AFailedStartEndsTheGuidingBeforeIt) {
  ScopedGuiding guiding;
  const auto& frame = textured_320x240();
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  int32_t dx = 5, dy = 5;
  ASSERT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), 0);
  // An 8x8 box is refused. The references of the start before it are gone by then, so the frame
  // that has just been measured now gives -5.
  EXPECT_EQ(surface_guiding_start_manual_afb(frame.data(), 320, 240, 1, 0, 100, 80, 8, 8), -3);
  EXPECT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), -5);
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  // The flat frame is 256 high, not 240, so that it passes the automatic start's size test and
  // fails later, with -4. Unlike the failed manual start, this one leaves no state, hence -1001
  // below.
  std::vector<uint8_t> flat(320u * 256u, 0);
  EXPECT_EQ(surface_guiding_start_auto_afb(flat.data(), 320, 256, 1, 0), -4);
  EXPECT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), -1001);
}

TEST(Lifecycle, TwoStartsInARowReplaceTheState) {
  ScopedGuiding guiding;
  const auto& frame = textured_320x240();
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  surface_guiding_afb_data_update_request();
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 320, 240, 1, 0, 60, 50, 48, 48), 0);
  // The request made to the first state must not pass to its replacement.
  EXPECT_FALSE(guide_state->refresh_requested);
  EXPECT_EQ(guide_state->box_w, 48);
  int32_t dx = 5, dy = 5;
  EXPECT_EQ(surface_guiding_get_offset(frame.data(), &dx, &dy), 0);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST(ExhaustedMemory, AStartWhoseBuffersCannotBeHadGivesMinus3BeforeReadingTheFrame) {
  // Two billion pixels a side: the binned frame alone would outgrow any address space. One byte
  // stands in for the frame, which is never read.
  ScopedGuiding guiding;
  const uint8_t byte = 0;
  // The value still fits in an int32_t, so the start fails on the size of its buffers and not on
  // an overflowing argument.
  const int32_t huge = 2000000000;
  EXPECT_EQ(surface_guiding_start_manual_afb(&byte, huge, huge, 1, 0, 0, 0, 64, 64), -3);
  ASSERT_NE(guide_state, nullptr);
  // The failed start leaves a state with no fine reference, which is what the -5 below reports.
  EXPECT_EQ(guide_state->fine_ref, nullptr);
  int32_t dx = 5, dy = 5;
  EXPECT_EQ(surface_guiding_get_offset(&byte, &dx, &dy), -5);
  EXPECT_EQ(surface_guiding_start_auto_afb(&byte, huge, huge, 1, 0), -3);
  EXPECT_EQ(guide_state, nullptr);
  // Guiding works again afterwards.
  ASSERT_EQ(surface_guiding_start_manual_afb(textured_320x240().data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  EXPECT_EQ(surface_guiding_get_offset(textured_320x240().data(), &dx, &dy), 0);
}

TEST(NullPointers, AStartWithoutAFrameGivesMinus3) {
  ScopedGuiding guiding;
  EXPECT_EQ(surface_guiding_start_manual_afb(nullptr, 640, 480, 1, 0, 10, 10, 64, 64), -3);
  int32_t dx = 5, dy = 5;
  // The missing references are reported before the missing frame: with references in place, a null
  // frame gives -1.
  EXPECT_EQ(surface_guiding_get_offset(nullptr, &dx, &dy), -5);
  const AutoBox before = last_auto_box;
  EXPECT_EQ(surface_guiding_start_auto_afb(nullptr, 640, 480, 1, 0), -3);
  EXPECT_EQ(guide_state, nullptr);
  EXPECT_EQ(last_auto_box.x, before.x);
  EXPECT_EQ(last_auto_box.w, before.w);
}

TEST(NullPointers, AMeasurementWithoutAFrameGivesMinus1AndZeroOffsets) {
  ScopedGuiding guiding;
  ASSERT_EQ(surface_guiding_start_manual_afb(textured_320x240().data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  surface_guiding_afb_data_update_request();
  int32_t dx = 5, dy = 5;
  EXPECT_EQ(surface_guiding_get_offset(nullptr, &dx, &dy), -1);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  // The request survives a call without a frame, so the next frame that matches can still serve
  // it.
  EXPECT_TRUE(guide_state->refresh_requested);
}

TEST(NullPointers, NullOffsetOutputsAreNotWrittenButTheFrameIsMeasured) {
  ScopedGuiding guiding;
  const auto& frame = textured_320x240();
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  surface_guiding_afb_data_update_request();
  EXPECT_EQ(surface_guiding_get_offset(frame.data(), nullptr, nullptr), 0);
  // With no outputs to look at, the cleared flag is the proof that the frame was measured and
  // matched, since a refresh is taken only at a match.
  EXPECT_FALSE(guide_state->refresh_requested);
  surface_guiding_stop();
  EXPECT_EQ(surface_guiding_get_offset(frame.data(), nullptr, nullptr), -1001);
}

TEST(Measurement, ANoMatchChangesOnlyTheFrameAndTheMapAndKeepsARefreshPending) {
  ScopedGuiding guiding;
  const auto& frame = textured_320x240();
  ASSERT_EQ(surface_guiding_start_manual_afb(frame.data(), 320, 240, 1, 0, 100, 80, 64, 64), 0);
  surface_guiding_afb_data_update_request();
  // This copies the struct but not the buffers its pointers lead to, so the references are copied
  // into vectors of their own. The 64x64 box has a coarse reference of 16x16, a quarter of each
  // side.
  const GuideState before = *guide_state;
  const std::vector<uint8_t> fine(guide_state->fine_ref, guide_state->fine_ref + 64 * 64);
  const std::vector<uint8_t> coarse(guide_state->coarse_ref, guide_state->coarse_ref + 16 * 16);
  // A frame of another surface: nothing in it passes the fine search's limit.
  const auto other = textured_frame(320, 240, 99);
  int32_t dx = 5, dy = 5;
  ASSERT_EQ(surface_guiding_get_offset(other.data(), &dx, &dy), -1);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  const GuideState& after = *guide_state;
  EXPECT_TRUE(after.refresh_requested);
  // The new frame pointer is stored even though the measurement failed; the box, the sums and the
  // references below must be as they were.
  EXPECT_EQ(after.frame, other.data());
  EXPECT_EQ(after.box_x, before.box_x);
  EXPECT_EQ(after.box_y, before.box_y);
  EXPECT_EQ(after.fine_sum, before.fine_sum);
  EXPECT_EQ(after.coarse_sum_raw, before.coarse_sum_raw);
  EXPECT_EQ(after.acceptance_limit, before.acceptance_limit);
  EXPECT_EQ(std::vector<uint8_t>(after.fine_ref, after.fine_ref + 64 * 64), fine);
  EXPECT_EQ(std::vector<uint8_t>(after.coarse_ref, after.coarse_ref + 16 * 16), coarse);
}

TEST(Measurement, ARefreshIsTakenOnceAtTheFirstMatchAndOffsetsStayMeasuredFromTheStart) {
  ScopedGuiding guiding;
  const auto world = textured_frame(400, 320, 23);
  // The world is 80 pixels larger than the frame in both directions, which leaves 40 on each side
  // for shifts. With (6, -4), frame pixel (126, 86) shows world pixel (160, 130), the one that
  // (120, 90) showed at the start.
  auto crop = [&](int32_t sx, int32_t sy) {
    // The surface moved by (sx, sy): frame pixel (x, y) shows world pixel (x - sx + 40, y - sy + 40).
    return grey_frame(320, 240, [&](int32_t x, int32_t y) {
      return world[static_cast<size_t>(y - sy + 40) * 400 + x - sx + 40];
    });
  };
  const auto start = crop(0, 0);
  ASSERT_EQ(surface_guiding_start_manual_afb(start.data(), 320, 240, 1, 0, 120, 90, 64, 64), 0);
  surface_guiding_afb_data_update_request();
  const auto moved = crop(6, -4);
  int32_t dx = 0, dy = 0;
  ASSERT_EQ(surface_guiding_get_offset(moved.data(), &dx, &dy), 0);
  EXPECT_EQ(dx, 6);
  EXPECT_EQ(dy, -4);
  EXPECT_FALSE(guide_state->refresh_requested);
  // The box corner stays at the start position although the references are renewed elsewhere;
  // later offsets are measured from it.
  EXPECT_EQ(guide_state->box_x, 120);
  EXPECT_EQ(guide_state->box_y, 90);
  // The references are now those of the moved frame at the found corner.
  ScopedState fresh;
  // A second state is set up directly at the found corner, 120 + 6 and 90 - 4, to give the
  // references that the refresh should have produced.
  ASSERT_EQ(setup_box(fresh.get(), moved.data(), 320, 240, true, false, 126, 86, 64, 64), 0);
  EXPECT_EQ(std::vector<uint8_t>(guide_state->fine_ref, guide_state->fine_ref + 64 * 64),
            std::vector<uint8_t>(fresh->fine_ref, fresh->fine_ref + 64 * 64));
  EXPECT_EQ(guide_state->fine_sum_raw, fresh->fine_sum_raw);
  EXPECT_EQ(guide_state->acceptance_limit, fresh->acceptance_limit);
  const std::vector<uint8_t> refreshed(guide_state->fine_ref, guide_state->fine_ref + 64 * 64);
  const auto later = crop(10, 3);
  ASSERT_EQ(surface_guiding_get_offset(later.data(), &dx, &dy), 0);
  // The offset is the full (10, 3) from the start. Had the refresh moved the box, it would be (4,
  // 7), counted from the frame before.
  EXPECT_EQ(dx, 10);
  EXPECT_EQ(dy, 3);
  // No new request was made, so this match must leave the references alone.
  EXPECT_EQ(std::vector<uint8_t>(guide_state->fine_ref, guide_state->fine_ref + 64 * 64), refreshed);
}

}  // namespace
