// Test controls of the Altair stand-in and its process-wide state, with the default camera list.
#include <algorithm>
#include <cstring>

#include "altair_internal.h"

namespace altair {

namespace {

// Creates the one State that the simulated cameras run on and lets tests steer it from outside. A
// camera list passes through setCamerasLocked, which clamps its entries, derives a model for each
// and interns it, so that enumerating and opening can rely on usable sizes. The control functions
// then change or read that State: lists, failures and journal under its mutex, the plain switches
// and counters as atomics. Where an open camera is touched as well, the State's mutex is taken
// before the camera's own.
const AltairControlCamera kDefaultCameras[] = {
    {L"Altair AS1280M", L"sim-as1280m-0001", ALTAIRCAM_FLAG_MONO | ALTAIRCAM_FLAG_ST4, 1280, 960, 3.75f,
     3.75f, ALTAIRCAM_RAW_MONO, 12, 2, 0, 0, 0},
    {L"Altair AS1920C", L"sim-as1920c-0002",
     ALTAIRCAM_FLAG_USB30 | ALTAIRCAM_FLAG_ST4 | ALTAIRCAM_FLAG_GETTEMPERATURE |
         ALTAIRCAM_FLAG_PUTTEMPERATURE | ALTAIRCAM_FLAG_FAN,
     1920, 1080, 2.9f, 2.9f, ALTAIRCAM_RAW_RGGB, 12, 3, 185, 0, 0},
};
constexpr int32_t kDefaultCount = static_cast<int32_t>(sizeof kDefaultCameras / sizeof kDefaultCameras[0]);

// Leaves out the name, which internModel compares itself. The counts are compared before the loop,
// so one count bounds both resolution arrays.
bool sameModel(const AltaircamModelV2& a, const AltaircamModelV2& b) {
  if (a.flag != b.flag || a.maxSpeed != b.maxSpeed || a.pixelSizeX != b.pixelSizeX ||
      a.pixelSizeY != b.pixelSizeY || a.resolutionCount != b.resolutionCount) {
    return false;
  }
  for (uint32_t i = 0; i < a.resolutionCount; ++i) {
    if (a.resolution[i].width != b.resolution[i].width || a.resolution[i].height != b.resolution[i].height) {
      return false;
    }
  }
  return true;
}

// Device records handed out earlier keep their model pointers, so models are never freed; equal
// ones are shared, which keeps the store small however often tests replace the list.
const AltaircamModelV2* internModel(State& s, const std::wstring& name, const AltaircamModelV2& model) {
  for (auto& stored : s.models) {
    if (stored.first == name && sameModel(stored.second, model)) return &stored.second;
  }
  s.models.emplace_back(name, model);
  auto& stored = s.models.back();
  // The name can be set only after storing: it has to point at the deque's own string, which stays
  // in place when more models are appended.
  stored.second.name = stored.first.c_str();
  return &stored.second;
}

std::wstring limited(const wchar_t* text) {
  std::wstring s = text != nullptr ? text : L"";
  if (s.size() > 63) s.resize(63);
  return s;
}

}  // namespace

State& state() {
  static State* made = [] {
    State* s = new State;
    // No lock is needed, as nobody else can reach the new State yet. It is passed as an argument
    // because calling state() in here would re-enter its own initialisation.
    setCamerasLocked(*s, kDefaultCameras, kDefaultCount);
    return s;
  }();
  return *made;
}

void setCamerasLocked(State& s, const AltairControlCamera* cameras, int32_t count) {
  s.cameras.clear();
  // A negative count leaves an empty list.
  const int32_t kept = std::max<int32_t>(0, std::min<int32_t>(count, ALTAIRCAM_MAX));
  for (int32_t i = 0; i < kept; ++i) {
    CameraEntry e;
    e.config = cameras[i];
    e.displayName = limited(cameras[i].displayName);
    e.id = limited(cameras[i].id);
    // At least 2, so that the halved resolution below is never 0: Altaircam_get_PixelSize divides
    // by its width.
    e.config.maxWidth = std::max<int32_t>(e.config.maxWidth, 2);
    e.config.maxHeight = std::max<int32_t>(e.config.maxHeight, 2);
    e.config.maxBitDepth = std::min<int32_t>(std::max<int32_t>(e.config.maxBitDepth, 8), 16);
    // A negative speed would become a huge unsigned one in the model.
    e.config.maxSpeed = std::max<int32_t>(e.config.maxSpeed, 0);
    AltaircamModelV2 model{};
    model.flag = e.config.flags;
    model.maxSpeed = static_cast<uint32_t>(e.config.maxSpeed);
    model.pixelSizeX = e.config.pixelSizeX;
    model.pixelSizeY = e.config.pixelSizeY;
    model.resolutionCount = 2;  // the full sensor and its 2x2 binned read-out
    model.resolution[0] = {static_cast<uint32_t>(e.config.maxWidth),
                           static_cast<uint32_t>(e.config.maxHeight)};
    model.resolution[1] = {model.resolution[0].width / 2, model.resolution[0].height / 2};
    e.model = internModel(s, e.displayName, model);
    s.cameras.push_back(std::move(e));
  }
  // The entries' own strings are the ones the control's text pointers now name.
  for (CameraEntry& e : s.cameras) {
    // Done only once the list is complete: a growing vector moves its entries, and the characters
    // of a short string can move with them.
    e.config.displayName = e.displayName.c_str();
    e.config.id = e.id.c_str();
  }
}

}  // namespace altair

using altair::state;

extern "C" {

void altairControlReset(void) {
  std::vector<AltaircamCamera*> open;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    // The cameras leave the open list under the lock but are destroyed after it. Destroying one
    // joins its pull thread, whose callback may be inside an SDK call that waits for this same
    // mutex.
    open.swap(state().open);
    altair::setCamerasLocked(state(), altair::kDefaultCameras, altair::kDefaultCount);
    state().failures.clear();
    state().optionFailures.clear();
    state().journal.clear();
  }
  for (AltaircamCamera* c : open) altair::destroyCamera(c);
  // The counters go back to zero after the pull threads have ended, so frames and events from the
  // closing do not show up in the fresh counts.
  state().frameIntervalMs = 0;
  state().holdFrames = 0;
  state().cutRows = 0;
  state().framesMade = 0;
  state().eventsDelivered = 0;
}

// Gives the full count even when room is smaller or cameras is null, so a first call with no array
// tells the size to provide.
int32_t altairControlDefaultCameras(AltairControlCamera* cameras, int32_t room) {
  const int32_t n = std::min<int32_t>(std::max<int32_t>(room, 0), altair::kDefaultCount);
  for (int32_t i = 0; i < n && cameras != nullptr; ++i) cameras[i] = altair::kDefaultCameras[i];
  return altair::kDefaultCount;
}

// A null array empties the list whatever the count.
void altairControlSetCameras(const AltairControlCamera* cameras, int32_t count) {
  std::lock_guard<std::mutex> lock(state().mutex);
  altair::setCamerasLocked(state(), cameras, cameras != nullptr ? count : 0);
}

void altairControlFailCall(const char* function, AltaircamResult result, int32_t times) {
  if (function == nullptr) return;
  std::lock_guard<std::mutex> lock(state().mutex);
  // Replaces an earlier failure of the same function, count included; with times 0 the entry has
  // no effect.
  state().failures[function] = {result, times};
}

void altairControlFailOption(int32_t option, AltaircamResult result, int32_t times) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().optionFailures[option] = {result, times};
}

void altairControlClearFailures(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().failures.clear();
  state().optionFailures.clear();
}

void altairControlSetFrameIntervalMs(uint32_t intervalMs) {
  state().frameIntervalMs = intervalMs;
}

void altairControlHoldFrames(int32_t hold) {
  state().holdFrames = hold != 0 ? 1 : 0;
}

void altairControlCutFrames(int32_t rows) {
  state().cutRows = rows > 0 ? rows : 0;
}

void altairControlSendEvent(uint32_t event) {
  // State mutex first, then the camera's. Code that holds a camera's lock must not take the
  // State's, or the two could deadlock.
  std::lock_guard<std::mutex> lock(state().mutex);
  if (state().open.empty()) return;
  AltaircamCamera* c = state().open.back();
  std::lock_guard<std::mutex> cameraLock(c->mutex);
  if (!c->pulling) return;
  c->events.push_back(event);
  c->changed.notify_all();
}

HAltaircam altairControlOpenCamera(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().open.empty() ? nullptr : state().open.back();
}

uint64_t altairControlFramesMade(void) {
  return state().framesMade.load();
}

uint64_t altairControlEventsDelivered(void) {
  return state().eventsDelivered.load();
}

int32_t altairControlPulseDirection(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (state().open.empty()) return -1;
  AltaircamCamera* c = state().open.back();
  std::lock_guard<std::mutex> cameraLock(c->mutex);
  // Nothing clears a pulse that has run out; it counts as over once the clock reaches its end.
  if (c->pulseDirection < 0 || altair::Clock::now() >= c->pulseEnds) return -1;
  return c->pulseDirection;
}

int32_t altairControlJournalSize(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return static_cast<int32_t>(state().journal.size());
}

int32_t altairControlJournalEntry(int32_t index, char* text, int32_t room) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (index < 0 || static_cast<size_t>(index) >= state().journal.size()) {
    if (text != nullptr && room > 0) text[0] = '\0';
    return -1;
  }
  const std::string& entry = state().journal[static_cast<size_t>(index)];
  if (text != nullptr && room > 0) {
    // One byte is kept for the terminator: with room 5, "Altaircam_Stop" is stored as "Alta" and
    // 14 is returned, which tells the caller that the text was cut.
    const size_t n = std::min(entry.size(), static_cast<size_t>(room) - 1);
    std::memcpy(text, entry.data(), n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(entry.size());
}

void altairControlClearJournal(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().journal.clear();
}

}  // extern "C"
