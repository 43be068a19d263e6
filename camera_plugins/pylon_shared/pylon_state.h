// The pylon plug-ins' state record and what works on the record alone: error text, failure guard, link check.
#pragma once

#include <jni.h>

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "PylonIncludes.h"
#include "plugin_log.h"
#include "plugin_text.h"
#include "pylon_plugin.h"

// Process-wide, as the host expects: one camera per plug-in, whichever Java object calls.
template <typename Camera, typename StreamGrabber>
struct PylonState {
  explicit PylonState(int32_t initialMode) : continuousAcquisition(initialMode) {}

  Camera camera;
  StreamGrabber streamGrabber;
  std::vector<GrabBuffer> grabBuffers;  // of the current acquisition, in registration order
  int32_t continuousAcquisition;        // 0: one AcquisitionStart per frame request
  GrabStage grabStage = GrabStage::Idle;
  // A stop whose AcquisitionStop the camera refused: the camera may still acquire, with its
  // geometry and format locked, until it takes an AcquisitionStop.
  bool acquisitionStopOwed = false;
  bool longExposure = false;
  // The long-exposure mode that the camera's trigger and exposure mode were last set up for, by
  // an open or a start that went through: what a refused start brings back.
  bool preparedLongExposure = false;
  int32_t lostFrames = 0;
  // Initialisations of pylon that this plug-in's link checks left in force and no close has
  // ended: other users of pylon in the process hold their own.
  int32_t pylonInitialisations = 0;
  char errorText[256] = "";  // the last failure's description, never cleared
};

// The typed entries of an enumeration feature, whichever camera family's parameter namespace
// declares them: EnumOf<decltype(camera.PixelFormat)>::PixelFormat_Mono8.
template <typename Feature>
using EnumOf = decltype(std::declval<Feature&>().GetValue());

// Keeps text as the plug-in's errorText: at most 255 bytes, cut only between whole characters,
// with bytes that do not form UTF-8 replaced by '?', so that the host always gets a valid string.
template <typename State>
void setErrorText(State& state, const char* text) {
  copySdkText(state.errorText, sizeof state.errorText, text);
}

// Runs body; no exception leaves it: an SDK failure (or any other) leaves its description in
// the state's errorText and gives onFailure.
template <typename T, typename State, typename Body>
T guarded(State& state, T onFailure, Body&& body) {
  try {
    return body();
  } catch (const GenICam::GenericException& e) {
    setErrorText(state, e.GetDescription());
  } catch (const std::exception& e) {
    setErrorText(state, e.what());
  }
  return onFailure;
}

template <typename State, typename Body>
void guardedVoid(State& state, Body&& body) {
  guarded(state, 0, [&] {
    body();
    return 0;
  });
}

// Runs body, a change of the camera, for a native method that answers with a result code:
// kSuccess when it went through, kFailure when the SDK refused it (the reason in errorText), so
// that the host never takes a refused change for a done one.
template <typename State, typename Body>
jint guardedChange(State& state, Body&& body) {
  return guarded(state, kFailure, [&] {
    body();
    return kSuccess;
  });
}

// Runs steps that must each be tried, whatever an earlier one met, and keeps the first failure
// to report once all have run: a refused step then holds nothing that the next call needs.
class FirstFailure {
 public:
  template <typename Step>
  void attempt(Step&& step) {
    try {
      step();
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
    }
  }
  void rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

// A write-back after a refusal: when the camera refuses it too, the first refusal is what the
// host hears of.
template <typename Step>
void bestEffort(Step&& step) {
  FirstFailure ignored;
  ignored.attempt(step);
}

// While a grab serves frames its buffers hold one payload of the region, binning and format in
// force, and the grabber is set up for it: what would change them waits for the stop.
constexpr const char* kAcquisitionRunning = "Acquisition is running: stop it first";

// True, with kAcquisitionRunning in errorText, while a grab serves frames.
template <typename State>
bool refusedWhileAcquiring(State& state) {
  if (state.grabStage != GrabStage::Running) return false;
  setErrorText(state, kAcquisitionRunning);
  return true;
}

// Sends the AcquisitionStop that a refused stop still owes the camera, before a change that
// needs the camera stopped. A camera that refuses it again (one not acquiring may) is left to
// answer the change itself.
template <typename State>
void sendOwedAcquisitionStop(State& state) {
  if (!state.acquisitionStopOwed) return;
  bestEffort([&] {
    state.camera.AcquisitionStop.Execute();
    state.acquisitionStopOwed = false;
  });
}

// Initialises pylon, leaving one initialisation in force (counted in pylonInitialisations),
// and looks for cameras of deviceClass: 0 one is reachable, 1 none ("No cam available"), 2 no
// transport layer ("No transport layer"). With logSteps, each step is logged before it is
// taken. SDK failures propagate.
template <typename State>
jint checkLink(State& state, JNIEnv* env, jobject obj, const char* deviceClass, bool logSteps) {
  if (logSteps) logMessage(env, obj, "PylonInitialize");
  Pylon::PylonInitialize();
  ++state.pylonInitialisations;
  // Ends one initialisation on return, so that each check leaves exactly one in force.
  Pylon::PylonAutoInitTerm autoInitTerm;
  if (logSteps) logMessage(env, obj, "CTlFactory::GetInstance");
  Pylon::CTlFactory& factory = Pylon::CTlFactory::GetInstance();
  if (logSteps) logMessage(env, obj, "CTlFactory::GetInstance");
  Pylon::ITransportLayer* layer = factory.CreateTl(deviceClass);
  if (layer == nullptr) {
    setErrorText(state, "No transport layer");
    return 2;
  }
  Pylon::DeviceInfoList_t devices;
  if (layer->EnumerateDevices(devices) == 0) {
    setErrorText(state, "No cam available");
    return 1;
  }
  return 0;
}
