// The Player One stand-in on its own: cameras, frame timing, guide outputs, regions and controls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PlayerOneCamera.h"
#include "playerone_control.h"

namespace {

using Clock = std::chrono::steady_clock;

// Checks a simulated Player One camera through its public calls, while a separate set of control
// calls sets the frame pace, injects faults and reads back a journal of what was called. The
// fixture resets the simulation, opens camera 0 at 64 x 48 and clears the journal, so each test
// starts from one known state. Timing tests take their start time before the call they measure and
// set a lower bound just under the nominal time. Where a test needs an exact drop count, it stops
// the exposure before reading it.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string entry(int32_t index) {
  char text[256];
  // A negative result means there is no such entry, and the text buffer is then not read.
  return poaControlJournalEntry(index, text, sizeof text) >= 0 ? std::string(text) : std::string("(none)");
}

// The mono default camera open and initialised, with a small region.
class PlayerOne : public testing::Test {
 protected:
  // The reset comes first because everything after it depends on the state it restores. The
  // journal is cleared last, so the opening calls are not in it and a test's first camera call is
  // entry 0.
  void SetUp() override {
    poaControlReset();
    // The control call turns list position 0 into the camera's id. The camera calls below take
    // that id, not the position.
    id = poaControlCameraId(0);
    ASSERT_EQ(POAOpenCamera(id), POA_OK);
    ASSERT_EQ(POAInitCamera(id), POA_OK);
    ASSERT_EQ(POASetImageSize(id, 64, 48), POA_OK);
    poaControlJournalClear();
  }

  // The whole buffer size is offered even when a frame needs less of it. The default wait of one
  // second is far longer than the intervals of the tests that expect a frame from it.
  POAStatus frame(int32_t timeoutMs = 1000) {
    return POAGetImageData(id, buffer.data(), static_cast<int32_t>(buffer.size()), timeoutMs);
  }

  int32_t dropped() {
    // Starting at -1 means a call that fails without writing a count cannot pass for zero drops.
    // EXPECT is used since ASSERT needs a function that returns void.
    int32_t count = -1;
    EXPECT_EQ(POAGetDroppedImagesCount(id, &count), POA_OK);
    return count;
  }

  int32_t id = 0;
  // Two bytes a pixel, 6144 in all, so one buffer serves both the 8-bit frames (3072 bytes) and
  // the 16-bit ones.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 48 * 2);
};

TEST_F(PlayerOne, DefaultCamerasAreAMonoAndAColourCameraWithIdsApartFromTheirIndex) {
  ASSERT_EQ(POAGetCameraCount(), 2);
  POACameraProperties mono{}, colour{};
  ASSERT_EQ(POAGetCameraProperties(0, &mono), POA_OK);
  ASSERT_EQ(POAGetCameraProperties(1, &colour), POA_OK);
  EXPECT_STREQ(mono.cameraModelName, "Halley-M");
  EXPECT_EQ(mono.bayerPattern, POA_BAYER_MONO);
  EXPECT_EQ(mono.isColorCamera, POA_FALSE);
  EXPECT_STREQ(colour.cameraModelName, "Encke-C");
  EXPECT_EQ(colour.bayerPattern, POA_BAYER_RG);
  EXPECT_EQ(colour.maxWidth, 3096);
  // The id must differ from position 0, or code that mixes up the two would pass unnoticed.
  EXPECT_NE(mono.cameraId, 0);
  EXPECT_NE(mono.cameraId, colour.cameraId);
  EXPECT_EQ(POAGetCameraProperties(2, &mono), POA_ERROR_INVALID_INDEX);
  // A camera that is listed but cannot be read gives another error than a position past the end,
  // so callers can tell the two apart.
  poaControlSetCameraReadable(1, 0);
  EXPECT_EQ(POAGetCameraProperties(1, &colour), POA_ERROR_OPERATION_FAILED);
}

TEST_F(PlayerOne, FramesComeAtTheIntervalAndWaitsAreReal) {
  // A long interval: only a reader held up for more than one would see a frame dropped.
  poaControlSetFrameIntervalMs(250.0);
  // Both frames are timed from before the start: frame n completes n intervals after it however
  // late the reader comes for it.
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(POAStartExposure(id, 0), POA_OK);
  ASSERT_EQ(frame(), POA_OK);
  EXPECT_GE(msSince(start), 250.0 - 1.0) << "the first frame completes one interval after the start";
  ASSERT_EQ(frame(), POA_OK);
  EXPECT_GE(msSince(start), 2 * 250.0 - 1.0) << "the next one is waited for";
  ASSERT_EQ(POAStopExposure(id), POA_OK);  // no more frames to drop
  // Two frames were completed and both were fetched, so nothing was lost.
  EXPECT_EQ(dropped(), 0);
  EXPECT_EQ(poaControlFramesDelivered(id), 2);
}

TEST_F(PlayerOne, FramesNobodyFetchedAreDroppedAndTheNewestIsHandedOut) {
  poaControlSetFrameIntervalMs(50.0);
  ASSERT_EQ(POAStartExposure(id, 0), POA_OK);
  // 330 ms at 50 ms a frame completes at least six frames. One is handed out and five are lost, so
  // the bound of four below leaves one to spare.
  std::this_thread::sleep_for(std::chrono::milliseconds(330));
  ASSERT_EQ(frame(), POA_OK);
  // Asked of the camera, not timed: however late this reader came, the call did not sleep.
  EXPECT_EQ(poaControlImageWaits(id), 0) << "a completed frame is there at once";
  EXPECT_GE(dropped(), 4);
}

TEST_F(PlayerOne, InjectedDropsAreLostInsideTheCamera) {
  // A long interval, so that a wait that overruns on a loaded machine finds no fourth frame done.
  poaControlSetFrameIntervalMs(250.0);
  poaControlDropFrames(2);
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(POAStartExposure(id, 0), POA_OK);
  ASSERT_EQ(frame(), POA_OK);
  // The first two frames would be due at 250 and 500 ms. With both lost, the reader gets the one
  // due at 750 ms.
  EXPECT_GE(msSince(start), 3 * 250.0 - 1.0) << "two frames lost, the third handed out";
  ASSERT_EQ(POAStopExposure(id), POA_OK);
  // The count can be exact because the exposure was stopped well before a fourth frame at 1000 ms
  // could add to it.
  EXPECT_EQ(dropped(), 2);
}

TEST_F(PlayerOne, WaitEndsAtTheTimeoutWhenTheNextFrameComesLater) {
  poaControlSetFrameIntervalMs(2000.0);
  ASSERT_EQ(POAStartExposure(id, 0), POA_OK);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(frame(100), POA_ERROR_TIMEOUT);
  EXPECT_GE(msSince(start), 95.0);
  // The bound lies below the 2000 ms interval, so a call that waited for the frame instead of its
  // time-out would fail here.
  EXPECT_LT(msSince(start), 1500.0);
}

TEST_F(PlayerOne, FrameRequestsThatCannotBeServedFailAtOnce) {
  // No frame for a minute and long time-outs: a call that waited would be seconds over the bound.
  poaControlSetFrameIntervalMs(60000.0);
  // Asked before the exposure starts, so the state alone decides the result.
  EXPECT_EQ(frame(), POA_ERROR_NOT_EXPOSING);
  ASSERT_EQ(POAStartExposure(id, 0), POA_OK);
  const Clock::time_point start = Clock::now();
  // 3071 bytes is one short of an 8-bit frame of 64 x 48. The size is checked before any waiting.
  EXPECT_EQ(POAGetImageData(id, buffer.data(), 64 * 48 - 1, 10000), POA_ERROR_BUFFER_SIZE);
  EXPECT_EQ(POAGetImageData(id, nullptr, 64 * 48, 10000), POA_ERROR_NULL_POINTER);
  EXPECT_EQ(POAGetImageData(id + 7, buffer.data(), 64 * 48, 10000), POA_ERROR_INVALID_ID);
  EXPECT_LT(msSince(start), 5000.0) << "none of them waits out its time-out";
  EXPECT_EQ(poaControlImageWaits(id), 0);
}

TEST_F(PlayerOne, SingleShotGivesOneFrame) {
  poaControlSetFrameIntervalMs(2.0);
  ASSERT_EQ(POAStartExposure(id, 1), POA_OK);
  EXPECT_EQ(frame(), POA_OK);
  // The single frame has been used up, so the second request is refused instead of waiting for its
  // time-out.
  EXPECT_EQ(frame(), POA_ERROR_NOT_EXPOSING);
  int32_t state = -1;
  ASSERT_EQ(POAGetCameraState(id, &state), POA_OK);
  // The camera went back to the opened state by itself, without a call to stop the exposure.
  EXPECT_EQ(state, POA_STATE_OPENED);
}

TEST_F(PlayerOne, SixteenBitFramesCarryTheSensorBitsAtTheTopOfEachWord) {
  poaControlSetFrameIntervalMs(2.0);
  ASSERT_EQ(POASetImageFormat(id, POA_FORMAT_RAW16), POA_OK);
  ASSERT_EQ(POAStartExposure(id, 0), POA_OK);
  ASSERT_EQ(frame(), POA_OK);
  uint16_t highest = 0;
  for (size_t i = 0; i < buffer.size(); i += 2) {
    // The low byte comes first in memory.
    const uint16_t word = static_cast<uint16_t>(buffer[i] | buffer[i + 1] << 8);
    // A 12-bit value v is stored as v * 16, which leaves the low four bits zero.
    ASSERT_EQ(word & 0xF, 0) << "12 significant bits";
    highest = std::max(highest, word);
  }
  // 0x4000 is 16384, more than an unshifted 12-bit value (at most 4095) can reach. It also shows
  // that the picture is not just black.
  EXPECT_GT(highest, 0x4000);
  EXPECT_EQ(POASetImageFormat(id, 2), POA_ERROR_INVALID_ARGUMENT);
}

TEST_F(PlayerOne, RegionStaysOnTheSensorThroughSizeStartAndBinning) {
  ASSERT_EQ(POASetImageSize(id, 400, 300), POA_OK);
  // 1500 + 400 = 1900 still fits the width of 1936.
  ASSERT_EQ(POASetImageStartPos(id, 1500, 700), POA_OK);
  EXPECT_EQ(POASetImageStartPos(id, 1600, 700), POA_ERROR_OUT_OF_LIMIT) << "1600 + 400 > 1936";
  // At start 1500 a width of 800 would reach 2300, yet the size is accepted in full, as the width
  // read back shows. A size that fits the sensor is not refused because of the present start.
  ASSERT_EQ(POASetImageSize(id, 800, 300), POA_OK);
  int32_t w = 0, h = 0;
  ASSERT_EQ(POAGetImageSize(id, &w, &h), POA_OK);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(POASetImageSize(id, 1937, 300), POA_ERROR_OUT_OF_LIMIT);
  // The 800 x 300 region is now counted in pixels of 2 x 2, which makes it 400 x 150.
  ASSERT_EQ(POASetImageBin(id, 2), POA_OK);
  ASSERT_EQ(POAGetImageSize(id, &w, &h), POA_OK);
  EXPECT_EQ(w, 400) << "binning keeps the covered part of the sensor";
  EXPECT_EQ(h, 150);
  EXPECT_EQ(POASetImageBin(id, 5), POA_ERROR_INVALID_ARGUMENT) << "not in the bin list";
}

TEST_F(PlayerOne, GuideOutputMovesTheSceneForAsLongAsItIsOn) {
  // This second reset closes the camera that SetUp opened and empties the journal, so the camera
  // is opened again. The id stays valid across it.
  poaControlReset();
  poaControlSetScene(0, 5, 0.0, 0.0, 0.02, 0.0);
  ASSERT_EQ(POAOpenCamera(id), POA_OK);
  ASSERT_EQ(POAInitCamera(id), POA_OK);
  POAConfigValue on{}, off{};
  on.intValue = 1;
  ASSERT_EQ(POASetConfig(id, POA_GUIDE_NORTH, on, POA_FALSE), POA_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(POASetConfig(id, POA_GUIDE_NORTH, off, POA_FALSE), POA_OK);
  // x starts at 1 so that the zero expected below must have been written by the call.
  double x = 1, y = 0;
  ASSERT_EQ(poaControlGuideOffset(id, &x, &y), POA_OK);
  const double ms = poaControlGuideTotalMs(id, 0);
  EXPECT_GE(ms, 99.0);
  EXPECT_EQ(x, 0.0);
  // The shift is worked out from the measured time, not the nominal 100 ms: a pulse of exactly 100
  // ms gives -2.0, a longer one proportionally more.
  EXPECT_DOUBLE_EQ(y, -0.02 * ms) << "north moves the picture up";
  EXPECT_EQ(poaControlGuidePulseCount(id, 0), 1);
  double tx = 0, ty = 0;
  ASSERT_EQ(poaControlTruePosition(id, &tx, &ty), POA_OK);
  EXPECT_DOUBLE_EQ(ty, y) << "no drift in this scene";
  // Open, initialise, guide on and guide off. Control calls leave no entry, so entries 2 and 3 are
  // the two ends of the pulse.
  EXPECT_EQ(poaControlJournalCount(), 4);
  EXPECT_EQ(entry(2), "POASetConfig id=100 config=11 value=1 auto=0");
  EXPECT_GE(poaControlJournalTimeUs(3) - poaControlJournalTimeUs(2), 99000);
}

TEST_F(PlayerOne, ConfigsAreListedOutOfNumberOrderWithTheirRanges) {
  int32_t count = 0;
  ASSERT_EQ(POAGetConfigsCount(id, &count), POA_OK);
  POAConfigAttributes first{};
  ASSERT_EQ(POAGetConfigAttributes(id, 0, &first), POA_OK);
  EXPECT_NE(first.configId, 0) << "position is not the config number";
  // Records that the entry was found, as the checks inside the loop would be skipped silently if
  // it were missing.
  bool temperature = false;
  for (int32_t p = 0; p < count; ++p) {
    POAConfigAttributes a{};
    ASSERT_EQ(POAGetConfigAttributes(id, p, &a), POA_OK);
    if (a.configId == POA_TEMPERATURE) {
      temperature = true;
      EXPECT_EQ(a.isWritable, POA_FALSE);
      EXPECT_EQ(a.valueType, POA_VALUE_FLOAT);
    }
  }
  EXPECT_TRUE(temperature);
  POAConfigValue v{};
  POABool automatic = POA_FALSE;
  EXPECT_EQ(POASetConfig(id, POA_TEMPERATURE, v, POA_FALSE), POA_ERROR_READ_ONLY);
  EXPECT_EQ(POAGetConfig(id, POA_WB_RED, &v, &automatic), POA_ERROR_INVALID_CONFIG) << "mono camera";
  v.intValue = 5;
  // An exposure of 5 is outside the allowed range, while the 30000 set next is inside it.
  EXPECT_EQ(POASetConfig(id, POA_EXPOSURE, v, POA_FALSE), POA_ERROR_OUT_OF_LIMIT);
  v.intValue = 30000;
  ASSERT_EQ(POASetConfig(id, POA_EXPOSURE, v, POA_TRUE), POA_OK);
  ASSERT_EQ(POAGetConfig(id, POA_EXPOSURE, &v, &automatic), POA_OK);
  EXPECT_EQ(automatic, POA_TRUE);
}

TEST_F(PlayerOne, InjectedFailureSkipsThenFailsCountTimesAndJournalsEveryCall) {
  // The last two numbers are calls to let through and calls to fail: call 1 passes, 2 and 3 fail,
  // 4 passes again.
  poaControlFailCall("POAGetImageSize", POA_ERROR_OPERATION_FAILED, 1, 2);
  int32_t w = -1, h = -1;
  EXPECT_EQ(POAGetImageSize(id, &w, &h), POA_OK);
  // The first call stored the real width, so the marker is put back before the failing one.
  w = -1;
  EXPECT_EQ(POAGetImageSize(id, &w, &h), POA_ERROR_OPERATION_FAILED);
  EXPECT_EQ(w, -1) << "outputs untouched";
  EXPECT_EQ(POAGetImageSize(id, &w, &h), POA_ERROR_OPERATION_FAILED);
  EXPECT_EQ(POAGetImageSize(id, &w, &h), POA_OK);
  ASSERT_EQ(poaControlJournalCount(), 4);
  EXPECT_EQ(entry(1), "POAGetImageSize id=100");
  EXPECT_EQ(poaControlJournalStatus(1), POA_ERROR_OPERATION_FAILED);
  EXPECT_EQ(poaControlJournalStatus(3), POA_OK);
  char small[8];
  EXPECT_EQ(poaControlJournalEntry(0, small, sizeof small), 22) << "the full length";
  EXPECT_STREQ(small, "POAGetI") << "cut to the capacity, terminated";
  // Four calls fill entries 0 to 3, so 4 is the first position past the end.
  EXPECT_EQ(poaControlJournalEntry(4, small, sizeof small), -1);
}

TEST_F(PlayerOne, ClosedCameraRefusesImageCalls) {
  ASSERT_EQ(POACloseCamera(id), POA_OK);
  int32_t w = 0, h = 0, state = -1;
  EXPECT_EQ(POAGetImageSize(id, &w, &h), POA_ERROR_NOT_OPENED);
  EXPECT_EQ(POAStartExposure(id, 0), POA_ERROR_NOT_OPENED);
  // The state can still be asked for after closing, unlike the image size.
  ASSERT_EQ(POAGetCameraState(id, &state), POA_OK);
  EXPECT_EQ(state, POA_STATE_CLOSED);
  EXPECT_EQ(POAOpenCamera(0), POA_ERROR_INVALID_ID) << "an index is not an id";
}

}  // namespace
