// The Altair stand-in's shared state: camera list, open cameras, injected failures, journal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "altair_control.h"
#include "scene_renderer.h"

namespace altair {

using Clock = std::chrono::steady_clock;

// A camera of the list, with its texts owned here.
struct CameraEntry {
  AltairControlCamera config;  // its text pointers point into the two strings below
  std::wstring displayName;
  std::wstring id;
  const AltaircamModelV2* model;  // interned for the process: device records keep pointing at it
};

struct Failure {
  AltaircamResult result;
  int32_t times;  // < 0: until cleared
};

}  // namespace altair

// One open camera; HAltaircam points at it.
struct AltaircamCamera {
  uint32_t index = 0;
  altair::CameraEntry entry;
  SceneState* scene = nullptr;  // touched only from the caller's thread (wait, guide, close)

  std::mutex mutex;  // guards everything below, shared with the pull thread
  std::condition_variable changed;
  int32_t raw = 0;
  int32_t fullDepth = 0;  // option 6
  int32_t fan = 0;
  int32_t autoExposure = 1;
  int32_t bin = 1;
  uint32_t roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
  uint16_t gain = 100;
  uint32_t exposureUs = 10000;
  int32_t gamma = 100;
  int32_t whiteBalance[3] = {0, 0, 0};
  int32_t brightness = 0;
  uint16_t speed = 0;
  int16_t targetTenths = 0;

  bool pulling = false;
  bool stopping = false;
  std::thread pullThread;
  AltaircamEventCallback callback = nullptr;
  void* context = nullptr;
  std::vector<uint32_t> events;  // waiting for the pull thread to deliver them
  uint64_t framesMade = 0;       // since the pull mode started
  uint64_t framesTaken = 0;
  uint64_t sceneBase = 0;  // the scene's frame count when the pull mode started
  altair::Clock::time_point started;
  altair::Clock::time_point lastFrameAt;

  int32_t pulseDirection = -1;
  altair::Clock::time_point pulseEnds;
};

namespace altair {

// Process-wide; made on first use and never destroyed, so that a pull thread the host left running
// at exit never meets a destroyed mutex.
struct State {
  std::mutex mutex;  // guards everything below
  std::vector<CameraEntry> cameras;
  std::deque<std::pair<std::wstring, AltaircamModelV2>> models;  // stable addresses, only grows
  std::vector<AltaircamCamera*> open;                            // in the order they were opened
  std::map<std::string, Failure> failures;
  std::map<int32_t, Failure> optionFailures;
  std::vector<std::string> journal;

  std::atomic<uint32_t> frameIntervalMs{0};
  std::atomic<int32_t> holdFrames{0};
  std::atomic<int32_t> cutRows{0};  // > 0: frames carry only this many rows
  std::atomic<uint64_t> framesMade{0};
  std::atomic<uint64_t> eventsDelivered{0};
};

State& state();

// Replaces the camera list (at most ALTAIRCAM_MAX entries); the caller holds s.mutex.
void setCamerasLocked(State& s, const AltairControlCamera* cameras, int32_t count);
// Ends the pull mode of an open camera and frees it; it must already be off the open list.
void destroyCamera(AltaircamCamera* camera);

}  // namespace altair
