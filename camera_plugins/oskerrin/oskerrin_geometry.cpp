// Oskerrin's image geometry: region, pixel format, binning, sensor maximum and colour filter.
#include <cstring>

#include "oskerrin_camera.h"

using namespace Spinnaker;
using namespace Spinnaker::GenApi;

namespace {

// Entries of "PixelFormat" by pixel format index; the read side matches them ignoring case.
const char* const kPixelFormats[10] = {"Mono8",     "Mono16",   "BayerRG8",  "BayerRG16", "BayerGR8",
                                       "BayerGR16", "BayerGB8", "BayerGB16", "BayerBG8",  "BayerBG16"};

// Must keep the order of kPixelFormats, since one index serves both tables: 3 is BayerRG16 in
// each. Even indices are the 8-bit formats and the odd one after each is its 16-bit partner;
// libSetVideoMode counts on this when it adds 1 for the wide format.
const PixelFormatEnums kPixelFormatLayouts[10] = {
    PixelFormat_Mono8,    PixelFormat_Mono16,    PixelFormat_BayerRG8, PixelFormat_BayerRG16,
    PixelFormat_BayerGR8, PixelFormat_BayerGR16, PixelFormat_BayerGB8, PixelFormat_BayerGB16,
    PixelFormat_BayerBG8, PixelFormat_BayerBG16};

// Folds just the letters A to Z, so the result does not depend on the locale.
bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a);
    const unsigned char cb = static_cast<unsigned char>(*b);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + ('a' - 'A') : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + ('a' - 'A') : cb;
    if (la != lb) return false;
  }
  // The loop stops at the end of the shorter text, so both must end there: "Mono" against "Mono8"
  // compares a terminator with '8' and gives false.
  return *a == *b;
}

// The opened camera's binning as one key (horizontal x 1000 + vertical), -1 when it cannot be read.
int64_t openedCameraBinningKey() {
  try {
    CIntegerPtr horizontal = cameraNodes().GetNode("BinningHorizontal");
    CIntegerPtr vertical = cameraNodes().GetNode("BinningVertical");
    if (!usableForReading(horizontal) || !usableForReading(vertical)) return -1;
    // 2 by 2 gives 2002 and 1 by 2 gives 1002, so different binnings get different keys as long as
    // the vertical factor stays below 1000.
    return horizontal->GetValue(false, false) * 1000 + vertical->GetValue(false, false);
  } catch (const Spinnaker::Exception&) {
    return -1;  // only a cache key: without it the sizes are read from the camera
  }
}

}  // namespace

// An index outside the table, including the -1 of an unrecognised format, gives
// UNKNOWN_PIXELFORMAT instead of reading past the array.
PixelFormatEnums pixelFormatOfIndex(int32_t pixelFormatIndex) {
  if (pixelFormatIndex < 0 || pixelFormatIndex > 9) return UNKNOWN_PIXELFORMAT;
  return kPixelFormatLayouts[pixelFormatIndex];
}

// Reads region, binning and format as one snapshot. The outputs are filled step by step, so a
// failure in the binning or format part leaves some already set; use them only after PGR_OK.
PGRStatus PGRGetROIFormat(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* width,
                          int32_t* height, int32_t* offsetX, int32_t* offsetY, int32_t* binningStatus,
                          int32_t* pixelFormatIndex) {
  if (!isOpenedCamera(record)) return PGR_ID_MISMATCH;
  try {
    INodeMap& nodes = cameraNodes();
    CIntegerPtr widthNode = nodes.GetNode("Width");
    CIntegerPtr heightNode = nodes.GetNode("Height");
    CIntegerPtr offsetXNode = nodes.GetNode("OffsetX");
    CIntegerPtr offsetYNode = nodes.GetNode("OffsetY");
    CEnumerationPtr formatNode = nodes.GetNode("PixelFormat");
    // The five nodes are tested together before the first output is stored, so an unreadable one
    // fails the call with the outputs untouched.
    if (!usableForReading(widthNode) || !usableForReading(heightNode) || !usableForReading(offsetXNode) ||
        !usableForReading(offsetYNode) || !usableForReading(formatNode)) {
      return PGR_FAILED;
    }
    *width = static_cast<int32_t>(widthNode->GetValue(false, false));
    *height = static_cast<int32_t>(heightNode->GetValue(false, false));
    *offsetX = static_cast<int32_t>(offsetXNode->GetValue(false, false));
    *offsetY = static_cast<int32_t>(offsetYNode->GetValue(false, false));
    if (PGRGetBinning(env, obj, record, binningStatus) != PGR_OK) {
      logFormatted(env, obj, "PGRGetROIFormat: cannot get binning status\n");
      return PGR_FAILED;
    }
    const gcstring text = formatNode->ToString(false, false);
    *pixelFormatIndex = -1;
    // The table's names are distinct even ignoring case, so at most one index matches: "BayerGB8"
    // gives 6. A format outside the table, such as "RGB8", leaves -1 and fails the call.
    for (int32_t i = 0; i < 10; ++i) {
      if (sameIgnoringCase(text.c_str(), kPixelFormats[i])) *pixelFormatIndex = i;
    }
    if (*pixelFormatIndex < 0) {
      logFormatted(env, obj, "PGRGetROIFormat: unknown PixelFormatEntry '%s'\n", text.c_str());
      return PGR_FAILED;
    }
    return PGR_OK;
  } catch (const Spinnaker::Exception&) {
    return PGR_FAILED;  // this reader fails without the exception line
  }
}

// Turns the two binning factors into the host's status: 0 for 1 by 1, 1 for 2 by 2, 3 for
// everything else. The output is set only on PGR_OK.
PGRStatus PGRGetBinning(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* binningStatus) {
  if (!isOpenedCamera(record)) {
    logFormatted(env, obj, "CameraID mismatch");
    return PGR_ID_MISMATCH;
  }
  try {
    INodeMap& nodes = cameraNodes();
    CIntegerPtr horizontalNode = nodes.GetNode("BinningHorizontal");
    if (!usableForReading(horizontalNode)) {
      logFormatted(env, obj, "Cannot read BinningHorizontal");
      return PGR_FAILED;
    }
    const int64_t horizontal = horizontalNode->GetValue(false, false);
    CIntegerPtr verticalNode = nodes.GetNode("BinningVertical");
    if (!usableForReading(verticalNode)) {
      logFormatted(env, obj, "Cannot read BinningVertical");
      return PGR_FAILED;
    }
    const int64_t vertical = verticalNode->GetValue(false, false);
    // A mixed binning such as 2 by 1 meets neither test and stays 3, which is still PGR_OK.
    // libInitCam logs that status as unsupported.
    int32_t status = 3;
    if (horizontal == 1 && vertical == 1) status = 0;
    if (horizontal == 2 && vertical == 2) status = 1;
    *binningStatus = status;
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

namespace {

// Region features in the order they are written.
const char* const kRegionFeatures[4] = {"Width", "Height", "OffsetX", "OffsetY"};

// Holds the four region nodes in the order of kRegionFeatures; the value arrays used with it
// follow the same order, so index 2 is OffsetX everywhere. read does not test its node, so the
// nodes must have been fetched and checked first.
struct RegionNodes {
  CIntegerPtr node[4];
  int64_t read(int i) { return node[i]->GetValue(false, false); }
  // Takes the four nodes and their values; false, with nothing read, when one cannot be written.
  bool readAll(INodeMap& nodes, int64_t* values) {
    for (int i = 0; i < 4; ++i) {
      node[i] = nodes.GetNode(kRegionFeatures[i]);
      if (!usableForWriting(node[i]) || !IsReadable(node[i])) return false;
    }
    // Values are read in a second loop, once all four nodes have passed, so a rejected node leaves
    // the caller's array as it was.
    for (int i = 0; i < 4; ++i) values[i] = read(i);
    return true;
  }
};

// Brings the camera from the region `current` to `wanted`, in an order it takes from any region:
// new offsets are written at the smallest size, so that they fit whatever the old size was.
void writeRegion(RegionNodes& region, const int64_t* current, const int64_t* wanted) {
  int64_t width = current[0];
  int64_t height = current[1];
  // On a sensor 1920 wide, going from width 1920 at offset 0 to width 640 at offset 800 fails if
  // the offset goes first, because 800 + 1920 does not fit. Shrinking to the minimum size first
  // makes room. Unchanged offsets skip this and the size is written directly.
  if (current[2] != wanted[2] || current[3] != wanted[3]) {
    width = region.node[0]->GetMin();
    region.node[0]->SetValue(width, true);
    height = region.node[1]->GetMin();
    region.node[1]->SetValue(height, true);
    region.node[2]->SetValue(wanted[2], true);
    region.node[3]->SetValue(wanted[3], true);
  }
  // After a shrink, width and height hold the minimum, so this compares with what the camera has
  // now. A wanted region equal to the current one causes no write at all.
  if (width != wanted[0] || height != wanted[1]) {
    region.node[0]->SetValue(wanted[0], true);
    region.node[1]->SetValue(wanted[1], true);
  }
}

}  // namespace

// Code 0 asks for 1 by 1 and code 1 for 2 by 2; other codes fail before a write. Both axes are
// written and read back, and on a mismatch or exception the earlier binning and region are put
// back. PGR_FAILED is returned even when that restore works.
PGRStatus PGRSetBinning(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t binningCode) {
  if (!isOpenedCamera(record)) {
    logFormatted(env, obj, "CameraID mismatch");
    return PGR_ID_MISMATCH;
  }
  // These live outside the try because the restore after the catch needs the nodes, the old values
  // and the record of what was written.
  CIntegerPtr axis[2];
  int64_t before[2] = {-1, -1};  // -1: not readable
  bool written[2] = {false, false};
  int64_t factor = 0;
  RegionNodes region;
  int64_t regionBefore[4] = {0, 0, 0, 0};
  bool regionKnown = false;
  try {
    INodeMap& nodes = cameraNodes();
    axis[0] = nodes.GetNode("BinningHorizontal");
    if (!IsAvailable(axis[0])) {
      logFormatted(env, obj, "Cannot access BinningHorizontal");
      return PGR_FAILED;
    }
    axis[1] = nodes.GetNode("BinningVertical");
    if (!IsAvailable(axis[1])) {
      logFormatted(env, obj, "Cannot access BinningVertical");
      return PGR_FAILED;
    }
    if (binningCode == 0) {
      factor = 1;
    } else if (binningCode == 1) {
      factor = 2;
    } else {
      logFormatted(env, obj, "Requested binning mode not supported");
      return PGR_FAILED;
    }
    // A node that cannot be written must already be at the factor, or the camera would end up
    // binned otherwise than asked: nothing is written then.
    for (int i = 0; i < 2; ++i) {
      if (IsReadable(axis[i])) before[i] = axis[i]->GetValue(false, false);
      // An axis that can be neither read nor written keeps -1, which equals no factor, so it fails
      // here too.
      if (!IsWritable(axis[i]) && before[i] != factor) return PGR_FAILED;
    }
    // Read before the first binning write, because the camera may change the region along with the
    // binning. If this gives false, a later restore covers the binning alone.
    regionKnown = region.readAll(nodes, regionBefore);
    for (int i = 0; i < 2; ++i) {
      if (!IsWritable(axis[i])) continue;
      axis[i]->SetValue(factor, true);
      // Set after the write has returned. If the second axis throws, the flags are true and false,
      // and the restore touches just the first.
      written[i] = true;
    }
    // The camera may take a write and still bin otherwise: what it reads back is what holds.
    if ((!IsReadable(axis[0]) || axis[0]->GetValue(false, true) == factor) &&
        (!IsReadable(axis[1]) || axis[1]->GetValue(false, true) == factor)) {
      // The read-back passes true for IgnoreCache, so it asks the device and not the cached value
      // just written. An axis that cannot be read is taken to be as written.
      return PGR_OK;
    }
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
  }
  // Half binned is no binning the host knows: the axis already written goes back, and with it the
  // region that the camera pulled in to fit it.
  try {
    bool restored = false;
    for (int i = 0; i < 2; ++i) {
      // Skips an axis that was not written, one whose old value is unknown, and one already at the
      // factor. Going from 1 by 1 to 2 by 2 with the vertical write refused, the horizontal axis
      // goes from 2 back to 1.
      if (!written[i] || before[i] < 1 || before[i] == factor) continue;
      axis[i]->SetValue(before[i], true);
      restored = true;
    }
    int64_t now[4];
    // The region is read again after the binning is back, because writeRegion has to start from
    // what the camera holds now, not from the region before the call.
    if (restored && regionKnown && region.readAll(cameraNodes(), now)) writeRegion(region, now, regionBefore);
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
  }
  return PGR_FAILED;
}

// Writes the pixel format first and then the region, and undoes both if a later step fails.
// PIXEL_FORMAT_KEEP leaves the format alone, as libSetClip does when it changes only the region.
PGRStatus PGRSetROIFormat(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t width, int32_t height,
                          int32_t offsetX, int32_t offsetY, int32_t pixelFormatIndex) {
  if (!isOpenedCamera(record)) {
    logFormatted(env, obj, "CameraID mismatch");
    return PGR_ID_MISMATCH;
  }
  // What a refused write leaves behind is put back: the format and region in force before.
  CEnumerationPtr format;
  // -1 means there is no format to put back: none was written, it was already the wanted one, or
  // the old one could not be read.
  int64_t formatBefore = -1;
  RegionNodes region;
  int64_t regionBefore[4] = {0, 0, 0, 0};
  bool regionTouched = false;
  try {
    INodeMap& nodes = cameraNodes();
    if (pixelFormatIndex != PIXEL_FORMAT_KEEP) {
      format = nodes.GetNode("PixelFormat");
      if (!usableForWriting(format)) {
        logFormatted(env, obj, "Cannot read PixelFormat node");
        return PGR_FAILED;
      }
      // This range test must stay ahead of the table lookup below, which indexes kPixelFormats
      // directly.
      if (pixelFormatIndex < 0 || pixelFormatIndex > 9) {
        logFormatted(env, obj, "unknown image type %d", pixelFormatIndex);
        return PGR_BAD_FORMAT;
      }
      const char* name = kPixelFormats[pixelFormatIndex];
      CEnumEntryPtr entry = format->GetEntryByName(name);
      if (!usableForReading(entry)) {
        logFormatted(env, obj, "Pixel Format '%s' not available", name);
        return PGR_FAILED;
      }
      const int64_t wanted = entry->GetValue();
      const int64_t current = IsReadable(format) ? format->GetIntValue(false, false) : -1;
      format->SetIntValue(wanted, true);
      // Recorded after the write has returned: a format write that throws leaves nothing here to
      // undo.
      if (current != wanted) formatBefore = current;
      logFormatted(env, obj, "Pixel Format set to '%s'", name);
    }
    static const char* const kMissing[4] = {"Width node not available", "Height node not available",
                                            "OffsetX node not available", "OffsetY node not available"};
    bool usable = true;
    for (int i = 0; i < 4 && usable; ++i) {
      region.node[i] = nodes.GetNode(kRegionFeatures[i]);
      if (!usableForWriting(region.node[i])) {
        logFormatted(env, obj, "%s", kMissing[i]);
        // No return here: the format may already have been changed, so control falls through to
        // the restore below.
        usable = false;
      }
    }
    if (usable) {
      // All four values are read before regionTouched is set. If one of these reads throws, the
      // region is left alone and just the format is restored.
      for (int i = 0; i < 4; ++i) regionBefore[i] = region.read(i);
      const int64_t wanted[4] = {width, height, offsetX, offsetY};
      // Set before the call, not after it: writeRegion can throw halfway, for instance with the
      // size still at its minimum, and that is when the region must be restored.
      regionTouched = true;
      writeRegion(region, regionBefore, wanted);
      return PGR_OK;
    }
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
  }
  try {
    if (regionTouched) {
      int64_t now[4];
      // A partial write may have left a mix of old and new values, so the restore starts from a
      // fresh reading.
      for (int i = 0; i < 4; ++i) now[i] = region.read(i);
      writeRegion(region, now, regionBefore);
    }
    if (formatBefore >= 0) format->SetIntValue(formatBefore, true);
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
  }
  return PGR_FAILED;
}

// Gives the largest width and height at the binning in force, from the cache when the serial
// number, list index and binning key all match, otherwise from the camera. libInitCam doubles the
// result at 2 by 2 binning to get the sensor size.
PGRStatus PGRGetMaxWidthAndHeight(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* width,
                                  int32_t* height) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  // The cached sizes are those of one camera: another one found later at the same list index
  // has another serial number. A camera without a readable one is always read.
  // The maxima are those of the binning in force: sizes read at another binning are read again.
  char serial[sizeof oskerrin.maxSizeCacheSerial] = {};
  cameraSerial(oskerrin.openedCamera, serial, sizeof serial);
  const int64_t binning = openedCameraBinningKey();
  try {
    // An empty serial number or a key of -1 cannot hit, even when the same was cached. If 1920 was
    // cached under key 1001, a call at key 2002 reads the camera again.
    if (serial[0] != '\0' && std::strcmp(serial, oskerrin.maxSizeCacheSerial) == 0 && binning >= 0 &&
        binning == oskerrin.maxSizeCacheBinning && oskerrin.maxSizeCacheIndex == oskerrin.openedIndex &&
        oskerrin.maxSizeCacheWidth > 0 && oskerrin.maxSizeCacheHeight > 0) {
      *width = oskerrin.maxSizeCacheWidth;
      *height = oskerrin.maxSizeCacheHeight;
      return PGR_OK;
    }
    INodeMap& nodes = cameraNodes();
    CIntegerPtr widthMax = nodes.GetNode("WidthMax");
    if (!usableForReading(widthMax)) {
      logFormatted(env, obj, "Cannot read WidthMax");
      return PGR_FAILED;
    }
    CIntegerPtr heightMax = nodes.GetNode("HeightMax");
    if (!usableForReading(heightMax)) {
      logFormatted(env, obj, "Cannot read HeightMax");
      return PGR_FAILED;
    }
    // Both sizes are read before the outputs or the cache are touched, so an exception leaves the
    // earlier cache entry whole.
    const int32_t w = static_cast<int32_t>(widthMax->GetValue(false, false));
    const int32_t h = static_cast<int32_t>(heightMax->GetValue(false, false));
    *width = w;
    *height = h;
    oskerrin.maxSizeCacheIndex = oskerrin.openedIndex;
    oskerrin.maxSizeCacheWidth = w;
    oskerrin.maxSizeCacheHeight = h;
    // Copies the whole buffer, terminator included; the local array is declared with the size of
    // the cache field, so the lengths agree.
    std::memcpy(oskerrin.maxSizeCacheSerial, serial, sizeof serial);
    oskerrin.maxSizeCacheBinning = binning;
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

// Translates the camera's colour filter text into a BAYER code. `refused` tells an exception apart
// from a filter that is absent or unknown: libInitCam abandons the open in the first case and
// treats the camera as mono in the second.
PGRStatus PGRGetBayerPattern(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* pattern,
                             bool* refused) {
  if (refused != nullptr) *refused = false;
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  try {
    CEnumerationPtr filter = cameraNodes().GetNode("PixelColorFilter");
    if (!usableForReading(filter)) {
      logFormatted(env, obj, "Cannot read PixelColorFilter");
      return PGR_FAILED;
    }
    const gcstring text = filter->ToString(false, false);
    // The letter pairs are matched with case on purpose of the spelling: in "BayerGB" the letters
    // "rG" would pass for RG if case were ignored. As written, that text reaches the GB test.
    int32_t code = -1;
    if (sameIgnoringCase(text.c_str(), "none")) {
      code = BAYER_NONE;
    } else if (std::strstr(text.c_str(), "RG") != nullptr) {
      code = BAYER_RG;
    } else if (std::strstr(text.c_str(), "BG") != nullptr) {
      code = BAYER_BG;
    } else if (std::strstr(text.c_str(), "GR") != nullptr) {
      code = BAYER_GR;
    } else if (std::strstr(text.c_str(), "GB") != nullptr) {
      code = BAYER_GB;
    }
    // A filter text that matches nothing fails without a log line and leaves the pattern output
    // unset.
    if (code < 0) return PGR_FAILED;
    *pattern = code;
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    if (refused != nullptr) *refused = true;
    return PGR_FAILED;
  }
}
