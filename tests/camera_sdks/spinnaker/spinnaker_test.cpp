// Tests of the Spinnaker stand-in on its own: cameras, node rules, stream timing, images, failures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Spinnaker.h"
#include "spinnaker_control.h"

using namespace Spinnaker;
using namespace Spinnaker::GenApi;

namespace {

using Clock = std::chrono::steady_clock;

// Checks a simulated Spinnaker system: its camera list, the rules of its feature nodes, and image
// streaming. The fixture resets the simulation and takes the system and its list, and the tests
// then initialise a camera and reach its features by name through node maps. Images come at an
// interval set by control calls, which can also script odd images, inject failures and count
// images not yet given back. Images and cameras are held by counted pointers, so where such a
// pointer goes out of scope is part of what is tested.
class SpinnakerStandIn : public testing::Test {
 protected:
  // The reset comes before the list is fetched, so the list holds the default cameras and nothing
  // left over from an earlier test.
  void SetUp() override {
    spinControlReset();
    system = System::GetInstance();
    list = system->GetCameras();
  }
  // The list's references to cameras are dropped before the system is released. Camera pointers
  // held by a test are locals and are gone by now.
  void TearDown() override {
    list.Clear();
    system->ReleaseInstance();
  }

  // The mono camera, initialised, at a small region.
  CameraPtr smallMono(int64_t width = 64, int64_t height = 32) {
    CameraPtr camera = list.GetByIndex(0);
    // The camera's node map is available only after Init, so this has to come before the two sizes
    // are set.
    camera->Init();
    CIntegerPtr(camera->GetNodeMap().GetNode("Width"))->SetValue(width);
    CIntegerPtr(camera->GetNodeMap().GetNode("Height"))->SetValue(height);
    return camera;
  }

  SystemPtr system;
  CameraList list;
};

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST_F(SpinnakerStandIn, ListsTheDefaultMonoAndColourCamerasAndNoneBeyond) {
  ASSERT_EQ(list.GetSize(), 2u);
  EXPECT_STREQ(
      CStringPtr(list.GetByIndex(0)->GetTLDeviceNodeMap().GetNode("DeviceModelName"))->GetValue().c_str(),
      "Kestrel KX-U3-23S6M");
  CameraPtr colour = list.GetByIndex(1);
  colour->Init();
  EXPECT_STREQ(CEnumerationPtr(colour->GetNodeMap().GetNode("PixelColorFilter"))->ToString().c_str(),
               "BayerRG");
  // A position past the end gives a null pointer, not an exception.
  EXPECT_EQ(list.GetByIndex(2), nullptr);
}

TEST_F(SpinnakerStandIn, EveryCameraMadeHasASerialNumberOfItsOwnCountedFromTheReset) {
  // Uses the transport layer's map, which can be read without initialising the camera.
  auto serial = [](const CameraPtr& camera) {
    return std::string(
        CStringPtr(camera->GetTLDeviceNodeMap().GetNode("DeviceSerialNumber"))->GetValue().c_str());
  };
  EXPECT_EQ(serial(list.GetByIndex(0)), "19080000");
  EXPECT_EQ(serial(list.GetByIndex(1)), "19080001");
  // A camera that takes the place of another in the list is still another camera.
  spinControlClearCameras();
  spinControlAddCamera("Other", 640, 480, "None");
  // The list is fetched afresh, because the fixture's own copy was taken before the cameras were
  // replaced. Numbering goes on at 2 and does not reuse the number of the first camera.
  EXPECT_EQ(serial(system->GetCameras().GetByIndex(0)), "19080002");
}

TEST_F(SpinnakerStandIn, CameraFeaturesNeedAnInitialisedCamera) {
  CameraPtr camera = list.GetByIndex(0);
  EXPECT_THROW(camera->GetNodeMap(), Spinnaker::Exception);
  // The device's transport layer map is open before Init, unlike the camera's own map.
  EXPECT_TRUE(IsReadable(camera->GetTLDeviceNodeMap().GetNode("DeviceVendorName")));
  camera->Init();
  EXPECT_TRUE(IsWritable(camera->GetNodeMap().GetNode("Gain")));
}

TEST_F(SpinnakerStandIn, NodeOfAnotherKindIsANullPointerThatRaisesWhenDereferenced) {
  CameraPtr camera = list.GetByIndex(0);
  camera->Init();
  // Width is an integer node, so the float pointer made from it stays empty instead of failing
  // right here.
  CFloatPtr width = camera->GetNodeMap().GetNode("Width");
  EXPECT_FALSE(width.IsValid());
  EXPECT_FALSE(IsAvailable(width));
  try {
    // The error comes only at this point of use, which is why callers check a pointer first.
    width->GetValue();
    FAIL() << "no exception";
  } catch (const Spinnaker::Exception& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "LogicalErrorException NULL pointer dereferenced");
  }
}

TEST_F(SpinnakerStandIn, RegionLimitsFollowTheOffsetsAndTheStepsOfEachFeature) {
  CameraPtr camera = list.GetByIndex(0);
  camera->Init();
  INodeMap& nodes = camera->GetNodeMap();
  CIntegerPtr width = nodes.GetNode("Width");
  CIntegerPtr offsetX = nodes.GetNode("OffsetX");
  EXPECT_THROW(offsetX->SetValue(8), Spinnaker::Exception);  // the full width leaves no room
  width->SetValue(640);
  // The same offset that was refused at full width is accepted now that the region is 640 wide.
  offsetX->SetValue(8);
  EXPECT_EQ(width->GetMax(), 1920 - 8);
  // With the offset at 8 the largest width is 1912, so even the sensor's full 1920 is too much.
  EXPECT_THROW(width->SetValue(1920), Spinnaker::Exception);
  EXPECT_THROW(width->SetValue(642), Spinnaker::Exception);  // steps of 4
  // Neither refused write changed the value.
  EXPECT_EQ(width->GetValue(), 640);
}

TEST_F(SpinnakerStandIn, BinningDividesTheSensorMaximumAndPullsTheRegionInside) {
  CameraPtr camera = list.GetByIndex(0);
  camera->Init();
  INodeMap& nodes = camera->GetNodeMap();
  CIntegerPtr(nodes.GetNode("BinningHorizontal"))->SetValue(2);
  EXPECT_EQ(CIntegerPtr(nodes.GetNode("WidthMax"))->GetValue(), 960);
  // The region was 1920 wide and is cut to the new maximum of 1920 / 2 = 960. The height keeps its
  // 1200, since only horizontal binning was set.
  EXPECT_EQ(CIntegerPtr(nodes.GetNode("Width"))->GetValue(), 960);
  EXPECT_EQ(CIntegerPtr(nodes.GetNode("HeightMax"))->GetValue(), 1200);
}

TEST_F(SpinnakerStandIn, GeometryIsReadOnlyWhileTheCameraStreams) {
  CameraPtr camera = smallMono();
  camera->BeginAcquisition();
  EXPECT_FALSE(IsWritable(camera->GetNodeMap().GetNode("PixelFormat")));
  EXPECT_FALSE(IsWritable(camera->GetTLStreamNodeMap().GetNode("StreamBufferCountManual")));
  // Gain does not change the image size, so it stays writable during streaming.
  EXPECT_TRUE(IsWritable(camera->GetNodeMap().GetNode("Gain")));
  camera->EndAcquisition();
  EXPECT_TRUE(IsWritable(camera->GetNodeMap().GetNode("PixelFormat")));
}

TEST_F(SpinnakerStandIn, ImagesHaveTheSizeOfRegionAndFormatAndGoBackWhenDropped) {
  spinControlSetFrameIntervalMs(2.0);
  CameraPtr camera = smallMono();
  CEnumerationPtr format = camera->GetNodeMap().GetNode("PixelFormat");
  // An enumeration is set by the number of its entry, which is looked up by name first.
  format->SetIntValue(CEnumEntryPtr(format->GetEntryByName("Mono16"))->GetValue());
  camera->BeginAcquisition();
  {
    ImagePtr image = camera->GetNextImage(1000);
    // 64 x 32 pixels at two bytes each, 4096 bytes.
    EXPECT_EQ(image->GetBufferSize(), 64u * 32u * 2u);
    EXPECT_FALSE(image->IsIncomplete());
    EXPECT_EQ(image->GetImageStatus(), IMAGE_NO_ERROR);
    // The image counts as outstanding while the pointer lives. The end of this block drops it, and
    // the count falls to 0 without an explicit release.
    EXPECT_EQ(spinControlImagesOutstanding(0), 1);
  }
  EXPECT_EQ(spinControlImagesOutstanding(0), 0);
  camera->EndAcquisition();
  EXPECT_THROW(camera->GetNextImage(1000), Spinnaker::Exception);
}

TEST_F(SpinnakerStandIn, WaitForAnImageLastsTheFrameIntervalAndNoLongerThanTheTimeOut) {
  spinControlSetFrameIntervalMs(200.0);
  CameraPtr camera = smallMono();
  Clock::time_point start = Clock::now();  // the first frame is due one interval after the start
  camera->BeginAcquisition();
  ImagePtr image = camera->GetNextImage(1000);
  EXPECT_GE(msSince(start), 200.0 - 1.0);
  // The next image a minute away, so that a wait past the 20 ms time-out shows on a generous bound.
  camera->EndAcquisition();
  spinControlSetFrameIntervalMs(60000.0);
  camera->BeginAcquisition();
  // Taken after the start of acquisition this time, because the length of the wait itself is
  // measured.
  start = Clock::now();
  try {
    camera->GetNextImage(20);
    FAIL() << "no time-out";
  } catch (const Spinnaker::Exception& e) {
    EXPECT_EQ(e.GetError(), SPINNAKER_ERR_TIMEOUT);
    EXPECT_STREQ(e.GetFunctionName(), "Camera::GetNextImage");
  }
  // Two milliseconds under the time-out, as slack for the clock.
  EXPECT_GE(msSince(start), 18.0);
  EXPECT_LT(msSince(start), 5000.0);
}

TEST_F(SpinnakerStandIn, FullBuffersKeepTheNewestImagesOldestFirst) {
  // Intervals long enough that the reader, held up between its two calls, does not see the
  // second image overwritten too.
  spinControlSetFrameIntervalMs(200.0);
  CameraPtr camera = smallMono();
  INodeMap& stream = camera->GetTLStreamNodeMap();
  CEnumerationPtr mode = stream.GetNode("StreamBufferCountMode");
  // Manual mode is chosen so that the buffer count set next is the one that applies.
  mode->SetIntValue(CEnumEntryPtr(mode->GetEntryByName("Manual"))->GetValue());
  CIntegerPtr(stream.GetNode("StreamBufferCountManual"))->SetValue(3);
  camera->BeginAcquisition();
  // One second at 200 ms makes five images, numbered 0 to 4. Three buffers keep 2, 3 and 4, so the
  // first one read is 2 or later.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // The image is a temporary and goes back at the end of the statement, once its number has been
  // read.
  const uint64_t first = camera->GetNextImage(1000)->GetFrameID();
  EXPECT_GE(first, 2u);  // five made, the earlier ones were overwritten
  EXPECT_EQ(camera->GetNextImage(1000)->GetFrameID(), first + 1);
}

TEST_F(SpinnakerStandIn, ScriptedImagesComeNextWithTheirFlagsAndSizes) {
  spinControlSetFrameIntervalMs(2.0);
  // The arguments are the incomplete flag, the image status and the size, where -1 leaves the size
  // as the region gives it.
  spinControlScriptImage(1, 0, -1);
  spinControlScriptImage(0, 3, 100);
  CameraPtr camera = smallMono();
  camera->BeginAcquisition();
  EXPECT_TRUE(camera->GetNextImage(1000)->IsIncomplete());
  ImagePtr image = camera->GetNextImage(1000);
  EXPECT_EQ(image->GetImageStatus(), IMAGE_MISSING_PACKETS);
  EXPECT_EQ(image->GetBufferSize(), 100u);
  // Both scripted images are used up, so this one is an ordinary frame of 2048 bytes.
  EXPECT_EQ(camera->GetNextImage(1000)->GetBufferSize(), 64u * 32u);
}

TEST_F(SpinnakerStandIn, InjectedFailureSkipsThenRaisesForItsCountWithItsMessageAndLine) {
  CameraPtr camera = list.GetByIndex(0);
  camera->Init();
  // The call is named together with its node, so other float nodes are not affected. The two ones
  // mean one call let through and one made to fail.
  spinControlFailCall("IFloat::SetValue Gain", "refused", 321, 1, 1);
  CFloatPtr gain = camera->GetNodeMap().GetNode("Gain");
  EXPECT_NO_THROW(gain->SetValue(1.0));
  try {
    gain->SetValue(2.0);
    FAIL() << "no exception";
  } catch (const Spinnaker::Exception& e) {
    // The exception names only the function, without the node that was used to pick the call.
    EXPECT_STREQ(e.GetFunctionName(), "IFloat::SetValue");
    EXPECT_STREQ(e.GetErrorMessage(), "refused");
    EXPECT_EQ(e.GetLineNumber(), 321);
  }
  EXPECT_NO_THROW(gain->SetValue(3.0));
  // The write after the failure took effect, so the injected fault was spent after one call.
  EXPECT_DOUBLE_EQ(spinControlGetFloat(0, SPIN_MAP_CAMERA, "Gain"), 3.0);
}

TEST_F(SpinnakerStandIn, BalanceRatioHoldsOneValuePerSelectedChannel) {
  CameraPtr camera = list.GetByIndex(1);
  camera->Init();
  INodeMap& nodes = camera->GetNodeMap();
  CEnumerationPtr selector = nodes.GetNode("BalanceRatioSelector");
  CFloatPtr ratio = nodes.GetNode("BalanceRatioRaw");
  selector->SetIntValue(CEnumEntryPtr(selector->GetEntryByName("Blue"))->GetValue());
  EXPECT_DOUBLE_EQ(ratio->GetValue(), 2.0);
  ratio->SetValue(3.0);
  selector->SetIntValue(CEnumEntryPtr(selector->GetEntryByName("Red"))->GetValue());
  // Red still has its own 1.25. With one shared value, the 3.0 written for blue would show up
  // here.
  EXPECT_DOUBLE_EQ(ratio->GetValue(), 1.25);
}

}  // namespace
