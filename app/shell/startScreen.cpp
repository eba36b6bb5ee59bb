/*
 * Runs the home screen: places its parts for each orientation and slides them aside while a
 * product-line screen or the favourites panel is open. A turn goes through layout, which places
 * the parts and then records the rest x that the slides back aim for. One static table ties each
 * tile to the screen it opens and to the weak slot that holds that screen, so openLine and
 * closeLine serve all four. A filled slot is also the lock that makes openLine refuse further
 * taps, until closeLine removes the screen, empties the slot and brings the tiles back.
 */
#include "app/shell/startScreen.h"

#include "app/controls/listGlow.h"
#include "app/core/appContext.h"
#include "app/core/homeHooks.h"
#include "app/core/onTurn.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/quickVornTab.h"
#include "app/shell/emailConfirmation.h"
#include "app/shell/shareSocial.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"

#include <cmath>
#include <functional>
#include <string_view>

namespace app {

namespace {

constexpr double slideAwayTime = 2.0;
constexpr double slideTime = 0.7;
constexpr double fadeInTime = 1.0;
constexpr double farRight = 1200;
constexpr double farLeft = -1200;
constexpr double screenX = 3;
constexpr double screenY = 216;

void fadeTo(pv::DisplayObject& obj, double seconds, double alpha, pv::ease::Fn ease) {
    obj.runtime().tweens().to(obj, seconds, {{pv::TweenProp::Alpha, alpha}}, ease);
}

struct Place {
    double x, y, scale;
};

// Where the tiles, the mail and share buttons and the logo sit in each orientation.
struct LayoutPlaces {
    Place ammo, mags, guns, reload, email, share, logo, tagline;
};
constexpr LayoutPlaces portraitPlaces = {{24, 152, 1}, {336, 152, 1}, {24, 372, 1}, {336, 372, 1},
                                         {24, 588, 1}, {336, 588, 1}, {20, 16, 1},  {330, 46, 1}};
// The four tiles stand in one row at three quarters of their size, 234 units apart, where portrait
// has two rows of two.
constexpr LayoutPlaces landscapePlaces = {{24, 156, 0.75},  {258, 156, 0.75}, {492, 156, 0.75},
                                          {726, 156, 0.75}, {184, 326, 1},    {496, 326, 1},
                                          {177, 16, 1},     {493, 46, 1}};

// Open, the tab covers the screen from its top down, as a drawer does: its list's 900-unit view
// then ends where the banner begins in portrait and at the foot of the screen in landscape, so the
// last row can always be scrolled into sight. In landscape it is drawn smaller, so that at its
// rest x only its handle shows; the handle stands where it did below the top bar.
constexpr double tabYPortrait = -40;
// Reckoned from the tab's top, the view ends at -40 + 900 = 860 in portrait, and at -12.05 + 900 *
// 0.7245 = 640 in landscape. A change of the scale therefore needs a new y.
constexpr double tabYLandscape = -12.05;
constexpr double tabScaleLandscape = 0.7245;

// The favourite rows scroll between the open header and the foot of the screen.
constexpr double favsMaskTop = 240;

quickVornTab* tabOf(const pv::Weak<pv::DisplayObject>& tab) {
    return dynamic_cast<quickVornTab*>(tab.get());
}

} // namespace

// The four tiles and the screen each opens as the home screen's child.
const startScreen::lineTile startScreen::lineTiles[] = {
    {"ammoBtn", "ammoSelect", nullptr, &startScreen::ammoSelectScreen, true, true},
    {"magsBtn", "magsSearchForm", "/AppMagSearch", &startScreen::magsSearchScreen, false, false},
    {"gunsBtn", "gunsSearchForm", "/AppGunSearch", &startScreen::gunsSearchScreen, false, false},
    {"reloadBtn", "reloadType", nullptr, &startScreen::reloadTypeScreen, true, false},
};

// `m_drawnChildren` is counted before the body adds the logo and the tab, so they are not in it.
// The favourites panel receives the tile slides and the open-screen test as callbacks, and so
// shares them with the product-line screens.
startScreen::startScreen(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "startScreen")
    , appVersion(PLUVENAR_VERSION)
    , m_ctx(ctx)
    , m_drawnChildren(numChildren())
    , m_favorites(*this, favBtn, ctx,
                  {[this] { slideTilesAway(); }, [this] { moveButtonsBack(); },
                   [this] { return openScreen() != nullptr; }})
    , m_back(*this, ctx) {
    favBarWithLP::searchFormOnStage = false;
    // Arrival: the first layout, then the rest of the set-up.
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        // An arrival whose target is another object is ignored, and dropping the listener makes
        // the set-up run once, even if the screen is added again.
        if (e.target() != this)
            return;
        m_added.reset();
        m_orientation = onTurn(
            runtime().stage(), [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
        // The first layout follows the stage's present shape; a square stage counts as portrait.
        if (runtime().stage().stageWidth() > runtime().stage().stageHeight())
            sizeForLandscape();
        else
            sizeForPortrait();
        addedToStage();
    });
    m_back.listen();

    auto logo = rt.create("logoShadow");
    logo->setPosition(0, 0);
    logo->setAlpha(1);
    logo->setVisible(true);
    homeBtn = addChild(std::move(logo));

    if (auto* mail = part("emailBtn"))
        m_mailClick = mail->addEventListener(pv::EventType::Click,
                                             [this](pv::Event&) { emailConfirmation::open(*this); });
    if (auto* share = part("shareBtn"))
        m_shareClick =
            share->addEventListener(pv::EventType::Click, [this](pv::Event&) { shareSocial::open(*this); });
    for (size_t i = 0; i < std::size(lineTiles); ++i)
        if (auto* tile = part(lineTiles[i].tile))
            m_tileClicks[i] = tile->addEventListener(pv::EventType::Click,
                                                     [this, i](pv::Event&) { openLine(lineTiles[i]); });

    m_favorites.create();

    auto tab = rt.create("quickVornTab");
    tab->setX(quickVornTab::restXPortrait);
    pv::DisplayObject* placed = addChild(std::move(tab));
    quickVornWindow = placed;
    if (auto* list = dynamic_cast<quickVornList*>(placed))
        list->getQV();
}

startScreen::~startScreen() = default;

pv::DisplayObject* startScreen::part(const char* name) const {
    return getChildByName(name);
}

void startScreen::addedToStage() {
    recordRestPositions();
    // Replaces the fixed 640 by 960 units, or the reverse, that layout has just set with the
    // stage's own size; the next turn sets the fixed pair again.
    sWidth = runtime().stage().stageWidth();
    sHeight = runtime().stage().stageHeight();
    m_ctx.track("/AppLaunch");
    m_ctx.track("/");
}

void startScreen::recordRestPositions() {
    // An absent tile gets NaN, which no slide uses, since moveButtonsBack skips tiles it cannot
    // find.
    auto restX = [this](const char* name) {
        pv::DisplayObject* obj = part(name);
        return obj ? obj->x() : NaN;
    };
    ammoBtnOrgX = restX("ammoBtn");
    magsBtnOrgX = restX("magsBtn");
    gunsBtnOrgX = restX("gunsBtn");
    reloadBtnOrgX = restX("reloadBtn");
    favBtnOrgX = favBtn ? favBtn->x() : NaN;
    if (quickVornTab* tab = tabOf(quickVornWindow))
        tab->orgX = tab->x();
}

void startScreen::sizeForPortrait() {
    layout(false);
}

void startScreen::sizeForLandscape() {
    layout(true);
}

void startScreen::layout(bool landscape) {
    // Set first, because placeConfirmation and shareSocial::place below centre by sWidth.
    sWidth = landscape ? 960 : 640;
    sHeight = landscape ? 640 : 960;

    m_favorites.layout(landscape);
    if (quickVornTab* tab = tabOf(quickVornWindow)) {
        tab->setPosition(landscape ? quickVornTab::restXLandscape : quickVornTab::restXPortrait,
                         landscape ? tabYLandscape : tabYPortrait);
        tab->setScale(landscape ? tabScaleLandscape : 1);
        if (!landscape)
            if (auto* blackOut = tab->find("blackOut"))
                blackOut->setVisible(false);
    }
    if (auto* mask = part("favsMask")) {
        mask->setPosition(0, favsMaskTop);
        mask->setScaleX(1);
        mask->setScaleY(1);
        mask->setWidth(landscape ? sWidth : 640);
        // Landscape gives 640 - 240 = 400 units and portrait 860 - 240 = 620, which leaves the
        // strip below 860 to the banner.
        mask->setHeight((landscape ? 640 : 860) - favsMaskTop);
    }

    if (pv::DisplayObject* shown = banner.get()) {
        // Measured at the first layout that finds a banner and then kept, so later turns align it
        // by the same width: 640 units would give x = 960 - 640 = 320.
        if (std::isnan(m_bannerWidth))
            m_bannerWidth = shown->width(); // no turn has resized it yet
        shown->setX(landscape ? 960 - m_bannerWidth : 0);
    }
    if (pv::DisplayObject* dialog = confExit.get())
        placeConfirmation(*dialog, landscape);
    if (pv::DisplayObject* share = sharePanel.get())
        shareSocial::place(*share, landscape);

    const LayoutPlaces& at = landscape ? landscapePlaces : portraitPlaces;
    auto put = [this](const char* name, const Place& p) {
        if (pv::DisplayObject* obj = name ? part(name) : nullptr) {
            obj->setPosition(p.x, p.y);
            obj->setScale(p.scale);
        }
    };
    put("ammoBtn", at.ammo);
    put("magsBtn", at.mags);
    put("gunsBtn", at.guns);
    put("reloadBtn", at.reload);
    put("emailBtn", at.email);
    put("shareBtn", at.share);
    put("myLogo", at.tagline);
    if (pv::DisplayObject* logo = homeBtn.get())
        logo->setPosition(at.logo.x, at.logo.y);
    if (auto* ground = part("backgroundImage")) {
        // The factors fit a picture of 640 by 960: 1.5 across and about 0.67 down turn it into 960
        // by 640.
        ground->setScaleX(landscape ? 960.0 / 640 : 1);
        ground->setScaleY(landscape ? 640.0 / 960 : 1);
    }
    if (auto* bar = part("topBar"))
        bar->setScaleX(landscape ? 960.0 / 640 : 1);

    // Has to come after the tiles are placed: those that had slid away have been given their
    // places again, so magsBtn records 258 in landscape and not 1200.
    recordRestPositions();
    // Told last, once the parts and their rest x belong to the new orientation.
    m_favorites.turned();
}

void startScreen::hideSecondaryButtons() {
    for (const char* name : {"emailBtn", "shareBtn"})
        if (auto* button = part(name))
            button->setVisible(false);
}

void startScreen::showSecondaryButtons() {
    for (const char* name : {"emailBtn", "shareBtn"})
        if (auto* button = part(name))
            button->setVisible(true);
}

// In landscape, with sWidth at 960, x is (960 - 640) / 2 = 160, which centres a dialog 640 units
// wide.
void startScreen::placeConfirmation(pv::DisplayObject& dialog, bool landscape) {
    if (landscape)
        dialog.setPosition((sWidth - 640) / 2, -50);
    else
        dialog.setPosition(0, 0);
}

void startScreen::hideBannerForDialog() {
    if (pv::DisplayObject* shown = banner.get())
        shown->setVisible(false);
}

void startScreen::showBannerAfterDialog() {
    if (pv::DisplayObject* shown = banner.get(); shown && !bannerHiddenForGood)
        shown->setVisible(true);
}

// Product-line screens

pv::Clip* startScreen::openScreen() const {
    for (const lineTile& t : lineTiles)
        if (pv::Clip* open = (this->*t.slot).get())
            return open;
    return nullptr;
}

void startScreen::openLine(const lineTile& line) {
    // The tiles take taps while they slide away, until they hide: one screen at a time, and none
    // while the favourites panel is open.
    if (openScreen() || m_favorites.isOpen())
        return;
    if (line.page)
        m_ctx.track(line.page);

    moveButtons();

    auto screen = runtime().createAs<pv::Clip>(line.screen);
    if (!screen)
        return;
    screen->setPosition(screenX, screenY);
    screen->setAlpha(0);
    pv::Clip* shown = addChild(std::move(screen));
    // From here openScreen finds this screen, which blocks the tiles until closeLine empties the
    // slot.
    this->*line.slot = shown;
    fadeTo(*shown, fadeInTime, 1, pv::ease::quintOut);
    // The choosers lay themselves out only when told; the forms follow the turns themselves.
    if (isLandscape() && line.chooser)
        if (auto* layouts = dynamic_cast<orientationLayouts*>(shown))
            layouts->sizeForLandscape();

    // `line` is a row of the static lineTiles, so both listeners may keep a reference to it after
    // this call returns.
    if (pv::DisplayObject* logo = homeBtn.get())
        m_homeClose =
            logo->addEventListener(pv::EventType::Click, [this, &line](pv::Event&) { closeLine(line); });
    if (auto* back = shown->find("backBtn"))
        m_screenBack =
            back->addEventListener(pv::EventType::Click, [this, &line](pv::Event&) { closeLine(line); });
}

void startScreen::closeLine(const lineTile& line) {
    pv::Clip* screen = (this->*line.slot).get();
    // Must go before the click below, or that click would run this listener and enter closeLine a
    // second time.
    m_screenBack.reset();
    // The ammunition chooser clears its own listeners on its back control: let that run also when
    // the home logo closed it.
    if (line.clearsOnBack && screen)
        if (auto* back = screen->find("backBtn"))
            back->click();
    m_homeClose.reset();
    if (screen)
        removeChild(screen);
    (this->*line.slot).reset();
    runtime().collectGarbage();
    moveButtonsBack();
}

// Moves the parts without hiding the tiles; moveButtons adds that. In portrait each tile leaves by
// the side it stands on: mags and reload, at x 336, go right, while ammo and guns, at 24, go left.
void startScreen::slideTilesAway() {
    hideSecondaryButtons();
    pv::Tweener& tweens = runtime().tweens();
    for (const char* name : {"reloadBtn", "magsBtn"})
        if (auto* tile = part(name))
            tweens.to(*tile, slideAwayTime, {{pv::TweenProp::X, farRight}}, pv::ease::quintOut);
    for (const char* name : {"gunsBtn", "ammoBtn"})
        if (auto* tile = part(name))
            tweens.to(*tile, slideAwayTime, {{pv::TweenProp::X, farLeft}}, pv::ease::quintOut);
    if (quickVornTab* tab = tabOf(quickVornWindow)) {
        tweens.to(*tab, slideTime, {{pv::TweenProp::X, farLeft}}, pv::ease::quintOut);
        // Paired with the start in moveButtonsBack, so the timer is stopped while the tab is away.
        tab->qvPosTimer.stop();
    }
}

void startScreen::moveButtons() {
    slideTilesAway();
    // The end of the header's 0.7 s slide triggers the hiding, though the tiles slide for 2 s. A
    // quint ease-out has by then covered 1 - 0.65^5, about 88 %, of the way: ammoBtn, going from
    // 24 to -1200, is near -1058 and already off the stage.
    if (pv::Clip* header = favBtn.get())
        runtime().tweens().to(*header, slideTime, {{pv::TweenProp::X, farRight}}, pv::ease::quintOut, [this] {
            for (const char* name : {"ammoBtn", "magsBtn", "gunsBtn", "reloadBtn"})
                if (auto* tile = part(name))
                    tile->setVisible(false);
            // Fetched again through the weak reference, because the header may have been replaced
            // or removed while the slide ran.
            if (pv::Clip* header = favBtn.get())
                header->setVisible(false);
            if (pv::DisplayObject* tab = quickVornWindow.get())
                tab->setVisible(false);
        });
}

void startScreen::moveButtonsBack() {
    pv::Tweener& tweens = runtime().tweens();
    // The rest x comes from the latest layout, so after a turn behind an open screen the tiles
    // return to the new orientation's places. Only x needs a slide, as layout has already set y
    // and scale.
    const std::pair<const char*, double> tiles[] = {{"ammoBtn", ammoBtnOrgX},
                                                    {"magsBtn", magsBtnOrgX},
                                                    {"gunsBtn", gunsBtnOrgX},
                                                    {"reloadBtn", reloadBtnOrgX}};
    for (auto& [name, restX] : tiles) {
        pv::DisplayObject* tile = part(name);
        if (!tile)
            continue;
        tile->setVisible(true);
        // All the tile slides last equally long, so the end of one is enough to time the return of
        // the mail and share buttons, which stay hidden until the tiles are in place.
        bool last = std::string_view(name) == "reloadBtn";
        tweens.to(*tile, slideTime, {{pv::TweenProp::X, restX}}, pv::ease::quintOut,
                  last ? std::function<void()>([this] { showSecondaryButtons(); }) : std::function<void()>());
    }
    if (pv::Clip* header = favBtn.get()) {
        header->setVisible(true);
        tweens.to(*header, slideTime, {{pv::TweenProp::X, favBtnOrgX}}, pv::ease::quintOut);
    }
    if (quickVornTab* tab = tabOf(quickVornWindow)) {
        tab->setVisible(true);
        tweens.to(*tab, slideTime, {{pv::TweenProp::X, tab->orgX}}, pv::ease::quintOut);
        tab->qvPosTimer.start();
    }
}

void startScreen::slideQVBack() {
    // Does nothing when there is no tab, so callers need not check for one.
    if (auto* tab = dynamic_cast<quickVornTab*>(quickVornWindow.get()))
        tab->slideBack();
}

} // namespace app
