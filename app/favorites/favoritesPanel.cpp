/*
 * Runs the favourites panel from a tap on the header to its close. The tap leads to openFavorites,
 * which slides the header up and starts a delay; buildFavoriteRows then fills the list from the
 * store and arms the close controls, and closeFavorites swaps in a fresh header that waits for the
 * next tap. The header is reached through m_favBtn, a weak reference shared with the home screen,
 * so later steps look it up again and stop when it is gone. Listeners are held by handle members,
 * and resetting a handle ends its listener.
 */
#include "app/favorites/favoritesPanel.h"

#include "app/core/appContext.h"
#include "app/core/startScreenStatics.h"
#include "app/core/synthetic.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favorite.h"
#include "app/save/favoriteStore.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"

namespace app {

namespace {

using statics = startScreenStatics;

constexpr double slideTime = 0.7;
constexpr double fadeInTime = 1.0;
constexpr double closeTime = 0.5;
constexpr double openXLandscape = 135;
// The same length as fadeInTime, so the rows come in as the header's slide ends.
constexpr uint32_t rowsDelayMs = 1000;
constexpr uint32_t noticeMs = 5000;
constexpr double rowX = 78;
constexpr double rowPitch = 80;

void fadeTo(pv::DisplayObject& obj, double seconds, double alpha) {
    obj.runtime().tweens().to(obj, seconds, {{pv::TweenProp::Alpha, alpha}}, pv::ease::quintOut);
}

} // namespace

// slideTilesAway and moveButtonsBack are called without a check, so side must supply both;
// screenOpen may be left empty. No header exists until create() runs.
favoritesPanel::favoritesPanel(pv::Container& home, pv::Weak<pv::Clip>& favBtn, appContext& ctx,
                               homeSide side)
    : m_home(home)
    , m_favBtn(favBtn)
    , m_ctx(ctx)
    , m_side(std::move(side)) {
    // A fresh home screen has no favourite's results up.
    favBar::resultsOnStage = false;
}

favoritesPanel::~favoritesPanel() = default;

void favoritesPanel::create() {
    auto header = m_home.runtime().createAs<pv::Clip>("favorite");
    header->setY(restYPortrait);
    header->setAlpha(0.5);
    if (auto* back = header->find("backBtn"))
        back->setAlpha(0);
    // The home container takes ownership. m_favBtn must be set before listenToMyFav, which finds
    // the header through it.
    m_favBtn = m_home.addChild(std::move(header));
    listenToMyFav();
}

void favoritesPanel::layout(bool landscape) {
    if (pv::Clip* header = m_favBtn.get()) {
        if (landscape)
            header->setPosition(restXLandscape, restYLandscape);
        else
            header->setPosition(0, restYPortrait);
    }
}

// Takes the same way as a finger on the back control: its PointerUp listener clicks the home logo,
// and that click runs closeFavorites.
void favoritesPanel::turned() {
    pv::Clip* header = m_favBtn.get();
    pv::DisplayObject* back = header ? header->find("backBtn") : nullptr;
    if (back)
        sendRelease(*back); // a closed panel does not listen there
}

// Needed again after each close, because a fresh header has no listener on its "myFav" part.
void favoritesPanel::listenToMyFav() {
    m_myFavClick.reset();
    if (pv::Clip* header = m_favBtn.get())
        if (auto* open = header->find("myFav"))
            m_myFavClick =
                open->addEventListener(pv::EventType::Click, [this](pv::Event&) { openFavorites(); });
}

void favoritesPanel::showNoFavorites() {
    // The timer removes a clip but not its entry here, so spent entries are cleared at the next
    // showing.
    std::erase_if(m_notices, [](const notice& n) { return !n.clip; });
    pv::Runtime& rt = m_home.runtime();
    auto clip = rt.create("favoritesError");
    // Centres a width of 640: on a stage 1136 wide, x becomes 248. In portrait the clip keeps the
    // position it was created with.
    if (statics::isLandscape())
        clip->setPosition((statics::sWidth - 640) / 2, -200);
    notice shown;
    shown.clip = m_home.addChild(std::move(clip));
    // Held weakly because the clip may be gone before the timer fires.
    pv::Weak<pv::DisplayObject> weak = shown.clip;
    shown.timer = rt.juggler().delay(noticeMs, [weak] {
        if (pv::DisplayObject* gone = weak.get(); gone && gone->parent())
            gone->parent()->removeChild(gone);
    });
    m_notices.push_back(std::move(shown));
}

void favoritesPanel::openFavorites() {
    // The header still takes taps while it slides away for a screen that opens.
    if (m_side.screenOpen && m_side.screenOpen())
        return;
    // A missing value or one that is no array brings the notice. An empty array passes, and the
    // panel opens without rows.
    const pv::json::Value* stored = m_ctx.services.stores.open("favorites").get("favArray");
    if (!stored || !stored->is_array()) {
        showNoFavorites();
        return;
    }
    pv::Clip* header = m_favBtn.get();
    if (!header)
        return;
    pv::Runtime& rt = m_home.runtime();
    pv::Tweener& tweens = rt.tweens();
    if (statics::isLandscape())
        tweens.to(*header, slideTime, {{pv::TweenProp::X, openXLandscape}}, pv::ease::quintOut);
    m_myFavClick.reset(); // a second tap does nothing while the panel is open
    m_open = true;
    m_side.slideTilesAway();
    tweens.to(*header, fadeInTime, {{pv::TweenProp::Y, openY}, {pv::TweenProp::Alpha, 0.9}},
              pv::ease::quintOut);
    if (auto* back = header->find("backBtn"))
        fadeTo(*back, fadeInTime, 1);
    m_ctx.track("/AppFavs");
    m_rows = rt.juggler().delay(rowsDelayMs, [this] { buildFavoriteRows(); });
}

// Runs a second after the tap, so the header is looked up anew.
void favoritesPanel::buildFavoriteRows() {
    pv::Clip* header = m_favBtn.get();
    if (!header)
        return;
    if (auto* container = header->findAs<pv::Container>("favContainer")) {
        container->setMask(m_home.getChildByName("favsMask"));
        const pv::json::Value* stored =
            m_ctx.services.stores.open(favoriteStore::storeName).get(favoriteStore::key);
        if (stored && stored->is_array()) {
            // The store file is outside input: a value that is no favourite is not shown (the store
            // keeps it), and no more rows are made than the store may hold.
            size_t built = 0;
            for (const pv::json::Value& value : *stored) {
                if (built == favoriteStore::maxEntries)
                    break;
                // A rejected value does not advance built, so the rows have no gaps: if the second
                // of three values is rejected, the others land at y 0 and 80.
                std::optional<favEntry> entry = favoriteStore::entryOf(value);
                if (!entry)
                    continue;
                addRow(*container, *entry, built++);
            }
        }
    }
    // favDiff is the finger travel that tells a tap from a scroll; zero clears what an earlier
    // drag left.
    statics::favDiff = 0;
    // Armed only now, so a close cannot start before the rows are built.
    if (pv::DisplayObject* logo = statics::homeBtn.get())
        m_homeClose = logo->addEventListener(pv::EventType::Click, [this](pv::Event&) { closeFavorites(); });
    if (auto* back = header->find("backBtn"))
        m_backRelease = back->addEventListener(pv::EventType::PointerUp, [](pv::Event&) {
            if (pv::DisplayObject* logo = statics::homeBtn.get())
                logo->click();
        });
}

void favoritesPanel::addRow(pv::Container& container, const favEntry& entry, size_t index) {
    auto row = m_home.runtime().create("favBar");
    row->setPosition(rowX, rowPitch * static_cast<double>(index));
    row->setAlpha(0);
    pv::DisplayObject* placed = container.addChild(std::move(row));
    fadeTo(*placed, 0.5, 1);
    // The cast relies on the "favBar" clip being a container. The dynamic_cast below is checked,
    // so a clip of another class still shows its name but carries no address or type.
    auto* rowClip = static_cast<pv::Container*>(placed);
    if (auto* name = rowClip->findAs<pv::TextField>("favName"))
        name->setText(entry.name);
    if (auto* fields = dynamic_cast<favBar*>(placed)) {
        fields->myURL = entry.url;
        fields->myType = entry.type;
    }
    if (auto* remove = rowClip->findAs<pv::TextField>("removeSwitch"))
        remove->setText("Yes");
}

void favoritesPanel::closeFavorites() {
    // State and listeners are cleared before the header is looked up, so the panel counts as
    // closed even when the header is gone.
    m_open = false;
    m_homeClose.reset();
    m_backRelease.reset();
    pv::Clip* old = m_favBtn.get();
    if (!old)
        return;
    // Ends a tween or drag still running on the list before its header is taken away.
    if (auto* panel = dynamic_cast<favorite*>(old); panel && panel->favContainer) {
        m_home.runtime().tweens().killTweensOf(*panel->favContainer);
        panel->favContainer->stopDrag();
        if (panel->favContainerStartY != 0) // it has scrolled
            panel->favContainer->setY(panel->favContainerStartY);
        panel->favContainerHeight = 0;
    }
    if (auto* container = old->findAs<pv::Container>("favContainer"))
        while (container->numChildren() > 1)
            container->removeChildAt(container->numChildren() - 1);

    pv::Runtime& rt = m_home.runtime();
    // Position and depth are read before the removal, so the fresh header appears just where the
    // old one stood. After removeChild, old must not be used.
    double x = old->x(), y = old->y();
    int index = m_home.getChildIndex(old);
    m_home.removeChild(old);
    auto fresh = rt.createAs<pv::Clip>("favorite");
    fresh->setPosition(x, y);
    m_favBtn = m_home.addChildAt(std::move(fresh), index);
    rt.collectGarbage();

    pv::Clip* header = m_favBtn.get();
    bool landscape = statics::isLandscape();
    // The fresh header starts at the open place and eases to rest: x -100, y 442.35 in landscape,
    // x 0, y 680 in portrait.
    rt.tweens().to(*header, closeTime,
                   {{pv::TweenProp::Alpha, 0.5},
                    {pv::TweenProp::X, landscape ? restXLandscape : 0},
                    {pv::TweenProp::Y, landscape ? restYLandscape : restYPortrait}},
                   pv::ease::quintOut);
    if (auto* back = header->find("backBtn"))
        fadeTo(*back, closeTime, 0);
    listenToMyFav();
    m_side.moveButtonsBack();
}

} // namespace app
