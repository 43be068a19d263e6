// Korrindel's state and its GigE-only helpers: the trigger set-up and the parameter limits.
#include "korrindel_camera.h"

#include "pylon_acquisition.h"

// Continuous mode until the first libStartAcquisition says otherwise.
KorrindelState korrindel(2);

using namespace Basler_GigECameraParams;

void prepareAcquisition(bool longExposure) {
  Pylon::CBaslerGigECamera& camera = korrindel.camera;
  if (GenApi::IsAvailable(camera.TriggerSelector.GetEntry(TriggerSelector_AcquisitionStart))) {
    camera.TriggerSelector.SetValue(TriggerSelector_AcquisitionStart);
    camera.TriggerMode.SetValue(TriggerMode_Off);
  }
  prepareFrameStartTrigger(korrindel, longExposure);
}

void removeParameterLimits() {
  Pylon::CBaslerGigECamera& camera = korrindel.camera;
  for (ParameterSelectorEnums parameter : {ParameterSelector_Gain, ParameterSelector_Framerate}) {
    if (GenApi::IsAvailable(camera.ParameterSelector.GetEntry(parameter))) {
      camera.ParameterSelector.SetValue(parameter);
      camera.RemoveLimits.SetValue(true);
    }
  }
}
