// Oskerrin's acquisition stream: buffer set-up, start and stop, and one frame into the host's array.
#include <cstring>

#include "oskerrin_camera.h"

using namespace Spinnaker;
using namespace Spinnaker::GenApi;

namespace {

// The pixel format index of an image's sample layout, -1 for one the plug-in has no index for.
int32_t pixelFormatIndexOf(PixelFormatEnums layout) {
  for (int32_t index = 0; index < 10; ++index) {
    if (pixelFormatOfIndex(index) == layout) return index;
  }
  return -1;
}

}  // namespace

PGRStatus PGRConfigureStream(JNIEnv* env, jobject obj) {
  if (!isOpenedCamera(oskerrin.camera)) return PGR_NOT_OPENED;
  try {
    INodeMap& stream = oskerrin.openedCamera->GetTLStreamNodeMap();
    CEnumerationPtr handling = stream.GetNode("StreamBufferHandlingMode");
    if (!usableForWriting(handling)) {
      logFormatted(env, obj, "Cannot write to StreamBufferHandlingMode");
      return PGR_FAILED;
    }
    CEnumEntryPtr currentHandling = handling->GetCurrentEntry(false, false);
    if (!usableForReading(currentHandling)) {
      logFormatted(env, obj, "Cannot read from StreamBufferHandlingMode");
      return PGR_FAILED;
    }
    const PGRStatus countMode = selectEnumEntry(env, obj, NodeMapOf::Stream, "StreamBufferCountMode",
                                                "Manual", "Cannot write to StreamBufferCountMode",
                                                "No entry 'Manual' in StreamBufferCountMode");
    if (countMode != PGR_OK) return countMode;
    CIntegerPtr count = stream.GetNode("StreamBufferCountManual");
    if (!usableForWriting(count)) {
      logFormatted(env, obj, "Cannot write to StreamBufferCountManual");
      return PGR_FAILED;
    }
    const int64_t maximum = count->GetMax();
    if (oskerrin.streamBufferCap > maximum) oskerrin.streamBufferCap = maximum;
    // A cap lowered by an earlier camera may lie below what this one needs: it gets its least
    // count then, so that it can stream at all.
    const int64_t minimum = count->GetMin();
    count->SetValue(oskerrin.streamBufferCap < minimum ? minimum : oskerrin.streamBufferCap, true);
    // A missing entry raises through the null entry pointer, like any SDK failure.
    CEnumEntryPtr overwrite = handling->GetEntryByName("OldestFirstOverwrite");
    handling->SetIntValue(overwrite->GetValue(), true);
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

// Stream, acquisition mode and trigger are set before BeginAcquisition, and a failure in any of
// them ends the start. Their own status codes are folded into PGR_FAILED; the link speed check has
// no say in the result.
PGRStatus PGRStartAcquisition(JNIEnv* env, jobject obj) {
  if (!isOpenedCamera(oskerrin.camera)) return PGR_NOT_OPENED;
  if (PGRConfigureStream(env, obj) != PGR_OK) return PGR_FAILED;
  if (PGRSetContinuousAcquisition(env, obj) != PGR_OK) return PGR_FAILED;
  if (PGRDisableTrigger(env, obj) != PGR_OK) return PGR_FAILED;
  PGRCheckLinkSpeed(env, obj, oskerrin.camera);
  try {
    oskerrin.openedCamera->BeginAcquisition();
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

PGRStatus PGRStopAcquisition(JNIEnv* env, jobject obj) {
  if (!isOpenedCamera(oskerrin.camera)) return PGR_NOT_OPENED;
  try {
    oskerrin.openedCamera->EndAcquisition();
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

PGRStatus PGRGetVideoData(DeferredLog& log, uint8_t* destination, int32_t length, int32_t timeoutMs) {
  if (!isOpenedCamera(oskerrin.camera)) return PGR_NOT_OPENED;
  try {
    // A negative time-out would widen to an endless wait: it waits not at all instead.
    const uint64_t timeout = timeoutMs > 0 ? static_cast<uint64_t>(timeoutMs) : 0u;
    ImagePtr image = oskerrin.openedCamera->GetNextImage(timeout, 0);
    if (image->IsIncomplete()) {
      log.formatted("image is incomplete");
      return PGR_FAILED;
    }
    if (image->GetImageStatus() != IMAGE_NO_ERROR) {
      log.formatted("Image contains errors");
      return PGR_FAILED;
    }
    // Only an image of the region and sample layout the host was told fills its array as it
    // expects: a larger one would pass the size test below with the first part of its rows.
    const int32_t format = pixelFormatIndexOf(image->GetPixelFormat());
    if (static_cast<int64_t>(image->GetWidth()) != oskerrin.frameWidth ||
        static_cast<int64_t>(image->GetHeight()) != oskerrin.frameHeight || format < 0 ||
        format != oskerrin.pixelFormatIndex) {
      log.formatted(
          "image does not match the mode: image is %d x %d mode=%d, mode in force is %d x %d mode=%d",
          static_cast<int32_t>(image->GetWidth()), static_cast<int32_t>(image->GetHeight()), format,
          oskerrin.frameWidth, oskerrin.frameHeight, oskerrin.pixelFormatIndex);
      return PGR_FAILED;
    }
    const uint64_t bufferSize = image->GetBufferSize();
    const void* data = image->GetData();
    if (length < 0 || bufferSize < static_cast<uint64_t>(static_cast<int64_t>(length)) ||
        (data == nullptr && length > 0)) {
      log.formatted("buffer size error: buffer is %d bytes, QM asks for %d bytes",
                    static_cast<int32_t>(bufferSize), length);
      return PGR_FAILED;
    }
    if (length > 0) std::memcpy(destination, data, static_cast<size_t>(length));
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    log.formatted("%s: Caught exception '%s' @ line %d", e.GetFunctionName(), e.GetErrorMessage(),
                  e.GetLineNumber());
    return PGR_FAILED;
  }
}
