/*
 * Resets the state the screens share and sends the user home through a click on the logo.
 */
#include "app/core/startScreenStatics.h"

#include "platform/display/Stage.h"

namespace app {

void startScreenStatics::resetStatics(const pv::device::DeviceFacts& facts) {
    // With both sizes NaN, isLandscape() is false until a size is set.
    sWidth = sHeight = NaN;
    btnDiff = favDiff = resultsDiff = NaN;
    homeBtn.reset();
    quickVornWindow.reset();

    thisDeviceMan = facts.manufacturer;
    thisDeviceOS = facts.os;
    thisDeviceArch = facts.cpuArchitecture;
    thisDeviceXRes = facts.screenResolutionX;
    thisDeviceYRes = facts.screenResolutionY;
    thisDeviceDPI = facts.screenDPI;
    thisDeviceTouchType = facts.touchscreenType;
    thisDevice32Bit = facts.supports32BitProcesses ? "true" : "false";
    thisDevice64Bit = facts.supports64BitProcesses ? "true" : "false";

    catalog = referenceCatalog{};
}

void startScreenStatics::goHome() {
    // The weak handle is null once the logo is gone; then nothing happens.
    if (pv::DisplayObject* logo = homeBtn.get(); logo && logo->onStage())
        logo->click();
}

} // namespace app
