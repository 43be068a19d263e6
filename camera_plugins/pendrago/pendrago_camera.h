// Pendrago's module state and the camera operations its native methods share.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FlyCapture2.h"
#include "plugin_text.h"

// Process-wide, as the host expects: one camera at a time, whichever Java object calls.
struct PendragoState {
  std::unique_ptr<FlyCapture2::CameraBase> currentCamera;  // a GigECamera or a Camera
  bool isGigE = false;
  FlyCapture2::CameraInfo cameraInfo;
  int32_t requestedMode = 0;
  bool binningEnabled = false;  // mode 1 in use, as the last open or binning change set it
  bool sickModeEnabled = true;
  bool longExposure = false;
  int32_t packetSizeMode = 100;
  FlyCapture2::Format7Info format7Info;
  FlyCapture2::Format7ImageSettings format7Settings;
  FlyCapture2::Format7PacketInfo format7PacketInfo;
  FlyCapture2::GigEImageSettingsInfo gigEImageSettingsInfo;
  FlyCapture2::GigEImageSettings gigEImageSettings;
  FlyCapture2::FC2Config cameraConfig;
  bool capturing = false;
  // A trial capture of the packet-size search that the camera would not stop: it runs, but is not
  // the host's until the host's start takes it over.
  bool trialCaptureRunning = false;
  FlyCapture2::Error lastError;

  // Acquisition, trigger and register features.
  uint32_t lostFrames = 0;
  bool triggerEnabled = false;
  int32_t triggerDelayMs = 1000;
  FlyCapture2::TriggerMode triggerSettings;
  bool registerFeature13 = false;
  bool registerFeature14 = false;
  bool registerFeature15 = false;
};

extern PendragoState pendrago;

// Result codes of the native methods.
constexpr jint kSuccess = 0;
constexpr jint kCameraRefused = 1;  // no camera found, or it refused to be reached, identified or switched
constexpr jint kFailure = 3;

// Copies a call's Error into lastError and tells whether it failed.
bool recordFailed(const FlyCapture2::Error& error);
// Tells whether a call failed; lastError stays as it is.
bool failed(const FlyCapture2::Error& error);

// currentCamera as a GigECamera or as a Camera; null when it is none, or of the other class.
FlyCapture2::GigECamera* getGigECam();
FlyCapture2::Camera* getCam();

// 1, 7 and 8 stay; every other value selects mode 0.
FlyCapture2::Mode mapMode(int32_t mode);

// The sick Flea3: its model with the sick mode on.
bool isSickFlea3();

// The 8-bit and 16-bit pixel formats of the current camera's kind.
FlyCapture2::PixelFormat eightBitFormat();
FlyCapture2::PixelFormat sixteenBitFormat();

// A frame request waits the camera's grab time-out (cameraConfig, as last read), and a wait
// without end, or of hours, would hold the host's thread: one that is infinite or beyond
// kLongestGrabTimeoutMs (well beyond the longest exposure) is set to it. True when the time-out
// is bounded; a refusal is recorded when asked.
constexpr int kLongestGrabTimeoutMs = 60000;
bool grabTimeoutBounded();
bool boundGrabTimeout(FlyCapture2::CameraBase* camera, bool record);

// Capture start and stop, recorded; 0 or 3.
jint startCapture();
jint stopCapture();

// Property records by type, the first recorded.
FlyCapture2::PropertyInfo fetchPropertyInfoByType(FlyCapture2::PropertyType type);
FlyCapture2::Property fetchPropertyByType(FlyCapture2::PropertyType type);

// Writes a property record as the camera gave it, changed where asked; not recorded. False,
// without a camera call, for a record the camera did not give: written back, its defaults would
// clear the property's other value and switch it off and out of auto.
bool writeProperty(const FlyCapture2::Property& property);

// The property type behind a PropertyId; false for an id below 0, which names none.
bool propertyTypeOf(jint id, FlyCapture2::PropertyType* type);

// Format7: validation (recorded; refreshes format7PacketInfo) and the packet size to apply.
bool validateFormat7(const FlyCapture2::Format7ImageSettings& settings);
unsigned int packetSize();
// The Format7 configuration that the camera has, with its packet size; not recorded. False, with
// both left as they were, when it cannot say.
bool readFormat7Configuration(FlyCapture2::Format7ImageSettings* settings, unsigned int* packetSize);
// The packet size of the Format7 configuration in use, as the library reports it; 0 when it
// cannot say. Not recorded.
unsigned int currentPacketSize();

// The image settings in use applied to the camera (GigE settings, or Format7 settings with
// packetSize()); not recorded. False when the library refused them or there is no camera.
bool applyImageSettings();

// Releases currentCamera, whose capture ends with it, and makes a new unconnected object of the
// class that isGigE names the current camera, with every figure of the camera unknown.
FlyCapture2::CameraBase* newCurrentCamera();

// The register features that the host switched on, switched on in the camera just opened; a
// feature it refuses reads as off.
void sendRegisterFeatures();

// The camera-name look-up of one index: a new disconnected currentCamera with its cameraInfo.
// 0, or 1 when a step failed.
jint getCameraInfo(unsigned int index);

// The camera list: each answering camera's model name followed by "!!", within capacity - 1
// characters; a name that does not fit whole with its separator is left out. False, with an
// empty text, when the cameras cannot be counted.
bool buildCameraNameList(char* text, size_t capacity);

// A Java string of a text of the SDK, checked first (at most sourceBytes bytes of it are read).
jstring sdkString(JNIEnv* env, const char* text, size_t sourceBytes = static_cast<size_t>(-1));
