// The Altair stand-in on its own: pull thread and frame timing, waits, frame sizes, handles, controls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "altair_control.h"

namespace {

using Clock = std::chrono::steady_clock;

// Filled by the callback on the pull thread and read by the test thread, so both vectors are
// touched under the mutex. They grow together: entry i of each comes from the same call.
struct EventLog {
  std::mutex mutex;
  std::vector<uint32_t> events;
  std::vector<std::thread::id> threads;
};

// The log arrives as the context pointer given when pull mode starts, so it has to stay alive
// until the pull mode has been stopped.
void recordEvent(uint32_t event, void* context) {
  EventLog* log = static_cast<EventLog*>(context);
  std::lock_guard<std::mutex> lock(log->mutex);
  log->events.push_back(event);
  log->threads.push_back(std::this_thread::get_id());
}

class AltairStandIn : public ::testing::Test {
 protected:
  void SetUp() override { altairControlReset(); }
  void TearDown() override { altairControlReset(); }

  // EXPECT is used because ASSERT needs a function returning void, so a failed step is reported
  // and the test still runs on. The count of two holds only for the default camera list; a test
  // that has replaced the list has to open its camera directly.
  HAltaircam openRaw(uint32_t index) {
    AltaircamDeviceV2 list[ALTAIRCAM_MAX];
    EXPECT_EQ(Altaircam_EnumV2(list), 2u);
    HAltaircam h = Altaircam_OpenByIndex(index);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(Altaircam_put_Option(h, ALTAIRCAM_OPTION_RAW, 1), ALTAIRCAM_S_OK);
    return h;
  }
};

TEST_F(AltairStandIn, CallbackGetsOneImageEventPerIntervalOnTheSdksOwnThread) {
  altairControlSetFrameIntervalMs(20);
  HAltaircam h = openRaw(0);
  EventLog log;
  // Taken before the pull mode starts, and the end is taken after the stop, so the measured time
  // covers every moment in which an event could come and the upper bound below stays valid.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Altaircam_StartPullModeWithCallback(h, recordEvent, &log), ALTAIRCAM_S_OK);
  // A loaded machine may be slow to deliver, never faster than the interval: wait for five
  // events (or give up after five seconds), then bound the count by the time that passed.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    {
      // The inner scope releases the mutex before the sleep; held across it, the lock would keep
      // the callback from recording.
      std::lock_guard<std::mutex> lock(log.mutex);
      if (log.events.size() >= 5) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(Altaircam_Stop(h), ALTAIRCAM_S_OK);
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_GE(log.events.size(), 5u);
  // For example, 110 ms allow 110 / 20 + 2 = 7 events. The extra two absorb the integer division
  // and an event at the edge of the span.
  EXPECT_LE(log.events.size(), static_cast<size_t>(elapsedMs / 20 + 2)) << "one event per 20 ms at most";
  for (size_t i = 0; i < log.events.size(); ++i) {
    EXPECT_EQ(log.events[i], ALTAIRCAM_EVENT_IMAGE);
    EXPECT_NE(log.threads[i], std::this_thread::get_id());
  }
  const size_t seen = log.events.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.events.size(), seen) << "no event after the stop";
}

TEST_F(AltairStandIn, WithoutFixedIntervalFramesFollowTheExposure) {
  HAltaircam h = openRaw(0);
  // The exposure is in microseconds, so this is 100 ms a frame. No fixed interval is set after the
  // reset, which leaves the exposure to set the pace.
  ASSERT_EQ(Altaircam_put_ExpoTime(h, 100000), ALTAIRCAM_S_OK);
  EventLog log;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Altaircam_StartPullModeWithCallback(h, recordEvent, &log), ALTAIRCAM_S_OK);
  while (altairControlFramesMade() < 3 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Altaircam_Stop(h);
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(altairControlFramesMade(), 3u);
  EXPECT_LE(altairControlFramesMade(), static_cast<uint64_t>(elapsedMs / 100 + 1))
      << "one frame per 100 ms exposure";
}

TEST_F(AltairStandIn, WaitTakesPendingFrameAtOnceAndOtherwiseWaitsUpToItsTimeout) {
  altairControlSetFrameIntervalMs(200);
  HAltaircam h = openRaw(0);
  // One byte per pixel of the whole sensor: neither a region nor a greater bit depth is set in
  // this test.
  std::vector<uint8_t> frame(1280 * 960);
  EXPECT_EQ(Altaircam_WaitImageV3(h, 100, frame.data(), 0, 8, 0, nullptr), ALTAIRCAM_E_UNEXPECTED)
      << "no pull mode yet";
  // Pull mode also runs without a callback; the frames are then fetched by the waits alone.
  ASSERT_EQ(Altaircam_StartPullModeWithCallback(h, nullptr, nullptr), ALTAIRCAM_S_OK);
  // A frame waits and the camera makes no more: only a wait that takes the waiting frame gets one,
  // however late this reader comes for it.
  for (int i = 0; i < 1000 && altairControlFramesMade() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  altairControlHoldFrames(1);
  AltaircamFrameInfoV3 info{};
  ASSERT_EQ(Altaircam_WaitImageV3(h, 1000, frame.data(), 0, 8, 0, &info), ALTAIRCAM_S_OK)
      << "the waiting frame is taken";
  EXPECT_EQ(info.width, 1280u);
  EXPECT_EQ(info.height, 960u);
  const uint32_t first = info.sequence;
  EXPECT_EQ(first, altairControlFramesMade()) << "the newest frame, counted from 1";
  // On the camera's own clock: frame n is made n intervals into the pull mode.
  EXPECT_GE(info.timestampUs, uint64_t{first} * 200000u);
  altairControlHoldFrames(0);
  ASSERT_EQ(Altaircam_WaitImageV3(h, 1000, frame.data(), 0, 8, 0, &info), ALTAIRCAM_S_OK);
  EXPECT_GT(info.sequence, first) << "the next frame had to come first";
  // Sequence 2 needs at least 400000 us. The product is formed in 64 bits because in 32 bits it
  // would wrap from sequence 21475 on.
  EXPECT_GE(info.timestampUs, uint64_t{info.sequence} * 200000u);

  altairControlHoldFrames(1);
  // The result is ignored because both outcomes will do: either a leftover frame is taken or the
  // wait runs out. Without this step the leftover could satisfy the next wait, which has to time
  // out.
  Altaircam_WaitImageV3(h, 100, frame.data(), 0, 8, 0, nullptr);  // a frame made before the hold
  const auto start = Clock::now();
  EXPECT_EQ(Altaircam_WaitImageV3(h, 150, frame.data(), 0, 8, 0, nullptr), ALTAIRCAM_E_TIMEOUT);
  // The bound sits 5 ms below the requested 150 ms to leave room for timer granularity.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(145));
  EXPECT_EQ(ALTAIRCAM_E_TIMEOUT, static_cast<AltaircamResult>(0x8001011Fu));
}

// The name becomes part of the test's name, so it may hold only letters and digits. The depth is
// the value handed to the bit depth option, not a number of bits.
struct DepthCase {
  const char* what;
  int32_t fullDepth;
  size_t bytesPerSample;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AltairStandInDepth : public AltairStandIn, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(AltairStandInDepth, FrameFillsExactlyTheRegionAndNotOneByteMore) {
  altairControlSetFrameIntervalMs(5);
  HAltaircam h = openRaw(1);
  ASSERT_EQ(Altaircam_put_Option(h, ALTAIRCAM_OPTION_BITDEPTH, GetParam().fullDepth), ALTAIRCAM_S_OK);
  ASSERT_EQ(Altaircam_put_Roi(h, 3, 7, 10, 5), ALTAIRCAM_S_OK);
  ASSERT_EQ(Altaircam_StartPullModeWithCallback(h, nullptr, nullptr), ALTAIRCAM_S_OK);
  // 10 x 5 pixels make 50 bytes at one byte per sample and 100 at two. The 16 bytes added behind
  // them are a guard that has to keep its 0xA5.
  const size_t bytes = 10 * 5 * GetParam().bytesPerSample;
  std::vector<uint8_t> frame(bytes + 16, 0xA5);
  ASSERT_EQ(Altaircam_WaitImageV3(h, 1000, frame.data(), 0, 8, 0, nullptr), ALTAIRCAM_S_OK);
  for (size_t i = bytes; i < frame.size(); ++i) EXPECT_EQ(frame[i], 0xA5) << "byte " << i;
  uint32_t code = 0, bits = 0;
  ASSERT_EQ(Altaircam_get_RawFormat(h, &code, &bits), ALTAIRCAM_S_OK);
  EXPECT_EQ(code, ALTAIRCAM_RAW_RGGB);
  // Two-byte samples carry 12 significant bits, so the reported depth is not the storage size.
  EXPECT_EQ(bits, GetParam().fullDepth ? 12u : 8u);
}

INSTANTIATE_TEST_SUITE_P(AltairStandIn, AltairStandInDepth,
                         ::testing::Values(DepthCase{"EightBit", 0, 1}, DepthCase{"SixteenBit", 1, 2}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(AltairStandIn, RegionMustLieInsideTheSensorAndZeroSizeMeansWholeSensor) {
  HAltaircam h = openRaw(1);
  // 1900 + 21 = 1921 passes the sensor's 1920 columns by one, while the width of 20 further down
  // ends exactly at the edge and is accepted.
  EXPECT_EQ(Altaircam_put_Roi(h, 1900, 0, 21, 10), ALTAIRCAM_E_INVALIDARG);
  // Read as a signed 32-bit number this width would be -1 and slip under a simple upper limit.
  EXPECT_EQ(Altaircam_put_Roi(h, 0, 0, 0xFFFFFFFFu, 10), ALTAIRCAM_E_INVALIDARG);
  EXPECT_EQ(Altaircam_put_Roi(h, 1900, 0, 20, 10), ALTAIRCAM_S_OK);
  EXPECT_EQ(Altaircam_put_Roi(h, 5, 5, 0, 0), ALTAIRCAM_S_OK);
  // The starting values differ from the expected ones, so an output left unwritten fails. The
  // offsets 5, 5 given with the zero size must come back as 0, 0.
  uint32_t x = 1, y = 1, w = 0, hgt = 0;
  ASSERT_EQ(Altaircam_get_Roi(h, &x, &y, &w, &hgt), ALTAIRCAM_S_OK);
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 0u);
  EXPECT_EQ(w, 1920u);
  EXPECT_EQ(hgt, 1080u);
}

TEST_F(AltairStandIn, CameraOpensOnceAndClosedHandlesAreRefused) {
  HAltaircam h = Altaircam_OpenByIndex(1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Altaircam_OpenByIndex(1), nullptr) << "already open";
  EXPECT_EQ(Altaircam_OpenByIndex(2), nullptr) << "past the list";
  ASSERT_EQ(Altaircam_StartPullModeWithCallback(h, nullptr, nullptr), ALTAIRCAM_S_OK);
  Altaircam_Close(h);  // ends the pull thread too
  int32_t width = 0, height = 0;
  // The handle is stale on purpose: the call has to answer with an error code, just as it does for
  // null.
  EXPECT_EQ(Altaircam_get_Resolution(h, 0, &width, &height), ALTAIRCAM_E_INVALIDARG);
  EXPECT_EQ(Altaircam_get_Resolution(nullptr, 0, &width, &height), ALTAIRCAM_E_INVALIDARG);
  EXPECT_EQ(Altaircam_Stop(nullptr), ALTAIRCAM_E_INVALIDARG);
  h = Altaircam_OpenByIndex(1);
  EXPECT_NE(h, nullptr) << "opens again after the close";
}

TEST_F(AltairStandIn, DeviceRecordsKeepTheirModelsAfterTheListIsReplaced) {
  AltaircamDeviceV2 list[ALTAIRCAM_MAX];
  ASSERT_EQ(Altaircam_EnumV2(list), 2u);
  EXPECT_STREQ(list[0].displayName, L"Altair AS1280M");
  EXPECT_STREQ(list[1].displayName, L"Altair AS1920C");
  EXPECT_NE(list[0].model->flag & ALTAIRCAM_FLAG_MONO, 0u);
  EXPECT_EQ(list[1].model->flag & ALTAIRCAM_FLAG_MONO, 0u);
  EXPECT_NE(list[1].model->flag & ALTAIRCAM_FLAG_GETTEMPERATURE, 0u)
      << "the colour camera reads its temperature";

  AltairControlCamera cams[2];
  altairControlDefaultCameras(cams, 2);
  const std::wstring longName(80, L'n');
  cams[0].displayName = longName.c_str();
  cams[0].flags = ALTAIRCAM_FLAG_USB30;
  // Only the first record is passed, so the second camera disappears from the list, and yet its
  // model must remain readable through the old record.
  altairControlSetCameras(cams, 1);
  // The records of the earlier enumeration still point at live models.
  EXPECT_STREQ(list[1].model->name, L"Altair AS1920C");
  AltaircamDeviceV2 again[ALTAIRCAM_MAX];
  ASSERT_EQ(Altaircam_EnumV2(again), 1u);
  EXPECT_EQ(std::wcslen(again[0].displayName), 63u) << "names are cut to 63 characters and terminated";
  EXPECT_EQ(again[0].model->flag, ALTAIRCAM_FLAG_USB30);
}

TEST_F(AltairStandIn, GuidePulseReturnsAtOnceAndEndsOnItsOwn) {
  HAltaircam h = openRaw(1);
  // A long pulse, so that a call sleeping it out is seconds over a bound that holds on a loaded
  // machine, and the pulse is still on well after that bound.
  const auto start = Clock::now();
  ASSERT_EQ(Altaircam_ST4PlusGuide(h, ALTAIRCAM_GUIDE_WEST, 8000), ALTAIRCAM_S_OK);
  // The 3 s bound leaves 5 s of the 8 s pulse, so the direction read next still finds it on: 3 for
  // west, and -1 once no pulse runs.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_EQ(altairControlPulseDirection(), 3);
  ASSERT_EQ(Altaircam_ST4PlusGuide(h, ALTAIRCAM_GUIDE_STOP, 0), ALTAIRCAM_S_OK);
  EXPECT_EQ(altairControlPulseDirection(), -1) << "the stop ends it";
  // A short one ends on its own: a sleep that overruns only leaves it further behind.
  ASSERT_EQ(Altaircam_ST4PlusGuide(h, ALTAIRCAM_GUIDE_WEST, 50), ALTAIRCAM_S_OK);
  // Seven times the pulse length, which leaves 300 ms of slack for the pulse to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(altairControlPulseDirection(), -1);
  AltairControlCamera cams[2];
  altairControlDefaultCameras(cams, 2);
  cams[0].flags = ALTAIRCAM_FLAG_MONO;  // no guide port
  altairControlSetCameras(cams, 1);
  Altaircam_Close(h);
  // Opened directly, as openRaw expects two cameras and the list now has one.
  HAltaircam plain = Altaircam_OpenByIndex(0);
  EXPECT_EQ(Altaircam_ST4PlusGuide(plain, ALTAIRCAM_GUIDE_NORTH, 10), ALTAIRCAM_E_NOTIMPL);
}

TEST_F(AltairStandIn, InjectedFailuresCountDownAndJournalEntriesAreCutSafely) {
  HAltaircam h = Altaircam_OpenByIndex(1);
  // The count of 2 covers the next two calls, and the third goes through.
  altairControlFailCall("Altaircam_put_Gamma", ALTAIRCAM_E_FAIL, 2);
  EXPECT_EQ(Altaircam_put_Gamma(h, 50), ALTAIRCAM_E_FAIL);
  EXPECT_EQ(Altaircam_put_Gamma(h, 50), ALTAIRCAM_E_FAIL);
  EXPECT_EQ(Altaircam_put_Gamma(h, 50), ALTAIRCAM_S_OK);
  // The failure is tied to one option, so RAW still succeeds between the injection and the failing
  // FAN calls. With -1 the count does not run out over the two calls made here.
  altairControlFailOption(ALTAIRCAM_OPTION_FAN, ALTAIRCAM_E_FAIL, -1);
  EXPECT_EQ(Altaircam_put_Option(h, ALTAIRCAM_OPTION_RAW, 1), ALTAIRCAM_S_OK);
  EXPECT_EQ(Altaircam_put_Option(h, ALTAIRCAM_OPTION_FAN, 1), ALTAIRCAM_E_FAIL);
  EXPECT_EQ(Altaircam_put_Option(h, ALTAIRCAM_OPTION_FAN, 1), ALTAIRCAM_E_FAIL);

  // Entries count from 0. The newest one belongs to the refused FAN call, so a call made to fail
  // is journalled as well.
  const int32_t last = altairControlJournalSize() - 1;
  char text[64];
  ASSERT_EQ(altairControlJournalEntry(last, text, sizeof text), 24);
  EXPECT_STREQ(text, "Altaircam_put_Option 7 1");
  char tiny[8];
  std::memset(tiny, 'x', sizeof tiny);
  // The return value is the full length, 24 without the terminator, even when the text is cut.
  // Eight bytes hold seven characters and the terminator; the 'x' fill would expose a missing one.
  EXPECT_EQ(altairControlJournalEntry(last, tiny, sizeof tiny), 24);
  EXPECT_STREQ(tiny, "Altairc");
  EXPECT_EQ(altairControlJournalEntry(last + 1, text, sizeof text), -1);
}

}  // namespace
