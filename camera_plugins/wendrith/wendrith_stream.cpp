// Wendrith's stream start and frame fetch: one buffer from the SDK into the host's pinned array.
#include <climits>

#include "wendrith_camera.h"
#include "wendrith_unpack.h"

namespace {

// Sizes go into "%d" lines; a size beyond an int is shown as the largest int.
int printable(uint64_t size) {
  // A plain cast would show 4294967295 as -1. deliveredBytes gives the largest uint64_t when a
  // frame's geometry overflows, and that is printed as 2147483647.
  return size > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// A buffer that the SDK would not take back, and its device. It goes back before the next fetch or
// stream stop: a refused requeue must not cost the stream one of its buffers for good.
acDevice heldDevice = nullptr;
acBuffer heldBuffer = nullptr;

// Gives the fetched buffer back; one that the SDK refuses is held for the next try.
int32_t giveBack(ArenaCameraState* record, acBuffer buffer) {
  const int32_t status = acDeviceRequeueBuffer(record->device, buffer);
  if (status != AC_ERR_SUCCESS) {
    heldDevice = record->device;
    heldBuffer = buffer;
  }
  return status;
}

}  // namespace

int32_t giveBackHeldBuffer(const ArenaCameraState* record) {
  if (heldBuffer == nullptr) return AC_ERR_SUCCESS;
  if (heldDevice != record->device) {
    forgetHeldBuffer();
    return AC_ERR_SUCCESS;
  }
  const int32_t status = acDeviceRequeueBuffer(heldDevice, heldBuffer);
  if (status == AC_ERR_SUCCESS) forgetHeldBuffer();
  return status;
}

void forgetHeldBuffer() {
  heldDevice = nullptr;
  heldBuffer = nullptr;
}

int32_t ArenaStartAcquisition(JNIEnv* env, jobject obj, ArenaCameraState* record) {
  if (record->streaming == 1) return AC_ERR_SUCCESS;
  if (record->device == nullptr) {
    logFormatted(env, obj, "Start Acquisition failed: %s\n", failureText(kStatusInvalidHandle));
    return kStatusInvalidHandle;
  }
  const int32_t status = acDeviceStartStreamNumBuffersAndFlags(record->device, 16, 0);
  if (status != AC_ERR_SUCCESS) {
    logFormatted(env, obj, "Start Acquisition failed: %s\n", arenaErrorText());
    return status;
  }
  record->streaming = 1;
  return AC_ERR_SUCCESS;
}

int32_t ArenaGetVideoData(ArenaCameraState* record, uint8_t* destination, int32_t length, int32_t timeoutMs,
                          DeferredLog& log) {
  if (record->streaming != 1) {
    log.formatted("Video is not running");
    return kStatusNoData;
  }
  // While the SDK will not take back the buffer held from before, no other is taken from the stream.
  int32_t status = giveBackHeldBuffer(record);
  if (status != AC_ERR_SUCCESS) return status;
  acBuffer buffer = nullptr;
  status = acDeviceGetBuffer(record->device, static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs), &buffer);
  if (status != AC_ERR_SUCCESS) {
    log.formatted("GetVideoData failed: %s\n", arenaErrorText());
    return status;
  }
  bool8_t incomplete = 0;
  status = acBufferIsIncomplete(buffer, &incomplete);
  if (status != AC_ERR_SUCCESS) {
    log.formatted("GetVideoData: BufferIsIncomplete call failed: %s", arenaErrorText());
    giveBack(record, buffer);
    return status;
  }
  if (incomplete) {
    log.formatted("GetVideoData: BufferIsIncomplete: %s", arenaErrorText());
    giveBack(record, buffer);
    return kStatusInvalidBuffer;
  }
  size_t height = 0;
  size_t width = 0;
  uint64_t pixelFormat = 0;
  uint8_t* data = nullptr;
  status = acImageGetHeight(buffer, &height);
  status |= acImageGetWidth(buffer, &width);
  status |= acImageGetPixelFormat(buffer, &pixelFormat);
  status |= acImageGetData(buffer, &data);
  if (status != AC_ERR_SUCCESS) {
    giveBack(record, buffer);
    return status;
  }
  size_t filled = 0;
  status = acBufferGetSizeFilled(buffer, &filled);
  if (status != AC_ERR_SUCCESS) {
    giveBack(record, buffer);
    return status;
  }
  const FrameView frame{pixelFormat, width, height, data, filled};
  const uint64_t capacity = length < 0 ? 0 : static_cast<uint64_t>(length);
  // A refused frame goes back to the SDK as well; its own status is the one reported.
  int32_t refused = AC_ERR_SUCCESS;
  switch (deliverFrame(frame, destination, capacity)) {
    case kDelivered:
      break;
    case kTooLarge:
      // "qm buffer" is the system's own name for the host's array in this line.
      log.formatted("ArenaGetVideoData: buffer size %d larger than qm buffer size %d\n",
                    printable(deliveredBytes(frame)), static_cast<int>(length));
      refused = kStatusBufferTooSmall;
      break;
    case kSourceTooShort:
      log.formatted("ArenaGetVideoData: image data size %d smaller than its pixels need %d\n",
                    printable(filled), printable(sourceBytes(frame)));
      refused = kStatusInvalidBuffer;
      break;
    case kShortOfArray:
      log.formatted("ArenaGetVideoData: frame size %d smaller than qm buffer size %d\n",
                    printable(arrayBytes(frame)), static_cast<int>(length));
      refused = kStatusInvalidBuffer;
      break;
    case kNoBuffer:
      log.formatted("ArenaGetVideoData: null image data or destination\n");
      refused = kStatusInvalidAddress;
      break;
    case kUnsupportedFormat:
      log.formatted("ArenaGetVideoData: pixel format 0x%08x cannot be delivered\n",
                    static_cast<unsigned>(pixelFormat));
      refused = kStatusInvalidBuffer;
      break;
  }
  const int32_t requeued = giveBack(record, buffer);
  return refused != AC_ERR_SUCCESS ? refused : requeued;
}
