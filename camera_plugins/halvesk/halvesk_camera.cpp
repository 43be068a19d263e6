// Halvesk's state and its trigger set-up.
#include "halvesk_camera.h"

#include "pylon_acquisition.h"

// Continuous mode until the first libStartAcquisition says otherwise.
HalveskState halvesk(1);

void prepareAcquisition(bool longExposure) {
  prepareFrameStartTrigger(halvesk, longExposure);
}
