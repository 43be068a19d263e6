// Both pylon plug-ins' feature helpers: colour, pixel format, property access, binning, automatic exposure,
// texts.
#pragma once

#include <jni.h>

#include "PylonIncludes.h"
#include "plugin_text.h"
#include "pylon_plugin.h"
#include "pylon_state.h"

// A colour camera is one with white-balance ratios to select.
template <typename State>
bool isColourCamera(State& state) {
  return GenApi::IsImplemented(state.camera.BalanceRatioSelector);
}

// The first 8-bit Bayer format the camera offers, BayerRG8 when it offers none of the others.
template <typename State>
auto bestBayer8Format(State& state) {
  auto& camera = state.camera;
  using Format = EnumOf<decltype(camera.PixelFormat)>;
  static const Format preferred[] = {Format::PixelFormat_BayerBG8, Format::PixelFormat_BayerGB8,
                                     Format::PixelFormat_BayerGR8};
  for (Format format : preferred) {
    if (GenApi::IsAvailable(camera.PixelFormat.GetEntry(format))) return format;
  }
  return Format::PixelFormat_BayerRG8;
}

// Video modes 0 to 2: 8-bit raw Bayer in every mode on a colour camera, mono[mode] on a mono
// one. Other modes leave the format alone, and so does a running acquisition.
template <typename State, typename Format>
void setVideoModeFormat(State& state, jint mode, const Format (&mono)[3]) {
  if (mode < 0 || mode > 2 || refusedWhileAcquiring(state)) return;
  sendOwedAcquisitionStop(state);
  state.camera.PixelFormat.SetValue(isColourCamera(state) ? bestBayer8Format(state) : mono[mode]);
}

// Points BalanceRatioSelector at the colour of ids 4 to 6, on colour cameras.
template <typename State>
void selectBalanceRatio(State& state, jint id) {
  auto& camera = state.camera;
  using Ratio = EnumOf<decltype(camera.BalanceRatioSelector)>;
  if (!GenApi::IsImplemented(camera.BalanceRatioSelector)) return;
  switch (id) {
    case 4:
      camera.BalanceRatioSelector.SetValue(Ratio::BalanceRatioSelector_Red);
      break;
    case 5:
      camera.BalanceRatioSelector.SetValue(Ratio::BalanceRatioSelector_Blue);
      break;
    case 6:
      camera.BalanceRatioSelector.SetValue(Ratio::BalanceRatioSelector_Green);
      break;
    default:
      break;
  }
}

// Exposure of id 1 is the trigger signal's business: in long-exposure mode or TriggerWidth.
template <typename State>
bool exposureGuard(State& state) {
  using Exposure = EnumOf<decltype(state.camera.ExposureMode)>;
  return state.longExposure || state.camera.ExposureMode.GetValue() == Exposure::ExposureMode_TriggerWidth;
}

// Whether property id (0 to lastId) may be read or written now: id 1 not while the exposure
// guard holds. Selects the balance colour of ids 4 to 6 first, as their every read and write needs.
template <typename State>
bool reachProperty(State& state, jint id, jint lastId) {
  if (id < 0 || id > lastId) return false;
  if (id == 1 && exposureGuard(state)) return false;
  selectBalanceRatio(state, id);
  return true;
}

// A region of interest: offsets and size.
struct Region {
  int64_t x, y, width, height;
};

// The region in force; an offset the camera does not let be read counts as 0.
template <typename Camera>
Region regionInForce(Camera& camera) {
  auto offset = [](auto& feature) -> int64_t { return GenApi::IsReadable(feature) ? feature.GetValue() : 0; };
  return Region{offset(camera.OffsetX), offset(camera.OffsetY), camera.Width.GetValue(),
                camera.Height.GetValue()};
}

// Writes region in an order that every earlier region allows: offsets to 0, the size, then the
// offsets, each with verification and unadjusted. With offsetsWhenWritable, an offset the
// camera does not let be written is left alone.
template <typename Camera>
void writeRegion(Camera& camera, const Region& region, bool offsetsWhenWritable) {
  auto writeOffset = [&](auto& feature, int64_t value) {
    if (!offsetsWhenWritable || GenApi::IsWritable(feature)) feature.SetValue(value);
  };
  writeOffset(camera.OffsetX, 0);
  writeOffset(camera.OffsetY, 0);
  camera.Width.SetValue(region.width);
  camera.Height.SetValue(region.height);
  writeOffset(camera.OffsetX, region.x);
  writeOffset(camera.OffsetY, region.y);
}

// The host's region, refused while an acquisition runs. A write the camera refuses part-way
// brings back the region in force before, so that frames keep the size the host was told.
template <typename State>
jint setRegion(State& state, const Region& region, bool offsetsWhenWritable) {
  if (refusedWhileAcquiring(state)) return kFailure;
  sendOwedAcquisitionStop(state);
  auto& camera = state.camera;
  const Region before = regionInForce(camera);
  try {
    writeRegion(camera, region, offsetsWhenWritable);
  } catch (...) {
    bestEffort([&] { writeRegion(camera, before, offsetsWhenWritable); });
    throw;
  }
  return kSuccess;
}

// Binning factor 2 both ways when on, else 1. A refused vertical factor brings back the
// horizontal one and the region that it made the camera shrink.
template <typename State>
void enableBinning(State& state, jboolean on) {
  sendOwedAcquisitionStop(state);
  auto& camera = state.camera;
  const int64_t factor = on != JNI_FALSE ? 2 : 1;
  const int64_t horizontal = camera.BinningHorizontal.GetValue();
  const Region before = regionInForce(camera);
  camera.BinningHorizontal.SetValue(factor);
  try {
    camera.BinningVertical.SetValue(factor);
  } catch (...) {
    bestEffort([&] {
      camera.BinningHorizontal.SetValue(horizontal);
      writeRegion(camera, before, true);
    });
    throw;
  }
}

// Automatic exposure Continuous or Off, on cameras that have it.
template <typename State>
void enableAutoExposure(State& state, jboolean on) {
  auto& camera = state.camera;
  using Auto = EnumOf<decltype(camera.ExposureAuto)>;
  if (GenApi::IsImplemented(camera.ExposureAuto)) {
    camera.ExposureAuto.SetValue(on != JNI_FALSE ? Auto::ExposureAuto_Continuous : Auto::ExposureAuto_Off);
  }
}

// The camera's own number of its current ExposureAuto entry, 0 on cameras without it.
template <typename State>
jint autoExposureEnabled(State& state) {
  auto& camera = state.camera;
  return GenApi::IsImplemented(camera.ExposureAuto) ? lowBits(camera.ExposureAuto.GetIntValue()) : 0;
}

// A camera text, or an empty text when the camera has none or cannot give it.
template <typename State>
jstring cameraText(State& state, JNIEnv* env, GenApi::IString& feature) {
  const bool present =
      guarded(state, false, [&] { return GenApi::IsAvailable(feature) && !feature.GetValue().empty(); });
  if (present) {
    jstring text = guarded<jstring>(state, nullptr,
                                    [&] { return newCheckedJavaString(env, feature.GetValue().c_str()); });
    if (text != nullptr) return text;
  }
  return newJavaString(env, "");
}
