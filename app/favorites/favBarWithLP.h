#pragma once

#include "app/core/apiRequest.h"
#include "app/results/resultsOpener.h"
#include "app/search/form/formChooser.h"
#include "platform/display/Clip.h"
#include "platform/json/Json.h"
#include "platform/time/Juggler.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

class appContext;
class QVOverlay2;
class resultsScreen;
class searchForm;
struct formRow;

/// One popular caliber in the quick-search tab. A tap sends the tab's address for it and opens,
/// on the home screen, the backdrop, that caliber's ammunition form (its caliber or gauge preset,
/// `quickvorn` set) and the results screen with the reply on top. The results' modify button
/// leaves the form and backdrop up; every way back closes through a layer's own close control.
///
/// The row stays alive while its stack is up even when the tab has dropped it (a refresh), so the
/// stack's controls keep working until it closes; the tab learns of the close by `onSettled`.
class favBarWithLP : public pv::Clip {
public:
    static constexpr uint32_t sendDelayMs = 100;
    static constexpr uint32_t pollMs = 100;
    static constexpr double failedAlpha = 0.5;
    static constexpr double formX = 3;
    static constexpr double formY = 216;
    /// A caliber name longer than this is cut: it is one elided line anyway.
    static constexpr size_t maxNameBytes = 160;

    favBarWithLP(pv::Runtime& rt, appContext& ctx);
    ~favBarWithLP() override;

    /// Shows "$" + price, makes the row tappable and removes its small spinner.
    void setPrice(const pv::json::Value& price);
    /// The run, on a tap while `favDiff` is 5 or less.
    void loadSearch();
    /// The GET of `myURL` as the tab built it, with the access key.
    void getObj();
    /// With the row's results up: scale 1 at x 0, or 0.75 at x 200.
    void sizeForPortrait();
    void sizeForLandscape();
    /// Writes the caliber name into `favName`, cut to `maxNameBytes` on a character boundary.
    void setCaliberName(const std::string& caliberName);

    std::string myURL;
    std::string myType;
    std::string favType;
    std::string caliberID;
    /// The parsed reply of the current run; none before it.
    std::optional<apiRequest::Reply> resultObj;

    pv::Weak<searchForm> newSearchForm;
    pv::Weak<QVOverlay2> newOverlay;
    resultsScreen* newResults() const { return m_results.screen(); }

    /// A quick-search form is up; its quick-search results are up.
    static inline bool searchFormOnStage = false;
    static inline bool searchResultsOnStage = false;
    /// A fresh app's values.
    static void resetStatics();

    /// Between a tap and the end of its run (stack up, or failed).
    bool running() const { return m_running; }
    /// Some row's run waits for its reply (a row dropped by a refresh included).
    static bool runWaiting() {
        favBarWithLP* row = s_runningRow.get();
        return row && row->running();
    }
    /// The backdrop and form this row opened are up.
    bool stackUp() const { return static_cast<bool>(newOverlay); }
    /// Runs when the row has nothing open any more: its stack closed, or its run failed.
    std::function<void()> onSettled;

    /// The topmost layer of this row's stack and the control that closes it, as a tap would: the
    /// results, a dialog or the keyword window the form put on the home screen, a layer inside the
    /// form (its spinner has no control), or the form itself. Null layer when no stack is up.
    using layerToClose = formChooser::layerToClose;
    layerToClose topLayer();
    /// The row whose stack is up, if any (at most one: the backdrop covers the tab).
    static favBarWithLP* stackOwner();

    /// The ammunition form row that a `gun` value opens, if any.
    static const formRow* formFor(const std::string& gun);
    /// The label of the catalogue record whose `caliber_id` equals `id` as JavaScript's == does
    /// ("45" equals 45); the last match wins. None when no record matches.
    static std::optional<std::string> presetLabel(const pv::json::Value& records, const std::string& id);

private:
    void startRun();
    void poll();
    void runFailed();
    /// The run ends with nothing opened: its spinner goes, the row may run again.
    void endRun();
    /// A product-line screen hides the tab.
    static bool tabHidden();
    void openStack(const apiRequest::Reply& reply, const formRow& row);
    void presetCaliber(const formRow& row);
    void removeSpinner();
    void goBack();
    void modifySearch();
    void killOverlay();
    void clearQV();
    void backKey();
    /// Closes, through their own controls, whatever the form has put above itself.
    void closeLayersAboveForm();
    void dropStack();
    pv::Container* home() const;

    appContext& m_ctx;
    pv::DisplayObject* m_btn = nullptr;
    pv::Weak<pv::Clip> m_spinner;
    std::unique_ptr<apiRequest> m_request;
    resultsOpener m_results;
    pv::Timer m_poll;
    bool m_running = false;
    static inline pv::Weak<favBarWithLP> s_runningRow;
    bool m_priced = false;
    pv::Handle m_tap, m_delay, m_orientation, m_logoClick, m_formBack, m_backKey, m_modify;
    static inline pv::Weak<favBarWithLP> s_stackOwner;
};

} // namespace app
