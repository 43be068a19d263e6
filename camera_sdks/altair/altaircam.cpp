// The Altair SDK stand-in: simulated cameras behind the Altaircam_* functions, with a pull thread.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "altair_internal.h"

using altair::Clock;
using altair::state;

namespace {

// Simulates cameras that make frames by the clock and draw them only when asked. A call is
// journalled, may be answered by an injected failure, and then works on an open camera under that
// camera's lock. Starting the pull mode launches a thread that merely counts frames and delivers
// events; Altaircam_WaitImageV3 waits for that count to rise and renders the scene into the
// caller's buffer on the caller's thread. One condition variable per camera serves both sides, so
// it is signalled with notify_all. Opening comes before everything else, pulling before waiting,
// and closing ends the pull thread before the camera is freed.
constexpr uint32_t kExposureMinUs = 100;
constexpr uint32_t kExposureMaxUs = 60000000;  // one minute, unless the camera's list entry says
constexpr uint32_t kExposureDefaultUs = 10000;
// A gain of 100 leaves the brightness as it is: Altaircam_WaitImageV3 divides by 100, so 250
// multiplies by 2.5.
constexpr uint16_t kGainMin = 100, kGainMax = 1000, kGainDefault = 100;
constexpr int32_t kGammaMin = 20, kGammaMax = 180;
constexpr int32_t kBrightnessLimit = 64;
constexpr int32_t kWhiteBalanceLimit = 127;
constexpr int16_t kTargetMinTenths = -500, kTargetMaxTenths = 400;
constexpr uint32_t kFastestFrameUs = 33333;  // 30 frames a second at most
constexpr uint32_t kSceneSeed = 1103;

// Builds the text before taking the lock, to hold it briefly. A call with the region 0, 0, 640,
// 480 is stored as "Altaircam_put_Roi 0 0 640 480".
void journal(const char* function, std::initializer_list<int64_t> args = {}) {
  std::string entry = function;
  for (int64_t a : args) {
    entry += ' ';
    entry += std::to_string(a);
  }
  std::lock_guard<std::mutex> lock(state().mutex);
  state().journal.push_back(std::move(entry));
}

// Takes one injected failure of the function, if any is left.
bool takeFailure(std::map<std::string, altair::Failure>& failures, const char* function,
                 AltaircamResult* result) {
  auto it = failures.find(function);
  // A used-up entry stays in the map with times 0 and no longer matches. With times 2, two calls
  // fail and the third goes through.
  if (it == failures.end() || it->second.times == 0) return false;
  *result = it->second.result;
  // Negative counts are left alone, so such a failure lasts until it is cleared.
  if (it->second.times > 0) --it->second.times;
  return true;
}

bool injected(const char* function, AltaircamResult* result) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return takeFailure(state().failures, function, result);
}

bool injectedOption(uint32_t option, AltaircamResult* result) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // A failure set for the whole function goes first and uses up its own count; the one for this
  // option number is then left for a later call.
  if (takeFailure(state().failures, "Altaircam_put_Option", result)) return true;
  auto it = state().optionFailures.find(static_cast<int32_t>(option));
  if (it == state().optionFailures.end() || it->second.times == 0) return false;
  *result = it->second.result;
  if (it->second.times > 0) --it->second.times;
  return true;
}

// The handle, when it names an open camera: a closed or made-up one is never dereferenced.
AltaircamCamera* camera(HAltaircam h) {
  // Only pointer values are compared. The State's lock is released on return, before the caller
  // takes the camera's lock, which keeps the two from being nested the wrong way round.
  std::lock_guard<std::mutex> lock(state().mutex);
  for (AltaircamCamera* c : state().open) {
    if (c == h) return c;
  }
  return nullptr;
}

// Journal the call, then answer with an injected failure or a missing camera before any work.
#define ALTAIR_ENTER(name, h, ...)                            \
  journal(name, {__VA_ARGS__});                               \
  AltaircamResult injectedResult = 0;                         \
  if (injected(name, &injectedResult)) return injectedResult; \
  AltaircamCamera* c = camera(h);                             \
  if (c == nullptr) return ALTAIRCAM_E_INVALIDARG;            \
  std::unique_lock<std::mutex> lock(c->mutex)

uint32_t longestExposureUs(const AltaircamCamera* c) {
  return c->entry.config.maxExposureUs != 0 ? c->entry.config.maxExposureUs : kExposureMaxUs;
}

// The caller holds the camera's lock, since the exposure is read. An exposure of 10000 us gives
// 33333 us between frames, one of 100000 us gives 100000, and a fixed interval of 5 ms gives 5000
// whatever the exposure.
uint32_t frameIntervalUs(const AltaircamCamera* c) {
  const uint32_t fixed = state().frameIntervalMs.load();
  if (fixed > 0) return fixed * 1000;
  return std::max(c->exposureUs, kFastestFrameUs);
}

// The SDK's own thread: makes one frame per interval and hands events to the callback, never
// holding the camera's lock while the callback runs.
void pullLoop(AltaircamCamera* c) {
  // The starting call still holds this lock when it creates the thread, so the loop begins only
  // once that call has finished its set-up.
  std::unique_lock<std::mutex> lock(c->mutex);
  Clock::time_point next = Clock::now() + std::chrono::microseconds(frameIntervalUs(c));
  while (!c->stopping) {
    if (!c->events.empty()) {
      std::vector<uint32_t> events;
      // The waiting events are taken out as a batch, so new ones can be queued while the callback
      // runs without disturbing the loop over these.
      events.swap(c->events);
      AltaircamEventCallback callback = c->callback;
      void* context = c->context;
      // The callback may call SDK functions for this camera, which take the same lock.
      lock.unlock();
      for (uint32_t e : events) {
        if (callback != nullptr) callback(e, context);
        // Counted even when no callback was given.
        ++state().eventsDelivered;
      }
      lock.lock();
      // Back to the top, because a stop or further events may have come in while the lock was
      // released.
      continue;
    }
    // True means a stop or an event woke the thread before the frame was due, and the due time
    // stays as it was. False means the time has come to make a frame.
    if (c->changed.wait_until(lock, next, [c] { return c->stopping || !c->events.empty(); })) continue;
    const Clock::time_point now = Clock::now();
    next += std::chrono::microseconds(frameIntervalUs(c));
    // Adding to the due time keeps the pace even when a wake-up is a little late. After a long
    // delay the schedule restarts from now instead of making up for lost frames: with 100 ms
    // steps, a frame due at 1000 but handled at 1250 puts the next at 1350, not 1100.
    if (next < now) next = now + std::chrono::microseconds(frameIntervalUs(c));
    // Checked after the schedule has moved on, so held frames are skipped for good and releasing
    // the hold brings no burst.
    if (state().holdFrames.load() != 0) continue;
    ++c->framesMade;
    c->lastFrameAt = now;
    ++state().framesMade;
    c->changed.notify_all();
    // Queued after the frame is counted, so a callback that answers with Altaircam_WaitImageV3
    // finds the frame already there. The next turn of the loop delivers it.
    c->events.push_back(ALTAIRCAM_EVENT_IMAGE);
  }
}

// Ends the pull mode; the caller holds the camera's lock, which is let go while the thread ends.
AltaircamResult stopPulling(AltaircamCamera* c, std::unique_lock<std::mutex>& lock) {
  if (!c->pulling) return ALTAIRCAM_S_OK;
  // A callback that tries to stop its own camera runs on the pull thread, which cannot join
  // itself.
  if (c->pullThread.get_id() == std::this_thread::get_id()) return ALTAIRCAM_E_UNEXPECTED;
  c->stopping = true;
  // Wakes the pull thread out of its wait for the next frame and any caller blocked in
  // Altaircam_WaitImageV3.
  c->changed.notify_all();
  std::thread t = std::move(c->pullThread);
  // The pull thread needs this lock to see the stop and leave its loop, so joining while holding
  // it would never end.
  lock.unlock();
  t.join();
  lock.lock();
  c->pulling = false;
  c->stopping = false;
  // Events queued too late for the pull thread are dropped, so they cannot reach the callback of a
  // later run.
  c->events.clear();
  c->changed.notify_all();
  return ALTAIRCAM_S_OK;
}

// Any code that is not one of the four Bayer patterns is drawn as mono.
int32_t sceneLayout(uint32_t rawFormat) {
  switch (rawFormat) {
    case ALTAIRCAM_RAW_RGGB:
      return SCENE_BAYER_RG;
    case ALTAIRCAM_RAW_BGGR:
      return SCENE_BAYER_BG;
    case ALTAIRCAM_RAW_GRBG:
      return SCENE_BAYER_GR;
    case ALTAIRCAM_RAW_GBRG:
      return SCENE_BAYER_GB;
    default:
      return SCENE_MONO;
  }
}

// The caller holds the camera's lock. Without a running pull mode there is no thread to deliver
// the event, so it is dropped.
void pushEvent(AltaircamCamera* c, uint32_t event) {
  if (!c->pulling) return;
  c->events.push_back(event);
  c->changed.notify_all();
}

}  // namespace

namespace altair {

void destroyCamera(AltaircamCamera* c) {
  {
    // The inner block lets go of the lock before the delete, as the mutex is part of the camera
    // being freed.
    std::unique_lock<std::mutex> lock(c->mutex);
    stopPulling(c, lock);
  }
  sceneDestroy(c->scene);
  delete c;
}

}  // namespace altair

extern "C" {

uint32_t Altaircam_EnumV2(AltaircamDeviceV2 list[ALTAIRCAM_MAX]) {
  journal("Altaircam_EnumV2");
  AltaircamResult ignored;
  // An injected failure and a null list both look like "no cameras", since the function has no
  // other way to report them.
  if (injected("Altaircam_EnumV2", &ignored) || list == nullptr) return 0;
  std::lock_guard<std::mutex> lock(state().mutex);
  const size_t count = std::min<size_t>(state().cameras.size(), ALTAIRCAM_MAX);
  for (size_t i = 0; i < count; ++i) {
    const altair::CameraEntry& e = state().cameras[i];
    AltaircamDeviceV2& d = list[i];
    // wcsncpy writes no terminator for a text of exactly 63 characters, so the record is zeroed
    // first.
    std::memset(&d, 0, sizeof d);
    std::wcsncpy(d.displayName, e.displayName.c_str(), 63);
    std::wcsncpy(d.id, e.id.c_str(), 63);
    // The pointer outlives a later replacement of the list, because interned models are never
    // freed.
    d.model = e.model;
  }
  return static_cast<uint32_t>(count);
}

HAltaircam Altaircam_OpenByIndex(uint32_t index) {
  journal("Altaircam_OpenByIndex", {index});
  AltaircamResult ignored;
  if (injected("Altaircam_OpenByIndex", &ignored)) return nullptr;
  AltaircamCamera* c = nullptr;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (index >= state().cameras.size()) return nullptr;
    for (AltaircamCamera* o : state().open) {
      if (o->index == index) return nullptr;  // a camera opens once
    }
    c = new AltaircamCamera;
    c->index = index;
    // The camera keeps its own copy of the entry, so replacing the list does not change the limits
    // of one that is already open.
    c->entry = state().cameras[index];
  }
  const AltairControlCamera& cfg = c->entry.config;
  SceneConfig scene = sceneDefaultConfig(kSceneSeed, cfg.maxWidth, cfg.maxHeight);
  scene.driftXPerFrame = 0.05;
  scene.driftYPerFrame = -0.03;
  scene.noiseLevel = 1.5;
  // Built outside the State's lock. Until the camera joins the open list below no other call can
  // find it, so its fields are set without locking.
  c->scene = sceneCreate(&scene);
  if (c->scene == nullptr) {
    delete c;
    return nullptr;
  }
  c->roiWidth = static_cast<uint32_t>(cfg.maxWidth);
  c->roiHeight = static_cast<uint32_t>(cfg.maxHeight);
  // A configured exposure is brought into range, 50 us becoming 100; 0 selects the 10 ms default.
  c->exposureUs = cfg.exposureUs != 0
                      ? std::min(std::max(cfg.exposureUs, kExposureMinUs), longestExposureUs(c))
                      : kExposureDefaultUs;
  c->gain = kGainDefault;
  std::lock_guard<std::mutex> lock(state().mutex);
  state().open.push_back(c);
  return c;
}

void Altaircam_Close(HAltaircam h) {
  journal("Altaircam_Close");
  AltaircamCamera* c = nullptr;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    // An unknown or already closed handle is ignored. Taking the camera off the list first keeps
    // new calls from finding it while it is being destroyed.
    auto it = std::find(state().open.begin(), state().open.end(), h);
    if (it == state().open.end()) return;
    c = *it;
    state().open.erase(it);
  }
  // Runs without the State's lock, because it waits for the pull thread and a callback still
  // running there may need that lock.
  altair::destroyCamera(c);
}

AltaircamResult Altaircam_get_Resolution(HAltaircam h, uint32_t index, int32_t* width, int32_t* height) {
  // ALTAIR_ENTER declares c and lock for the rest of the body and holds the camera's lock until
  // the function returns, unless the body releases it.
  ALTAIR_ENTER("Altaircam_get_Resolution", h, index);
  if (width == nullptr || height == nullptr) return ALTAIRCAM_E_POINTER;
  if (index >= c->entry.model->resolutionCount) return ALTAIRCAM_E_INVALIDARG;
  *width = static_cast<int32_t>(c->entry.model->resolution[index].width);
  *height = static_cast<int32_t>(c->entry.model->resolution[index].height);
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_Option(HAltaircam h, uint32_t option, int32_t value) {
  journal("Altaircam_put_Option", {option, value});
  AltaircamResult result = 0;
  // Written out instead of using ALTAIR_ENTER, because a failure here can also be tied to the
  // option number.
  if (injectedOption(option, &result)) return result;
  AltaircamCamera* c = camera(h);
  if (c == nullptr) return ALTAIRCAM_E_INVALIDARG;
  std::lock_guard<std::mutex> lock(c->mutex);
  // Applies to every option and comes before the option is looked at, so an unknown option with
  // value 2 gives the invalid-argument code, not the not-implemented one.
  if (value != 0 && value != 1) return ALTAIRCAM_E_INVALIDARG;
  switch (option) {
    case ALTAIRCAM_OPTION_RAW:
      if (c->pulling) return ALTAIRCAM_E_UNEXPECTED;  // the output format is fixed while pulling
      c->raw = value;
      return ALTAIRCAM_S_OK;
    case ALTAIRCAM_OPTION_BITDEPTH:
      // An 8-bit camera has no deeper samples to switch to, but still accepts 0.
      if (value == 1 && c->entry.config.maxBitDepth <= 8) return ALTAIRCAM_E_NOTIMPL;
      c->fullDepth = value;
      return ALTAIRCAM_S_OK;
    case ALTAIRCAM_OPTION_FAN:
      if ((c->entry.config.flags & ALTAIRCAM_FLAG_FAN) == 0) return ALTAIRCAM_E_NOTIMPL;
      c->fan = value;
      return ALTAIRCAM_S_OK;
    default:
      return ALTAIRCAM_E_NOTIMPL;
  }
}

AltaircamResult Altaircam_get_Option(HAltaircam h, uint32_t option, int32_t* value) {
  ALTAIR_ENTER("Altaircam_get_Option", h, option);
  if (value == nullptr) return ALTAIRCAM_E_POINTER;
  switch (option) {
    case ALTAIRCAM_OPTION_RAW:
      *value = c->raw;
      return ALTAIRCAM_S_OK;
    case ALTAIRCAM_OPTION_BITDEPTH:
      *value = c->fullDepth;
      return ALTAIRCAM_S_OK;
    case ALTAIRCAM_OPTION_FAN:
      if ((c->entry.config.flags & ALTAIRCAM_FLAG_FAN) == 0) return ALTAIRCAM_E_NOTIMPL;
      *value = c->fan;
      return ALTAIRCAM_S_OK;
    default:
      return ALTAIRCAM_E_NOTIMPL;
  }
}

AltaircamResult Altaircam_put_AutoExpoEnable(HAltaircam h, int32_t enable) {
  ALTAIR_ENTER("Altaircam_put_AutoExpoEnable", h, enable);
  c->autoExposure = enable != 0 ? 1 : 0;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_AutoExpoEnable(HAltaircam h, int32_t* enable) {
  ALTAIR_ENTER("Altaircam_get_AutoExpoEnable", h);
  if (enable == nullptr) return ALTAIRCAM_E_POINTER;
  *enable = c->autoExposure;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_Roi(HAltaircam h, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  ALTAIR_ENTER("Altaircam_put_Roi", h, x, y, width, height);
  const uint64_t maxW = static_cast<uint64_t>(c->entry.config.maxWidth);
  const uint64_t maxH = static_cast<uint64_t>(c->entry.config.maxHeight);
  // Zero for both sizes selects the whole sensor and ignores x and y; a single zero is refused
  // below.
  if (width == 0 && height == 0) {
    c->roiX = c->roiY = 0;
    c->roiWidth = static_cast<uint32_t>(maxW);
    c->roiHeight = static_cast<uint32_t>(maxH);
    return ALTAIRCAM_S_OK;
  }
  // The sums are made in 64 bits: x = 4294967295 with width 2 would wrap to 1 in 32 bits and pass.
  // A refused region leaves the old one in force.
  if (width == 0 || height == 0 || uint64_t{x} + width > maxW || uint64_t{y} + height > maxH) {
    return ALTAIRCAM_E_INVALIDARG;
  }
  c->roiX = x;
  c->roiY = y;
  c->roiWidth = width;
  c->roiHeight = height;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_Roi(HAltaircam h, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) {
  ALTAIR_ENTER("Altaircam_get_Roi", h);
  if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) return ALTAIRCAM_E_POINTER;
  *x = c->roiX;
  *y = c->roiY;
  *width = c->roiWidth;
  *height = c->roiHeight;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_Mode(HAltaircam h, int32_t bin) {
  ALTAIR_ENTER("Altaircam_put_Mode", h, bin);
  if (bin != 0 && bin != 1) return ALTAIRCAM_E_INVALIDARG;
  c->bin = bin;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_Mode(HAltaircam h, int32_t* bin) {
  ALTAIR_ENTER("Altaircam_get_Mode", h);
  if (bin == nullptr) return ALTAIRCAM_E_POINTER;
  *bin = c->bin;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_StartPullModeWithCallback(HAltaircam h, AltaircamEventCallback callback,
                                                    void* context) {
  ALTAIR_ENTER("Altaircam_StartPullModeWithCallback", h);
  if (c->pulling) return ALTAIRCAM_E_UNEXPECTED;
  c->callback = callback;
  c->context = context;
  c->framesMade = 0;
  c->framesTaken = 0;
  // Frame numbers restart at 1 with each pull mode while the scene moves on from where it was. If
  // 40 scene frames have gone by, frame 1 of this run is scene frame 41.
  c->sceneBase = sceneFrameCount(c->scene);
  c->events.clear();
  c->started = Clock::now();
  c->lastFrameAt = c->started;
  c->stopping = false;
  // Set, like the counters above, before the thread exists, so that neither the thread nor a
  // waiting call meets values from the previous run.
  c->pulling = true;
  c->pullThread = std::thread(pullLoop, c);
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_WaitImageV3(HAltaircam h, uint32_t timeoutMs, void* data, int32_t still,
                                      int32_t bits, int32_t rowPitch, AltaircamFrameInfoV3* info) {
  ALTAIR_ENTER("Altaircam_WaitImageV3", h, timeoutMs, still, bits, rowPitch);
  if (data == nullptr) return ALTAIRCAM_E_POINTER;
  if (still != 0) return ALTAIRCAM_E_NOTIMPL;  // no still-image resolution here
  if (!c->pulling) return ALTAIRCAM_E_UNEXPECTED;

  SceneFormat format{};
  // In raw mode the bits argument has no effect; the sample size follows the bit-depth option. A
  // 12-bit camera then gives two bytes per sample with 12 significant bits, or one byte with 8.
  if (c->raw != 0) {
    format.layout = sceneLayout(c->entry.config.rawFormat);
    format.bytesPerSample = c->fullDepth != 0 ? 2 : 1;
    format.significantBits = c->fullDepth != 0 ? c->entry.config.maxBitDepth : 8;
  } else if (bits == 8) {
    format.layout = SCENE_MONO;
    format.bytesPerSample = 1;
    format.significantBits = 8;
  } else {
    return ALTAIRCAM_E_NOTIMPL;  // only raw samples and 8-bit grey are simulated
  }
  // The region is read before the wait, so a new region set by another thread meanwhile does not
  // change how many bytes go into the caller's buffer.
  SceneRegion region{static_cast<int32_t>(c->roiX), static_cast<int32_t>(c->roiY),
                     static_cast<int32_t>(c->roiWidth), static_cast<int32_t>(c->roiHeight), 1};
  const int32_t cut = state().cutRows.load();
  if (cut > 0 && cut < region.height) region.height = cut;  // an incomplete frame
  const int64_t packedPitch = int64_t{region.width} * format.bytesPerSample;
  // Only tightly packed rows are written; 0 stands for that too. For 1920 pixels of two bytes
  // each, the accepted values are 0 and 3840.
  if (rowPitch != 0 && rowPitch != packedPitch) return ALTAIRCAM_E_INVALIDARG;

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // A frame made before the call satisfies the wait at once, so a time-out of 0 works as a poll.
  const bool arrived = c->changed.wait_until(
      lock, deadline, [c] { return c->framesMade > c->framesTaken || !c->pulling || c->stopping; });
  // Has to be tested before the time-out, because a stop also ends the wait with arrived true and
  // would otherwise pass for a frame.
  if (!c->pulling || c->stopping) return ALTAIRCAM_E_UNEXPECTED;
  if (!arrived) return ALTAIRCAM_E_TIMEOUT;

  // Takes the newest frame and drops those missed. With 5 made and 2 taken, this call delivers
  // number 5, and 3 and 4 are never seen; the gap shows in the reported sequence.
  c->framesTaken = c->framesMade;
  const uint64_t sequence = c->framesMade;
  const uint64_t sceneTarget = c->sceneBase + sequence;
  const uint64_t stampUs = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(c->lastFrameAt - c->started).count());
  const uint32_t exposureUs = c->exposureUs;
  // Brightness grows in proportion to exposure and gain, being 1.0 at 10 ms and gain 100: 20 ms at
  // gain 200 gives 2.0 x 2.0 = 4.0.
  format.brightness =
      (static_cast<double>(exposureUs) / kExposureDefaultUs) * (static_cast<double>(c->gain) / 100.0);
  // Everything needed from the camera's guarded fields has been copied by now, so the pull thread
  // can go on making frames during the rendering.
  lock.unlock();

  // The scene is only ever touched from the caller's thread, so it renders without the lock.
  while (sceneFrameCount(c->scene) < sceneTarget) sceneNextFrame(c->scene);
  // Computed from the region after any cut, so the caller's buffer must hold at least this many
  // bytes. If rendering fails, the frame still counts as taken.
  const size_t bytes = sceneFrameBytes(&region, &format);
  if (bytes == 0 || sceneRender(c->scene, &region, &format, data, bytes) != SCENE_OK) return ALTAIRCAM_E_FAIL;
  if (info != nullptr) {
    info->width = static_cast<uint32_t>(region.width);
    info->height = static_cast<uint32_t>(region.height);
    info->sequence = static_cast<uint32_t>(sequence);
    info->exposureUs = exposureUs;
    info->timestampUs = stampUs;
  }
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_Stop(HAltaircam h) {
  ALTAIR_ENTER("Altaircam_Stop", h);
  // Succeeds when nothing is running. On return the pull thread has ended, so no callback of that
  // run is still to come.
  return stopPulling(c, lock);
}

AltaircamResult Altaircam_ST4PlusGuide(HAltaircam h, uint32_t direction, uint32_t durationMs) {
  ALTAIR_ENTER("Altaircam_ST4PlusGuide", h, direction, durationMs);
  if ((c->entry.config.flags & ALTAIRCAM_FLAG_ST4) == 0) return ALTAIRCAM_E_NOTIMPL;
  if (direction > ALTAIRCAM_GUIDE_STOP) return ALTAIRCAM_E_INVALIDARG;
  if (direction == ALTAIRCAM_GUIDE_STOP) {
    c->pulseDirection = -1;
    return ALTAIRCAM_S_OK;
  }
  // The pulse runs on the camera: the call returns at once and the camera ends it on time.
  c->pulseDirection = static_cast<int32_t>(direction);
  // A new pulse replaces the one still running. With a duration of 0 it counts as over at once.
  c->pulseEnds = Clock::now() + std::chrono::milliseconds(durationMs);
  lock.unlock();
  sceneGuidePulse(c->scene, static_cast<int32_t>(direction), static_cast<double>(durationMs));
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_Temperature(HAltaircam h, int16_t* tenthsCelsius) {
  ALTAIR_ENTER("Altaircam_get_Temperature", h);
  if (tenthsCelsius == nullptr) return ALTAIRCAM_E_POINTER;
  if ((c->entry.config.flags & ALTAIRCAM_FLAG_GETTEMPERATURE) == 0) return ALTAIRCAM_E_NOTIMPL;
  *tenthsCelsius = c->entry.config.temperatureTenths;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_Temperature(HAltaircam h, int16_t tenthsCelsius) {
  ALTAIR_ENTER("Altaircam_put_Temperature", h, tenthsCelsius);
  if ((c->entry.config.flags & ALTAIRCAM_FLAG_PUTTEMPERATURE) == 0) return ALTAIRCAM_E_NOTIMPL;
  if (tenthsCelsius < kTargetMinTenths || tenthsCelsius > kTargetMaxTenths) return ALTAIRCAM_E_INVALIDARG;
  c->targetTenths = tenthsCelsius;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_PixelSize(HAltaircam h, uint32_t resolution, float* x, float* y) {
  ALTAIR_ENTER("Altaircam_get_PixelSize", h, resolution);
  if (x == nullptr || y == nullptr) return ALTAIRCAM_E_POINTER;
  if (resolution >= c->entry.model->resolutionCount) return ALTAIRCAM_E_INVALIDARG;
  // Scales the pixel size by how much narrower the chosen resolution is: on the default mono
  // camera, resolution 1 gives 1280 / 640 = 2, so 3.75 is reported as 7.5.
  const float factor = static_cast<float>(c->entry.model->resolution[0].width) /
                       static_cast<float>(c->entry.model->resolution[resolution].width);
  *x = c->entry.config.pixelSizeX * factor;
  *y = c->entry.config.pixelSizeY * factor;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_RawFormat(HAltaircam h, uint32_t* code, uint32_t* bits) {
  ALTAIR_ENTER("Altaircam_get_RawFormat", h);
  if (code == nullptr || bits == nullptr) return ALTAIRCAM_E_POINTER;
  *code = c->entry.config.rawFormat;
  *bits = c->fullDepth != 0 ? static_cast<uint32_t>(c->entry.config.maxBitDepth) : 8u;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_ExpoAGain(HAltaircam h, uint16_t* gain) {
  ALTAIR_ENTER("Altaircam_get_ExpoAGain", h);
  if (gain == nullptr) return ALTAIRCAM_E_POINTER;
  *gain = c->gain;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_ExpoAGain(HAltaircam h, uint16_t gain) {
  ALTAIR_ENTER("Altaircam_put_ExpoAGain", h, gain);
  if (gain < kGainMin || gain > kGainMax) return ALTAIRCAM_E_INVALIDARG;
  c->gain = gain;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_ExpoAGainRange(HAltaircam h, uint16_t* minimum, uint16_t* maximum,
                                             uint16_t* deflt) {
  ALTAIR_ENTER("Altaircam_get_ExpoAGainRange", h);
  // Unlike the getters of single values, this one skips null outputs, so a caller can ask for just
  // the limits it needs.
  if (minimum != nullptr) *minimum = kGainMin;
  if (maximum != nullptr) *maximum = kGainMax;
  if (deflt != nullptr) *deflt = kGainDefault;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_ExpoTime(HAltaircam h, uint32_t* microseconds) {
  ALTAIR_ENTER("Altaircam_get_ExpoTime", h);
  if (microseconds == nullptr) return ALTAIRCAM_E_POINTER;
  *microseconds = c->exposureUs;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_ExpoTime(HAltaircam h, uint32_t microseconds) {
  ALTAIR_ENTER("Altaircam_put_ExpoTime", h, microseconds);
  if (microseconds < kExposureMinUs || microseconds > longestExposureUs(c)) return ALTAIRCAM_E_INVALIDARG;
  c->exposureUs = microseconds;
  // The event wakes the pull thread, but the frame already scheduled keeps its time; the new
  // exposure sets the pace from the frame after it.
  pushEvent(c, ALTAIRCAM_EVENT_EXPOSURE);
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_ExpTimeRange(HAltaircam h, uint32_t* minimum, uint32_t* maximum,
                                           uint32_t* deflt) {
  ALTAIR_ENTER("Altaircam_get_ExpTimeRange", h);
  if (minimum != nullptr) *minimum = kExposureMinUs;
  if (maximum != nullptr) *maximum = longestExposureUs(c);
  if (deflt != nullptr) *deflt = kExposureDefaultUs;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_Gamma(HAltaircam h, int32_t* gamma) {
  ALTAIR_ENTER("Altaircam_get_Gamma", h);
  if (gamma == nullptr) return ALTAIRCAM_E_POINTER;
  *gamma = c->gamma;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_Gamma(HAltaircam h, int32_t gamma) {
  ALTAIR_ENTER("Altaircam_put_Gamma", h, gamma);
  if (gamma < kGammaMin || gamma > kGammaMax) return ALTAIRCAM_E_INVALIDARG;
  c->gamma = gamma;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_WhiteBalanceGain(HAltaircam h, int32_t gains[3]) {
  ALTAIR_ENTER("Altaircam_get_WhiteBalanceGain", h);
  if (gains == nullptr) return ALTAIRCAM_E_POINTER;
  if ((c->entry.config.flags & ALTAIRCAM_FLAG_MONO) != 0) return ALTAIRCAM_E_NOTIMPL;
  std::copy(c->whiteBalance, c->whiteBalance + 3, gains);
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_WhiteBalanceGain(HAltaircam h, const int32_t gains[3]) {
  // Tested before ALTAIR_ENTER, which reads the three gains for the journal. The call is still
  // journalled, by name only, and uses up no injected failure.
  if (gains == nullptr) {
    journal("Altaircam_put_WhiteBalanceGain");
    return ALTAIRCAM_E_POINTER;
  }
  ALTAIR_ENTER("Altaircam_put_WhiteBalanceGain", h, gains[0], gains[1], gains[2]);
  if ((c->entry.config.flags & ALTAIRCAM_FLAG_MONO) != 0) return ALTAIRCAM_E_NOTIMPL;
  // All three are checked before the copy, so one bad gain leaves the previous set whole.
  for (int i = 0; i < 3; ++i) {
    if (gains[i] < -kWhiteBalanceLimit || gains[i] > kWhiteBalanceLimit) return ALTAIRCAM_E_INVALIDARG;
  }
  std::copy(gains, gains + 3, c->whiteBalance);
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_Brightness(HAltaircam h, int32_t* brightness) {
  ALTAIR_ENTER("Altaircam_get_Brightness", h);
  if (brightness == nullptr) return ALTAIRCAM_E_POINTER;
  *brightness = c->brightness;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_Brightness(HAltaircam h, int32_t brightness) {
  ALTAIR_ENTER("Altaircam_put_Brightness", h, brightness);
  if (brightness < -kBrightnessLimit || brightness > kBrightnessLimit) return ALTAIRCAM_E_INVALIDARG;
  c->brightness = brightness;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_Speed(HAltaircam h, uint16_t* speed) {
  ALTAIR_ENTER("Altaircam_get_Speed", h);
  if (speed == nullptr) return ALTAIRCAM_E_POINTER;
  *speed = c->speed;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_put_Speed(HAltaircam h, uint16_t speed) {
  ALTAIR_ENTER("Altaircam_put_Speed", h, speed);
  if (speed > c->entry.config.maxSpeed) return ALTAIRCAM_E_INVALIDARG;
  c->speed = speed;
  return ALTAIRCAM_S_OK;
}

AltaircamResult Altaircam_get_MaxSpeed(HAltaircam h) {
  ALTAIR_ENTER("Altaircam_get_MaxSpeed", h);
  // The answer is the return value itself, 2 for the default mono camera; the failures from
  // ALTAIR_ENTER come back the same way.
  return c->entry.config.maxSpeed;
}

AltaircamResult Altaircam_get_MaxBitDepth(HAltaircam h) {
  ALTAIR_ENTER("Altaircam_get_MaxBitDepth", h);
  // Between 8 and 16, as setCamerasLocked clamps it, and independent of the bit-depth option now
  // set.
  return c->entry.config.maxBitDepth;
}

}  // extern "C"
