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

// Attaches and opens the first camera of deviceClass and its stream grabber 0, logging each
// step. False, with the reason in errorText, when there is no transport layer or no camera.
template <typename State>
bool openFirstCamera(State& state, JNIEnv* env, jobject obj, const char* deviceClass) {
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
  logMessage(env, obj, "open cam");
  state.camera.Open(Pylon::AccessModeSet(Pylon::Stream) | Pylon::Control | Pylon::Event);
  logMessage(env, obj, "init grabber");
  state.streamGrabber.Attach(state.camera.GetStreamGrabber(0));
  logMessage(env, obj, "open grabber");
  state.streamGrabber.Open();
  return true;
}

// Closes the stream grabber and the device and lets go of both. A grab still prepared (an
// acquisition never stopped, a failed start) is ended first, so that no buffer is registered
// when the grabber closes, whatever its close would do with registrations; the blocks are
// freed only after that.
template <typename State>
void closeCamera(State& state) {
  if (state.grabStage != GrabStage::Idle) endGrab(state);
  state.streamGrabber.Close();
  freeGrabBuffers(state);
  state.camera.Close();
  // Letting go of the device lets a later libInitCam open a camera again.
  state.streamGrabber.Detach();
  state.camera.DestroyDevice();
}

// Trigger on FrameStart (from Line1 in long-exposure mode, else off) and the matching exposure
// mode, for the next acquisition.
template <typename State>
void prepareFrameStartTrigger(State& state) {
  auto& camera = state.camera;
  using Selector = EnumOf<decltype(camera.TriggerSelector)>;
  using Mode = EnumOf<decltype(camera.TriggerMode)>;
  using Exposure = EnumOf<decltype(camera.ExposureMode)>;
  if (GenApi::IsAvailable(camera.TriggerSelector.GetEntry(Selector::TriggerSelector_FrameStart))) {
    camera.TriggerSelector.SetValue(Selector::TriggerSelector_FrameStart);
    if (state.longExposure) {
      camera.TriggerMode.SetValue(Mode::TriggerMode_On);
      camera.TriggerSource.SetValue(EnumOf<decltype(camera.TriggerSource)>::TriggerSource_Line1);
      camera.LineSelector.SetValue(EnumOf<decltype(camera.LineSelector)>::LineSelector_Line1);
    } else {
      camera.TriggerMode.SetValue(Mode::TriggerMode_Off);
    }
  }
  camera.ExposureMode.SetValue(state.longExposure ? Exposure::ExposureMode_TriggerWidth
                                                  : Exposure::ExposureMode_Timed);
}

// Acquisition and exposure mode for continuousAcquisition, and the stream grabber's buffer
// limits for one frame's payload; returns that payload size in bytes.
template <typename State>
int64_t configureAcquisition(State& state) {
  // A failed start left its grab prepared, perhaps with buffers registered and queued: end it
  // first, as a prepared grabber takes neither new limits nor a second PrepareGrab.
  if (state.grabStage == GrabStage::Prepared) {
    endGrab(state);
    freeGrabBuffers(state);
  }
  auto& camera = state.camera;
  using Acquisition = EnumOf<decltype(camera.AcquisitionMode)>;
  using Exposure = EnumOf<decltype(camera.ExposureMode)>;
  camera.AcquisitionMode.SetValue(state.continuousAcquisition != 0
                                      ? Acquisition::AcquisitionMode_Continuous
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
void startGrabbing(State& state, int64_t payloadSize) {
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
  if (state.continuousAcquisition != 0) state.camera.AcquisitionStart.Execute();
  state.grabStage = GrabStage::Running;
}

// Stops the acquisition, discards what the grabber still holds and releases the grab buffers.
template <typename State>
void stopAcquisition(State& state) {
  state.camera.AcquisitionStop.Execute();
  endGrab(state);
  freeGrabBuffers(state);
}

// Copies one grabbed frame into the host's array, or counts it as lost.
template <typename State>
void copyFrameToArray(State& state, JNIEnv* env, jobject obj, const Pylon::GrabResult& result,
                      jbyteArray frame) {
  if (frame == nullptr) {  // nothing to pin: as a failed pin
    ++state.lostFrames;
    logMessage(env, obj, "invalid memory");
    return;
  }
  const jsize length = env->GetArrayLength(frame);
  const size_t payload = result.GetPayloadSize();
  if (payload < static_cast<size_t>(length)) {
    ++state.lostFrames;
    logMessageWithValue(env, obj, "invalid payload size", static_cast<jint>(payload));
    logMessageWithValue(env, obj, "expected payload size", length);
    return;
  }
  // A longer payload is cut to the array's length.
  if (!copyIntoFrameArray(env, frame, result.Buffer(), static_cast<size_t>(length))) {
    ++state.lostFrames;
    logMessage(env, obj, "invalid memory");
  }
}

// One frame request: waits for a result, copies a grabbed frame or counts a lost one, and
// queues the buffer again. A wait that times out is not counted.
template <typename State>
jint acquireFrame(State& state, JNIEnv* env, jobject obj, jbyteArray frame) {
  if (state.continuousAcquisition == 0) state.camera.AcquisitionStart.Execute();
  if (!state.streamGrabber.GetWaitObject().Wait(kFrameWaitMs)) return kSuccess;  // no frame: not counted
  Pylon::GrabResult result;
  if (!state.streamGrabber.RetrieveResult(result)) return kSuccess;
  if (result.Status() == Pylon::Grabbed) {
    copyFrameToArray(state, env, obj, result, frame);
  } else {
    ++state.lostFrames;
  }
  state.streamGrabber.QueueBuffer(result.Handle());
  return kSuccess;
}
