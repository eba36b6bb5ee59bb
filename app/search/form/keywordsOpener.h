#pragma once

#include "platform/display/Clip.h"

#include <functional>
#include <string>
#include <string_view>

namespace app {

class keywordsWindow;

/// A form's side of the keyword window, the same in every search form: a click on the form's
/// keywords bar opens a new window on the form's host of it, filled with the current words and
/// faded in; a release on its `doneBtn` takes both texts back exactly as typed, removes the window
/// and writes the summary into the bar (`searchTerms`, and `triangle` on frame 2 when any words
/// are set).
///
///     m_keywords.open(*parent(), *keywords, quickvorn ? keywordsOpener::quickSearchShift : 0);
///     query += "&include_kw=" + encodeURIComponent(m_keywords.includeWords);
class keywordsOpener {
public:
    /// A form opened by quick search stands higher on the screen than drawn.
    static constexpr double quickSearchShift = 217;
    static constexpr double fadeSeconds = 1;

    keywordsOpener() = default;
    ~keywordsOpener();
    keywordsOpener(const keywordsOpener&) = delete;
    keywordsOpener& operator=(const keywordsOpener&) = delete;

    /// The words as the user typed them; "" until the first done.
    std::string includeWords;
    std::string excludeWords;
    /// Runs after each done, once the words and the bar are updated.
    std::function<void()> onDone;

    /// Adds a new window on top of `host`, `shiftY` lower than drawn.
    void open(pv::Container& host, pv::Container& bar, double shiftY = 0);
    keywordsWindow* window() const { return m_window.get(); }

    /// "Include: a  |  Exclude: b", "Include: a", "Exclude: b" or "".
    static std::string summary(std::string_view include, std::string_view exclude);

private:
    void done();

    pv::Weak<keywordsWindow> m_window;
    pv::Weak<pv::Container> m_bar;
    pv::Handle m_done;
};

} // namespace app
