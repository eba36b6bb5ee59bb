#pragma once

#include "platform/device/DeviceFacts.h"
#include "platform/display/Clip.h"
#include "platform/time/Juggler.h"
#include "platform/json/Json.h"

#include <limits>
#include <string>
#include <vector>

namespace app {

/// The home screen. It shows the four product-line tiles, the mail and share buttons, the
/// favourites header and the quick-search tab's handle, and opens every product-line screen as its
/// own child. Its public statics are what every screen of the app shares: the logical screen size,
/// the tap guards of the scrolling lists, the home logo, the device facts and the reference
/// catalogue that the pickers offer.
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

    /// Clicks the home logo when it is on the stage, which closes whatever the home screen has open.
    static void goHome();
    /// Slides the quick-search tab shut (without its snap check).
    static void slideQVBack();

    void sizeForPortrait();
    void sizeForLandscape();
    void hideSecondaryButtons();
    void showSecondaryButtons();
    /// The second arrival step: rest positions, the logical size and the launch page views.
    void addedToStage();

    /// The banner stays off while a home-screen dialog is up (exit prompt, mail dialog, share
    /// panel); after it, it comes back unless the edition hides it for good.
    void hideBannerForDialog();
    void showBannerAfterDialog();

    /// The favourites panel; a fresh one replaces it each time it closes.
    pv::Weak<pv::Clip> favBtn;

    // Rest x of each sliding part, recorded by every layout and on arrival.
    double ammoBtnOrgX = NaN;
    double magsBtnOrgX = NaN;
    double gunsBtnOrgX = NaN;
    double reloadBtnOrgX = NaN;
    double favBtnOrgX = NaN;
    double quickVornWindowOrgX = NaN;

    /// Runs the quick-search tab's snap check every 100 ms while the tab settles.
    pv::Timer qvPosTimer;
    std::string appVersion;

    /// The exit prompt or the mail dialog while one is up.
    pv::Weak<pv::DisplayObject> confExit;
    /// The share panel while it is up.
    pv::Weak<pv::DisplayObject> sharePanel;

    // The product-line screen that is open; at most one is set.
    pv::Weak<pv::Clip> ammoSelectScreen;
    pv::Weak<pv::Clip> magsSearchScreen;
    pv::Weak<pv::Clip> gunsSearchScreen;
    pv::Weak<pv::Clip> reloadTypeScreen;
    pv::Clip* openScreen() const;

    /// Rest positions of the favourites header and the quick-search tab.
    static constexpr double favRestYPortrait = 680;
    static constexpr double favRestXLandscape = -100;
    static constexpr double favRestYLandscape = 442.35;
    static constexpr double favOpenY = 150;
    static constexpr double qvRestXPortrait = -640;
    static constexpr double qvRestXLandscape = -463.85;

private:
    enum class Line { Ammo, Mags, Guns, Reload };

    void layout(bool landscape);
    void recordRestPositions();
    void openLine(Line line);
    void closeLine(Line line);
    pv::Weak<pv::Clip>& screenOf(Line line);
    void moveButtons();
    void slideTilesAway();
    void moveButtonsBack();
    pv::DisplayObject* part(const char* name) const;

    void openFavorites();
    void showNoFavorites();
    void buildFavoriteRows();
    void closeFavorites();
    void listenToMyFav();

    void tabPressed();
    void tabMoved();
    void tabReleased();
    void checkQV();

    struct Sample {
        double x = 0;
        uint32_t time = 0;
    };
    Sample tabSample() const;

    pv::Handle m_added, m_orientation;
    pv::Handle m_tileClicks[4];
    pv::Handle m_screenBack, m_homeClose;
    pv::Handle m_myFavClick, m_favBackRelease, m_favRows;
    pv::Handle m_tabPress, m_tabMove, m_tabUp;
    struct Notice {
        pv::Weak<pv::DisplayObject> clip;
        pv::Handle timer;
    };
    std::vector<Notice> m_notices;
    Sample m_tabLast, m_tabPrevious;
    double m_bannerWidth = NaN;
};

} // namespace app
