// Oskerrin's image geometry: region, pixel format, binning, sensor maximum and colour filter.
#include <cstring>

#include "oskerrin_camera.h"

using namespace Spinnaker;
using namespace Spinnaker::GenApi;

namespace {

// Entries of "PixelFormat" by pixel format index; the read side matches them ignoring case.
const char* const kPixelFormats[10] = {"Mono8",     "Mono16",   "BayerRG8",  "BayerRG16", "BayerGR8",
                                       "BayerGR16", "BayerGB8", "BayerGB16", "BayerBG8",  "BayerBG16"};

// Folds the letters A to Z by hand, so the result does not depend on the locale: "bayerrg8" equals
// "BayerRG8". The loop stops at the end of the shorter text.
bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a);
    const unsigned char cb = static_cast<unsigned char>(*b);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + ('a' - 'A') : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + ('a' - 'A') : cb;
    if (la != lb) return false;
  }
  // At least one text has ended here. They are equal if both have, which keeps a prefix such as
  // "Mono1" from matching "Mono16".
  return *a == *b;
}

// The opened camera's "DeviceSerialNumber", or an empty text when it cannot be read.
void openedCameraSerial(char* serial, size_t capacity) {
  // Cleared first, so that a node that is absent or unreadable leaves an empty text without any
  // further step.
  serial[0] = '\0';
  try {
    CStringPtr node = oskerrin.openedCamera->GetTLDeviceNodeMap().GetNode("DeviceSerialNumber");
    if (usableForReading(node)) copyFieldText(serial, capacity, node->GetValue().c_str(), "");
  } catch (const Spinnaker::Exception&) {
    serial[0] = '\0';  // only a cache key: without it the sizes are read from the camera
  }
}

}  // namespace

PGRStatus PGRGetROIFormat(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* width,
                          int32_t* height, int32_t* offsetX, int32_t* offsetY, int32_t* binningStatus,
                          int32_t* pixelFormatIndex) {
  // A mismatch is answered without a log line here, while PGRGetBinning and the setters log it.
  if (!isOpenedCamera(record)) return PGR_ID_MISMATCH;
  try {
    INodeMap& nodes = cameraNodes();
    CIntegerPtr widthNode = nodes.GetNode("Width");
    CIntegerPtr heightNode = nodes.GetNode("Height");
    CIntegerPtr offsetXNode = nodes.GetNode("OffsetX");
    CIntegerPtr offsetYNode = nodes.GetNode("OffsetY");
    CEnumerationPtr formatNode = nodes.GetNode("PixelFormat");
    // All five nodes are checked before the first output is written, so a failure here leaves the
    // caller's variables as they were.
    if (!usableForReading(widthNode) || !usableForReading(heightNode) || !usableForReading(offsetXNode) ||
        !usableForReading(offsetYNode) || !usableForReading(formatNode)) {
      return PGR_FAILED;
    }
    *width = static_cast<int32_t>(widthNode->GetValue(false, false));
    *height = static_cast<int32_t>(heightNode->GetValue(false, false));
    *offsetX = static_cast<int32_t>(offsetXNode->GetValue(false, false));
    *offsetY = static_cast<int32_t>(offsetYNode->GetValue(false, false));
    // Region and offsets are already stored at this point. A failure from here on leaves them
    // filled in, so callers may use the outputs only after PGR_OK.
    if (PGRGetBinning(env, obj, record, binningStatus) != PGR_OK) {
      logFormatted(env, obj, "PGRGetROIFormat: cannot get binning status\n");
      return PGR_FAILED;
    }
    const gcstring text = formatNode->ToString(false, false);
    *pixelFormatIndex = -1;
    // The index reported is the position in kPixelFormats, the same number that PGRSetROIFormat
    // takes: "BayerGB8" gives 6. No name occurs twice, so running on after a match changes
    // nothing.
    for (int32_t i = 0; i < 10; ++i) {
      if (sameIgnoringCase(text.c_str(), kPixelFormats[i])) *pixelFormatIndex = i;
    }
    // A format outside the table fails the whole read, even for a caller that wants nothing but
    // the width. The index is then left at -1.
    if (*pixelFormatIndex < 0) {
      logFormatted(env, obj, "PGRGetROIFormat: unknown PixelFormatEntry '%s'\n", text.c_str());
      return PGR_FAILED;
    }
    return PGR_OK;
  } catch (const Spinnaker::Exception&) {
    return PGR_FAILED;  // this reader fails without the exception line
  }
}

PGRStatus PGRGetBinning(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* binningStatus) {
  // The output is written on success alone; every failing path leaves binningStatus untouched.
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
    // The first false skips GenApi's verification of the value, the second lets it answer from its
    // node cache.
    const int64_t horizontal = horizontalNode->GetValue(false, false);
    CIntegerPtr verticalNode = nodes.GetNode("BinningVertical");
    if (!usableForReading(verticalNode)) {
      logFormatted(env, obj, "Cannot read BinningVertical");
      return PGR_FAILED;
    }
    const int64_t vertical = verticalNode->GetValue(false, false);
    // Starts as "neither": 1x1 becomes 0, 2x2 becomes 1, and any other pair, such as 2x1 or 4x4,
    // stays 3. The codes 0 and 1 are those PGRSetBinning accepts; 3 can be read but not requested.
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

PGRStatus PGRSetBinning(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t binningCode) {
  if (!isOpenedCamera(record)) {
    logFormatted(env, obj, "CameraID mismatch");
    return PGR_ID_MISMATCH;
  }
  try {
    INodeMap& nodes = cameraNodes();
    CIntegerPtr horizontal = nodes.GetNode("BinningHorizontal");
    // This asks whether the node is available, not whether it can be written; that is tested per
    // axis just before the write.
    if (!IsAvailable(horizontal)) {
      logFormatted(env, obj, "Cannot access BinningHorizontal");
      return PGR_FAILED;
    }
    CIntegerPtr vertical = nodes.GetNode("BinningVertical");
    if (!IsAvailable(vertical)) {
      logFormatted(env, obj, "Cannot access BinningVertical");
      return PGR_FAILED;
    }
    // The code is turned into a factor before anything is written, so an unsupported code leaves
    // both axes as they were.
    int64_t factor = 0;
    if (binningCode == 0) {
      factor = 1;
    } else if (binningCode == 1) {
      factor = 2;
    } else {
      logFormatted(env, obj, "Requested binning mode not supported");
      return PGR_FAILED;
    }
    // Both axes get the same factor. A node that is available but locked keeps its value and does
    // not fail the call, so the binning in force is learnt by reading it back with PGRGetBinning.
    if (IsWritable(horizontal)) horizontal->SetValue(factor, true);
    if (IsWritable(vertical)) vertical->SetValue(factor, true);
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

PGRStatus PGRSetROIFormat(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t width, int32_t height,
                          int32_t offsetX, int32_t offsetY, int32_t pixelFormatIndex) {
  // The pixel format is written first, then the region. Nothing is rolled back: when a later step
  // fails, the earlier ones stay in force on the camera.
  if (!isOpenedCamera(record)) {
    logFormatted(env, obj, "CameraID mismatch");
    return PGR_ID_MISMATCH;
  }
  try {
    INodeMap& nodes = cameraNodes();
    // With PIXEL_FORMAT_KEEP the format node is not even looked up, so a region can be changed
    // while the format is locked.
    if (pixelFormatIndex != PIXEL_FORMAT_KEEP) {
      CEnumerationPtr format = nodes.GetNode("PixelFormat");
      if (!usableForWriting(format)) {
        logFormatted(env, obj, "Cannot read PixelFormat node");
        return PGR_FAILED;
      }
      // Guards the table access below; 0 to 9 are the positions in kPixelFormats.
      if (pixelFormatIndex < 0 || pixelFormatIndex > 9) {
        logFormatted(env, obj, "unknown image type %d", pixelFormatIndex);
        return PGR_BAD_FORMAT;
      }
      const char* name = kPixelFormats[pixelFormatIndex];
      CEnumEntryPtr entry = format->GetEntryByName(name);
      // An entry may be defined by the camera's node map and still not be available on the camera
      // at hand, so the entry is tested as well as its node.
      if (!usableForReading(entry)) {
        logFormatted(env, obj, "Pixel Format '%s' not available", name);
        return PGR_FAILED;
      }
      // The camera gets the entry's own integer value. The table index is a number of this plugin
      // and would mean nothing to the node.
      format->SetIntValue(entry->GetValue(), true);
      logFormatted(env, obj, "Pixel Format set to '%s'", name);
    }
    // The order fixes the indices used in the rest of the method: 0 width, 1 height, 2 offset x, 3
    // offset y.
    struct Feature {
      const char* name;
      const char* missingText;
    } const features[4] = {{"Width", "Width node not available"},
                           {"Height", "Height node not available"},
                           {"OffsetX", "OffsetX node not available"},
                           {"OffsetY", "OffsetY node not available"}};
    CIntegerPtr node[4];
    int64_t current[4] = {0, 0, 0, 0};
    // Every node must pass before the first write, so that a missing one cannot leave the region
    // half changed.
    for (int i = 0; i < 4; ++i) {
      node[i] = nodes.GetNode(features[i].name);
      if (!usableForWriting(node[i])) {
        logFormatted(env, obj, "%s", features[i].missingText);
        return PGR_FAILED;
      }
    }
    for (int i = 0; i < 4; ++i) current[i] = node[i]->GetValue(false, false);
    int64_t currentWidth = current[0];
    int64_t currentHeight = current[1];
    // An offset can go no further than the sensor size less the current size. On a sensor 1000
    // wide, a full-width region allows offset 0 alone; to reach width 400 at offset 300 the width
    // drops to its minimum, the offset moves to 300, and the width then grows to 400. A change in
    // either offset shrinks both sizes.
    if (current[2] != static_cast<int64_t>(offsetX) || current[3] != static_cast<int64_t>(offsetY)) {
      // Shrink first, so that the new offsets fit whatever the old size was.
      currentWidth = node[0]->GetMin();
      node[0]->SetValue(currentWidth, true);
      currentHeight = node[1]->GetMin();
      node[1]->SetValue(currentHeight, true);
      node[2]->SetValue(offsetX, true);
      node[3]->SetValue(offsetY, true);
    }
    // After a shrink this compares with the minima, so the wanted sizes are written unless they
    // are the minima. Without a shrink it compares with the sizes read, and an unchanged region
    // causes no write at all.
    if (currentWidth != static_cast<int64_t>(width) || currentHeight != static_cast<int64_t>(height)) {
      node[0]->SetValue(width, true);
      node[1]->SetValue(height, true);
    }
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

PGRStatus PGRGetMaxWidthAndHeight(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* width,
                                  int32_t* height) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  // The cached sizes are those of one camera: another one found later at the same list index
  // has another serial number. A camera without a readable one is always read.
  char serial[sizeof oskerrin.maxSizeCacheSerial] = {};
  // Read on every call, even when the cache will answer, because the serial is what shows whether
  // the cache belongs to this camera.
  openedCameraSerial(serial, sizeof serial);
  try {
    // Serial, list index and both sizes must fit. The test for an empty serial comes first: two
    // unreadable serials would otherwise compare equal.
    if (serial[0] != '\0' && std::strcmp(serial, oskerrin.maxSizeCacheSerial) == 0 &&
        oskerrin.maxSizeCacheIndex == oskerrin.openedIndex && oskerrin.maxSizeCacheWidth > 0 &&
        oskerrin.maxSizeCacheHeight > 0) {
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
    const int32_t w = static_cast<int32_t>(widthMax->GetValue(false, false));
    const int32_t h = static_cast<int32_t>(heightMax->GetValue(false, false));
    *width = w;
    *height = h;
    // The cache is filled after both sizes have been read, so it never pairs a new width with an
    // old height. A failed read leaves the former entry whole.
    oskerrin.maxSizeCacheIndex = oskerrin.openedIndex;
    oskerrin.maxSizeCacheWidth = w;
    oskerrin.maxSizeCacheHeight = h;
    // The local buffer takes its size from the cache field, so the copy fills the field exactly,
    // terminator included.
    std::memcpy(oskerrin.maxSizeCacheSerial, serial, sizeof serial);
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

PGRStatus PGRGetBayerPattern(JNIEnv* env, jobject obj, const cameraRecord& record, int32_t* pattern) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  try {
    CEnumerationPtr filter = cameraNodes().GetNode("PixelColorFilter");
    if (!usableForReading(filter)) {
      logFormatted(env, obj, "Cannot read PixelColorFilter");
      return PGR_FAILED;
    }
    const gcstring text = filter->ToString(false, false);
    // The pair of letters is searched with case respected, and that matters: ignoring case, the
    // "rG" inside "BayerGR" would pass for "RG" and the wrong pattern would be chosen.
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
    // A filter name that fits none of the cases is a failure and leaves the output alone, so it is
    // distinct from a camera that reports "none".
    if (code < 0) return PGR_FAILED;
    *pattern = code;
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}
