// Tests of Korrindel's properties, feature methods, look-up table and camera texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "korrindel_fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr int32_t kCam = 0;

class KorrindelProperties : public KorrindelFixture {
 protected:
  void SetUp() override {
    KorrindelFixture::SetUp();
    open();
  }
};

// Opens the colour camera instead, which ids 4 to 6 need: on a mono camera the balance is not
// available. kCam addresses this one as well.
class KorrindelColourProperties : public KorrindelFixture {
 protected:
  void SetUp() override {
    KorrindelFixture::SetUp();
    open(true);
  }
};

// One id of the table read through libGetValue, libGetMin and libGetMax from a feature set here.
struct ReadCase {
  const char* name;
  jint id;
  const char* feature;
  bool isFloat;
  double value, min, max;
  jint expectValue, expectMin, expectMax;
};

class PropertyRead : public KorrindelColourProperties, public testing::WithParamInterface<ReadCase> {};

// Value and limits are set after the open, so they replace whatever range the open left behind
// when it lifted the camera's limits.
TEST_P(PropertyRead, ScalesAndTruncatesTheFeature) {
  const ReadCase& c = GetParam();
  if (c.isFloat) {
    pylonControlSetFloat(kCam, c.feature, c.value, c.min, c.max);
  } else {
    pylonControlSetInteger(kCam, c.feature, static_cast<int64_t>(c.value), static_cast<int64_t>(c.min),
                           static_cast<int64_t>(c.max), 1);
  }
  EXPECT_EQ(c.expectValue, K(libGetValue)(env(), obj(), c.id));
  EXPECT_EQ(c.expectMin, K(libGetMin)(env(), obj(), c.id));
  EXPECT_EQ(c.expectMax, K(libGetMax)(env(), obj(), c.id));
  EXPECT_TRUE(K(libIsAvailable)(env(), obj(), c.id));
}

// Gamma 0.99999 must give 99, so the conversion truncates 99.999 and does not round it to 100. The
// frame-rate maximum of 1e9 times 100 is 1e11, beyond a Java int, and is held at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyRead,
    testing::Values(
        // Integer features after the limits were lifted read their wide range; set them plainly here.
        ReadCase{"GainRawAsIs", 0, "GainRaw", false, 300, 0, 1023, 300, 0, 1023},
        ReadCase{"ExposureTruncated", 1, "ExposureTimeAbs", true, 1234.9, 35, 1e7, 1234, 35, 10000000},
        ReadCase{"GammaTimes100", 2, "Gamma", true, 1.0, 0.0, 3.99998, 100, 0, 399},
        ReadCase{"GammaJustBelowOneGives99", 2, "Gamma", true, 0.99999, 0.5, 2.0, 99, 50, 200},
        ReadCase{"BlackLevelRawAsIs", 3, "BlackLevelRaw", false, 17, 0, 255, 17, 0, 255},
        ReadCase{"RedBalance", 4, "BalanceRatioAbs[Red]", true, 1.5, 0, 4, 150, 0, 400},
        ReadCase{"BlueBalance", 5, "BalanceRatioAbs[Blue]", true, 2.25, 0, 4, 225, 0, 400},
        ReadCase{"GreenBalance", 6, "BalanceRatioAbs[Green]", true, 0.75, 0, 4, 75, 0, 400},
        ReadCase{"FrameRateTimes100", 7, "AcquisitionFrameRateAbs", true, 10.25, 0.0, 1e9, 1025, 0,
                 2147483647},
        ReadCase{"SubstrateVoltageAsIs", 8, "SubstrateVoltage", false, 64, 0, 127, 64, 0, 127}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Three ratios share one feature and the selector decides which is seen. Each read has to select
// its own colour first, or id 6 would return blue's 175 in place of green's 100.
TEST_F(KorrindelColourProperties, BalanceReadsSelectTheirColourFirst) {
  pylonControlSetFloat(kCam, "BalanceRatioAbs[Blue]", 1.75, 0, 4);
  pylonControlSetFloat(kCam, "BalanceRatioAbs[Green]", 1.0, 0, 4);
  EXPECT_EQ(175, K(libGetValue)(env(), obj(), 5));
  EXPECT_EQ(100, K(libGetValue)(env(), obj(), 6));
  EXPECT_THAT(sdkCalls("BalanceRatioSelector.SetValue"),
              ElementsAre("BalanceRatioSelector.SetValue Blue", "BalanceRatioSelector.SetValue Green"));
}

// Availability is settled before the selector is written, so a camera without balance gets no
// write that it would have to refuse.
TEST_F(KorrindelProperties, AMonoCameraHasNoBalanceAndReadsItAsZero) {
  EXPECT_FALSE(K(libIsAvailable)(env(), obj(), 5));
  EXPECT_EQ(0, K(libGetValue)(env(), obj(), 5));
  EXPECT_THAT(sdkCalls("BalanceRatioSelector.SetValue"), IsEmpty());
}

// 5e8 in hundredths is 5e10, far outside 32 bits. Casting such a double to int is undefined in
// C++, so the value must be limited before the cast, at both ends.
TEST_F(KorrindelProperties, ValuesBeyondTheIntRangeAreHeldToIt) {
  pylonControlSetFloat(kCam, "AcquisitionFrameRateAbs", 5e8, -5e8, 1e300);
  EXPECT_EQ(2147483647, K(libGetValue)(env(), obj(), 7));
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(-2147483647 - 1, K(libGetMin)(env(), obj(), 7));
  EXPECT_EQ(2147483647, K(libGetMax)(env(), obj(), 7));
}

// Integer features are cut and not held to the range: 2^32 + 5 keeps only its low 32 bits, which
// is 5. This differs from the float features, which stop at the largest int.
TEST_F(KorrindelProperties, IntegerFeaturesReachTheHostAsTheirLow32Bits) {
  pylonControlSetInteger(kCam, "SubstrateVoltage", (int64_t{1} << 32) + 5, 0, INT64_MAX, 1);
  EXPECT_EQ(5, K(libGetValue)(env(), obj(), 8));
}

struct WriteCase {
  const char* name;
  jint id;
  jint value;
  const char* feature;
  bool isFloat;
  double min, max;
  double written;  // NAN: nothing is written
};

class PropertyWrite : public KorrindelColourProperties, public testing::WithParamInterface<WriteCase> {};

// Writes one value from the host's side and checks three things: the feature itself, the journal
// of writes, and that neither the log nor the error text reacts, even to a dropped value.
TEST_P(PropertyWrite, WritesOnlyWithinTheFeatureRange) {
  const WriteCase& c = GetParam();
  const double before = -1.0;
  if (c.isFloat) {
    pylonControlSetFloat(kCam, c.feature, before, c.min, c.max);
  } else {
    pylonControlSetInteger(kCam, c.feature, static_cast<int64_t>(before), static_cast<int64_t>(c.min),
                           static_cast<int64_t>(c.max), 1);
  }
  const std::string errorBefore = error();
  forget();
  K(libSetValue)(env(), obj(), c.id, c.value);
  const double now = c.isFloat ? pylonControlGetFloat(kCam, c.feature)
                               : static_cast<double>(pylonControlGetInteger(kCam, c.feature));
  // The write journal: nothing, or the one value written.
  const std::string base = std::string(c.feature).substr(0, std::string(c.feature).find('['));
  const std::vector<std::string> writes = sdkCalls(base + ".SetValue ");
  // NAN is not equal to anything, itself included, so the marker can be recognised only with
  // isnan().
  if (std::isnan(c.written)) {
    EXPECT_EQ(before, now);
    EXPECT_THAT(writes, IsEmpty());
  } else {
    EXPECT_DOUBLE_EQ(c.written, now);
    ASSERT_EQ(1u, writes.size());
    // The number starts after the feature's name and the 10 characters of ".SetValue ". It is
    // compared as a number, so the way the journal prints it does not matter.
    EXPECT_DOUBLE_EQ(c.written, std::stod(writes[0].substr(base.size() + 10))) << writes[0];
  }
  EXPECT_THAT(hostLog(jvm), IsEmpty());
  EXPECT_EQ(errorBefore, error());
}

// The range is checked in the feature's unit after scaling: gamma 401 becomes 4.01, above 4, and
// is dropped. The last case must arrive as -3; widened without its sign it would be 4294967293 and
// fall outside the range.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyWrite,
    testing::Values(
        WriteCase{"GainInRange", 0, 200, "GainRaw", false, 0, 500, 200},
        WriteCase{"GainAboveMaximumChangesNothing", 0, 501, "GainRaw", false, 0, 500, NAN},
        WriteCase{"GainAtMinimumIsInRange", 0, 0, "GainRaw", false, 0, 500, 0},
        WriteCase{"GainAtMaximumIsInRange", 0, 500, "GainRaw", false, 0, 500, 500},
        WriteCase{"ExposureInRange", 1, 5000, "ExposureTimeAbs", true, 35, 1e6, 5000},
        WriteCase{"ExposureAtMinimumIsInRange", 1, 35, "ExposureTimeAbs", true, 35, 1e6, 35},
        WriteCase{"ExposureAtMaximumIsInRange", 1, 1000000, "ExposureTimeAbs", true, 35, 1e6, 1e6},
        WriteCase{"ExposureBelowMinimum", 1, 10, "ExposureTimeAbs", true, 35, 1e6, NAN},
        WriteCase{"GammaHundredths", 2, 150, "Gamma", true, 0, 4, 1.5},
        WriteCase{"GammaAboveMaximum", 2, 401, "Gamma", true, 0, 4, NAN},
        WriteCase{"BlackLevelRaw", 3, 12, "BlackLevelRaw", false, 0, 255, 12},
        WriteCase{"RedBalance", 4, 180, "BalanceRatioAbs[Red]", true, 0, 4, 1.8},
        WriteCase{"BlueBalance", 5, 90, "BalanceRatioAbs[Blue]", true, 0, 4, 0.9},
        WriteCase{"GreenBalance", 6, 110, "BalanceRatioAbs[Green]", true, 0, 4, 1.1},
        WriteCase{"FrameRateHundredths", 7, 2550, "AcquisitionFrameRateAbs", true, 1, 100, 25.5},
        WriteCase{"SubstrateVoltage", 8, 70, "SubstrateVoltage", false, 0, 127, 70},
        WriteCase{"NegativeValueWidenedWithItsSign", 8, -3, "SubstrateVoltage", false, -10, 127, -3}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// Hundredths that the host writes read back as written, though 0.29 x 100 falls just short of 29
// in binary floating point.
class PropertyRoundTrip : public KorrindelColourProperties,
                          public testing::WithParamInterface<std::pair<jint, jint>> {};

// Gamma 29 is stored as 0.29, and 0.29 * 100 is slightly below 29 in a double, so plain truncation
// would return 28. The conversion has to absorb that tiny error and still turn 0.99999 into 99, as
// the read table demands.
TEST_P(PropertyRoundTrip, ReadsBackTheHundredthsWritten) {
  K(libSetValue)(env(), obj(), GetParam().first, GetParam().second);
  EXPECT_EQ(K(libGetValue)(env(), obj(), GetParam().first), GetParam().second);
}

// All four values have this property: 0.29, 1.16, 0.58 and 2.05 times 100 each land just under the
// whole number.
INSTANTIATE_TEST_SUITE_P(Ids, PropertyRoundTrip,
                         testing::Values(std::pair<jint, jint>{2, 29}, std::pair<jint, jint>{2, 116},
                                         std::pair<jint, jint>{4, 58}, std::pair<jint, jint>{5, 205}));

// The table ends at id 8, so 9 is the first id past it, and -1 checks the lower side. An unchecked
// id would read outside the table.
TEST_F(KorrindelProperties, AnIdOutsideTheTableReachesNoSdkCall) {
  for (jint id : {9, -1, 1000}) {
    EXPECT_FALSE(K(libIsAvailable)(env(), obj(), id));
    EXPECT_EQ(0, K(libGetValue)(env(), obj(), id));
    EXPECT_EQ(0, K(libGetMin)(env(), obj(), id));
    EXPECT_EQ(0, K(libGetMax)(env(), obj(), id));
    K(libSetValue)(env(), obj(), id, 5);
  }
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

// The frame rate counts as available only when its enable switch is there too: id 7 turns false
// although AcquisitionFrameRateAbs itself was not touched. Black level is checked last to show
// that the other ids keep their answer.
TEST_F(KorrindelProperties, AvailabilityFollowsTheFeatures) {
  EXPECT_TRUE(K(libIsAvailable)(env(), obj(), 0));
  EXPECT_TRUE(K(libIsAvailable)(env(), obj(), 1));
  EXPECT_TRUE(K(libIsAvailable)(env(), obj(), 7));
  pylonControlSetAccess(kCam, "Gamma", 1);
  pylonControlSetAccess(kCam, "AcquisitionFrameRateEnable", 0);
  pylonControlSetAccess(kCam, "SubstrateVoltage", 0);
  EXPECT_FALSE(K(libIsAvailable)(env(), obj(), 2));
  EXPECT_FALSE(K(libIsAvailable)(env(), obj(), 7));
  EXPECT_FALSE(K(libIsAvailable)(env(), obj(), 8));
  EXPECT_TRUE(K(libIsAvailable)(env(), obj(), 3));
}

// Every route to the exposure is tried: the property calls and the shutter calls. Reads give 0,
// writes leave 5000 in place, and no SDK call on ExposureTimeAbs is made, not even a read of its
// range.
TEST_F(KorrindelProperties, LongExposureGuardsTheExposureAloneAndOnlyThat) {
  pylonControlSetFloat(kCam, "ExposureTimeAbs", 5000, 35, 1e6);
  pylonControlSetFloat(kCam, "Gamma", 1.2, 0, 4);
  K(libEnableLongExposureMode)(env(), obj(), JNI_TRUE);
  EXPECT_EQ(0, K(libGetValue)(env(), obj(), 1));
  EXPECT_EQ(0, K(libGetMin)(env(), obj(), 1));
  EXPECT_EQ(0, K(libGetMax)(env(), obj(), 1));
  EXPECT_EQ(0, K(libGetShutterRaw)(env(), obj()));
  EXPECT_EQ(0, K(libGetShutterMax)(env(), obj()));
  K(libSetValue)(env(), obj(), 1, 7000);
  EXPECT_EQ(0, K(libSetShutterRaw)(env(), obj(), 8000));
  EXPECT_EQ(5000, pylonControlGetFloat(kCam, "ExposureTimeAbs"));
  EXPECT_THAT(sdkCalls("ExposureTimeAbs"), IsEmpty());
  // Other ids behave as usual.
  EXPECT_EQ(120, K(libGetValue)(env(), obj(), 2));
  K(libSetValue)(env(), obj(), 0, 100);
  EXPECT_EQ(100, pylonControlGetInteger(kCam, "GainRaw"));
}

// Switching the mode off clears the plug-in's flag, but the camera keeps TriggerWidth until
// another start. The guard therefore asks the camera as well, with a single ExposureMode read, and
// still answers 0.
TEST_F(KorrindelProperties, ATriggerWidthExposureModeGuardsTheExposureToo) {
  K(libEnableLongExposureMode)(env(), obj(), JNI_TRUE);
  start(1);  // prepares TriggerWidth
  K(libStopAcquisition)(env(), obj());
  K(libEnableLongExposureMode)(env(), obj(), JNI_FALSE);
  forget();
  EXPECT_EQ(0, K(libGetValue)(env(), obj(), 1));
  EXPECT_THAT(sdkCalls("ExposureMode.GetValue"), ElementsAre("ExposureMode.GetValue"));
  EXPECT_THAT(sdkCalls("ExposureTimeAbs"), IsEmpty());
}

// The shutter and gain calls follow the same rules as ids 1 and 0: 999.7 is truncated to 999, and
// values past the maximum are dropped. They return 0 even then, so a refused value shows only when
// read back, as gain 40 after the attempt at 600.
TEST_F(KorrindelProperties, ShutterAndGainCallsUseTheirFeaturesInRange) {
  pylonControlSetFloat(kCam, "ExposureTimeAbs", 999.7, 35, 1e6);
  pylonControlSetInteger(kCam, "GainRaw", 40, 36, 512, 1);
  EXPECT_EQ(999, K(libGetShutterRaw)(env(), obj()));
  EXPECT_EQ(35, K(libGetShutterMin)(env(), obj()));
  EXPECT_EQ(1000000, K(libGetShutterMax)(env(), obj()));
  EXPECT_EQ(0, K(libSetShutterRaw)(env(), obj(), 2000));
  EXPECT_EQ(2000, pylonControlGetFloat(kCam, "ExposureTimeAbs"));
  EXPECT_EQ(0, K(libSetShutterRaw)(env(), obj(), 2000000));
  EXPECT_EQ(2000, pylonControlGetFloat(kCam, "ExposureTimeAbs"));
  EXPECT_EQ(40, K(libGetGainRaw)(env(), obj()));
  EXPECT_EQ(36, K(libGetGainMin)(env(), obj()));
  EXPECT_EQ(512, K(libGetGainMax)(env(), obj()));
  EXPECT_EQ(0, K(libSetGainRaw)(env(), obj(), 600));
  EXPECT_EQ(40, pylonControlGetInteger(kCam, "GainRaw"));
  EXPECT_EQ(0, K(libSetGainRaw)(env(), obj(), 100));
  EXPECT_EQ(100, pylonControlGetInteger(kCam, "GainRaw"));
}

// Id 3 has no switch, so it reports enabled and a request to switch it writes nothing.
// libEnableFPS and libEnableGamma act on the same switches as ids 7 and 2, which is why the state
// is read back through libIsEnabled.
TEST_F(KorrindelProperties, OnOffSwitchesAreGammaAndFrameRateOnly) {
  EXPECT_TRUE(K(libIsOnOffSupported)(env(), obj(), 2));
  EXPECT_TRUE(K(libIsOnOffSupported)(env(), obj(), 7));
  EXPECT_FALSE(K(libIsOnOffSupported)(env(), obj(), 3));
  EXPECT_TRUE(K(libIsEnabled)(env(), obj(), 3));
  K(libSetEnabled)(env(), obj(), 2, JNI_TRUE);
  EXPECT_EQ(1, pylonControlGetBoolean(kCam, "GammaEnable"));
  EXPECT_TRUE(K(libIsEnabled)(env(), obj(), 2));
  K(libSetEnabled)(env(), obj(), 7, JNI_TRUE);
  EXPECT_TRUE(K(libIsEnabled)(env(), obj(), 7));
  K(libEnableFPS)(env(), obj(), JNI_FALSE);
  EXPECT_FALSE(K(libIsEnabled)(env(), obj(), 7));
  EXPECT_EQ(0, K(libEnableGamma)(env(), obj(), JNI_FALSE));
  EXPECT_FALSE(K(libIsEnabled)(env(), obj(), 2));
  forget();
  K(libSetEnabled)(env(), obj(), 3, JNI_TRUE);
  EXPECT_THAT(sdkWrites(), IsEmpty());
}

// The same feature has two scales: libGetFPS gives 10.25 and id 7 gives 1025. All the rates used
// are exact in binary, so they can be compared without a tolerance. The attempt at 70 exceeds 60
// and leaves 12.5.
TEST_F(KorrindelProperties, FrameRateIsReadAndWrittenUnscaled) {
  pylonControlSetFloat(kCam, "AcquisitionFrameRateAbs", 10.25, 0.1, 60);
  EXPECT_EQ(10.25f, K(libGetFPS)(env(), obj()));
  EXPECT_EQ(1025, K(libGetValue)(env(), obj(), 7));
  K(libSetFPS)(env(), obj(), 12.5f);
  EXPECT_EQ(12.5, pylonControlGetFloat(kCam, "AcquisitionFrameRateAbs"));
  K(libSetFPS)(env(), obj(), 70.0f);
  EXPECT_EQ(12.5, pylonControlGetFloat(kCam, "AcquisitionFrameRateAbs"));
}

// The setter returns 0 whether or not the camera has a time base, so a host must ask
// libSupportsTimebase to tell the two apart.
TEST_F(KorrindelProperties, TimeBaseAndTemperatureAnswerWhenImplementedAndElse0) {
  EXPECT_TRUE(K(libSupportsTimebase)(env(), obj()));
  EXPECT_EQ(0, K(libSetExposureTimebase)(env(), obj(), 50.0f));
  EXPECT_EQ(50.0, K(libGetExposureTimebase)(env(), obj()));
  EXPECT_EQ(41.5, K(libGetTemperature)(env(), obj()));
  pylonControlSetAccess(kCam, "ExposureTimeBaseAbs", 0);
  pylonControlSetAccess(kCam, "TemperatureAbs", 0);
  forget();
  EXPECT_FALSE(K(libSupportsTimebase)(env(), obj()));
  EXPECT_EQ(0, K(libSetExposureTimebase)(env(), obj(), 60.0f));
  EXPECT_EQ(0.0, K(libGetExposureTimebase)(env(), obj()));
  EXPECT_EQ(0.0, K(libGetTemperature)(env(), obj()));
  EXPECT_THAT(sdkWrites(), IsEmpty());
}

// The getter returns the entry's number and not a flag: Continuous reads as 2, although JNI_TRUE,
// which is 1, was passed to switch it on. A caller should test for non-zero.
TEST_F(KorrindelProperties, AutomaticExposureUsesTheCamerasOwnEntryNumbers) {
  K(libEnableAutoExposure)(env(), obj(), JNI_TRUE);
  EXPECT_EQ("Continuous", entryOf(kCam, "ExposureAuto"));
  EXPECT_EQ(2, K(libGetAutoExposureEnabled)(env(), obj()));
  K(libEnableAutoExposure)(env(), obj(), JNI_FALSE);
  EXPECT_EQ(0, K(libGetAutoExposureEnabled)(env(), obj()));
  K(libSetAutoExposureTargetValue)(env(), obj(), 128);
  EXPECT_EQ(128, pylonControlGetInteger(kCam, "AutoTargetValue"));
  pylonControlSetAccess(kCam, "ExposureAuto", 0);
  pylonControlSetAccess(kCam, "AutoTargetValue", 0);
  forget();
  K(libEnableAutoExposure)(env(), obj(), JNI_TRUE);
  K(libSetAutoExposureTargetValue)(env(), obj(), 100);
  EXPECT_EQ(0, K(libGetAutoExposureEnabled)(env(), obj()));
  EXPECT_THAT(sdkWrites(), IsEmpty());
}

// Entry i is written at journal positions 1 + 2i for the index and 2 + 2i for the value, after the
// one selector write. Entry 4095 thus ends at 8191 and 8192. The order matters, since LUTValue
// applies to the index selected last.
TEST_F(KorrindelProperties, AnIdentityTableWrites4096IndexAndValuePairs) {
  std::vector<jshort> table(4096);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<jshort>(i);
  K(libSetLUT)(env(), obj(), jvm.newShortArray(table));
  const std::vector<std::string> writes = sdkWrites();
  ASSERT_EQ(1u + 8192u, writes.size());
  EXPECT_EQ("LUTSelector.SetValue Luminance", writes[0]);
  EXPECT_EQ("LUTIndex.SetValue 0", writes[1]);
  EXPECT_EQ("LUTValue.SetValue 0", writes[2]);
  EXPECT_EQ("LUTIndex.SetValue 4095", writes[8191]);
  EXPECT_EQ("LUTValue.SetValue 4095", writes[8192]);
  EXPECT_EQ(1234, pylonControlGetInteger(kCam, "LUTValue[1234]"));
  // The table is fetched from Java in one copy and not entry by entry, which would take 4096 JNI
  // calls.
  EXPECT_THAT(jvm.calls("GetShortArrayRegion"), ElementsAre("GetShortArrayRegion 0 4096"));
  EXPECT_EQ(0, K(libEnableLUT)(env(), obj(), JNI_TRUE));
  EXPECT_EQ(1, K(libGetLUTEnabled)(env(), obj()));
  K(libEnableLUT)(env(), obj(), JNI_FALSE);
  EXPECT_EQ(0, K(libGetLUTEnabled)(env(), obj()));
}

// One entry too few must stop the call before its first write, the selector included, so the
// camera keeps its old table whole. An exception left pending would be thrown in the host when the
// native method returns.
TEST_F(KorrindelProperties, AShortTableWritesNothingAndLeavesNoJavaException) {
  K(libSetLUT)(env(), obj(), jvm.newShortArray(std::vector<jshort>(4095, 1)));
  EXPECT_THAT(sdkWrites(), IsEmpty());
  EXPECT_FALSE(jvm.exceptionPending());
  EXPECT_THAT(jvm.violations(), IsEmpty());
  EXPECT_EQ("LUT array holds fewer than 4096 entries", error());
}

// Entries 0 to 2 are written, and the attempt at entry 3 is journalled and refused. The remaining
// 4092 are not tried, so the camera is left with a partly new table and the host with an error
// text naming the feature.
TEST_F(KorrindelProperties, ATableEntryTheCameraRefusesStopsTheTableThere) {
  std::vector<jshort> table(4096, 10);
  table[3] = -5;  // below LUTValue's minimum
  K(libSetLUT)(env(), obj(), jvm.newShortArray(table));
  EXPECT_THAT(sdkCalls("LUTValue.SetValue"), ElementsAre("LUTValue.SetValue 10", "LUTValue.SetValue 10",
                                                         "LUTValue.SetValue 10", "LUTValue.SetValue -5"));
  EXPECT_NE(std::string::npos, error().find("'LUTValue'")) << error();
}

struct TextCase {
  const char* name;
  // Points to the native method under test, so one test body can serve several texts.
  jstring (*method)(JNIEnv*, jobject);
  const char* feature;
  const char* expected;
};

class CameraText : public KorrindelProperties, public testing::WithParamInterface<TextCase> {};

TEST_P(CameraText, ComesFromItsFeature) {
  const TextCase& c = GetParam();
  EXPECT_EQ(c.expected, jvm.text(c.method(env(), obj())));
  EXPECT_EQ(2u, sdkCalls(std::string(c.feature) + ".GetValue").size())
      << "read for the test, then for the copy";
  // With its feature no longer readable, the method must return an empty Java string and not null.
  pylonControlSetAccess(kCam, c.feature, 1);
  EXPECT_EQ("", jvm.text(c.method(env(), obj())));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CameraText,
    testing::Values(TextCase{"Vendor", &K(libGetCameraVendor), "DeviceVendorName", "Basler"},
                    TextCase{"Model", &K(libGetCameraModel), "DeviceModelName", "aGX1280-60gm"},
                    TextCase{"Firmware", &K(libGetCameraFirmwareVersion), "DeviceFirmwareVersion",
                             "V3.13.7;61;63;acA_GigE;V2.4-3"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// An empty name is read only once, since there is nothing to copy after the test for content; a
// text that is present takes two reads.
TEST_F(KorrindelProperties, UniqueIdIsTheUserNameAndEmptyWithoutOne) {
  EXPECT_EQ("", jvm.text(K(libGetCameraUniqueID)(env(), obj())));
  EXPECT_EQ(1u, sdkCalls("DeviceUserID.GetValue").size());
  pylonControlSetString(kCam, "DeviceUserID", "guider");
  EXPECT_EQ("guider", jvm.text(K(libGetCameraUniqueID)(env(), obj())));
}

// Uses the base fixture, whose set-up opens no camera, unlike the two derived ones above. Every
// getter has to answer 0, false or an empty text, and the setter has to return quietly, because a
// C++ exception must not cross into the Java VM.
TEST_F(KorrindelFixture, PropertyCallsWithoutAnOpenCameraAnswerZeroAndNeverThrow) {
  EXPECT_EQ(0, K(libGetValue)(env(), obj(), 0));
  EXPECT_FALSE(K(libIsAvailable)(env(), obj(), 2));
  EXPECT_EQ(0.0, K(libGetTemperature)(env(), obj()));
  EXPECT_EQ("", jvm.text(K(libGetCameraModel)(env(), obj())));
  EXPECT_EQ(0, K(libGetWidth)(env(), obj()));
  K(libSetValue)(env(), obj(), 2, 100);
  EXPECT_THAT(jvm.violations(), IsEmpty());
}

}  // namespace
