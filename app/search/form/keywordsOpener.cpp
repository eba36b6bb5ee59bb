/*
 * Shows at most one keyword window over a form and carries the include and exclude words between
 * the two. `open` puts the stored words into a new window and listens for a release on its done
 * button. `done` reads both fields back, removes the window, updates the bar and calls `onDone`
 * last. The window and the bar are held weakly, so `done` copes with either being gone.
 */
#include "app/search/form/keywordsOpener.h"

#include "app/search/form/keywordsWindow.h"
#include "platform/display/Runtime.h"

namespace app {

keywordsOpener::~keywordsOpener() = default;

std::string keywordsOpener::summary(std::string_view include, std::string_view exclude) {
    std::string out;
    if (!include.empty())
        out = "Include: " + std::string(include);
    // The separator needs words on both sides: with "a" and "" the result is plain "Include: a".
    if (!include.empty() && !exclude.empty())
        out += "  |  ";
    if (!exclude.empty())
        out += "Exclude: " + std::string(exclude);
    return out;
}

void keywordsOpener::open(pv::Container& host, pv::Container& bar, double shiftY) {
    if (window())
        return; // one window at a time
    pv::Runtime& rt = host.runtime();
    auto owned = rt.createAs<keywordsWindow>("keywordsWindow");
    if (!owned)
        return;
    keywordsWindow* shown = host.addChild(std::move(owned));
    m_window = shown;
    m_bar = &bar;
    shown->setY(shown->y() + shiftY);
    if (shown->includeWords && !includeWords.empty())
        shown->includeWords->setText(includeWords);
    if (shown->excludeWords && !excludeWords.empty())
        shown->excludeWords->setText(excludeWords);
    shown->setAlpha(0);
    rt.tweens().to(*shown, fadeSeconds, {{pv::TweenProp::Alpha, 1}}, pv::ease::quintOut);
    if (shown->doneBtn)
        m_done = shown->doneBtn->addEventListener(pv::EventType::PointerUp, [this](pv::Event&) { done(); });
}

void keywordsOpener::done() {
    m_done.reset();
    keywordsWindow* shown = m_window.get();
    if (!shown)
        return;
    // Both texts are copied out before the window is removed, since its fields go with it.
    includeWords = shown->includeWords ? shown->includeWords->text() : std::string();
    excludeWords = shown->excludeWords ? shown->excludeWords->text() : std::string();
    pv::Runtime& rt = shown->runtime();
    if (pv::Container* host = shown->parent())
        host->removeChild(shown);
    m_window.reset();
    rt.collectGarbage();
    if (pv::Container* bar = m_bar.get()) {
        if (auto* terms = bar->findAs<pv::TextField>("searchTerms"))
            terms->setText(summary(includeWords, excludeWords));
        if (auto* triangle = bar->findAs<pv::Clip>("triangle"))
            triangle->gotoAndStop(includeWords.empty() && excludeWords.empty() ? 1 : 2);
    }
    if (onDone)
        onDone();
}

} // namespace app
