// The FlyCapture2 stand-in's classes and records, on top of the simulated cameras.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "flycapture2_control.h"
#include "flycapture2_internal.h"

using namespace fc2sim;

namespace FlyCapture2 {

namespace {

// Goes into each Error that ErrorAccess::make builds, including the nested cause, and comes out
// again through GetFilename.
constexpr const char* kSourceFile = "flycapture2.cpp";

// Supplies the standard text when make gets no description of its own. The switch has no default
// branch, so a value outside the listed ones drops through to the last return.
const char* describe(ErrorType type) {
  switch (type) {
    case PGRERROR_OK:
      return "Ok.";
    case PGRERROR_FAILED:
      return "Undefined failure.";
    case PGRERROR_NOT_IMPLEMENTED:
      return "Not implemented.";
    case PGRERROR_NOT_CONNECTED:
      return "Camera is not connected.";
    case PGRERROR_INVALID_PARAMETER:
      return "Invalid parameter.";
    case PGRERROR_INVALID_SETTINGS:
      return "Invalid settings.";
    case PGRERROR_NOT_FOUND:
      return "Camera not found.";
    case PGRERROR_INVALID_PACKET_SIZE:
      return "Invalid packet size.";
    case PGRERROR_INVALID_MODE:
      return "Invalid mode.";
    case PGRERROR_NOT_SUPPORTED:
      return "Not supported by the camera.";
    case PGRERROR_TIMEOUT:
      return "Timeout error.";
    case PGRERROR_TRIGGER_FAILED:
      return "Trigger failure.";
    case PGRERROR_PROPERTY_FAILED:
      return "Property failure.";
    case PGRERROR_PROPERTY_NOT_PRESENT:
      return "Property is not present.";
    case PGRERROR_REGISTER_FAILED:
      return "Register failure.";
    case PGRERROR_ISOCH_ALREADY_STARTED:
      return "Capture already started.";
    case PGRERROR_ISOCH_NOT_STARTED:
      return "Capture not started.";
    case PGRERROR_ISOCH_BANDWIDTH_EXCEEDED:
      return "Bandwidth exceeded.";
    case PGRERROR_LOW_LEVEL_FAILURE:
      return "Low level failure.";
  }
  return "Unknown error.";
}

}  // namespace

// Builds an Error from a type and the line of the failing check. A null description falls back to
// the text for the type. A cause becomes a second, nested Error of type PGRERROR_LOW_LEVEL_FAILURE
// with the same line, which callers reach through GetCause.
Error ErrorAccess::make(ErrorType type, unsigned int line, const char* description, const char* cause) {
  Error error;
  error.type_ = type;
  error.line_ = line;
  error.description_ = description != nullptr ? description : describe(type);
  error.filename_ = kSourceFile;
  if (cause != nullptr) {
    Error lower;
    lower.type_ = PGRERROR_LOW_LEVEL_FAILURE;
    lower.line_ = line;
    lower.description_ = cause;
    lower.filename_ = kSourceFile;
    // The cause is held as shared and const: copying an Error copies the pointer, not the nested
    // record, and no copy can alter what another one sees.
    error.cause_ = std::make_shared<const Error>(lower);
  }
  return error;
}

// Errors.

Error::Error() : type_(PGRERROR_OK), line_(0), description_(describe(PGRERROR_OK)) {}
Error::Error(const Error& other) = default;
Error& Error::operator=(const Error& other) = default;
Error::~Error() = default;

// Only the type takes part in the comparison; two errors of one type with different texts or
// causes both match.
bool Error::operator==(const ErrorType& type) const {
  return type_ == type;
}
bool Error::operator!=(const ErrorType& type) const {
  return type_ != type;
}
ErrorType Error::GetType() const {
  return type_;
}
// The pointer leads into this object's own string, so it lasts no longer than the Error. Keep the
// Error in a variable before holding on to the text, since the calls return it by value.
const char* Error::GetDescription() const {
  return description_.c_str();
}
const char* Error::GetFilename() const {
  return filename_.c_str();
}
unsigned int Error::GetLine() const {
  return line_;
}
// Without a cause this gives a fresh Error of type PGRERROR_OK, so a loop that walks down the
// causes can stop at the first OK.
Error Error::GetCause() const {
  return cause_ ? *cause_ : Error();
}

// Records: the library's defaults.

PGRGuid::PGRGuid() {
  std::memset(value, 0, sizeof value);
}
// Compares the whole array, so a match needs equality in every word, not just in the serial number
// that addDeviceLocked puts in the first.
bool PGRGuid::operator==(const PGRGuid& other) const {
  return std::memcmp(value, other.value, sizeof value) == 0;
}

CameraInfo::CameraInfo()
    : serialNumber(0),
      interfaceType(INTERFACE_UNKNOWN),
      isColorCamera(false),
      maximumBusSpeed(BUSSPEED_UNKNOWN) {
  // A terminator in the first place is enough to make each text an empty C string.
  modelName[0] = vendorName[0] = sensorInfo[0] = sensorResolution[0] = firmwareVersion[0] = '\0';
}

// These are the defaults of the bare record, not of a camera: GetConfiguration reports 10 buffers
// and the library's current time-out. Passing an untouched FC2Config to SetConfiguration therefore
// makes RetrieveBuffer wait without limit.
FC2Config::FC2Config() : numBuffers(0), grabMode(DROP_FRAMES), grabTimeout(TIMEOUT_INFINITE) {}

PropertyInfo::PropertyInfo() : PropertyInfo(BRIGHTNESS) {}
// A new record starts as absent with no abilities. GetPropertyInfo relies on this when it answers
// for a property that the camera lacks.
PropertyInfo::PropertyInfo(PropertyType propertyType)
    : type(propertyType),
      present(false),
      autoSupported(false),
      manualSupported(false),
      onOffSupported(false),
      absValSupported(false),
      readOutSupported(false),
      min(0),
      max(0),
      absMin(0.0f),
      absMax(0.0f) {
  units[0] = '\0';
}

Property::Property() : Property(BRIGHTNESS) {}
Property::Property(PropertyType propertyType)
    : type(propertyType),
      present(false),
      absControl(false),
      onOff(false),
      autoManualMode(false),
      valueA(0),
      valueB(0),
      absValue(0.0f) {}

TriggerMode::TriggerMode() : onOff(false), polarity(0), source(0), mode(0), parameter(0) {}

TriggerModeInfo::TriggerModeInfo()
    : present(false),
      readOutSupported(false),
      onOffSupported(false),
      polaritySupported(false),
      softwareTriggerSupported(false),
      sourceMask(0),
      modeMask(0) {}

Format7Info::Format7Info()
    : mode(MODE_0),
      maxWidth(0),
      maxHeight(0),
      offsetHStepSize(0),
      offsetVStepSize(0),
      imageHStepSize(0),
      imageVStepSize(0),
      pixelFormatBitField(0),
      maxPacketSize(0),
      minPacketSize(0) {}

Format7ImageSettings::Format7ImageSettings()
    : mode(MODE_0), offsetX(0), offsetY(0), width(0), height(0), pixelFormat(PIXEL_FORMAT_NONE) {}

Format7PacketInfo::Format7PacketInfo()
    : recommendedBytesPerPacket(0), maxBytesPerPacket(0), unitBytesPerPacket(0) {}

GigEImageSettingsInfo::GigEImageSettingsInfo()
    : maxWidth(0),
      maxHeight(0),
      offsetHStepSize(0),
      offsetVStepSize(0),
      imageHStepSize(0),
      imageVStepSize(0),
      pixelFormatBitField(0) {}

GigEImageSettings::GigEImageSettings()
    : offsetX(0), offsetY(0), width(0), height(0), pixelFormat(PIXEL_FORMAT_NONE) {}

// Images.

Image::Image() : data_(nullptr), dataSize_(0), rows_(0), cols_(0), pixelFormat_(PIXEL_FORMAT_NONE) {}
Image::~Image() = default;
// Null for a new image and after a fill without a buffer, which RetrieveBuffer can produce
// together with an OK status. Test the pointer, not only the returned Error.
unsigned char* Image::GetData() const {
  return data_;
}
// The size as reported, which need not equal rows x columns x bytes per pixel: deliver can shift
// it by a scripted amount.
unsigned int Image::GetDataSize() const {
  return dataSize_;
}
unsigned int Image::GetRows() const {
  return rows_;
}
unsigned int Image::GetCols() const {
  return cols_;
}
PixelFormat Image::GetPixelFormat() const {
  return pixelFormat_;
}

// Points an image at a buffer and shares its ownership, so the pixels stay valid as long as the
// image holds them. Replacing the previous buffer drops its reference, which lets poolBuffer hand
// that memory out again. With a null buffer, data and size become null and 0 whatever dataSize
// says, but rows, columns and format are still set.
void ImageAccess::fill(Image* image, std::shared_ptr<std::vector<unsigned char>> buffer,
                       unsigned int dataSize, unsigned int rows, unsigned int cols, PixelFormat format) {
  image->buffer_ = std::move(buffer);
  // Reads through image->buffer_ because the parameter has just been moved from and is empty by
  // now.
  image->data_ = image->buffer_ ? image->buffer_->data() : nullptr;
  image->dataSize_ = image->buffer_ ? dataSize : 0;
  image->rows_ = rows;
  image->cols_ = cols;
  image->pixelFormat_ = format;
}

// Filling with a null buffer also gives up the image's share of its old one.
void ImageAccess::clear(Image* image) {
  fill(image, nullptr, 0, 0, 0, PIXEL_FORMAT_NONE);
}

}  // namespace FlyCapture2

// The camera model.

namespace {

// These have to be macros: __LINE__ then names the line of the check that failed, and that number
// ends up in Error::GetLine.
#define FC2_ERROR(type) ErrorAccess::make((type), __LINE__)
#define FC2_ERROR_TEXT(type, text) ErrorAccess::make((type), __LINE__, (text))

// Finds the camera an object is connected to. Library::objects maps each camera object to an index
// into Library::devices, with -1 for an object that exists but is not connected. Null covers an
// unknown object, a disconnected one and an index past the list. The caller holds the library's
// lock, and the pointer must not be used after the lock has been given up, because a reset
// destroys the devices.
Device* deviceOf(const CameraBase* object) {
  Library& lib = library();
  auto found = lib.objects.find(object);
  if (found == lib.objects.end() || found->second < 0) return nullptr;
  if (found->second >= static_cast<int32_t>(lib.devices.size())) return nullptr;
  return lib.devices[static_cast<size_t>(found->second)].get();
}

// The index as it is written into the journal. Here -1 stands both for an unknown object and for
// one without a connection.
int32_t indexOf(const CameraBase* object) {
  Library& lib = library();
  auto found = lib.objects.find(object);
  return found == lib.objects.end() ? -1 : found->second;
}

// Searches the list in order and returns -1 when nothing matches. The guid is dereferenced, so
// callers test it for null first.
int32_t deviceByGuid(const PGRGuid* guid) {
  Library& lib = library();
  for (size_t i = 0; i < lib.devices.size(); ++i) {
    if (lib.devices[i]->guid == *guid) return static_cast<int32_t>(i);
  }
  return -1;
}

// Also decides which settings record describes the image: device.gigE for these cameras,
// device.format7 for the others.
bool isGigE(const Device& device) {
  return device.info.interfaceType == INTERFACE_GIGE;
}

// The range test comes first so that the shift below never gets a negative count. With the default
// mask of modes 0 and 1, mode 8 gives 3 >> 8 = 0 and is refused.
bool modeSupported(const Device& device, int32_t mode) {
  return mode >= 0 && mode < NUM_MODES && ((device.modeMask >> mode) & 1u) != 0;
}

// The largest image of a mode, in whole size steps: mode 1 bins 2 x 2, mode 8 is an 800 x 600
// window at the centre, the rest show the full sensor.
void modeMaximum(const Device& device, int32_t mode, uint32_t* width, uint32_t* height) {
  uint32_t w = static_cast<uint32_t>(device.sensorWidth);
  uint32_t h = static_cast<uint32_t>(device.sensorHeight);
  // A 1288 x 964 sensor halves to 644 x 482, and the rounding below then cuts the width to 640,
  // since 644 / 8 = 80 whole steps. The height of 482 is already even.
  if (mode == MODE_1) {
    w /= 2;
    h /= 2;
  } else if (mode == MODE_8) {
    // A sensor smaller than the window limits the window to its own size.
    w = std::min<uint32_t>(w, 800);
    h = std::min<uint32_t>(h, 600);
  }
  *width = w / 8 * 8;
  *height = h / 2 * 2;
}

// The steps that regionValid enforces and the info calls report. modeMaximum rounds with the plain
// numbers 8 and 2, so these constants and that rounding have to change together; otherwise the
// reported maximum could fail its own validation.
constexpr uint32_t kOffsetStep = 2;
constexpr uint32_t kWidthStep = 8;
constexpr uint32_t kHeightStep = 2;

// Anything but the two 16-bit formats counts as one byte. That includes formats that cannot be
// drawn, so the result is only meaningful for the four formats regionValid lets through.
uint32_t bytesPerPixel(PixelFormat format) {
  return format == PIXEL_FORMAT_MONO16 || format == PIXEL_FORMAT_RAW16 ? 2 : 1;
}

// The one gate for image regions, shared by the Format7 and GigE setters and by
// ValidateFormat7Settings. The limits are those of the given mode, not of the sensor, so a region
// that fits mode 0 may fail in mode 1.
bool regionValid(const Device& device, int32_t mode, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                 PixelFormat format) {
  if (!modeSupported(device, mode)) return false;
  if ((device.pixelFormats & static_cast<uint32_t>(format)) == 0) return false;
  // A second test besides the camera's own bit field: deliver draws only these four formats, so
  // another one is refused even if the device lists it.
  if (format != PIXEL_FORMAT_MONO8 && format != PIXEL_FORMAT_MONO16 && format != PIXEL_FORMAT_RAW8 &&
      format != PIXEL_FORMAT_RAW16) {
    return false;
  }
  uint32_t maxW = 0;
  uint32_t maxH = 0;
  modeMaximum(device, mode, &maxW, &maxH);
  if (width == 0 || height == 0 || width % kWidthStep != 0 || height % kHeightStep != 0) return false;
  if (x % kOffsetStep != 0 || y % kOffsetStep != 0) return false;
  // The sums are taken in 64 bits. In 32 bits an offset of 0xFFFFFFFE plus a width of 8 would wrap
  // to 6 and pass as inside the image.
  return static_cast<uint64_t>(x) + width <= maxW && static_cast<uint64_t>(y) + height <= maxH;
}

// Rounds up to a whole multiple: 2305 with unit 4 gives 2308, and 2308 stays 2308. The unit must
// not be 0.
uint32_t roundUp(uint32_t value, uint32_t unit) {
  return (value + unit - 1) / unit * unit;
}

// Packet sizes of a Format7 image: a bus of IEEE 1394 carries one packet per 125 us cycle.
Format7PacketInfo packetInfoFor(const Device& device, uint64_t frameBytes) {
  Format7PacketInfo info;
  // A device with its own packet unit overrides the calculation completely; the frame size then
  // plays no part.
  if (device.packetUnit != 0) {
    info.recommendedBytesPerPacket = device.packetRecommended;
    info.maxBytesPerPacket = device.packetMax;
    info.unitBytesPerPacket = device.packetUnit;
    return info;
  }
  if (device.info.interfaceType == INTERFACE_IEEE1394) {
    // The bus speed is clamped to 0..6 because it indexes the seven entries of the table below; an
    // unknown or faster bus would otherwise read outside it.
    const int32_t speed = std::min<int32_t>(std::max<int32_t>(device.info.maximumBusSpeed, 0), 6);
    static const uint32_t maxima[] = {1024, 2048, 4096, 4096, 8192, 16384, 32768};
    info.unitBytesPerPacket = 4;
    info.maxBytesPerPacket = maxima[speed];
    // Enough for 60 frames a second, within the bus's maximum.
    const uint64_t perCycle = frameBytes * 60 / 8000;
    // For a 640 x 480 image of one byte per pixel: 307200 * 60 / 8000 = 2304 bytes per cycle, plus
    // 1 and rounded to a multiple of 4 makes 2308. The added 1 makes up for the fraction that the
    // division drops. Capping the value at 1 << 20 before the cast keeps huge frames from
    // overflowing 32 bits; the bus maximum cuts it down afterwards.
    info.recommendedBytesPerPacket =
        std::min<uint32_t>(info.maxBytesPerPacket,
                           roundUp(static_cast<uint32_t>(std::min<uint64_t>(perCycle, 1u << 20)) + 1, 4));
  } else {
    // Off the 1394 bus the sizes do not depend on the frame. The recommended size is a multiple of
    // the unit, so applyFormat7 accepts it as it stands.
    info.unitBytesPerPacket = 8;
    info.maxBytesPerPacket = 49152;
    info.recommendedBytesPerPacket = 24576;
  }
  return info;
}

// Brings the two kinds of settings into one description of the region on the sensor, which both
// the frame size and the drawing use. The binning is changed only for mode 1.
Geometry geometryOf(const Device& device) {
  Geometry g;
  int32_t mode = MODE_0;
  if (isGigE(device)) {
    mode = device.gigEMode;
    g.x = static_cast<int32_t>(device.gigE.offsetX);
    g.y = static_cast<int32_t>(device.gigE.offsetY);
    g.width = static_cast<int32_t>(device.gigE.width);
    g.height = static_cast<int32_t>(device.gigE.height);
    g.format = device.gigE.pixelFormat;
  } else {
    mode = device.format7.mode;
    g.x = static_cast<int32_t>(device.format7.offsetX);
    g.y = static_cast<int32_t>(device.format7.offsetY);
    g.width = static_cast<int32_t>(device.format7.width);
    g.height = static_cast<int32_t>(device.format7.height);
    g.format = device.format7.pixelFormat;
  }
  if (mode == MODE_1) g.binning = 2;
  // Offsets in mode 8 count from the corner of the centred window, so that corner is added here.
  // On a 1920 x 1200 sensor it lies at (560, 300); on a sensor smaller than the window the shift
  // is 0.
  if (mode == MODE_8) {
    g.x += std::max(0, (device.sensorWidth - 800) / 2);
    g.y += std::max(0, (device.sensorHeight - 600) / 2);
  }
  return g;
}

// Size of the current image, without any scripted change. 1288 x 964 with one byte per pixel is
// 1241632 bytes, and a 16-bit format doubles it.
uint64_t frameBytes(const Device& device) {
  const Geometry g = geometryOf(device);
  return static_cast<uint64_t>(std::max(g.width, 0)) * static_cast<uint64_t>(std::max(g.height, 0)) *
         bytesPerPixel(g.format);
}

// abs = absMin + (raw - min) * (absMax - absMin) / (max - min), and back.
float absOfRaw(const PropertySlot& slot, uint32_t raw) {
  // The raw temperature counts tenths of a kelvin and bypasses the linear scale: 2994 becomes
  // 299.4 - 273.15 = 26.25 degrees Celsius.
  if (slot.info.type == TEMPERATURE) return static_cast<float>(raw) / 10.0f - 273.15f;
  // An empty raw range would mean a division by zero below.
  if (slot.info.max <= slot.info.min) return slot.info.absMin;
  // The default shutter shows the scale: raw 500 in 1..1600000 over 0.02..32000 ms gives 0.02 +
  // 499 * 0.02 = 10 ms. The subtraction is unsigned, so raw must not lie below min.
  return slot.info.absMin +
         static_cast<float>(static_cast<double>(raw - slot.info.min) * (slot.info.absMax - slot.info.absMin) /
                            (slot.info.max - slot.info.min));
}

// The linear way back, rounded to the nearest step and clamped to the raw range: a shutter of 10
// ms gives raw 500 again. A property without an absolute range, where both limits are equal,
// yields its raw minimum.
uint32_t rawOfAbs(const PropertySlot& slot, float value) {
  if (slot.info.absMax <= slot.info.absMin) return slot.info.min;
  const double t = (static_cast<double>(value) - slot.info.absMin) / (slot.info.absMax - slot.info.absMin);
  const double raw = slot.info.min + t * (slot.info.max - slot.info.min);
  return static_cast<uint32_t>(
      std::lround(std::min<double>(std::max<double>(raw, slot.info.min), slot.info.max)));
}

// The type is used as an index without a check, so it has to be a valid property type.
const PropertySlot& slotOf(const Device& device, PropertyType type) {
  return device.properties[static_cast<int>(type)];
}

// Exposure time used for timing and brightness. An automatic or absent shutter counts as 10 ms,
// the exposure at which brightnessOf gives 1.0 without gain.
double shutterMs(const Device& device) {
  const PropertySlot& shutter = slotOf(device, SHUTTER);
  if (!shutter.info.present || shutter.value.autoManualMode) return 10.0;
  return std::max(0.001, static_cast<double>(shutter.value.absValue));
}

// Time to move one frame over the bus, which puts a floor under the frame interval. Larger regions
// and 16-bit formats therefore slow a camera down.
double readoutMs(const Device& device) {
  const double bytes = static_cast<double>(frameBytes(device));
  switch (device.info.interfaceType) {
    case INTERFACE_IEEE1394: {
      const double packet = device.packetSize != 0 ? device.packetSize : 4096.0;
      // Whole packets at one per 0.125 ms: 1241632 bytes in packets of 4096 need 304 packets, so
      // 38 ms. A packet size that was never set counts as 4096.
      return std::ceil(bytes / packet) * 0.125;
    }
    case INTERFACE_USB2:
      // The divisor is in bytes per millisecond, as in the cases below: 1241632 bytes take about
      // 31 ms here.
      return bytes / 40000.0;
    case INTERFACE_GIGE:
      return bytes / 110000.0;
    default:
      return bytes / 350000.0;
  }
}

// Exposure and readout are taken as overlapping: the longer one counts, not their sum, with 0.1 ms
// as the least. A fixed interval set in the library replaces the whole calculation for every
// camera.
double frameIntervalMs(const Device& device) {
  const Library& lib = library();
  if (lib.fixedIntervalMs > 0.0) return lib.fixedIntervalMs;
  double interval = std::max({shutterMs(device), readoutMs(device), 0.1});
  const PropertySlot& rate = slotOf(device, FRAME_RATE);
  // A manual frame rate can only slow the camera down. With a 10 ms shutter, a short readout and
  // 60 frames a second the interval is 16.7 ms; with a 50 ms shutter it stays at 50 ms whatever
  // the rate asks for.
  if (rate.info.present && rate.value.onOff && !rate.value.autoManualMode && rate.value.absValue > 0.0f) {
    interval = std::max(interval, 1000.0 / rate.value.absValue);
  }
  return interval;
}

// Converts fractional milliseconds to the clock's own ticks, cutting off what is smaller than one
// tick.
Clock::duration ms(double milliseconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(milliseconds));
}

bool triggered(const Device& device) {
  return device.trigger.onOff;
}

// One frame completes: it may be lost inside the camera; a frame not fetched before is replaced.
void completeFrame(Device& device, double exposureMs) {
  Library& lib = library();
  // The scene moves on before the drop test, so a lost frame leaves a visible jump in the content
  // rather than a pause.
  if (device.scene) sceneNextFrame(device.scene.get());
  // The count belongs to the library, not to one camera: the next frames to complete on whichever
  // device use it up.
  if (lib.framesToDrop > 0) {
    --lib.framesToDrop;
    return;
  }
  // Only a flag, not a queue and not a picture. Several frames completed between two fetches
  // collapse into one, and deliver draws the scene as it stands at the time of the fetch.
  device.frameWaiting = true;
  device.lastExposureMs = exposureMs;
}

// Frames that completed up to now.
void catchUp(Device& device, Clock::time_point now) {
  // Without an owner nobody is capturing and time does not produce frames.
  if (device.owner == nullptr) return;
  // In trigger mode at most one exposure is pending, and it completes once its due time has
  // passed. The free-running schedule is skipped altogether.
  if (triggered(device)) {
    if (device.triggerPending && device.triggerDue <= now) {
      device.triggerPending = false;
      completeFrame(device, shutterMs(device));
    }
    return;
  }
  const double interval = frameIntervalMs(device);
  int32_t guard = 0;
  // The due time advances by whole intervals from its old value, not from now, so late fetches do
  // not shift the rhythm. With an interval of 10 ms, a frame due at 10 and a call at 35, the
  // frames of 10, 20 and 30 complete and the next is due at 40.
  while (device.nextFrameDue <= now) {
    completeFrame(device, shutterMs(device));
    device.nextFrameDue += ms(interval);
    if (++guard > 100000) {  // after a long idle time, start again from now
      device.nextFrameDue = now + ms(interval);
      break;
    }
  }
}

// Starts the camera's timing afresh, after a start or a change of the image.
void restartTiming(Device& device) {
  // A frame completed under the old settings must not be delivered under the new ones, so the
  // waiting flag goes, along with a pending trigger and an open bulb exposure. The first new frame
  // comes one full interval from now.
  device.frameWaiting = false;
  device.triggerPending = false;
  device.bulbOpen = false;
  device.nextFrameDue = Clock::now() + ms(frameIntervalMs(device));
}

// Handles a software trigger, lock held. It has no effect unless a capture is running, trigger
// mode is on and the source is 7, and it does not tell the caller so.
void softwareTrigger(Device& device) {
  if (device.owner == nullptr || !triggered(device) || device.trigger.source != 7) return;
  const Clock::time_point now = Clock::now();
  if (device.trigger.mode == 1) {
    // Bulb: the exposure lasts from one trigger to the next.
    if (!device.bulbOpen) {
      device.bulbOpen = true;
      device.bulbStart = now;
    } else {
      device.bulbOpen = false;
      // The second trigger closes the exposure and completes the frame at once. The time measured
      // between the two, not the shutter setting, becomes the exposure that brightnessOf works
      // with.
      completeFrame(device, std::chrono::duration<double, std::milli>(now - device.bulbStart).count());
    }
    return;
  }
  // There is one pending slot. A further trigger while it is still occupied only moves the due
  // time, so the two together yield a single frame.
  device.triggerPending = true;
  device.triggerDue = now + ms(shutterMs(device));
}

// Brightness factor for the drawing, relative to 10 ms at 0 dB. An exposure of 20 ms doubles it,
// and each 20 dB of gain would multiply it by ten: 5 ms with 6 dB comes to 0.5 * 1.995, about 1.0.
double brightnessOf(const Device& device) {
  const PropertySlot& shutter = slotOf(device, SHUTTER);
  const PropertySlot& gain = slotOf(device, GAIN);
  const PropertySlot& autoExposure = slotOf(device, AUTO_EXPOSURE);
  // Automatic control is taken as always reaching the right exposure, hence a constant 1.0. Auto
  // exposure counts only when present, switched on and in auto mode at the same time.
  if (shutter.value.autoManualMode ||
      (autoExposure.info.present && autoExposure.value.onOff && autoExposure.value.autoManualMode)) {
    return 1.0;
  }
  const double db = gain.info.present && !gain.value.autoManualMode ? gain.value.absValue : 0.0;
  return device.lastExposureMs / 10.0 * std::pow(10.0, db / 20.0);
}

// Finds memory for a frame without disturbing images the application still holds. The result may
// be larger than asked for and may hold the bytes of an older frame, so the caller has to clear
// it.
std::shared_ptr<std::vector<unsigned char>> poolBuffer(Device& device, size_t bytes) {
  for (auto& buffer : device.pool) {
    // A count of 1 means that only the pool itself refers to the buffer, so no image shows it any
    // more.
    if (buffer.use_count() == 1) {
      if (buffer->size() < bytes) buffer->resize(bytes);
      return buffer;
    }
  }
  auto buffer = std::make_shared<std::vector<unsigned char>>(bytes);
  // The pool keeps at most 8 buffers. Any further one is not remembered and is freed together with
  // the last image that holds it.
  if (device.pool.size() < 8) device.pool.push_back(buffer);
  return buffer;
}

// Draws the frame into an image: samples in the pixel format, 16-bit ones MSB-aligned in the byte
// order that bit 0 of register 0x1048 selects (set: little-endian, clear: big-endian).
Error deliver(Device& device, Image* image) {
  Library& lib = library();
  const Geometry g = geometryOf(device);
  SceneRegion region{g.x, g.y, g.width, g.height, g.binning};
  SceneFormat format{};
  // Only the raw formats of a colour camera show the Bayer mosaic; its mono formats are drawn like
  // those of a mono camera.
  const bool raw = g.format == PIXEL_FORMAT_RAW8 || g.format == PIXEL_FORMAT_RAW16;
  format.layout = raw && device.info.isColorCamera ? device.bayerLayout : SCENE_MONO;
  format.bytesPerSample = static_cast<int32_t>(bytesPerPixel(g.format));
  format.significantBits = format.bytesPerSample == 2 ? 12 : 8;
  format.msbAligned = format.bytesPerSample == 2 ? 1 : 0;
  format.brightness = brightnessOf(device);
  const size_t bytes = sceneFrameBytes(&region, &format);
  // Returns before the script is touched, so a frame that cannot be described does not use up a
  // scripted one.
  if (bytes == 0 || !device.scene) return FC2_ERROR(PGRERROR_INVALID_SETTINGS);

  size_t dataSize = bytes;
  bool empty = false;
  // Each scripted delivery uses up one count, on whichever camera it happens.
  if (lib.script.count > 0) {
    --lib.script.count;
    if (lib.script.kind == FC2_SCRIPT_EMPTY) {
      empty = true;
    } else if (lib.script.kind == FC2_SCRIPT_SIZE) {
      // Signed arithmetic, because the delta may be negative: 1000 bytes with a delta of -100 are
      // reported as 900, and a result below 0 is cut to 0.
      const int64_t sized = static_cast<int64_t>(bytes) + lib.script.sizeDelta;
      dataSize = static_cast<size_t>(std::max<int64_t>(sized, 0));
    }
  }
  // An empty frame counts as delivered too, and the exposure is recorded for it as for any other.
  ++device.framesDelivered;
  device.deliveredExposureMs = device.lastExposureMs;
  // The empty frame comes back with OK and with its rows, columns and format, but with null data
  // and size 0.
  if (empty) {
    ImageAccess::fill(image, nullptr, 0, static_cast<unsigned>(g.height), static_cast<unsigned>(g.width),
                      g.format);
    return Error();
  }
  // The larger of the real and the reported size, so that an image reported as too long still
  // points at memory that exists, and the full picture fits when it is reported as too short.
  auto buffer = poolBuffer(device, std::max(bytes, dataSize));
  // Pooled memory still holds an earlier frame; clearing it keeps those bytes out of any part that
  // the drawing does not cover.
  std::fill(buffer->begin(), buffer->end(), 0);
  if (sceneRender(device.scene.get(), &region, &format, buffer->data(), buffer->size()) != SCENE_OK) {
    return FC2_ERROR(PGRERROR_INVALID_SETTINGS);
  }
  // Looked up for every frame, so a write to the register takes effect with the next delivery. A
  // device without an entry counts as big-endian.
  const auto endian = device.registers.find(0x1048);
  const bool littleEndian = endian != device.registers.end() && (endian->second & 1u) != 0;
  if (format.bytesPerSample == 2 && !littleEndian) {
    // Swaps the two bytes of every sample: 0x34 0x12 becomes 0x12 0x34. The loop stops at the true
    // image size, not at the scripted one.
    for (size_t i = 0; i + 1 < bytes; i += 2) std::swap((*buffer)[i], (*buffer)[i + 1]);
  }
  // The buffer is passed as a copy of the pointer, so both the pool and the image own it and its
  // use count keeps it from being reused.
  ImageAccess::fill(image, buffer, static_cast<unsigned>(dataSize), static_cast<unsigned>(g.height),
                    static_cast<unsigned>(g.width), g.format);
  return Error();
}

// The common opening of every member: lock, journal entry, injected failure, connection.
#define FC2_CALL(name, ...)                                     \
  Library& lib = library();                                     \
  std::unique_lock<std::mutex> guard(lib.lock);                 \
  ensureDefaults();                                             \
  const uint64_t call = note(name " " __VA_ARGS__);             \
  {                                                             \
    Error failure;                                              \
    if (injected(name, &failure)) return finish(call, failure); \
  }

// Goes after FC2_CALL in a member function, since it needs that macro's call variable, and it
// leaves behind a non-null device. The pointer holds only as long as the lock does. The caller's
// own semicolon ends the last statement.
#define FC2_DEVICE()               \
  Device* device = deviceOf(this); \
  if (device == nullptr) return finish(call, FC2_ERROR(PGRERROR_NOT_CONNECTED))

}  // namespace

namespace FlyCapture2 {

// Bus manager.

BusManager::BusManager() {}
BusManager::~BusManager() {}

Error BusManager::GetNumOfCameras(unsigned int* numCameras) {
  // Name and format are joined as string literals, which is why a call without arguments passes
  // "%s" with an empty text. The blank this leaves at the end is removed in note.
  FC2_CALL("GetNumOfCameras", "%s", "");
  if (numCameras == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  *numCameras = static_cast<unsigned int>(lib.devices.size());
  return finish(call, Error());
}

// The index counts over all the simulated buses together, in the order in which the devices were
// added.
Error BusManager::GetCameraFromIndex(unsigned int index, PGRGuid* guid) {
  FC2_CALL("GetCameraFromIndex", "index=%u", index);
  if (guid == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  if (index >= lib.devices.size())
    return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_FOUND, "No camera at this index."));
  *guid = lib.devices[index]->guid;
  return finish(call, Error());
}

Error BusManager::GetInterfaceTypeFromGuid(PGRGuid* guid, InterfaceType* interfaceType) {
  // The macro expands its arguments after it has taken the lock and made the default cameras, so
  // the search is valid here. It runs before the null test below and therefore needs its own.
  FC2_CALL("GetInterfaceTypeFromGuid", "camera=%d", guid != nullptr ? deviceByGuid(guid) : -1);
  if (guid == nullptr || interfaceType == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  const int32_t index = deviceByGuid(guid);
  if (index < 0) return finish(call, FC2_ERROR(PGRERROR_NOT_FOUND));
  *interfaceType = lib.devices[static_cast<size_t>(index)]->info.interfaceType;
  return finish(call, Error());
}

// Camera objects.

CameraBase::CameraBase(bool gigE) : gigE_(gigE) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  // Registers the object as known but not connected. The address is the key to everything else,
  // since deviceOf finds the camera through it.
  lib.objects[this] = -1;
}

// Runs the disconnect before the erase because disconnectLocked finds the device through the map
// entry. A capture owned by this object ends here; left in place, the device would keep a dangling
// owner and refuse later starts.
CameraBase::~CameraBase() {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  disconnectLocked(this);
  // Without this a new object at the same address could be mistaken for the old one.
  lib.objects.erase(this);
}

Error CameraBase::Connect(PGRGuid* guid) {
  // No guid: the first camera on the buses.
  FC2_CALL("Connect", "camera=%d",
           guid != nullptr ? deviceByGuid(guid) : (library().devices.empty() ? -1 : 0));
  const int32_t target = guid != nullptr ? deviceByGuid(guid) : (lib.devices.empty() ? -1 : 0);
  if (target < 0) return finish(call, FC2_ERROR(PGRERROR_NOT_FOUND));
  // Only GigECamera objects insist on the interface. A plain Camera may connect to a GigE device,
  // and its Format7 calls then answer PGRERROR_NOT_SUPPORTED.
  if (gigE_ && !isGigE(*lib.devices[static_cast<size_t>(target)])) {
    return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_SUPPORTED, "Not a GigE camera."));
  }
  // Comes after the checks, so a failed Connect leaves an existing connection and its capture
  // alone. A successful one ends both first, even when the target is the same camera.
  disconnectLocked(this);
  lib.objects[this] = target;
  return finish(call, Error());
}

// Also ends the capture if this object started it; a capture that another object runs on the same
// camera goes on.
Error CameraBase::Disconnect() {
  FC2_CALL("Disconnect", "camera=%d", indexOf(this));
  if (deviceOf(this) == nullptr) return finish(call, FC2_ERROR(PGRERROR_NOT_CONNECTED));
  disconnectLocked(this);
  return finish(call, Error());
}

// Follows the steps of FC2_CALL by hand, since that macro returns an Error and this function a
// bool. An injected failure makes the answer false without touching the connection, and the
// journal keeps the status that the caller cannot see.
bool CameraBase::IsConnected() {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  ensureDefaults();
  const uint64_t call = note("IsConnected camera=%d", indexOf(this));
  Error failure;
  if (injected("IsConnected", &failure)) {
    finish(call, failure);
    return false;
  }
  const bool connected = deviceOf(this) != nullptr;
  finish(call, connected ? Error() : FC2_ERROR(PGRERROR_NOT_CONNECTED));
  return connected;
}

Error CameraBase::GetCameraInfo(CameraInfo* info) {
  FC2_CALL("GetCameraInfo", "camera=%d", indexOf(this));
  FC2_DEVICE();
  if (info == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  *info = device->info;
  return finish(call, Error());
}

Error CameraBase::GetConfiguration(FC2Config* config) {
  FC2_CALL("GetConfiguration", "camera=%d", indexOf(this));
  FC2_DEVICE();
  (void)device;
  if (config == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  // Buffer count and grab mode are fixed answers; SetConfiguration writes them to the journal but
  // does not store them.
  config->numBuffers = 10;
  config->grabMode = DROP_FRAMES;
  config->grabTimeout = lib.grabTimeoutMs;
  return finish(call, Error());
}

Error CameraBase::SetConfiguration(const FC2Config* config) {
  // Null is handled apart because the journal line below reads the record's fields. Each branch
  // expands FC2_CALL once, in its own scope, so the lock is taken once and one entry is made. The
  // other setters that take a record follow the same pattern.
  if (config == nullptr) {
    FC2_CALL("SetConfiguration", "camera=%d null", indexOf(this));
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  FC2_CALL("SetConfiguration", "camera=%d numBuffers=%u grabMode=%d grabTimeout=%d", indexOf(this),
           config->numBuffers, static_cast<int>(config->grabMode), config->grabTimeout);
  FC2_DEVICE();
  (void)device;
  if (config->grabTimeout < TIMEOUT_INFINITE) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  // The time-out lives in the library: setting it through one camera changes it for all of them,
  // including waits in calls to come.
  lib.grabTimeoutMs = config->grabTimeout;
  return finish(call, Error());
}

// The type field of the record is input and picks the property; the rest is overwritten. An absent
// property is not an error here but a record with present false, whereas GetProperty reports
// PGRERROR_PROPERTY_NOT_PRESENT.
Error CameraBase::GetPropertyInfo(PropertyInfo* info) {
  FC2_CALL("GetPropertyInfo", "camera=%d type=%d", indexOf(this),
           info != nullptr ? static_cast<int>(info->type) : -1);
  FC2_DEVICE();
  if (info == nullptr || info->type < 0 || info->type >= kPropertyTypes) {
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  const PropertySlot& slot = device->properties[info->type];
  if (!slot.info.present) {
    const PropertyType type = info->type;
    *info = PropertyInfo(type);  // absent: only the type and the cleared flags
    return finish(call, Error());
  }
  *info = slot.info;
  return finish(call, Error());
}

Error CameraBase::GetProperty(Property* property) {
  FC2_CALL("GetProperty", "camera=%d type=%d", indexOf(this),
           property != nullptr ? static_cast<int>(property->type) : -1);
  FC2_DEVICE();
  if (property == nullptr || property->type < 0 || property->type >= kPropertyTypes) {
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  const PropertySlot& slot = device->properties[property->type];
  if (!slot.info.present) return finish(call, FC2_ERROR(PGRERROR_PROPERTY_NOT_PRESENT));
  *property = slot.value;
  return finish(call, Error());
}

// Checks the request against the property's abilities and ranges, keeps raw and absolute value in
// step, and adjusts the timing of a running capture. The broadcast flag is only written to the
// journal.
Error CameraBase::SetProperty(const Property* property, bool broadcast) {
  if (property == nullptr) {
    FC2_CALL("SetProperty", "camera=%d null", indexOf(this));
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  FC2_CALL("SetProperty",
           "camera=%d type=%d abs=%d onOff=%d auto=%d valueA=%u valueB=%u absValue=%.3f broadcast=%d",
           indexOf(this), static_cast<int>(property->type), property->absControl ? 1 : 0,
           property->onOff ? 1 : 0, property->autoManualMode ? 1 : 0, property->valueA, property->valueB,
           static_cast<double>(property->absValue), broadcast ? 1 : 0);
  FC2_DEVICE();
  if (property->type < 0 || property->type >= kPropertyTypes) {
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  PropertySlot& slot = device->properties[property->type];
  if (!slot.info.present) return finish(call, FC2_ERROR(PGRERROR_PROPERTY_NOT_PRESENT));
  if (slot.readOnly) return finish(call, FC2_ERROR_TEXT(PGRERROR_PROPERTY_FAILED, "Property is read-only."));
  if (property->autoManualMode && !slot.info.autoSupported) {
    return finish(call, FC2_ERROR_TEXT(PGRERROR_INVALID_PARAMETER, "Auto mode is not supported."));
  }
  // The changes are collected in a copy and stored at the end, so a request refused halfway leaves
  // the property as it was.
  Property next = slot.value;
  next.autoManualMode = property->autoManualMode;
  if (slot.info.onOffSupported) next.onOff = property->onOff;  // one that cannot be switched stays as it is
  next.absControl = property->absControl;
  // In auto mode the values in the request are ignored and the previous ones stay stored.
  if (!property->autoManualMode) {
    if (property->absControl) {
      if (!slot.info.absValSupported) {
        return finish(call, FC2_ERROR_TEXT(PGRERROR_INVALID_PARAMETER, "Absolute values are not supported."));
      }
      // Written as a negated range test so that NaN, for which both comparisons are false, is
      // refused as well.
      if (!(property->absValue >= slot.info.absMin && property->absValue <= slot.info.absMax)) {
        return finish(call, FC2_ERROR_TEXT(PGRERROR_INVALID_PARAMETER, "Value out of range."));
      }
      next.absValue = property->absValue;
      // The raw value follows the absolute one, rounded to a step: a shutter of 10 ms stores raw
      // 500. The absolute value itself stays exactly as requested.
      next.valueA = rawOfAbs(slot, property->absValue);
    } else {
      // Only white balance has a second value; for the other types valueB is neither checked nor
      // stored.
      const bool twoValues = property->type == WHITE_BALANCE;
      if (property->valueA < slot.info.min || property->valueA > slot.info.max ||
          (twoValues && (property->valueB < slot.info.min || property->valueB > slot.info.max))) {
        return finish(call, FC2_ERROR_TEXT(PGRERROR_INVALID_PARAMETER, "Value out of range."));
      }
      next.valueA = property->valueA;
      if (twoValues) next.valueB = property->valueB;
      next.absValue = absOfRaw(slot, next.valueA);
    }
  }
  slot.value = next;
  // The due time is only ever brought nearer. If the next frame is 2 s away and the new interval
  // is 20 ms, it comes in 20 ms; a longer interval first shows after the frame already scheduled.
  // Trigger mode has no such schedule.
  if (device->owner != nullptr && !triggered(*device)) {
    // A new exposure or frame rate holds from the next frame on.
    device->nextFrameDue = std::min(device->nextFrameDue, Clock::now() + ms(frameIntervalMs(*device)));
  }
  return finish(call, Error());
}

Error CameraBase::StartCapture(ImageEventCallback callbackFn, const void* callbackData) {
  FC2_CALL("StartCapture", "camera=%d callback=%d", indexOf(this), callbackFn != nullptr ? 1 : 0);
  (void)callbackData;
  FC2_DEVICE();
  if (callbackFn != nullptr) {
    return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_IMPLEMENTED, "Image callbacks are not simulated."));
  }
  // A camera has one capture at a time, owned by the object that started it. A second start fails
  // for that object as well as for another one connected to the same camera.
  if (device->owner != nullptr) return finish(call, FC2_ERROR(PGRERROR_ISOCH_ALREADY_STARTED));
  // A start limit of 0 means no limit. Otherwise a packet size above it fails here, at the start,
  // and not when the format is set.
  if (!isGigE(*device) && device->startLimit != 0 && device->packetSize > device->startLimit) {
    return finish(call, FC2_ERROR(PGRERROR_ISOCH_BANDWIDTH_EXCEEDED));
  }
  device->owner = this;
  restartTiming(*device);
  return finish(call, Error());
}

Error CameraBase::StopCapture() {
  FC2_CALL("StopCapture", "camera=%d", indexOf(this));
  FC2_DEVICE();
  // Only the owner may stop: another object connected to the same camera gets the same answer as
  // if nothing were running.
  if (device->owner != this) return finish(call, FC2_ERROR(PGRERROR_ISOCH_NOT_STARTED));
  device->owner = nullptr;
  device->frameWaiting = false;
  return finish(call, Error());
}

// Waits for a frame and draws it into the image. No background thread produces frames: the
// simulated time moves on in this call, where catchUp completes whatever has fallen due since the
// last look.
Error CameraBase::RetrieveBuffer(Image* image) {
  FC2_CALL("RetrieveBuffer", "camera=%d", indexOf(this));
  if (image == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  Device* device = deviceOf(this);
  if (device == nullptr) return finish(call, FC2_ERROR(PGRERROR_NOT_CONNECTED));
  if (device->owner != this) return finish(call, FC2_ERROR(PGRERROR_ISOCH_NOT_STARTED));

  // A real wait, without the lock, for the next frame or the end of the grab time-out.
  const bool forever = lib.grabTimeoutMs < 0;
  // A time-out of 0 makes the deadline now, so the call looks once and returns. With a negative
  // one the deadline is computed but not used.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(lib.grabTimeoutMs, 0));
  for (;;) {
    const Clock::time_point now = Clock::now();
    catchUp(*device, now);
    if (device->frameWaiting) break;
    Clock::time_point wake = now + std::chrono::milliseconds(50);  // a trigger may come from elsewhere
    // A free-running camera wakes exactly when its next frame is due, a triggered one when its
    // exposure ends.
    if (!triggered(*device)) {
      wake = device->nextFrameDue;
    } else if (device->triggerPending) {
      wake = device->triggerDue;
    }
    // Tested after the look for a frame, so one that falls due just at the deadline is still
    // delivered instead of a time-out.
    if (!forever && now >= deadline) return finish(call, FC2_ERROR(PGRERROR_TIMEOUT));
    if (!forever) wake = std::min(wake, deadline);
    // The lock is given up for the sleep so that other threads can trigger, stop or reconfigure
    // the camera. No device pointer may be used until it has been looked up again below.
    guard.unlock();
    std::this_thread::sleep_until(wake);
    guard.lock();
    // The camera may have been stopped, disconnected or changed meanwhile: look again.
    device = deviceOf(this);
    if (device == nullptr) return finish(call, FC2_ERROR(PGRERROR_NOT_CONNECTED));
    if (device->owner != this) return finish(call, FC2_ERROR(PGRERROR_ISOCH_NOT_STARTED));
  }
  // The frame is used up before it is drawn; if deliver fails, the next call waits for a new one.
  device->frameWaiting = false;
  return finish(call, deliver(*device, image));
}

Error CameraBase::GetTriggerMode(TriggerMode* triggerMode) {
  FC2_CALL("GetTriggerMode", "camera=%d", indexOf(this));
  FC2_DEVICE();
  if (triggerMode == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  *triggerMode = device->trigger;  // a camera without a trigger reports it off
  return finish(call, Error());
}

Error CameraBase::SetTriggerMode(const TriggerMode* triggerMode, bool broadcast) {
  if (triggerMode == nullptr) {
    FC2_CALL("SetTriggerMode", "camera=%d null", indexOf(this));
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  FC2_CALL("SetTriggerMode", "camera=%d onOff=%d polarity=%u source=%u mode=%u parameter=%u broadcast=%d",
           indexOf(this), triggerMode->onOff ? 1 : 0, triggerMode->polarity, triggerMode->source,
           triggerMode->mode, triggerMode->parameter, broadcast ? 1 : 0);
  FC2_DEVICE();
  const TriggerModeInfo& info = device->triggerInfo;
  if (!info.present) return finish(call, FC2_ERROR(PGRERROR_TRIGGER_FAILED));
  // Switching on or off needs support for it, but a request that keeps the present state passes.
  if (triggerMode->onOff != device->trigger.onOff && !info.onOffSupported) {
    return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_SUPPORTED, "The trigger cannot be switched."));
  }
  if (triggerMode->onOff) {
    // Source 7 is the software trigger and has its own flag. The others are bits of the source
    // mask, and only 0 to 3 are accepted. Source and mode are not checked when the trigger is
    // being switched off.
    if (triggerMode->source == 7
            ? !info.softwareTriggerSupported
            : triggerMode->source > 3 || ((info.sourceMask >> triggerMode->source) & 1u) == 0) {
      return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_SUPPORTED, "No such trigger source."));
    }
    // The bound keeps the shift below 32. With the default mask of modes 0, 1, 3, 14 and 15, a
    // request for mode 2 fails.
    if (triggerMode->mode > 31 || ((info.modeMask >> triggerMode->mode) & 1u) == 0) {
      return finish(call, FC2_ERROR_TEXT(PGRERROR_INVALID_PARAMETER, "No such trigger mode."));
    }
  }
  device->trigger = *triggerMode;
  // Switching between free-running and triggered capture must not leave a frame, a pending trigger
  // or an open bulb exposure from the old mode.
  if (device->owner != nullptr) restartTiming(*device);
  return finish(call, Error());
}

Error CameraBase::GetTriggerModeInfo(TriggerModeInfo* info) {
  FC2_CALL("GetTriggerModeInfo", "camera=%d", indexOf(this));
  FC2_DEVICE();
  if (info == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  *info = device->triggerInfo;
  return finish(call, Error());
}

Error CameraBase::WriteRegister(unsigned int address, unsigned int value, bool broadcast) {
  FC2_CALL("WriteRegister", "camera=%d address=0x%X value=0x%X broadcast=%d", indexOf(this), address, value,
           broadcast ? 1 : 0);
  FC2_DEVICE();
  // Registers are four bytes wide, so an address such as 0x1049 is refused.
  if (address % 4 != 0) return finish(call, FC2_ERROR(PGRERROR_REGISTER_FAILED));
  if (address == 0x62C) {
    // Fires on bit 31 of the value. The register is not stored, and the write succeeds even when
    // softwareTrigger has nothing to do.
    if ((value & 0x80000000u) != 0) softwareTrigger(*device);
    return finish(call, Error());  // reads back 0: ready for the next trigger
  }
  // Any other aligned address is accepted and simply kept. Of these, the shown drawing code reads
  // 0x1048 for the byte order of 16-bit samples.
  device->registers[address] = value;
  return finish(call, Error());
}

Error CameraBase::ReadRegister(unsigned int address, unsigned int* value) {
  FC2_CALL("ReadRegister", "camera=%d address=0x%X", indexOf(this), address);
  FC2_DEVICE();
  // A null pointer is reported as a register failure too, not as an invalid parameter. An address
  // that was never written reads as 0.
  if (value == nullptr || address % 4 != 0) return finish(call, FC2_ERROR(PGRERROR_REGISTER_FAILED));
  const auto found = device->registers.find(address);
  *value = found != device->registers.end() ? found->second : 0;
  return finish(call, Error());
}

// Format7 cameras.

Camera::Camera() : CameraBase(false) {}
Camera::~Camera() {}

// The mode field of the record is input; size limits, steps and packet limits of that mode are
// filled in.
Error Camera::GetFormat7Info(Format7Info* info, bool* supported) {
  FC2_CALL("GetFormat7Info", "camera=%d mode=%d", indexOf(this),
           info != nullptr ? static_cast<int>(info->mode) : -1);
  FC2_DEVICE();
  if (info == nullptr || supported == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  if (isGigE(*device))
    return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_SUPPORTED, "No Format7 on GigE cameras."));
  *supported = modeSupported(*device, info->mode);
  // A mode the camera lacks is a successful answer with supported false, and the other fields keep
  // what the caller had in them.
  if (!*supported) return finish(call, Error());
  modeMaximum(*device, info->mode, &info->maxWidth, &info->maxHeight);
  info->offsetHStepSize = kOffsetStep;
  info->offsetVStepSize = kOffsetStep;
  info->imageHStepSize = kWidthStep;
  info->imageVStepSize = kHeightStep;
  info->pixelFormatBitField = device->pixelFormats;
  // Only the maximum and the unit are used from this, and neither depends on the frame size, so
  // leaving out the bytes per pixel makes no difference.
  const Format7PacketInfo packets =
      packetInfoFor(*device, static_cast<uint64_t>(info->maxWidth) * info->maxHeight);
  info->maxPacketSize = packets.maxBytesPerPacket;
  info->minPacketSize = packets.unitBytesPerPacket;
  return finish(call, Error());
}

// Invalid settings are not an error of this call: it returns OK and answers through
// settingsAreValid. Nothing on the camera changes.
Error Camera::ValidateFormat7Settings(const Format7ImageSettings* settings, bool* settingsAreValid,
                                      Format7PacketInfo* packetInfo) {
  if (settings == nullptr) {
    FC2_CALL("ValidateFormat7Settings", "camera=%d null", indexOf(this));
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  FC2_CALL("ValidateFormat7Settings", "camera=%d mode=%d x=%u y=%u width=%u height=%u format=0x%X",
           indexOf(this), static_cast<int>(settings->mode), settings->offsetX, settings->offsetY,
           settings->width, settings->height, static_cast<unsigned>(settings->pixelFormat));
  FC2_DEVICE();
  if (settingsAreValid == nullptr || packetInfo == nullptr) {
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  if (isGigE(*device))
    return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_SUPPORTED, "No Format7 on GigE cameras."));
  *settingsAreValid = regionValid(*device, settings->mode, settings->offsetX, settings->offsetY,
                                  settings->width, settings->height, settings->pixelFormat);
  // The packets of the size asked for, valid or not, as long as the mode exists.
  *packetInfo = modeSupported(*device, settings->mode)
                    ? packetInfoFor(*device, static_cast<uint64_t>(settings->width) * settings->height *
                                                 bytesPerPixel(settings->pixelFormat))
                    : Format7PacketInfo();
  return finish(call, Error());
}

Error Camera::GetFormat7Configuration(Format7ImageSettings* settings, unsigned int* packetSize,
                                      float* percentage) {
  FC2_CALL("GetFormat7Configuration", "camera=%d", indexOf(this));
  FC2_DEVICE();
  if (settings == nullptr || packetSize == nullptr || percentage == nullptr) {
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  if (isGigE(*device))
    return finish(call, FC2_ERROR_TEXT(PGRERROR_NOT_SUPPORTED, "No Format7 on GigE cameras."));
  *settings = device->format7;
  *packetSize = device->packetSize;
  // The percentage is the packet size's share of the largest packet, so 24576 of 49152 is reported
  // as 50.
  const Format7PacketInfo packets = packetInfoFor(*device, frameBytes(*device));
  *percentage =
      packets.maxBytesPerPacket != 0 ? 100.0f * device->packetSize / packets.maxBytesPerPacket : 0.0f;
  return finish(call, Error());
}

namespace {

// Applies Format7 settings with a packet size (0: the recommended one), lock held.
Error applyFormat7(Device& device, const Format7ImageSettings& settings, unsigned int packetSize) {
  if (device.info.interfaceType == INTERFACE_GIGE) {
    return FC2_ERROR_TEXT(PGRERROR_NOT_SUPPORTED, "No Format7 on GigE cameras.");
  }
  // Region and packet size are both checked before anything is stored, so a refused request leaves
  // the camera in its old format.
  if (!regionValid(device, settings.mode, settings.offsetX, settings.offsetY, settings.width, settings.height,
                   settings.pixelFormat)) {
    return FC2_ERROR(PGRERROR_INVALID_SETTINGS);
  }
  const Format7PacketInfo packets = packetInfoFor(
      device, static_cast<uint64_t>(settings.width) * settings.height * bytesPerPixel(settings.pixelFormat));
  const unsigned int packet = packetSize != 0 ? packetSize : packets.recommendedBytesPerPacket;
  // The unit is tested for 0 first because the last condition divides by it. With unit 8 and
  // maximum 49152 a packet of 24576 passes, while 24580 leaves a remainder of 4 and fails.
  if (packets.unitBytesPerPacket == 0 || packet < packets.unitBytesPerPacket ||
      packet > packets.maxBytesPerPacket || packet % packets.unitBytesPerPacket != 0) {
    return FC2_ERROR(PGRERROR_INVALID_PACKET_SIZE);
  }
  device.format7 = settings;
  device.packetSize = packet;
  if (device.owner != nullptr) restartTiming(device);  // the stream goes on in the new format
  return Error();
}

}  // namespace

Error Camera::SetFormat7Configuration(const Format7ImageSettings* settings, unsigned int packetSize) {
  if (settings == nullptr) {
    FC2_CALL("SetFormat7Configuration", "camera=%d null", indexOf(this));
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  FC2_CALL("SetFormat7Configuration", "camera=%d mode=%d x=%u y=%u width=%u height=%u format=0x%X packet=%u",
           indexOf(this), static_cast<int>(settings->mode), settings->offsetX, settings->offsetY,
           settings->width, settings->height, static_cast<unsigned>(settings->pixelFormat), packetSize);
  FC2_DEVICE();
  return finish(call, applyFormat7(*device, *settings, packetSize));
}

// Turns a percentage of the largest packet into a packet size and then goes the same way as the
// other overload. Both share one name in the journal and in the injected failures.
Error Camera::SetFormat7Configuration(const Format7ImageSettings* settings, float percentSpeed) {
  if (settings == nullptr) {
    FC2_CALL("SetFormat7Configuration", "camera=%d null", indexOf(this));
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  FC2_CALL("SetFormat7Configuration",
           "camera=%d mode=%d x=%u y=%u width=%u height=%u format=0x%X percent=%.1f", indexOf(this),
           static_cast<int>(settings->mode), settings->offsetX, settings->offsetY, settings->width,
           settings->height, static_cast<unsigned>(settings->pixelFormat), static_cast<double>(percentSpeed));
  FC2_DEVICE();
  // The negated form also refuses NaN.
  if (!(percentSpeed > 0.0f && percentSpeed <= 100.0f))
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  const Format7PacketInfo packets =
      packetInfoFor(*device, static_cast<uint64_t>(settings->width) * settings->height *
                                 bytesPerPixel(settings->pixelFormat));
  unsigned int packet = packets.unitBytesPerPacket;
  if (packets.unitBytesPerPacket != 0) {
    // 33 percent of 49152 is 16220 after the cast, and rounding down to the unit of 8 gives 16216.
    // A share smaller than one unit is raised to one unit, because a packet size of 0 would ask
    // applyFormat7 for the recommended size.
    const auto share = static_cast<unsigned int>(packets.maxBytesPerPacket * (percentSpeed / 100.0f));
    packet =
        std::max(packets.unitBytesPerPacket, share / packets.unitBytesPerPacket * packets.unitBytesPerPacket);
  }
  return finish(call, applyFormat7(*device, *settings, packet));
}

// GigE cameras.

GigECamera::GigECamera() : CameraBase(true) {}
GigECamera::~GigECamera() {}

// An unknown mode is not an error here, only a false answer; SetGigEImagingMode fails with
// PGRERROR_INVALID_MODE for it.
Error GigECamera::QueryGigEImagingMode(Mode mode, bool* isSupported) {
  FC2_CALL("QueryGigEImagingMode", "camera=%d mode=%d", indexOf(this), static_cast<int>(mode));
  FC2_DEVICE();
  if (isSupported == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  *isSupported = modeSupported(*device, mode);
  return finish(call, Error());
}

Error GigECamera::GetGigEImagingMode(Mode* mode) {
  FC2_CALL("GetGigEImagingMode", "camera=%d", indexOf(this));
  FC2_DEVICE();
  if (mode == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  *mode = device->gigEMode;
  return finish(call, Error());
}

Error GigECamera::SetGigEImagingMode(Mode mode) {
  FC2_CALL("SetGigEImagingMode", "camera=%d mode=%d", indexOf(this), static_cast<int>(mode));
  FC2_DEVICE();
  if (!modeSupported(*device, mode)) return finish(call, FC2_ERROR(PGRERROR_INVALID_MODE));
  // The mode cannot change while any object captures from the camera, not even to the mode already
  // set. Image settings, by contrast, may change during a capture.
  if (device->owner != nullptr) return finish(call, FC2_ERROR(PGRERROR_ISOCH_ALREADY_STARTED));
  if (mode != device->gigEMode) {
    // A new mode brings the mode's full image back, in the same pixel format.
    device->gigEMode = mode;
    device->gigE.offsetX = 0;
    device->gigE.offsetY = 0;
    // Keeping the old region could leave it outside the new mode: a full 1920 x 1200 image does
    // not fit mode 1, whose maximum on that sensor is 960 x 600.
    modeMaximum(*device, mode, &device->gigE.width, &device->gigE.height);
  }
  return finish(call, Error());
}

Error GigECamera::GetGigEImageSettingsInfo(GigEImageSettingsInfo* info) {
  FC2_CALL("GetGigEImageSettingsInfo", "camera=%d", indexOf(this));
  FC2_DEVICE();
  if (info == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  // The limits belong to the mode now set, so they have to be read again after a change of mode.
  modeMaximum(*device, device->gigEMode, &info->maxWidth, &info->maxHeight);
  info->offsetHStepSize = kOffsetStep;
  info->offsetVStepSize = kOffsetStep;
  info->imageHStepSize = kWidthStep;
  info->imageVStepSize = kHeightStep;
  info->pixelFormatBitField = device->pixelFormats;
  return finish(call, Error());
}

Error GigECamera::GetGigEImageSettings(GigEImageSettings* settings) {
  FC2_CALL("GetGigEImageSettings", "camera=%d", indexOf(this));
  FC2_DEVICE();
  if (settings == nullptr) return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  *settings = device->gigE;
  return finish(call, Error());
}

Error GigECamera::SetGigEImageSettings(const GigEImageSettings* settings) {
  if (settings == nullptr) {
    FC2_CALL("SetGigEImageSettings", "camera=%d null", indexOf(this));
    return finish(call, FC2_ERROR(PGRERROR_INVALID_PARAMETER));
  }
  FC2_CALL("SetGigEImageSettings", "camera=%d x=%u y=%u width=%u height=%u format=0x%X", indexOf(this),
           settings->offsetX, settings->offsetY, settings->width, settings->height,
           static_cast<unsigned>(settings->pixelFormat));
  FC2_DEVICE();
  // Checked against the current imaging mode, so the mode has to be set first; changing it
  // afterwards discards the region stored here.
  if (!regionValid(*device, device->gigEMode, settings->offsetX, settings->offsetY, settings->width,
                   settings->height, settings->pixelFormat)) {
    return finish(call, FC2_ERROR(PGRERROR_INVALID_SETTINGS));
  }
  device->gigE = *settings;
  // A running capture goes on with the new region, but a frame that was waiting is discarded.
  if (device->owner != nullptr) restartTiming(*device);
  return finish(call, Error());
}

}  // namespace FlyCapture2

// The library's shared state and the helpers of the controls.

namespace fc2sim {

Library& library() {
  // Never destroyed: camera objects of other libraries may outlive this one's statics at exit.
  static Library* lib = new Library;
  return *lib;
}

// Formats a journal entry and returns its number, under which finish later records the outcome.
// The caller holds the library's lock.
uint64_t note(const char* format, ...) {
  Library& lib = library();
  char text[320];
  va_list args;
  va_start(args, format);
  // Text beyond 319 characters is cut off; the buffer is terminated in either case.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Entries without arguments come out as "Name ": keep them tidy.
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  // Passed through "%s" so that a percent sign in the finished text is not read as a format again.
  return lib.journal.add("%s", text);
}

// Closes a journal entry with the type of the result and hands the result back, which lets a call
// end in one return statement. A path that left without it would leave its entry without a status.
Error finish(uint64_t entry, const Error& error) {
  Library& lib = library();
  lib.journal.setStatus(entry, static_cast<int32_t>(error.GetType()));
  return error;
}

// Decides whether a call should fail on purpose. The entry is found by function name and so
// applies to all cameras together. Calls are skipped first, then counted: with skip 2 and count 1,
// the first two calls pass, the third fails and later ones pass.
bool injected(const char* function, Error* error) {
  Library& lib = library();
  auto found = lib.failures.find(function);
  if (found == lib.failures.end()) return false;
  Failure& f = found->second;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  if (f.count == 0) return false;
  // A negative count is never reduced, so such a failure goes on until the entry is removed.
  if (f.count > 0) --f.count;
  const std::string cause = std::string("injected failure of ") + function;
  *error = ErrorAccess::make(f.type, __LINE__, nullptr, cause.c_str());
  return true;
}

// Expects the lock to be held already; taking the mutex again here would block, as it is not
// recursive. The capture ends only if this object owns it, and an object that is unknown or not
// connected is left as it is.
void disconnectLocked(const CameraBase* object) {
  Library& lib = library();
  Device* device = deviceOf(object);
  if (device != nullptr && device->owner == object) {
    device->owner = nullptr;
    device->frameWaiting = false;
  }
  auto found = lib.objects.find(object);
  if (found != lib.objects.end()) found->second = -1;
}

namespace {

// Fills one slot as present and manually adjustable, with its ranges and starting values. Auto
// mode starts switched off.
void setProperty(Device& device, PropertyType type, bool autoOk, bool onOffOk, bool absOk, uint32_t minimum,
                 uint32_t maximum, float absMin, float absMax, uint32_t valueA, uint32_t valueB, bool on,
                 const char* units) {
  PropertySlot& slot = device.properties[type];
  slot.info = PropertyInfo(type);
  slot.info.present = true;
  slot.info.autoSupported = autoOk;
  slot.info.manualSupported = true;
  slot.info.onOffSupported = onOffOk;
  slot.info.absValSupported = absOk;
  slot.info.readOutSupported = true;
  slot.info.min = minimum;
  slot.info.max = maximum;
  slot.info.absMin = absMin;
  slot.info.absMax = absMax;
  std::snprintf(slot.info.units, sizeof slot.info.units, "%s", units);
  slot.value = Property(type);
  slot.value.present = true;
  slot.value.onOff = on;
  slot.value.valueA = valueA;
  slot.value.valueB = valueB;
  // Derived from the raw value, so the ranges above have to be in place first; absOfRaw reads them
  // from the slot.
  slot.value.absValue = absOfRaw(slot, valueA);
  slot.readOnly = false;
}

void makeProperties(Device& device) {
  // Every slot gets its own type first, so that a property left out below, such as the hue of a
  // mono camera, still answers as that type and as absent.
  for (int type = 0; type < kPropertyTypes; ++type) {
    device.properties[type] = PropertySlot();
    device.properties[type].info = PropertyInfo(static_cast<PropertyType>(type));
    device.properties[type].value = Property(static_cast<PropertyType>(type));
  }
  const bool colour = device.info.isColorCamera;
  setProperty(device, BRIGHTNESS, false, false, true, 0, 4095, 0.0f, 12.48f, 0, 0, true, "%");
  setProperty(device, AUTO_EXPOSURE, true, true, true, 1, 1023, -7.585f, 2.414f, 512, 0, false, "EV");
  setProperty(device, SHARPNESS, true, true, false, 0, 4095, 0.0f, 0.0f, 1024, 0, true, "");
  // A mono camera has none of these three, so reading or setting them fails with
  // PGRERROR_PROPERTY_NOT_PRESENT.
  if (colour) {
    setProperty(device, WHITE_BALANCE, true, true, false, 0, 1023, 0.0f, 0.0f, 550, 810, true, "");
    setProperty(device, HUE, false, true, true, 0, 4095, -180.0f, 179.912f, 2048, 0, false, "deg");
    setProperty(device, SATURATION, true, true, true, 0, 4095, 0.0f, 399.902f, 1278, 0, true, "%");
  }
  setProperty(device, GAMMA, false, true, true, 512, 4095, 0.5f, 3.999f, 1024, 0, false, "");
  setProperty(device, SHUTTER, true, false, true, 1, 1600000, 0.02f, 32000.0f, 500, 0, true, "ms");
  setProperty(device, GAIN, true, false, true, 0, 480, 0.0f, 24.0f, 0, 0, true, "dB");
  // Raw 480 is the top of the range, hence 60 frames a second. As it starts switched on, it holds
  // a new camera to 16.7 ms per frame unless exposure or readout takes longer.
  setProperty(device, FRAME_RATE, true, true, true, 1, 480, 1.0f, 60.0f, 480, 0, true, "fps");
  setProperty(device, TEMPERATURE, false, false, true, 0, 4095, -50.0f, 100.0f, 2994, 0, true, "C");
  // Has to come after setProperty, which clears the flag.
  device.properties[TEMPERATURE].readOnly = true;
}

}  // namespace

// Adds a simulated camera with full abilities and returns its index, lock held. It starts with the
// full image in the 8-bit format: raw for a colour camera, mono for the others.
int32_t addDeviceLocked(const char* model, InterfaceType interfaceType, int32_t width, int32_t height,
                        bool colour, BusSpeed busSpeed, uint32_t serial) {
  Library& lib = library();
  auto device = std::make_unique<Device>();
  const int32_t index = static_cast<int32_t>(lib.devices.size());
  CameraInfo& info = device->info;
  info.serialNumber = serial;
  info.interfaceType = interfaceType;
  info.isColorCamera = colour;
  info.maximumBusSpeed = busSpeed;
  std::snprintf(info.modelName, sizeof info.modelName, "%s", model != nullptr ? model : "");
  std::snprintf(info.vendorName, sizeof info.vendorName, "%s", "FLIR");
  std::snprintf(info.sensorInfo, sizeof info.sensorInfo, "%s CMOS, 1/2\"", colour ? "Colour" : "Mono");
  std::snprintf(info.sensorResolution, sizeof info.sensorResolution, "%dx%d", width, height);
  std::snprintf(info.firmwareVersion, sizeof info.firmwareVersion, "%s", "2.14.3.0");
  device->guid.value[0] = serial;
  device->guid.value[1] = 0x00B09D00u;
  // The position in the list goes into the guid, so two cameras with the same serial number can
  // still be told apart.
  device->guid.value[2] = static_cast<unsigned int>(index) + 1;
  device->guid.value[3] = 0x46433200u;
  // At least one step in each direction, so that the rounding below cannot make the starting image
  // empty.
  device->sensorWidth = std::max(width, 8);
  device->sensorHeight = std::max(height, 2);
  device->modeMask = (1u << MODE_0) | (1u << MODE_1);
  device->pixelFormats = PIXEL_FORMAT_MONO8 | PIXEL_FORMAT_MONO16;
  if (colour) device->pixelFormats |= PIXEL_FORMAT_RAW8 | PIXEL_FORMAT_RAW16;
  makeProperties(*device);
  TriggerModeInfo& trigger = device->triggerInfo;
  trigger.present = true;
  trigger.readOutSupported = true;
  trigger.onOffSupported = true;
  trigger.polaritySupported = true;
  trigger.softwareTriggerSupported = true;
  trigger.sourceMask = 0x0F;
  trigger.modeMask = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 14) | (1u << 15);
  device->registers[0x1048] = 0x80000000u;  // presence bit; bit 0 clear: big-endian 16-bit samples
  device->registers[0x820] = 0xC2000040u;
  const PixelFormat eight = colour ? PIXEL_FORMAT_RAW8 : PIXEL_FORMAT_MONO8;
  device->format7.mode = MODE_0;
  // Rounded down to whole steps so that the starting region passes regionValid: 1288 stays, while
  // a sensor width of 1300 would give 1296.
  device->format7.width = static_cast<unsigned>(device->sensorWidth) / kWidthStep * kWidthStep;
  device->format7.height = static_cast<unsigned>(device->sensorHeight) / kHeightStep * kHeightStep;
  device->format7.pixelFormat = eight;
  device->gigE.width = device->format7.width;
  device->gigE.height = device->format7.height;
  device->gigE.pixelFormat = eight;
  device->sceneConfig =
      sceneDefaultConfig(2000u + static_cast<uint32_t>(index), device->sensorWidth, device->sensorHeight);
  device->sceneConfig.driftXPerFrame = 0.2;
  device->sceneConfig.driftYPerFrame = -0.1;
  device->sceneConfig.noiseLevel = 1.0;
  // The device takes ownership of the scene. deliver tests for a missing one and then reports
  // invalid settings.
  device->scene.reset(sceneCreate(&device->sceneConfig));
  // The index was taken before this and equals the new position. Later devices move only the
  // pointers in the list, not the device itself.
  lib.devices.push_back(std::move(device));
  return index;
}

// Puts the library back to three default cameras and clears what the controls have set. Camera
// objects survive but are disconnected. The caller holds the lock.
void resetLocked() {
  Library& lib = library();
  // Done before the new cameras exist: an old index of 0 to 2 would otherwise connect the object
  // silently to a new device.
  for (auto& object : lib.objects) object.second = -1;
  lib.devices.clear();
  lib.defaultsMade = true;
  addDeviceLocked("Chameleon3 CM3-U3-13S2M", INTERFACE_USB3, 1288, 964, false, BUSSPEED_S5000, 17120001u);
  addDeviceLocked("Grasshopper3 GS3-U3-23S6C", INTERFACE_USB3, 1920, 1200, true, BUSSPEED_S5000, 17120002u);
  addDeviceLocked("Blackfly BFLY-PGE-23S6C", INTERFACE_GIGE, 1920, 1200, true, BUSSPEED_1000BASE_T,
                  17120003u);
  lib.failures.clear();
  lib.journal.restart();
  lib.grabTimeoutMs = 5000;
  // 0 switches the fixed interval off, so the timing comes from shutter, readout and frame rate
  // again.
  lib.fixedIntervalMs = 0.0;
  lib.framesToDrop = 0;
  lib.script = Scripted();
}

// Makes the default cameras on first use, lock held. FC2_CALL runs it before note because the
// reset restarts the journal, which would otherwise happen after the entry was made.
void ensureDefaults() {
  if (!library().defaultsMade) resetLocked();
}

}  // namespace fc2sim
