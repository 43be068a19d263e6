// Oskerrin's single features: float readers and writers, switches, temperature and link check.
#include <cstring>

#include "oskerrin_camera.h"

using namespace Spinnaker;
using namespace Spinnaker::GenApi;

namespace {

// Reads maximum, minimum and value of a float feature; outputs only on success.
PGRStatus readFloat(JNIEnv* env, jobject obj, const char* feature, const char* failureText, double* value,
                    double* minimum, double* maximum) {
  // Lookup and reads share one try because GenApi reports refusals by throwing. Here a Spinnaker
  // exception is logged and becomes PGR_FAILED, so callers test one status.
  try {
    CFloatPtr node = cameraNodes().GetNode(feature);
    if (!usableForReading(node)) {
      logFormatted(env, obj, "%s", failureText);
      return PGR_FAILED;
    }
    const double max = node->GetMax();
    const double min = node->GetMin();
    // The two flags are GenApi's Verify and IgnoreCache. With both false the read is not verified
    // and a cached value may be returned.
    const double current = node->GetValue(false, false);
    *maximum = max;
    *minimum = min;
    *value = current;
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

// Writes a float feature, moved into its range first (the minimum wins over the maximum); the
// value written goes to `written` when it is not null.
PGRStatus writeFloat(JNIEnv* env, jobject obj, const char* feature, const char* failureText, double value,
                     double* written = nullptr) {
  try {
    CFloatPtr node = cameraNodes().GetNode(feature);
    if (!usableForWriting(node)) {
      logFormatted(env, obj, "%s", failureText);
      return PGR_FAILED;
    }
    const double max = node->GetMax();
    const double min = node->GetMin();
    // With a range of 10 to 100, a value of 250 is written as 100 and a value of 3 as 10. The
    // minimum is tested last, which is why it wins.
    if (value > max) value = max;
    if (min > value) value = min;
    // The true flag asks GenApi to verify the write, so a refusal arrives as an exception and ends
    // in the catch below.
    node->SetValue(value, true);
    // Stored after SetValue has returned, so a write that throws leaves the caller's variable
    // alone. It is the value sent after clamping, not one read back from the camera; libSetValue
    // derives the frame wait from it.
    if (written != nullptr) *written = value;
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

// A boolean feature by its name, or by a second name when the first is missing or unavailable.
CBooleanPtr booleanNode(const char* feature, const char* fallback) {
  CBooleanPtr node = cameraNodes().GetNode(feature);
  // Availability decides here, not writability: a first node that is available but read-only is
  // kept. The fallback is returned untested, so callers check the node before they use it.
  if (fallback != nullptr && !IsAvailable(node)) node = cameraNodes().GetNode(fallback);
  return node;
}

// Writes a boolean feature, trying a second name when the first is missing or unavailable.
PGRStatus writeBoolean(JNIEnv* env, jobject obj, const char* feature, const char* fallback,
                       const char* failureText, bool value) {
  try {
    // The lookup stays inside the try because GetNode and the access tests can throw as well as
    // the write.
    CBooleanPtr node = booleanNode(feature, fallback);
    if (!usableForWriting(node)) {
      logFormatted(env, obj, "%s", failureText);
      return PGR_FAILED;
    }
    node->SetValue(value, true);
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

}  // namespace

// Gives the exposure in microseconds. PGR_NOT_OPENED means the record is not the opened camera and
// no node was touched; PGR_FAILED means that the camera did not give the values.
PGRStatus PGRGetExposure(JNIEnv* env, jobject obj, const cameraRecord& record, double* value, double* minimum,
                         double* maximum) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return readFloat(env, obj, "ExposureTime", "Cannot read ExposureTime", value, minimum, maximum);
}

// Reads the exposure without logging, for libAcquireSingleFrame, which repeats this on every frame
// until the exposure is known; a logged failure would then appear once per frame. It works on the
// held record oskerrin.camera, and the output is set only when it returns true.
bool readExposureQuietly(double* microseconds) {
  if (!isOpenedCamera(oskerrin.camera)) return false;
  try {
    CFloatPtr node = cameraNodes().GetNode("ExposureTime");
    if (!usableForReading(node)) return false;
    *microseconds = node->GetValue(false, false);
    return true;
  } catch (const Spinnaker::Exception&) {
    return false;
  }
}

// The value is in microseconds and is clamped by writeFloat. Pass `written` to learn what was
// sent, since it can differ from what was asked.
PGRStatus PGRSetExposure(JNIEnv* env, jobject obj, const cameraRecord& record, double value,
                         double* written) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return writeFloat(env, obj, "ExposureTime", "Cannot write ExposureTime", value, written);
}

PGRStatus PGRGetGain(JNIEnv* env, jobject obj, const cameraRecord& record, double* value, double* minimum,
                     double* maximum) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return readFloat(env, obj, "Gain", "Cannot read Gain", value, minimum, maximum);
}

PGRStatus PGRSetGain(JNIEnv* env, jobject obj, const cameraRecord& record, double value) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return writeFloat(env, obj, "Gain", "Cannot write Gain", value);
}

// Points the camera's balance ratio at one channel. Any code other than PGR_WB_R selects Blue, so
// callers must pass just the two white balance codes. The selection stays in the camera after the
// call.
PGRStatus PGRSelectBalanceRatio(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t channel) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return selectEnumEntry(env, obj, NodeMapOf::Camera, "BalanceRatioSelector",
                         channel == PGR_WB_R ? "Red" : "Blue", "Cannot write BalanceRatioSelector",
                         "Cannot get WB entry");
}

PGRStatus PGRGetBalanceRatio(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t channel,
                             double* value, double* minimum, double* maximum) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  // BalanceRatioRaw stands for whichever channel the selector names, so the selection must come
  // first. Reading red and then blue therefore moves the selector twice, and even this reader
  // changes camera state.
  if (PGRSelectBalanceRatio(env, obj, record, channel) != PGR_OK) return PGR_FAILED;
  return readFloat(env, obj, "BalanceRatioRaw", "Cannot read BalanceRatioRaw", value, minimum, maximum);
}

PGRStatus PGRSetBalanceRatio(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t channel,
                             double value) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  // Without this selection the value would go to the channel that the previous call left selected.
  // If selecting fails, nothing is written.
  if (PGRSelectBalanceRatio(env, obj, record, channel) != PGR_OK) return PGR_FAILED;
  return writeFloat(env, obj, "BalanceRatioRaw", "Cannot write BalanceRatioRaw", value);
}

PGRStatus PGRGetGamma(JNIEnv* env, jobject obj, const cameraRecord& record, double* value, double* minimum,
                      double* maximum) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return readFloat(env, obj, "Gamma", "Cannot read Gamma", value, minimum, maximum);
}

// Writes the gamma value and leaves the gamma switch alone. libSetValue therefore calls
// EnableGamma before this.
PGRStatus PGRSetGamma(JNIEnv* env, jobject obj, const cameraRecord& record, double value) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return writeFloat(env, obj, "Gamma", "Cannot write to Gamma", value);
}

PGRStatus PGRGetBlackLevel(JNIEnv* env, jobject obj, const cameraRecord& record, double* value,
                           double* minimum, double* maximum) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return readFloat(env, obj, "BlackLevel", "Cannot read BlackLevel", value, minimum, maximum);
}

PGRStatus PGRSetBlackLevel(JNIEnv* env, jobject obj, const cameraRecord& record, double value) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return writeFloat(env, obj, "BlackLevel", "Cannot write to BlackLevel", value);
}

// Failures come back as plain numbers: 1.0 when no camera is open, 16.0 when the node cannot be
// read or the read throws. libGetTemp hands these to the host like a measured temperature.
double PGRGetTemperature(JNIEnv* env, jobject obj) {
  if (!isOpenedCamera(oskerrin.camera)) return 1.0;
  try {
    CFloatPtr node = cameraNodes().GetNode("DeviceTemperature");
    if (!usableForReading(node)) {
      logFormatted(env, obj, "Cannot read DeviceTemperature");
      return 16.0;
    }
    return node->GetValue(false, false);
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return 16.0;
  }
}

PGRStatus PGRDisableAutoGain(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return selectEnumEntry(env, obj, NodeMapOf::Camera, "GainAuto", "Off", "Cannot write GainAuto",
                         "Cannot get GainAuto entry 'Off'");
}

// libInitCam calls this for colour cameras and ignores the result, so an open succeeds even if
// automatic white balance stays on.
PGRStatus PGRDisableAutoWB(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return selectEnumEntry(env, obj, NodeMapOf::Camera, "BalanceWhiteAuto", "Off", "Cannot write AutoWB",
                         "Cannot get AutoWB entry 'Off'");
}

PGRStatus PGRDisableFramerateControl(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  // No second name is given, so a camera without this exact feature gets PGR_FAILED and the log
  // line.
  return writeBoolean(env, obj, "AcquisitionFrameRateEnabled", nullptr,
                      "PGRDisableFramerateControl: Cannot write AcquisitionFrameRateEnabled", false);
}

// Switches on-board colour processing off: the value written is false, whatever the name suggests.
PGRStatus PGROnBoardColorControl(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return writeBoolean(env, obj, "OnBoardColorProcessEnabled", nullptr,
                      "PGROnBoardColorControl: Cannot write OnBoardColorProcessEnabled", false);
}

PGRStatus EnableGamma(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return writeBoolean(env, obj, "GammaEnabled", "GammaEnable", "EnableGamma: Cannot write GammaEnabled",
                      true);
}

// True when a gamma switch can be written. A switch that exists but is locked gives false;
// gammaSwitchState covers that case by reading it.
bool hasGammaSwitch(const cameraRecord& record) {
  if (!isOpenedCamera(record)) return false;
  try {
    return usableForWriting(booleanNode("GammaEnabled", "GammaEnable"));
  } catch (const Spinnaker::Exception&) {
    return false;
  }
}

// Three answers: 1 for on, 0 for off, -1 when the state cannot be read. After a failed
// EnableGamma, libSetValue gives up if the switch is writable or this returns 0; with -1 and no
// writable switch it still tries to write the gamma value.
int32_t gammaSwitchState(const cameraRecord& record) {
  if (!isOpenedCamera(record)) return -1;
  try {
    CBooleanPtr node = booleanNode("GammaEnabled", "GammaEnable");
    if (!usableForReading(node)) return -1;
    return node->GetValue(false, false) ? 1 : 0;
  } catch (const Spinnaker::Exception&) {
    return -1;
  }
}

// PGR_OK means the camera took the write. libSetValue relies on that to clear gammaEnabled, apart
// from its rollback case where no writable switch exists.
PGRStatus DisableGamma(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return writeBoolean(env, obj, "GammaEnabled", "GammaEnable", "DisableGamma: Cannot write GammaEnabled",
                      false);
}

// Compares the link's speed text, link speed and throughput limit with the values held in the
// record, logs what changed, and raises a limit that is low for the link. The record is the memory
// between calls, so an unchanged link adds no change lines to the log.
void PGRCheckLinkSpeed(JNIEnv* env, jobject obj, cameraRecord& record) {
  // No identity test here, but nothing can be checked without a camera.
  if (oskerrin.openedCamera == nullptr) return;
  try {
    // Starts from the remembered speed, so the limit test below still has a figure when neither
    // node map gives one. A remembered 0 makes the threshold 0, and a limit of 0 or more then
    // passes.
    int64_t linkSpeed = record.linkSpeed;
    INodeMap& device = oskerrin.openedCamera->GetTLDeviceNodeMap();
    INodeMap& nodes = oskerrin.openedCamera->GetNodeMap();

    CEnumerationPtr currentSpeed = device.GetNode("DeviceCurrentSpeed");
    if (usableForReading(currentSpeed)) {
      const gcstring speed = currentSpeed->ToString(false, false);
      if (std::strcmp(speed.c_str(), record.currentSpeed) != 0) {
        logFormatted(env, obj, "USB Device Current speed is now '%s'", speed.c_str());
        // A longer text keeps its first 15 characters (and shows up as a change next time).
        std::strncpy(record.currentSpeed, speed.c_str(), sizeof record.currentSpeed - 1);
        record.currentSpeed[sizeof record.currentSpeed - 1] = '\0';
      }
    } else {
      logFormatted(env, obj, "Cannot read USB DeviceCurrentSpeed node");
    }

    CIntegerPtr linkNode = device.GetNode("DeviceLinkSpeed");
    // The transport layer's map is asked first and the camera's own map second, as the node may be
    // present in just one of them.
    if (!usableForReading(linkNode)) linkNode = nodes.GetNode("DeviceLinkSpeed");
    if (usableForReading(linkNode)) {
      linkSpeed = linkNode->GetValue(false, false);
      if (linkSpeed != static_cast<int64_t>(record.linkSpeed)) {
        logFormatted(env, obj, "Device Link Speed is '%d'", static_cast<int32_t>(linkSpeed));
        record.linkSpeed = static_cast<int32_t>(linkSpeed);
      }
    } else {
      logFormatted(env, obj, "DeviceLinkSpeed node not available");
    }

    CIntegerPtr limitNode = nodes.GetNode("DeviceLinkThroughputLimit");
    if (!usableForReading(limitNode)) {
      logFormatted(env, obj, "DeviceLinkThroughputLimit node not available");
      return;
    }
    const int64_t limit = limitNode->GetValue(false, false);
    if (limit != static_cast<int64_t>(record.throughputLimit)) {
      record.throughputLimit = static_cast<int32_t>(limit);
      logFormatted(env, obj, "Throughput Link Speed Limit is '%d'", static_cast<int32_t>(limit));
    }
    // The limit may sit up to 20 percent below the link speed before it is touched. At a link
    // speed of 400000000 the threshold is 320000000: a limit of 350000000 stays, while 300000000
    // is raised to 400000000.
    const int64_t threshold = static_cast<int64_t>(static_cast<double>(linkSpeed) * 0.8);
    if (limit >= threshold) return;
    if (IsWritable(limitNode)) {
      logFormatted(env, obj, "Try to set ThroughputLimit to %d", static_cast<int32_t>(linkSpeed));
      // A refused value throws, for example one above the node's maximum. The record is updated
      // after this line, so it then still holds the limit that was read.
      limitNode->SetValue(linkSpeed, true);
      record.throughputLimit = static_cast<int32_t>(linkSpeed);
    } else {
      logFormatted(env, obj, "Cannot change DeviceLinkThroughputLimit to %d",
                   static_cast<int32_t>(linkSpeed));
    }
  } catch (const Spinnaker::Exception& e) {
    // The check is advisory: it returns nothing, so an exception ends in this log line and the
    // caller carries on.
    logFormatted(env, obj, "%s: Caught non-fatel exception '%s' @ line %d", e.GetFunctionName(),
                 e.GetErrorMessage(), e.GetLineNumber());
  }
}
