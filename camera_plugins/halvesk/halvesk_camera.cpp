// Halvesk's state and its error text.
#include "halvesk_camera.h"

// Continuous mode until the first libStartAcquisition says otherwise.
HalveskState halvesk(1);

void setErrorText(const char* text) {
  copySdkText(halvesk.errorText, sizeof halvesk.errorText, text);
}

void prepareAcquisition() {
  prepareFrameStartTrigger(halvesk);
}
