// The entry point of every fuzz target: the build compiles this file once per target, naming the
// target in PV_FUZZ_TARGET.

#include "FuzzCheck.h"

#include <cstdlib>

#ifndef PV_FUZZ_TARGET
#error "PV_FUZZ_TARGET names the target this executable runs"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The app measures text with Qt's fonts; no display is needed for that.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return pvfuzz::runTarget(PV_FUZZ_TARGET, data, size);
}
