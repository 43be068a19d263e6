// Oskerrin's shared state, camera list, enumeration switches, camera information and opening.
#include "oskerrin_camera.h"

#include <cstring>

using namespace Spinnaker;
using namespace Spinnaker::GenApi;

// openedIndex and openedCamera belong together: the index says which list position was opened, the
// pointer holds the camera. isOpenedCamera needs both to agree before an operation may use the
// camera.
OskerrinState oskerrin;

// The order of the tests matters: the null test protects the IsInitialized call. It also rejects a
// record with index -1 while nothing is open, since openedIndex is -1 then too and the indexes
// match.
bool isOpenedCamera(const cameraRecord& record) {
  // An open that failed keeps the index but leaves no usable camera behind it (no handle, or one
  // whose initialisation failed): nothing may go through that.
  return record.cameraIndex == oskerrin.openedIndex && oskerrin.openedCamera != nullptr &&
         oskerrin.openedCamera->IsInitialized();
}

void logCaughtException(JNIEnv* env, jobject obj, const Spinnaker::Exception& e) {
  logFormatted(env, obj, "%s: Caught exception '%s' @ line %d", e.GetFunctionName(), e.GetErrorMessage(),
               e.GetLineNumber());
}

// A feature the camera lacks comes back as a null node, for which IsAvailable gives false. Callers
// can therefore pass the result of GetNode straight in.
bool usableForReading(const INode* node) {
  return IsAvailable(node) && IsReadable(node);
}

bool usableForWriting(const INode* node) {
  return IsAvailable(node) && IsWritable(node);
}

void copyFieldText(char* field, size_t capacity, const char* text, const char* otherwise) {
  // The fields hold at most 62 characters: a longer text is not cut but replaced, and so is one
  // the host could not take as a string.
  const size_t bound = capacity - 1;  // 63 bytes including the terminator
  // With a 64-byte field, bound is 63. A text of 62 characters stops at its terminator with length
  // 62, and 62 + 1 is not above 63, so it is copied. One of 63 characters gives 64 and is
  // replaced.
  size_t length = 0;
  bool printable = true;
  for (; text != nullptr && text[length] != '\0' && length < bound; ++length) {
    const unsigned char c = static_cast<unsigned char>(text[length]);
    // UTF-8 text outside ASCII fails here too: "ü" is the bytes 0xC3 0xBC, both above 0x7E.
    if (c < 0x20 || c > 0x7E) printable = false;
  }
  if (text == nullptr || text[length] != '\0' || length + 1 > bound || !printable) {
    std::strncpy(field, otherwise, capacity - 1);
    // strncpy writes no terminator when the replacement fills the space, so it is set by hand.
    field[capacity - 1] = '\0';
    return;
  }
  // The extra byte is the terminator.
  std::memcpy(field, text, length + 1);
}

// Forgets the opened camera without deinitialising it, so a camera still in use should go through
// PGRCloseCamera first.
PGRStatus PGRInit(JNIEnv* env, jobject obj) {
  oskerrin.openedIndex = -1;
  oskerrin.openedCamera = nullptr;
  try {
    // The instance is fetched once and kept until PGRReleaseSystem, so that one ReleaseInstance
    // matches one GetInstance.
    if (oskerrin.systemInstance == nullptr) oskerrin.systemInstance = System::GetInstance();
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_FAILED;
  }
}

// Renews the list that PGRGetCameraInfo and PGROpenCamera index into. A camera index is a position
// in the latest list and may mean another camera after this call. The result 0 stands for no
// cameras as well as for a failure.
int32_t PGRGetNumOfConnectedCameras(JNIEnv* env, jobject obj) {
  if (oskerrin.systemInstance == nullptr && PGRInit(env, obj) != PGR_OK) return 0;
  try {
    if (oskerrin.cameraListValid) oskerrin.cameraList.Clear();
    oskerrin.cameraList = oskerrin.systemInstance->GetCameras(true, true);
    oskerrin.cameraListValid = true;
    return static_cast<int32_t>(oskerrin.cameraList.GetSize());
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return 0;
  }
}

void PGRReleaseSystem(JNIEnv* env, jobject obj) {
  oskerrin.openedIndex = -1;
  // The order down to ReleaseInstance matters: Spinnaker refuses to release the system while
  // camera references are held, so the camera pointer goes first, then the list, then the
  // instance.
  oskerrin.openedCamera = nullptr;
  try {
    if (oskerrin.cameraListValid) {
      oskerrin.cameraList.Clear();
      oskerrin.cameraListValid = false;
    }
    if (oskerrin.systemInstance != nullptr) {
      oskerrin.systemInstance->ReleaseInstance();
      oskerrin.systemInstance = nullptr;
    }
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
  }
}

PGRStatus PGRCloseCamera(JNIEnv* env, jobject obj) {
  if (!isOpenedCamera(oskerrin.camera)) return PGR_ID_MISMATCH;
  const CameraPtr camera = oskerrin.openedCamera;
  const PGRStatus status = letGoOfOpenedCamera(env, obj);
  // The system is released after the close: a camera still initialised would stay claimed for the
  // life of the process.
  if (camera->IsInitialized()) oskerrin.unreleasedCamera = camera;
  oskerrin.openedIndex = -1;
  return status;
}

void letGoOfUnreleasedCamera(JNIEnv* env, jobject obj) {
  if (oskerrin.unreleasedCamera == nullptr) return;
  try {
    if (oskerrin.unreleasedCamera->IsInitialized()) oskerrin.unreleasedCamera->DeInit();
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
  }
  if (!oskerrin.unreleasedCamera->IsInitialized()) oskerrin.unreleasedCamera = nullptr;
}

void letGoOfUnopenedCamera(JNIEnv* env, jobject obj) {
  if (oskerrin.openedCamera == nullptr || isOpenedCamera(oskerrin.camera)) return;
  const CameraPtr camera = oskerrin.openedCamera;
  letGoOfOpenedCamera(env, obj);
  if (camera->IsInitialized()) oskerrin.unreleasedCamera = camera;
}

// Needs a non-null openedCamera, so callers run isOpenedCamera first. They also call it inside
// their try block, because fetching the map can throw.
INodeMap& cameraNodes() {
  return oskerrin.openedCamera->GetNodeMap();
}

PGRStatus selectEnumEntry(JNIEnv* env, jobject obj, const EnumSwitch& s) {
  try {
    INodeMap& nodes =
        s.map == NodeMapOf::Stream ? oskerrin.openedCamera->GetTLStreamNodeMap() : cameraNodes();
    CEnumerationPtr feature = nodes.GetNode(s.feature);
    if (!usableForWriting(feature)) {
      if (s.notWritableText != nullptr) logFormatted(env, obj, "%s", s.notWritableText);
      return s.notWritableResult;
    }
    // An unknown name gives a null entry, and an entry the camera does not offer at the moment is
    // not readable. Both end in noEntryResult.
    CEnumEntryPtr entry = feature->GetEntryByName(s.entry);
    if (!usableForReading(entry)) {
      if (s.noEntryText != nullptr) logFormatted(env, obj, "%s", s.noEntryText);
      return s.noEntryResult;
    }
    // An enumeration is written through the numeric value of its entry, which the camera defines,
    // so it is looked up by name and not hard-coded.
    feature->SetIntValue(entry->GetValue(), true);
    if (s.doneText != nullptr) logFormatted(env, obj, "%s", s.doneText);
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return s.exceptionResult;
  }
}

PGRStatus selectEnumEntry(JNIEnv* env, jobject obj, NodeMapOf map, const char* feature, const char* entry,
                          const char* notWritableText, const char* noEntryText) {
  return selectEnumEntry(
      env, obj,
      {map, feature, entry, notWritableText, PGR_FAILED, noEntryText, PGR_FAILED, nullptr, PGR_FAILED});
}

// Past the identity test each outcome gives PGR_OK, even a caught exception, so that a camera
// without Mode7 is no error. Only the log tells whether the mode was set.
PGRStatus PGRSetMode7(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) {
    logFormatted(env, obj, "env,obj,CameraID mismatch");
    return PGR_ID_MISMATCH;
  }
  return selectEnumEntry(
      env, obj,
      {NodeMapOf::Camera, "VideoMode", "Mode7", "PGRSetMode7: VideoMode node not found, cannot set Mode7",
       PGR_OK, "PGRSetMode7: Mode7 Not available", PGR_OK, "PGRSetMode7: Mode7 enabled", PGR_OK});
}

// As lenient as PGRSetMode7 but quieter: a missing feature or entry leaves no log line, while a
// caught exception is still logged.
PGRStatus PGRSetAdcBitDepth12(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) {
    logFormatted(env, obj, "CameraID mismatch");
    return PGR_ID_MISMATCH;
  }
  return selectEnumEntry(
      env, obj,
      {NodeMapOf::Camera, "AdcBitDepth", "Bit12", nullptr, PGR_OK, nullptr, PGR_OK, nullptr, PGR_OK});
}

PGRStatus PGRDisableAutoExposure(JNIEnv* env, jobject obj, const cameraRecord& record) {
  if (!isOpenedCamera(record)) return PGR_NOT_OPENED;
  return selectEnumEntry(env, obj, NodeMapOf::Camera, "ExposureAuto", "Off", "Cannot write to ExposureAuto",
                         "Cannot read entry 'Off' in ExposureAuto");
}

PGRStatus PGRDisableTrigger(JNIEnv* env, jobject obj) {
  if (!isOpenedCamera(oskerrin.camera)) return PGR_NOT_OPENED;
  return selectEnumEntry(env, obj, NodeMapOf::Camera, "TriggerMode", "Off", "Cannot write to TriggerMode",
                         "Cannot read entry 'Off' in TriggerMode");
}

PGRStatus PGRSetContinuousAcquisition(JNIEnv* env, jobject obj) {
  if (!isOpenedCamera(oskerrin.camera)) return PGR_NOT_OPENED;
  return selectEnumEntry(env, obj, NodeMapOf::Camera, "AcquisitionMode", "Continuous",
                         "Cannot write to AcquisitionMode",
                         "Cannot read entry 'Continuous' in AcquisitionMode");
}

// A camera closed, replaced without a close, or one whose open failed part-way: its acquisition
// ended and the camera deinitialised, so that it is not left streaming with its stream nodes
// locked, even when the SDK refuses the deinitialisation. What the SDK refuses is logged, and the
// camera is dropped all the same; the caller keeps one that is still initialised (an open takes it
// back, a close keeps it as the unreleased camera).
PGRStatus letGoOfOpenedCamera(JNIEnv* env, jobject obj) {
  PGRStatus status = PGR_OK;
  if (oskerrin.openedCamera != nullptr) {
    try {
      if (oskerrin.openedCamera->IsStreaming()) oskerrin.openedCamera->EndAcquisition();
    } catch (const Spinnaker::Exception& e) {
      logCaughtException(env, obj, e);
      status = PGR_FAILED;
    }
    try {
      if (oskerrin.openedCamera->IsInitialized()) oskerrin.openedCamera->DeInit();
    } catch (const Spinnaker::Exception& e) {
      logCaughtException(env, obj, e);
      status = PGR_FAILED;
    }
  }
  oskerrin.openedCamera = nullptr;
  return status;
}

PGRStatus PGRGetCameraInfo(JNIEnv* env, jobject obj, cameraRecord& record, uint32_t index) {
  if (oskerrin.systemInstance == nullptr && PGRInit(env, obj) != PGR_OK) return PGR_FAILED;
  if (!oskerrin.cameraListValid) {
    logFormatted(env, obj, "PGRGetCameraInfo: No camera list");
    return PGR_FAILED;
  }
  try {
    // A position beyond the int range is a negative index of the host's: no camera is there.
    CameraPtr camera =
        index <= static_cast<uint32_t>(INT32_MAX) ? oskerrin.cameraList.GetByIndex(index) : nullptr;
    if (camera == nullptr) {
      logFormatted(env, obj, "PGRGetCameraInfo: Invalid camera index %d\n", static_cast<int32_t>(index));
      return PGR_FAILED;
    }
    INodeMap& device = camera->GetTLDeviceNodeMap();
    struct Field {
      const char* feature;
      char* text;
    } fields[] = {{"DeviceVendorName", record.vendorText},
                  {"DeviceModelName", record.modelText},
                  {"DeviceVersion", record.versionText}};
    for (const Field& field : fields) {
      CStringPtr node = device.GetNode(field.feature);
      if (usableForReading(node)) {
        const gcstring value = node->GetValue();
        copyFieldText(field.text, sizeof record.vendorText, value.c_str(), "unknown");
      } else {
        copyFieldText(field.text, sizeof record.vendorText, "unknown", "unknown");
      }
    }
    // Gamma can be read: the probe passes its identity test only for the camera already open.
    double value = 0, minimum = 0, maximum = 0;
    if (PGRGetGamma(env, obj, record, &value, &minimum, &maximum) == PGR_OK) record.gammaEnabled = 1;
    record.isUSB3 = 0;
    record.isUSB3Camera = 0;
    record.linkSpeed = 0;
    record.throughputLimit = 0;
    record.electronsPerADU = 0.0f;
    record.currentSpeed[0] = '\0';
    record.cameraIndex = static_cast<int32_t>(index);
    return PGR_OK;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_EXCEPTION_CAUGHT;
  }
}

void cameraSerial(const CameraPtr& camera, char* serial, size_t capacity) {
  serial[0] = '\0';
  if (camera == nullptr) return;
  try {
    CStringPtr node = camera->GetTLDeviceNodeMap().GetNode("DeviceSerialNumber");
    if (usableForReading(node)) copyFieldText(serial, capacity, node->GetValue().c_str(), "");
  } catch (const Spinnaker::Exception&) {
    serial[0] = '\0';
  }
}

bool listedCameraIsOpened(uint32_t index) {
  if (oskerrin.openedCamera == nullptr || !oskerrin.cameraListValid ||
      index > static_cast<uint32_t>(INT32_MAX))
    return false;
  CameraPtr listed;
  try {
    listed = oskerrin.cameraList.GetByIndex(index);
  } catch (const Spinnaker::Exception&) {
    return false;
  }
  if (listed == nullptr) return false;
  if (listed == oskerrin.openedCamera) return true;
  char listedSerial[64], openedSerial[64];
  cameraSerial(listed, listedSerial, sizeof listedSerial);
  cameraSerial(oskerrin.openedCamera, openedSerial, sizeof openedSerial);
  return listedSerial[0] != '\0' && std::strcmp(listedSerial, openedSerial) == 0;
}

PGRStatus PGROpenCamera(JNIEnv* env, jobject obj, cameraRecord& record) {
  if (oskerrin.systemInstance == nullptr && PGRInit(env, obj) != PGR_OK) {
    logFormatted(env, obj, "Cannot OpenCamera");
    return PGR_FAILED;
  }
  letGoOfUnreleasedCamera(env, obj);
  // A held camera that will not deinitialise is still in use: another camera is not opened beside
  // it, and the held one stays the opened camera, acquiring again when it was.
  const CameraPtr held = oskerrin.openedCamera;
  const bool heldWasStreaming = held != nullptr && held->IsStreaming();
  letGoOfOpenedCamera(env, obj);
  if (held != nullptr && held->IsInitialized()) {
    CameraPtr listed;
    try {
      if (oskerrin.cameraListValid)
        listed = oskerrin.cameraList.GetByIndex(static_cast<uint32_t>(record.cameraIndex));
    } catch (const Spinnaker::Exception& e) {
      logCaughtException(env, obj, e);
    }
    if (listed != held) {
      oskerrin.openedCamera = held;
      try {
        if (heldWasStreaming && !held->IsStreaming()) held->BeginAcquisition();
      } catch (const Spinnaker::Exception& e) {
        logCaughtException(env, obj, e);
      }
      return PGR_FAILED;
    }
  }
  if (!oskerrin.cameraListValid) {
    logFormatted(env, obj, "PGROpenCamera: No camera list");
    return PGR_FAILED;
  }
  try {
    oskerrin.openedCamera = oskerrin.cameraList.GetByIndex(static_cast<uint32_t>(record.cameraIndex));
    if (oskerrin.openedCamera == nullptr) {
      logFormatted(env, obj, "PGROpenCamera: No sich camera %d\n", record.cameraIndex);
      return PGR_FAILED;
    }
    oskerrin.openedCamera->Init();
    // A closed camera that would not deinitialise and is opened again is in use, no longer unreleased.
    if (oskerrin.unreleasedCamera == oskerrin.openedCamera) oskerrin.unreleasedCamera = nullptr;
  } catch (const Spinnaker::Exception& e) {
    logCaughtException(env, obj, e);
    return PGR_EXCEPTION_CAUGHT;
  }
  oskerrin.openedIndex = record.cameraIndex;
  // Start-up settings: each for its effect only.
  PGRSetMode7(env, obj, record);
  PGRSetAdcBitDepth12(env, obj, record);
  PGRDisableAutoGain(env, obj, record);
  PGRDisableAutoExposure(env, obj, record);
  PGRDisableFramerateControl(env, obj, record);
  // Gamma switched off here is off whatever the record believed of the camera before; a switch
  // that stays as it was is read, so that gamma reads as the camera has it.
  if (DisableGamma(env, obj, record) == PGR_OK) {
    record.gammaEnabled = 0;
  } else {
    const int32_t on = gammaSwitchState(record);
    if (on >= 0) record.gammaEnabled = static_cast<uint8_t>(on);
  }
  PGROnBoardColorControl(env, obj, record);
  PGRCheckLinkSpeed(env, obj, record);
  return PGR_OK;
}
