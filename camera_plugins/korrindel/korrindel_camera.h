// Korrindel's camera state record and the helpers only its GigE cameras need.
#pragma once

#include <jni.h>

#include "PylonIncludes.h"
#include "pylon_camera.h"
#include "pylon_plugin.h"

using KorrindelState = PylonState<Pylon::CBaslerGigECamera, Pylon::CPylonGigEStreamGrabber>;

extern KorrindelState korrindel;

// Writes value only when it lies within the feature's minimum and maximum, both included.
void setIntegerInRange(GenApi::IInteger& feature, jint value);

// Trigger and exposure-mode set-up for the next acquisition.
void prepareAcquisition();
// Lifts the camera's own limits of gain and frame rate where it offers that.
void removeParameterLimits();
