#pragma once

#include "device/DeviceFacts.h"
#include "display/Clip.h"
#include "json/Json.h"

#include <limits>
#include <string>
#include <vector>

namespace app {

/// The home screen. Its public statics are what every screen of the app shares: the logical
/// screen size, the tap guards of the scrolling lists, the home logo, the device facts and the
/// reference catalogue that the pickers offer.
class startScreen : public pv::Clip {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    explicit startScreen(pv::Runtime& rt);
    ~startScreen() override;

    // Logical screen size: 640 by 960 in portrait, 960 by 640 in landscape.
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

    // The reference catalogue. Record entries are null until their request succeeded.
    static inline pv::json::Value bulletCalibersObject;
    static inline std::vector<std::string> bulletCalibersArray;
    static inline std::vector<std::string> bulletCalibersGenericCartridgeArray;
    static inline std::vector<std::string> bulletCalibersAliasArray;
    static inline std::vector<std::string> bulletGrainsArray;
    static inline pv::json::Value brandsObject;
    static inline std::vector<std::string> brandsArray;
    static inline pv::json::Value handgunAmmoCalibersObject;
    static inline std::vector<std::string> handgunAmmoCalibersArray;
    static inline std::vector<std::string> popHandgunAmmoCalibersArray;
    static inline pv::json::Value rifleAmmoCalibersObject;
    static inline std::vector<std::string> rifleAmmoCalibersArray;
    static inline std::vector<std::string> popRifleAmmoCalibersArray;
    static inline pv::json::Value calibersObject;
    static inline std::vector<std::string> calibersArray;
    static inline std::vector<std::string> popCalibersArray;
    static inline pv::json::Value rimfireAmmoCalibersObject;
    static inline std::vector<std::string> rimfireAmmoCalibersArray;
    static inline std::vector<std::string> popRimfireAmmoCalibersArray;
    static inline pv::json::Value shotgunAmmoCalibersObject;
    static inline std::vector<std::string> shotgunAmmoCalibersArray;
    static inline pv::json::Value gunBrandsObject;
    static inline std::vector<std::string> gunBrandsArray;
    static inline std::vector<std::string> shotgunAmmoShotArray;
    static inline std::vector<std::string> shotgunAmmoLengthArray;
    static inline std::vector<std::string> rifleAmmoGrainArray;
    static inline std::vector<std::string> handgunAmmoGrainArray;
    static inline std::vector<std::string> rimfireAmmoGrainArray;

    /// Back to the state of a fresh start, with the device facts taken from `facts`. The app calls
    /// it once when it starts.
    static void resetStatics(const pv::device::DeviceFacts& facts);

private:
    void arrive();

    pv::Handle m_added;
};

} // namespace app
