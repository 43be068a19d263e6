// Wendrith's camera state record, status values and the ArenaC operations its native methods use.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "arenac.h"
#include "plugin_log.h"

// The one camera of the plug-in: process-wide, zero at load.
struct ArenaCameraState {
  char vendorText[64];
  char modelText[64];
  char firmwareText[64];
  acDevice device;
  int32_t cameraIndex;
  int32_t streaming;
  int32_t mode7;
  int64_t widthMax;
  int64_t heightMax;
  int64_t sensorWidth;
  int64_t sensorHeight;
  double exposure;
  double exposureMin;
  double exposureMax;
  double exposureInterval;
  double gamma;
  double gammaMin;
  double gammaMax;
  double gain;
  double gainMin;
  double gainMax;
  int32_t isColor;
  int32_t bayerPattern;
  double pixelSize;
  int32_t isUSB3;
  int32_t isUSB3Camera;
  float electronsPerADU;
};

extern ArenaCameraState arenaCamera;
extern acSystem arenaSystem;
extern char lastErrorMessage[512];

// Statuses of the plug-in's own failures, in the SDK's numbering.
constexpr int32_t kStatusGenericError = -1001;
constexpr int32_t kStatusNotImplemented = -1003;
constexpr int32_t kStatusInvalidHandle = -1006;  // no camera is open: nothing was asked of the SDK
constexpr int32_t kStatusNoData = -1008;
constexpr int32_t kStatusInvalidBuffer = -1013;
constexpr int32_t kStatusInvalidAddress = -1015;
constexpr int32_t kStatusBufferTooSmall = -1016;
constexpr int32_t kStatusInvalidValue = -1019;

// Result codes of the native methods.
constexpr jint kSuccess = 0;
constexpr jint kFailure = 3;

// ImageType codes that the video modes ask for.
constexpr int32_t kImageMono8 = 0;
constexpr int32_t kImageMono16 = 6;

// The SDK's text of its last failure, fetched afresh into lastErrorMessage.
const char* arenaErrorText();
// The reason to log for a failed status: the SDK's text, but for kStatusInvalidHandle, which the
// plug-in gives without asking the SDK, the missing camera.
const char* failureText(int32_t status);

// System and device list.
int32_t ArenaInit(JNIEnv* env, jobject obj);
// Closes the system and clears arenaSystem; one that the SDK no longer knows counts as closed. A
// refused close keeps the system (its status), so that a later close can end it.
int32_t closeArenaSystem();
int32_t ArenaGetNumOfConnectedCameras(JNIEnv* env, jobject obj);
int32_t ArenaGetCameraInfo(JNIEnv* env, jobject obj, ArenaCameraState* record);

// The open device's node map, fetched afresh; kStatusInvalidHandle, without an SDK call, when no
// device is open.
int32_t deviceNodeMap(const ArenaCameraState* record, acNodeMap* nodeMap);

// Opening. ArenaOpenCamera ends the record's earlier device first (closeArenaDevice), so on a
// failure after that the record holds no device; an earlier device that will not go stays the
// record's, streaming again if it was, and the open fails.
int32_t ArenaOpenCamera(JNIEnv* env, jobject obj, ArenaCameraState* record);
// Stops the device's stream and destroys the device; the record's device is cleared unless the
// destruction failed (its status), streaming always. Nothing without a device.
int32_t closeArenaDevice(ArenaCameraState* record);
void ArenaConfigureStream(JNIEnv* env, jobject obj, ArenaCameraState* record);

// Region and binning. binningStatus: 0 for 1x1, 1 for 2x2, untouched otherwise.
int32_t ArenaGetROIFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int64_t* width, int64_t* height,
                          int64_t* offsetX, int64_t* offsetY, int32_t* binningStatus);
int32_t ArenaSetROIFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int64_t width, int64_t height,
                          int64_t x, int64_t y);
// Puts the region back after a refused change, in the order that keeps it inside the sensor.
void restoreRegion(ArenaCameraState* record, int64_t width, int64_t height, int64_t x, int64_t y);
int32_t ArenaGetBinning(ArenaCameraState* record, int32_t* binningStatus);
// Fails unless both axes took the binning asked for (a write moved into a narrower range counts as
// refused) and the new maxima could be read; the axes that took it then go back and the maxima
// are re-read.
int32_t ArenaSetBinning(ArenaCameraState* record, int32_t on);
// The OR of the two reads; a maximum that could not be read keeps its value.
int32_t ArenaUpdateMaxSize(ArenaCameraState* record);

// Pixel format and converter depth.
int32_t ArenaGetImageFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int32_t* imageType);
int32_t ArenaSetImageFormat(JNIEnv* env, jobject obj, ArenaCameraState* record, int32_t imageType);
void ArenaSetADCBitDepth(ArenaCameraState* record, int32_t depth);

// The pixel format and converter depth in force, kept before a change of several steps so that a
// later refused step can put them back silently.
struct ImageFormatBackup {
  char pixelFormat[64];
  char depth[64];
  bool pixelFormatKnown;
  bool depthKnown;
};
void keepImageFormat(ArenaCameraState* record, ImageFormatBackup* kept);
void restoreImageFormat(ArenaCameraState* record, const ImageFormatBackup& kept);

// Writes an integer feature moved onto its grid and into its range.
int32_t ArenaSetIntegerNode(acNodeMap nodeMap, const char* name, int64_t value);

// Float features.
int32_t ArenaGetGain(JNIEnv* env, jobject obj, ArenaCameraState* record);
int32_t ArenaGetGamma(JNIEnv* env, jobject obj, ArenaCameraState* record);
int32_t ArenaSetGain(JNIEnv* env, jobject obj, double value);
int32_t ArenaSetGamma(JNIEnv* env, jobject obj, ArenaCameraState* record, double value);
int32_t ArenaGetBlackLevel(double* value, double* minimum, double* maximum, acNodeMap nodeMap);
int32_t ArenaSetBlackLevel(JNIEnv* env, jobject obj, double value, acNodeMap nodeMap);
int32_t ArenaGetExposure(JNIEnv* env, jobject obj, ArenaCameraState* record);
int32_t ArenaSetExposure(JNIEnv* env, jobject obj, ArenaCameraState* record, double exposureUs);
int32_t ArenaMeasureExposureInterval(JNIEnv* env, jobject obj, ArenaCameraState* record);

// The stream and the frame fetch. ArenaGetVideoData runs while the host's array is pinned, so it
// keeps its log lines in `log` for the caller to send after the release.
int32_t ArenaStartAcquisition(JNIEnv* env, jobject obj, ArenaCameraState* record);
int32_t ArenaGetVideoData(ArenaCameraState* record, uint8_t* destination, int32_t length, int32_t timeoutMs,
                          DeferredLog& log);

// A buffer whose requeue the SDK refused is held and given back before the next fetch and before
// a stream stop; a successful stop or the device's end lets the SDK have it again.
int32_t giveBackHeldBuffer(const ArenaCameraState* record);
void forgetHeldBuffer();

// The frame wait for an exposure in microseconds: twice the exposure plus half a second.
int32_t frameTimeoutMs(double exposureUs);

// True when a frame rate gives a frame period longer than the wait for a frame of the exposure.
bool framesOutlastTheWait(double rate, double exposureUs);
