// The FlyCapture2 object interface (bus manager, cameras, images, errors, records) as Pendrago uses it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#if defined(FLYCAPTURE2_BUILDING)
#define FLYCAPTURE2_API __declspec(dllexport)
#else
#define FLYCAPTURE2_API __declspec(dllimport)
#endif
#else
#define FLYCAPTURE2_API __attribute__((visibility("default")))
#endif

namespace FlyCapture2 {

// Kinds of failure an Error can carry; PGRERROR_OK is none.
enum ErrorType {
  PGRERROR_OK = 0,
  PGRERROR_FAILED,
  PGRERROR_NOT_IMPLEMENTED,
  PGRERROR_NOT_CONNECTED,
  PGRERROR_INVALID_PARAMETER,
  PGRERROR_INVALID_SETTINGS,
  PGRERROR_NOT_FOUND,
  PGRERROR_INVALID_PACKET_SIZE,
  PGRERROR_INVALID_MODE,
  PGRERROR_NOT_SUPPORTED,
  PGRERROR_TIMEOUT,
  PGRERROR_TRIGGER_FAILED,
  PGRERROR_PROPERTY_FAILED,
  PGRERROR_PROPERTY_NOT_PRESENT,
  PGRERROR_REGISTER_FAILED,
  PGRERROR_ISOCH_ALREADY_STARTED,
  PGRERROR_ISOCH_NOT_STARTED,
  PGRERROR_ISOCH_BANDWIDTH_EXCEEDED,
  PGRERROR_LOW_LEVEL_FAILURE,
};

enum InterfaceType {
  INTERFACE_IEEE1394 = 0,
  INTERFACE_USB2 = 1,
  INTERFACE_USB3 = 2,
  INTERFACE_GIGE = 3,
  INTERFACE_UNKNOWN = 4,
};

enum BusSpeed {
  BUSSPEED_S100 = 0,
  BUSSPEED_S200 = 1,
  BUSSPEED_S400 = 2,
  BUSSPEED_S480 = 3,
  BUSSPEED_S800 = 4,
  BUSSPEED_S1600 = 5,
  BUSSPEED_S3200 = 6,
  BUSSPEED_S5000 = 7,
  BUSSPEED_1000BASE_T = 8,
  BUSSPEED_UNKNOWN = 9,
};

// Format7 modes and GigE imaging modes share these numbers.
enum Mode {
  MODE_0 = 0,
  MODE_1,
  MODE_2,
  MODE_3,
  MODE_4,
  MODE_5,
  MODE_6,
  MODE_7,
  MODE_8,
  MODE_9,
  MODE_10,
  MODE_11,
  MODE_12,
  MODE_13,
  MODE_14,
  MODE_15,
  NUM_MODES,
};

enum PixelFormat : unsigned int {
  PIXEL_FORMAT_NONE = 0,
  PIXEL_FORMAT_MONO8 = 0x80000000u,
  PIXEL_FORMAT_MONO16 = 0x04000000u,
  PIXEL_FORMAT_RAW8 = 0x00400000u,
  PIXEL_FORMAT_RAW16 = 0x00200000u,
};

enum PropertyType {
  BRIGHTNESS = 0,
  AUTO_EXPOSURE = 1,
  SHARPNESS = 2,
  WHITE_BALANCE = 3,
  HUE = 4,
  SATURATION = 5,
  GAMMA = 6,
  IRIS = 7,
  FOCUS = 8,
  ZOOM = 9,
  PAN = 10,
  TILT = 11,
  SHUTTER = 12,
  GAIN = 13,
  TRIGGER_MODE = 14,
  TRIGGER_DELAY = 15,
  FRAME_RATE = 16,
  TEMPERATURE = 17,
  UNSPECIFIED_PROPERTY_TYPE = 18,
};

enum GrabMode { DROP_FRAMES = 0, BUFFER_FRAMES = 1 };

// A grab time-out that never ends.
constexpr int TIMEOUT_INFINITE = -1;

// The outcome of every call: a kind, a description, where in the library it arose, and the
// lower-level error that caused it (none: a cause of kind PGRERROR_OK).
class FLYCAPTURE2_API Error {
 public:
  Error();
  Error(const Error& other);
  Error& operator=(const Error& other);
  ~Error();

  bool operator==(const ErrorType& type) const;
  bool operator!=(const ErrorType& type) const;

  ErrorType GetType() const;
  const char* GetDescription() const;
  const char* GetFilename() const;
  unsigned int GetLine() const;
  Error GetCause() const;

 private:
  friend struct ErrorAccess;
  ErrorType type_;
  unsigned int line_;
  std::string description_;
  std::string filename_;
  std::shared_ptr<const Error> cause_;
};

struct FLYCAPTURE2_API PGRGuid {
  unsigned int value[4];
  PGRGuid();
  bool operator==(const PGRGuid& other) const;
};

struct FLYCAPTURE2_API CameraInfo {
  unsigned int serialNumber;
  InterfaceType interfaceType;
  bool isColorCamera;
  char modelName[512];
  char vendorName[512];
  char sensorInfo[512];
  char sensorResolution[512];
  char firmwareVersion[512];
  BusSpeed maximumBusSpeed;
  CameraInfo();
};

struct FLYCAPTURE2_API FC2Config {
  unsigned int numBuffers;
  GrabMode grabMode;
  int grabTimeout;  // milliseconds, or TIMEOUT_INFINITE
  FC2Config();
};

struct FLYCAPTURE2_API PropertyInfo {
  PropertyType type;
  bool present;
  bool autoSupported;
  bool manualSupported;
  bool onOffSupported;
  bool absValSupported;
  bool readOutSupported;
  unsigned int min;
  unsigned int max;
  float absMin;
  float absMax;
  char units[64];
  PropertyInfo();
  explicit PropertyInfo(PropertyType propertyType);
};

struct FLYCAPTURE2_API Property {
  PropertyType type;
  bool present;
  bool absControl;
  bool onOff;
  bool autoManualMode;
  unsigned int valueA;
  unsigned int valueB;
  float absValue;
  Property();
  explicit Property(PropertyType propertyType);
};

struct FLYCAPTURE2_API TriggerMode {
  bool onOff;
  unsigned int polarity;
  unsigned int source;  // 0 to 3: the camera's inputs; 7: software
  unsigned int mode;
  unsigned int parameter;
  TriggerMode();
};

struct FLYCAPTURE2_API TriggerModeInfo {
  bool present;
  bool readOutSupported;
  bool onOffSupported;
  bool polaritySupported;
  bool softwareTriggerSupported;
  unsigned int sourceMask;  // bit n: input n
  unsigned int modeMask;    // bit n: trigger mode n
  TriggerModeInfo();
};

struct FLYCAPTURE2_API Format7Info {
  Mode mode;
  unsigned int maxWidth;
  unsigned int maxHeight;
  unsigned int offsetHStepSize;
  unsigned int offsetVStepSize;
  unsigned int imageHStepSize;
  unsigned int imageVStepSize;
  unsigned int pixelFormatBitField;
  unsigned int maxPacketSize;
  unsigned int minPacketSize;
  Format7Info();
};

struct FLYCAPTURE2_API Format7ImageSettings {
  Mode mode;
  unsigned int offsetX;
  unsigned int offsetY;
  unsigned int width;
  unsigned int height;
  PixelFormat pixelFormat;
  Format7ImageSettings();
};

struct FLYCAPTURE2_API Format7PacketInfo {
  unsigned int recommendedBytesPerPacket;
  unsigned int maxBytesPerPacket;
  unsigned int unitBytesPerPacket;
  Format7PacketInfo();
};

struct FLYCAPTURE2_API GigEImageSettingsInfo {
  unsigned int maxWidth;
  unsigned int maxHeight;
  unsigned int offsetHStepSize;
  unsigned int offsetVStepSize;
  unsigned int imageHStepSize;
  unsigned int imageVStepSize;
  unsigned int pixelFormatBitField;
  GigEImageSettingsInfo();
};

struct FLYCAPTURE2_API GigEImageSettings {
  unsigned int offsetX;
  unsigned int offsetY;
  unsigned int width;
  unsigned int height;
  PixelFormat pixelFormat;
  GigEImageSettings();
};

// One frame. RetrieveBuffer hands it a buffer of the library's own; the buffer goes back to the
// library when the image is destroyed or filled again.
class FLYCAPTURE2_API Image {
 public:
  Image();
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  unsigned char* GetData() const;  // null when the image holds no data
  unsigned int GetDataSize() const;
  unsigned int GetRows() const;
  unsigned int GetCols() const;
  PixelFormat GetPixelFormat() const;

 private:
  friend struct ImageAccess;
  std::shared_ptr<std::vector<unsigned char>> buffer_;
  unsigned char* data_;
  unsigned int dataSize_;
  unsigned int rows_;
  unsigned int cols_;
  PixelFormat pixelFormat_;
};

typedef void (*ImageEventCallback)(Image* image, const void* callbackData);

// Counts the cameras on all buses and names them by index and guid.
class FLYCAPTURE2_API BusManager {
 public:
  BusManager();
  ~BusManager();
  BusManager(const BusManager&) = delete;
  BusManager& operator=(const BusManager&) = delete;

  Error GetNumOfCameras(unsigned int* numCameras);
  Error GetCameraFromIndex(unsigned int index, PGRGuid* guid);
  Error GetInterfaceTypeFromGuid(PGRGuid* guid, InterfaceType* interfaceType);
};

// What every camera object offers, whatever its interface.
class FLYCAPTURE2_API CameraBase {
 public:
  virtual ~CameraBase();
  CameraBase(const CameraBase&) = delete;
  CameraBase& operator=(const CameraBase&) = delete;

  virtual Error Connect(PGRGuid* guid);
  virtual Error Disconnect();
  virtual bool IsConnected();
  virtual Error GetCameraInfo(CameraInfo* info);
  virtual Error GetConfiguration(FC2Config* config);
  virtual Error SetConfiguration(const FC2Config* config);
  virtual Error GetPropertyInfo(PropertyInfo* info);
  virtual Error GetProperty(Property* property);
  virtual Error SetProperty(const Property* property, bool broadcast = false);
  virtual Error StartCapture(ImageEventCallback callbackFn = nullptr, const void* callbackData = nullptr);
  virtual Error StopCapture();
  // Waits for the next frame, at most the configured grab time-out.
  virtual Error RetrieveBuffer(Image* image);
  virtual Error GetTriggerMode(TriggerMode* triggerMode);
  virtual Error SetTriggerMode(const TriggerMode* triggerMode, bool broadcast = false);
  virtual Error GetTriggerModeInfo(TriggerModeInfo* info);
  virtual Error WriteRegister(unsigned int address, unsigned int value, bool broadcast = false);
  virtual Error ReadRegister(unsigned int address, unsigned int* value);

 protected:
  explicit CameraBase(bool gigE);
  // Which class the object is; the library keeps the rest (the connection) on its side.
  bool gigE_;
};

// A camera on IEEE 1394 or USB, with its Format7 image modes.
class FLYCAPTURE2_API Camera : public CameraBase {
 public:
  Camera();
  ~Camera() override;

  Error GetFormat7Info(Format7Info* info, bool* supported);
  Error ValidateFormat7Settings(const Format7ImageSettings* settings, bool* settingsAreValid,
                                Format7PacketInfo* packetInfo);
  Error GetFormat7Configuration(Format7ImageSettings* settings, unsigned int* packetSize, float* percentage);
  Error SetFormat7Configuration(const Format7ImageSettings* settings, unsigned int packetSize);
  Error SetFormat7Configuration(const Format7ImageSettings* settings, float percentSpeed);
};

// A GigE Vision camera, with its imaging modes and image settings.
class FLYCAPTURE2_API GigECamera : public CameraBase {
 public:
  GigECamera();
  ~GigECamera() override;

  Error QueryGigEImagingMode(Mode mode, bool* isSupported);
  Error GetGigEImagingMode(Mode* mode);
  Error SetGigEImagingMode(Mode mode);
  Error GetGigEImageSettingsInfo(GigEImageSettingsInfo* info);
  Error GetGigEImageSettings(GigEImageSettings* settings);
  Error SetGigEImageSettings(const GigEImageSettings* settings);
};

}  // namespace FlyCapture2
