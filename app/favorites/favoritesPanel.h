#pragma once

#include "platform/display/Clip.h"
#include "platform/time/Juggler.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace app {

class appContext;
struct favEntry;

/// The home screen's side of the favourites panel `favorite`: the header at its rest place opens
/// the panel with the stored favourites as rows (or the "no favourites" notice when none is
/// stored), and the home logo or the panel's back control closes it, putting a fresh header in its
/// place. The home screen keeps the header in `favBtn` and says how its tiles slide.
class favoritesPanel {
public:
    static constexpr double restYPortrait = 680;
    static constexpr double restXLandscape = -100;
    static constexpr double restYLandscape = 442.35;
    static constexpr double openY = 150;

    struct homeSide {
        /// The tiles slide away while the panel is open, and back once it closes.
        std::function<void()> slideTilesAway;
        std::function<void()> moveButtonsBack;
        /// A product-line screen is open: the header takes no tap meanwhile.
        std::function<bool()> screenOpen;
    };

    favoritesPanel(pv::Container& home, pv::Weak<pv::Clip>& favBtn, appContext& ctx, homeSide side);
    ~favoritesPanel();
    favoritesPanel(const favoritesPanel&) = delete;
    favoritesPanel& operator=(const favoritesPanel&) = delete;

    /// Makes the first header, at its portrait rest place.
    void create();
    /// Puts the header at its rest place of the orientation.
    void layout(bool landscape);
    /// A turn closes an open panel, as a release on its back control does.
    void turned();
    /// From the opening tap until the panel closes.
    bool isOpen() const { return m_open; }

private:
    void listenToMyFav();
    void openFavorites();
    void showNoFavorites();
    void buildFavoriteRows();
    void addRow(pv::Container& container, const favEntry& entry, size_t index);
    void closeFavorites();

    pv::Container& m_home;
    pv::Weak<pv::Clip>& m_favBtn;
    appContext& m_ctx;
    homeSide m_side;
    pv::Handle m_myFavClick, m_homeClose, m_backRelease, m_rows;
    struct notice {
        pv::Weak<pv::DisplayObject> clip;
        pv::Handle timer;
    };
    std::vector<notice> m_notices;
    bool m_open = false;
};

} // namespace app
