// Oskerrin's camera layer: the camera record, the process-wide state and the PGR operations.
#pragma once

#include <jni.h>

#include <cstdint>

#include "Spinnaker.h"
#include "plugin_log.h"

// What one camera is, as far as the plug-in knows it.
struct cameraRecord {
  char vendorText[64];
  char modelText[64];
  char versionText[64];
  int32_t cameraIndex;
  int32_t sensorMaxHeight;
  int32_t sensorMaxWidth;
  uint8_t isColor;
  uint8_t gammaEnabled;
  int32_t bayerPattern;  // 0 RG, 1 BG, 2 GR, 3 GB, 4 none
  double pixelSize;
  int32_t isUSB3;
  int32_t isUSB3Camera;
  char currentSpeed[16];
  int32_t linkSpeed;
  int32_t throughputLimit;
  float electronsPerADU;
};

// Internal results of the PGR operations.
typedef int32_t PGRStatus;
constexpr PGRStatus PGR_OK = 0;
constexpr PGRStatus PGR_NOT_OPENED = 1;   // the record's camera is not the opened camera
constexpr PGRStatus PGR_ID_MISMATCH = 2;  // the same, where the operation reports it so
constexpr PGRStatus PGR_BAD_FORMAT = 9;   // pixel format index out of range
constexpr PGRStatus PGR_FAILED = 16;
// Reading a camera's information, or opening it, answers this after a caught SDK exception.
constexpr PGRStatus PGR_EXCEPTION_CAUGHT = 1;

// Bayer pattern codes.
constexpr int32_t BAYER_RG = 0;
constexpr int32_t BAYER_BG = 1;
constexpr int32_t BAYER_GR = 2;
constexpr int32_t BAYER_GB = 3;
constexpr int32_t BAYER_NONE = 4;

// Internal property codes, by the names the log texts use. PGR_WB_R and PGR_WB_B are also the
// balance ratio's channel codes ("Red", "Blue").
constexpr int32_t PGR_GAIN = 0;
constexpr int32_t PGR_EXPOSURE = 1;
constexpr int32_t PGR_BLACKLEVEL = 2;
constexpr int32_t PGR_GAMMA = 3;
constexpr int32_t PGR_WB_R = 4;
constexpr int32_t PGR_WB_B = 5;

// The host's PropertyId 0 to 5 (the index): its internal code, the factor of the host's values
// over the feature's, and the lines of a failed range read.
struct HostProperty {
  int32_t code;
  double scale;
  const char* minFailure;
  const char* maxFailure;
};
inline constexpr HostProperty kHostProperties[6] = {
    {PGR_GAIN, 100.0, "libGetMin: cannot read property PGR_GAIN", "libGetMax: cannot read property PGR_GAIN"},
    {PGR_EXPOSURE, 1.0, "libGetMin: cannot read property PGR_EXPOSURE",
     "libGetMax: cannot read property PGR_EXPOSURE"},
    {PGR_GAMMA, 100.0, "libGetGamma: cannot read property PGR_GAMMA",
     "libGetGamma: cannot read property PGR_GAMMA"},
    {PGR_WB_R, 100.0, "libGetWB: cannot read property PGR_WB_R", "libGetWB: cannot read property PGR_WB_R"},
    {PGR_WB_B, 100.0, "libGetWB: cannot read property PGR_WB_B", "libGetWB: cannot read property PGR_WB_B"},
    {PGR_BLACKLEVEL, 10.0, "libGetBlackLevel: cannot read property PGR_BLACKLEVEL",
     "libGetBlackLevel: cannot read property PGR_BLACKLEVEL"}};

// Pixel format index that keeps the current format.
constexpr int32_t PIXEL_FORMAT_KEEP = 10;

// The exposure the frame wait assumes until one is known (a wait of 700 ms).
constexpr int32_t EXPOSURE_MS_AT_LOAD = 100;

// The process-wide state; nothing is persisted.
struct OskerrinState {
  Spinnaker::SystemPtr systemInstance;
  Spinnaker::CameraList cameraList;
  bool cameraListValid = false;
  Spinnaker::CameraPtr openedCamera;
  // A camera closed while the SDK would not deinitialise it: deinitialised at the next open or close.
  Spinnaker::CameraPtr unreleasedCamera;
  int32_t openedIndex = -1;
  int32_t exposureMs = EXPOSURE_MS_AT_LOAD;
  bool exposureKnown = false;  // exposureMs is the opened camera's, read at open or written since
  int64_t streamBufferCap = 16;
  int32_t maxSizeCacheIndex = -1;
  int32_t maxSizeCacheWidth = -1;
  int32_t maxSizeCacheHeight = -1;
  char maxSizeCacheSerial[64] = {};  // the "DeviceSerialNumber" of the camera the sizes belong to
  int64_t maxSizeCacheBinning = -1;  // horizontal x 1000 + vertical binning the sizes were read at
  int32_t binningMode = 0;
  int32_t pixelFormatIndex = 0;
  // The region the host was told, which every frame must have (0: not known).
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  int32_t lastLoggedCameraCount = 0;
  int32_t lastLoggedWidth = 0;
  int32_t lastLoggedHeight = 0;
  int32_t lastLoggedMaxWidth = 0;
  int32_t lastLoggedMaxHeight = 0;
  cameraRecord camera{};
};
extern OskerrinState oskerrin;

// The identity test: the record's camera is the opened camera, held and initialised.
bool isOpenedCamera(const cameraRecord& record);

// The log line of a caught SDK exception: "%s: Caught exception '%s' @ line %d".
void logCaughtException(JNIEnv* env, jobject obj, const Spinnaker::Exception& e);

// Node helpers: a node usable for reading or writing by the rules of the access mode.
bool usableForReading(const Spinnaker::GenApi::INode* node);
bool usableForWriting(const Spinnaker::GenApi::INode* node);

// The opened camera's own features (its GenICam node map); raises while it is not initialised.
Spinnaker::GenApi::INodeMap& cameraNodes();

// One named entry of one enumeration selected: the feature must be writable and the entry
// readable. Each text may be null (no line); the results are what the switch gives for a feature
// that cannot be written, an entry that is missing or unreadable, and a caught exception.
enum class NodeMapOf { Camera, Stream };
struct EnumSwitch {
  NodeMapOf map;
  const char* feature;
  const char* entry;
  const char* notWritableText;
  PGRStatus notWritableResult;
  const char* noEntryText;
  PGRStatus noEntryResult;
  const char* doneText;
  PGRStatus exceptionResult;
};
PGRStatus selectEnumEntry(JNIEnv* env, jobject obj, const EnumSwitch& s);
// The same with 16 for every failure and no line on success.
PGRStatus selectEnumEntry(JNIEnv* env, jobject obj, NodeMapOf map, const char* feature, const char* entry,
                          const char* notWritableText, const char* noEntryText);

// Copies text into a fixed field of `capacity` bytes when it fits whole with its terminator and
// consists of printable ASCII (a host string must be valid); otherwise writes `otherwise`.
void copyFieldText(char* field, size_t capacity, const char* text, const char* otherwise);

// Ends the opened camera's acquisition, deinitialises it and drops it; what the SDK refuses is
// logged and makes the result 16. openedIndex is left to the caller.
PGRStatus letGoOfOpenedCamera(JNIEnv* env, jobject obj);

// Deinitialises the camera that an earlier close could not let go, when there is one.
void letGoOfUnreleasedCamera(JNIEnv* env, jobject obj);
// Lets go of the held camera that no open owns any more (a failed open kept it); one that will not
// deinitialise is kept as the unreleased camera.
void letGoOfUnopenedCamera(JNIEnv* env, jobject obj);

// A camera's "DeviceSerialNumber", or an empty text when it cannot be read.
void cameraSerial(const Spinnaker::CameraPtr& camera, char* serial, size_t capacity);
// Whether the camera of the last enumeration at `index` is the opened camera itself (the same
// handle or serial number), and not another one found at its place.
bool listedCameraIsOpened(uint32_t index);

// Shared state and camera list.
PGRStatus PGRInit(JNIEnv* env, jobject obj);
int32_t PGRGetNumOfConnectedCameras(JNIEnv* env, jobject obj);
void PGRReleaseSystem(JNIEnv* env, jobject obj);
PGRStatus PGRCloseCamera(JNIEnv* env, jobject obj);
PGRStatus PGRSetMode7(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus PGRSetAdcBitDepth12(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus PGRDisableAutoExposure(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus PGRDisableTrigger(JNIEnv* env, jobject obj);
PGRStatus PGRSetContinuousAcquisition(JNIEnv* env, jobject obj);

// Feature access and link check.
// The opened camera's exposure in microseconds, read without a log line; false when it has none
// that can be read.
bool readExposureQuietly(double* microseconds);
PGRStatus PGRGetExposure(JNIEnv* env, jobject obj, const cameraRecord& record, double* value, double* minimum,
                         double* maximum);
// On success `written` (when not null) holds the exposure written: the value moved into the range.
PGRStatus PGRSetExposure(JNIEnv* env, jobject obj, const cameraRecord& record, double value,
                         double* written = nullptr);
PGRStatus PGRGetGain(JNIEnv* env, jobject obj, const cameraRecord& record, double* value, double* minimum,
                     double* maximum);
PGRStatus PGRSetGain(JNIEnv* env, jobject obj, const cameraRecord& record, double value);
PGRStatus PGRGetBalanceRatio(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t channel,
                             double* value, double* minimum, double* maximum);
PGRStatus PGRSetBalanceRatio(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t channel,
                             double value);
PGRStatus PGRSelectBalanceRatio(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t channel);
PGRStatus PGRGetGamma(JNIEnv* env, jobject obj, const cameraRecord& record, double* value, double* minimum,
                      double* maximum);
PGRStatus PGRSetGamma(JNIEnv* env, jobject obj, const cameraRecord& record, double value);
PGRStatus PGRGetBlackLevel(JNIEnv* env, jobject obj, const cameraRecord& record, double* value,
                           double* minimum, double* maximum);
PGRStatus PGRSetBlackLevel(JNIEnv* env, jobject obj, const cameraRecord& record, double value);
double PGRGetTemperature(JNIEnv* env, jobject obj);
PGRStatus PGRDisableAutoGain(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus PGRDisableAutoWB(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus PGRDisableFramerateControl(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus PGROnBoardColorControl(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus EnableGamma(JNIEnv* env, jobject obj, const cameraRecord& record);
PGRStatus DisableGamma(JNIEnv* env, jobject obj, const cameraRecord& record);
// Whether the opened camera has a gamma switch it can write; without one, gamma is as the camera
// keeps it.
bool hasGammaSwitch(const cameraRecord& record);
// The opened camera's gamma switch: 1 on, 0 off, -1 when it has none that can be read.
int32_t gammaSwitchState(const cameraRecord& record);
void PGRCheckLinkSpeed(JNIEnv* env, jobject obj, cameraRecord& record);

// Acquisition stream and frames. PGRGetVideoData may run while the host's array is pinned
// critically: its lines go to `log`, which the caller sends after the release.
PGRStatus PGRConfigureStream(JNIEnv* env, jobject obj);
PGRStatus PGRStartAcquisition(JNIEnv* env, jobject obj);
PGRStatus PGRStopAcquisition(JNIEnv* env, jobject obj);
PGRStatus PGRGetVideoData(DeferredLog& log, uint8_t* destination, int32_t length, int32_t timeoutMs);

// Region, binning and pixel format.
PGRStatus PGRGetROIFormat(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* width,
                          int32_t* height, int32_t* offsetX, int32_t* offsetY, int32_t* binningStatus,
                          int32_t* pixelFormatIndex);
PGRStatus PGRGetBinning(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* binningStatus);
PGRStatus PGRSetBinning(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t binningCode);
PGRStatus PGRSetROIFormat(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t width, int32_t height,
                          int32_t offsetX, int32_t offsetY, int32_t pixelFormatIndex);
PGRStatus PGRGetMaxWidthAndHeight(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* width,
                                  int32_t* height);
// `refused` (when not null) tells a filter whose read the SDK refused from one the camera lacks.
PGRStatus PGRGetBayerPattern(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* pattern,
                             bool* refused = nullptr);
// The SDK's sample layout of a pixel format index 0..9; UNKNOWN_PIXELFORMAT for any other.
Spinnaker::PixelFormatEnums pixelFormatOfIndex(int32_t pixelFormatIndex);

// Camera information and opening.
PGRStatus PGRGetCameraInfo(JNIEnv* env, jobject obj, cameraRecord& record, uint32_t index);
PGRStatus PGROpenCamera(JNIEnv* env, jobject obj, cameraRecord& record);
