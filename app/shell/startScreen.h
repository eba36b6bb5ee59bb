#pragma once

#include "app/core/startScreenStatics.h"
#include "app/favorites/favoritesPanel.h"
#include "app/shell/backKey.h"
#include "platform/display/Clip.h"

#include <string>

namespace app {

class appContext;

/// The home screen. It shows the four product-line tiles, the mail and share buttons, the
/// favourites header and the quick-search tab's handle, and opens every product-line screen as its
/// own child. The statics every screen shares (screen size, tap guards, home logo, device facts,
/// reference catalogue) are its own through startScreenStatics.
class startScreen : public pv::Clip, public startScreenStatics {
public:
    startScreen(pv::Runtime& rt, appContext& ctx);
    ~startScreen() override;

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
    /// Where the exit prompt and the mail dialog stand: raised and centred in landscape.
    static void placeConfirmation(pv::DisplayObject& dialog, bool landscape);
    void showBannerAfterDialog();
    /// The banner the app laid over every screen, and whether the edition hides it for good.
    pv::Weak<pv::DisplayObject> banner;
    bool bannerHiddenForGood = false;

    /// The favourites header; a fresh one replaces it each time the panel closes.
    pv::Weak<pv::Clip> favBtn;

    // Rest x of each sliding part, recorded by every layout and on arrival.
    double ammoBtnOrgX = NaN;
    double magsBtnOrgX = NaN;
    double gunsBtnOrgX = NaN;
    double reloadBtnOrgX = NaN;
    double favBtnOrgX = NaN;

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

    /// How many children the home screen is drawn with; they stay its lowest.
    int drawnChildren() const { return m_drawnChildren; }

private:
    struct lineTile {
        const char* tile;
        const char* screen;
        const char* page; // the page view of the opening, if any
        pv::Weak<pv::Clip> startScreen::*slot;
        bool chooser;      // lays itself out only when told
        bool clearsOnBack; // its own back listener clears it, also when the logo closes it
    };
    static const lineTile lineTiles[4];

    void layout(bool landscape);
    void recordRestPositions();
    void openLine(const lineTile& line);
    void closeLine(const lineTile& line);
    void moveButtons();
    void slideTilesAway();
    void moveButtonsBack();
    pv::DisplayObject* part(const char* name) const;

    appContext& m_ctx;
    int m_drawnChildren = 0;
    favoritesPanel m_favorites;
    backKeyHandler m_back;
    pv::Handle m_added, m_orientation;
    pv::Handle m_tileClicks[4];
    pv::Handle m_mailClick, m_shareClick;
    pv::Handle m_screenBack, m_homeClose;
    double m_bannerWidth = NaN;
};

} // namespace app
