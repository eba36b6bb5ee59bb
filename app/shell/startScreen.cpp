#include "app/shell/startScreen.h"
#include "app/core/onTurn.h"

#include "app/controls/listGlow.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/ads.h"
#include "app/core/homeHooks.h"
#include "app/core/pointerSpeed.h"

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
constexpr uint32_t rowsDelayMs = 1000;
constexpr uint32_t noticeMs = 5000;
constexpr double rowX = 78;
constexpr double rowPitch = 80;
constexpr double favOpenXLandscape = 135;
constexpr double favCloseTime = 0.5;
constexpr uint32_t snapTickMs = 100;

Pluvenar* appOf(pv::Runtime& rt) {
    return static_cast<Pluvenar*>(rt.appContext());
}

void fadeTo(pv::DisplayObject& obj, double seconds, double alpha, pv::ease::Fn ease) {
    obj.runtime().tweens().to(obj, seconds, {{pv::TweenProp::Alpha, alpha}}, ease);
}

// A release dispatched by code, where a finger would lift over the object.
void sendRelease(pv::DisplayObject& obj) {
    pv::Rect b = obj.bounds(obj.stage() ? static_cast<const pv::DisplayObject*>(obj.stage()) : obj.root());
    pv::PointerEvent e(std::string(pv::EventType::PointerUp), b.x + b.width / 2, b.y + b.height / 2);
    obj.dispatchEvent(e);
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
constexpr LayoutPlaces landscapePlaces = {{24, 156, 0.75},  {258, 156, 0.75}, {492, 156, 0.75},
                                          {726, 156, 0.75}, {184, 326, 1},    {496, 326, 1},
                                          {177, 16, 1},     {493, 46, 1}};

// The tab hangs below the top bar; in landscape it is drawn smaller, so that at its rest x only
// its handle shows.
constexpr double tabYPortrait = 124;
constexpr double tabYLandscape = 107;
constexpr double tabScaleLandscape = 0.7245;

// The favourite rows scroll between the open header and the foot of the screen.
constexpr double favsMaskTop = 240;

} // namespace

startScreen::startScreen(pv::Runtime& rt)
    : Clip(rt, "startScreen")
    , qvPosTimer(rt.juggler(), snapTickMs)
    , appVersion(PLUVENAR_VERSION) {
    // Arrival: the first layout, then the rest of the set-up.
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        if (e.target() != this)
            return;
        m_added.reset();
        m_orientation = onTurn(
            runtime().stage(), [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
        Pluvenar* app = appOf(runtime());
        double width = app ? app->sWidth : runtime().stage().stageWidth();
        double height = app ? app->sHeight : runtime().stage().stageHeight();
        if (width > height)
            sizeForLandscape();
        else
            sizeForPortrait();
        addedToStage();
    });

    auto logo = rt.create("logoShadow");
    logo->setPosition(0, 0);
    logo->setAlpha(1);
    logo->setVisible(true);
    homeBtn = addChild(std::move(logo));

    const std::pair<const char*, Line> tiles[] = {{"ammoBtn", Line::Ammo},
                                                  {"magsBtn", Line::Mags},
                                                  {"gunsBtn", Line::Guns},
                                                  {"reloadBtn", Line::Reload}};
    for (size_t i = 0; i < 4; ++i)
        if (auto* tile = part(tiles[i].first))
            m_tileClicks[i] = tile->addEventListener(
                pv::EventType::Click, [this, line = tiles[i].second](pv::Event&) { openLine(line); });

    auto panel = rt.createAs<pv::Clip>("favorite");
    panel->setY(favRestYPortrait);
    panel->setAlpha(0.5);
    if (auto* back = panel->find("backBtn"))
        back->setAlpha(0);
    favBtn = addChild(std::move(panel));
    listenToMyFav();

    auto tab = rt.createAs<pv::Clip>("quickVornTab");
    tab->setX(qvRestXPortrait);
    pv::Clip* placed = addChild(std::move(tab));
    quickVornWindow = placed;
    if (auto* list = dynamic_cast<quickVornList*>(placed))
        list->getQV();
    if (auto* toucher = placed->find("background.toucher"))
        m_tabPress =
            toucher->addEventListener(pv::EventType::PointerDown, [this](pv::Event&) { tabPressed(); });
    qvPosTimer.onTick([this] { checkQV(); });
}

startScreen::~startScreen() = default;

pv::DisplayObject* startScreen::part(const char* name) const {
    return getChildByName(name);
}

void startScreen::addedToStage() {
    recordRestPositions();
    sWidth = runtime().stage().stageWidth();
    sHeight = runtime().stage().stageHeight();
    if (Pluvenar* app = appOf(runtime())) {
        app->track("/AppLaunch");
        app->track("/");
    }
}

void startScreen::recordRestPositions() {
    auto restX = [this](const char* name) {
        pv::DisplayObject* obj = part(name);
        return obj ? obj->x() : NaN;
    };
    ammoBtnOrgX = restX("ammoBtn");
    magsBtnOrgX = restX("magsBtn");
    gunsBtnOrgX = restX("gunsBtn");
    reloadBtnOrgX = restX("reloadBtn");
    favBtnOrgX = favBtn ? favBtn->x() : NaN;
    quickVornWindowOrgX = quickVornWindow ? quickVornWindow->x() : NaN;
}

void startScreen::sizeForPortrait() {
    layout(false);
}

void startScreen::sizeForLandscape() {
    layout(true);
}

void startScreen::layout(bool landscape) {
    sWidth = landscape ? 960 : 640;
    sHeight = landscape ? 640 : 960;

    if (pv::Clip* header = favBtn.get()) {
        if (landscape)
            header->setPosition(favRestXLandscape, favRestYLandscape);
        else
            header->setPosition(0, favRestYPortrait);
    }
    if (pv::DisplayObject* tab = quickVornWindow.get()) {
        tab->setPosition(landscape ? qvRestXLandscape : qvRestXPortrait,
                         landscape ? tabYLandscape : tabYPortrait);
        tab->setScale(landscape ? tabScaleLandscape : 1);
        if (!landscape)
            if (auto* blackOut = static_cast<pv::Container*>(tab)->find("blackOut"))
                blackOut->setVisible(false);
    }
    if (auto* mask = part("favsMask")) {
        mask->setPosition(0, favsMaskTop);
        mask->setScaleX(1);
        mask->setScaleY(1);
        mask->setWidth(landscape ? sWidth : 640);
        mask->setHeight((landscape ? 640 : 860) - favsMaskTop);
    }

    if (Pluvenar* app = appOf(runtime())) {
        if (ads* banner = app->myAds.get()) {
            if (std::isnan(m_bannerWidth))
                m_bannerWidth = banner->width(); // no turn has resized it yet
            banner->setX(landscape ? 960 - m_bannerWidth : 0);
        }
    }
    if (pv::DisplayObject* dialog = confExit.get()) {
        if (landscape)
            dialog->setPosition((sWidth - 640) / 2, -50);
        else
            dialog->setPosition(0, 0);
    }
    if (pv::DisplayObject* share = sharePanel.get())
        share->setX(landscape ? (sWidth - share->width()) / 2 : 0);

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
        ground->setScaleX(landscape ? 960.0 / 640 : 1);
        ground->setScaleY(landscape ? 640.0 / 960 : 1);
    }
    if (auto* bar = part("topBar"))
        bar->setScaleX(landscape ? 960.0 / 640 : 1);

    recordRestPositions();
    // A turn closes an open favourites panel; a closed one does not listen there.
    if (pv::Clip* header = favBtn.get())
        if (auto* back = header->find("backBtn"))
            sendRelease(*back);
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

void startScreen::hideBannerForDialog() {
    if (Pluvenar* app = appOf(runtime()))
        if (ads* banner = app->myAds.get())
            banner->setVisible(false);
}

void startScreen::showBannerAfterDialog() {
    if (Pluvenar* app = appOf(runtime()))
        if (ads* banner = app->myAds.get(); banner && !app->isAmazonApp)
            banner->setVisible(true);
}

// Product-line screens

pv::Weak<pv::Clip>& startScreen::screenOf(Line line) {
    switch (line) {
    case Line::Ammo:
        return ammoSelectScreen;
    case Line::Mags:
        return magsSearchScreen;
    case Line::Guns:
        return gunsSearchScreen;
    case Line::Reload:
        break;
    }
    return reloadTypeScreen;
}

pv::Clip* startScreen::openScreen() const {
    for (auto* screen : {&ammoSelectScreen, &magsSearchScreen, &gunsSearchScreen, &reloadTypeScreen})
        if (pv::Clip* open = screen->get())
            return open;
    return nullptr;
}

void startScreen::openLine(Line line) {
    Pluvenar* app = appOf(runtime());
    if (app && line == Line::Mags)
        app->recordMagSearch();
    if (app && line == Line::Guns)
        app->recordGunClick();

    moveButtons();

    static constexpr const char* names[] = {"ammoSelect", "magsSearchForm", "gunsSearchForm", "reloadType"};
    auto screen = runtime().createAs<pv::Clip>(names[static_cast<int>(line)]);
    if (!screen)
        return;
    screen->setPosition(screenX, screenY);
    screen->setAlpha(0);
    pv::Clip* shown = addChild(std::move(screen));
    screenOf(line) = shown;
    fadeTo(*shown, fadeInTime, 1, pv::ease::quintOut);
    // The choosers lay themselves out only when told; the forms follow the turns themselves.
    if (isLandscape() && (line == Line::Ammo || line == Line::Reload))
        if (auto* layouts = dynamic_cast<orientationLayouts*>(shown))
            layouts->sizeForLandscape();

    if (pv::DisplayObject* logo = homeBtn.get())
        m_homeClose =
            logo->addEventListener(pv::EventType::Click, [this, line](pv::Event&) { closeLine(line); });
    if (auto* back = shown->find("backBtn"))
        m_screenBack =
            back->addEventListener(pv::EventType::Click, [this, line](pv::Event&) { closeLine(line); });
}

void startScreen::closeLine(Line line) {
    pv::Clip* screen = screenOf(line).get();
    m_screenBack.reset();
    // The ammunition chooser clears its own listeners on its back control: let that run also when
    // the home logo closed it.
    if (line == Line::Ammo && screen)
        if (auto* back = screen->find("backBtn"))
            back->click();
    m_homeClose.reset();
    if (screen)
        removeChild(screen);
    screenOf(line).reset();
    runtime().collectGarbage();
    moveButtonsBack();
}

void startScreen::slideTilesAway() {
    hideSecondaryButtons();
    pv::Tweener& tweens = runtime().tweens();
    for (const char* name : {"reloadBtn", "magsBtn"})
        if (auto* tile = part(name))
            tweens.to(*tile, slideAwayTime, {{pv::TweenProp::X, farRight}}, pv::ease::quintOut);
    for (const char* name : {"gunsBtn", "ammoBtn"})
        if (auto* tile = part(name))
            tweens.to(*tile, slideAwayTime, {{pv::TweenProp::X, farLeft}}, pv::ease::quintOut);
    if (pv::DisplayObject* tab = quickVornWindow.get())
        tweens.to(*tab, slideTime, {{pv::TweenProp::X, farLeft}}, pv::ease::quintOut);
    qvPosTimer.stop();
}

void startScreen::moveButtons() {
    slideTilesAway();
    if (pv::Clip* header = favBtn.get())
        runtime().tweens().to(*header, slideTime, {{pv::TweenProp::X, farRight}}, pv::ease::quintOut, [this] {
            for (const char* name : {"ammoBtn", "magsBtn", "gunsBtn", "reloadBtn"})
                if (auto* tile = part(name))
                    tile->setVisible(false);
            if (pv::Clip* header = favBtn.get())
                header->setVisible(false);
            if (pv::DisplayObject* tab = quickVornWindow.get())
                tab->setVisible(false);
        });
}

void startScreen::moveButtonsBack() {
    pv::Tweener& tweens = runtime().tweens();
    const std::pair<const char*, double> tiles[] = {{"ammoBtn", ammoBtnOrgX},
                                                    {"magsBtn", magsBtnOrgX},
                                                    {"gunsBtn", gunsBtnOrgX},
                                                    {"reloadBtn", reloadBtnOrgX}};
    for (auto& [name, restX] : tiles) {
        pv::DisplayObject* tile = part(name);
        if (!tile)
            continue;
        tile->setVisible(true);
        bool last = std::string_view(name) == "reloadBtn";
        tweens.to(*tile, slideTime, {{pv::TweenProp::X, restX}}, pv::ease::quintOut,
                  last ? std::function<void()>([this] { showSecondaryButtons(); }) : std::function<void()>());
    }
    if (pv::Clip* header = favBtn.get()) {
        header->setVisible(true);
        tweens.to(*header, slideTime, {{pv::TweenProp::X, favBtnOrgX}}, pv::ease::quintOut);
    }
    if (pv::DisplayObject* tab = quickVornWindow.get()) {
        tab->setVisible(true);
        tweens.to(*tab, slideTime, {{pv::TweenProp::X, quickVornWindowOrgX}}, pv::ease::quintOut);
    }
    qvPosTimer.start();
}

void startScreen::goHome() {
    if (pv::DisplayObject* logo = homeBtn.get(); logo && logo->onStage())
        logo->click();
}

void startScreen::slideQVBack() {
    pv::Clip* tab = dynamic_cast<pv::Clip*>(quickVornWindow.get());
    if (!tab)
        return;
    pv::Tweener& tweens = tab->runtime().tweens();
    tweens.to(*tab, slideTime, {{pv::TweenProp::Alpha, 0.4}});
    tweens.to(*tab, slideTime, {{pv::TweenProp::X, sWidth < sHeight ? qvRestXPortrait : qvRestXLandscape}},
              pv::ease::quintOut);
    if (auto* blackOut = tab->find("blackOut"))
        blackOut->setVisible(false);
}

// Favourites panel, home side

void startScreen::listenToMyFav() {
    m_myFavClick.reset();
    if (pv::Clip* header = favBtn.get())
        if (auto* open = header->find("myFav"))
            m_myFavClick =
                open->addEventListener(pv::EventType::Click, [this](pv::Event&) { openFavorites(); });
}

void startScreen::showNoFavorites() {
    std::erase_if(m_notices, [](const Notice& n) { return !n.clip; });
    auto notice = runtime().create("favoritesError");
    if (isLandscape())
        notice->setPosition((sWidth - 640) / 2, -200);
    Notice shown;
    shown.clip = addChild(std::move(notice));
    pv::Weak<pv::DisplayObject> clip = shown.clip;
    shown.timer = runtime().juggler().delay(noticeMs, [this, clip] {
        if (pv::DisplayObject* gone = clip.get(); gone && gone->parent())
            gone->parent()->removeChild(gone);
    });
    m_notices.push_back(std::move(shown));
}

void startScreen::openFavorites() {
    Pluvenar* app = appOf(runtime());
    if (!app)
        return;
    const pv::json::Value* stored = app->services().stores.open("favorites").get("favArray");
    if (!stored || !stored->is_array()) {
        showNoFavorites();
        return;
    }
    pv::Clip* header = favBtn.get();
    if (!header)
        return;
    pv::Tweener& tweens = runtime().tweens();
    if (isLandscape())
        tweens.to(*header, slideTime, {{pv::TweenProp::X, favOpenXLandscape}}, pv::ease::quintOut);
    m_myFavClick.reset(); // a second tap does nothing while the panel is open
    slideTilesAway();
    tweens.to(*header, fadeInTime, {{pv::TweenProp::Y, favOpenY}, {pv::TweenProp::Alpha, 0.9}},
              pv::ease::quintOut);
    if (auto* back = header->find("backBtn"))
        fadeTo(*back, fadeInTime, 1, pv::ease::quintOut);
    app->recordFavs();
    m_favRows = runtime().juggler().delay(rowsDelayMs, [this] { buildFavoriteRows(); });
}

void startScreen::buildFavoriteRows() {
    pv::Clip* header = favBtn.get();
    Pluvenar* app = appOf(runtime());
    if (!header || !app)
        return;
    auto* container = header->findAs<pv::Container>("favContainer");
    if (container) {
        container->setMask(part("favsMask"));
        const pv::json::Value* stored = app->services().stores.open("favorites").get("favArray");
        pv::json::Value entries = stored && stored->is_array() ? *stored : pv::json::Value::array();
        for (size_t i = 0; i < entries.size(); ++i) {
            const pv::json::Value& entry = entries[i];
            auto row = runtime().create("favBar");
            row->setPosition(rowX, rowPitch * static_cast<double>(i));
            row->setAlpha(0);
            pv::DisplayObject* placed = container->addChild(std::move(row));
            fadeTo(*placed, 0.5, 1, pv::ease::quintOut);
            auto* rowClip = static_cast<pv::Container*>(placed);
            if (auto* name = rowClip->findAs<pv::TextField>("favName"))
                name->setText(pv::json::toText(pv::json::element(entry, 0)));
            if (auto* fields = dynamic_cast<favBarFields*>(placed)) {
                fields->myURL = pv::json::toText(pv::json::element(entry, 1));
                fields->myType = pv::json::toText(pv::json::element(entry, 2));
            }
            if (auto* remove = rowClip->findAs<pv::TextField>("removeSwitch"))
                remove->setText("Yes");
        }
    }
    favDiff = 0;
    if (pv::DisplayObject* logo = homeBtn.get())
        m_homeClose = logo->addEventListener(pv::EventType::Click, [this](pv::Event&) { closeFavorites(); });
    if (auto* back = header->find("backBtn"))
        m_favBackRelease = back->addEventListener(pv::EventType::PointerUp, [](pv::Event&) {
            if (pv::DisplayObject* logo = homeBtn.get())
                logo->click();
        });
}

void startScreen::closeFavorites() {
    m_homeClose.reset();
    m_favBackRelease.reset();
    pv::Clip* old = favBtn.get();
    if (!old)
        return;
    if (auto* container = old->findAs<pv::Container>("favContainer"))
        while (container->numChildren() > 1)
            container->removeChildAt(container->numChildren() - 1);

    double x = old->x(), y = old->y();
    int index = getChildIndex(old);
    removeChild(old);
    auto fresh = runtime().createAs<pv::Clip>("favorite");
    fresh->setPosition(x, y);
    favBtn = addChildAt(std::move(fresh), index);
    runtime().collectGarbage();

    pv::Clip* header = favBtn.get();
    bool landscape = isLandscape();
    runtime().tweens().to(*header, favCloseTime,
                          {{pv::TweenProp::Alpha, 0.5},
                           {pv::TweenProp::X, landscape ? favRestXLandscape : 0},
                           {pv::TweenProp::Y, landscape ? favRestYLandscape : favRestYPortrait}},
                          pv::ease::quintOut);
    if (auto* back = header->find("backBtn"))
        fadeTo(*back, favCloseTime, 0, pv::ease::quintOut);
    listenToMyFav();
    moveButtonsBack();
}

// Quick-search tab, home side

startScreen::Sample startScreen::tabSample() const {
    return {globalToLocal(runtime().pointer()).x, runtime().now()};
}

void startScreen::tabPressed() {
    pv::DisplayObject* tab = quickVornWindow.get();
    if (!tab)
        return;
    addChild(tab);
    qvPosTimer.stop();
    runtime().tweens().killTweensOf(*tab);
    fadeTo(*tab, slideTime, 1, pv::ease::quadOut);
    m_tabLast = m_tabPrevious = tabSample();
    // Sideways only, with no bound in practice.
    tab->startDrag(false, pv::Rect{tab->x() - 9999, tab->y(), 9999999, 0});
    m_tabMove = addEventListener(pv::EventType::PointerMove, [this](pv::Event&) { tabMoved(); });
    m_tabUp = addEventListener(pv::EventType::PointerUp, [this](pv::Event&) { tabReleased(); });
}

void startScreen::tabMoved() {
    m_tabPrevious = m_tabLast;
    m_tabLast = tabSample();
}

void startScreen::tabReleased() {
    pv::DisplayObject* tab = quickVornWindow.get();
    m_tabMove.reset();
    m_tabUp.reset();
    if (!tab)
        return;
    pv::Tweener& tweens = runtime().tweens();
    tweens.killTweensOf(*tab);
    tab->stopDrag();

    Sample now = tabSample();
    double v = pointerSpeed(now.x - m_tabPrevious.x, now.time - m_tabPrevious.time);
    double throwBy = 0;
    if (v > 20 && v < 100)
        throwBy = 40;
    else if (v > -100 && v < -20)
        throwBy = -40;
    else if (v >= 100 && v < 200)
        throwBy = 100;
    else if (v > -200 && v <= -100)
        throwBy = -100;
    else if (v >= 200)
        throwBy = 300;
    else if (v <= -200)
        throwBy = -300;
    if (throwBy != 0)
        tweens.to(*tab, slideTime, {pv::by(pv::TweenProp::X, throwBy)}, pv::ease::quintOut);
    qvPosTimer.start();
}

void startScreen::checkQV() {
    qvPosTimer.stop();
    auto* tab = dynamic_cast<pv::Clip*>(quickVornWindow.get());
    if (!tab)
        return;
    pv::Tweener& tweens = runtime().tweens();
    const double rest = quickVornWindowOrgX;
    const double x = tab->x();
    pv::DisplayObject* blackOut = tab->find("blackOut");
    if (x > rest / 2 && x != 0) {
        if (blackOut && isLandscape())
            blackOut->setVisible(true);
        tweens.killTweensOf(*tab);
        tweens.to(*tab, slideTime, {{pv::TweenProp::X, 0}}, pv::ease::quintOut);
        tweens.to(*tab, slideTime, {{pv::TweenProp::Alpha, 1}});
        qvPosTimer.start();
        if (Pluvenar* app = appOf(runtime()))
            app->recordQuickVorn();
    } else if (x < rest / 2 && x != rest) {
        if (blackOut)
            blackOut->setVisible(false);
        tweens.killTweensOf(*tab);
        tweens.to(*tab, slideTime, {{pv::TweenProp::X, rest}}, pv::ease::quintOut);
        tweens.to(*tab, slideTime, {{pv::TweenProp::Alpha, 0.4}});
        qvPosTimer.start();
    }
}

// Statics

void startScreen::resetStatics(const pv::device::DeviceFacts& facts) {
    sWidth = sHeight = NaN;
    btnDiff = favDiff = resultsDiff = NaN;
    homeBtn.reset();
    quickVornWindow.reset();
    listGlow::resetStatics();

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
