#pragma once

#include "platform/device/DeviceFacts.h"
#include "platform/display/DisplayObject.h"
#include "platform/json/Json.h"

#include <limits>
#include <string>
#include <vector>

namespace app {

/// The reference catalogue that the pickers offer, filled at start-up by the catalogue chain.
/// Record entries are null until their request succeeded. A fresh catalogue is a whole new value.
struct referenceCatalog {
    pv::json::Value bulletCalibersObject;
    std::vector<std::string> bulletCalibersArray;
    std::vector<std::string> bulletCalibersGenericCartridgeArray;
    std::vector<std::string> bulletCalibersAliasArray;
    std::vector<std::string> bulletGrainsArray;
    pv::json::Value brandsObject;
    std::vector<std::string> brandsArray;
    pv::json::Value handgunAmmoCalibersObject;
    std::vector<std::string> handgunAmmoCalibersArray;
    std::vector<std::string> popHandgunAmmoCalibersArray;
    pv::json::Value rifleAmmoCalibersObject;
    std::vector<std::string> rifleAmmoCalibersArray;
    std::vector<std::string> popRifleAmmoCalibersArray;
    pv::json::Value calibersObject;
    std::vector<std::string> calibersArray;
    std::vector<std::string> popCalibersArray;
    pv::json::Value rimfireAmmoCalibersObject;
    std::vector<std::string> rimfireAmmoCalibersArray;
    std::vector<std::string> popRimfireAmmoCalibersArray;
    pv::json::Value shotgunAmmoCalibersObject;
    std::vector<std::string> shotgunAmmoCalibersArray;
    pv::json::Value gunBrandsObject;
    std::vector<std::string> gunBrandsArray;
    std::vector<std::string> shotgunAmmoShotArray;
    std::vector<std::string> shotgunAmmoLengthArray;
    std::vector<std::string> rifleAmmoGrainArray;
    std::vector<std::string> handgunAmmoGrainArray;
    std::vector<std::string> rimfireAmmoGrainArray;
};

/// What every screen shares through the home screen: the logical screen size, the tap guards of
/// the scrolling lists, the home logo, the quick-search tab, the device facts and the reference
/// catalogue. The home screen class `startScreen` carries them as its own statics; the layers
/// below it read them here.
struct startScreenStatics {
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    // Logical screen size: 640 by 960 in portrait, 960 by 640 in landscape. The one place the app
    // keeps it.
    static inline double sWidth = NaN;
    static inline double sHeight = NaN;
    static bool isLandscape() { return sWidth > sHeight; }

    // Tap guards: a guarded tap acts only at 5 or less; NaN lets nothing through.
    static inline double btnDiff = NaN;
    static inline double favDiff = NaN;
    static inline double resultsDiff = NaN;
    static bool tapAllowed(double guard) { return guard <= 5; }

    static inline pv::Weak<pv::DisplayObject> homeBtn;
    static inline pv::Weak<pv::DisplayObject> quickVornWindow;

    // Device facts, taken once.
    static inline std::string thisDeviceMan;
    static inline std::string thisDeviceOS;
    static inline std::string thisDeviceArch;
    static inline double thisDeviceXRes = NaN;
    static inline double thisDeviceYRes = NaN;
    static inline double thisDeviceDPI = NaN;
    static inline std::string thisDeviceTouchType;
    static inline std::string thisDevice32Bit;
    static inline std::string thisDevice64Bit;

    static inline referenceCatalog catalog;

    /// Back to the state of a fresh start, with the device facts taken from `facts`. The app calls
    /// it once when it starts.
    static void resetStatics(const pv::device::DeviceFacts& facts);

    /// Clicks the home logo when it is on the stage, which closes whatever the home screen has open.
    static void goHome();
};

} // namespace app
