// Both pylon plug-ins' camera and stream grabber: opening and closing, acquisition with its grab buffers,
// frames.
#pragma once

#include <jni.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "PylonIncludes.h"
#include "frame_array.h"
#include "plugin_log.h"
#include "pylon_plugin.h"
#include "pylon_state.h"

// Deregisters every grab buffer still registered, in list order. A record keeps its handle
// until its deregistration has worked, so a failure leaves it (and the ones after it) for the
// next attempt.
template <typename State>
void deregisterGrabBuffers(State& state) {
  for (GrabBuffer& buffer : state.grabBuffers) {
    if (buffer.handle == nullptr) continue;
    state.streamGrabber.DeregisterBuffer(buffer.handle);
    buffer.handle = nullptr;
  }
}

// Frees the blocks of the deregistered grab buffers and drops their records: a block the
// grabber may still write into is never freed.
template <typename State>
void freeGrabBuffers(State& state) {
  std::vector<GrabBuffer>& buffers = state.grabBuffers;
  buffers.erase(std::remove_if(buffers.begin(), buffers.end(),
                               [](const GrabBuffer& buffer) { return buffer.handle == nullptr; }),
                buffers.end());
}

// Ends the grab in the order the grabber needs: cancel it, take back the results (the
// cancelled buffers among them), deregister every buffer, finish it.
template <typename State>
void endGrab(State& state) {
  auto& grabber = state.streamGrabber;
  grabber.CancelGrab();
  Pylon::GrabResult result;
  while (grabber.RetrieveResult(result)) {
  }
  deregisterGrabBuffers(state);
  grabber.FinishGrab();
  state.grabStage = GrabStage::Idle;
}

// Closes the stream grabber and the device and lets go of both. A grab still prepared (an
// acquisition never stopped, a failed start) is ended first, so that no buffer is registered
// when the grabber closes, whatever its close would do with registrations; the blocks are
// freed only after that. A refused step does not keep the later ones from running: the first
// refusal is reported once the device has been let go of.
template <typename State>
void closeCamera(State& state) {
  FirstFailure failure;
  if (state.grabStage != GrabStage::Idle) failure.attempt([&] { endGrab(state); });
  failure.attempt([&] { state.streamGrabber.Close(); });
  freeGrabBuffers(state);
  failure.attempt([&] { state.camera.Close(); });
  // Letting go of the device lets a later libInitCam open a camera again.
  failure.attempt([&] { state.streamGrabber.Detach(); });
  failure.attempt([&] { state.camera.DestroyDevice(); });
  if (!state.camera.IsAttached()) {
    // With the device gone no grabber is left to write into a block: the next camera starts
    // from an empty record.
    state.grabBuffers.clear();
    state.grabStage = GrabStage::Idle;
    state.acquisitionStopOwed = false;  // the device's close has stopped it
  }
  failure.rethrow();
}

// Attaches and opens the first camera of deviceClass and its stream grabber 0, logging each
// step, then runs setUp on it. False, with the reason in errorText, when there is no transport
// layer or no camera. A step that fails once the device is made lets go of it again (closed,
// detached, destroyed), so that the next open finds the camera free.
template <typename State, typename SetUp>
bool openFirstCamera(State& state, JNIEnv* env, jobject obj, const char* deviceClass, SetUp&& setUp) {
  Pylon::ITransportLayer* layer = Pylon::CTlFactory::GetInstance().CreateTl(deviceClass);
  if (layer == nullptr) {
    setErrorText(state, "No transport layer");
    return false;
  }
  Pylon::DeviceInfoList_t devices;
  if (layer->EnumerateDevices(devices) == 0) {
    setErrorText(state, "No cam available");
    return false;
  }
  logMessage(env, obj, "init cam instance");
  Pylon::IPylonDevice* device = layer->CreateDevice(devices[0]);
  try {
    state.camera.Attach(device, true);
  } catch (...) {
    layer->DestroyDevice(device);  // refused: nobody else would ever let go of it
    throw;
  }
  try {
    logMessage(env, obj, "open cam");
    state.camera.Open(Pylon::AccessModeSet(Pylon::Stream) | Pylon::Control | Pylon::Event);
    logMessage(env, obj, "init grabber");
    state.streamGrabber.Attach(state.camera.GetStreamGrabber(0));
    logMessage(env, obj, "open grabber");
    state.streamGrabber.Open();
    setUp();
    state.acquisitionStopOwed = false;  // a stop refused before this open owes this camera nothing
  } catch (...) {
    bestEffort([&] { closeCamera(state); });
    throw;
  }
  return true;
}

// Trigger on FrameStart (from Line1 in long-exposure mode, else off) and the matching exposure
// mode, for the next acquisition.
template <typename State>
void prepareFrameStartTrigger(State& state, bool longExposure) {
  auto& camera = state.camera;
  using Selector = EnumOf<decltype(camera.TriggerSelector)>;
  using Mode = EnumOf<decltype(camera.TriggerMode)>;
  using Exposure = EnumOf<decltype(camera.ExposureMode)>;
  if (GenApi::IsAvailable(camera.TriggerSelector.GetEntry(Selector::TriggerSelector_FrameStart))) {
    camera.TriggerSelector.SetValue(Selector::TriggerSelector_FrameStart);
    if (longExposure) {
      camera.TriggerMode.SetValue(Mode::TriggerMode_On);
      camera.TriggerSource.SetValue(EnumOf<decltype(camera.TriggerSource)>::TriggerSource_Line1);
      camera.LineSelector.SetValue(EnumOf<decltype(camera.LineSelector)>::LineSelector_Line1);
    } else {
      camera.TriggerMode.SetValue(Mode::TriggerMode_Off);
    }
  }
  camera.ExposureMode.SetValue(longExposure ? Exposure::ExposureMode_TriggerWidth
                                            : Exposure::ExposureMode_Timed);
}

// Acquisition and exposure mode for continuous, and the stream grabber's buffer limits for one
// frame's payload; returns that payload size in bytes.
template <typename State>
int64_t configureAcquisition(State& state, jint continuous) {
  auto& camera = state.camera;
  using Acquisition = EnumOf<decltype(camera.AcquisitionMode)>;
  using Exposure = EnumOf<decltype(camera.ExposureMode)>;
  camera.AcquisitionMode.SetValue(continuous != 0 ? Acquisition::AcquisitionMode_Continuous
                                                  : Acquisition::AcquisitionMode_SingleFrame);
  camera.ExposureMode.SetValue(state.longExposure ? Exposure::ExposureMode_TriggerWidth
                                                  : Exposure::ExposureMode_Timed);
  const int64_t payloadSize = camera.PayloadSize.GetValue();
  state.streamGrabber.MaxBufferSize.SetValue(payloadSize);
  state.streamGrabber.MaxNumBuffer.SetValue(kGrabBufferCount);
  return payloadSize;
}

// Prepares the grab, registers and queues the grab buffers of payloadSize bytes each, and in
// continuous mode starts the acquisition.
template <typename State>
void startGrabbing(State& state, int64_t payloadSize, jint continuous) {
  auto& grabber = state.streamGrabber;
  grabber.PrepareGrab();
  state.grabStage = GrabStage::Prepared;
  state.grabBuffers.reserve(kGrabBufferCount);
  for (int i = 0; i < kGrabBufferCount; ++i) {
    GrabBuffer buffer;
    if (payloadSize >= 0 &&
        static_cast<uint64_t>(payloadSize) <= std::numeric_limits<std::ptrdiff_t>::max()) {
      buffer.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(payloadSize)]);
    }
    if (buffer.data == nullptr) {
      throw GenICam::GenericException("Not enough memory to allocate image buffer", __FILE__, __LINE__);
    }
    buffer.handle = grabber.RegisterBuffer(buffer.data.get(), static_cast<size_t>(payloadSize));
    state.grabBuffers.push_back(std::move(buffer));
  }
  for (const GrabBuffer& buffer : state.grabBuffers) grabber.QueueBuffer(buffer.handle);
  if (continuous != 0) state.camera.AcquisitionStart.Execute();
  state.grabStage = GrabStage::Running;
}

// Stops the acquisition, discards what the grabber still holds and releases the grab buffers.
// A refused AcquisitionStop does not keep the grab, and its buffers, held: cancel, deregistration
// and finish go on, and the refusal is reported after them unless stopRefusalFails is false.
// Whatever is refused, the grab serves no more frames; what is left of it the next start, stop or
// close ends, and a refused AcquisitionStop is sent again before the next change that needs the
// camera stopped.
template <typename State>
void stopAcquisition(State& state, bool stopRefusalFails = true) {
  if (state.grabStage == GrabStage::Running) state.grabStage = GrabStage::Prepared;
  FirstFailure failure;
  FirstFailure stopRefusal;
  state.acquisitionStopOwed = true;
  (stopRefusalFails ? failure : stopRefusal).attempt([&] {
    state.camera.AcquisitionStop.Execute();
    state.acquisitionStopOwed = false;
  });
  failure.attempt([&] { endGrab(state); });
  freeGrabBuffers(state);
  failure.rethrow();
}

// A start in continuous or single-frame mode: refused, before anything is written, while a grab
// serves frames; a grab left over by a failed start or a refused stop is ended first, as a
// prepared grabber takes neither new limits nor a second PrepareGrab. Only the end of that grab
// must work: its AcquisitionStop is sent for a camera that a refused stop left acquiring (as it
// is when such a stop ended its grab all the same), and a camera that refuses it (one not
// acquiring may) still starts. prepare(longExposure) is the trigger set-up, beforeGrab what is
// set on the stream grabber beyond its buffer limits. A step refused once the set-up is under
// way brings back the set-up in force before, so that a refused start in long-exposure mode
// leaves no trigger width behind to hide the exposure. The mode is kept once the grab serves
// frames.
template <typename State, typename Prepare, typename BeforeGrab>
jint startAcquisition(State& state, jint continuous, Prepare&& prepare, BeforeGrab&& beforeGrab) {
  if (refusedWhileAcquiring(state)) return kFailure;
  if (state.grabStage == GrabStage::Prepared) {
    stopAcquisition(state, false);
  } else {
    sendOwedAcquisitionStop(state);
  }
  try {
    prepare(state.longExposure);
    const int64_t payloadSize = configureAcquisition(state, continuous);
    beforeGrab();
    startGrabbing(state, payloadSize, continuous);
  } catch (...) {
    bestEffort([&] { prepare(state.preparedLongExposure); });
    throw;
  }
  state.preparedLongExposure = state.longExposure;
  state.continuousAcquisition = continuous;
  return kSuccess;
}

// A frame request that delivers nothing answers failure, and its reason replaces the error
// text, so that the host asking why reads of this request and not of an older failure.
constexpr const char* kNoFrameInTime = "No frame within 1500 ms";
static_assert(kFrameWaitMs == 1500, "kNoFrameInTime names the frame wait");
constexpr const char* kNoGrabResult = "No grab result to retrieve";
constexpr const char* kFrameNotGrabbed = "Frame not grabbed: counted as lost";
constexpr const char* kShortPayload = "Payload smaller than the frame array: counted as lost";
constexpr const char* kFrameArrayNotPinned = "invalid memory";

// Counts a frame as lost, with why in the error text.
template <typename State>
void countLostFrame(State& state, const char* reason) {
  ++state.lostFrames;
  setErrorText(state, reason);
}

// Copies one grabbed frame into the host's array, or counts it as lost. True when the array
// holds the frame.
template <typename State>
bool copyFrameToArray(State& state, JNIEnv* env, jobject obj, const Pylon::GrabResult& result,
                      jbyteArray frame) {
  if (frame == nullptr) {  // nothing to pin: as a failed pin
    countLostFrame(state, kFrameArrayNotPinned);
    logMessage(env, obj, "invalid memory");
    return false;
  }
  const jsize length = env->GetArrayLength(frame);
  const size_t payload = result.GetPayloadSize();
  if (payload < static_cast<size_t>(length)) {
    countLostFrame(state, kShortPayload);
    logMessageWithValue(env, obj, "invalid payload size", static_cast<jint>(payload));
    logMessageWithValue(env, obj, "expected payload size", length);
    return false;
  }
  // A longer payload is cut to the array's length.
  if (!copyIntoFrameArray(env, frame, result.Buffer(), static_cast<size_t>(length))) {
    countLostFrame(state, kFrameArrayNotPinned);
    logMessage(env, obj, "invalid memory");
    return false;
  }
  return true;
}

// Gives a retrieved result's buffer back to the grabber. One the grabber refuses is kept owed,
// for the next frame request to queue, so that refusals never leave the grab without buffers.
template <typename State>
void queueAgain(State& state, Pylon::StreamBufferHandle handle) {
  try {
    state.streamGrabber.QueueBuffer(handle);
  } catch (...) {
    for (GrabBuffer& buffer : state.grabBuffers) {
      if (buffer.handle == handle) buffer.requeueOwed = true;
    }
    throw;
  }
}

// Queues the buffers that an earlier requeue left owed; one refused again stays owed, and the
// request goes on with the buffers the grabber has.
template <typename State>
void queueOwedBuffers(State& state) {
  for (GrabBuffer& buffer : state.grabBuffers) {
    if (!buffer.requeueOwed) continue;
    bestEffort([&] {
      state.streamGrabber.QueueBuffer(buffer.handle);
      buffer.requeueOwed = false;
    });
  }
}

// One frame request: queues the buffers an earlier request could not give back, waits for a
// result, copies a grabbed frame or counts a lost one, and queues its buffer again. A wait that
// times out is not counted. With no grab serving frames the request fails at once, with no SDK
// call. Success means the array holds a new frame: the host would otherwise take the array's old
// contents for one.
template <typename State>
jint acquireFrame(State& state, JNIEnv* env, jobject obj, jbyteArray frame) {
  // No grab to take a frame from: nothing to wait for, and a camera left acquiring with no
  // buffer queued would refuse the next region or format.
  if (state.grabStage != GrabStage::Running) {
    setErrorText(state, "Acquisition is not running");
    return kFailure;
  }
  queueOwedBuffers(state);
  if (state.continuousAcquisition == 0) state.camera.AcquisitionStart.Execute();
  if (!state.streamGrabber.GetWaitObject().Wait(kFrameWaitMs)) {  // no frame: not counted
    setErrorText(state, kNoFrameInTime);
    return kFailure;
  }
  Pylon::GrabResult result;
  if (!state.streamGrabber.RetrieveResult(result)) {
    setErrorText(state, kNoGrabResult);
    return kFailure;
  }
  bool delivered = false;
  if (result.Status() == Pylon::Grabbed) {
    delivered = copyFrameToArray(state, env, obj, result, frame);
  } else {
    countLostFrame(state, kFrameNotGrabbed);
  }
  queueAgain(state, result.Handle());
  return delivered ? kSuccess : kFailure;
}
