// The ArenaC stand-in through its own interface: what a caller of the SDK can rely on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "arenac.h"
#include "arenac_control.h"

namespace {

// Drives the SDK's C interface against a simulated camera and checks result codes, error texts and
// the call journal. The fixture opens the system, updates the device list, creates device 0 and
// fetches its node map, in that order, since each step needs the handle or list from the one
// before. Tests reach features by name through the node map and frames through the device. The
// arenaControl functions take no handle, so their state outlives a test and is reset before the
// next.
class ArenaStandIn : public testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first, so that failures and access modes set by an earlier test cannot affect
    // the calls below.
    arenaControlReset();
    // One frame a millisecond lets the buffer test fill its 16 buffers within a short sleep.
    arenaControlSetFrameIntervalMs(1.0);
    ASSERT_EQ(acOpenSystem(&system), AC_ERR_SUCCESS);
    ASSERT_EQ(acSystemUpdateDevices(system, 100), AC_ERR_SUCCESS);
    ASSERT_EQ(acSystemCreateDevice(system, 0, &device), AC_ERR_SUCCESS);
    ASSERT_EQ(acDeviceGetNodeMap(device, &nodeMap), AC_ERR_SUCCESS);
  }
  // The device goes before the system that created it. A test may end with its stream still
  // running, as the buffer test does.
  void TearDown() override {
    acSystemDestroyDevice(system, device);
    acCloseSystem(system);
  }

  std::string lastError() {
    // length goes in as the room in text. The result is read up to its terminator, so the returned
    // length is not used.
    char text[512];
    size_t length = sizeof text;
    acGetLastErrorMessage(text, &length);
    return text;
  }

  acSystem system = nullptr;
  acDevice device = nullptr;
  acNodeMap nodeMap = nullptr;
};

TEST_F(ArenaStandIn, RegionAndFormatAreReadOnlyWhileTheStreamRuns) {
  acNode width = nullptr;
  AC_ACCESS_MODE mode = AC_ACCESS_MODE_NI;
  ASSERT_EQ(acNodeMapGetNodeAndAccessMode(nodeMap, "Width", &width, &mode), AC_ERR_SUCCESS);
  EXPECT_EQ(mode, AC_ACCESS_MODE_RW);
  ASSERT_EQ(acDeviceStartStreamNumBuffersAndFlags(device, 16, 0), AC_ERR_SUCCESS);
  // The mode is fetched again because the earlier value is only a copy taken before the stream
  // started.
  ASSERT_EQ(acNodeMapGetNodeAndAccessMode(nodeMap, "Width", &width, &mode), AC_ERR_SUCCESS);
  EXPECT_EQ(mode, AC_ACCESS_MODE_RO);
  // 640 is a valid width, as the same call after the stop shows, so the refusal comes from the
  // running stream alone.
  EXPECT_EQ(acIntegerSetValue(width, 640), AC_ERR_ACCESS_DENIED);
  EXPECT_EQ(acNodeMapSetEnumerationValue(nodeMap, "PixelFormat", "Mono16"), AC_ERR_ACCESS_DENIED);
  EXPECT_EQ(acDeviceStartStreamNumBuffersAndFlags(device, 16, 0), AC_ERR_RESOURCE_IN_USE);
  ASSERT_EQ(acDeviceStopStream(device), AC_ERR_SUCCESS);
  EXPECT_EQ(acIntegerSetValue(width, 640), AC_ERR_SUCCESS);
  // 640 is 4 * 160, while 641 leaves a remainder of 1.
  EXPECT_EQ(acIntegerSetValue(width, 641), AC_ERR_INVALID_PARAMETER) << "off the grid of 4";
}

TEST_F(ArenaStandIn, TheLongestExposureFollowsTheFrameRateAndBinningHalvesTheRegion) {
  acNode rate = nullptr;
  acNode exposure = nullptr;
  ASSERT_EQ(acNodeMapGetNode(nodeMap, "AcquisitionFrameRate", &rate), AC_ERR_SUCCESS);
  ASSERT_EQ(acNodeMapGetNode(nodeMap, "ExposureTime", &exposure), AC_ERR_SUCCESS);
  ASSERT_EQ(acNodeMapSetBooleanValue(nodeMap, "AcquisitionFrameRateEnable", 1), AC_ERR_SUCCESS);
  ASSERT_EQ(acFloatSetValue(rate, 10.0), AC_ERR_SUCCESS);
  double longest = 0.0;
  ASSERT_EQ(acFloatGetMax(exposure, &longest), AC_ERR_SUCCESS);
  // At 10 frames a second a frame lasts 1000000 / 10 = 100000 microseconds, and 45 of them are not
  // available for exposure, which leaves 99955.
  EXPECT_DOUBLE_EQ(longest, 100000.0 - 45.0);
  EXPECT_EQ(acFloatSetValue(exposure, 200000.0), AC_ERR_INVALID_PARAMETER);

  acNode binning = nullptr;
  ASSERT_EQ(acNodeMapGetNode(nodeMap, "BinningHorizontal", &binning), AC_ERR_SUCCESS);
  // The test never writes Width, so the 720 read below shows that binning brings the current width
  // down along with its maximum.
  ASSERT_EQ(acIntegerSetValue(binning, 2), AC_ERR_SUCCESS);
  int64_t widthMax = 0;
  int64_t width = 0;
  ASSERT_EQ(acNodeMapGetIntegerValue(nodeMap, "WidthMax", &widthMax), AC_ERR_SUCCESS);
  ASSERT_EQ(acNodeMapGetIntegerValue(nodeMap, "Width", &width), AC_ERR_SUCCESS);
  EXPECT_EQ(widthMax, 720);
  EXPECT_EQ(width, 720);
}

TEST_F(ArenaStandIn, SixteenBuffersServeTheOldestFramesAndACallerHoldingAllWaitsInVain) {
  acNode width = nullptr;
  ASSERT_EQ(acNodeMapGetNode(nodeMap, "Width", &width), AC_ERR_SUCCESS);
  acIntegerSetValue(width, 64);
  ASSERT_EQ(acDeviceStartStreamNumBuffersAndFlags(device, 16, 0), AC_ERR_SUCCESS);
  // 60 ms at 1 ms a frame is time enough for more than 16 frames, so the loop below finds buffers
  // already filled.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  acBuffer held[16];
  for (acBuffer& buffer : held) ASSERT_EQ(acDeviceGetBuffer(device, 100, &buffer), AC_ERR_SUCCESS);
  EXPECT_EQ(arenaControlBuffersLent(0), 16);
  acBuffer extra = nullptr;
  // All 16 buffers are lent out, so no frame can be delivered and the call gives up after its 20
  // ms.
  EXPECT_EQ(acDeviceGetBuffer(device, 20, &extra), AC_ERR_TIMEOUT);
  EXPECT_EQ(lastError(), "acDeviceGetBuffer failed: timeout");
  size_t filled = 0;
  size_t w = 0;
  ASSERT_EQ(acBufferGetSizeFilled(held[0], &filled), AC_ERR_SUCCESS);
  ASSERT_EQ(acImageGetWidth(held[0], &w), AC_ERR_SUCCESS);
  EXPECT_EQ(w, 64u);
  // Height was left at 1080 and a pixel takes one byte: 64 * 1080 = 69120.
  EXPECT_EQ(filled, 64u * 1080u);
  for (acBuffer buffer : held) ASSERT_EQ(acDeviceRequeueBuffer(device, buffer), AC_ERR_SUCCESS);
  EXPECT_EQ(acDeviceRequeueBuffer(device, held[0]), AC_ERR_INVALID_HANDLE) << "given back twice";
  // Delivery resumes once buffers are back, without restarting the stream.
  EXPECT_EQ(acDeviceGetBuffer(device, 100, &extra), AC_ERR_SUCCESS);
  EXPECT_EQ(acDeviceRequeueBuffer(device, extra), AC_ERR_SUCCESS);
}

TEST_F(ArenaStandIn, InjectedFailuresHitTheNamedFeatureAfterTheSkippedCalls) {
  // The last two arguments skip one matching call and then fail one. The Width read does not
  // match, so it does not use up the skip.
  arenaControlFailCall("acNodeMapGetIntegerValue", "Height", AC_ERR_IO, 1, 1);
  int64_t value = 0;
  EXPECT_EQ(acNodeMapGetIntegerValue(nodeMap, "Width", &value), AC_ERR_SUCCESS);
  EXPECT_EQ(acNodeMapGetIntegerValue(nodeMap, "Height", &value), AC_ERR_SUCCESS) << "skipped";
  EXPECT_EQ(acNodeMapGetIntegerValue(nodeMap, "Height", &value), AC_ERR_IO);
  EXPECT_EQ(lastError(), "acNodeMapGetIntegerValue failed: injected -1010");
  EXPECT_EQ(acNodeMapGetIntegerValue(nodeMap, "Height", &value), AC_ERR_SUCCESS) << "count used up";
  arenaControlSetAccess(0, "Height", AC_ACCESS_MODE_NI);
  EXPECT_EQ(acNodeMapGetIntegerValue(nodeMap, "Height", &value), AC_ERR_INVALID_PARAMETER);
  char entry[256];
  // Journal entries count from 0, so the newest is at count - 1. Refused calls are recorded too,
  // with their status.
  const int32_t last = arenaControlJournalCount() - 1;
  ASSERT_GE(arenaControlJournalEntry(last, entry, sizeof entry), 0);
  EXPECT_EQ(std::string(entry), "acNodeMapGetIntegerValue Height");
  EXPECT_EQ(arenaControlJournalStatus(last), AC_ERR_INVALID_PARAMETER);
}

}  // namespace
