// Wendrith's native methods: the host class Wendrith on top of the ArenaC operations.
#include "qx_brennovar_tessaly_Wendrith.h"  // first: a wrong name or signature fails the build

#include <cmath>
#include <cstring>

#include "arenac.h"
#include "frame_array.h"
#include "plugin_log.h"
#include "plugin_number.h"
#include "plugin_text.h"
#include "wendrith_camera.h"

namespace {

// The camera count that libNumberCams logged last; the binning last asked for (for its log line).
int32_t lastCameraCount = 0;
// Holds 1 after a request for binning 2 and 0 after any other value that gets past libSetBinning's
// unchanged check. The camera's real state is read back through ArenaGetROIFormat, not from here.
int32_t binningOn = 0;

// Size of the camera list's text, terminator included.
constexpr size_t kCameraListBytes = 1024;

// Stops a running stream before a change; true when it must be started again afterwards.
bool pauseStream() {
  if (arenaCamera.streaming != 1) return false;
  giveBackHeldBuffer(&arenaCamera);
  if (acDeviceStopStream(arenaCamera.device) == AC_ERR_SUCCESS) {
    arenaCamera.streaming = 0;
    forgetHeldBuffer();
  }
  return true;
}

// False when the stream that was stopped could not start again: frames then fail until the host
// starts acquisition, so the change must say so.
bool resumeStream(JNIEnv* env, jobject obj, bool restart) {
  return !restart || ArenaStartAcquisition(env, obj, &arenaCamera) == AC_ERR_SUCCESS;
}

// Value, minimum and maximum of a property as the host sees them (scaled); 0 or a status.
int32_t getArenaProperty(JNIEnv* env, jobject obj, jint id, double* value, double* minimum, double* maximum) {
  // The factors in these cases must stay the inverse of the divisors in libSetValue: 100 for gain
  // and gamma, 10 for black level, none for exposure. A gain of 2.5 is shown as 250, and 250 is
  // set as 2.5.
  switch (id) {
    case 0:
      *value = arenaCamera.gain * 100.0;
      *minimum = arenaCamera.gainMin * 100.0;
      *maximum = arenaCamera.gainMax * 100.0;
      return AC_ERR_SUCCESS;
    // Exposure crosses in the record's own unit; a value too large for a Java int is capped later
    // by toJavaInt.
    case 1:
      *value = arenaCamera.exposure;
      *minimum = arenaCamera.exposureMin;
      *maximum = arenaCamera.exposureMax;
      return AC_ERR_SUCCESS;
    case 2:
      *value = arenaCamera.gamma * 100.0;
      *minimum = arenaCamera.gammaMin * 100.0;
      *maximum = arenaCamera.gammaMax * 100.0;
      return AC_ERR_SUCCESS;
    case 3:
    case 4:
      // Accepted, with nothing behind them: the camera keeps no colour balance.
      *value = 0.0;
      *minimum = 0.0;
      *maximum = 0.0;
      return AC_ERR_SUCCESS;
    // The black level is not taken from the record but read through the device's node map on each
    // call, so unlike the cases above this one can fail.
    case 5: {
      acNodeMap nodeMap = nullptr;
      int32_t status = deviceNodeMap(&arenaCamera, &nodeMap);
      if (status != AC_ERR_SUCCESS) return status;
      status = ArenaGetBlackLevel(value, minimum, maximum, nodeMap);
      *value *= 10.0;
      *minimum *= 10.0;
      *maximum *= 10.0;
      // The three outputs are scaled even after a failed read; propertyPart ignores them unless
      // the status is AC_ERR_SUCCESS.
      return status;
    }
    // An unknown id produces two log lines: this one, then the one from propertyPart that names
    // the native method.
    default:
      logFormatted(env, obj, "getArenaProperty: No values for property: %d", static_cast<int>(id));
      return kStatusNotImplemented;
  }
}

// Picks one of the three numbers that getArenaProperty fills together, so that libGetValue,
// libGetMin and libGetMax can share one body.
enum class Part { Value, Minimum, Maximum };

// method: the native method's name, which starts its line when there is no value.
jint propertyPart(JNIEnv* env, jobject obj, jint id, Part part, const char* method) {
  double value = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  if (getArenaProperty(env, obj, id, &value, &minimum, &maximum) != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "%s: No value for property: %d", method, static_cast<int>(id));
    return 0;
  }
  return truncateToJavaInt(part == Part::Value ? value : part == Part::Minimum ? minimum : maximum);
}

// libPulseGuide and libShowDialog share this body: the camera has no guide port to drive.
void doNothing() {}

// True when the open camera's frame rate gives a frame period longer than the wait for a frame of
// its exposure: every frame would then fail until the host wrote an exposure.
bool openedFramesOutlastTheWait() {
  if (!(arenaCamera.exposure > 0.0)) return false;
  acNodeMap nodeMap = nullptr;
  acNode rateNode = nullptr;
  double rate = 0.0;
  if (deviceNodeMap(&arenaCamera, &nodeMap) != AC_ERR_SUCCESS ||
      acNodeMapGetNode(nodeMap, "AcquisitionFrameRate", &rateNode) != AC_ERR_SUCCESS ||
      acFloatGetValue(rateNode, &rate) != AC_ERR_SUCCESS)
    return false;
  return framesOutlastTheWait(rate, arenaCamera.exposure);
}

// An exposure that the open could not read is read at the next start or frame request: the frame
// wait follows it, and the half second of an unknown exposure would time out every frame of a long
// one. The frame rate is then fitted to it as the open does, best before the stream starts.
void readUnknownExposure(JNIEnv* env, jobject obj) {
  if (arenaCamera.exposure > 0.0 || arenaCamera.device == nullptr) return;
  ArenaGetExposure(env, obj, &arenaCamera);
  if (openedFramesOutlastTheWait()) ArenaSetExposure(env, obj, &arenaCamera, arenaCamera.exposure);
}

// Serves libGetCameraModel and libGetCameraUniqueID alike, so two cameras of the same model report
// the same id.
jstring cameraModel(JNIEnv* env) {
  return newCheckedJavaString(env, arenaCamera.modelText);
}

}  // namespace

extern "C" {

// Camera list and opening.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libCheckLink(JNIEnv* env, jobject obj) {
  // The result is inverted against a count: 0 means at least one camera was found, 1 means the
  // count was zero or below.
  return ArenaGetNumOfConnectedCameras(env, obj) > 0 ? 0 : 1;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libNumberCams(JNIEnv* env, jobject obj) {
  const int32_t count = ArenaGetNumOfConnectedCameras(env, obj);
  // Logging on a change alone keeps a host that polls from filling the log. As lastCameraCount
  // starts at 0, a first call that finds no camera logs nothing.
  if (count != lastCameraCount) {
    logFormatted(env, obj, "Number of cameras is %d", count);
    lastCameraCount = count;
  }
  return count;
}

// Joins the model names with "!!" in the order of their indexes, so cameras A and B give "A!!B".
// With no camera the text is empty.
JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Wendrith_libCamNames(JNIEnv* env, jobject obj) {
  char names[kCameraListBytes];
  names[0] = '\0';
  size_t used = 0;
  // A scratch record, so that listing the cameras does not overwrite arenaCamera, which describes
  // the open one.
  ArenaCameraState camera{};
  const int32_t count = ArenaGetNumOfConnectedCameras(env, obj);
  for (int32_t i = 0; i < count; ++i) {
    // A camera whose texts cannot be read keeps its place in the list under an empty name, so
    // that every later name still stands at the index libInitCam opens.
    std::memset(camera.vendorText, 0, sizeof camera.vendorText);
    // Without the clearing, a failed read would leave the previous camera's model here and list it
    // a second time.
    std::memset(camera.modelText, 0, sizeof camera.modelText);
    camera.cameraIndex = i;
    ArenaGetCameraInfo(env, obj, &camera);
    const size_t model = std::strlen(camera.modelText);
    // The 3 covers the two separator bytes and the terminator, and is counted for the first name
    // too. With used at 1000, a model of 20 bytes gives 1023 and fits; one of 21 bytes gives 1024
    // and ends the list.
    if (used + model + 3 >= kCameraListBytes) {
      logFormatted(env, obj, "Reached max length of camera name buffer");
      break;
    }
    // The test is on the index and not on used, so that an empty first name still gets its
    // separator: an unreadable camera followed by B gives "!!B".
    if (i > 0) {
      std::memcpy(names + used, "!!", 2);
      used += 2;
    }
    std::memcpy(names + used, camera.modelText, model);
    used += model;
    // Terminating after each name keeps the text valid if the next round breaks off.
    names[used] = '\0';
  }
  return newCheckedJavaString(env, names);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libInitCam(JNIEnv* env, jobject obj, jint index) {
  logFormatted(env, obj, "libInitCam %d", static_cast<int>(index));
  // The new camera's values are gathered aside: until its open has succeeded, the record goes on
  // describing the camera that is open, its texts, exposure and frame wait included. They start
  // from nothing, so that what the new camera cannot report reads as unknown, not as the earlier
  // camera's; only the device (ended by the open, or kept when it will not go) and the stream
  // state carry over, taken after the information read, which lets go of a lost system's device.
  ArenaCameraState opened{};
  opened.cameraIndex = index;
  if (ArenaGetCameraInfo(env, obj, &opened) != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "could not pull camera info for camera %d", static_cast<int>(index));
    return kFailure;
  }
  opened.device = arenaCamera.device;
  opened.streaming = arenaCamera.streaming;
  const int32_t status = ArenaOpenCamera(env, obj, &opened);
  if (status != AC_ERR_SUCCESS) {
    // The earlier device is gone already, or, when it would not go, still open and the record's.
    arenaCamera.device = opened.device;
    arenaCamera.streaming = opened.streaming;
    logFormatted(env, obj, "could not Open camera");
    return kFailure;
  }
  const ArenaCameraState earlier = arenaCamera;
  arenaCamera = opened;
  ArenaSetBinning(&arenaCamera, 0);
  int64_t width = 0;
  int64_t height = 0;
  int64_t x = 0;
  int64_t y = 0;
  int32_t binningStatus = -1;
  if (ArenaGetROIFormat(env, obj, &arenaCamera, &width, &height, &x, &y, &binningStatus) != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "libInitCam: Error fetching existing ROI");
    // The host takes the camera for not opened: it is let go, as when it cannot be created. One
    // that will not go stays the record's, so that the next open or the close ends it.
    if (closeArenaDevice(&arenaCamera) == AC_ERR_SUCCESS) {
      arenaCamera = earlier;
      arenaCamera.device = nullptr;
      arenaCamera.streaming = 0;
    }
    return kFailure;
  }
  logFormatted(env, obj, "Camera ROI @ (%d,%d) size %d x %d", static_cast<int>(x), static_cast<int>(y),
               static_cast<int>(width), static_cast<int>(height));
  logFormatted(env, obj, "Current max Width and Height: %d x %d", static_cast<int>(arenaCamera.widthMax),
               static_cast<int>(arenaCamera.heightMax));
  logFormatted(env, obj, "Sensor Width and Height: %d x %d", static_cast<int>(arenaCamera.sensorWidth),
               static_cast<int>(arenaCamera.sensorHeight));
  logFormatted(env, obj, "Bayer pattern None %d", 4);
  arenaCamera.isColor = 0;
  arenaCamera.bayerPattern = 4;
  if (ArenaMeasureExposureInterval(env, obj, &arenaCamera) != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaMeasureExposureInterval failed: %s", arenaErrorText());
  }
  if (openedFramesOutlastTheWait()) ArenaSetExposure(env, obj, &arenaCamera, arenaCamera.exposure);
  return kSuccess;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Wendrith_libCloseCam(JNIEnv* env, jobject obj) {
  logFormatted(env, obj, "libCloseCamera:");
  closeArenaDevice(&arenaCamera);
  // A system that will not close stays ours, and so does a device that would not go with it: the
  // next open or close ends them, instead of a second system beside one that holds the camera.
  if (closeArenaSystem() != AC_ERR_SUCCESS) return;
  arenaCamera.device = nullptr;  // a device that would not go closed with its system
  forgetHeldBuffer();
}

// Acquisition.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libStartAcquisition(JNIEnv* env, jobject obj) {
  logFormatted(env, obj, "libStartAcquisition:");
  readUnknownExposure(env, obj);
  return ArenaStartAcquisition(env, obj, &arenaCamera) == AC_ERR_SUCCESS ? kSuccess : kFailure;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libStopAcquisition(JNIEnv* env, jobject obj) {
  // The stream keeps running: its buffers serve the next frame request.
  logFormatted(env, obj, "libStopAcquisition:");
  // As streaming stays 1, a following libStartAcquisition returns at once without asking the SDK
  // for new buffers.
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libAcquireSingleFrame(JNIEnv* env, jobject obj,
                                                                                jobject, jbyteArray array,
                                                                                jint,
                                                                                jboolean useArrayElements) {
  readUnknownExposure(env, obj);  // before the pin
  PinnedFrameArray frame(env, obj, array, PinnedFrameArray::PinFailureLog::Formatted);
  const bool elements = useArrayElements != JNI_FALSE || arenaCamera.exposure > 1e9;
  jbyte* bytes = frame.pin(elements);
  if (bytes == nullptr) return kFailure;
  const int32_t status = ArenaGetVideoData(&arenaCamera, reinterpret_cast<uint8_t*>(bytes), frame.length(),
                                           frameTimeoutMs(arenaCamera.exposure), frame.log());
  frame.release();  // and only then the lines that arose while pinned
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "image capture failed with code: %d", status);
    return kFailure;
  }
  return kSuccess;
}

// Lost frames are not counted, so the answer is a constant.
JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetLostFrames(JNIEnv*, jobject) {
  return 0;
}

// Region, binning and sample depth.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libSetClip(JNIEnv* env, jobject obj, jint x, jint y,
                                                                     jint width, jint height,
                                                                     jboolean mode7) {
  const int32_t m = mode7 != JNI_FALSE ? 1 : 0;
  logFormatted(env, obj, "libSetClip: mode7=%d", m);
  int64_t curWidth = 0;
  int64_t curHeight = 0;
  int64_t curX = 0;
  int64_t curY = 0;
  int32_t binningStatus = -1;
  // A region that cannot be read counts as different from any request.
  const bool known = ArenaGetROIFormat(env, obj, &arenaCamera, &curWidth, &curHeight, &curX, &curY,
                                       &binningStatus) == AC_ERR_SUCCESS;
  const bool regionChanged = !known || width != curWidth || height != curHeight || x != curX || y != curY;
  bool restart = false;
  // A refused step ends the change, and what the steps before it wrote is put back: the camera
  // keeps the pixel format and region in force, and the record's mode7 stays that of the camera.
  bool refused = false;
  const int32_t keptMode7 = arenaCamera.mode7;
  ImageFormatBackup keptFormat{};
  bool formatChanged = false;
  const bool unchanged = !regionChanged && m == arenaCamera.mode7;
  if (!(arenaCamera.streaming == 1 && unchanged)) {
    restart = pauseStream();
    if (m != arenaCamera.mode7) {
      int32_t imageType = -1;
      if (ArenaGetImageFormat(env, obj, &arenaCamera, &imageType) != AC_ERR_SUCCESS) {
        logFormatted(env, obj, "libSetClip: could not get current image format");
        refused = true;
      } else {
        keepImageFormat(&arenaCamera, &keptFormat);
        arenaCamera.mode7 = m;
        if (ArenaSetImageFormat(env, obj, &arenaCamera, imageType) != AC_ERR_SUCCESS) {
          // "get set" is the system's own wording of this line.
          logFormatted(env, obj, "libSetClip: could not get set image format");
          arenaCamera.mode7 = keptMode7;
          refused = true;
        } else {
          logFormatted(env, obj, "libSetClip: Set image format to %d, mode7=%d", imageType, m);
          formatChanged = true;
        }
      }
    }
  }
  logFormatted(env, obj, "Current ROI (%d,%d,%d,%d)", static_cast<int>(curX), static_cast<int>(curY),
               static_cast<int>(curWidth), static_cast<int>(curHeight));
  if (regionChanged && !refused) {
    const int32_t status = ArenaSetROIFormat(env, obj, &arenaCamera, width, height, x, y);
    if (status != AC_ERR_SUCCESS) {
      logFormatted(env, obj, "could not set clip %d", status);
      refused = true;
      if (formatChanged) {
        restoreImageFormat(&arenaCamera, keptFormat);
        arenaCamera.mode7 = keptMode7;
      }
    } else {
      logFormatted(env, obj, "Set new ROI: (%d,%d,%d,%d)", static_cast<int>(x), static_cast<int>(y),
                   static_cast<int>(width), static_cast<int>(height));
    }
  }
  if (arenaCamera.exposure > 0.0) ArenaSetExposure(env, obj, &arenaCamera, arenaCamera.exposure);
  logFormatted(env, obj, "libSetClip: Reset exp to %lf", arenaCamera.exposure);
  if (!resumeStream(env, obj, restart)) refused = true;
  return refused ? kFailure : kSuccess;
}

// Asks the camera on each call and gives 0 when the region cannot be read. The other values are
// fetched because ArenaGetROIFormat delivers them together.
JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetWidth(JNIEnv* env, jobject obj) {
  int64_t width = 0, height = 0, x = 0, y = 0;
  int32_t binningStatus = -1;
  if (ArenaGetROIFormat(env, obj, &arenaCamera, &width, &height, &x, &y, &binningStatus) != AC_ERR_SUCCESS)
    return 0;
  return static_cast<jint>(width);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetHeight(JNIEnv* env, jobject obj) {
  int64_t width = 0, height = 0, x = 0, y = 0;
  int32_t binningStatus = -1;
  if (ArenaGetROIFormat(env, obj, &arenaCamera, &width, &height, &x, &y, &binningStatus) != AC_ERR_SUCCESS)
    return 0;
  return static_cast<jint>(height);
}

// Answered from the record without a device call, unlike libGetWidth.
JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetMaxWidth(JNIEnv*, jobject) {
  return static_cast<jint>(arenaCamera.widthMax);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetMaxHeight(JNIEnv*, jobject) {
  return static_cast<jint>(arenaCamera.heightMax);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libSetBinning(JNIEnv* env, jobject obj,
                                                                        jint binning) {
  logFormatted(env, obj, "libSetBinning(%d)", static_cast<int>(binning));
  int64_t width = 0, height = 0, x = 0, y = 0;
  int32_t binningStatus = -1;
  const bool known =
      ArenaGetROIFormat(env, obj, &arenaCamera, &width, &height, &x, &y, &binningStatus) == AC_ERR_SUCCESS;
  if ((binningStatus == 0 && binning == 1) || (binningStatus == 1 && binning == 2)) {
    logFormatted(env, obj, "libSetBinning: Binning unchanged (%d)", static_cast<int>(binning));
    return kSuccess;
  }
  const bool restart = pauseStream();
  binningOn = binning == 2 ? 1 : 0;
  bool refused = false;
  if (ArenaSetBinning(&arenaCamera, binningOn) != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "Error setting binning: %d", binningOn);
    refused = true;
    // The binning is back; the region that the camera fitted to the other binning goes back too.
    if (known) restoreRegion(&arenaCamera, width, height, x, y);
  }
  if (!resumeStream(env, obj, restart)) refused = true;
  return refused ? kFailure : kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetMaxBinning(JNIEnv* env, jobject obj) {
  logFormatted(env, obj, "libGetMaxBinning: %d", 2);
  return 2;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libSetVideoMode(JNIEnv* env, jobject obj,
                                                                          jint mode) {
  logFormatted(env, obj, "libSetVideoMode(%d)", static_cast<int>(mode));
  int32_t wanted = 0;
  if (mode == 2) {
    wanted = kImageMono16;
  } else if (mode == 0) {
    wanted = kImageMono8;
  } else {
    return kSuccess;
  }
  int32_t current = -1;
  if (ArenaGetImageFormat(env, obj, &arenaCamera, &current) != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "Failed to Get Image Format");
    current = -1;  // counts as different from what is wanted
  }
  if (current == wanted) return kSuccess;
  const bool restart = pauseStream();
  bool refused = false;
  if (ArenaSetImageFormat(env, obj, &arenaCamera, wanted) != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "asking for type %d failed", wanted);
    logFormatted(env, obj, "could not set video mode: %d", static_cast<int>(mode));
    refused = true;
  }
  if (arenaCamera.exposure > 0.0) ArenaSetExposure(env, obj, &arenaCamera, arenaCamera.exposure);
  // The system's own text for this line, although it names libSetClip.
  logFormatted(env, obj, "libSetClip: Reset exp to %lf", arenaCamera.exposure);
  if (!resumeStream(env, obj, restart)) refused = true;
  return refused ? kFailure : kSuccess;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Wendrith_libIsColorCam(JNIEnv*, jobject) {
  return arenaCamera.isColor == 1 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libBayerPattern(JNIEnv*, jobject) {
  return arenaCamera.bayerPattern;
}

// Properties by PropertyId.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Wendrith_libIsAvailable(JNIEnv*, jobject, jint id) {
  return id >= 0 && id <= 6 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetValue(JNIEnv* env, jobject obj, jint id) {
  return propertyPart(env, obj, id, Part::Value, "libGetValue");
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetMin(JNIEnv* env, jobject obj, jint id) {
  return propertyPart(env, obj, id, Part::Minimum, "libGetMin");
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetMax(JNIEnv* env, jobject obj, jint id) {
  return propertyPart(env, obj, id, Part::Maximum, "libGetMax");
}

// Undoes the host's scaling and passes the value to the matching setter: 15 for id 5 becomes a
// black level of 1.5. The setter's status is reduced to kSuccess or kFailure.
JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Wendrith_libSetValue(JNIEnv* env, jobject obj, jint id,
                                                                      jint value) {
  int32_t status = AC_ERR_SUCCESS;
  switch (id) {
    case 0:
      status = ArenaSetGain(env, obj, value / 100.0);
      break;
    case 1:
      status = ArenaSetExposure(env, obj, &arenaCamera, static_cast<double>(value));
      if (status != AC_ERR_SUCCESS) logFormatted(env, obj, "Exposure set failed\n");
      break;
    case 2:
      // Zero and negative values are replaced by 1.0, which leaves the curve linear: 50 gives 0.5,
      // 0 gives 1.0.
      status = ArenaSetGamma(env, obj, &arenaCamera, value > 0 ? value / 100.0 : 1.0);
      break;
    // Reported as success without effect, in keeping with the zeros getArenaProperty gives for
    // these ids.
    case 3:
    case 4:
      return kSuccess;
    case 5: {
      acNodeMap nodeMap = nullptr;
      status = deviceNodeMap(&arenaCamera, &nodeMap);
      // Skipped when the node map could not be had; that status then reaches the common failure
      // line below.
      if (status == AC_ERR_SUCCESS) status = ArenaSetBlackLevel(env, obj, value / 10.0, nodeMap);
      break;
    }
    default:
      logFormatted(env, obj, "libSetValue: unknown property type %d", static_cast<int>(id));
      return kFailure;
  }
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "libSetValue: cannot set property %d", static_cast<int>(id));
    return kFailure;
  }
  return kSuccess;
}

// Camera texts.

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetCameraVendor(JNIEnv* env, jobject) {
  return newCheckedJavaString(env, arenaCamera.vendorText);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetCameraModel(JNIEnv* env, jobject) {
  return cameraModel(env);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetCameraUniqueID(JNIEnv* env, jobject) {
  return cameraModel(env);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetCameraFirmwareVersion(JNIEnv* env,
                                                                                         jobject) {
  return newCheckedJavaString(env, arenaCamera.firmwareText);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetErrorDesc(JNIEnv* env, jobject) {
  return newJavaString(env, "");
}

// Sensor data.

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetTemp(JNIEnv*, jobject) {
  acNodeMap nodeMap = nullptr;
  // Each of the three steps gives 0.0 on failure without a log line, so 0.0 can mean no reading as
  // well as zero degrees.
  if (deviceNodeMap(&arenaCamera, &nodeMap) != AC_ERR_SUCCESS) return 0.0f;
  acNode node = nullptr;
  // DeviceTemperature is the GenICam standard name of this feature; a camera without it ends here.
  if (acNodeMapGetNode(nodeMap, "DeviceTemperature", &node) != AC_ERR_SUCCESS) return 0.0f;
  double celsius = 0.0;
  if (acFloatGetValue(node, &celsius) != AC_ERR_SUCCESS) return 0.0f;
  return static_cast<jfloat>(celsius);
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetPixelSize(JNIEnv*, jobject) {
  return static_cast<jfloat>(arenaCamera.pixelSize);
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Wendrith_libGetElectronsPerADU(JNIEnv*, jobject) {
  return arenaCamera.electronsPerADU;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Wendrith_libIsUSB3(JNIEnv*, jobject) {
  return arenaCamera.isUSB3 == 1 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Wendrith_libIsUSB3Camera(JNIEnv*, jobject) {
  return arenaCamera.isUSB3Camera == 1 ? JNI_TRUE : JNI_FALSE;
}

// The function must exist even though it has no effect: calling a native method without its symbol
// throws UnsatisfiedLinkError in Java.
JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Wendrith_libPulseGuide(JNIEnv*, jobject, jint, jint) {
  doNothing();
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Wendrith_libShowDialog(JNIEnv*, jobject) {
  doNothing();
}

}  // extern "C"
