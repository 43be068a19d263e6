// The Player One camera SDK's flat POA interface: functions, records and values the plug-in uses.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#if defined(PLAYERONE_BUILDING)
#define POA_API __declspec(dllexport)
#else
#define POA_API __declspec(dllimport)
#endif
#else
#define POA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Every function but POAGetCameraCount returns one of these; 0 is success.
typedef int32_t POAStatus;
enum {
  POA_OK = 0,
  POA_ERROR_INVALID_INDEX = 1,     // no camera at that enumeration index
  POA_ERROR_INVALID_ID = 2,        // no camera with that id
  POA_ERROR_INVALID_CONFIG = 3,    // the camera has no such config
  POA_ERROR_INVALID_ARGUMENT = 4,  // a value the call cannot take (format, bin factor, size)
  POA_ERROR_NOT_OPENED = 5,        // the camera is not open (or not initialised)
  POA_ERROR_OUT_OF_LIMIT = 6,      // a config value or region outside the camera's range
  POA_ERROR_TIMEOUT = 7,           // no frame within the time-out
  POA_ERROR_BUFFER_SIZE = 8,       // the caller's buffer is smaller than the frame
  POA_ERROR_NOT_EXPOSING = 9,      // a frame was asked for while no exposure runs
  POA_ERROR_NULL_POINTER = 10,     // an output pointer was null
  POA_ERROR_READ_ONLY = 11,        // the config cannot be written
  POA_ERROR_OPERATION_FAILED = 12  // the camera could not do it
};

// Flags in the SDK's records: an int whose low byte carries the value.
typedef int32_t POABool;
enum { POA_FALSE = 0, POA_TRUE = 1 };

// Colour filter of the sensor; POA_BAYER_MONO for a mono camera.
enum { POA_BAYER_MONO = -1, POA_BAYER_RG = 0, POA_BAYER_BG = 1, POA_BAYER_GR = 2, POA_BAYER_GB = 3 };

// Sample formats of POASetImageFormat: one byte or one little-endian 16-bit word per pixel.
enum { POA_FORMAT_RAW8 = 0, POA_FORMAT_RAW16 = 1 };

// Camera states of POAGetCameraState.
enum { POA_STATE_CLOSED = 0, POA_STATE_OPENED = 1, POA_STATE_EXPOSING = 2 };

// One camera as enumeration describes it. The model name comes first.
typedef struct POACameraProperties {
  char cameraModelName[256];  // NUL-terminated
  int32_t cameraId;           // the handle of every later call; not the enumeration index
  int32_t maxWidth;           // sensor size in pixels, unbinned
  int32_t maxHeight;
  int32_t bitDepth;  // significant bits of the sensor's samples
  POABool isColorCamera;
  POABool isUsb3Speed;
  POABool hasSt4Port;
  POABool hasCooler;
  int32_t bayerPattern;  // a POA_BAYER_* value
  double pixelSizeUm;    // micrometres
  int32_t bins[8];       // supported bin factors; the list ends at the first that is not positive
  char serialNumber[32];
  char sensorModelName[32];
} POACameraProperties;

// Config numbers: what a camera can be asked to do by POAGetConfig and POASetConfig.
typedef int32_t POAConfig;
enum {
  POA_EXPOSURE = 0,       // microseconds; auto capable
  POA_GAIN = 1,           // auto capable
  POA_USB_BANDWIDTH = 2,  // percent of the link
  POA_TEMPERATURE = 3,    // degrees Celsius, double member, read only
  POA_WB_RED = 4,         // colour cameras
  POA_WB_GREEN = 5,       // colour cameras
  POA_WB_BLUE = 6,        // colour cameras
  POA_OFFSET = 7,         // black level
  POA_AUTO_MAX_GAIN = 8,  // limits of automatic exposure
  POA_AUTO_MAX_EXPOSURE = 9,
  POA_AUTO_TARGET = 10,
  POA_GUIDE_NORTH = 11,  // ST-4 guide outputs: 1 switches on, 0 off
  POA_GUIDE_SOUTH = 12,
  POA_GUIDE_EAST = 13,
  POA_GUIDE_WEST = 14,
  POA_ELECTRONS_PER_ADU = 15,  // read only, integer member
  POA_COOLER_POWER = 16,       // cooled cameras
  POA_TARGET_TEMPERATURE = 17,
  POA_COOLER = 18,
  POA_HEATER = 19,
  POA_FLIP = 20,
  POA_FRAME_LIMIT = 26  // frames per second, 0 for no limit
};

// A config's value: the member that the config's value type names is the one in use.
typedef union POAConfigValue {
  int32_t intValue;
  double floatValue;
  POABool boolValue;
} POAConfigValue;

enum { POA_VALUE_INT = 0, POA_VALUE_FLOAT = 1, POA_VALUE_BOOL = 2 };

// What a camera says of one of its configs.
typedef struct POAConfigAttributes {
  POAConfig configId;
  int32_t valueType;  // a POA_VALUE_* value
  POABool isWritable;
  POABool isReadable;
  POABool isAutoSupported;
  POAConfigValue maxValue;
  POAConfigValue minValue;
  POAConfigValue defaultValue;
  char name[64];
  char description[128];
} POAConfigAttributes;

// Cameras found; a count, not a status.
POA_API int32_t POAGetCameraCount(void);
POA_API POAStatus POAGetCameraProperties(int32_t index, POACameraProperties* properties);

POA_API POAStatus POAOpenCamera(int32_t cameraId);
POA_API POAStatus POAInitCamera(int32_t cameraId);  // after opening: full frame, bin 1, RAW8
POA_API POAStatus POACloseCamera(int32_t cameraId);
POA_API POAStatus POAGetCameraState(int32_t cameraId, int32_t* state);

// Region in binned pixels; the size is set first, then the start position. A size that does not
// fit at the start position in force moves the start back towards 0.
POA_API POAStatus POASetImageSize(int32_t cameraId, int32_t width, int32_t height);
POA_API POAStatus POASetImageStartPos(int32_t cameraId, int32_t x, int32_t y);
POA_API POAStatus POAGetImageSize(int32_t cameraId, int32_t* width, int32_t* height);
POA_API POAStatus POAGetImageStartPos(int32_t cameraId, int32_t* x, int32_t* y);
POA_API POAStatus POASetImageBin(int32_t cameraId, int32_t factor);
POA_API POAStatus POASetImageFormat(int32_t cameraId, int32_t format);

// singleShot 0: frames until POAStopExposure; 1: one frame.
POA_API POAStatus POAStartExposure(int32_t cameraId, int32_t singleShot);
POA_API POAStatus POAStopExposure(int32_t cameraId);
// Waits up to timeoutMs for the next frame and writes it into buffer (at least one frame's bytes).
POA_API POAStatus POAGetImageData(int32_t cameraId, uint8_t* buffer, int32_t bufferSize, int32_t timeoutMs);
// Frames the camera made that nobody fetched, since the exposure started.
POA_API POAStatus POAGetDroppedImagesCount(int32_t cameraId, int32_t* count);

// Configs by position (0 to count - 1) and by number.
POA_API POAStatus POAGetConfigsCount(int32_t cameraId, int32_t* count);
POA_API POAStatus POAGetConfigAttributes(int32_t cameraId, int32_t position, POAConfigAttributes* attributes);
POA_API POAStatus POAGetConfig(int32_t cameraId, POAConfig config, POAConfigValue* value, POABool* isAuto);
POA_API POAStatus POASetConfig(int32_t cameraId, POAConfig config, POAConfigValue value, POABool isAuto);

#ifdef __cplusplus
}
#endif
