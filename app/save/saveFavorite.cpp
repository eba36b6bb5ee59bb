#include "app/save/saveFavorite.h"
#include "app/core/onTurn.h"

#include "app/core/appContext.h"
#include "app/core/startScreenStatics.h"
#include "app/save/favoriteName.h"
#include "app/save/favoriteStore.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {

// The landscape layout keeps the portrait arrangement, moved to the middle of the wider screen
// and up a little. An error clip covers the title (and in portrait the field's caption), so the
// name stays in view; in landscape at two thirds of its size.
constexpr double landscapeShiftX = (960 - 640) / 2;
constexpr double landscapeShiftY = -20;
constexpr double errorX = 60, errorY = 44;
constexpr double landscapeErrorScale = 0.67;
constexpr double landscapeErrorX = 40 + landscapeShiftX + (560 - 520 * landscapeErrorScale) / 2;
constexpr double landscapeErrorY = 28;

} // namespace

void saveFavorite::resetStatics() {
    onStage = false;
    favURL.clear();
    favType.clear();
    favText.clear();
}

saveFavorite::saveFavorite(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "saveFavorite")
    , m_lineCheck(rt.juggler(), lineCheckMs) {
    bakgrnd = find("bakgrnd");
    titleText = findAs<pv::TextField>("titleText");
    inputCont = findAs<pv::Container>("inputCont");
    bookmarkName = findAs<pv::TextField>("inputCont.bookmarkName");
    saveBtn = find("saveBtn");
    cancelBtn = findAs<pv::TextField>("cancelBtn");
    for (pv::DisplayObject* obj :
         {bakgrnd, static_cast<pv::DisplayObject*>(titleText), static_cast<pv::DisplayObject*>(inputCont),
          saveBtn, static_cast<pv::DisplayObject*>(cancelBtn)})
        if (obj)
            m_portrait.push_back({obj, obj->x(), obj->y()});

    // Whichever way the dialog closes, its own listeners and check stop first.
    if (cancelBtn)
        m_cancelSeen = cancelBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { closing(); });

    // 1. Follow the device's turns once on the stage.
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        if (e.target() != this || m_orientation)
            return;
        m_orientation = onTurn(
            runtime().stage(), [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
    });
    // 2.
    if (startScreenStatics::isLandscape())
        sizeForLandscape();
    // 3.
    onStage = true;
    // 4. A tap beside the field puts the soft keyboard away.
    if (bakgrnd)
        m_unfocus = bakgrnd->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            if (runtime().stage().focus() == bookmarkName)
                runtime().stage().setFocus(nullptr);
        });
    if (bookmarkName)
        m_focus = bookmarkName->addEventListener(
            pv::EventType::PointerDown, [this](pv::Event&) { runtime().stage().setFocus(bookmarkName); });
    // 5.
    if (bookmarkName)
        bookmarkName->setText(proposeFavoriteName(favText));
    // 6.
    m_store = &ctx.services.stores.open(favoriteStore::storeName);
    // 7.
    m_lineCheck.onTick([this] { checkLines(); });
    m_lineCheck.start();
    // 8.
    if (saveBtn)
        m_save = saveBtn->addEventListener(pv::EventType::PointerUp, [this](pv::Event&) { saveURL(); });
    // 9.
    m_backKey = rt.stage().addEventListener(pv::EventType::KeyUp, [this](pv::Event& e) {
        if (static_cast<pv::KeyEvent&>(e).keyCode != pv::KeyCode::Back)
            return;
        m_backKey.reset();
        if (cancelBtn)
            cancelBtn->click();
    });
}

saveFavorite::~saveFavorite() = default;

void saveFavorite::closing() {
    m_backKey.reset();
    m_lineCheck.stop();
    if (runtime().stage().focus() == bookmarkName)
        runtime().stage().setFocus(nullptr);
}

void saveFavorite::checkLines() {
    if (!bookmarkName)
        return;
    bookmarkName->setY(bookmarkName->numLines() > 1 ? twoLinesY : oneLineY);
}

void saveFavorite::place(bool landscape) {
    m_landscape = landscape;
    for (auto& s : m_portrait)
        s.obj->setPosition(s.x + (landscape ? landscapeShiftX : 0), s.y + (landscape ? landscapeShiftY : 0));
    layoutError();
}

void saveFavorite::sizeForPortrait() {
    place(false);
}

void saveFavorite::sizeForLandscape() {
    place(true);
}

void saveFavorite::layoutError() {
    pv::Clip* clip = matchError.get();
    if (!clip)
        return;
    if (m_landscape) {
        clip->setScale(landscapeErrorScale);
        clip->setPosition(landscapeErrorX, landscapeErrorY);
    } else {
        clip->setScale(1);
        clip->setPosition(errorX, errorY);
    }
}

void saveFavorite::showError(const std::string& clipName, const std::string& storedName) {
    // One error at a time: a new one replaces the clip and the wait of the last.
    m_errorWait.reset();
    if (pv::Clip* old = matchError.get())
        removeChild(old);
    matchError.reset();

    auto clip = runtime().createAs<pv::Clip>(clipName);
    if (!clip)
        return;
    if (auto* name = clip->findAs<pv::TextField>("errText2")) {
        name->setText("\"" + storedName + "\"");
        name->setHeight(name->textHeight() + 10);
    }
    matchError = addChild(std::move(clip));
    layoutError();
    pv::Weak<pv::Clip> shown = matchError;
    m_errorWait = runtime().juggler().delay(errorMs, [this, shown] {
        if (pv::Clip* clip = shown.get(); clip && clip->parent() == this)
            removeChild(clip);
    });
}

void saveFavorite::saveURL() {
    const std::string name = bookmarkName ? bookmarkName->text() : std::string();
    if (m_store) {
        favoriteStore favorites(*m_store);
        const auto result = favorites.check(favURL, name);
        switch (result.verdict) {
        case favoriteStore::verdict::full:
            showError("favoritesError3");
            return;
        case favoriteStore::verdict::sameAddress:
            showError("favoritesError4", result.storedName);
            return;
        case favoriteStore::verdict::sameName:
            showError("favoritesError2");
            return;
        case favoriteStore::verdict::ok:
            break;
        }
        // Nothing to keep until a form has sent a search.
        if (!favURL.empty() && !favorites.append({name, favURL, favType})) {
            // Not written: say so and keep the dialog open, rather than close as if saved.
            showError("favoritesErrorSave");
            return;
        }
    }
    m_save.reset();
    m_lineCheck.stop();
    if (cancelBtn)
        cancelBtn->click();
}

} // namespace app
