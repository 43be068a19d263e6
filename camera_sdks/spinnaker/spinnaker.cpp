// The Spinnaker stand-in: simulated cameras behind the system, camera list, node maps and images.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Spinnaker.h"
#include "scene_renderer.h"
#include "spinnaker_control.h"

using namespace Spinnaker;
using namespace Spinnaker::GenApi;

namespace {

using Clock = std::chrono::steady_clock;

// The journal of calls, and the failures injected into them.
std::deque<std::string> journalEntries;
// Upper bound on the entries kept. Once it is passed, each new entry pushes out the oldest, so
// index 0 of the journal no longer means the first call since the last clear.
constexpr size_t kJournalLimit = 200000;

// One injected failure. It is matched against the start of a journal entry, so call may be as wide
// as "IInteger::SetValue" or as narrow as "IInteger::SetValue Gain=". skip counts the matching
// calls still let through, and count the ones still to fail: below 0 means without end, 0 means
// used up.
struct Failure {
  std::string call;
  std::string message;
  int32_t line;
  int32_t skip;
  int32_t count;
};
// Searched in order of injection, and the first one whose text matches decides alone. This matters
// when two injections overlap, such as "Camera::" and "Camera::Init".
std::vector<Failure> failures;

// Records without any chance of an injected failure. enter() adds that chance, so code that must
// not throw calls this one directly.
void journal(const std::string& entry) {
  journalEntries.push_back(entry);
  if (journalEntries.size() > kJournalLimit) journalEntries.pop_front();
}

// The common way out for simulated errors. function is the name the caller reads back through
// GetFunctionName, and line is a line of this source unless an injected failure supplies its own.
[[noreturn]] void raise(int line, const std::string& function, const std::string& message, int error) {
  throw Spinnaker::Exception(line, function.c_str(), message.c_str(), error);
}

// Journals the call and raises the failure injected into it, if any.
void enter(const std::string& entry) {
  // Recorded before any failure is looked up, so a call that then throws still shows in the
  // journal.
  journal(entry);
  for (Failure& failure : failures) {
    // A prefix comparison: "IInteger::SetValue Width" matches the entry "IInteger::SetValue
    // Width=640", and also one for a node whose name merely begins with Width.
    if (entry.compare(0, failure.call.size(), failure.call) != 0) continue;
    // With skip 2 and count 1, the first two matching calls lower skip and pass, the third throws
    // and brings count to 0, and the fourth passes again.
    if (failure.skip > 0) {
      --failure.skip;
      return;
    }
    if (failure.count == 0) return;
    // A negative count is never lowered, which is what makes it last until the failure is replaced
    // or cleared.
    if (failure.count > 0) --failure.count;
    // The function name is the entry up to its first blank: "IInteger::SetValue Width=640" reports
    // "IInteger::SetValue". An entry with no blank, such as "System::GetInstance", is reported
    // whole.
    raise(failure.line, entry.substr(0, entry.find(' ')), failure.message, SPINNAKER_ERR_ERROR);
  }
}

// Text for journal entries and messages only, rounded to six significant digits: 10000 stays
// "10000" while 30000000 becomes "3e+07". A test that compares entries or injects a failure by
// value has to use this spelling; the node itself keeps the full value.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Declared early because nodes point to their camera while the camera's maps own the nodes.
// NodeBase::GetAccessMode needs the full type and is therefore defined after it.
struct CameraSim;

// What every node kind shares: its camera, map, name and access mode.
template <class I>
class NodeBase : public I {
 public:
  // The camera is kept as a plain pointer. The nodes live in that camera's maps, so they do not
  // outlive it.
  NodeBase(CameraSim* camera, int map, const std::string& name) : camera_(camera), map_(map), name_(name) {}
  gcstring GetName() const override { return name_; }
  EInterfaceType GetPrincipalInterfaceType() const override { return I::kInterface; }
  // Worked out anew on each call, as the answer changes when the camera starts or stops streaming.
  EAccessMode GetAccessMode() const override;

  // The mode the node has by nature. It is kept apart from fixed, so lifting a test's override
  // brings it back.
  EAccessMode own = RW;
  int fixed = -1;  // an access mode set by the test controls, or -1

 protected:
  // Asks the virtual GetAccessMode rather than own, so a test's override and the streaming lock
  // both count. Callers run enter() first, so an injected failure comes before the access error.
  void mustRead(const char* function, int line) const {
    if (!IsReadable(GetAccessMode())) {
      raise(line, function, "AccessException: node '" + name_ + "' is not readable",
            SPINNAKER_ERR_ACCESS_DENIED);
    }
  }
  // This is also what refuses a change of Width or PixelFormat during acquisition: the node then
  // reports RO, and the write ends in SPINNAKER_ERR_ACCESS_DENIED.
  void mustWrite(const char* function, int line) const {
    if (!IsWritable(GetAccessMode())) {
      raise(line, function, "AccessException: node '" + name_ + "' is not writable",
            SPINNAKER_ERR_ACCESS_DENIED);
    }
  }

  CameraSim* camera_;
  int map_;
  std::string name_;
};

class IntegerNode;
class FloatNode;
class EnumerationNode;

// One map of nodes by name, with two ways in. GetNode is the SDK call, journaled and open to
// injected failures; find is the silent one for the simulation and the test controls, so their
// look-ups neither fill the journal nor use up a failure's skip count.
struct NodeMapSim : INodeMap {
  INode* GetNode(const gcstring& name) const override {
    enter(std::string("INodeMap::GetNode ") + name.c_str());
    auto found = nodes.find(name.c_str());
    return found == nodes.end() ? nullptr : found->second.get();
  }
  INode* find(const std::string& name) const {
    auto found = nodes.find(name);
    return found == nodes.end() ? nullptr : found->second.get();
  }
  // The map owns its nodes, and their addresses stay the same while others are added. Pointers
  // handed out by GetNode end when the node is erased or replaced by one of another kind.
  std::map<std::string, std::unique_ptr<INode>> nodes;
};

class ImageSim;

// A simulated camera. Nothing runs in the background: images become due by the clock and are
// counted in advance() when GetNextImage asks, and pixels are drawn only for an image really
// fetched. It has to be held by a shared_ptr, since each image takes a share through
// shared_from_this.
struct CameraSim : Camera, std::enable_shared_from_this<CameraSim> {
  CameraSim(int32_t index, const std::string& model, int32_t width, int32_t height,
            const std::string& filter);
  ~CameraSim() override { sceneDestroy(scene); }

  void Init() override {
    enter("Camera::Init cam=" + std::to_string(index));
    initialised = true;
  }
  // Ends streaming as well, without asking for EndAcquisition first. The scene and the image count
  // stay, so image numbers go on after the next Init.
  void DeInit() override {
    enter("Camera::DeInit cam=" + std::to_string(index));
    streaming = false;
    initialised = false;
  }
  bool IsInitialized() override { return initialised; }
  // Not journaled, but it raises SPINNAKER_ERR_NOT_INITIALIZED before Init and after DeInit. The
  // device and stream maps below have no such condition, so a camera can be identified before it
  // is initialised.
  INodeMap& GetNodeMap() const override {
    if (!initialised)
      raise(__LINE__, "Camera::GetNodeMap", "Camera is not initialized", SPINNAKER_ERR_NOT_INITIALIZED);
    return maps[SPIN_MAP_CAMERA];
  }
  INodeMap& GetTLDeviceNodeMap() const override { return maps[SPIN_MAP_DEVICE]; }
  INodeMap& GetTLStreamNodeMap() const override { return maps[SPIN_MAP_STREAM]; }
  void BeginAcquisition() override;
  void EndAcquisition() override;
  bool IsStreaming() const override { return streaming; }
  ImagePtr GetNextImage(uint64_t timeoutMs, uint64_t streamIndex) override;

  // Helpers of the simulation.
  IntegerNode* integer(int map, const std::string& name) const;
  FloatNode* floating(int map, const std::string& name) const;
  EnumerationNode* enumeration(int map, const std::string& name) const;
  int64_t integerValue(const std::string& name, int64_t fallback) const;
  std::string enumText(int map, const std::string& name) const;
  int64_t integerMax(const std::string& name, int64_t own) const;
  void integerWritten(const std::string& name);
  double framePeriodMs() const;
  void advance(Clock::time_point now);
  void render(ImageSim& image);

  int32_t index;
  std::string model;
  int32_t sensorWidth;
  int32_t sensorHeight;
  std::string filter;
  // Indexed by the SPIN_MAP_* numbers. mutable because the const getters of the Camera interface
  // hand out a changeable map.
  mutable NodeMapSim maps[3];
  bool initialised = false;
  bool streaming = false;
  SceneState* scene = nullptr;
  double driftX = 0.15;
  double driftY = 0.1;
  // When the next image completes. BeginAcquisition sets it and advance() moves it on; it means
  // something only while streaming.
  Clock::time_point nextDue;
  // Images completed and not yet fetched. Only their number is kept: the oldest of them is always
  // image completed - queued.
  int64_t queued = 0;
  uint64_t completed = 0;  // images the camera has taken since it was made
  uint64_t sceneBase = 0;  // images taken before the scene was made
  // Images handed out and still alive, counted by the constructor and destructor of ImageSim. It
  // does not reduce the number of stream buffers in advance().
  int32_t outstanding = 0;
};

// Which writable nodes turn read-only during acquisition: the whole stream map, none of the device
// map, and on the camera only the features listed. ExposureTime and Gain are not among them, so
// they can be changed while images arrive.
bool lockedWhileStreaming(int map, const std::string& name) {
  static const char* const camera[] = {"Width",           "Height",      "OffsetX",
                                       "OffsetY",         "PixelFormat", "BinningHorizontal",
                                       "BinningVertical", "AdcBitDepth", "VideoMode"};
  if (map == SPIN_MAP_STREAM) return true;
  if (map != SPIN_MAP_CAMERA) return false;
  for (const char* locked : camera) {
    if (name == locked) return true;
  }
  return false;
}

template <class I>
EAccessMode NodeBase<I>::GetAccessMode() const {
  // The order matters: an override from the test controls wins over the streaming lock too, so a
  // test can make Width writable in the middle of an acquisition. The lock touches RW nodes only;
  // any other mode passes unchanged.
  if (fixed >= 0) return static_cast<EAccessMode>(fixed);
  if (own == RW && camera_->streaming && lockedWhileStreaming(map_, name_)) return RO;
  return own;
}

class IntegerNode : public NodeBase<IInteger> {
 public:
  using NodeBase::NodeBase;
  int64_t GetValue(bool, bool) override {
    enter("IInteger::GetValue " + name_);
    mustRead("IInteger::GetValue", __LINE__);
    return value;
  }
  // Checks in turn the access mode, the range and the step, and stores nothing unless all three
  // pass. The verify argument is ignored, so passing false does not skip them.
  void SetValue(int64_t requested, bool) override {
    enter("IInteger::SetValue " + name_ + "=" + std::to_string(requested));
    mustWrite("IInteger::SetValue", __LINE__);
    // The upper limit comes from the camera, because the region's nodes limit each other. With
    // WidthMax 1920 and OffsetX 400, Width may go up to 1520 although its own max is 1920.
    const int64_t maximum = camera_->integerMax(name_, max);
    if (requested < min || requested > maximum) {
      raise(__LINE__, "IInteger::SetValue",
            "OutOfRangeException: " + std::to_string(requested) + " outside " + std::to_string(min) + ".." +
                std::to_string(maximum) + " of '" + name_ + "'",
            SPINNAKER_ERR_OUT_OF_RANGE);
    }
    // Steps count from the minimum, not from zero. For Width with minimum 16 and step 4, 640
    // passes (624 divides by 4) and 642 does not (626 leaves 2).
    if (inc > 1 && (requested - min) % inc != 0) {
      raise(__LINE__, "IInteger::SetValue",
            "OutOfRangeException: " + std::to_string(requested) + " is not a step of " + std::to_string(inc) +
                " of '" + name_ + "'",
            SPINNAKER_ERR_OUT_OF_RANGE);
    }
    // Stored before the camera is told, since integerWritten reads the new binning factor back out
    // of this node.
    value = requested;
    camera_->integerWritten(name_);
  }
  int64_t GetMin() override {
    enter("IInteger::GetMin " + name_);
    mustRead("IInteger::GetMin", __LINE__);
    return min;
  }
  // Gives the limit SetValue would apply at this moment, so a caller that changes an offset or the
  // binning has to ask again.
  int64_t GetMax() override {
    enter("IInteger::GetMax " + name_);
    mustRead("IInteger::GetMax", __LINE__);
    return camera_->integerMax(name_, max);
  }
  // Neither journaled nor subject to the access mode, unlike the other getters.
  int64_t GetInc() override { return inc; }

  // The simulation and the test controls use these fields directly, past the access, range and
  // step checks above.
  int64_t value = 0;
  int64_t min = 0;
  int64_t max = 0;
  int64_t inc = 1;
};

class FloatNode : public NodeBase<IFloat> {
 public:
  using NodeBase::NodeBase;
  double GetValue(bool, bool) override {
    enter("IFloat::GetValue " + name_);
    mustRead("IFloat::GetValue", __LINE__);
    return *slot();
  }
  void SetValue(double requested, bool) override {
    enter("IFloat::SetValue " + name_ + "=" + number(requested));
    mustWrite("IFloat::SetValue", __LINE__);
    // Written as a negated condition so that NaN, which fails every comparison, is refused as
    // well.
    if (!(requested >= min && requested <= max)) {
      raise(__LINE__, "IFloat::SetValue",
            "OutOfRangeException: " + number(requested) + " outside " + number(min) + ".." + number(max) +
                " of '" + name_ + "'",
            SPINNAKER_ERR_OUT_OF_RANGE);
    }
    *slot() = requested;
  }
  double GetMin() override {
    enter("IFloat::GetMin " + name_);
    mustRead("IFloat::GetMin", __LINE__);
    return min;
  }
  double GetMax() override {
    enter("IFloat::GetMax " + name_);
    mustRead("IFloat::GetMax", __LINE__);
    return max;
  }

  // A value per entry of a selector enumeration (BalanceRatioRaw by BalanceRatioSelector).
  double* slot() {
    // Without a selector the node has the one plain value.
    if (selector.empty()) return &value;
    // The entry is chosen by the selector's current symbol at the time of the call. A symbol with
    // no value yet gets one of 0 here. min and max are shared by all entries.
    return &bySelector[camera_->enumText(SPIN_MAP_CAMERA, selector)];
  }

  double value = 0;
  double min = 0;
  double max = 0;
  std::string selector;
  std::map<std::string, double> bySelector;
};

class BooleanNode : public NodeBase<IBoolean> {
 public:
  using NodeBase::NodeBase;
  bool GetValue(bool, bool) const override {
    enter("IBoolean::GetValue " + name_);
    mustRead("IBoolean::GetValue", __LINE__);
    return value;
  }
  void SetValue(bool requested, bool) override {
    enter("IBoolean::SetValue " + name_ + "=" + (requested ? "1" : "0"));
    mustWrite("IBoolean::SetValue", __LINE__);
    value = requested;
  }
  bool value = false;
};

class StringNode : public NodeBase<IString> {
 public:
  using NodeBase::NodeBase;
  gcstring GetValue(bool, bool) override {
    enter("IString::GetValue " + name_);
    mustRead("IString::GetValue", __LINE__);
    return text;
  }
  std::string text;
};

class EnumEntryNode : public NodeBase<IEnumEntry> {
 public:
  // The symbol serves as the node's name. Entries are read-only by nature, which still counts as
  // available and lets them be chosen.
  EnumEntryNode(CameraSim* camera, int map, const std::string& name, int64_t entryValue)
      : NodeBase(camera, map, name), value(entryValue) {
    own = RO;
  }
  // Asks for an available entry rather than a readable one, so only NI and NA are refused.
  int64_t GetValue() override {
    enter("IEnumEntry::GetValue " + name_);
    if (!IsAvailable(GetAccessMode())) {
      raise(__LINE__, "IEnumEntry::GetValue", "AccessException: entry '" + name_ + "' is not available",
            SPINNAKER_ERR_ACCESS_DENIED);
    }
    return value;
  }
  gcstring GetSymbolic() const override { return name_; }
  EAccessMode GetAccessMode() const override { return fixed >= 0 ? static_cast<EAccessMode>(fixed) : own; }
  int64_t value;
};

// An enumeration holds the value of its current entry, not a position. Removing another entry
// therefore does not change the choice, but removing the chosen one leaves a value that byValue no
// longer finds.
class EnumerationNode : public NodeBase<IEnumeration> {
 public:
  using NodeBase::NodeBase;
  IEnumEntry* GetEntryByName(const gcstring& symbolic) override {
    enter("IEnumeration::GetEntryByName " + name_ + "." + symbolic.c_str());
    return find(symbolic.c_str());
  }
  IEnumEntry* GetCurrentEntry(bool, bool) override {
    enter("IEnumeration::GetCurrentEntry " + name_);
    mustRead("IEnumeration::GetCurrentEntry", __LINE__);
    // nullptr when the chosen entry has been removed, so a caller has to test the result.
    return byValue(current);
  }
  int64_t GetIntValue(bool, bool) override {
    enter("IEnumeration::GetIntValue " + name_);
    mustRead("IEnumeration::GetIntValue", __LINE__);
    return current;
  }
  void SetIntValue(int64_t requested, bool) override {
    // Looked up before the call is journaled, so the entry carries the symbol, as in
    // "IEnumeration::SetIntValue PixelFormat=Mono8". A value without an entry is written as a
    // number. Failures injected for one setting must use the same form.
    EnumEntryNode* entry = byValue(requested);
    enter("IEnumeration::SetIntValue " + name_ + "=" +
          (entry != nullptr ? std::string(entry->GetSymbolic().c_str()) : std::to_string(requested)));
    mustWrite("IEnumeration::SetIntValue", __LINE__);
    // An entry that a test has set to NI or NA is refused in the same way as one that does not
    // exist, with SPINNAKER_ERR_OUT_OF_RANGE.
    if (entry == nullptr || !IsAvailable(entry->GetAccessMode())) {
      raise(__LINE__, "IEnumeration::SetIntValue",
            "OutOfRangeException: no entry of value " + std::to_string(requested) + " in '" + name_ + "'",
            SPINNAKER_ERR_OUT_OF_RANGE);
    }
    current = requested;
  }
  gcstring ToString(bool, bool) override {
    enter("IEnumeration::ToString " + name_);
    mustRead("IEnumeration::ToString", __LINE__);
    EnumEntryNode* entry = byValue(current);
    return entry != nullptr ? entry->GetSymbolic() : gcstring("");
  }

  // The silent look-up behind GetEntryByName, also used by the test controls. Upper and lower case
  // differ.
  EnumEntryNode* find(const std::string& symbolic) const {
    for (const auto& entry : entries) {
      if (symbolic == entry->GetSymbolic().c_str()) return entry.get();
    }
    return nullptr;
  }
  EnumEntryNode* byValue(int64_t wanted) const {
    for (const auto& entry : entries) {
      if (entry->value == wanted) return entry.get();
    }
    return nullptr;
  }
  // The current symbol without journal entry or access check, for the simulation itself. Empty
  // when no entry has the current value.
  std::string currentText() const {
    EnumEntryNode* entry = byValue(current);
    return entry != nullptr ? entry->GetSymbolic().c_str() : "";
  }

  // Owned here. Pointers from GetEntryByName end when their entry is removed or the list is set
  // anew.
  std::vector<std::unique_ptr<EnumEntryNode>> entries;
  int64_t current = 0;
};

// One image handed out: its own copy of the frame; dropping it frees the stream's buffer.
class ImageSim : public Image {
 public:
  // Sharing the camera keeps it alive as long as the image, even after the test controls have
  // cleared the camera list, so the destructor can still reach its counter.
  explicit ImageSim(std::shared_ptr<CameraSim> camera) : camera_(std::move(camera)) {
    ++camera_->outstanding;
  }
  ~ImageSim() override {
    // journal() and not enter(): an injected failure would throw out of a destructor and end the
    // process.
    journal("Image::Release cam=" + std::to_string(camera_->index) + " frame=" + std::to_string(id));
    --camera_->outstanding;
  }
  bool IsIncomplete() const override { return incomplete; }
  ImageStatus GetImageStatus() const override { return status; }
  size_t GetBufferSize() const override { return data.size(); }
  void* GetData() const override { return data.empty() ? nullptr : const_cast<uint8_t*>(data.data()); }
  size_t GetWidth() const override { return width; }
  size_t GetHeight() const override { return height; }
  PixelFormatEnums GetPixelFormat() const override { return format; }
  uint64_t GetFrameID() const override { return id; }

  // Sized by render() and perhaps changed by a script, so its size need not agree with width,
  // height and format.
  std::vector<uint8_t> data;
  bool incomplete = false;
  ImageStatus status = IMAGE_NO_ERROR;
  size_t width = 0;
  size_t height = 0;
  PixelFormatEnums format = UNKNOWN_PIXELFORMAT;
  uint64_t id = 0;

 private:
  std::shared_ptr<CameraSim> camera_;
};

// Changes to one fetched image. A bufferBytes below 0 keeps the natural size.
struct ScriptedImage {
  int32_t incomplete;
  int32_t status;
  int64_t bufferBytes;
};

// Shared with the camera lists and pointers handed out. Clearing this vector takes a camera away
// from the control functions, while a plug-in that still holds it can go on using it.
std::vector<std::shared_ptr<CameraSim>> cameras;
// One queue for all cameras: whichever fetches an image next takes the front entry.
std::deque<ScriptedImage> scriptedImages;
// Milliseconds between images for every camera; 0 means the interval follows exposure and
// read-out.
double fixedIntervalMs = 0;
int32_t systemInstances = 0;
int32_t serialsGiven = 0;  // every camera made has a serial number of its own

// The kind is checked before the cast because a test may have put a node of another kind under
// this name. The two look-ups after this one follow the same rule.
IntegerNode* CameraSim::integer(int map, const std::string& name) const {
  INode* node = maps[map].find(name);
  return node != nullptr && node->GetPrincipalInterfaceType() == intfIInteger
             ? static_cast<IntegerNode*>(node)
             : nullptr;
}

FloatNode* CameraSim::floating(int map, const std::string& name) const {
  INode* node = maps[map].find(name);
  return node != nullptr && node->GetPrincipalInterfaceType() == intfIFloat ? static_cast<FloatNode*>(node)
                                                                            : nullptr;
}

EnumerationNode* CameraSim::enumeration(int map, const std::string& name) const {
  INode* node = maps[map].find(name);
  return node != nullptr && node->GetPrincipalInterfaceType() == intfIEnumeration
             ? static_cast<EnumerationNode*>(node)
             : nullptr;
}

// Reads the stored value silently, whatever the access mode. The fallback keeps the simulation
// working when a test has removed the node.
int64_t CameraSim::integerValue(const std::string& name, int64_t fallback) const {
  IntegerNode* node = integer(SPIN_MAP_CAMERA, name);
  return node != nullptr ? node->value : fallback;
}

std::string CameraSim::enumText(int map, const std::string& name) const {
  EnumerationNode* node = enumeration(map, name);
  return node != nullptr ? node->currentText() : "";
}

// The region's limits follow the sensor maximum at the current binning and each other.
int64_t CameraSim::integerMax(const std::string& name, int64_t own) const {
  // Size and offset share the sensor: offset plus size may not pass WidthMax or HeightMax. A
  // smaller region therefore has to be set before the offset can grow; at full width the largest
  // OffsetX is 0.
  if (name == "Width") return integerValue("WidthMax", own) - integerValue("OffsetX", 0);
  if (name == "Height") return integerValue("HeightMax", own) - integerValue("OffsetY", 0);
  if (name == "OffsetX") return integerValue("WidthMax", own) - integerValue("Width", 0);
  if (name == "OffsetY") return integerValue("HeightMax", own) - integerValue("Height", 0);
  return own;
}

// A binning change rescales the sensor maximum and pulls the region inside it.
void CameraSim::integerWritten(const std::string& name) {
  // Called after every successful integer write through the SDK interface; anything but binning
  // leaves at once.
  const bool horizontal = name == "BinningHorizontal";
  if (!horizontal && name != "BinningVertical") return;
  // Kept at 1 or more because a test can store any value, and it is used as a divisor below.
  const int64_t factor = std::max<int64_t>(1, integerValue(name, 1));
  IntegerNode* maximum = integer(SPIN_MAP_CAMERA, horizontal ? "WidthMax" : "HeightMax");
  IntegerNode* size = integer(SPIN_MAP_CAMERA, horizontal ? "Width" : "Height");
  IntegerNode* offset = integer(SPIN_MAP_CAMERA, horizontal ? "OffsetX" : "OffsetY");
  if (maximum == nullptr) return;
  // Whole-number division: a sensor height of 2048 at binning 3 gives 682. The node's max follows
  // its value, so GetValue and GetMax agree.
  maximum->value = (horizontal ? sensorWidth : sensorHeight) / factor;
  maximum->max = maximum->value;
  if (size != nullptr) {
    size->max = maximum->value;
    // Shrinks the size only when it no longer fits, and rounds down to its step: a maximum of 682
    // with step 4 would give 680. Going back to a lower binning raises the maximum but does not
    // widen the region again.
    if (size->value > maximum->value)
      size->value = maximum->value - maximum->value % std::max<int64_t>(1, size->inc);
    if (offset != nullptr) {
      offset->max = maximum->value;
      // Tested after the size has shrunk. On a 1920 sensor with Width 640 and OffsetX 800, binning
      // 2 gives a maximum of 960; 800 + 640 passes it, so the offset goes back to 0.
      if (offset->value + size->value > maximum->value) offset->value = 0;
    }
  }
}

// The longer of exposure and read-out, in milliseconds; ExposureTime is in microseconds. At 1200
// lines the read-out takes 2 + 14.4 = 16.4 ms, so the default 10000 µs exposure gives 16.4 ms and
// one of 30000 µs gives 30 ms.
double CameraSim::framePeriodMs() const {
  if (fixedIntervalMs > 0) return fixedIntervalMs;
  FloatNode* exposure = floating(SPIN_MAP_CAMERA, "ExposureTime");
  const double exposureMs = exposure != nullptr ? exposure->value / 1000.0 : 10.0;
  const double readoutMs = 2.0 + 0.012 * static_cast<double>(integerValue("Height", 480));
  return std::max(exposureMs, readoutMs);
}

// Completes the images that are due by now; the oldest are overwritten when every buffer is full.
void CameraSim::advance(Clock::time_point now) {
  // Three images can wait unless the stream map is in Manual mode, where StreamBufferCountManual
  // decides, with at least one.
  int64_t buffers = 3;
  if (enumText(SPIN_MAP_STREAM, "StreamBufferCountMode") == "Manual") {
    IntegerNode* count = integer(SPIN_MAP_STREAM, "StreamBufferCountManual");
    if (count != nullptr) buffers = std::max<int64_t>(1, count->value);
  }
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(framePeriodMs()));
  int32_t steps = 0;
  // completed also counts the images overwritten, so their numbers are missing at the receiver.
  // With 3 buffers and 5 images due since the start, queued is 3 and completed 5: the next image
  // fetched is number 2, and 0 and 1 are lost.
  while (nextDue <= now) {
    queued = std::min(queued + 1, buffers);
    ++completed;
    nextDue += period;
    // Limits the catching up after a long pause, and ends the loop when the period is so short
    // that it rounds to zero clock ticks and nextDue would never move. The schedule then restarts
    // from now.
    if (++steps > 100000) {
      nextDue = now + period;
      break;
    }
  }
}

// Starts the image clock. It needs Init first and refuses a second start, in contrast to DeInit,
// which may come at any time.
void CameraSim::BeginAcquisition() {
  enter("Camera::BeginAcquisition cam=" + std::to_string(index));
  if (!initialised)
    raise(__LINE__, "Camera::BeginAcquisition", "Camera is not initialized", SPINNAKER_ERR_NOT_INITIALIZED);
  if (streaming)
    raise(__LINE__, "Camera::BeginAcquisition", "Camera is already streaming", SPINNAKER_ERR_ERROR);
  // The scene is made at the first start and kept over later ones, so the picture goes on where it
  // stopped. Its seed depends on the camera index, which gives each camera a repeatable scene of
  // its own.
  if (scene == nullptr) {
    SceneConfig config = sceneDefaultConfig(1000u + static_cast<uint32_t>(index), sensorWidth, sensorHeight);
    config.driftXPerFrame = driftX;
    config.driftYPerFrame = driftY;
    config.noiseLevel = 1.0;
    scene = sceneCreate(&config);
    // Ties the new scene's frame count to the image numbers. If 40 images were completed before
    // the scene was made, its first frame belongs to image 40.
    sceneBase = completed;
  }
  streaming = true;
  // Images left from an earlier acquisition are dropped. completed stays, so their numbers are not
  // used again.
  queued = 0;
  // The first image is due one full period after the start, not at once.
  nextDue = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double, std::milli>(framePeriodMs()));
}

void CameraSim::EndAcquisition() {
  enter("Camera::EndAcquisition cam=" + std::to_string(index));
  if (!streaming)
    raise(__LINE__, "Camera::EndAcquisition", "Camera is not streaming", SPINNAKER_ERR_NOT_STREAMING);
  // Leaves the waiting images uncounted for: GetNextImage refuses from here on, and the next start
  // sets queued to 0.
  streaming = false;
}

// Fetches the oldest waiting image, or sleeps until one is due or the time-out ends. The pixels
// are drawn here with the settings in force now, so a gain changed after an image completed still
// shows in it.
ImagePtr CameraSim::GetNextImage(uint64_t timeoutMs, uint64_t streamIndex) {
  enter("Camera::GetNextImage cam=" + std::to_string(index) + " timeout=" + std::to_string(timeoutMs) +
        " stream=" + std::to_string(streamIndex));
  if (!streaming)
    raise(__LINE__, "Camera::GetNextImage", "Camera is not streaming", SPINNAKER_ERR_NOT_STREAMING);
  if (streamIndex != 0)
    raise(__LINE__, "Camera::GetNextImage", "No such stream", SPINNAKER_ERR_INVALID_PARAMETER);
  Clock::time_point now = Clock::now();
  // Done before any waiting, so an image already due is returned at once, even with a time-out of
  // 0.
  advance(now);
  // A time-out beyond a day is as good as none for a simulated camera.
  const uint64_t boundedMs = std::min<uint64_t>(timeoutMs, 86400000ull);
  const Clock::time_point deadline = now + std::chrono::milliseconds(boundedMs);
  // Sleeps may end early on some systems: wait until an image has really been taken.
  while (queued == 0) {
    // The coming image cannot arrive in time, so the call sits out its time-out and then raises.
    // Just after a start with a 16.4 ms period, a time-out of 5 ms ends here after 5 ms.
    if (nextDue > deadline) {
      std::this_thread::sleep_until(deadline);
      raise(__LINE__, "Camera::GetNextImage",
            "TimeoutException: no image within " + std::to_string(timeoutMs) + " ms", SPINNAKER_ERR_TIMEOUT);
    }
    std::this_thread::sleep_until(nextDue);
    advance(Clock::now());
  }
  // The oldest image waiting shows the scene as it was when that image was taken.
  const uint64_t taken = completed - static_cast<uint64_t>(queued);
  --queued;
  // Moves the scene up to the image being fetched, passing over the frames of overwritten images,
  // so the drift between two images matches the difference of their numbers. The step limit bounds
  // the time spent after a large gap.
  for (int32_t step = 0; scene != nullptr && sceneBase + sceneFrameCount(scene) <= taken && step < 100000;
       ++step) {
    sceneNextFrame(scene);
  }
  auto image = std::make_shared<ImageSim>(shared_from_this());
  image->id = taken;
  render(*image);
  // Applied after drawing and only to an image that is really fetched; a call that times out uses
  // up no script.
  if (!scriptedImages.empty()) {
    const ScriptedImage script = scriptedImages.front();
    scriptedImages.pop_front();
    image->incomplete = script.incomplete != 0;
    image->status = static_cast<ImageStatus>(script.status);
    // Cuts the data or fills it up with the byte 0x5A, while width, height and format stay as
    // drawn. This is how a test gets a buffer that does not match its image.
    if (script.bufferBytes >= 0) image->data.resize(static_cast<size_t>(script.bufferBytes), 0x5A);
  }
  return image;
}

// Layout of a Bayer pixel format or colour filter name ("BayerGR8", "BayerGR": GR).
int32_t layoutOf(const std::string& name) {
  // Anything that does not start with "Bayer" and two more letters counts as mono, including
  // "None" and "Mono12p". The length test guarantees that substr below finds both letters.
  if (name.compare(0, 5, "Bayer") != 0 || name.size() < 7) return SCENE_MONO;
  const std::string pattern = name.substr(5, 2);
  if (pattern == "RG") return SCENE_BAYER_RG;
  if (pattern == "BG") return SCENE_BAYER_BG;
  if (pattern == "GR") return SCENE_BAYER_GR;
  if (pattern == "GB") return SCENE_BAYER_GB;
  return SCENE_MONO;
}

// The SDK's number for a PixelFormat symbol. A symbol a test has made up gives
// UNKNOWN_PIXELFORMAT, and the image is still delivered.
PixelFormatEnums pixelFormatNamed(const std::string& name) {
  static const struct {
    const char* name;
    PixelFormatEnums format;
  } kFormats[] = {{"Mono8", PixelFormat_Mono8},         {"Mono16", PixelFormat_Mono16},
                  {"Mono12p", PixelFormat_Mono12p},     {"BayerRG8", PixelFormat_BayerRG8},
                  {"BayerRG16", PixelFormat_BayerRG16}, {"BayerGR8", PixelFormat_BayerGR8},
                  {"BayerGR16", PixelFormat_BayerGR16}, {"BayerGB8", PixelFormat_BayerGB8},
                  {"BayerGB16", PixelFormat_BayerGB16}, {"BayerBG8", PixelFormat_BayerBG8},
                  {"BayerBG16", PixelFormat_BayerBG16}};
  for (const auto& known : kFormats) {
    if (name == known.name) return known.format;
  }
  return UNKNOWN_PIXELFORMAT;
}

void CameraSim::render(ImageSim& image) {
  const int32_t binning = static_cast<int32_t>(std::max<int64_t>(1, integerValue("BinningHorizontal", 1)));
  SceneRegion region{static_cast<int32_t>(integerValue("OffsetX", 0)),
                     static_cast<int32_t>(integerValue("OffsetY", 0)),
                     static_cast<int32_t>(integerValue("Width", sensorWidth)),
                     static_cast<int32_t>(integerValue("Height", sensorHeight)), binning};
  const std::string format = enumText(SPIN_MAP_CAMERA, "PixelFormat");
  // Decided by the ending alone: "Mono16" and "BayerRG16" are wide, "Mono12p" is not.
  const bool wide = format.size() > 2 && format.compare(format.size() - 2, 2, "16") == 0;
  const bool known = format == "Mono8" || format == "Mono16" || layoutOf(format) != SCENE_MONO;
  FloatNode* exposure = floating(SPIN_MAP_CAMERA, "ExposureTime");
  FloatNode* gain = floating(SPIN_MAP_CAMERA, "Gain");
  // 1.0 at an exposure of 10000 µs without gain. Gain is in decibels: 20 dB multiplies by 10, and
  // 20000 µs with 6 dB gives about 2 x 2 = 4. The result is capped at 64 below.
  double brightness = (exposure != nullptr ? exposure->value : 10000.0) / 10000.0;
  if (gain != nullptr) brightness *= std::pow(10.0, gain->value / 20.0);
  SceneFormat sceneFormat{layoutOf(format), wide ? 2 : 1, wide ? 12 : 8, 1, std::min(brightness, 64.0)};
  image.format = pixelFormatNamed(format);
  // A test can store negative sizes; without the clamp they would turn into huge unsigned numbers.
  image.width = static_cast<size_t>(std::max(region.width, 0));
  image.height = static_cast<size_t>(std::max(region.height, 0));
  const size_t bytes = sceneFrameBytes(&region, &sceneFormat);
  // A packed format the scene does not draw (Mono12p) gets its size with plain 8-bit content.
  image.data.assign(known ? bytes : bytes * 3 / 2, 0);
  // The scene gets only its own byte count, also when the buffer is half as large again. For a
  // packed 12-bit format, 2304000 bytes of content sit in a buffer of 3456000 and the rest stays
  // zero.
  if (bytes > 0 && scene != nullptr) sceneRender(scene, &region, &sceneFormat, image.data.data(), bytes);
}

// Node construction for the defaults and the controls.
template <class N>
N* makeNode(CameraSim* camera, int map, const std::string& name) {
  // Returns the node of that name, making it when it is absent. One of the same kind is reused, so
  // pointers a plug-in holds stay valid and a test's access override survives; one of another kind
  // is deleted and replaced.
  auto& slot = camera->maps[map].nodes[name];
  if (slot == nullptr || slot->GetPrincipalInterfaceType() != N::kInterface) {
    slot.reset(new N(camera, map, name));
  }
  return static_cast<N*>(slot.get());
}

// Sets the whole description of the node, including its natural access mode, without range checks
// or rescaling.
IntegerNode* setInteger(CameraSim* camera, int map, const std::string& name, int64_t value, int64_t min,
                        int64_t max, int64_t inc = 1, EAccessMode access = RW) {
  IntegerNode* node = makeNode<IntegerNode>(camera, map, name);
  node->value = value;
  node->min = min;
  node->max = max;
  node->inc = inc;
  node->own = access;
  return node;
}

FloatNode* setFloat(CameraSim* camera, const std::string& name, double value, double min, double max,
                    EAccessMode access = RW) {
  // Fills the plain value. A node with a selector reads its values per entry instead, and these
  // have to be filled separately.
  FloatNode* node = makeNode<FloatNode>(camera, SPIN_MAP_CAMERA, name);
  node->value = value;
  node->min = min;
  node->max = max;
  node->own = access;
  return node;
}

void setBoolean(CameraSim* camera, const std::string& name, bool value) {
  makeNode<BooleanNode>(camera, SPIN_MAP_CAMERA, name)->value = value;
}

void setString(CameraSim* camera, int map, const std::string& name, const std::string& text) {
  StringNode* node = makeNode<StringNode>(camera, map, name);
  node->text = text;
  // Strings are read-only; IString offers no way to write them.
  node->own = RO;
}

EnumerationNode* setEnumeration(CameraSim* camera, int map, const std::string& name,
                                const std::string& entries, const std::string& current,
                                EAccessMode access = RW) {
  EnumerationNode* node = makeNode<EnumerationNode>(camera, map, name);
  // Deletes the old entries, and with them every entry pointer handed out before.
  node->entries.clear();
  int64_t value = 0;
  size_t start = 0;
  // Entries are numbered from 0 in list order: "Off,Once,Continuous" gives 0, 1 and 2. Empty
  // pieces are skipped without taking a number, and an empty list leaves the enumeration without
  // entries.
  while (start <= entries.size()) {
    size_t comma = entries.find(',', start);
    if (comma == std::string::npos) comma = entries.size();
    const std::string entry = entries.substr(start, comma - start);
    if (!entry.empty()) node->entries.emplace_back(new EnumEntryNode(camera, map, entry, value++));
    start = comma + 1;
  }
  EnumEntryNode* chosen = node->find(current);
  // A current symbol that is not in the list falls back to value 0, the first entry.
  node->current = chosen != nullptr ? chosen->value : 0;
  node->own = access;
  return node;
}

CameraSim::CameraSim(int32_t cameraIndex, const std::string& cameraModel, int32_t width, int32_t height,
                     const std::string& colorFilter)
    : index(cameraIndex), model(cameraModel), sensorWidth(width), sensorHeight(height), filter(colorFilter) {
  // One flag decides the camera family: pixel formats, the white balance nodes, VideoMode and the
  // name of the gamma switch all depend on it.
  const bool colour = layoutOf(colorFilter) != SCENE_MONO;
  // Identification and link, readable before the camera is initialised.
  setString(this, SPIN_MAP_DEVICE, "DeviceVendorName", "FLIR");
  setString(this, SPIN_MAP_DEVICE, "DeviceModelName", cameraModel);
  setString(this, SPIN_MAP_DEVICE, "DeviceVersion", "1907.0.120." + std::to_string(cameraIndex));
  // Serial numbers run on from camera to camera and restart only on reset. A camera added after
  // the list was cleared can thus reuse an index but not a serial number.
  setString(this, SPIN_MAP_DEVICE, "DeviceSerialNumber", std::to_string(19080000 + serialsGiven++));
  setEnumeration(this, SPIN_MAP_DEVICE, "DeviceCurrentSpeed", "LowSpeed,FullSpeed,HighSpeed,SuperSpeed",
                 "SuperSpeed", RO);
  setInteger(this, SPIN_MAP_DEVICE, "DeviceLinkSpeed", 500000000, 0, 500000000, 1, RO);
  // Stream buffers.
  setEnumeration(this, SPIN_MAP_STREAM, "StreamBufferCountMode", "Auto,Manual", "Auto");
  setInteger(this, SPIN_MAP_STREAM, "StreamBufferCountManual", 10, 1, 100);
  setEnumeration(this, SPIN_MAP_STREAM, "StreamBufferHandlingMode",
                 "OldestFirst,OldestFirstOverwrite,NewestOnly,NewestFirst", "OldestFirst");
  // The camera's own features.
  setInteger(this, SPIN_MAP_CAMERA, "WidthMax", width, width, width, 1, RO);
  setInteger(this, SPIN_MAP_CAMERA, "HeightMax", height, height, height, 1, RO);
  setInteger(this, SPIN_MAP_CAMERA, "Width", width, 16, width, 4);
  setInteger(this, SPIN_MAP_CAMERA, "Height", height, 8, height, 2);
  // The maximum given here is only a bound for the sensor; the limit in force comes from
  // integerMax() and is 0 while the region has full width.
  setInteger(this, SPIN_MAP_CAMERA, "OffsetX", 0, 0, width, 4);
  setInteger(this, SPIN_MAP_CAMERA, "OffsetY", 0, 0, height, 2);
  setInteger(this, SPIN_MAP_CAMERA, "BinningHorizontal", 1, 1, 4);
  setInteger(this, SPIN_MAP_CAMERA, "BinningVertical", 1, 1, 4);
  // Taken only for a colour filter, since substr(5, 2) throws on a text as short as "None".
  const std::string pattern = colour ? colorFilter.substr(5, 2) : "";
  if (colour) {
    setEnumeration(this, SPIN_MAP_CAMERA, "PixelFormat",
                   "Mono8,Mono16,Bayer" + pattern + "8,Bayer" + pattern + "16", "Bayer" + pattern + "8");
  } else {
    setEnumeration(this, SPIN_MAP_CAMERA, "PixelFormat", "Mono8,Mono16,Mono12p", "Mono8");
  }
  setEnumeration(this, SPIN_MAP_CAMERA, "PixelColorFilter", colorFilter, colorFilter, RO);
  setEnumeration(this, SPIN_MAP_CAMERA, "AdcBitDepth", "Bit8,Bit10,Bit12", "Bit10");
  setFloat(this, "ExposureTime", 10000.0, 6.0, 30000000.0);
  // The automatic modes start as Continuous, AcquisitionMode as SingleFrame and TriggerMode as On.
  // A test can tell from the journal or the enumeration getter whether a plug-in has changed them.
  setEnumeration(this, SPIN_MAP_CAMERA, "ExposureAuto", "Off,Once,Continuous", "Continuous");
  setFloat(this, "Gain", 0.0, 0.0, 47.99);
  setEnumeration(this, SPIN_MAP_CAMERA, "GainAuto", "Off,Once,Continuous", "Continuous");
  setFloat(this, "Gamma", 0.8, 0.25, 4.0);
  // The two families name this switch differently, so a look-up of one name gives nullptr on the
  // other family.
  setBoolean(this, colour ? "GammaEnable" : "GammaEnabled", true);
  setFloat(this, "BlackLevel", 0.0, 0.0, 31.25);
  setFloat(this, "DeviceTemperature", 41.5, -40.0, 100.0, RO);
  setBoolean(this, "AcquisitionFrameRateEnabled", true);
  setEnumeration(this, SPIN_MAP_CAMERA, "AcquisitionMode", "Continuous,SingleFrame,MultiFrame",
                 "SingleFrame");
  setEnumeration(this, SPIN_MAP_CAMERA, "TriggerMode", "Off,On", "On");
  setInteger(this, SPIN_MAP_CAMERA, "DeviceLinkThroughputLimit", 380000000, 10000000, 500000000);
  if (colour) {
    setEnumeration(this, SPIN_MAP_CAMERA, "BalanceRatioSelector", "Red,Blue", "Red");
    FloatNode* ratio = setFloat(this, "BalanceRatioRaw", 1.0, 0.25, 8.0);
    // From here on the node reads and writes bySelector: 1.25 while the selector stands on Red,
    // 2.0 on Blue. The 1.0 above is no longer seen.
    ratio->selector = "BalanceRatioSelector";
    ratio->bySelector["Red"] = 1.25;
    ratio->bySelector["Blue"] = 2.0;
    setEnumeration(this, SPIN_MAP_CAMERA, "BalanceWhiteAuto", "Off,Once,Continuous", "Continuous");
    setBoolean(this, "OnBoardColorProcessEnabled", true);
  } else {
    setEnumeration(this, SPIN_MAP_CAMERA, "VideoMode", "Mode0,Mode1,Mode7", "Mode0");
  }
}

// The control functions tolerate a wrong index: it gives nullptr here and a neutral result or no
// action there. The pointer is borrowed and ends when the last owner lets the camera go.
CameraSim* cameraAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= cameras.size()) return nullptr;
  return cameras[static_cast<size_t>(index)].get();
}

// Look-up only, for controls that must not create a node; those that may create one go through
// makeNode.
INode* nodeAt(int32_t camera, int32_t map, const char* name) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr || map < 0 || map > 2 || name == nullptr) return nullptr;
  return sim->maps[map].find(name);
}

// Index 0 is the mono camera and index 1 the colour one.
void addDefaultCameras() {
  spinControlAddCamera("Kestrel KX-U3-23S6M", 1920, 1200, "None");
  spinControlAddCamera("Kestrel KX-U3-51S5C", 2448, 2048, "BayerRG");
}

// Gives the library its cameras without a call to reset. It has to stay below the globals it uses:
// objects in one source file are constructed in order of definition, and cameras must exist before
// one is added.
struct DefaultsAtLoad {
  DefaultsAtLoad() { addDefaultCameras(); }
} defaultsAtLoad;

}  // namespace

// The SDK's classes.
namespace Spinnaker {

// Copies both texts, so the caller's strings may go away, and takes a null pointer as an empty
// text.
Exception::Exception(int line, const char* functionName, const char* message, int error)
    : line_(line),
      error_(error),
      function_(functionName != nullptr ? functionName : ""),
      message_(message != nullptr ? message : "") {}
Exception::~Exception() = default;
const char* Exception::what() const noexcept {
  return message_.c_str();
}
const char* Exception::GetFunctionName() const {
  return function_.c_str();
}
const char* Exception::GetErrorMessage() const {
  return message_.c_str();
}
int Exception::GetLineNumber() const {
  return line_;
}
int Exception::GetError() const {
  return error_;
}

namespace GenApi {
// Reached from the CPointer templates in the header, so the line reported is the header's and not
// the caller's. It is not journaled.
void ThrowNullPointer(int line) {
  throw Exception(line, "CPointer::operator->", "LogicalErrorException NULL pointer dereferenced",
                  SPINNAKER_ERR_NULL_POINTER);
}
}  // namespace GenApi

CameraList::CameraList() = default;
CameraList::~CameraList() = default;
CameraList::CameraList(const CameraList& other) = default;
CameraList& CameraList::operator=(const CameraList& other) = default;

unsigned int CameraList::GetSize() const {
  enter("CameraList::GetSize");
  return static_cast<unsigned int>(cameras_.size());
}

CameraPtr CameraList::GetByIndex(unsigned int index) const {
  enter("CameraList::GetByIndex index=" + std::to_string(index));
  // A position past the end gives a null CameraPtr, not an exception.
  return index < cameras_.size() ? cameras_[index] : nullptr;
}

void CameraList::Clear() {
  enter("CameraList::Clear");
  // Only drops this list's shares; the cameras are not de-initialised and stay known to the
  // system.
  cameras_.clear();
}

System::System() = default;
System::~System() = default;

// Reaches the private constructor as a friend of System. The object is made at the first
// GetInstance and lasts until the process ends.
struct SystemAccess {
  static System* instance() {
    static System system;
    return &system;
  }
};

SystemPtr System::GetInstance() {
  enter("System::GetInstance");
  // Counted after enter(), so a GetInstance that an injected failure stops does not need a
  // matching release.
  ++systemInstances;
  // One object for the process: the pointers share it and never delete it.
  return SystemPtr(SystemAccess::instance(), [](System*) {});
}

void System::ReleaseInstance() {
  enter("System::ReleaseInstance");
  // Does not go below 0 on an extra release. A release stopped by an injected failure leaves the
  // count as it was.
  if (systemInstances > 0) --systemInstances;
}

CameraList System::GetCameras(bool updateInterfaces, bool updateCameras) {
  enter(std::string("System::GetCameras interfaces=") + (updateInterfaces ? "1" : "0") +
        " cameras=" + (updateCameras ? "1" : "0"));
  // A snapshot: cameras added later are not in it. The entries are the same objects on every
  // query, so a camera found again is still initialised or streaming. The two flags show only in
  // the journal.
  CameraList list;
  for (const auto& camera : cameras) list.cameras_.push_back(camera);
  return list;
}

}  // namespace Spinnaker

// The test controls.
extern "C" {

SPINNAKER_API void spinControlReset(void) {
  cameras.clear();
  failures.clear();
  scriptedImages.clear();
  fixedIntervalMs = 0;
  systemInstances = 0;
  // Has to come before the default cameras are made, so that they get the serial numbers 19080000
  // and 19080001 again.
  serialsGiven = 0;
  addDefaultCameras();
  journalEntries.clear();
}

SPINNAKER_API void spinControlClearCameras(void) {
  // Indices start at 0 again for the cameras added next.
  cameras.clear();
}

SPINNAKER_API int32_t spinControlAddCamera(const char* model, int32_t sensorWidth, int32_t sensorHeight,
                                           const char* colorFilter) {
  // The size before adding is the new camera's index. A missing filter is taken as "None", which
  // makes a mono camera.
  const int32_t index = static_cast<int32_t>(cameras.size());
  cameras.push_back(std::make_shared<CameraSim>(index, model != nullptr ? model : "", sensorWidth,
                                                sensorHeight, colorFilter != nullptr ? colorFilter : "None"));
  return index;
}

SPINNAKER_API int32_t spinControlCameraCount(void) {
  return static_cast<int32_t>(cameras.size());
}

SPINNAKER_API void spinControlSetInteger(int32_t camera, int32_t map, const char* name, int64_t value,
                                         int64_t minimum, int64_t maximum) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr || map < 0 || map > 2 || name == nullptr) return;
  // Creates the node if needed, and keeps the step and access mode of an existing one. It writes
  // past all checks and does not rescale: storing BinningHorizontal here leaves WidthMax alone,
  // unlike SetValue.
  IntegerNode* node = makeNode<IntegerNode>(sim, map, name);
  node->value = value;
  node->min = minimum;
  node->max = maximum;
}

SPINNAKER_API void spinControlSetIncrement(int32_t camera, int32_t map, const char* name, int64_t increment) {
  INode* node = nodeAt(camera, map, name);
  // Only for integer nodes that exist. A step of 1 or less turns the step check in SetValue off.
  if (node != nullptr && node->GetPrincipalInterfaceType() == intfIInteger) {
    static_cast<IntegerNode*>(node)->inc = increment;
  }
}

SPINNAKER_API void spinControlSetFloat(int32_t camera, int32_t map, const char* name, double value,
                                       double minimum, double maximum) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr || map < 0 || map > 2 || name == nullptr) return;
  // The value goes to the current selector entry: for BalanceRatioRaw, set the selector first to
  // reach Blue. The limits apply to all entries.
  FloatNode* node = makeNode<FloatNode>(sim, map, name);
  *node->slot() = value;
  node->min = minimum;
  node->max = maximum;
}

SPINNAKER_API void spinControlSetBoolean(int32_t camera, int32_t map, const char* name, int32_t value) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr || map < 0 || map > 2 || name == nullptr) return;
  makeNode<BooleanNode>(sim, map, name)->value = value != 0;
}

SPINNAKER_API void spinControlSetString(int32_t camera, int32_t map, const char* name, const char* text) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr || map < 0 || map > 2 || name == nullptr) return;
  StringNode* node = makeNode<StringNode>(sim, map, name);
  node->text = text != nullptr ? text : "";
}

SPINNAKER_API void spinControlSetEnumeration(int32_t camera, int32_t map, const char* name,
                                             const char* entries, const char* current) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr || map < 0 || map > 2 || name == nullptr) return;
  INode* before = sim->maps[map].find(name);
  // Taken before setEnumeration, which may delete the old node. An existing enumeration passes its
  // mode on; a new one, or one that replaces another kind, starts as RW.
  const EAccessMode access = before != nullptr ? before->GetAccessMode() : RW;
  setEnumeration(sim, map, name, entries != nullptr ? entries : "", current != nullptr ? current : "",
                 before != nullptr && before->GetPrincipalInterfaceType() == intfIEnumeration ? access : RW);
}

SPINNAKER_API void spinControlRemoveNode(int32_t camera, int32_t map, const char* name) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr || map < 0 || map > 2 || name == nullptr) return;
  // Frees the node, so pointers to it held by a plug-in must not be used afterwards. The
  // simulation falls back to its own values for a missing node.
  sim->maps[map].nodes.erase(name);
}

SPINNAKER_API void spinControlRemoveEntry(int32_t camera, int32_t map, const char* name, const char* entry) {
  INode* node = nodeAt(camera, map, name);
  if (node == nullptr || entry == nullptr || node->GetPrincipalInterfaceType() != intfIEnumeration) return;
  auto& entries = static_cast<EnumerationNode*>(node)->entries;
  // The other entries keep their values. If the current one is removed, ToString gives an empty
  // text and GetCurrentEntry nullptr.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [entry](const std::unique_ptr<EnumEntryNode>& e) {
                                 return std::strcmp(e->GetSymbolic().c_str(), entry) == 0;
                               }),
                entries.end());
}

SPINNAKER_API void spinControlSetAccess(int32_t camera, int32_t map, const char* name, const char* entry,
                                        int32_t access) {
  INode* node = nodeAt(camera, map, name);
  if (node == nullptr) return;
  // Any number outside the known modes becomes -1, which lifts the override.
  const int fixed = access >= SPIN_ACCESS_NI && access <= SPIN_ACCESS_RW ? access : -1;
  // The override sits in the NodeBase template, which has no common base over the kinds, so each
  // kind needs its own cast.
  switch (node->GetPrincipalInterfaceType()) {
    case intfIInteger:
      static_cast<IntegerNode*>(node)->fixed = fixed;
      break;
    case intfIFloat:
      static_cast<FloatNode*>(node)->fixed = fixed;
      break;
    case intfIBoolean:
      static_cast<BooleanNode*>(node)->fixed = fixed;
      break;
    case intfIString:
      static_cast<StringNode*>(node)->fixed = fixed;
      break;
    case intfIEnumeration: {
      auto* enumeration = static_cast<EnumerationNode*>(node);
      // Without an entry name the enumeration itself is meant. An unknown entry name changes
      // nothing.
      if (entry == nullptr) {
        enumeration->fixed = fixed;
      } else if (EnumEntryNode* found = enumeration->find(entry)) {
        found->fixed = fixed;
      }
      break;
    }
    case intfIEnumEntry:
      break;
  }
}

// 0 stands for a missing node or one of another kind, so it cannot be told from a stored 0.
SPINNAKER_API int64_t spinControlGetInteger(int32_t camera, int32_t map, const char* name) {
  INode* node = nodeAt(camera, map, name);
  return node != nullptr && node->GetPrincipalInterfaceType() == intfIInteger
             ? static_cast<IntegerNode*>(node)->value
             : 0;
}

SPINNAKER_API double spinControlGetFloat(int32_t camera, int32_t map, const char* name) {
  INode* node = nodeAt(camera, map, name);
  return node != nullptr && node->GetPrincipalInterfaceType() == intfIFloat
             ? *static_cast<FloatNode*>(node)->slot()
             : -1.0;
}

SPINNAKER_API int32_t spinControlGetBoolean(int32_t camera, int32_t map, const char* name) {
  INode* node = nodeAt(camera, map, name);
  if (node == nullptr || node->GetPrincipalInterfaceType() != intfIBoolean) return -1;
  return static_cast<BooleanNode*>(node)->value ? 1 : 0;
}

SPINNAKER_API int32_t spinControlGetEnumeration(int32_t camera, int32_t map, const char* name, char* text,
                                                int32_t capacity) {
  INode* node = nodeAt(camera, map, name);
  // Done before the node is checked, so the caller has a terminated text even when -1 is returned.
  if (capacity > 0 && text != nullptr) text[0] = '\0';
  if (node == nullptr || node->GetPrincipalInterfaceType() != intfIEnumeration) return -1;
  const std::string current = static_cast<EnumerationNode*>(node)->currentText();
  if (capacity > 0 && text != nullptr) {
    // Cut to leave room for the terminator, while the full length is returned: "Mono8" into a
    // capacity of 4 gives "Mon" and 5, by which the caller sees the cut.
    const size_t n = std::min(current.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(text, current.data(), n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(current.size());
}

SPINNAKER_API int32_t spinControlIsInitialized(int32_t camera) {
  CameraSim* sim = cameraAt(camera);
  return sim != nullptr && sim->initialised ? 1 : 0;
}

SPINNAKER_API int32_t spinControlIsStreaming(int32_t camera) {
  CameraSim* sim = cameraAt(camera);
  return sim != nullptr && sim->streaming ? 1 : 0;
}

SPINNAKER_API int32_t spinControlImagesOutstanding(int32_t camera) {
  CameraSim* sim = cameraAt(camera);
  return sim != nullptr ? sim->outstanding : 0;
}

SPINNAKER_API int32_t spinControlSystemInstances(void) {
  return systemInstances;
}

SPINNAKER_API void spinControlFailCall(const char* call, const char* message, int32_t line, int32_t skip,
                                       int32_t count) {
  if (call == nullptr) return;
  // Only an injection with exactly the same call text is replaced, whereas enter() matches by
  // prefix. The new one goes to the end, behind older ones that may match the same calls.
  failures.erase(
      std::remove_if(failures.begin(), failures.end(), [call](const Failure& f) { return f.call == call; }),
      failures.end());
  failures.push_back({call, message != nullptr ? message : "", line, skip, count});
}

SPINNAKER_API void spinControlClearFailures(void) {
  failures.clear();
}

SPINNAKER_API void spinControlSetFrameIntervalMs(double intervalMs) {
  // Zero, negative values and NaN all bring back the computed interval. An image already scheduled
  // keeps its due time.
  fixedIntervalMs = intervalMs > 0 ? intervalMs : 0;
}

SPINNAKER_API void spinControlScriptImage(int32_t incomplete, int32_t status, int64_t bufferBytes) {
  scriptedImages.push_back({incomplete, status, bufferBytes});
}

SPINNAKER_API int32_t spinControlJournalCount(void) {
  return static_cast<int32_t>(journalEntries.size());
}

SPINNAKER_API int32_t spinControlJournalEntry(int32_t index, char* text, int32_t capacity) {
  // Counted from the oldest entry still kept. A wrong index gives -1 and leaves text untouched.
  if (index < 0 || static_cast<size_t>(index) >= journalEntries.size()) return -1;
  const std::string& entry = journalEntries[static_cast<size_t>(index)];
  if (capacity > 0 && text != nullptr) {
    const size_t n = std::min(entry.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(text, entry.data(), n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(entry.size());
}

SPINNAKER_API void spinControlJournalClear(void) {
  journalEntries.clear();
}

SPINNAKER_API void spinControlTruePosition(int32_t camera, double* x, double* y) {
  CameraSim* sim = cameraAt(camera);
  double px = 0, py = 0;
  // The scene moves only when an image is fetched, so this belongs to the last image fetched and
  // not to the time of the call. Before the first acquisition both values are 0.
  if (sim != nullptr && sim->scene != nullptr) sceneTruePosition(sim->scene, &px, &py);
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
}

SPINNAKER_API void spinControlSetDrift(int32_t camera, double driftX, double driftY) {
  CameraSim* sim = cameraAt(camera);
  if (sim == nullptr) return;
  sim->driftX = driftX;
  sim->driftY = driftY;
  // The drift goes into the scene when it is made, so the old one is dropped and the next
  // BeginAcquisition makes another. Until then images come out filled with zeros, so set the drift
  // between acquisitions. The pointer is cleared so that the destructor does not destroy the scene
  // a second time.
  sceneDestroy(sim->scene);
  sim->scene = nullptr;
}

}  // extern "C"
