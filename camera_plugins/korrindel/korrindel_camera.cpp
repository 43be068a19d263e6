// Korrindel's state and its GigE-only helpers: integer ranges, the trigger set-up, parameter limits.
#include "korrindel_camera.h"

#include <cstdint>

// Continuous mode until the first libStartAcquisition says otherwise.
KorrindelState korrindel(2);

using namespace Basler_GigECameraParams;

void setErrorText(const char* text) {
  copySdkText(korrindel.errorText, sizeof korrindel.errorText, text);
}

void setIntegerInRange(GenApi::IInteger& feature, jint value) {
  const int64_t wide = value;
  const int64_t minimum = feature.GetMin();
  const int64_t maximum = feature.GetMax();
  if (minimum <= wide && wide <= maximum) feature.SetValue(wide);
}

void prepareAcquisition() {
  Pylon::CBaslerGigECamera& camera = korrindel.camera;
  if (GenApi::IsAvailable(camera.TriggerSelector.GetEntry(TriggerSelector_AcquisitionStart))) {
    camera.TriggerSelector.SetValue(TriggerSelector_AcquisitionStart);
    camera.TriggerMode.SetValue(TriggerMode_Off);
  }
  prepareFrameStartTrigger(korrindel);
}

void removeParameterLimits() {
  Pylon::CBaslerGigECamera& camera = korrindel.camera;
  if (GenApi::IsAvailable(camera.ParameterSelector.GetEntry(ParameterSelector_Gain))) {
    camera.ParameterSelector.SetValue(ParameterSelector_Gain);
    camera.RemoveLimits.SetValue(true);
  }
  if (GenApi::IsAvailable(camera.ParameterSelector.GetEntry(ParameterSelector_Framerate))) {
    camera.ParameterSelector.SetValue(ParameterSelector_Framerate);
    camera.RemoveLimits.SetValue(true);
  }
}
