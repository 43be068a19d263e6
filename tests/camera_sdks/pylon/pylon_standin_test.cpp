// Tests of the pylon stand-in itself: counted initialisation, feature access and verification, frame pace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "PylonIncludes.h"
#include "pylon_control.h"

using namespace Basler_GigECameraParams;

namespace {

// Checks a simulated pylon GigE camera: library initialisation, feature access and ranges, and the
// grab cycle. The fixture opens the first of two devices and its stream grabber, and a test that
// needs frames calls prepare() once its image size is set. Buffers then travel in a circle:
// queued, filled, signalled by the wait object, retrieved as a result and queued again. Control
// calls inject a false signal and read back the counters.
double millisecondsSince(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// An open GigE mono camera and its open stream grabber.
class PylonStandIn : public testing::Test {
 protected:
  // The order matters: the factory throws unless the library is initialised, the device must be
  // created before the camera can open, and the grabber comes from the open camera.
  void SetUp() override {
    pylonControlReset();
    Pylon::PylonInitialize();
    layer = Pylon::CTlFactory::GetInstance().CreateTl("BaslerGigE");
    ASSERT_NE(nullptr, layer);
    Pylon::DeviceInfoList_t devices;
    ASSERT_EQ(2, layer->EnumerateDevices(devices));
    camera.Attach(layer->CreateDevice(devices[0]));
    camera.Open();
    grabber.Attach(camera.GetStreamGrabber(0));
    grabber.Open();
  }

  // Undoes SetUp in reverse. The grabber belongs to the camera's device, so it is closed and
  // detached before the device is destroyed, and the library goes last.
  void TearDown() override {
    grabber.Close();
    grabber.Detach();
    camera.DestroyDevice();
    Pylon::PylonTerminate(true);
  }

  // Ten buffers of one frame, registered and queued.
  void prepare() {
    // Read at the moment of the call, so a test must set width, height and pixel format before
    // prepare().
    const int64_t payload = camera.PayloadSize.GetValue();
    grabber.MaxBufferSize.SetValue(payload);
    grabber.MaxNumBuffer.SetValue(10);
    // The two limits are set before this call, and registering and queueing come after it.
    grabber.PrepareGrab();
    // The fixture owns this memory while the grabber holds raw pointers to it, so the vectors must
    // not be resized during a grab.
    buffers.assign(10, std::vector<uint8_t>(static_cast<size_t>(payload)));
    for (auto& buffer : buffers) grabber.QueueBuffer(grabber.RegisterBuffer(buffer.data(), buffer.size()));
  }

  Pylon::ITransportLayer* layer = nullptr;
  Pylon::CBaslerGigECamera camera;
  Pylon::CPylonGigEStreamGrabber grabber;
  std::vector<std::vector<uint8_t>> buffers;
};

TEST_F(PylonStandIn, CountsInitialisationsAndRefusesTheFactoryWithoutOne) {
  EXPECT_EQ(1, pylonControlInitCount());
  {
    // The guard adds one to the count for as long as its scope lasts.
    Pylon::PylonAutoInitTerm guard;
    EXPECT_EQ(2, pylonControlInitCount());
  }
  EXPECT_EQ(1, pylonControlInitCount());
  // This takes the count from 1 to 0, the state in which the factory refuses.
  Pylon::PylonTerminate(true);
  EXPECT_THROW(Pylon::CTlFactory::GetInstance(), GenICam::LogicalErrorException);
  // Brings the count back to 1, so that the calls in TearDown still have a library to work with.
  Pylon::PylonInitialize();
}

TEST_F(PylonStandIn, AttachingASecondDeviceIsRefused) {
  Pylon::DeviceInfoList_t devices;
  layer->EnumerateDevices(devices);
  Pylon::IPylonDevice* other = layer->CreateDevice(devices[1]);
  EXPECT_THROW(camera.Attach(other), GenICam::LogicalErrorException);
  // The refused Attach did not take the device over, so the test hands it back to the layer
  // itself.
  layer->DestroyDevice(other);
  // A device in use cannot be created twice.
  EXPECT_THROW(layer->CreateDevice(devices[0]), GenICam::GenericException);
}

TEST_F(PylonStandIn, FeaturesReportTheirAccessAndVerifyTheirRange) {
  EXPECT_TRUE(GenApi::IsWritable(camera.Width));
  EXPECT_FALSE(GenApi::IsWritable(camera.WidthMax));
  EXPECT_FALSE(GenApi::IsImplemented(camera.BalanceRatioSelector));  // a mono camera
  EXPECT_THROW(camera.BalanceRatioAbs.GetValue(), GenICam::AccessException);
  EXPECT_THROW(camera.WidthMax.SetValue(5), GenICam::AccessException);
  // One more than the sensor's width of 1280.
  EXPECT_THROW(camera.Width.SetValue(1281), GenICam::GenericException);
  // The region stays on the sensor: an offset narrows the width's maximum.
  camera.Width.SetValue(1000);
  camera.OffsetX.SetValue(280);
  // 1280 - 280 leaves 1000, exactly the width in use. For the same reason an offset of 281 is
  // refused on the next line.
  EXPECT_EQ(1000, camera.Width.GetMax());
  EXPECT_THROW(camera.OffsetX.SetValue(281), GenICam::GenericException);
  EXPECT_EQ(1000 * 1024, camera.PayloadSize.GetValue());
  camera.PixelFormat.SetValue(PixelFormat_Mono12);
  // Mono12 takes two bytes a pixel, so the payload doubles from 1,024,000 to 2,048,000 bytes.
  EXPECT_EQ(2 * 1000 * 1024, camera.PayloadSize.GetValue());
  // A format this mono camera does not offer has no entry at all, and setting it is an access
  // error, not a range error.
  EXPECT_EQ(nullptr, camera.PixelFormat.GetEntry(PixelFormat_BayerRG8));
  EXPECT_THROW(camera.PixelFormat.SetValue(PixelFormat_BayerRG8), GenICam::AccessException);
  // EXPECT_THROW cannot look at the message, hence the try block. The text has to name the feature
  // that refused the value.
  try {
    camera.Height.SetValue(5000);
    FAIL() << "no exception";
  } catch (const GenICam::GenericException& e) {
    EXPECT_NE(nullptr, std::strstr(e.GetDescription(), "'Height'")) << e.GetDescription();
  }
}

TEST_F(PylonStandIn, SelectedFeaturesKeepOneValuePerEntryAndLimitsCanBeLifted) {
  const int64_t limited = camera.GainRaw.GetMax();
  camera.ParameterSelector.SetValue(ParameterSelector_Gain);
  // Lifts the limit of the parameter selected on the line before, here the gain.
  camera.RemoveLimits.SetValue(true);
  EXPECT_GT(camera.GainRaw.GetMax(), limited);
  camera.TriggerSelector.SetValue(TriggerSelector_FrameStart);
  camera.TriggerMode.SetValue(TriggerMode_On);
  camera.TriggerSelector.SetValue(TriggerSelector_AcquisitionStart);
  // The mode was switched on for the frame trigger only. Were the value shared between selector
  // entries, this would read On.
  EXPECT_EQ(TriggerMode_Off, camera.TriggerMode.GetValue());
  camera.TriggerSelector.SetValue(TriggerSelector_FrameStart);
  EXPECT_EQ(TriggerMode_On, camera.TriggerMode.GetValue());
}

TEST_F(PylonStandIn, FramesComeAtTheCamerasPaceAndTheWaitKeepsItsTimeOut) {
  camera.Width.SetValue(320);
  camera.Height.SetValue(240);
  // At 30 ms a frame, the five frames below take at least 150 ms.
  camera.ExposureTimeAbs.SetValue(30000.0);  // 30 ms per frame
  prepare();
  camera.AcquisitionMode.SetValue(AcquisitionMode_Continuous);
  // From before the start: frame n is due n frame times after it, whenever the reader comes.
  const auto begin = std::chrono::steady_clock::now();
  camera.AcquisitionStart.Execute();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(grabber.GetWaitObject().Wait(1000));
    Pylon::GrabResult result;
    ASSERT_TRUE(grabber.RetrieveResult(result));
    EXPECT_EQ(Pylon::Grabbed, result.Status());
    EXPECT_EQ(320u * 240u, result.GetPayloadSize());
    // Each buffer goes straight back into the queue, so all ten are queued again when the loop
    // ends.
    grabber.QueueBuffer(result.Handle());
  }
  const double elapsed = millisecondsSince(begin);
  EXPECT_GE(elapsed, 5 * 30.0 - 1.0);
  // Two seconds of slack keep a slow machine from failing the test, while a wait that ran to its
  // time-out each round would still show.
  EXPECT_LT(elapsed, 5 * 30.0 + 2000.0);
  // Geometry is locked while the camera acquires.
  EXPECT_FALSE(GenApi::IsWritable(camera.Width));
  EXPECT_TRUE(GenApi::IsWritable(camera.OffsetX));
  camera.AcquisitionStop.Execute();
  // Cancelling turns the buffers still queued into results with the status Canceled, which the
  // loop below collects until none is left.
  grabber.CancelGrab();
  Pylon::GrabResult result;
  int cancelled = 0;
  while (grabber.RetrieveResult(result)) cancelled += result.Status() == Pylon::Canceled ? 1 : 0;
  EXPECT_EQ(10, cancelled);
}

TEST_F(PylonStandIn, AWaitShorterThanTheFrameGivesUpAtItsTimeOut) {
  // Five seconds per frame: a wait for the frame would be seconds over a bound that holds on a
  // loaded machine.
  camera.ExposureTimeAbs.SetValue(5000000.0);
  prepare();
  camera.AcquisitionStart.Execute();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(grabber.GetWaitObject().Wait(50));
  const double waited = millisecondsSince(begin);
  EXPECT_GE(waited, 45.0);
  // Half of the five-second frame time: a wait that ignored its 50 ms and stayed for the frame
  // could not return this early.
  EXPECT_LT(waited, 2500.0);
  camera.AcquisitionStop.Execute();
}

TEST_F(PylonStandIn, AWaitCanSignalWithNothingToRetrieve) {
  prepare();
  camera.AcquisitionStart.Execute();
  // Arranges for one wait to succeed although no frame is ready, so a reader must check what
  // RetrieveResult returns.
  pylonControlSignalWithoutResult(1);
  EXPECT_TRUE(grabber.GetWaitObject().Wait(1000));
  Pylon::GrabResult result;
  EXPECT_FALSE(grabber.RetrieveResult(result));
  EXPECT_EQ(0, pylonControlFramesDelivered(0));
  // The empty signal used up no buffer: all ten from prepare() are still queued.
  EXPECT_EQ(10, pylonControlQueuedBuffers(0));
  // Then frames come as before.
  EXPECT_TRUE(grabber.GetWaitObject().Wait(1000));
  ASSERT_TRUE(grabber.RetrieveResult(result));
  EXPECT_EQ(Pylon::Grabbed, result.Status());
  camera.AcquisitionStop.Execute();
}

TEST_F(PylonStandIn, AQueuedBufferCannotBeDeregisteredNorTheGrabFinishedWithBuffersLeft) {
  prepare();
  // prepare() does not keep the handles it gets, so this one is written out by hand.
  EXPECT_THROW(grabber.DeregisterBuffer(reinterpret_cast<Pylon::StreamBufferHandle>(1)),
               GenICam::LogicalErrorException);
  // The ten buffers are still registered, so the grab cannot be finished, nor can a second one be
  // prepared over it.
  EXPECT_THROW(grabber.FinishGrab(), GenICam::LogicalErrorException);
  EXPECT_THROW(grabber.PrepareGrab(), GenICam::LogicalErrorException);
}

}  // namespace
