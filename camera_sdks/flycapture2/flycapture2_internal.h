// Inside the FlyCapture2 stand-in: the simulated cameras, the call journal and injected failures.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FlyCapture2.h"
#include "call_journal.h"
#include "scene_renderer.h"

namespace FlyCapture2 {

// Builds the Errors the library hands out.
struct ErrorAccess {
  static Error make(ErrorType type, unsigned int line, const char* description = nullptr,
                    const char* cause = nullptr);
};

// Hands an Image one of the library's buffers.
struct ImageAccess {
  static void fill(Image* image, std::shared_ptr<std::vector<unsigned char>> buffer, unsigned int dataSize,
                   unsigned int rows, unsigned int cols, PixelFormat format);
  static void clear(Image* image);
};

}  // namespace FlyCapture2

namespace fc2sim {

using Clock = std::chrono::steady_clock;
using namespace FlyCapture2;

constexpr int kPropertyTypes = UNSPECIFIED_PROPERTY_TYPE;

struct PropertySlot {
  PropertyInfo info;
  Property value;
  bool readOnly = false;
};

struct SceneDeleter {
  void operator()(SceneState* scene) const { sceneDestroy(scene); }
};

// Where the current image lies on the sensor and how it is sampled.
struct Geometry {
  int32_t x = 0;  // in binned pixels, window origin included
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t binning = 1;
  PixelFormat format = PIXEL_FORMAT_MONO8;
};

struct Device {
  CameraInfo info;
  PGRGuid guid;
  int32_t sensorWidth = 0;
  int32_t sensorHeight = 0;
  int32_t bayerLayout = SCENE_BAYER_RG;
  uint32_t modeMask = 0x3;
  uint32_t pixelFormats = 0;
  uint32_t packetRecommended = 0;  // 0: from the bus
  uint32_t packetMax = 0;
  uint32_t packetUnit = 0;
  uint32_t startLimit = 0;
  PropertySlot properties[kPropertyTypes];
  TriggerModeInfo triggerInfo;
  TriggerMode trigger;
  std::map<uint32_t, uint32_t> registers;
  SceneConfig sceneConfig{};
  std::unique_ptr<SceneState, SceneDeleter> scene;

  // Image settings, kept by the camera across connections.
  Format7ImageSettings format7;
  unsigned int packetSize = 0;
  Mode gigEMode = MODE_0;
  GigEImageSettings gigE;

  // Capture.
  const CameraBase* owner = nullptr;  // the object that started the capture, or none
  Clock::time_point nextFrameDue;     // free-running: when the frame being exposed completes
  bool frameWaiting = false;          // a completed frame nobody fetched yet
  bool triggerPending = false;        // trigger mode 0: an exposure runs until triggerDue
  Clock::time_point triggerDue;
  bool bulbOpen = false;  // trigger mode 1: the first trigger came, the exposure runs
  Clock::time_point bulbStart;
  double lastExposureMs = 10.0;
  double deliveredExposureMs = 0.0;  // the exposure of the frame handed out last
  int64_t framesDelivered = 0;
  std::vector<std::shared_ptr<std::vector<unsigned char>>> pool;
};

struct Failure {
  ErrorType type;
  int32_t skip;
  int32_t count;  // -1: for ever
};

struct Scripted {
  int32_t kind = 0;
  int32_t count = 0;
  int32_t sizeDelta = 0;
};

// The library's state; one lock guards it all. RetrieveBuffer lets go of it while it waits.
struct Library {
  std::mutex lock;
  std::vector<std::unique_ptr<Device>> devices;
  std::map<const CameraBase*, int32_t> objects;  // every live camera object and its device, or -1
  std::map<std::string, Failure> failures;
  CallJournal journal;
  int32_t grabTimeoutMs = 5000;
  double fixedIntervalMs = 0.0;
  int32_t framesToDrop = 0;
  Scripted script;
  bool defaultsMade = false;
};

Library& library();

// With the lock held: makes the default cameras on first use.
void ensureDefaults();
void resetLocked();
int32_t addDeviceLocked(const char* model, InterfaceType interfaceType, int32_t width, int32_t height,
                        bool colour, BusSpeed busSpeed, uint32_t serial);
void disconnectLocked(const CameraBase* object);

// Journal: note() starts an entry and returns its sequence number; finish() sets its status,
// if the entry is still kept.
uint64_t note(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
Error finish(uint64_t entry, const Error& error);

// An injected failure for this call, if one hits it.
bool injected(const char* function, Error* error);

}  // namespace fc2sim
