// The FlyCapture2 stand-in's own behaviour: frame timing, triggers, connections, images and errors.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FlyCapture2.h"
#include "flycapture2_control.h"

namespace {

using namespace FlyCapture2;
using Clock = std::chrono::steady_clock;

// Drives the camera library through its C++ classes, while the fc2Control functions set timing,
// faults and cameras and report what happened. Those functions take no object, so their state is
// shared across tests and the fixture resets it before each one. A test connects through the bus
// manager, may choose a small region, then starts capture and retrieves images. Timed tests read
// the clock before the call that begins an exposure, so the measured time cannot come out shorter
// than the exposure itself.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Holds no camera itself. Each test declares its own, so the destructor ends capture and
// connection when the test returns.
class FlyCapture2Sim : public testing::Test {
 protected:
  void SetUp() override { fc2ControlReset(); }

  // Connects camera to the camera at index, through the bus manager.
  static Error connect(CameraBase& camera, unsigned int index) {
    BusManager busManager;
    PGRGuid guid;
    Error error = busManager.GetCameraFromIndex(index, &guid);
    // A failed lookup is returned as it is and the camera is left unconnected, so callers see
    // which step's error they got.
    return error != PGRERROR_OK ? error : camera.Connect(&guid);
  }

  // A small 8-bit mono region of camera 0.
  static void smallRegion(Camera& camera) {
    Format7ImageSettings settings;
    settings.mode = MODE_0;
    settings.width = 64;
    settings.height = 32;
    settings.pixelFormat = PIXEL_FORMAT_MONO8;
    // The suffix in 0u selects the overload taking a packet size in bytes; a float selects the
    // percent form. A failure here returns from this helper only, and the calling test goes on.
    ASSERT_EQ(camera.SetFormat7Configuration(&settings, 0u).GetType(), PGRERROR_OK);
  }
};

TEST_F(FlyCapture2Sim, FreeRunningFramesComeAtTheShutterRate) {
  Camera camera;
  ASSERT_EQ(connect(camera, 0).GetType(), PGRERROR_OK);
  smallRegion(camera);
  Property shutter(SHUTTER);
  shutter.absControl = true;
  shutter.absValue = 20.0f;
  Property frameRate(FRAME_RATE);
  // The property is read first so that switching it off changes onOff alone and keeps the camera's
  // other values.
  ASSERT_EQ(camera.GetProperty(&frameRate).GetType(), PGRERROR_OK);
  frameRate.onOff = false;  // the shutter alone sets the pace
  ASSERT_EQ(camera.SetProperty(&shutter).GetType(), PGRERROR_OK);
  ASSERT_EQ(camera.SetProperty(&frameRate).GetType(), PGRERROR_OK);
  // Timed from before the start: the camera keeps its own pace, so a reader held up finds frames
  // waiting, but the sixth frame cannot be complete before six shutters have passed.
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(camera.StartCapture().GetType(), PGRERROR_OK);
  Image image;
  for (int i = 0; i < 6; ++i) ASSERT_EQ(camera.RetrieveBuffer(&image).GetType(), PGRERROR_OK);
  // Six exposures of 20 ms take 120 ms, less 1 ms of tolerance.
  EXPECT_GE(msSince(start), 6 * 20.0 - 1.0);
  // The wide upper limit allows for a busy machine and only catches a stream that is far too slow.
  EXPECT_LT(msSince(start), 6 * 20.0 + 2000.0);
  EXPECT_EQ(image.GetDataSize(), 64u * 32u);
  EXPECT_EQ(image.GetRows(), 32u);
  EXPECT_EQ(image.GetCols(), 64u);
  EXPECT_EQ(image.GetPixelFormat(), PIXEL_FORMAT_MONO8);
}

TEST_F(FlyCapture2Sim, EdgeTriggerModeDeliversOneFrameAShutterAfterEachSoftwareTrigger) {
  // Bounds the wait of the first retrieve below, which has no trigger and could not otherwise end
  // with a frame.
  fc2ControlSetGrabTimeoutMs(300);
  Camera camera;
  ASSERT_EQ(connect(camera, 0).GetType(), PGRERROR_OK);
  smallRegion(camera);
  TriggerMode trigger;
  trigger.onOff = true;
  trigger.source = 7;
  trigger.mode = 0;
  ASSERT_EQ(camera.SetTriggerMode(&trigger).GetType(), PGRERROR_OK);
  ASSERT_EQ(camera.StartCapture().GetType(), PGRERROR_OK);
  Image image;
  EXPECT_EQ(camera.RetrieveBuffer(&image).GetType(), PGRERROR_TIMEOUT) << "no trigger, no frame";
  const Clock::time_point start = Clock::now();  // before the trigger: the exposure starts with it
  // This register write fires the trigger. The frame then needs one shutter time to complete.
  ASSERT_EQ(camera.WriteRegister(0x62C, 0x80000000u).GetType(), PGRERROR_OK);
  ASSERT_EQ(camera.RetrieveBuffer(&image).GetType(), PGRERROR_OK);
  EXPECT_GE(msSince(start), 9.0) << "the default 10 ms shutter";
  // The timed-out retrieve is not counted as a delivery, and one trigger yields one frame.
  EXPECT_EQ(fc2ControlFramesDelivered(0), 1);
}

TEST_F(FlyCapture2Sim, TriggerSettingsOutsideWhatTheCameraOffersAreRefused) {
  Camera camera;
  ASSERT_EQ(connect(camera, 0).GetType(), PGRERROR_OK);
  TriggerMode trigger;
  trigger.onOff = true;
  trigger.source = 7;
  // Refused as a bad parameter while the camera still offers triggering. After the control call
  // below, mode 1 gets a different answer: not supported.
  trigger.mode = 2;
  EXPECT_EQ(camera.SetTriggerMode(&trigger).GetType(), PGRERROR_INVALID_PARAMETER);
  fc2ControlSetTriggerInfo(0, 1, 1, 0);
  trigger.mode = 1;
  EXPECT_EQ(camera.SetTriggerMode(&trigger).GetType(), PGRERROR_NOT_SUPPORTED);
  // Read into a new object, so onOff shows the camera's state and not the request. Neither refused
  // call may have switched the trigger on.
  TriggerMode read;
  ASSERT_EQ(camera.GetTriggerMode(&read).GetType(), PGRERROR_OK);
  EXPECT_FALSE(read.onOff);
}

TEST_F(FlyCapture2Sim, AGigEObjectConnectsOnlyToAGigECameraAndAFormat7QueryNeedsAFormat7Camera) {
  GigECamera gigE;
  EXPECT_EQ(connect(gigE, 0).GetType(), PGRERROR_NOT_SUPPORTED);
  EXPECT_FALSE(gigE.IsConnected());
  // Camera 2 is the GigE one. A plain Camera may connect to it as well, which is why the count at
  // the end is 2: connections are counted for each object.
  EXPECT_EQ(connect(gigE, 2).GetType(), PGRERROR_OK);
  Camera camera;
  ASSERT_EQ(connect(camera, 2).GetType(), PGRERROR_OK);
  Format7Info info;
  bool supported = false;
  EXPECT_EQ(camera.GetFormat7Info(&info, &supported).GetType(), PGRERROR_NOT_SUPPORTED);
  EXPECT_EQ(fc2ControlConnections(2), 2);
}

TEST_F(FlyCapture2Sim, DestroyingAConnectedObjectEndsItsCaptureAndConnection) {
  {
    // The inner block ends the camera's life without StopCapture or Disconnect, so the counters
    // below show what the destructor does.
    Camera camera;
    ASSERT_EQ(connect(camera, 1).GetType(), PGRERROR_OK);
    ASSERT_EQ(camera.StartCapture().GetType(), PGRERROR_OK);
    EXPECT_EQ(fc2ControlIsCapturing(1), 1);
    EXPECT_EQ(camera.StartCapture().GetType(), PGRERROR_ISOCH_ALREADY_STARTED);
    EXPECT_EQ(fc2ControlLiveObjects(), 1);
  }
  EXPECT_EQ(fc2ControlIsCapturing(1), 0);
  EXPECT_EQ(fc2ControlConnections(1), 0);
  EXPECT_EQ(fc2ControlLiveObjects(), 0);
}

TEST_F(FlyCapture2Sim, ACapturingCameraRefusesASecondStartAndItsStreamGoesOnInNewSettings) {
  fc2ControlSetFrameIntervalMs(2.0);
  // Both objects connect to the same camera, but the capture belongs to the one that started it.
  Camera owner;
  Camera other;
  ASSERT_EQ(connect(owner, 0).GetType(), PGRERROR_OK);
  ASSERT_EQ(connect(other, 0).GetType(), PGRERROR_OK);
  smallRegion(owner);
  ASSERT_EQ(owner.StartCapture().GetType(), PGRERROR_OK);
  EXPECT_EQ(owner.StartCapture().GetType(), PGRERROR_ISOCH_ALREADY_STARTED);
  EXPECT_EQ(other.StartCapture().GetType(), PGRERROR_ISOCH_ALREADY_STARTED);
  EXPECT_EQ(other.StopCapture().GetType(), PGRERROR_ISOCH_NOT_STARTED) << "only the owner stops it";

  Format7ImageSettings settings;
  settings.width = 32;
  settings.height = 16;
  settings.pixelFormat = PIXEL_FORMAT_MONO16;
  // Changes the format while the stream runs. The next frame must already have the new size, 32 *
  // 16 * 2 = 1024 bytes, and not the 2048 of the small region.
  ASSERT_EQ(owner.SetFormat7Configuration(&settings, 0u).GetType(), PGRERROR_OK);
  Image image;
  ASSERT_EQ(owner.RetrieveBuffer(&image).GetType(), PGRERROR_OK) << "the refused starts left it running";
  EXPECT_EQ(image.GetDataSize(), 32u * 16u * 2u);

  ASSERT_EQ(owner.StopCapture().GetType(), PGRERROR_OK);
  EXPECT_EQ(other.StartCapture().GetType(), PGRERROR_OK) << "free again once stopped";
}

TEST_F(FlyCapture2Sim, ImageCallbacksAreRefusedSinceNoThreadDeliversThem) {
  Camera camera;
  ASSERT_EQ(connect(camera, 0).GetType(), PGRERROR_OK);
  // The lambda captures nothing, so it converts to the plain function pointer the callback
  // parameter takes.
  const Error error = camera.StartCapture([](Image*, const void*) {}, nullptr);
  EXPECT_EQ(error.GetType(), PGRERROR_NOT_IMPLEMENTED);
  // The refusal must come before capture begins, or the camera would be left streaming with no
  // reader.
  EXPECT_EQ(fc2ControlIsCapturing(0), 0);
}

TEST_F(FlyCapture2Sim, ImagesReuseTheLibrarysBuffersOnceReleased) {
  fc2ControlSetFrameIntervalMs(1.0);
  Camera camera;
  ASSERT_EQ(connect(camera, 0).GetType(), PGRERROR_OK);
  smallRegion(camera);
  ASSERT_EQ(camera.StartCapture().GetType(), PGRERROR_OK);
  // Only the address is kept for comparison. The data behind it is not read once the image is
  // gone.
  const unsigned char* first = nullptr;
  {
    Image image;
    ASSERT_EQ(camera.RetrieveBuffer(&image).GetType(), PGRERROR_OK);
    first = image.GetData();
  }
  Image again;
  ASSERT_EQ(camera.RetrieveBuffer(&again).GetType(), PGRERROR_OK);
  // The first image's destructor gave its buffer back, so the next frame lands at the same
  // address.
  EXPECT_EQ(again.GetData(), first);
  Image held;
  ASSERT_EQ(camera.RetrieveBuffer(&held).GetType(), PGRERROR_OK);
  // again is still alive here, so its buffer is in use and the new frame needs another.
  EXPECT_NE(held.GetData(), again.GetData()) << "a buffer still held is not handed out twice";
}

TEST_F(FlyCapture2Sim, PacketSizesAreCheckedAgainstTheBusAndThePercentFormUsesWholeUnits) {
  // The returned index is used to connect, so the test does not depend on how many cameras exist
  // after a reset.
  const int32_t flea =
      fc2ControlAddCamera("Flea3 FL3-FW-03S1M", INTERFACE_IEEE1394, 648, 488, 0, BUSSPEED_S400, 1u);
  Camera camera;
  ASSERT_EQ(connect(camera, static_cast<unsigned int>(flea)).GetType(), PGRERROR_OK);
  Format7ImageSettings settings;
  settings.width = 640;
  settings.height = 480;
  settings.pixelFormat = PIXEL_FORMAT_MONO8;
  bool valid = false;
  Format7PacketInfo packets;
  ASSERT_EQ(camera.ValidateFormat7Settings(&settings, &valid, &packets).GetType(), PGRERROR_OK);
  EXPECT_TRUE(valid);
  EXPECT_EQ(packets.maxBytesPerPacket, 4096u) << "S400";
  EXPECT_EQ(packets.unitBytesPerPacket, 4u);
  EXPECT_EQ(packets.recommendedBytesPerPacket, 2308u) << "60 frames a second";
  // 4100 is a multiple of the unit of 4 but above the maximum of 4096. The next size, 1002, is
  // below the maximum but not a multiple of 4.
  EXPECT_EQ(camera.SetFormat7Configuration(&settings, 4100u).GetType(), PGRERROR_INVALID_PACKET_SIZE);
  EXPECT_EQ(camera.SetFormat7Configuration(&settings, 1002u).GetType(), PGRERROR_INVALID_PACKET_SIZE);
  // 33.3 percent of 4096 is about 1363.97, which holds 340 whole units of 4, so the packet becomes
  // 1360 bytes.
  ASSERT_EQ(camera.SetFormat7Configuration(&settings, 33.3f).GetType(), PGRERROR_OK);
  Format7ImageSettings read;
  unsigned int packet = 0;
  float percent = 0.0f;
  ASSERT_EQ(camera.GetFormat7Configuration(&read, &packet, &percent).GetType(), PGRERROR_OK);
  EXPECT_EQ(packet, 1360u);
  EXPECT_EQ(read.width, 640u);
}

TEST_F(FlyCapture2Sim, InjectedFailuresCarryTheirCauseAndLeaveOutputsAlone) {
  // Skips one call and then fails one, so of the three calls below only the second fails.
  fc2ControlFailCall("GetNumOfCameras", PGRERROR_FAILED, 1, 1);
  BusManager busManager;
  unsigned int count = 99;
  EXPECT_EQ(busManager.GetNumOfCameras(&count).GetType(), PGRERROR_OK) << "one call skipped";
  EXPECT_EQ(count, 3u);
  // Set back to a value the library would not report, so a write by the failing call would show.
  count = 99;
  const Error error = busManager.GetNumOfCameras(&count);
  EXPECT_EQ(error.GetType(), PGRERROR_FAILED);
  EXPECT_EQ(count, 99u);
  EXPECT_STREQ(error.GetCause().GetDescription(), "injected failure of GetNumOfCameras");
  EXPECT_EQ(busManager.GetNumOfCameras(&count).GetType(), PGRERROR_OK) << "count 1: once only";
  // Entry 1 is the second call, since the skipped one was recorded as entry 0.
  EXPECT_EQ(fc2ControlJournalStatus(1), PGRERROR_FAILED);
  // An error without a cause still answers GetCause, with an OK error, so callers can ask without
  // checking first.
  EXPECT_EQ(Error().GetCause().GetType(), PGRERROR_OK);
}

}  // namespace
