// Korrindel's camera state record and the helpers only its GigE cameras need.
#pragma once

#include "PylonIncludes.h"
#include "pylon_state.h"

using KorrindelState = PylonState<Pylon::CBaslerGigECamera, Pylon::CPylonGigEStreamGrabber>;

extern KorrindelState korrindel;

// Trigger and exposure-mode set-up for the next acquisition, in long-exposure mode or not.
void prepareAcquisition(bool longExposure);
// Lifts the camera's own limits of gain and frame rate where it offers that.
void removeParameterLimits();
