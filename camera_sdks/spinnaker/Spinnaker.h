// The Spinnaker SDK's object interface and GenApi node interfaces, as far as the plug-in uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#if defined(SPINNAKER_BUILDING)
#define SPINNAKER_API __declspec(dllexport)
#else
#define SPINNAKER_API __declspec(dllimport)
#endif
#else
#define SPINNAKER_API __attribute__((visibility("default")))
#endif

namespace Spinnaker {

// Every failure of an SDK call: where it arose and why. Caught by reference.
class SPINNAKER_API Exception : public std::exception {
 public:
  Exception(int line, const char* functionName, const char* message, int error);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  ~Exception() override;
  const char* what() const noexcept override;
  const char* GetFunctionName() const;
  const char* GetErrorMessage() const;
  int GetLineNumber() const;
  int GetError() const;  // one of the SPINNAKER_ERR_* codes below

 private:
  int line_;
  int error_;
  std::string function_;
  std::string message_;
};

// Error codes carried by an Exception.
enum {
  SPINNAKER_ERR_ERROR = -1001,  // anything else
  SPINNAKER_ERR_NOT_INITIALIZED = -1002,
  SPINNAKER_ERR_INVALID_PARAMETER = -1003,
  SPINNAKER_ERR_ACCESS_DENIED = -1004,  // a node written or read against its access mode
  SPINNAKER_ERR_OUT_OF_RANGE = -1005,   // a value outside a node's range or increment
  SPINNAKER_ERR_TIMEOUT = -1006,        // no image within the time-out
  SPINNAKER_ERR_NOT_STREAMING = -1007,
  SPINNAKER_ERR_NULL_POINTER = -1008,  // a null node pointer was dereferenced
};

namespace GenICam {

// The SDK's string type: node names and texts.
class gcstring {
 public:
  gcstring() = default;
  gcstring(const char* text) : text_(text != nullptr ? text : "") {}
  gcstring(const std::string& text) : text_(text) {}
  const char* c_str() const { return text_.c_str(); }
  size_t size() const { return text_.size(); }
  size_t length() const { return text_.size(); }
  bool operator==(const gcstring& other) const { return text_ == other.text_; }
  bool operator!=(const gcstring& other) const { return text_ != other.text_; }
  operator const char*() const { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace GenICam

namespace GenApi {

using GenICam::gcstring;

// What a node allows now: not implemented, not available, write-only, read-only, read-write.
enum EAccessMode { NI = 0, NA = 1, WO = 2, RO = 3, RW = 4 };

// The kind of a node, by the interface it implements.
enum EInterfaceType {
  intfIInteger = 0,
  intfIFloat = 1,
  intfIBoolean = 2,
  intfIString = 3,
  intfIEnumeration = 4,
  intfIEnumEntry = 5,
};

// Every node: its name, kind and access mode.
class INode {
 public:
  virtual ~INode() = default;
  virtual gcstring GetName() const = 0;
  virtual EInterfaceType GetPrincipalInterfaceType() const = 0;
  virtual EAccessMode GetAccessMode() const = 0;
};
using IBase = INode;

class IInteger : public INode {
 public:
  static constexpr EInterfaceType kInterface = intfIInteger;
  virtual int64_t GetValue(bool verify = false, bool ignoreCache = false) = 0;
  virtual void SetValue(int64_t value, bool verify = true) = 0;
  virtual int64_t GetMin() = 0;
  virtual int64_t GetMax() = 0;
  virtual int64_t GetInc() = 0;
};

class IFloat : public INode {
 public:
  static constexpr EInterfaceType kInterface = intfIFloat;
  virtual double GetValue(bool verify = false, bool ignoreCache = false) = 0;
  virtual void SetValue(double value, bool verify = true) = 0;
  virtual double GetMin() = 0;
  virtual double GetMax() = 0;
};

class IBoolean : public INode {
 public:
  static constexpr EInterfaceType kInterface = intfIBoolean;
  virtual bool GetValue(bool verify = false, bool ignoreCache = false) const = 0;
  virtual void SetValue(bool value, bool verify = true) = 0;
};

class IString : public INode {
 public:
  static constexpr EInterfaceType kInterface = intfIString;
  virtual gcstring GetValue(bool verify = false, bool ignoreCache = false) = 0;
};

// One entry of an enumeration: its symbolic name and integer value.
class IEnumEntry : public INode {
 public:
  static constexpr EInterfaceType kInterface = intfIEnumEntry;
  virtual int64_t GetValue() = 0;
  virtual gcstring GetSymbolic() const = 0;
};

class IEnumeration : public INode {
 public:
  static constexpr EInterfaceType kInterface = intfIEnumeration;
  // The entry of that symbolic name, or nullptr.
  virtual IEnumEntry* GetEntryByName(const gcstring& symbolic) = 0;
  virtual IEnumEntry* GetCurrentEntry(bool verify = false, bool ignoreCache = false) = 0;
  virtual int64_t GetIntValue(bool verify = false, bool ignoreCache = false) = 0;
  virtual void SetIntValue(int64_t value, bool verify = true) = 0;
  // The current entry's symbolic name.
  virtual gcstring ToString(bool verify = false, bool ignoreCache = false) = 0;
};

// Raises the SDK's exception for a null node pointer that is dereferenced.
[[noreturn]] SPINNAKER_API void ThrowNullPointer(int line);

// A node pointer of one kind: null when the node is absent or of another kind. Dereferencing a
// null pointer raises an Exception instead of crashing.
template <class T>
class CPointer {
 public:
  CPointer() = default;
  CPointer(std::nullptr_t) {}
  CPointer(INode* node) : ptr_(cast(node)) {}
  CPointer& operator=(INode* node) {
    ptr_ = cast(node);
    return *this;
  }
  T* operator->() const {
    if (ptr_ == nullptr) ThrowNullPointer(__LINE__);
    return ptr_;
  }
  T* get() const { return ptr_; }
  bool IsValid() const { return ptr_ != nullptr; }
  explicit operator bool() const { return ptr_ != nullptr; }
  operator T*() const { return ptr_; }

 private:
  static T* cast(INode* node) {
    if (node == nullptr || node->GetPrincipalInterfaceType() != T::kInterface) return nullptr;
    return static_cast<T*>(node);
  }
  T* ptr_ = nullptr;
};

// The base of every kind, for access checks alone.
template <>
class CPointer<INode> {
 public:
  CPointer() = default;
  CPointer(INode* node) : ptr_(node) {}
  INode* operator->() const {
    if (ptr_ == nullptr) ThrowNullPointer(__LINE__);
    return ptr_;
  }
  INode* get() const { return ptr_; }
  bool IsValid() const { return ptr_ != nullptr; }
  operator INode*() const { return ptr_; }

 private:
  INode* ptr_ = nullptr;
};

using CNodePtr = CPointer<INode>;
using CIntegerPtr = CPointer<IInteger>;
using CFloatPtr = CPointer<IFloat>;
using CBooleanPtr = CPointer<IBoolean>;
using CStringPtr = CPointer<IString>;
using CEnumerationPtr = CPointer<IEnumeration>;
using CEnumEntryPtr = CPointer<IEnumEntry>;

// Access tests on a mode or a node (a null node is none of these).
inline bool IsImplemented(EAccessMode mode) {
  return mode != NI;
}
inline bool IsAvailable(EAccessMode mode) {
  return mode != NI && mode != NA;
}
inline bool IsReadable(EAccessMode mode) {
  return mode == RO || mode == RW;
}
inline bool IsWritable(EAccessMode mode) {
  return mode == WO || mode == RW;
}
inline bool IsImplemented(const INode* node) {
  return node != nullptr && IsImplemented(node->GetAccessMode());
}
inline bool IsAvailable(const INode* node) {
  return node != nullptr && IsAvailable(node->GetAccessMode());
}
inline bool IsReadable(const INode* node) {
  return node != nullptr && IsReadable(node->GetAccessMode());
}
inline bool IsWritable(const INode* node) {
  return node != nullptr && IsWritable(node->GetAccessMode());
}

// The nodes of one map, by name.
class INodeMap {
 public:
  virtual ~INodeMap() = default;
  // The node of that name, or nullptr.
  virtual INode* GetNode(const gcstring& name) const = 0;
};

}  // namespace GenApi

using GenICam::gcstring;

// Status of a received image: IMAGE_NO_ERROR or what went wrong on its way.
enum ImageStatus {
  IMAGE_NO_ERROR = 0,
  IMAGE_CRC_CHECK_FAILED = 1,
  IMAGE_DATA_OVERFLOW = 2,
  IMAGE_MISSING_PACKETS = 3,
};

// The layout of an image's samples, by the "PixelFormat" entry it was taken in.
enum PixelFormatEnums {
  PixelFormat_Mono8,
  PixelFormat_Mono16,
  PixelFormat_Mono12p,
  PixelFormat_BayerRG8,
  PixelFormat_BayerRG16,
  PixelFormat_BayerGR8,
  PixelFormat_BayerGR16,
  PixelFormat_BayerGB8,
  PixelFormat_BayerGB16,
  PixelFormat_BayerBG8,
  PixelFormat_BayerBG16,
  UNKNOWN_PIXELFORMAT
};

// One image taken from a stream. Dropping the last ImagePtr gives its buffer back to the stream.
class Image {
 public:
  virtual ~Image() = default;
  virtual bool IsIncomplete() const = 0;
  virtual ImageStatus GetImageStatus() const = 0;
  virtual size_t GetBufferSize() const = 0;  // bytes
  virtual void* GetData() const = 0;
  virtual size_t GetWidth() const = 0;
  virtual size_t GetHeight() const = 0;
  virtual PixelFormatEnums GetPixelFormat() const = 0;
  virtual uint64_t GetFrameID() const = 0;
};
using ImagePtr = std::shared_ptr<Image>;

// One camera: its three node maps, initialisation and its image stream.
class Camera {
 public:
  virtual ~Camera() = default;
  virtual void Init() = 0;
  virtual void DeInit() = 0;
  virtual bool IsInitialized() = 0;
  // The camera's own features: only while it is initialised.
  virtual GenApi::INodeMap& GetNodeMap() const = 0;
  // The transport layer's device features (identification, link) and stream features (buffers).
  virtual GenApi::INodeMap& GetTLDeviceNodeMap() const = 0;
  virtual GenApi::INodeMap& GetTLStreamNodeMap() const = 0;
  virtual void BeginAcquisition() = 0;
  virtual void EndAcquisition() = 0;
  virtual bool IsStreaming() const = 0;
  // The next image of the stream; an Exception when none arrives within timeoutMs.
  virtual ImagePtr GetNextImage(uint64_t timeoutMs, uint64_t streamIndex = 0) = 0;
};
using CameraPtr = std::shared_ptr<Camera>;

// The cameras found by one query of the system, in the SDK's order.
class SPINNAKER_API CameraList {
 public:
  CameraList();
  ~CameraList();
  CameraList(const CameraList& other);
  CameraList& operator=(const CameraList& other);
  unsigned int GetSize() const;
  // The camera at that position; a null CameraPtr when there is none.
  CameraPtr GetByIndex(unsigned int index) const;
  void Clear();

 private:
  friend class System;
  std::vector<CameraPtr> cameras_;
};

class System;
using SystemPtr = std::shared_ptr<System>;

// The SDK's one system object per process.
class SPINNAKER_API System {
 public:
  static SystemPtr GetInstance();
  // Gives the instance up; the SystemPtr should be set to null afterwards.
  void ReleaseInstance();
  // The cameras on every interface, searching the interfaces and the cameras again when asked.
  CameraList GetCameras(bool updateInterfaces = true, bool updateCameras = true);
  ~System();

 private:
  System();
  friend struct SystemAccess;
};

}  // namespace Spinnaker
