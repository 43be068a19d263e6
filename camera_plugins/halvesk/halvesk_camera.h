// Halvesk's camera state record and the trigger set-up of its USB3 Vision cameras.
#pragma once

#include "PylonIncludes.h"
#include "pylon_state.h"

using HalveskState = PylonState<Pylon::CBaslerUsbCamera, Pylon::CPylonUsbStreamGrabber>;

extern HalveskState halvesk;

// Trigger and exposure-mode set-up for the next acquisition, in long-exposure mode or not: USB3 Vision
// cameras have no AcquisitionStart trigger to switch off, so this is the frame-start part alone.
void prepareAcquisition(bool longExposure);
