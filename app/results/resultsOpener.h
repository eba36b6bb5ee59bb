#pragma once

#include "app/core/apiRequest.h"
#include "platform/display/DisplayObject.h"
#include "platform/net/Lifetime.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace app {

class resultsScreen;

/// How a search form, a favourite row or a quick-search row shows a reply on a results screen
/// and takes the screen away again. The opener keeps one as a member while its screen may be up.
///
/// A form (its own no-results dialog handles an exactly "[]" reply):
///
///     resultsScreen* shown = m_results.open(*parent(), "genericSearchResults", reply,
///         {.y = quickvorn ? 0.0 : -216.0, .scaleForLandscape = true, .fillEmptyReply = false,
///          .onClose = [this] { backBtn->setEnabled(true); },
///          .onFailure = [this] { showError(); }});   // the same path as a failed request
///     if (!shown) return;
///     backBtn->setEnabled(false);
///     if (reply.isEmptyResult()) showNoResults();
///     removeSpinner();
///
/// A favourite row: `{.hideFavBtn = true, .onClose = ...}` on the home screen; a quick-search row:
/// `{.scaleForLandscape = true, .followOrientation = true, .hideFavBtn = true, .showModify = true}`.
class resultsOpener {
public:
    static constexpr double landscapeScale = 0.75;
    static constexpr double landscapeX = 200;

    struct options {
        /// The screen's y on its host (-216 over a form's host, 0 for quick search and favourites).
        double y = 0;
        /// 0.75 at x 200 while the device is in landscape, 1 at x 0 in portrait.
        bool scaleForLandscape = false;
        /// Re-scale at every turn of the device (quick-search rows; forms call layout() from their
        /// own layouts instead).
        bool followOrientation = false;
        /// False for the forms: a reply of exactly "[]" leaves the screen without rows.
        bool fillEmptyReply = true;
        /// Favourite and quick-search rows: the add-favourite button is hidden and disabled.
        bool hideFavBtn = false;
        /// Quick-search rows: the modify button shows.
        bool showModify = false;
        /// The opener's own part of the close, after the screen has been removed.
        std::function<void()> onClose = nullptr;
        /// A reply that is no list of offers (an error report, null, a number): no screen opens
        /// and the opener shows what it shows for a failed request.
        std::function<void()> onFailure = nullptr;
    };

    resultsOpener();
    ~resultsOpener();
    resultsOpener(const resultsOpener&) = delete;
    resultsOpener& operator=(const resultsOpener&) = delete;

    /// Creates the screen class named (e.g. "shotgunSearchResults"), scales and places it, adds
    /// it on top of `host`, hears its `backBtn` and fills its listing from the reply. Returns the
    /// screen, or null for a name that is no results screen and for a reply that is no list of
    /// offers (after `onFailure`). A screen this opener still has up is closed first.
    resultsScreen* open(pv::Container& host, const std::string& screenClass, const apiRequest::Reply& reply,
                        options opts);

    /// Whether a reply is a list of offers that a screen can show ("[]" and "[ ]" included).
    static bool isOfferList(const apiRequest::Reply& reply) { return reply.value.is_array(); }

    resultsScreen* screen() const;
    bool isUp() const { return screen() != nullptr; }
    /// Whether the reply shown was exactly "[]".
    bool emptyReply() const { return m_emptyReply; }

    /// Closes the screen as a tap on its `backBtn` does: its clean-up, then the opener's.
    void close();
    /// A quick-search Modify: the screen's own clean-up and its removal, without `onClose`.
    void dismiss();
    /// The orientation layout of the screen (only when opened with scaleForLandscape).
    void layout(bool landscape);
    static void scaleFor(pv::DisplayObject& screen, bool landscape);

private:
    pv::Weak<resultsScreen> m_screen;
    options m_options;
    bool m_emptyReply = false;
    pv::Handle m_orientation;
    // Lets a back-button listener that outlives this opener know it has gone.
    pv::net::Lifetime m_life;
};

} // namespace app
