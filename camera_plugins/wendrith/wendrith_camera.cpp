// Wendrith's ArenaC operations: system, device list, opening, region, binning, pixel format, features.
#include "wendrith_camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <strings.h>
#endif

// Drives one ArenaC camera: finds it, opens it with known settings, then reads and writes its
// region, binning, pixel format, gain, gamma, black level and exposure. The global system handle
// must be open before a device can be, so the list and open operations call ArenaInit themselves
// when it is null. Operations given a record fetch the node map through deviceNodeMap, look
// features up by name and keep what they learn in that record. Integer writes for region and
// binning pass through ArenaSetIntegerNode, most float writes through setFloatFeature, and both
// fit the value to the range the camera reports. Results are SDK statuses or the plug-in's own
// negative ones.
ArenaCameraState arenaCamera{};
// Null until ArenaInit has opened the system. closeArenaDevice needs this same handle to destroy a
// device.
acSystem arenaSystem = nullptr;
// One shared buffer: the next arenaErrorText call overwrites it, so its text must be used before
// then.
char lastErrorMessage[512];

namespace {

// Set while the open system's device list could not be read and the system would not close.
bool deviceListUnread = false;

// ImageType: the name read from "PixelFormat", the entry written, and whether the entry and the
// converter depth follow mode7.
struct ImageTypeEntry {
  // Compared without regard to case, so the lower-case spelling matches whatever capitals the
  // camera reports.
  const char* readName;
  // Written to "PixelFormat" as it stands, except for codes 0 and 2, where ArenaSetImageFormat
  // picks the entry from mode7.
  const char* entry;
  int32_t depthMode7Off;  // 0: "ADCBitDepth" is left alone
  // Zero has the same meaning as in the field above, and the Bayer rows use it in both.
  int32_t depthMode7On;
};

// The position in the table is the ImageType code, so the order must not change: row 0 is
// kImageMono8 and row 6 is kImageMono16. A new row also needs the bound of 15 in
// ArenaGetImageFormat and the limit of 14 in ArenaSetImageFormat raised.
constexpr ImageTypeEntry kImageTypes[15] = {
    {"mono8", "Mono8", 8, 10},        {"mono10", "Mono10", 10, 10},
    {"mono10p", "Mono10p", 8, 10},    {"mono12", "Mono12", 10, 12},
    {"mono12p", "Mono12p", 10, 12},   {"mono12packed", "Mono12Packed", 10, 12},
    {"mono16", "Mono16", 10, 12},     {"bayerrg8", "BayerRG8", 0, 0},
    {"bayerrg16", "BayerRG16", 0, 0}, {"bayergr8", "BayerGR8", 0, 0},
    {"bayergr16", "BayerGR16", 0, 0}, {"bayergb8", "BayerGB8", 0, 0},
    {"bayergb16", "BayerGB16", 0, 0}, {"bayerbg8", "BayerBG8", 0, 0},
    {"bayerbg16", "BayerBG16", 0, 0}};

// Compares whole strings, so "mono12p" does not match "mono12packed".
bool sameText(const char* a, const char* b) {
#ifdef _WIN32
  return _stricmp(a, b) == 0;
#else
  return strcasecmp(a, b) == 0;
#endif
}

// A 64-byte text output: the SDK terminates it, but a field must stay terminated whatever it did.
void terminate(char (&text)[64]) {
  text[sizeof text - 1] = '\0';
}

// The float setters differ only in their feature, node map, texts and what they store.
int32_t setFloatFeature(JNIEnv* env, jobject obj, acNodeMap nodeMap, const char* feature,
                        const char* notWritableText, const char* rangeText, double value, double* stored) {
  acNode node = nullptr;
  int32_t status = acNodeMapGetNode(nodeMap, feature, &node);
  if (status != AC_ERR_SUCCESS) return status;
  bool8_t isWritable = 0;
  status = acIsWritable(node, &isWritable);
  if (status != AC_ERR_SUCCESS) return status;
  if (!isWritable) {
    logFormatted(env, obj, "%s", notWritableText);
    return kStatusGenericError;  // the camera keeps its value: the caller must not report it set
  }
  double maximum = 0.0;
  double minimum = 0.0;
  const int32_t maxStatus = acFloatGetMax(node, &maximum);
  const int32_t minStatus = acFloatGetMin(node, &minimum);
  if (maxStatus != AC_ERR_SUCCESS || minStatus != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "%s", rangeText);
    return maxStatus | minStatus;
  }
  const double written = value < minimum ? minimum : value > maximum ? maximum : value;
  status = acFloatSetValue(node, written);
  if (status == AC_ERR_SUCCESS && stored != nullptr) *stored = written;
  return status;
}

// Value, minimum and maximum of a float feature, all three read; the OR of the reads.
int32_t readFloatFeature(acNodeMap nodeMap, const char* feature, double* value, double* minimum,
                         double* maximum) {
  acNode node = nullptr;
  int32_t status = acNodeMapGetNode(nodeMap, feature, &node);
  if (status != AC_ERR_SUCCESS) return status;
  status = acFloatGetValue(node, value);
  // Success is 0, so the OR is 0 only when all the reads succeeded. After two different failures
  // it may be neither code: -1013 | -1019 gives -1009. Test it against success, not against a
  // particular error.
  status |= acFloatGetMin(node, minimum);
  status |= acFloatGetMax(node, maximum);
  return status;
}

}  // namespace

int32_t deviceNodeMap(const ArenaCameraState* record, acNodeMap* nodeMap) {
  *nodeMap = nullptr;
  // The other operations rely on this check to be callable with no camera open; they pass the
  // status on or simply return.
  if (record->device == nullptr) return kStatusInvalidHandle;
  return acDeviceGetNodeMap(record->device, nodeMap);
}

const char* failureText(int32_t status) {
  return status == kStatusInvalidHandle ? "no camera is open" : arenaErrorText();
}

const char* arenaErrorText() {
  // In and out: the buffer's capacity goes in, so it has to be set again before each call.
  size_t length = sizeof lastErrorMessage;
  // Emptied first, so that a failed fetch cannot show the text of an earlier error.
  lastErrorMessage[0] = '\0';
  acGetLastErrorMessage(lastErrorMessage, &length);
  lastErrorMessage[sizeof lastErrorMessage - 1] = '\0';
  return lastErrorMessage;
}

// System and device list.

int32_t ArenaInit(JNIEnv* env, jobject obj) {
  if (arenaSystem == nullptr) {
    const int32_t status = acOpenSystem(&arenaSystem);
    if (status != AC_ERR_SUCCESS) {
      arenaSystem = nullptr;
      logFormatted(env, obj, "ArenaInit OpenSystem Failed: %s", arenaErrorText());
      return status;
    }
  }
  const int32_t status = acSystemUpdateDevices(arenaSystem, 100);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaInit UpdateDevices Failed: %s", arenaErrorText());
    // The list is read only when the system opens: closed again, the next call reads it afresh
    // instead of an empty list for as long as the system stays open. A system that will not close
    // stays ours and is updated again by the next call, rather than left open beside a new one.
    deviceListUnread = closeArenaSystem() != AC_ERR_SUCCESS;
    return status;
  }
  deviceListUnread = false;
  return AC_ERR_SUCCESS;
}

int32_t closeArenaSystem() {
  if (arenaSystem == nullptr) return AC_ERR_SUCCESS;
  const int32_t status = acCloseSystem(arenaSystem);
  if (status != AC_ERR_SUCCESS && status != AC_ERR_INVALID_HANDLE) return status;
  arenaSystem = nullptr;
  deviceListUnread = false;
  return AC_ERR_SUCCESS;
}

namespace {

// The system with its device list read, opened (or updated) first when it is not.
bool systemReady(JNIEnv* env, jobject obj) {
  return (arenaSystem != nullptr && !deviceListUnread) || ArenaInit(env, obj) == AC_ERR_SUCCESS;
}

// A system that the SDK no longer knows (its camera list replaced) is let go, with the device that
// went with it, so that the caller can open it afresh instead of failing until the host closes.
// One that the SDK still knows after all is closed first, so that no camera stays open in it.
bool forgetLostSystem(int32_t status) {
  if (status != AC_ERR_INVALID_HANDLE) return false;
  closeArenaDevice(&arenaCamera);
  if (closeArenaSystem() != AC_ERR_SUCCESS) return false;
  arenaCamera.device = nullptr;
  arenaCamera.streaming = 0;
  forgetHeldBuffer();
  return true;
}

}  // namespace

int32_t ArenaGetNumOfConnectedCameras(JNIEnv* env, jobject obj) {
  if (!systemReady(env, obj)) return 0;
  size_t count = 0;
  int32_t status = acSystemGetNumDevices(arenaSystem, &count);
  if (forgetLostSystem(status)) {
    if (!systemReady(env, obj)) return 0;
    status = acSystemGetNumDevices(arenaSystem, &count);
  }
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaGetNumOfConnectedCameras failed: %s", arenaErrorText());
    return 0;
  }
  return static_cast<int32_t>(count);
}

int32_t ArenaGetCameraInfo(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  if (!systemReady(env, obj)) return kStatusGenericError;
  const size_t index = static_cast<size_t>(static_cast<int64_t>(record->cameraIndex));
  size_t length = sizeof record->vendorText;
  int32_t status = acSystemGetDeviceVendor(arenaSystem, index, record->vendorText, &length);
  if (forgetLostSystem(status)) {
    if (!systemReady(env, obj)) return kStatusGenericError;
    length = sizeof record->vendorText;
    status = acSystemGetDeviceVendor(arenaSystem, index, record->vendorText, &length);
  }
  terminate(record->vendorText);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "acSystemGetDeviceVendor failed: %s", arenaErrorText());
    return status;
  }
  length = sizeof record->modelText;
  status = acSystemGetDeviceModel(arenaSystem, index, record->modelText, &length);
  terminate(record->modelText);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "acSystemGetDeviceModel failed: %s", arenaErrorText());
    return status;
  }
  return AC_ERR_SUCCESS;
}

// Opening.

int32_t ArenaOpenCamera(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  if (!systemReady(env, obj)) return kStatusGenericError;
  const bool wasStreaming = record->streaming == 1;
  int32_t status = closeArenaDevice(record);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaOpenCamera: acSystemDestroyDevice failed: %s", arenaErrorText());
    // The earlier camera is still open and still ours: it goes on as it was, and no second one is
    // opened beside it.
    if (wasStreaming) ArenaStartAcquisition(env, obj, record);
    return status;
  }
  const size_t index = static_cast<size_t>(static_cast<int64_t>(record->cameraIndex));
  acDevice device = nullptr;
  status = acSystemCreateDevice(arenaSystem, index, &device);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaOpenCamera: acSystemCreateDevice failed: %s", arenaErrorText());
    return status;
  }
  record->device = device;
  acDeviceStopStream(record->device);
  record->streaming = 0;

  acNodeMap nodeMap = nullptr;
  if (deviceNodeMap(record, &nodeMap) == AC_ERR_SUCCESS) {
    size_t length = sizeof record->firmwareText;
    acNodeMapGetStringValue(nodeMap, "DeviceFirmwareVersion", record->firmwareText, &length);
    terminate(record->firmwareText);
  }
  ArenaUpdateMaxSize(record);
  if (deviceNodeMap(record, &nodeMap) == AC_ERR_SUCCESS) {
    acNodeMapGetIntegerValue(nodeMap, "SensorHeight", &record->sensorHeight);
    acNodeMapGetIntegerValue(nodeMap, "SensorWidth", &record->sensorWidth);
  }
  ArenaConfigureStream(env, obj, record);
  record->isUSB3 = 0;
  record->isUSB3Camera = 0;
  record->mode7 = 0;
  record->electronsPerADU = 0.0f;
  record->exposureInterval = 0.0;
  if (deviceNodeMap(record, &nodeMap) == AC_ERR_SUCCESS) {
    acNodeMapSetEnumerationValue(nodeMap, "ADCBitDepth", "Bits12");
    acNodeMapSetEnumerationValue(nodeMap, "GainAuto", "Off");
    acNodeMapSetEnumerationValue(nodeMap, "ExposureAuto", "Off");
    acNodeMapSetBooleanValue(nodeMap, "AcquisitionFrameRateEnable", 1);
  }
  ArenaGetGain(env, obj, record);
  ArenaGetExposure(env, obj, record);
  if (deviceNodeMap(record, &nodeMap) == AC_ERR_SUCCESS) {
    acNodeMapSetBooleanValue(nodeMap, "GammaEnable", 1);
  }
  ArenaGetGamma(env, obj, record);
  ArenaSetGamma(env, obj, record, 1.0);
  return AC_ERR_SUCCESS;
}

int32_t closeArenaDevice(ArenaCameraState* record) {
  int32_t status = AC_ERR_SUCCESS;
  if (record->device != nullptr) {
    // Not every SDK stops a stream when its device goes.
    giveBackHeldBuffer(record);
    acDeviceStopStream(record->device);
    status = acSystemDestroyDevice(arenaSystem, record->device);
    if (status == AC_ERR_SUCCESS) {
      record->device = nullptr;
      forgetHeldBuffer();
    }
  }
  record->streaming = 0;
  return status;
}

void ArenaConfigureStream(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  acNodeMap nodeMap = nullptr;
  acNodeMap streamMap = nullptr;
  // A failure here or below ends the setup quietly and skips the steps after it. Nothing is
  // reported, and ArenaOpenCamera carries on.
  if (deviceNodeMap(record, &nodeMap) != AC_ERR_SUCCESS) return;
  if (acDeviceGetTLStreamNodeMap(record->device, &streamMap) != AC_ERR_SUCCESS) return;
  if (acNodeMapSetBooleanValue(streamMap, "StreamPacketResendEnable", 1) != AC_ERR_SUCCESS) return;
  // Buffers are delivered oldest first, and when none is free the oldest waiting frame is
  // overwritten. A slow host loses frames instead of stalling the stream.
  if (acNodeMapSetEnumerationValue(streamMap, "StreamBufferHandlingMode", "OldestFirstOverwrite") !=
      AC_ERR_SUCCESS)
    return;
  if (acNodeMapSetBooleanValue(streamMap, "StreamAutoNegotiatePacketSize", 1) != AC_ERR_SUCCESS) return;
  acNode node = nullptr;
  // The packet size belongs to the device's node map, while the three settings above belong to the
  // stream's.
  if (acNodeMapGetNode(nodeMap, "DeviceStreamChannelPacketSize", &node) != AC_ERR_SUCCESS) return;
  int64_t maximum = 0;
  if (acIntegerGetMax(node, &maximum) != AC_ERR_SUCCESS) return;
  logFormatted(env, obj, "Using max packet size %ld bytes", static_cast<long>(maximum));
  acIntegerSetValue(node, maximum);
}

// Region and binning.

int32_t ArenaGetBinning(ArenaCameraState* record, int32_t* binningStatus) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  int64_t vertical = 0;
  int64_t horizontal = 0;
  status = acNodeMapGetIntegerValue(nodeMap, "BinningVertical", &vertical);
  status |= acNodeMapGetIntegerValue(nodeMap, "BinningHorizontal", &horizontal);
  if (status != AC_ERR_SUCCESS) return status;
  // Mixed or larger factors such as 1x2 or 4x4 match neither line and leave *binningStatus alone,
  // so the caller has to give it a starting value.
  if (horizontal == 1 && vertical == 1) *binningStatus = 0;
  if (horizontal == 2 && vertical == 2) *binningStatus = 1;
  return AC_ERR_SUCCESS;
}

namespace {

// The region and binning as ArenaGetROIFormat reads them. Before a region change the sizes come
// first ("Height", "Width", "OffsetY", "OffsetX"); all four reads are made and their results ORed.
int32_t readRegion(JNIEnv* env, jobject obj, ArenaCameraState* record, int64_t* width, int64_t* height,
                   int64_t* offsetX, int64_t* offsetY, int32_t* binningStatus, bool sizesFirst) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  if (sizesFirst) {
    status = acNodeMapGetIntegerValue(nodeMap, "Height", height);
    status |= acNodeMapGetIntegerValue(nodeMap, "Width", width);
    status |= acNodeMapGetIntegerValue(nodeMap, "OffsetY", offsetY);
    status |= acNodeMapGetIntegerValue(nodeMap, "OffsetX", offsetX);
  } else {
    status = acNodeMapGetIntegerValue(nodeMap, "Width", width);
    status |= acNodeMapGetIntegerValue(nodeMap, "Height", height);
    status |= acNodeMapGetIntegerValue(nodeMap, "OffsetX", offsetX);
    status |= acNodeMapGetIntegerValue(nodeMap, "OffsetY", offsetY);
  }
  // The outputs may be partly filled at this point, so they are meaningful only when the call
  // returns success.
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaGetROIFormat: acNodeMap failed: %s", arenaErrorText());
    return status;
  }
  status = ArenaGetBinning(record, binningStatus);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaGetROIFormat: cannot get binning status: %s", arenaErrorText());
    return status;
  }
  return AC_ERR_SUCCESS;
}

// ArenaSetIntegerNode, telling the value written (moved onto the grid and into the range).
int32_t setIntegerNode(acNodeMap nodeMap, const char* name, int64_t value, int64_t* writtenValue);

// The feature that ArenaSetIntegerNode last refused by itself as not writable, or null: nothing
// failed in the SDK then, so its last error text is an earlier failure's.
const char* notWritableFeature = nullptr;

// The reason for a refused region write, into text.
const char* regionRefusalText(char (&text)[96]) {
  if (notWritableFeature == nullptr) return arenaErrorText();
  std::snprintf(text, sizeof text, "%s node not writable", notWritableFeature);
  return text;
}

// One axis of the region: offset and size written in the order that keeps the region inside the
// sensor (a smaller offset first, a larger one after the size); an unchanged size is not written.
int32_t setRegionAxis(acNodeMap nodeMap, const char* offsetName, int64_t offset, int64_t currentOffset,
                      const char* sizeName, int64_t size, int64_t currentSize) {
  int32_t status = AC_ERR_SUCCESS;
  // The camera limits offset plus size to the sensor. On a 1920 sensor at offset 0 and size 1920,
  // moving to offset 400 and size 640 must shrink first, because offset 400 does not fit yet.
  // Going back, the offset must drop to 0 before the size can grow to 1920.
  if (offset < currentOffset) status |= ArenaSetIntegerNode(nodeMap, offsetName, offset);
  if (size != currentSize) status |= ArenaSetIntegerNode(nodeMap, sizeName, size);
  if (offset > currentOffset) status |= ArenaSetIntegerNode(nodeMap, offsetName, offset);
  return status;
}

}  // namespace

void restoreRegion(ArenaCameraState* record, int64_t width, int64_t height, int64_t x, int64_t y) {
  acNodeMap nodeMap = nullptr;
  if (deviceNodeMap(record, &nodeMap) != AC_ERR_SUCCESS) return;
  int64_t nowWidth = 0;
  int64_t nowHeight = 0;
  int64_t nowX = 0;
  int64_t nowY = 0;
  int32_t status = acNodeMapGetIntegerValue(nodeMap, "Width", &nowWidth);
  status |= acNodeMapGetIntegerValue(nodeMap, "Height", &nowHeight);
  status |= acNodeMapGetIntegerValue(nodeMap, "OffsetX", &nowX);
  status |= acNodeMapGetIntegerValue(nodeMap, "OffsetY", &nowY);
  if (status != AC_ERR_SUCCESS) return;
  setRegionAxis(nodeMap, "OffsetX", x, nowX, "Width", width, nowWidth);
  setRegionAxis(nodeMap, "OffsetY", y, nowY, "Height", height, nowHeight);
}

int32_t ArenaGetROIFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int64_t* width, int64_t* height,
                          int64_t* offsetX, int64_t* offsetY, int32_t* binningStatus) {
  return readRegion(env, obj, record, width, height, offsetX, offsetY, binningStatus, false);
}

int32_t ArenaSetROIFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int64_t width, int64_t height,
                          int64_t x, int64_t y) {
  int64_t currentWidth = 0;
  int64_t currentHeight = 0;
  int64_t currentX = 0;
  int64_t currentY = 0;
  int32_t binningStatus = -1;
  int32_t status =
      readRegion(env, obj, record, &currentWidth, &currentHeight, &currentX, &currentY, &binningStatus, true);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaSetROIFormat: ArenaGetROIFormat failed: %s", failureText(status));
    return status;
  }
  acNodeMap nodeMap = nullptr;
  status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;

  // A refused write puts back what was written before it: the camera keeps the region in force.
  char reason[96];
  notWritableFeature = nullptr;
  status = setRegionAxis(nodeMap, "OffsetX", x, currentX, "Width", width, currentWidth);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaSetROIFormat: Cannot set ROI x=%d w=%d: %s", static_cast<int>(x),
                 static_cast<int>(width), regionRefusalText(reason));
    restoreRegion(record, currentWidth, currentHeight, currentX, currentY);
    return status;
  }
  status = setRegionAxis(nodeMap, "OffsetY", y, currentY, "Height", height, currentHeight);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaSetROIFormat: Cannot set ROI y=%d h=%d: %s", static_cast<int>(y),
                 static_cast<int>(height), regionRefusalText(reason));
    restoreRegion(record, currentWidth, currentHeight, currentX, currentY);
    return status;
  }
  return AC_ERR_SUCCESS;
}

int32_t ArenaSetBinning(ArenaCameraState* record, int32_t on) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  acNodeMapSetEnumerationValue(nodeMap, "BinningSelector", "Sensor");
  int64_t keptVertical = 0;
  int64_t keptHorizontal = 0;
  bool kept = acNodeMapGetIntegerValue(nodeMap, "BinningVertical", &keptVertical) == AC_ERR_SUCCESS;
  kept = acNodeMapGetIntegerValue(nodeMap, "BinningHorizontal", &keptHorizontal) == AC_ERR_SUCCESS && kept;
  const int64_t factor = on == 1 ? 2 : 1;
  int64_t verticalWritten = factor;
  int64_t horizontalWritten = factor;
  const int32_t vertical = setIntegerNode(nodeMap, "BinningVertical", factor, &verticalWritten);
  const int32_t horizontal = setIntegerNode(nodeMap, "BinningHorizontal", factor, &horizontalWritten);
  status = vertical | horizontal;
  // A write is moved into the feature's range: a camera that bins less than asked takes it
  // without a refusal, and is not at the binning asked for.
  if (status == AC_ERR_SUCCESS && (verticalWritten != factor || horizontalWritten != factor))
    status = kStatusGenericError;
  // Maxima of the earlier binning would be wrong for the new one.
  if (status == AC_ERR_SUCCESS) status = ArenaUpdateMaxSize(record);
  if (status != AC_ERR_SUCCESS && kept) {
    // Half a binning is no binning the host can ask for: the axis that took it goes back.
    if (vertical == AC_ERR_SUCCESS) ArenaSetIntegerNode(nodeMap, "BinningVertical", keptVertical);
    if (horizontal == AC_ERR_SUCCESS) ArenaSetIntegerNode(nodeMap, "BinningHorizontal", keptHorizontal);
  }
  if (status != AC_ERR_SUCCESS) ArenaUpdateMaxSize(record);
  return status;
}

int32_t ArenaUpdateMaxSize(ArenaCameraState* record) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  status = acNodeMapGetIntegerValue(nodeMap, "WidthMax", &record->widthMax);
  status |= acNodeMapGetIntegerValue(nodeMap, "HeightMax", &record->heightMax);
  return status;
}

// Pixel format and converter depth.

int32_t ArenaGetImageFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int32_t* imageType) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  char text[64] = {0};
  size_t length = sizeof text;
  status = acNodeMapGetEnumerationValue(nodeMap, "PixelFormat", text, &length);
  terminate(text);
  if (status != AC_ERR_SUCCESS) {
    // The system's own text for this line, although it names the region reader.
    logFormatted(env, obj, "ArenaGetROIFormat: acNodeMap failed: %s", arenaErrorText());
    return status;
  }
  *imageType = -1;
  // Runs to the end without a break, which is harmless because the names in the table are all
  // different.
  for (int32_t code = 0; code < 15; ++code) {
    if (sameText(text, kImageTypes[code].readName)) *imageType = code;
  }
  // Mono10p is unpacked to 8 bits while mode7 is off, so it then counts as the 8-bit code.
  if (*imageType == 2 && record->mode7 == 0) *imageType = 0;
  // *imageType is left at -1 here, so the caller sees an invalid code together with the error.
  if (*imageType < 0) {
    logFormatted(env, obj, "ArenaGetImageFormat: unknown PixelFormatEntry '%s'\n", text);
    return kStatusGenericError;
  }
  return AC_ERR_SUCCESS;
}

int32_t ArenaSetImageFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int32_t imageType) {
  if (imageType < 0 || imageType > 14) {
    // The system's own text for this line, although it names the region setter.
    logFormatted(env, obj, "ArenaSetROIFormat: unknown image type %d", imageType);
    return kStatusInvalidValue;
  }
  const ImageTypeEntry& type = kImageTypes[imageType];
  const bool mode7 = record->mode7 != 0;
  const char* entry = type.entry;
  // Codes 0 and 2 share one pair of entries, and mode7 alone decides between them. Code 0 with
  // mode7 on writes "Mono10p", which ArenaGetImageFormat then reads back as code 2; code 2 with
  // mode7 off writes "Mono8" and reads back as 0.
  if (imageType == 0 || imageType == 2) entry = mode7 ? "Mono10p" : "Mono8";
  // For example, code 6 gives 10 bits with mode7 off and 12 with it on, while code 8 gives 0 and
  // skips the converter.
  const int32_t depth = mode7 ? type.depthMode7On : type.depthMode7Off;
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  logFormatted(env, obj, "ArenaSetImageFormat: Pixel Format '%s' requested", entry);
  status = acNodeMapSetEnumerationValue(nodeMap, "PixelFormat", entry);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "ArenaSetImageFormat: set pixel format %s failed: %s", entry, arenaErrorText());
    return status;
  }
  logFormatted(env, obj, "ArenaSetImageFormat: Pixel Format set to '%s'", entry);
  if (depth != 0) {
    logFormatted(env, obj, "ArenaSetImageFormat: ADC Depth %d requested", depth);
    // Done only after the camera accepted the pixel format, so a refused format leaves the depth
    // alone. The outcome of the depth change is not reported.
    ArenaSetADCBitDepth(record, depth);
  } else {
    logFormatted(env, obj, "ArenaSetImageFormat: ADC depth unchanged");
  }
  return AC_ERR_SUCCESS;
}

void keepImageFormat(ArenaCameraState* record, ImageFormatBackup* kept) {
  kept->pixelFormatKnown = false;
  kept->depthKnown = false;
  acNodeMap nodeMap = nullptr;
  if (deviceNodeMap(record, &nodeMap) != AC_ERR_SUCCESS) return;
  size_t length = sizeof kept->pixelFormat;
  kept->pixelFormatKnown =
      acNodeMapGetEnumerationValue(nodeMap, "PixelFormat", kept->pixelFormat, &length) == AC_ERR_SUCCESS;
  terminate(kept->pixelFormat);
  length = sizeof kept->depth;
  kept->depthKnown =
      acNodeMapGetEnumerationValue(nodeMap, "ADCBitDepth", kept->depth, &length) == AC_ERR_SUCCESS;
  terminate(kept->depth);
}

void restoreImageFormat(ArenaCameraState* record, const ImageFormatBackup& kept) {
  acNodeMap nodeMap = nullptr;
  if (deviceNodeMap(record, &nodeMap) != AC_ERR_SUCCESS) return;
  if (kept.pixelFormatKnown) acNodeMapSetEnumerationValue(nodeMap, "PixelFormat", kept.pixelFormat);
  if (kept.depthKnown) acNodeMapSetEnumerationValue(nodeMap, "ADCBitDepth", kept.depth);
}

void ArenaSetADCBitDepth(ArenaCameraState* record, int32_t depth) {
  acNodeMap nodeMap = nullptr;
  if (deviceNodeMap(record, &nodeMap) != AC_ERR_SUCCESS) return;
  // Depths other than 8, 10 and 12 have no entry and write nothing.
  const char* entry = depth == 8 ? "Bits8" : depth == 10 ? "Bits10" : depth == 12 ? "Bits12" : nullptr;
  if (entry != nullptr) acNodeMapSetEnumerationValue(nodeMap, "ADCBitDepth", entry);
}

int32_t ArenaSetIntegerNode(acNodeMap nodeMap, const char* name, int64_t value) {
  return setIntegerNode(nodeMap, name, value, nullptr);
}

namespace {

int32_t setIntegerNode(acNodeMap nodeMap, const char* name, int64_t value, int64_t* writtenValue) {
  acNode node = nullptr;
  AC_ACCESS_MODE mode = AC_ACCESS_MODE_NI;
  int32_t status = acNodeMapGetNodeAndAccessMode(nodeMap, name, &node, &mode);
  if (status != AC_ERR_SUCCESS) return status;
  if (mode != AC_ACCESS_MODE_WO && mode != AC_ACCESS_MODE_RW) {
    notWritableFeature = name;
    return kStatusGenericError;
  }
  int64_t minimum = 0;
  int64_t maximum = 0;
  int64_t increment = 1;
  if ((status = acIntegerGetMin(node, &minimum)) != AC_ERR_SUCCESS) return status;
  if ((status = acIntegerGetMax(node, &maximum)) != AC_ERR_SUCCESS) return status;
  if ((status = acIntegerGetInc(node, &increment)) != AC_ERR_SUCCESS) return status;
  // A feature without a usable increment takes every value of its range.
  if (increment < 1) increment = 1;
  // Down onto the grid from the minimum, for a value not below it. Unsigned difference: a value far
  // above a negative minimum must not overflow.
  const auto ontoGrid = [&](int64_t from) {
    const uint64_t steps =
        (static_cast<uint64_t>(from) - static_cast<uint64_t>(minimum)) / static_cast<uint64_t>(increment);
    return static_cast<int64_t>(static_cast<uint64_t>(minimum) + steps * static_cast<uint64_t>(increment));
  };
  int64_t written = value >= minimum ? ontoGrid(value) : minimum;
  // A maximum off the grid (a width that follows its offset, for one) is a value the feature
  // refuses: the largest value on the grid is the one written.
  if (written > maximum) written = maximum >= minimum ? ontoGrid(maximum) : maximum;
  if (writtenValue != nullptr) *writtenValue = written;
  return acIntegerSetValue(node, written);
}

}  // namespace

// Float features.

int32_t ArenaGetGain(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  acNode node = nullptr;
  status = acNodeMapGetNode(nodeMap, "Gain", &node);
  if (status != AC_ERR_SUCCESS) return status;
  // All three reads go straight into the record and are made even if one fails. The log line is
  // written in that case too, so its numbers count only when the status is success.
  status = acFloatGetMin(node, &record->gainMin);
  status |= acFloatGetMax(node, &record->gainMax);
  status |= acFloatGetValue(node, &record->gain);
  logFormatted(env, obj, "ArenaGetGain: cur=%lf min=%lf max=%lf", record->gain, record->gainMin,
               record->gainMax);
  return status;
}

int32_t ArenaGetGamma(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  acNode node = nullptr;
  status = acNodeMapGetNode(nodeMap, "Gamma", &node);
  if (status != AC_ERR_SUCCESS) return status;
  status = acFloatGetMin(node, &record->gammaMin);
  status |= acFloatGetMax(node, &record->gammaMax);
  status |= acFloatGetValue(node, &record->gamma);
  logFormatted(env, obj, "ArenaGetGamma: cur=%lf min=%lf max=%lf", record->gamma, record->gammaMin,
               record->gammaMax);
  return status;
}

int32_t ArenaSetGain(JNIEnv* env, jobject obj, double value) {
  acNodeMap nodeMap = nullptr;
  // Takes no record and works on the process-wide arenaCamera, whose gain field receives the
  // written value.
  const int32_t status = deviceNodeMap(&arenaCamera, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  return setFloatFeature(env, obj, nodeMap, "Gain", "ArenaSetGain: Gain node not writable\n",
                         " ArenaSetGain: Cannot read min/max", value, &arenaCamera.gain);
}

int32_t ArenaSetGamma(JNIEnv* env, jobject obj, ArenaCameraState* record, double value) {
  acNodeMap nodeMap = nullptr;
  const int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  // " ArenaSetGain: ..." is the system's own text for the gamma range too.
  return setFloatFeature(env, obj, nodeMap, "Gamma", "ArenaSetGamma: Gamma node not writable\n",
                         " ArenaSetGain: Cannot read min/max", value, &record->gamma);
}

int32_t ArenaGetBlackLevel(double* value, double* minimum, double* maximum, acNodeMap nodeMap) {
  // The caller supplies the node map, so there is no check here for an open device.
  return readFloatFeature(nodeMap, "BlackLevel", value, minimum, maximum);
}

int32_t ArenaSetBlackLevel(JNIEnv* env, jobject obj, double value, acNodeMap nodeMap) {
  // Nothing is stored for the black level; a caller that needs the value after clamping must read
  // it with ArenaGetBlackLevel.
  return setFloatFeature(env, obj, nodeMap, "BlackLevel",
                         "ArenaSetBlackLevel: BlackLevelNode node not writable\n",
                         " ArenaSetBlackLevel: Cannot read min/max", value, nullptr);
}

int32_t ArenaGetExposure(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  acNode rateNode = nullptr;
  acNode exposureNode = nullptr;
  if ((status = acNodeMapGetNode(nodeMap, "AcquisitionFrameRate", &rateNode)) != AC_ERR_SUCCESS)
    return status;
  if ((status = acNodeMapGetNode(nodeMap, "ExposureTime", &exposureNode)) != AC_ERR_SUCCESS) return status;
  double slowestRate = 0.0;
  const int32_t exposureStatus = acFloatGetValue(exposureNode, &record->exposure);
  const int32_t rateStatus = acFloatGetMin(rateNode, &slowestRate);
  // A fixed lower bound of 1000 microseconds for the host, not read from the camera.
  // ArenaSetExposure does not use it and clamps to the camera's own minimum.
  record->exposureMin = 1000.0;
  if (rateStatus == AC_ERR_SUCCESS && slowestRate > 0.0) {
    // The slowest rate gives the longest frame and so the longest exposure: 0.5 frames per second
    // gives 2000000 microseconds.
    record->exposureMax = 1e6 / slowestRate;
  } else {
    // No usable slowest rate: the exposure feature's own maximum is the honest bound.
    double ownMaximum = 0.0;
    record->exposureMax = acFloatGetMax(exposureNode, &ownMaximum) == AC_ERR_SUCCESS ? ownMaximum : 0.0;
  }
  logFormatted(env, obj, "ArenaGetExposure: cur=%lf min=%lf max=%lf", record->exposure, 1000.0,
               record->exposureMax);
  // A failed rate read is still returned as an error, although exposureMax was filled from the
  // fallback.
  return exposureStatus | rateStatus;
}

int32_t ArenaSetExposure(JNIEnv* env, jobject obj, ArenaCameraState* record, double exposureUs) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  const double rate = 1e6 / (exposureUs + record->exposureInterval);

  // The frame period follows the exposure: the rate first, so that the exposure fits.
  acNode rateNode = nullptr;
  if ((status = acNodeMapGetNode(nodeMap, "AcquisitionFrameRate", &rateNode)) != AC_ERR_SUCCESS)
    return status;
  bool8_t isWritable = 0;
  if ((status = acIsWritable(rateNode, &isWritable)) != AC_ERR_SUCCESS) return status;
  if (!isWritable) {
    logFormatted(env, obj, "ArenaSetExposure: AcquisitionFramerateNode node not writable\n");
    return kStatusGenericError;  // nothing written: the exposure in force stays
  }
  double maximum = 0.0;
  double minimum = 0.0;
  const int32_t maxStatus = acFloatGetMax(rateNode, &maximum);
  const int32_t minStatus = acFloatGetMin(rateNode, &minimum);
  if (maxStatus != AC_ERR_SUCCESS || minStatus != AC_ERR_SUCCESS) {
    logFormatted(env, obj, " ArenaSetExposure: Cannot read min/max AcquisitionFramerateNode");
    return maxStatus | minStatus;
  }
  // An exposure that cannot be written is known before the rate changes: a faster rate would cut
  // the exposure in force short.
  acNode exposureNode = nullptr;
  if ((status = acNodeMapGetNode(nodeMap, "ExposureTime", &exposureNode)) != AC_ERR_SUCCESS) return status;
  if ((status = acIsWritable(exposureNode, &isWritable)) != AC_ERR_SUCCESS) return status;
  if (!isWritable) {
    logFormatted(env, obj, "ArenaSetExposure: ExposureTime node not writable\n");
    return kStatusGenericError;
  }
  // Kept, so that a refused exposure leaves the camera at the rate and exposure in force.
  double keptRate = 0.0;
  double keptExposure = 0.0;
  const bool rateKnown = acFloatGetValue(rateNode, &keptRate) == AC_ERR_SUCCESS;
  const bool exposureKnown = acFloatGetValue(exposureNode, &keptExposure) == AC_ERR_SUCCESS;
  const auto fitRate = [&](double r) { return r < minimum ? minimum : r > maximum ? maximum : r; };
  // A rate that the camera did not take would leave frames slower than the wait for them.
  if ((status = acFloatSetValue(rateNode, fitRate(rate))) != AC_ERR_SUCCESS) return status;
  double written = exposureUs;
  status =
      setFloatFeature(env, obj, nodeMap, "ExposureTime", "ArenaSetExposure: ExposureTime node not writable\n",
                      " ArenaSetExposure: Cannot read min/max", exposureUs, &written);
  // An exposure raised to the camera's shortest (a negative one from the host among them) runs at
  // the rate of the exposure written, not at the one worked out from the figure asked for; so does
  // one cut to the camera's longest when that rate would bring its frames later than their wait.
  if (status == AC_ERR_SUCCESS && (written > exposureUs || framesOutlastTheWait(fitRate(rate), written))) {
    status = acFloatSetValue(rateNode, fitRate(1e6 / (written + record->exposureInterval)));
  }
  if (status != AC_ERR_SUCCESS) {
    // The slower rate first, so that the exposure fits its frame period again.
    if (rateKnown) acFloatSetValue(rateNode, keptRate);
    if (exposureKnown) acFloatSetValue(exposureNode, keptExposure);
    return status;
  }
  record->exposure = written;
  return AC_ERR_SUCCESS;
}

namespace {

// The interval measured at the longest exposure that the fastest rate allows.
int32_t measureAtLongestExposure(JNIEnv* env, jobject obj, ArenaCameraState* record, acNodeMap nodeMap,
                                 acNode exposureNode) {
  double longestExposure = 0.0;
  int32_t status = acFloatGetMax(exposureNode, &longestExposure);
  if (status != AC_ERR_SUCCESS) return status;
  if ((status = acFloatSetValue(exposureNode, longestExposure)) != AC_ERR_SUCCESS) return status;

  acNode intervalNode = nullptr;
  if ((status = acNodeMapGetNode(nodeMap, "ExposureInterval", &intervalNode)) != AC_ERR_SUCCESS)
    return status;
  double interval = 0.0;
  if ((status = acFloatGetValue(intervalNode, &interval)) != AC_ERR_SUCCESS) return status;
  logFormatted(env, obj, "ExposureInterval = %lf", interval);
  record->exposureInterval = interval;
  return AC_ERR_SUCCESS;
}

}  // namespace

int32_t ArenaMeasureExposureInterval(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  acNodeMap nodeMap = nullptr;
  int32_t status = deviceNodeMap(record, &nodeMap);
  if (status != AC_ERR_SUCCESS) return status;
  acNode rateNode = nullptr;
  if ((status = acNodeMapGetNode(nodeMap, "AcquisitionFrameRate", &rateNode)) != AC_ERR_SUCCESS)
    return status;
  bool8_t isWritable = 0;
  if ((status = acIsWritable(rateNode, &isWritable)) != AC_ERR_SUCCESS) return status;
  if (!isWritable) {
    // The system's own texts here and below, although they name the exposure setter.
    logFormatted(env, obj, "ArenaSetExposure: AcquisitionFramerateNode node not writable\n");
    return AC_ERR_SUCCESS;
  }
  double keptRate = 0.0;
  double fastestRate = 0.0;
  status = acFloatGetValue(rateNode, &keptRate);
  status |= acFloatGetMax(rateNode, &fastestRate);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, " ArenaSetExposure: Cannot read min/max AcquisitionFramerateNode");
    return status;
  }
  // The exposure to put back is read before the fastest rate, which may cut it short.
  acNode exposureNode = nullptr;
  if ((status = acNodeMapGetNode(nodeMap, "ExposureTime", &exposureNode)) != AC_ERR_SUCCESS) return status;
  double keptExposure = 0.0;
  if ((status = acFloatGetValue(exposureNode, &keptExposure)) != AC_ERR_SUCCESS) return status;
  if ((status = acFloatSetValue(rateNode, fastestRate)) != AC_ERR_SUCCESS) return status;

  // From here on every way out puts the frame rate and the exposure back, so that the camera runs
  // with the exposure that the host is told.
  status = measureAtLongestExposure(env, obj, record, nodeMap, exposureNode);
  const int32_t rateBack = acFloatSetValue(rateNode, keptRate);
  double exposureNow = keptExposure;
  int32_t exposureBack = acFloatGetValue(exposureNode, &exposureNow);
  if (exposureBack != AC_ERR_SUCCESS || exposureNow != keptExposure) {
    exposureBack = acFloatSetValue(exposureNode, keptExposure);
  }
  if (rateBack != AC_ERR_SUCCESS || exposureBack != AC_ERR_SUCCESS) {
    // The camera kept what the measurement gave it: the host is told the exposure in force.
    acFloatGetValue(exposureNode, &record->exposure);
  }
  if (status != AC_ERR_SUCCESS) return status;
  return rateBack != AC_ERR_SUCCESS ? rateBack : exposureBack;
}

int32_t frameTimeoutMs(double exposureUs) {
  // Dividing by 500 doubles the exposure and turns microseconds into milliseconds in one step:
  // 100000 gives 200 + 500 = 700.
  const double ms = exposureUs / 500.0 + 500.0;
  // A NaN or an exposure beyond any camera's still gives a wait that the SDK can take.
  if (!(ms >= 500.0)) return 500;
  // Converting a double outside the int32_t range is undefined in C++, so the limit is applied
  // before the cast, which then just drops the fraction.
  if (ms >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(ms);
}

bool framesOutlastTheWait(double rate, double exposureUs) {
  return rate > 0.0 && 1e3 / rate > frameTimeoutMs(exposureUs);
}
