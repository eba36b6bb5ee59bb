#pragma once

#include "app/core/apiRequest.h"
#include "app/results/resultsOpener.h"
#include "app/search/form/ammoFilters.h"
#include "app/search/form/formTable.h"
#include "app/search/form/keywordsOpener.h"
#include "app/search/form/layerToClose.h"
#include "platform/display/Clip.h"
#include "platform/time/Juggler.h"

#include <limits>
#include <memory>
#include <string>

namespace app {

class appContext;
class myBtn;

/// A search form: picker tiles filled from the catalogue, the more-options tile, the keywords bar
/// and the search button. Every form is this class; its row of the form table says what differs.
/// A 100 ms tick copies each picker's label into its tile and, where the row asks, fetches the
/// grain weights of a newly chosen caliber. The search looks the labels up in the catalogue,
/// writes the last search and shows the reply on a results screen over the form's host; "[]"
/// offers to save the search instead, and a failure shows `errorScreen` on the form.
///
/// One request at a time: while one is out the spinner covers the form, a second search is
/// refused and the tick keeps a caliber change for after it. A reply that comes after the form has
/// left the screen is dropped.
class searchForm : public pv::Clip, public ammoFilterHost {
public:
    static constexpr uint32_t tickMs = 100;
    static constexpr double resultsY = -216;
    static constexpr double dialogLandscapeScale = 0.65;
    static constexpr double dialogLandscapeX = 240;
    static constexpr double dialogLandscapeY = -150;
    static constexpr double tileLandscapeScale = 0.75;

    searchForm(pv::Runtime& rt, appContext& ctx, const formRow& row);
    ~searchForm() override;

    const formRow& row() const { return m_row; }

    void sizeForPortrait();
    void sizeForLandscape();

    /// Set by a quick-search row before the first tick: results at y 0, keywords 217 lower.
    bool quickvorn = false;
    ammoFilterFields filters;
    ammoFilterFields& filterFields() override { return filters; }

    pv::DisplayObject* backBtn = nullptr;
    pv::DisplayObject* vornBtn = nullptr;
    pv::Container* keywords = nullptr;
    pv::DisplayObject* advancedBtn = nullptr;
    pv::DisplayObject* titleText = nullptr;
    /// The open results screen, no-results dialog and filter screen, if any.
    resultsScreen* newResults() const { return m_results.screen(); }
    pv::Weak<pv::Clip> newErr;
    pv::Weak<pv::Clip> newAdvSettings;
    pv::Weak<pv::Clip> errorMessage;
    keywordsOpener& keywordWords() { return m_keywords; }

    /// The picker button of a tile, by tile name (e.g. "caliberBtn").
    myBtn* picker(std::string_view tile) const;
    /// The label a tile shows.
    std::string shownText(std::string_view tile) const;
    /// The caliber id, the grain value and the brand id the form holds now.
    const std::string& caliberId() const { return m_caliberId; }
    const std::string& grainValue() const { return m_grain; }
    double brandId() const { return m_brandId; }
    bool busy() const;
    pv::Clip* spinner() const { return m_spinner.get() ? m_spinner.get() : m_spinnerOwned.get(); }

    /// The search, as a release on `vornBtn` starts it.
    void searchIt();

    /// What the back key closes on the form: nothing while its request runs (the spinner has no
    /// control), else the topmost layer stacked on it (message, filter screen, and on the gun and
    /// magazine forms the results and the keyword window), else the form through its `backBtn`.
    layerToClose topLayer();

    /// The query of a search with the form as it is now (without sending anything).
    std::string query();
    /// The search description `favText` with the form as it is now.
    std::string describe() const;

    /// The picker list a kind of tile offers for a form of `row`.
    static pv::json::Value pickerList(const formRow& row, listKind list);

private:
    void refreshLabels();
    void updateGrain(const std::string& caliberText);
    void grainsArrived(const apiRequest::Reply& reply);
    void lookUpCaliber();
    void lookUpBrand();
    void readGrain();
    /// Where the results screen and the keyword window go.
    pv::Container* layerHost();
    std::string valueOf(keyValue v) const;
    void showResults(const apiRequest::Reply& reply);
    void showNoResults();
    void showSave();
    void closeResults();
    void removeDialog();
    void showError();
    void requestEnded();
    void addSpinner();
    void removeSpinner();
    void loadAdvancedSettings();
    void removeAdvancedSettings();
    void layout(bool landscape);
    bool shown() const;

    appContext& m_ctx;
    const formRow& m_row;
    int m_drawnChildren = 0;
    pv::Timer refreshTimer;
    std::string m_caliberText = "ANY";
    std::string m_caliberId;
    std::string m_grain = "0";
    double m_brandId = std::numeric_limits<double>::quiet_NaN();
    pv::Owned<pv::Clip> m_spinnerOwned{nullptr};
    pv::Weak<pv::Clip> m_spinner;
    std::unique_ptr<apiRequest> m_request;
    bool m_busy = false;
    resultsOpener m_results;
    keywordsOpener m_keywords;
    pv::Handle m_added, m_orientation, m_advanced, m_search, m_keywordsClick;
    pv::Handle m_yes, m_no, m_saveClosed, m_errorClose, m_advancedBack;
};

/// Links the form of `row` to its drawn clip: a variant of "searchForm" with the row's tiles.
void registerForm(pv::Runtime& rt, appContext& ctx, const formRow& row);

} // namespace app
