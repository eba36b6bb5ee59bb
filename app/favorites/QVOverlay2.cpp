#include "app/favorites/QVOverlay2.h"

#include "app/core/onTurn.h"
#include "app/core/startScreenStatics.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {

using statics = startScreenStatics;

// The home screen's own places, for a backdrop that stands anywhere else.
constexpr double logoPortraitX = 20;
constexpr double logoY = 16;
constexpr double logoLandscapeShift = 25;
constexpr double taglinePortraitX = 330;
constexpr double taglineY = 46;

} // namespace

QVOverlay2::QVOverlay2(pv::Runtime& rt)
    : Clip(rt, "QVOverlay2") {
    backgroundImage = find("backgroundImage");
    myLogo = find("myLogo");
    myLogo2 = find("myLogo2");
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        if (e.target() != this)
            return;
        m_added.reset();
        m_orientation = onTurn(
            runtime().stage(), [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
        layout(statics::isLandscape());
    });
}

QVOverlay2::~QVOverlay2() = default;

void QVOverlay2::sizeForPortrait() {
    layout(false);
}

void QVOverlay2::sizeForLandscape() {
    layout(true);
}

void QVOverlay2::layout(bool landscape) {
    const double wide = landscape ? 960 : 640;
    if (backgroundImage) {
        // Drawn upright; a quarter turn about its top left corner puts it on the wide stage.
        backgroundImage->setRotation(landscape ? 90 : 0);
        backgroundImage->setPosition(landscape ? wide : 0, 0);
    }
    if (auto* bar = find("topBar"))
        bar->setScaleX(wide / 640);

    // The home screen lays its logo and tagline out before this layout runs (it listened to the
    // turns first), so the copies go where the originals stand now.
    const pv::DisplayObject* homeLogo = statics::homeBtn.get();
    if (myLogo2) {
        if (homeLogo && homeLogo->parent() == parent())
            myLogo2->setPosition(homeLogo->x(), homeLogo->y());
        else if (landscape)
            myLogo2->setPosition(
                (wide - (homeLogo ? homeLogo->width() : myLogo2->width())) / 2 - logoLandscapeShift, logoY);
        else
            myLogo2->setPosition(logoPortraitX, logoY);
    }
    if (myLogo) {
        const pv::DisplayObject* homeTagline = parent() ? parent()->getChildByName("myLogo") : nullptr;
        if (homeTagline)
            myLogo->setPosition(homeTagline->x(), homeTagline->y());
        else if (landscape)
            myLogo->setPosition((wide - myLogo->width()) / 2 - logoLandscapeShift, taglineY);
        else
            myLogo->setPosition(taglinePortraitX, taglineY);
    }
}

} // namespace app
