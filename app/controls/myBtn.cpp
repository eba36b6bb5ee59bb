#include "app/controls/myBtn.h"

#include "app/controls/listGlow.h"
#include "app/controls/listRow.h"
#include "app/core/startScreenStatics.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {
constexpr uint32_t windowDelayMs = 100;
constexpr uint32_t removalTickMs = 500;
constexpr double offScreenX = 2000;
// After a close, a click still on its way through the window must not pick again.
constexpr double closedGuard = 90;
} // namespace

myBtn::myBtn(pv::Runtime& rt, std::string_view art)
    : Button(rt, art)
    , m_killTimer(rt.juggler(), removalTickMs) {
    m_release = addEventListener(pv::EventType::PointerUp, [this](pv::Event&) { open(); });
    m_killTimer.onTick([this] { killTick(); });
}

myBtn::~myBtn() {
    // The window and the tint live on the stage; they go with the button that opened them, and
    // with the window no picker is up any more.
    if (m_window)
        listGlow::resetStatics();
    for (pv::DisplayObject* layer : {static_cast<pv::DisplayObject*>(m_window.get()), m_tint.get()})
        if (layer && layer->parent())
            layer->parent()->removeChild(layer);
}

void myBtn::open() {
    if (!enabled())
        return; // a disabled tile takes no taps
    pv::Runtime& rt = runtime();
    auto tint = rt.create("blackTint");
    tint->setPosition(-300, -400);
    m_tint = rt.stage().addChild(std::move(tint));
    m_delay = rt.juggler().delay(windowDelayMs, [this] { showWindow(); });
}

void myBtn::showWindow() {
    // A window closed less than a tick ago goes now, before its tick could take the new one.
    if (m_closed)
        killTick();
    pv::Runtime& rt = runtime();
    auto window = rt.createAs<listGlow>("listGlow");
    if (!window)
        return;
    if (auto* cancelControl = window->cancelBtn())
        m_cancelClick =
            cancelControl->addEventListener(pv::EventType::Click, [this](pv::Event&) { cancel(); });
    window->myArray = myArray;
    m_window = rt.stage().addChild(std::move(window));
    m_window->addList();
    m_windowClick = m_window->addEventListener(pv::EventType::Click, [this](pv::Event& e) { closeCheck(e); });
}

void myBtn::cancel() {
    startScreenStatics::btnDiff = 0;
    listGlow::itemSelected = myLabel;
    if (listGlow* window = m_window.get()) {
        m_cancelling = true;
        window->click();
        m_cancelling = false;
    }
}

void myBtn::closeCheck(pv::Event& e) {
    listGlow* window = m_window.get();
    if (!window)
        return;
    bool cancelClick = m_cancelling && e.target() == window;
    bool rowClick = false;
    for (pv::DisplayObject* at = e.target(); at && at != window && !rowClick; at = at->parent())
        rowClick = dynamic_cast<listRow*>(at) != nullptr;
    if (!(cancelClick || rowClick) || !startScreenStatics::tapAllowed(startScreenStatics::btnDiff))
        return;
    close();
}

void myBtn::close() {
    listGlow* window = m_window.get();
    myLabel = listGlow::itemSelected;
    pv::Event done(dataReturned, false);
    dispatchEvent(done);
    if (window)
        window->setX(offScreenX);
    if (pv::DisplayObject* tint = m_tint.get(); tint && tint->parent())
        tint->parent()->removeChild(tint);
    m_tint.reset();
    if (window)
        window->removeAllChildren();
    m_closed = true;
    m_killTimer.start();
    startScreenStatics::btnDiff = closedGuard;
    runtime().collectGarbage();
}

void myBtn::killTick() {
    // `killMC` is app-wide: another button's tick may have taken it back already, and this
    // window, cleared too, would then stay on the stage for good.
    if (!listGlow::killMC && !m_closed)
        return;
    m_closed = false;
    m_cancelClick.reset();
    m_killTimer.stop();
    m_windowClick.reset();
    if (listGlow* window = m_window.get(); window && window->parent())
        window->parent()->removeChild(window);
    listGlow::killMC = false;
    m_window.reset();
}

} // namespace app
