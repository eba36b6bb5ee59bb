#include "shell/startScreen.h"

#include "display/Runtime.h"
#include "shell/Pluvenar.h"

namespace app {

startScreen::startScreen(pv::Runtime& rt)
    : Clip(rt, "startScreen") {
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        if (e.target() == this)
            arrive();
    });
}

startScreen::~startScreen() = default;

void startScreen::arrive() {
    m_added.reset();
    sWidth = runtime().stage().stageWidth();
    sHeight = runtime().stage().stageHeight();
    if (void* ctx = runtime().appContext()) {
        Pluvenar& app = *static_cast<Pluvenar*>(ctx);
        app.track("/AppLaunch");
        app.track("/");
    }
}

void startScreen::resetStatics(const pv::device::DeviceFacts& facts) {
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

    pv::json::Value absent;
    bulletCalibersObject = brandsObject = handgunAmmoCalibersObject = rifleAmmoCalibersObject = absent;
    calibersObject = rimfireAmmoCalibersObject = shotgunAmmoCalibersObject = gunBrandsObject = absent;
    for (auto* list : {&bulletCalibersArray,
                       &bulletCalibersGenericCartridgeArray,
                       &bulletCalibersAliasArray,
                       &bulletGrainsArray,
                       &brandsArray,
                       &handgunAmmoCalibersArray,
                       &popHandgunAmmoCalibersArray,
                       &rifleAmmoCalibersArray,
                       &popRifleAmmoCalibersArray,
                       &calibersArray,
                       &popCalibersArray,
                       &rimfireAmmoCalibersArray,
                       &popRimfireAmmoCalibersArray,
                       &shotgunAmmoCalibersArray,
                       &gunBrandsArray,
                       &shotgunAmmoShotArray,
                       &shotgunAmmoLengthArray,
                       &rifleAmmoGrainArray,
                       &handgunAmmoGrainArray,
                       &rimfireAmmoGrainArray})
        list->clear();
}

} // namespace app
