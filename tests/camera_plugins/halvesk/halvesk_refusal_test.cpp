// Halvesk, in either pylon build, under the refusals both pylon plug-ins are tested with.
#include "halvesk_fixture.h"

using RefusalPlugin = HalveskPlugin;

#include "pylon_refusal_tests.h"
