// Pendrago's native methods for discovery, opening, image format, binning and packet size.
#include "qx_brennovar_tessaly_Pendrago.h"  // first: a wrong name or signature fails the build

#include <cstdio>

#include "pendrago_camera.h"
#include "plugin_log.h"

using namespace FlyCapture2;

namespace {

// Size of the camera list's text buffer, terminator included.
constexpr size_t kCameraListBytes = 500;

// Logs the four numbers of an image region after the label. The buffer holds any four ints, so
// the line is never cut.
void logRegion(JNIEnv* env, jobject obj, const char* format, unsigned int x, unsigned int y,
               unsigned int width, unsigned int height) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                static_cast<int>(height));
  logMessage(env, obj, text);
}

void initGigEImageSettings(JNIEnv* env, jobject obj) {
  GigEImageSettings& settings = pendrago.gigEImageSettings;
  settings.offsetX = 0;
  settings.offsetY = 0;
  settings.width = pendrago.gigEImageSettingsInfo.maxWidth;
  settings.height = pendrago.gigEImageSettingsInfo.maxHeight;
  settings.pixelFormat = eightBitFormat();
  logRegion(env, obj, "gigImageSettings: %d, %d, %d, %d", settings.offsetX, settings.offsetY, settings.width,
            settings.height);
}

void initFormat7ImageSettings(JNIEnv* env, jobject obj) {
  Format7ImageSettings& settings = pendrago.format7Settings;
  settings.mode = pendrago.format7Info.mode;
  if (isSickFlea3()) {
    settings.offsetX = 4;
    settings.offsetY = 4;
    settings.width = 640;
    settings.height = 480;
  } else {
    settings.offsetX = 0;
    settings.offsetY = 0;
    settings.width = pendrago.format7Info.maxWidth;
    settings.height = pendrago.format7Info.maxHeight;
  }
  settings.pixelFormat = eightBitFormat();
  logRegion(env, obj, "fmt7ImageSettings: %d, %d, %d, %d", settings.offsetX, settings.offsetY, settings.width,
            settings.height);
}

// The mode in use, mapped: the GigE camera's imaging mode (0 when it cannot be read), or the
// Format7 mode the plug-in keeps.
Mode modeInUse() {
  if (pendrago.isGigE) {
    Mode mode = MODE_0;
    GigECamera* camera = getGigECam();
    if (camera == nullptr || failed(camera->GetGigEImagingMode(&mode))) mode = MODE_0;
    return mapMode(mode);
  }
  return mapMode(pendrago.format7Info.mode);
}

// The image settings and size information of the format family in use.
struct ImageFormat {
  unsigned int width;
  unsigned int height;
  unsigned int maxWidth;
  unsigned int maxHeight;
  unsigned int imageHStep;
  unsigned int imageVStep;
  unsigned int offsetHStep;
  unsigned int offsetVStep;
};

// GigE and Format7 records name these figures alike.
template <typename Settings, typename Info>
ImageFormat formatOf(const Settings& settings, const Info& info) {
  return {settings.width,      settings.height,     info.maxWidth,        info.maxHeight,
          info.imageHStepSize, info.imageVStepSize, info.offsetHStepSize, info.offsetVStepSize};
}

ImageFormat formatInUse() {
  return pendrago.isGigE ? formatOf(pendrago.gigEImageSettings, pendrago.gigEImageSettingsInfo)
                         : formatOf(pendrago.format7Settings, pendrago.format7Info);
}

// The largest width or height that the host may ask for: a GigE camera's limits are those of
// its imaging mode, read after each switch; the sick Flea3 has fixed figures in place of its own.
jint largest(unsigned int maximum, jint sickSize) {
  if (!pendrago.isGigE && isSickFlea3()) return pendrago.binningEnabled ? sickSize / 2 : sickSize;
  return static_cast<jint>(maximum);
}

// The GigE image settings go to the camera and are stored only when it takes them, so that the
// plug-in reports what the camera streams.
jint applyGigE(const GigEImageSettings& settings) {
  GigECamera* camera = getGigECam();
  if (camera == nullptr || failed(camera->SetGigEImageSettings(&settings))) return kFailure;
  pendrago.gigEImageSettings = settings;
  return kSuccess;
}

// The size limits and image settings of a GigE camera, which follow its imaging mode; recorded,
// and stored only when both reads succeed. The open announces each read.
bool readGigEImageFormat(JNIEnv* env, jobject obj, GigECamera* camera, bool announce) {
  GigEImageSettingsInfo info;
  GigEImageSettings settings;
  if (announce) logMessage(env, obj, "getGigECam()->GetGigEImageSettingsInfo");
  if (recordFailed(camera->GetGigEImageSettingsInfo(&info))) return false;
  if (announce) logMessage(env, obj, "getGigECam()->GetGigEImageSettings");
  if (recordFailed(camera->GetGigEImageSettings(&settings))) return false;
  pendrago.gigEImageSettingsInfo = info;
  pendrago.gigEImageSettings = settings;
  return true;
}

// The Format7 record and packet figures in force before a change, put back when the camera
// refuses it: the camera keeps the settings it had.
struct Format7InForce {
  Format7ImageSettings settings = pendrago.format7Settings;
  Format7PacketInfo packets = pendrago.format7PacketInfo;

  jint restore() const {
    pendrago.format7Settings = settings;
    pendrago.format7PacketInfo = packets;
    return kFailure;
  }
};

jint setGigEClip(jint x, jint y, jint width, jint height) {
  // A negative figure names no region; unsigned, it would reach the camera as a huge one.
  if (x < 0 || y < 0 || width < 0 || height < 0) return kFailure;
  GigEImageSettings settings = pendrago.gigEImageSettings;
  settings.offsetX = static_cast<unsigned int>(x);
  settings.offsetY = static_cast<unsigned int>(y);
  settings.width = static_cast<unsigned int>(width);
  settings.height = static_cast<unsigned int>(height);
  return applyGigE(settings);
}

jint setFormat7Clip(jint x, jint y, jint width, jint height) {
  if (getCam() == nullptr) return kFailure;
  const Format7InForce before;
  const bool sick = isSickFlea3();
  // As on GigE; the sick Flea3's offsets are its own whatever is asked.
  if (width < 0 || height < 0 || (!sick && (x < 0 || y < 0))) return kFailure;
  Format7ImageSettings settings;
  settings.mode = pendrago.format7Settings.mode;
  settings.pixelFormat = pendrago.format7Settings.pixelFormat;
  settings.offsetX = sick ? 4u : static_cast<unsigned int>(x);
  settings.offsetY = sick ? 4u : static_cast<unsigned int>(y);
  settings.width = static_cast<unsigned int>(width);
  settings.height = static_cast<unsigned int>(height);
  // The sick Flea3 takes its region even when the library calls it invalid.
  if (!validateFormat7(settings) && !sick) return before.restore();
  pendrago.format7Settings.offsetX = settings.offsetX;
  pendrago.format7Settings.offsetY = settings.offsetY;
  pendrago.format7Settings.width = settings.width;
  pendrago.format7Settings.height = settings.height;
  return applyImageSettings() ? kSuccess : before.restore();
}

jint setGigEVideoMode(PixelFormat first, PixelFormat fallback) {
  GigEImageSettings settings = pendrago.gigEImageSettings;
  settings.pixelFormat = first;
  if (applyGigE(settings) == kSuccess) return kSuccess;
  settings.pixelFormat = fallback;
  return applyGigE(settings);
}

// A binning change takes its mode to the camera with the next region or sample depth; a region
// of the mode before that does not fit the new one gives way, for the sample depth, to the new
// mode's whole image, as an open in that mode chooses it.
void fitRegionToMode(Format7ImageSettings* settings) {
  const Format7Info& info = pendrago.format7Info;
  if (static_cast<uint64_t>(settings->offsetX) + settings->width <= info.maxWidth &&
      static_cast<uint64_t>(settings->offsetY) + settings->height <= info.maxHeight)
    return;
  const bool sick = isSickFlea3();
  settings->offsetX = sick ? 4u : 0u;
  settings->offsetY = sick ? 4u : 0u;
  settings->width = static_cast<unsigned int>(largest(info.maxWidth, 640));
  settings->height = static_cast<unsigned int>(largest(info.maxHeight, 480));
}

jint setFormat7VideoMode(PixelFormat first, PixelFormat fallback) {
  if (getCam() == nullptr) return kFailure;
  const Format7InForce before;
  Format7ImageSettings& settings = pendrago.format7Settings;
  fitRegionToMode(&settings);
  settings.pixelFormat = first;
  if (!validateFormat7(settings)) {
    settings.pixelFormat = fallback;
    if (!validateFormat7(settings)) return before.restore();
  }
  return applyImageSettings() ? kSuccess : before.restore();
}

jint setGigEBinning(JNIEnv* env, jobject obj, Mode mode) {
  logMessageWithDouble(env, obj, "binning mode: ", static_cast<double>(mode));
  logMessageWithDouble(env, obj, "video mode: ", static_cast<double>(pendrago.requestedMode));
  GigECamera* camera = getGigECam();
  if (camera == nullptr) return kCameraRefused;
  const Mode previous = modeInUse();
  if (recordFailed(camera->SetGigEImagingMode(mode))) return kCameraRefused;
  // A new imaging mode brings its own limits and image: read them, or go back to the mode before
  // with the settings in force there.
  if (!readGigEImageFormat(env, obj, camera, false)) {
    camera->SetGigEImagingMode(previous);
    camera->SetGigEImageSettings(&pendrago.gigEImageSettings);
    return kCameraRefused;
  }
  // The mode set, not the switch: binning off with mode 1 asked for still bins.
  pendrago.binningEnabled = mode == MODE_1;
  return kSuccess;
}

jint setFormat7Binning(JNIEnv* env, jobject obj, Mode mode) {
  Camera* camera = getCam();
  if (camera == nullptr) return kCameraRefused;
  // Queried into a copy: a refused change leaves the mode information of the mode in use.
  Format7Info info = pendrago.format7Info;
  info.mode = mode;
  bool supported = false;
  recordFailed(camera->GetFormat7Info(&info, &supported));
  if (!supported) {
    logMessage(env, obj, "mode not supported: falling back to MODE_0");
    mode = MODE_0;
    info.mode = mode;
    recordFailed(camera->GetFormat7Info(&info, &supported));
  } else if (mode == MODE_8) {
    info.maxWidth = 640;
    info.maxHeight = 480;
  }
  if (failed(pendrago.lastError)) return kCameraRefused;
  pendrago.format7Info = info;
  // The next libSetClip or libSetVideoMode takes the mode to the camera.
  pendrago.format7Settings.mode = mode;
  // What the camera will bin, not what was asked: after the fall-back the frames are unbinned.
  pendrago.binningEnabled = mode == MODE_1;
  return kSuccess;
}

// The trigger mode that the plug-in keeps across opens goes to each camera it opens, so that frame
// requests trigger only a camera that waits for it. A camera that refuses keeps its own mode,
// which frame requests then follow; one whose mode can be neither read nor set is taken as
// free-running.
void sendTriggerMode(CameraBase* camera) {
  TriggerMode own;
  const bool ownKnown = !recordFailed(camera->GetTriggerMode(&own));
  if (!pendrago.triggerEnabled) {
    // Off is only the flag: a camera that runs free keeps its own source, mode and polarity, which
    // a later switch-off writes back, and one left triggered is switched off with them. One whose
    // mode cannot be read may have been left triggered: it is switched off all the same.
    if (ownKnown && !own.onOff) {
      pendrago.triggerSettings = own;
      return;
    }
    TriggerMode off = ownKnown ? own : pendrago.triggerSettings;
    off.onOff = false;
    if (!recordFailed(camera->SetTriggerMode(&off, false))) {
      pendrago.triggerSettings = off;
      return;
    }
  } else {
    // On is the plug-in's own software trigger, as libEnableTriggerMode sets it: the record may
    // hold what libSupportsTrigger read of another camera, whose source the frame requests cannot
    // fire and whose polarity is not this camera's.
    TriggerMode kept = ownKnown ? own : pendrago.triggerSettings;
    kept.onOff = true;
    kept.mode = 1;
    kept.parameter = 0;
    kept.source = 7;
    if (!recordFailed(camera->SetTriggerMode(&kept, false))) {
      pendrago.triggerSettings = kept;
      return;
    }
  }
  if (!ownKnown) {
    pendrago.triggerEnabled = false;
    return;
  }
  pendrago.triggerSettings = own;
  pendrago.triggerEnabled = own.onOff;
}

}  // namespace

extern "C" {

// Discovery.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libCheckLink(JNIEnv*, jobject) {
  BusManager busManager;
  unsigned int count = 0;
  if (recordFailed(busManager.GetNumOfCameras(&count)) || count == 0) return kCameraRefused;
  PGRGuid guid;
  if (recordFailed(busManager.GetCameraFromIndex(0, &guid))) return kCameraRefused;
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libNumberCams(JNIEnv*, jobject) {
  BusManager busManager;
  unsigned int count = 0;
  busManager.GetNumOfCameras(&count);  // whatever it reports, the count it leaves
  return static_cast<jint>(count);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libCamNames(JNIEnv* env, jobject obj) {
  char names[kCameraListBytes];
  if (!buildCameraNameList(names, sizeof names)) logMessage(env, obj, "libCamNames: no cams found");
  return newJavaString(env, names);
}

// Opening and closing.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libInitCam(JNIEnv* env, jobject obj, jint index) {
  PGRGuid guid;
  {
    BusManager busManager;
    if (recordFailed(busManager.GetCameraFromIndex(static_cast<unsigned int>(index), &guid)))
      return kCameraRefused;
    InterfaceType type = INTERFACE_UNKNOWN;
    if (recordFailed(busManager.GetInterfaceTypeFromGuid(&guid, &type))) return kCameraRefused;
    pendrago.isGigE = type == INTERFACE_GIGE;
  }
  if (pendrago.isGigE) logMessage(env, obj, "interface is GigE");
  // Also the packet figures start afresh, as in a fresh process: packet size 0 until a
  // validation of this camera fills them.
  CameraBase* camera = newCurrentCamera();
  if (recordFailed(camera->Connect(&guid))) return kCameraRefused;
  // What the host keeps across opens goes to the camera as soon as it is reached: an open that
  // fails later leaves it connected, and the plug-in believes nothing of it that it does not have.
  sendTriggerMode(camera);
  sendRegisterFeatures();
  CameraInfo info;
  if (recordFailed(camera->GetCameraInfo(&info))) return kCameraRefused;
  pendrago.cameraInfo = info;

  GigEImageSettings cameraImage;  // what a GigE camera has in the mode it opens in
  if (pendrago.isGigE) {
    GigECamera* gigE = getGigECam();
    // The limits and settings are those of the imaging mode: switch first, then read them.
    const Mode mode = mapMode(pendrago.requestedMode);
    if (recordFailed(gigE->SetGigEImagingMode(mode))) return kCameraRefused;
    pendrago.binningEnabled = mode == MODE_1;
    if (!readGigEImageFormat(env, obj, gigE, true)) return kCameraRefused;
    cameraImage = pendrago.gigEImageSettings;
    initGigEImageSettings(env, obj);
  } else {
    pendrago.format7Info.mode = mapMode(pendrago.requestedMode);
    bool supported = false;
    recordFailed(getCam()->GetFormat7Info(&pendrago.format7Info, &supported));
    if (!supported) {
      logMessage(env, obj, "MODE_0 not supported - > exit !");
      return kCameraRefused;
    }
    // The maxima follow the mode this camera opens in, not what an earlier camera binned.
    pendrago.binningEnabled = pendrago.format7Info.mode == MODE_1;
    initFormat7ImageSettings(env, obj);
  }

  // The camera runs as fast as its exposure allows.
  Property frameRate = fetchPropertyByType(FRAME_RATE);
  frameRate.onOff = false;
  frameRate.autoManualMode = false;
  writeProperty(frameRate);

  FC2Config config;
  if (recordFailed(camera->GetConfiguration(&config))) {
    logMessage(env, obj, "Could not read config");
  } else {
    pendrago.cameraConfig = config;
    boundGrabTimeout(camera, false);  // a refusal is tried again at the start
  }
  if (applyImageSettings()) return kSuccess;
  // Refused: the camera streams the image it had, and the plug-in reports that one. A Format7
  // camera left in another mode keeps the settings asked for, for the next region to apply.
  if (pendrago.isGigE) {
    pendrago.gigEImageSettings = cameraImage;
  } else {
    Format7ImageSettings settings;
    unsigned int packet = 0;
    if (readFormat7Configuration(&settings, &packet) && settings.mode == pendrago.format7Info.mode)
      pendrago.format7Settings = settings;
  }
  return kFailure;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libCloseCam(JNIEnv*, jobject) {
  // Disconnects; the object stays until the next open or look-up replaces it. A disconnected
  // camera captures no more, so neither does the plug-in; after a refused disconnect it may.
  CameraBase* camera = pendrago.currentCamera.get();
  if (camera != nullptr && !recordFailed(camera->Disconnect())) {
    pendrago.capturing = false;
    pendrago.trialCaptureRunning = false;
  }
}

// Camera kind and modes.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsGigE(JNIEnv*, jobject) {
  return pendrago.isGigE ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsColorCam(JNIEnv*, jobject) {
  return pendrago.cameraInfo.isColorCamera ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsFlea3(JNIEnv*, jobject) {
  return isSickFlea3() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libEnableFlea3SickMode(JNIEnv*, jobject,
                                                                                 jboolean on) {
  pendrago.sickModeEnabled = on != JNI_FALSE;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libEnableLongExposureMode(JNIEnv*, jobject,
                                                                                    jboolean on) {
  pendrago.longExposure = on != JNI_FALSE;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetMode(JNIEnv*, jobject, jint mode) {
  pendrago.requestedMode = mode;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetMode(JNIEnv*, jobject) {
  return modeInUse();
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libSupportsMode(JNIEnv*, jobject, jint mode) {
  bool supported = false;
  if (pendrago.isGigE) {
    GigECamera* camera = getGigECam();
    if (camera == nullptr || recordFailed(camera->QueryGigEImagingMode(mapMode(mode), &supported)))
      return JNI_FALSE;
  } else {
    Camera* camera = getCam();
    Format7Info info;  // a record of its own: format7Info stays as it is
    info.mode = mapMode(mode);
    if (camera == nullptr || recordFailed(camera->GetFormat7Info(&info, &supported))) return JNI_FALSE;
  }
  return supported ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libEnableBinning(JNIEnv* env, jobject obj,
                                                                           jboolean on) {
  const bool enable = on != JNI_FALSE;
  const Mode mode = enable ? MODE_1 : mapMode(pendrago.requestedMode);
  return pendrago.isGigE ? setGigEBinning(env, obj, mode) : setFormat7Binning(env, obj, mode);
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsBinningEnabled(JNIEnv*, jobject) {
  // A GigE camera answers as its maxima do, without asking the camera.
  const bool binning = pendrago.isGigE ? pendrago.binningEnabled : pendrago.format7Info.mode == MODE_1;
  return binning ? JNI_TRUE : JNI_FALSE;
}

// Region and sample depth.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetClip(JNIEnv*, jobject, jint x, jint y,
                                                                     jint width, jint height) {
  return pendrago.isGigE ? setGigEClip(x, y, width, height) : setFormat7Clip(x, y, width, height);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetWidth(JNIEnv*, jobject) {
  return static_cast<jint>(formatInUse().width);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetHeight(JNIEnv*, jobject) {
  return static_cast<jint>(formatInUse().height);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetMaxWidth(JNIEnv*, jobject) {
  return largest(formatInUse().maxWidth, 640);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetMaxHeight(JNIEnv*, jobject) {
  return largest(formatInUse().maxHeight, 480);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libImageHStep(JNIEnv*, jobject) {
  return static_cast<jint>(formatInUse().imageHStep);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libImageVStep(JNIEnv*, jobject) {
  return static_cast<jint>(formatInUse().imageVStep);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libOffsetHStep(JNIEnv*, jobject) {
  return static_cast<jint>(formatInUse().offsetHStep);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libOffsetVStep(JNIEnv*, jobject) {
  return static_cast<jint>(formatInUse().offsetVStep);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetVideoMode(JNIEnv*, jobject, jint mode) {
  // 0: 8 bits, 2: 16 bits of the camera's kind; anything else 16-bit mono on every camera.
  const PixelFormat first = mode == 0   ? eightBitFormat()
                            : mode == 2 ? sixteenBitFormat()
                                        : PIXEL_FORMAT_MONO16;
  const PixelFormat fallback = mode == 0 ? PIXEL_FORMAT_MONO8 : PIXEL_FORMAT_MONO16;
  return pendrago.isGigE ? setGigEVideoMode(first, fallback) : setFormat7VideoMode(first, fallback);
}

// Packet size.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetPacketSizeMode(JNIEnv*, jobject, jint mode) {
  pendrago.packetSizeMode = mode;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetPacketSizeMode(JNIEnv*, jobject) {
  return pendrago.packetSizeMode;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetPacketSizeRecommended(JNIEnv*, jobject) {
  return pendrago.isGigE ? 0 : static_cast<jint>(pendrago.format7PacketInfo.recommendedBytesPerPacket);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetCurrentPacketSize(JNIEnv*, jobject) {
  return pendrago.isGigE ? 0 : static_cast<jint>(currentPacketSize());
}

}  // extern "C"
