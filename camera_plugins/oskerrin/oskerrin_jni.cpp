// Oskerrin's native methods: the host class Oskerrin on top of the Spinnaker camera layer.
#include "qx_brennovar_tessaly_Oskerrin.h"  // first: a wrong name or signature fails the build

#include <cmath>
#include <cstring>
#include <iterator>

#include "frame_array.h"
#include "oskerrin_camera.h"
#include "plugin_log.h"
#include "plugin_number.h"
#include "plugin_text.h"

namespace {

// What most methods tell the host. The reason for a failure goes to the log, not into the return
// value.
constexpr jint kSuccess = 0;
constexpr jint kFailure = 3;

// Size of the camera list's text buffer, terminator included.
constexpr size_t kCameraNamesBytes = 1024;

// The one record shared by all methods here. libInitCam fills it and the later calls hand it to
// the camera layer, which checks it against the opened camera.
cameraRecord& record() {
  return oskerrin.camera;
}

// Whole milliseconds of an exposure in microseconds, truncated toward zero; a value below zero
// waits as for none, and one beyond the int range as for the longest.
int32_t exposureMsOf(double microseconds) {
  const double ms = microseconds / 1000.0;
  // Written as a negation so that a NaN also ends here. An exposure of 1500 microseconds gives 1,
  // one of 800 gives 0.
  if (!(ms > 0)) return 0;
  if (ms >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(ms);
}

// The frame wait of a camera's own exposure. The host reads and writes the exposure as an int of
// microseconds: a camera value beyond that range waits as for the longest exposure the host can
// ask, not for weeks with the array pinned.
int32_t waitMsOfCameraExposure(double microseconds) {
  return exposureMsOf(microseconds < 2147483647.0 ? microseconds : 2147483647.0);
}

// The PropertyIds that name a feature (kHostProperties).
bool hasFeature(jint id) {
  // The id is the index into kHostProperties. Callers test it before they index, since the host
  // can pass any int, negative ones included.
  return id >= 0 && id < static_cast<jint>(std::size(kHostProperties));
}

// Reads value, minimum and maximum of the feature of an internal code.
PGRStatus readProperty(JNIEnv* env, jobject obj, int32_t code, double* value, double* minimum,
                       double* maximum) {
  switch (code) {
    case PGR_GAIN:
      return PGRGetGain(env, obj, record(), value, minimum, maximum);
    case PGR_EXPOSURE:
      return PGRGetExposure(env, obj, record(), value, minimum, maximum);
    case PGR_BLACKLEVEL:
      return PGRGetBlackLevel(env, obj, record(), value, minimum, maximum);
    case PGR_GAMMA:
      return PGRGetGamma(env, obj, record(), value, minimum, maximum);
    // Red and blue share one reader; the code passed along tells it which ratio is meant.
    case PGR_WB_R:
    case PGR_WB_B:
      return PGRGetBalanceRatio(env, obj, record(), code, value, minimum, maximum);
    default:
      return PGR_FAILED;
  }
}

}  // namespace

extern "C" {

// Camera list.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libNumberCams(JNIEnv* env, jobject obj) {
  const int32_t count = PGRGetNumOfConnectedCameras(env, obj);
  // Logged on a change alone, so that a host asking again and again does not fill the log.
  if (count != oskerrin.lastLoggedCameraCount) {
    logFormatted(env, obj, "Number of cameras is %d", count);
    oskerrin.lastLoggedCameraCount = count;
  }
  return count;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libCheckLink(JNIEnv* env, jobject obj) {
  // Inverted sense: 0 means that at least one camera is connected, 1 that there is none. A
  // negative count is taken as none.
  return PGRGetNumOfConnectedCameras(env, obj) <= 0 ? 1 : 0;
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Oskerrin_libCamNames(JNIEnv* env, jobject obj) {
  char names[kCameraNamesBytes] = {};
  const int32_t count = PGRGetNumOfConnectedCameras(env, obj);
  // The information goes into a scratch record, so listing the cameras does not overwrite the
  // shared record of the one in use.
  cameraRecord scratch{};
  for (int32_t index = 0; index < count; ++index) {
    // A camera whose information cannot be read keeps its place in the list, so that the
    // positions of the names stay the indices that libInitCam takes.
    const char* model = "unknown";
    if (PGRGetCameraInfo(env, obj, scratch, static_cast<uint32_t>(index)) == PGR_OK)
      model = scratch.modelText;
    const size_t used = std::strlen(names);
    const size_t length = std::strlen(model);
    // The 3 covers the two separator characters and the terminator. With 1000 bytes used, a name
    // of 20 passes (1023) and one of 21 stops the list (1024). Stopping, rather than skipping to a
    // shorter name, keeps the positions equal to the camera indices.
    if (used + length + 3 >= kCameraNamesBytes) {
      logFormatted(env, obj, "Reached max length of camera name buffer");
      break;
    }
    // The separator is left out before the first name, so the text never begins with it.
    if (used > 0) std::strcat(names, "!!");
    std::strcat(names, model);
  }
  return newJavaString(env, names);
}

// Opening and closing.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libInitCam(JNIEnv* env, jobject obj, jint index) {
  logFormatted(env, obj, "libInitCam %d", static_cast<int32_t>(index));
  // The new camera's record is built aside and kept only when the whole open succeeded: a camera
  // that cannot be read leaves the held one as it was, and nothing of an earlier camera is
  // reported for it.
  const bool reopening = isOpenedCamera(record()) && record().cameraIndex == index &&
                         listedCameraIsOpened(static_cast<uint32_t>(index));
  cameraRecord cam = record();
  cam.sensorMaxWidth = 0;
  cam.sensorMaxHeight = 0;
  if (PGRGetCameraInfo(env, obj, cam, static_cast<uint32_t>(index)) != PGR_OK) {
    logFormatted(env, obj, "could not pull camera info");
    return kFailure;
  }
  // Gamma was switched on only on the camera already open: for any other camera, also one found at
  // the held camera's place in a new list, the probe read the held one, and the open switches gamma
  // off.
  if (!reopening) cam.gammaEnabled = 0;
  logFormatted(env, obj, "libInitCam: Init camera %d", cam.cameraIndex);
  if (PGROpenCamera(env, obj, cam) != PGR_OK) {
    logFormatted(env, obj, "could not init camera");
    return kFailure;
  }
  // From here a failure lets the new camera go again, so that the next open begins clean. One that
  // will not deinitialise stays held, unopened, so that the next open lets it go before another.
  const auto abandon = [env, obj]() {
    const Spinnaker::CameraPtr camera = oskerrin.openedCamera;
    letGoOfOpenedCamera(env, obj);
    if (camera != nullptr && camera->IsInitialized()) oskerrin.openedCamera = camera;
    oskerrin.openedIndex = -1;
    return kFailure;
  };
  PGRSetBinning(env, obj, cam, 0);
  int32_t width = 0, height = 0, offsetX = 0, offsetY = 0, binningStatus = 0, format = 0;
  if (PGRGetROIFormat(env, obj, cam, &width, &height, &offsetX, &offsetY, &binningStatus, &format) !=
      PGR_OK) {
    logFormatted(env, obj, "libInitCam: Error fetching existing ROI");
    return abandon();
  }
  logFormatted(env, obj, "libInitCam: Startup mode is %d", format);
  int32_t maxWidth = 0, maxHeight = 0;
  if (PGRGetMaxWidthAndHeight(env, obj, cam, &maxWidth, &maxHeight) != PGR_OK) {
    logFormatted(env, obj, "Could not get MaxWidthAndHeight");
    return abandon();
  }
  if (binningStatus == 0) {
    cam.sensorMaxWidth = maxWidth;
    cam.sensorMaxHeight = maxHeight;
  } else if (binningStatus == 1) {
    cam.sensorMaxWidth = maxWidth * 2;
    cam.sensorMaxHeight = maxHeight * 2;
  } else {
    logFormatted(env, obj, "libInitCam: Unsupported binning mode: %d", binningStatus);
  }
  logFormatted(env, obj, "Camera ROI @ (%d,%d) size %d x %d", offsetX, offsetY, width, height);
  logFormatted(env, obj, "Current max Width and Height: %d x %d", maxWidth, maxHeight);
  logFormatted(env, obj, "Sensor max Width and Height: %d x %d", cam.sensorMaxWidth, cam.sensorMaxHeight);
  int32_t pattern = BAYER_NONE;
  static const char* const kPatternText[4] = {"Bayer pattern RG", "Bayer pattern BG", "Bayer pattern GR",
                                              "Bayer pattern GB"};
  bool filterRefused = false;
  if (PGRGetBayerPattern(env, obj, cam, &pattern, &filterRefused) != PGR_OK) {
    // A colour camera whose filter read was refused would be opened as mono.
    if (filterRefused) return abandon();
    // No readable colour filter: the frames are taken as mono samples.
    pattern = BAYER_NONE;
  } else if (pattern >= BAYER_RG && pattern <= BAYER_GB) {
    logFormatted(env, obj, "%s", kPatternText[pattern]);
  } else {
    logFormatted(env, obj, "Bayer pattern None %d", pattern);
  }
  cam.isColor = pattern >= BAYER_RG && pattern <= BAYER_GB ? 1 : 0;
  cam.bayerPattern = pattern;
  if (cam.isColor) PGRDisableAutoWB(env, obj, cam);
  // The frame wait follows this camera's own exposure; one it cannot report now waits as at load
  // until a frame request or an exposure write learns it.
  double exposure = 0, minimum = 0, maximum = 0;
  const bool exposureKnown = PGRGetExposure(env, obj, cam, &exposure, &minimum, &maximum) == PGR_OK;
  const int32_t exposureMs = exposureKnown ? waitMsOfCameraExposure(exposure) : EXPOSURE_MS_AT_LOAD;
  record() = cam;
  oskerrin.pixelFormatIndex = format;
  // The binning the camera ended at, which may not be the 1x1 asked for.
  oskerrin.binningMode = binningStatus == 1 ? 1 : 0;
  oskerrin.frameWidth = width;
  oskerrin.frameHeight = height;
  oskerrin.exposureMs = exposureMs;
  oskerrin.exposureKnown = exposureKnown;
  return kSuccess;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Oskerrin_libCloseCam(JNIEnv* env, jobject obj) {
  logFormatted(env, obj, "libCloseCamera:");
  letGoOfUnreleasedCamera(env, obj);
  letGoOfUnopenedCamera(env, obj);
  PGRCloseCamera(env, obj);
  PGRReleaseSystem(env, obj);
}

// Region, binning and pixel format.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libSetClip(JNIEnv* env, jobject obj, jint x, jint y,
                                                                     jint width, jint height,
                                                                     jboolean mode7) {
  logFormatted(env, obj, "libSetClip:");
  int32_t w = 0, h = 0, ox = 0, oy = 0, binningStatus = 0, format = 0;
  if (PGRGetROIFormat(env, obj, record(), &w, &h, &ox, &oy, &binningStatus, &format) != PGR_OK) {
    logFormatted(env, obj, "libSetClip: Error fetching existing ROI");
    return kFailure;
  }
  logFormatted(env, obj, "existing ROI: (x,y)=(%d,%d), (w,h)=(%d,%d), bin=%d", ox, oy, w, h, binningStatus);
  logFormatted(env, obj, "new ROI: (x,y)=(%d,%d), (w,h)=(%d,%d), bin=%d", static_cast<int32_t>(x),
               static_cast<int32_t>(y), static_cast<int32_t>(width), static_cast<int32_t>(height),
               binningStatus);
  const PGRStatus status = PGRSetROIFormat(env, obj, record(), width, height, x, y, PIXEL_FORMAT_KEEP);
  if (status != PGR_OK) {
    // The camera is back at the region in force (or the frames tell that it is not).
    logFormatted(env, obj, "could not set clip %d", status);
    return kFailure;
  }
  oskerrin.frameWidth = width;
  oskerrin.frameHeight = height;
  if (oskerrin.binningMode == 0 && mode7) PGRSetMode7(env, obj, record());
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libSetBinning(JNIEnv* env, jobject obj,
                                                                        jint binning) {
  int32_t w = 0, h = 0, ox = 0, oy = 0, binningStatus = 0, format = 0;
  if (PGRGetROIFormat(env, obj, record(), &w, &h, &ox, &oy, &binningStatus, &format) == PGR_OK) {
    logFormatted(env, obj,
                 "libSetBinning: before binning change to %d ROI: (x,y)=(%d,%d), (w,h)=(%d,%d), bin=%d",
                 static_cast<int32_t>(binning), ox, oy, w, h, binningStatus);
  }
  // The mode follows the camera: a change it refused leaves the binning in force.
  const int32_t requested = binning == 2 ? 1 : 0;
  if (PGRSetBinning(env, obj, record(), requested) != PGR_OK) {
    logFormatted(env, obj, "Error setting binning: %d", requested);
    return kFailure;
  }
  oskerrin.binningMode = requested;
  // The camera fits the region to the new binning: the frames have that region from now on.
  oskerrin.frameWidth = 0;
  oskerrin.frameHeight = 0;
  if (PGRGetROIFormat(env, obj, record(), &w, &h, &ox, &oy, &binningStatus, &format) == PGR_OK) {
    logFormatted(env, obj, "after binning change ROI: (x,y)=(%d,%d), (w,h)=(%d,%d), bin=%d", ox, oy, w, h,
                 binningStatus);
    oskerrin.frameWidth = w;
    oskerrin.frameHeight = h;
  }
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetMaxBinning(JNIEnv* env, jobject obj) {
  // Fixed, in step with libSetBinning, which knows 1x1 and 2x2. A larger factor would need a new
  // code in PGRSetBinning and PGRGetBinning too.
  logFormatted(env, obj, "libGetMaxBinning: %d", 2);
  return 2;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetMaxWidth(JNIEnv* env, jobject obj) {
  // Computed from the record without asking the camera: a sensor 1920 wide gives 960 at 2x2. An
  // odd size loses its half pixel, so 1921 gives 960 as well.
  const int32_t width = oskerrin.binningMode == 1 ? record().sensorMaxWidth / 2 : record().sensorMaxWidth;
  if (width != oskerrin.lastLoggedMaxWidth) {
    logFormatted(env, obj, "Max width = %d", width);
    oskerrin.lastLoggedMaxWidth = width;
  }
  return width;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetMaxHeight(JNIEnv* env, jobject obj) {
  // Follows the same rule as the width, so both must use the same binning mode or the host would
  // get a region of the wrong shape.
  const int32_t height = oskerrin.binningMode == 1 ? record().sensorMaxHeight / 2 : record().sensorMaxHeight;
  if (height != oskerrin.lastLoggedMaxHeight) {
    logFormatted(env, obj, "Max height = %d", height);
    oskerrin.lastLoggedMaxHeight = height;
  }
  return height;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetWidth(JNIEnv* env, jobject obj) {
  int32_t w = 0, h = 0, ox = 0, oy = 0, binningStatus = 0, format = 0;
  if (PGRGetROIFormat(env, obj, record(), &w, &h, &ox, &oy, &binningStatus, &format) != PGR_OK) return 0;
  if (w != oskerrin.lastLoggedWidth) {
    logFormatted(env, obj, "libGetWidth: width=%d", w);
    oskerrin.lastLoggedWidth = w;
  }
  oskerrin.frameWidth = w;  // what the host was told is what the frames must have
  return w;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetHeight(JNIEnv* env, jobject obj) {
  int32_t w = 0, h = 0, ox = 0, oy = 0, binningStatus = 0, format = 0;
  if (PGRGetROIFormat(env, obj, record(), &w, &h, &ox, &oy, &binningStatus, &format) != PGR_OK) return 0;
  if (h != oskerrin.lastLoggedHeight) {
    logFormatted(env, obj, "libGetHeight: height=%d", h);
    oskerrin.lastLoggedHeight = h;
  }
  oskerrin.frameHeight = h;
  return h;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libSetVideoMode(JNIEnv* env, jobject obj,
                                                                          jint mode) {
  int32_t w = 0, h = 0, ox = 0, oy = 0, binningStatus = 0, format = 0;
  if (PGRGetROIFormat(env, obj, record(), &w, &h, &ox, &oy, &binningStatus, &format) != PGR_OK)
    return kFailure;
  logFormatted(env, obj, "old mode: (%d,%d) [%dx%d] mode=%d bin=%d", ox, oy, w, h, format, binningStatus);
  // The camera already at the mode asked for: the frames have its format from now on, also when
  // an earlier refused change left it there without the plug-in knowing.
  const auto alreadyInForce = [format]() {
    oskerrin.pixelFormatIndex = format;
    return kSuccess;
  };
  int32_t target = format;
  const cameraRecord& cam = record();
  if (cam.isColor && cam.bayerPattern != BAYER_NONE) {
    const int32_t wide = mode == 2 ? 1 : 0;
    switch (cam.bayerPattern) {
      case BAYER_RG:
        target = 2 + wide;
        break;
      case BAYER_BG:
        target = 8 + wide;
        break;
      case BAYER_GR:
        target = 4 + wide;
        break;
      case BAYER_GB:
        target = 6 + wide;
        break;
      default:
        logFormatted(env, obj, "libSetVideoMode: Unknown bayer pattern value: %d", cam.bayerPattern);
        target = format;
        break;
    }
  } else if (mode == 2) {
    if (format == 1) return alreadyInForce();
    target = 1;
  } else if (mode == 0) {
    if (format == 0) return alreadyInForce();
    target = 0;
  }
  if (target == format) {
    logFormatted(env, obj, "libSetVideoMode: Mode unchanged");
    return alreadyInForce();
  }
  logFormatted(env, obj, "requesting mode: %d", target);
  if (PGRSetROIFormat(env, obj, record(), w, h, ox, oy, target) != PGR_OK) {
    logFormatted(env, obj, "asking for type %d failed", target);
    logFormatted(env, obj, "could not set video mode: %d", static_cast<int32_t>(mode));
    return kFailure;
  }
  oskerrin.pixelFormatIndex = target;
  oskerrin.frameWidth = w;
  oskerrin.frameHeight = h;
  logFormatted(env, obj, "New mode %d OK", target);
  return kSuccess;
}

// Acquisition and frames.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libStartAcquisition(JNIEnv* env, jobject obj) {
  logFormatted(env, obj, "libStartAcquisition:");
  return PGRStartAcquisition(env, obj) == PGR_OK ? kSuccess : kFailure;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libStopAcquisition(JNIEnv* env, jobject obj) {
  logFormatted(env, obj, "libStopAcquisition:");
  // Hands on the camera layer's own status, unlike libStartAcquisition, which folds every failure
  // into kFailure.
  return PGRStopAcquisition(env, obj);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libAcquireSingleFrame(JNIEnv* env, jobject obj,
                                                                                jint, jbyteArray frame, jint,
                                                                                jboolean useArrayElements) {
  // A null array pins to nothing and is answered as a pin that yields no memory.
  // An exposure the open could not read is read now, before the pin: a camera exposing longer than
  // the wait at load would otherwise time out on every frame.
  double exposure = 0;
  if (!oskerrin.exposureKnown && readExposureQuietly(&exposure)) {
    oskerrin.exposureMs = waitMsOfCameraExposure(exposure);
    oskerrin.exposureKnown = true;
  }
  PinnedFrameArray pinned(env, obj, frame, PinnedFrameArray::PinFailureLog::Formatted);
  const jsize length = pinned.length();
  // Long exposures never pin critically: the collector would be held back for the whole wait.
  const bool elements = useArrayElements || oskerrin.exposureMs > 1000;
  jbyte* data = pinned.pin(elements);
  if (data == nullptr) return kFailure;  // "invalid memory" is logged
  const int64_t timeout = 2 * static_cast<int64_t>(oskerrin.exposureMs) + 500;
  const PGRStatus status = PGRGetVideoData(pinned.log(), reinterpret_cast<uint8_t*>(data), length,
                                           static_cast<int32_t>(timeout > 2147483647 ? 2147483647 : timeout));
  pinned.release();
  if (status != PGR_OK) {
    logFormatted(env, obj, "image capture failed with code: %d", status);
    return kFailure;
  }
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetLostFrames(JNIEnv*, jobject) {
  // A constant: no count of lost frames is kept here.
  return 0;
}

// Properties.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Oskerrin_libIsAvailable(JNIEnv*, jobject, jint id) {
  // Decided by the id alone, without asking the camera, so a property reported as available can
  // still fail when it is read or set.
  return id >= 0 && id <= 6 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetValue(JNIEnv* env, jobject obj, jint id) {
  if (!hasFeature(id)) {
    logFormatted(env, obj, "libGetValue: No value for property: %d", static_cast<int32_t>(id));
    return 0;
  }
  const int32_t code = kHostProperties[id].code;
  if (code == PGR_GAMMA && !record().gammaEnabled) return 0;
  double value = 0, minimum = 0, maximum = 0;
  if (readProperty(env, obj, code, &value, &minimum, &maximum) != PGR_OK) {
    logFormatted(env, obj, "libGetValue: No value for property: %d", static_cast<int32_t>(id));
    return 0;
  }
  return truncateToJavaInt(value * kHostProperties[id].scale);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetMin(JNIEnv* env, jobject obj, jint id) {
  if (!hasFeature(id)) {
    logFormatted(env, obj, "libGetMin unknown property %d", static_cast<int32_t>(id));
    return 0;
  }
  double value = 0, minimum = 0, maximum = 0;
  if (readProperty(env, obj, kHostProperties[id].code, &value, &minimum, &maximum) != PGR_OK) {
    logFormatted(env, obj, "%s", kHostProperties[id].minFailure);
    return 0;
  }
  return truncateToJavaInt(minimum * kHostProperties[id].scale);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetMax(JNIEnv* env, jobject obj, jint id) {
  if (!hasFeature(id)) {
    logFormatted(env, obj, "libGetMax: unknown property %d", static_cast<int32_t>(id));
    return 0;
  }
  double value = 0, minimum = 0, maximum = 0;
  if (readProperty(env, obj, kHostProperties[id].code, &value, &minimum, &maximum) != PGR_OK) {
    logFormatted(env, obj, "%s", kHostProperties[id].maxFailure);
    return 0;
  }
  return truncateToJavaInt(maximum * kHostProperties[id].scale);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libSetValue(JNIEnv* env, jobject obj, jint id,
                                                                      jint value) {
  if (!hasFeature(id)) {
    logFormatted(env, obj, "libSetValue: unknown property type %d", static_cast<int32_t>(id));
    return kFailure;
  }
  const int32_t code = kHostProperties[id].code;
  cameraRecord& cam = record();
  PGRStatus status = PGR_FAILED;
  switch (code) {
    case PGR_GAIN:
      status = PGRSetGain(env, obj, cam, value / 100.0);
      break;
    case PGR_EXPOSURE: {
      // The frame wait follows the exposure written, once moved into the camera's range.
      double written = 0;
      status = PGRSetExposure(env, obj, cam, static_cast<double>(value), &written);
      if (status == PGR_OK) {
        oskerrin.exposureMs = exposureMsOf(written);
        oskerrin.exposureKnown = true;
      }
      break;
    }
    case PGR_GAMMA:
      if (value > 0) {
        const uint8_t wasEnabled = cam.gammaEnabled;
        if (EnableGamma(env, obj, cam) != PGR_OK && (hasGammaSwitch(cam) || gammaSwitchState(cam) == 0)) {
          // The camera refused to switch gamma on, or keeps its switch off: a gamma written now would
          // not be in force.
          status = PGR_FAILED;
          break;
        }
        cam.gammaEnabled = 1;
        status = PGRSetGamma(env, obj, cam, value / 100.0);
        if (status != PGR_OK && !wasEnabled) {
          // A refused gamma leaves gamma off, as it was; a switch that will not go off again leaves
          // the camera's gamma in force, and it reads so.
          if (DisableGamma(env, obj, cam) == PGR_OK || !hasGammaSwitch(cam)) cam.gammaEnabled = 0;
        }
      } else {
        // Gamma reads as off only once the camera has switched it off.
        if (DisableGamma(env, obj, cam) == PGR_OK) cam.gammaEnabled = 0;
        status = PGR_FAILED;
      }
      break;
    case PGR_WB_R:
    case PGR_WB_B:
      status = PGRSetBalanceRatio(env, obj, cam, code, value / 100.0);
      break;
    case PGR_BLACKLEVEL:
      status = PGRSetBlackLevel(env, obj, cam, value / 10.0);
      break;
    default:
      break;
  }
  if (status != PGR_OK) {
    logFormatted(env, obj, "libSetValue: cannot set property %d", static_cast<int32_t>(id));
    return kFailure;
  }
  return kSuccess;
}

// Sensor data and texts.

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetTemp(JNIEnv* env, jobject obj) {
  return static_cast<jfloat>(PGRGetTemperature(env, obj));
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetPixelSize(JNIEnv*, jobject) {
  // This and the getters below answer from the shared record, not from the camera, so they cost no
  // camera access and show what the record last received.
  return static_cast<jfloat>(record().pixelSize);
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetElectronsPerADU(JNIEnv*, jobject) {
  return record().electronsPerADU;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Oskerrin_libIsColorCam(JNIEnv*, jobject) {
  // Settled by libInitCam from the colour filter; a camera whose filter could not be read counts
  // as mono.
  return record().isColor ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Oskerrin_libBayerPattern(JNIEnv*, jobject) {
  // Holds BAYER_NONE when libInitCam could not read the filter, so the host should read it
  // together with libIsColorCam.
  return record().bayerPattern;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Oskerrin_libIsUSB3(JNIEnv*, jobject) {
  // Compared with 1 rather than tested for non-zero, so any other value in the field counts as no.
  return record().isUSB3 == 1 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Oskerrin_libIsUSB3Camera(JNIEnv*, jobject) {
  return record().isUSB3Camera == 1 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetCameraVendor(JNIEnv* env, jobject) {
  return newJavaString(env, record().vendorText);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetCameraModel(JNIEnv* env, jobject) {
  return newJavaString(env, record().modelText);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetCameraUniqueID(JNIEnv* env, jobject) {
  return newJavaString(env, record().modelText);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetCameraFirmwareVersion(JNIEnv* env,
                                                                                         jobject) {
  return newJavaString(env, record().versionText);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Oskerrin_libGetErrorDesc(JNIEnv* env, jobject) {
  // No text is kept for the host; details of a failure are in the log.
  return newJavaString(env, "");
}

// Does nothing, but has to exist: a Java native method without a matching symbol throws
// UnsatisfiedLinkError when it is called.
JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Oskerrin_libPulseGuide(JNIEnv*, jobject, jint, jint) {}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Oskerrin_libShowDialog(JNIEnv*, jobject) {}

}  // extern "C"
