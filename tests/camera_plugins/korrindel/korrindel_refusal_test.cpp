// Korrindel under the refusals both pylon plug-ins are tested with, and its own refused setters.
#include "korrindel_fixture.h"

using RefusalPlugin = KorrindelPlugin;

#include "pylon_refusal_tests.h"

namespace {

// Each case pairs a native setter with the SDK write it is expected to reach, so a setter moved to
// another control needs its string changed as well. The lambdas hand back the setter's own result.
// The first field becomes the test's suffix, which googletest requires to be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Korrindel, RefusedSetter,
                         testing::Values(RefusedChange{"Gamma", "GammaEnable.SetValue",
                                                       [](JNIEnv* e, jobject o) {
                                                         return K(libEnableGamma)(e, o, JNI_TRUE);
                                                       }},
                                         RefusedChange{"TimeBase", "ExposureTimeBaseAbs.SetValue",
                                                       [](JNIEnv* e, jobject o) {
                                                         return K(libSetExposureTimebase)(e, o, 50.0f);
                                                       }}),
                         [](const testing::TestParamInfo<RefusedChange>& info) { return info.param.name; });

}  // namespace
