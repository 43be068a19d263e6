// The pylon 6 object interface and its GenApi feature access, as the Basler plug-ins use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// pylon 6.2 makes, copies and destroys grab results inside its library; 6.1 leaves that to the
// header. The 6.2 build of the library defines PYLON_VERSION_MINOR as 2 for its users.
#ifndef PYLON_VERSION_MAJOR
#define PYLON_VERSION_MAJOR 6
#endif
#ifndef PYLON_VERSION_MINOR
#define PYLON_VERSION_MINOR 1
#endif

#if defined(_WIN32)
#if defined(PYLON_BUILDING)
#define PYLONBASE_API __declspec(dllexport)
#else
#define PYLONBASE_API __declspec(dllimport)
#endif
#else
#define PYLONBASE_API __attribute__((visibility("default")))
#endif

namespace GenICam {

typedef std::string gcstring;

// Every failure of the SDK: a description and the source position that raised it.
class PYLONBASE_API GenericException : public std::exception {
 public:
  GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine);
  ~GenericException() throw() override;
  const char* GetDescription() const throw();
  const char* GetSourceFileName() const throw();
  unsigned int GetSourceLine() const throw();
  const char* what() const throw() override;

 private:
  std::string description_;
  std::string sourceFileName_;
  unsigned int sourceLine_;
  std::string what_;
};

// A call made in a state that does not allow it (attaching twice, queueing an unknown buffer).
class PYLONBASE_API LogicalErrorException : public GenericException {
 public:
  LogicalErrorException(const char* description, const char* sourceFileName, unsigned int sourceLine);
};

// A feature read or written against its access mode (not implemented, not available, read-only).
class PYLONBASE_API AccessException : public GenericException {
 public:
  AccessException(const char* description, const char* sourceFileName, unsigned int sourceLine);
};

}  // namespace GenICam

namespace GenApi {

enum EAccessMode { NI, NA, WO, RO, RW, _UndefinedAccesMode };

struct NodeMapData;  // the SDK's inside: a device's or a stream grabber's features

// One feature, bound by name to the node map of whatever its owner is attached to. Unbound, or
// bound to a node map without that name, it reports itself not implemented.
class PYLONBASE_API IBase {
 public:
  IBase(NodeMapData* const* nodeMap, const char* name);
  EAccessMode GetAccessMode() const;
  const char* GetName() const { return name_; }

 protected:
  NodeMapData* const* nodeMap_;
  const char* name_;
};

class PYLONBASE_API IInteger : public IBase {
 public:
  IInteger(NodeMapData* const* nodeMap, const char* name) : IBase(nodeMap, name) {}
  int64_t GetValue(bool verify = false, bool ignoreCache = false);
  int64_t GetMin();
  int64_t GetMax();
  int64_t GetInc();
  void SetValue(int64_t value, bool verify = true);
  int64_t operator()() { return GetValue(); }
};

class PYLONBASE_API IFloat : public IBase {
 public:
  IFloat(NodeMapData* const* nodeMap, const char* name) : IBase(nodeMap, name) {}
  double GetValue(bool verify = false, bool ignoreCache = false);
  double GetMin();
  double GetMax();
  void SetValue(double value, bool verify = true);
};

class PYLONBASE_API IBoolean : public IBase {
 public:
  IBoolean(NodeMapData* const* nodeMap, const char* name) : IBase(nodeMap, name) {}
  bool GetValue(bool verify = false, bool ignoreCache = false);
  void SetValue(bool value, bool verify = true);
};

class PYLONBASE_API ICommand : public IBase {
 public:
  ICommand(NodeMapData* const* nodeMap, const char* name) : IBase(nodeMap, name) {}
  void Execute(bool verify = true);
};

class PYLONBASE_API IString : public IBase {
 public:
  IString(NodeMapData* const* nodeMap, const char* name) : IBase(nodeMap, name) {}
  GenICam::gcstring GetValue(bool verify = false, bool ignoreCache = false);
};

// One entry of an enumeration feature; its access mode says whether the camera offers it now.
class PYLONBASE_API IEnumEntry {
 public:
  IEnumEntry(EAccessMode mode, const char* symbol, int64_t value)
      : mode_(mode), symbol_(symbol), value_(value) {}
  EAccessMode GetAccessMode() const { return mode_; }
  const char* GetSymbolic() const { return symbol_; }
  int64_t GetValue() const { return value_; }

 private:
  EAccessMode mode_;
  const char* symbol_;
  int64_t value_;
};

// An enumeration by its entries' keys (the typed values below); the camera numbers its entries
// with integer values of its own.
class PYLONBASE_API IEnumeration : public IBase {
 public:
  IEnumeration(NodeMapData* const* nodeMap, const char* name) : IBase(nodeMap, name) {}
  void SetKey(int32_t key, bool verify);
  int32_t GetKey(bool verify, bool ignoreCache);
  int64_t GetIntValue(bool verify = false, bool ignoreCache = false);
  // The entry of key, or null when the camera lacks it. Valid while the camera stays attached.
  IEnumEntry* GetEntryByKey(int32_t key);
};

template <typename EnumT>
class IEnumerationT : public IEnumeration {
 public:
  IEnumerationT(NodeMapData* const* nodeMap, const char* name) : IEnumeration(nodeMap, name) {}
  void SetValue(EnumT value, bool verify = true) { SetKey(static_cast<int32_t>(value), verify); }
  EnumT GetValue(bool verify = false, bool ignoreCache = false) {
    return static_cast<EnumT>(GetKey(verify, ignoreCache));
  }
  IEnumEntry* GetEntry(EnumT value) { return GetEntryByKey(static_cast<int32_t>(value)); }
};

// The access tests every caller makes before it touches an optional feature.
inline bool IsImplemented(EAccessMode mode) {
  return mode != NI && mode != _UndefinedAccesMode;
}
inline bool IsAvailable(EAccessMode mode) {
  return IsImplemented(mode) && mode != NA;
}
inline bool IsWritable(EAccessMode mode) {
  return mode == WO || mode == RW;
}
inline bool IsReadable(EAccessMode mode) {
  return mode == RO || mode == RW;
}
inline bool IsImplemented(const IBase& node) {
  return IsImplemented(node.GetAccessMode());
}
inline bool IsAvailable(const IBase& node) {
  return IsAvailable(node.GetAccessMode());
}
inline bool IsWritable(const IBase& node) {
  return IsWritable(node.GetAccessMode());
}
inline bool IsReadable(const IBase& node) {
  return IsReadable(node.GetAccessMode());
}
inline bool IsImplemented(const IEnumEntry* entry) {
  return entry != nullptr && IsImplemented(entry->GetAccessMode());
}
inline bool IsAvailable(const IEnumEntry* entry) {
  return entry != nullptr && IsAvailable(entry->GetAccessMode());
}

}  // namespace GenApi

// The typed entries of the cameras' enumeration features. GigE and USB3 Vision cameras name
// their entries alike, so both parameter namespaces share one set.
namespace Basler_GigECameraParams {

enum PixelFormatEnums {
  PixelFormat_Mono8,
  PixelFormat_Mono12,
  PixelFormat_Mono16,
  PixelFormat_BayerRG8,
  PixelFormat_BayerBG8,
  PixelFormat_BayerGB8,
  PixelFormat_BayerGR8,
  PixelFormat_BayerRG12,
  PixelFormat_BayerBG12
};
enum ParameterSelectorEnums {
  ParameterSelector_Gain,
  ParameterSelector_Framerate,
  ParameterSelector_ExposureTime
};
enum TriggerSelectorEnums { TriggerSelector_AcquisitionStart, TriggerSelector_FrameStart };
enum TriggerModeEnums { TriggerMode_Off, TriggerMode_On };
enum TriggerSourceEnums { TriggerSource_Software, TriggerSource_Line1 };
enum LineSelectorEnums { LineSelector_Line1, LineSelector_Out1 };
enum ExposureModeEnums { ExposureMode_Timed, ExposureMode_TriggerWidth };
enum AcquisitionModeEnums { AcquisitionMode_SingleFrame, AcquisitionMode_Continuous };
enum BalanceRatioSelectorEnums {
  BalanceRatioSelector_Red,
  BalanceRatioSelector_Green,
  BalanceRatioSelector_Blue
};
enum LUTSelectorEnums { LUTSelector_Luminance };
enum ExposureAutoEnums { ExposureAuto_Off, ExposureAuto_Once, ExposureAuto_Continuous };
enum GainAutoEnums { GainAuto_Off, GainAuto_Once, GainAuto_Continuous };
enum DeviceTemperatureSelectorEnums { DeviceTemperatureSelector_Coreboard, DeviceTemperatureSelector_Sensor };

}  // namespace Basler_GigECameraParams

namespace Basler_UsbCameraParams = Basler_GigECameraParams;

namespace Pylon {

using GenICam::AccessException;
using GenICam::GenericException;
using GenICam::LogicalErrorException;
typedef GenICam::gcstring String_t;

// Counted: pylon stays usable while initialisations outnumber terminations.
PYLONBASE_API void PylonInitialize();
PYLONBASE_API void PylonTerminate(bool shutDownLogging = true);

// Initialises pylon for the lifetime of the guard.
class PylonAutoInitTerm {
 public:
  PylonAutoInitTerm() { PylonInitialize(); }
  ~PylonAutoInitTerm() { PylonTerminate(true); }
  PylonAutoInitTerm(const PylonAutoInitTerm&) = delete;
  PylonAutoInitTerm& operator=(const PylonAutoInitTerm&) = delete;
};

enum EDeviceAccessMode { Control, Stream, Event, Exclusive };

class AccessModeSet {
 public:
  AccessModeSet() : bits_(0) {}
  AccessModeSet(EDeviceAccessMode mode) : bits_(1u << mode) {}  // NOLINT: a mode is a set of one
  AccessModeSet operator|(EDeviceAccessMode mode) const {
    AccessModeSet set(*this);
    set.bits_ |= 1u << mode;
    return set;
  }
  bool contains(EDeviceAccessMode mode) const { return (bits_ & (1u << mode)) != 0; }

 private:
  uint32_t bits_;
};
inline AccessModeSet operator|(EDeviceAccessMode a, EDeviceAccessMode b) {
  return AccessModeSet(a) | b;
}

// What enumeration tells of one reachable camera.
class CDeviceInfo {
 public:
  CDeviceInfo() = default;
  CDeviceInfo(const String_t& deviceClass, const String_t& modelName, const String_t& serialNumber,
              int32_t id)
      : deviceClass_(deviceClass), modelName_(modelName), serialNumber_(serialNumber), id_(id) {}
  const String_t& GetDeviceClass() const { return deviceClass_; }
  const String_t& GetModelName() const { return modelName_; }
  const String_t& GetSerialNumber() const { return serialNumber_; }
  int32_t GetInternalId() const { return id_; }

 private:
  String_t deviceClass_;
  String_t modelName_;
  String_t serialNumber_;
  int32_t id_ = -1;
};
typedef std::vector<CDeviceInfo> DeviceInfoList_t;

struct StreamGrabberData;  // the SDK's inside of one stream grabber
struct DeviceData;         // the SDK's inside of one device

// A stream grabber of a device, handed out by IPylonDevice::GetStreamGrabber.
class PYLONBASE_API IStreamGrabber {
 public:
  explicit IStreamGrabber(StreamGrabberData* data) : data_(data) {}
  StreamGrabberData* data() const { return data_; }

 private:
  StreamGrabberData* data_;
};

// One device object, made by a transport layer for one CDeviceInfo.
class PYLONBASE_API IPylonDevice {
 public:
  explicit IPylonDevice(DeviceData* data) : data_(data) {}
  void Open(AccessModeSet mode);
  void Close();
  bool IsOpen() const;
  uint32_t GetNumStreamGrabberChannels() const;
  IStreamGrabber* GetStreamGrabber(uint32_t index);
  const CDeviceInfo& GetDeviceInfo() const;
  DeviceData* data() const { return data_; }

 private:
  DeviceData* data_;
};

class PYLONBASE_API ITransportLayer {
 public:
  explicit ITransportLayer(const char* deviceClass) : deviceClass_(deviceClass) {}
  // Replaces the list's contents with the reachable cameras; returns their number.
  int EnumerateDevices(DeviceInfoList_t& list, bool addToList = false);
  IPylonDevice* CreateDevice(const CDeviceInfo& info);
  void DestroyDevice(IPylonDevice* device);
  const char* GetDeviceClass() const { return deviceClass_; }

 private:
  const char* deviceClass_;
};

class PYLONBASE_API CTlFactory {
 public:
  static CTlFactory& GetInstance();
  // The layer of a device class ("BaslerGigE", "BaslerUsb"), or null when it cannot be had.
  ITransportLayer* CreateTl(const String_t& deviceClass);
  void ReleaseTl(ITransportLayer* layer);
};

typedef void* StreamBufferHandle;

enum EGrabStatus { _UndefinedGrabStatus = -1, Idle, Queued, Grabbed, Canceled, Failed };

struct GrabResultAccess;  // how the library fills a result

// One retrieved buffer: its status, handle, data and payload.
class GrabResult {
 public:
#if PYLON_VERSION_MINOR >= 2
  PYLONBASE_API GrabResult();
  PYLONBASE_API GrabResult(const GrabResult& other);
  PYLONBASE_API GrabResult& operator=(const GrabResult& other);
  PYLONBASE_API ~GrabResult();
#else
  GrabResult() = default;
  GrabResult(const GrabResult& other) = default;
  GrabResult& operator=(const GrabResult& other) = default;
  ~GrabResult() = default;
#endif
  EGrabStatus Status() const {
    return status_;
  }
  bool Succeeded() const {
    return status_ == Grabbed;
  }
  StreamBufferHandle Handle() const {
    return handle_;
  }
  const void* Buffer() const {
    return buffer_;
  }
  size_t GetPayloadSize() const {
    return payloadSize_;
  }
  uint32_t GetErrorCode() const {
    return errorCode_;
  }

 private:
  friend struct GrabResultAccess;
  EGrabStatus status_ = Idle;
  StreamBufferHandle handle_ = nullptr;
  const void* buffer_ = nullptr;
  size_t payloadSize_ = 0;
  uint32_t errorCode_ = 0;
};

// Signalled while a grab result waits to be retrieved.
class PYLONBASE_API WaitObject {
 public:
  explicit WaitObject(StreamGrabberData* const* grabber) : grabber_(grabber) {}
  // True when a result is ready within timeoutMs milliseconds.
  bool Wait(unsigned int timeoutMs) const;

 private:
  StreamGrabberData* const* grabber_;
};

// Stream grabber proxy: attached to a device's stream grabber; its features come from it.
class PYLONBASE_API CPylonStreamGrabberProxy {
 public:
  CPylonStreamGrabberProxy();
  CPylonStreamGrabberProxy(const CPylonStreamGrabberProxy&) = delete;
  CPylonStreamGrabberProxy& operator=(const CPylonStreamGrabberProxy&) = delete;
  void Attach(IStreamGrabber* grabber);
  bool IsAttached() const;
  void Detach();
  void Open();
  void Close();
  bool IsOpen() const;
  void PrepareGrab();
  StreamBufferHandle RegisterBuffer(void* buffer, size_t bufferSize);
  const void* DeregisterBuffer(StreamBufferHandle handle);
  void QueueBuffer(StreamBufferHandle handle, const void* context = nullptr);
  bool RetrieveResult(GrabResult& result);
  void CancelGrab();
  void FinishGrab();
  WaitObject& GetWaitObject();

  GenApi::IInteger MaxBufferSize;
  GenApi::IInteger MaxNumBuffer;

 protected:
  StreamGrabberData* grabber_;
  GenApi::NodeMapData* nodeMap_;
  WaitObject waitObject_;
};

class PYLONBASE_API CPylonGigEStreamGrabber : public CPylonStreamGrabberProxy {
 public:
  CPylonGigEStreamGrabber();
  GenApi::IBoolean AutoPacketSize;
};

class PYLONBASE_API CPylonUsbStreamGrabber : public CPylonStreamGrabberProxy {
 public:
  CPylonUsbStreamGrabber();
};

// Camera proxy: attached to one device, whose features its members reach by name.
class PYLONBASE_API CPylonCameraProxy {
 public:
  CPylonCameraProxy();
  ~CPylonCameraProxy();
  CPylonCameraProxy(const CPylonCameraProxy&) = delete;
  CPylonCameraProxy& operator=(const CPylonCameraProxy&) = delete;
  // Takes the device (and, with takeOwnership, destroys it when it lets go); refused with a
  // LogicalErrorException while a device is attached.
  void Attach(IPylonDevice* device, bool takeOwnership = true);
  bool IsAttached() const;
  // Lets go of the device, destroying it when owned.
  void DestroyDevice();
  void Open(AccessModeSet mode = AccessModeSet(Stream) | Control | Event);
  void Close();
  bool IsOpen() const;
  IPylonDevice* GetDevice() const;
  uint32_t GetNumStreamGrabberChannels() const;
  IStreamGrabber* GetStreamGrabber(uint32_t index) const;

 protected:
  IPylonDevice* device_;
  bool owned_;
  GenApi::NodeMapData* nodeMap_;
};

// Features both camera families share under one name.
class PYLONBASE_API CBaslerCameraCommon : public CPylonCameraProxy {
 public:
  CBaslerCameraCommon();
  GenApi::IInteger Width, Height, OffsetX, OffsetY, WidthMax, HeightMax;
  GenApi::IInteger BinningHorizontal, BinningVertical, PayloadSize;
  GenApi::IEnumerationT<Basler_GigECameraParams::PixelFormatEnums> PixelFormat;
  GenApi::IEnumerationT<Basler_GigECameraParams::TriggerSelectorEnums> TriggerSelector;
  GenApi::IEnumerationT<Basler_GigECameraParams::TriggerModeEnums> TriggerMode;
  GenApi::IEnumerationT<Basler_GigECameraParams::TriggerSourceEnums> TriggerSource;
  GenApi::IEnumerationT<Basler_GigECameraParams::LineSelectorEnums> LineSelector;
  GenApi::IBoolean LineInverter;
  GenApi::IEnumerationT<Basler_GigECameraParams::ExposureModeEnums> ExposureMode;
  GenApi::IEnumerationT<Basler_GigECameraParams::AcquisitionModeEnums> AcquisitionMode;
  GenApi::ICommand AcquisitionStart, AcquisitionStop;
  GenApi::IEnumerationT<Basler_GigECameraParams::BalanceRatioSelectorEnums> BalanceRatioSelector;
  GenApi::IFloat Gamma;
  GenApi::IEnumerationT<Basler_GigECameraParams::ExposureAutoEnums> ExposureAuto;
  GenApi::IEnumerationT<Basler_GigECameraParams::LUTSelectorEnums> LUTSelector;
  GenApi::IInteger LUTIndex, LUTValue;
  GenApi::IBoolean LUTEnable;
  GenApi::IString DeviceVendorName, DeviceModelName, DeviceFirmwareVersion, DeviceUserID;
};

// pylon's GigE Vision camera class (low-level API).
class PYLONBASE_API CBaslerGigECamera : public CBaslerCameraCommon {
 public:
  CBaslerGigECamera();
  GenApi::IEnumerationT<Basler_GigECameraParams::ParameterSelectorEnums> ParameterSelector;
  GenApi::IBoolean RemoveLimits;
  GenApi::IInteger GainRaw, BlackLevelRaw, SubstrateVoltage, AutoTargetValue;
  GenApi::IFloat ExposureTimeAbs, BalanceRatioAbs, AcquisitionFrameRateAbs, ExposureTimeBaseAbs,
      TemperatureAbs;
  GenApi::IBoolean GammaEnable, AcquisitionFrameRateEnable;
};

// pylon's USB3 Vision camera class (low-level API).
class PYLONBASE_API CBaslerUsbCamera : public CBaslerCameraCommon {
 public:
  CBaslerUsbCamera();
  GenApi::IFloat Gain, ExposureTime, BlackLevel, BalanceRatio, DeviceTemperature, AutoTargetBrightness;
  GenApi::IEnumerationT<Basler_UsbCameraParams::DeviceTemperatureSelectorEnums> DeviceTemperatureSelector;
  GenApi::IEnumerationT<Basler_UsbCameraParams::GainAutoEnums> GainAuto;
};

}  // namespace Pylon
