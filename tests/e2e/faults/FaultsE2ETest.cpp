// Every fault mode of the stand-in service on four request paths of the app: the catalogue at
// start-up, a form search, a favourite run and the quick-search list. One app per path, in the real
// stage window over HTTPS; the faults are switched through the service's control address. Each
// case shows what the app shows for it (try-again overlay, message, no-results dialog, dimmed row,
// empty list or the offers), the event loop keeps turning meanwhile, and once the fault is lifted
// the same path works again.

#include "../search/StageSearch.h"

#include "app/favorites/favBar.h"
#include "app/favorites/favorite.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/search/form/formChooser.h"
#include "app/shell/startScreen.h"


#include <iostream>

namespace {

using V = pv::json::Value;

// Short enough to wait out in a test; the product's own default stays as it is.
constexpr int kTimeoutMs = 2500;
// The longest a turn of the event loop may take: a 10 MB reply is parsed in one turn (about half
// a second here; the sanitizers make it some times slower).
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kLongestTurnMs = 8000;
#else
constexpr qint64 kLongestTurnMs = 2000;
#endif

enum class shown { failure, noResults, noRows, offers };

struct faultCase {
    const char* name;
    const char* mode;
    const char* arg;
    bool everyRequest; // a fault of the connection itself: all requests meet it
    shown outcome;
};

const faultCase kFaults[] = {
    {"refused", "refused", "", true, shown::failure},
    {"closed", "close", "", false, shown::failure},
    {"cut", "cut", "", false, shown::failure},
    {"html page", "html", "", false, shown::failure},
    {"slow past the time-out", "delay", "5000", false, shown::failure},
    {"[]", "empty", "", false, shown::noResults},
    {"[ ]", "blank", "", false, shown::noRows},
    {"invalid JSON", "invalid", "", false, shown::failure},
    {"a valid 10 MB reply", "large", "10", false, shown::offers},
    {"a 50 MB reply", "large", "50", false, shown::failure},
    {"wrong certificate", "badcert", "", true, shown::failure},
};

class FaultsE2E : public SearchE2E {
protected:
    void adjustSettings(pv::settings::Settings& s) override { s.timeoutMs = kTimeoutMs; }

    /// Puts the fault on the family's requests, or on every request.
    void setFault(const faultCase& c, const std::string& family) {
        std::string path =
            "/control/fault?family=" + std::string(c.everyRequest ? "all" : family) + "&mode=" + c.mode;
        if (*c.arg)
            path += std::string("&arg=") + c.arg;
        ASSERT_TRUE(controlOk(path)) << path;
    }
    void lift() { ASSERT_TRUE(controlOk("/control/reset")) << "/control/reset"; }
    /// Whether the service took the control request; no answer at all counts as a refusal.
    bool controlOk(const std::string& path) {
        const nlohmann::json reply = service.control(path);
        return reply.is_object() && reply.value("ok", false);
    }

    /// Waits as waitFor does, and checks that no turn of the event loop took too long meanwhile
    /// and that the app's clock went on with real time.
    bool waitTurning(const std::function<bool()>& done, int limitMs) {
        longestTurnMs = 0;
        QElapsedTimer wall;
        wall.start();
        const uint64_t before = qt->rt.now();
        const bool ok = waitFor(done, limitMs);
        EXPECT_LE(longestTurnMs, kLongestTurnMs) << "the app froze";
        // The clock may lag by one turn that the freeze check allows (a 10 MB parse is one).
        EXPECT_GE(qt->rt.now() - before + kLongestTurnMs, static_cast<uint64_t>(wall.elapsed()) / 2)
            << "the app's clock stood still";
        longest = std::max(longest, longestTurnMs);
        return ok;
    }

    app::startScreen& home() { return *application->displayStartScreen.get(); }

    /// Loading ends, then the banner's list, asked for at that moment, has its answer: a fault set
    /// before it arrives would be the banner's.
    bool loaded() {
        if (!waitFor([&] { return !application->displayLoading; }, 30000))
            return false;
        return waitFor([&] {
                   for (const auto& entry : requestLog())
                       if (entry.value("family", "") == "list_ads")
                           return true;
                   return false;
               }) &&
               !waitFor([] { return false; }, 500);
    }

    /// Opens the handgun form through the ammunition tile and the chooser.
    app::searchForm* openHandgunForm() {
        tap(*home().find("ammoBtn"), "the ammunition tile");
        if (!waitFor([&] { return home().ammoSelectScreen.get() != nullptr; }))
            return nullptr;
        auto& chooser = dynamic_cast<app::formChooser&>(*home().ammoSelectScreen.get());
        tap(*chooser.find("handgun"), "the handgun button");
        return waitFor([&] { return chooser.openForm() != nullptr; }) ? chooser.openForm() : nullptr;
    }

    static int rowsOf(app::resultsScreen& results) {
        int n = 0;
        pv::Container* box = results.resultsPane ? results.resultsPane->myBox : nullptr;
        for (int i = 0; box && i < box->numChildren(); ++i)
            n += box->getChildAt(i)->name() == "resultsBar";
        return n;
    }

    void TearDown() override {
        std::cout << "[ measure ] longest turn of the event loop: " << longest << " ms\n";
    }

    qint64 longest = 0;
};

// The catalogue: the chain stops at the faulted request and the try-again overlay goes up; a
// reply that the chain takes lets it go on to the next faulted family. The overlay's button then
// runs the chain again under the next fault, and at last without one.
class CatalogueFaults : public FaultsE2E {
protected:
    void SetUp() override {
        setFault(kFaults[0], "list_mfg_ids");
        FaultsE2E::SetUp();
    }
};

TEST_F(CatalogueFaults, EachFaultStopsTheChainAtItsRequestAndTheRetryRunsAgain) {
    for (size_t i = 0; i < std::size(kFaults); ++i) {
        const faultCase& c = kFaults[i];
        SCOPED_TRACE(c.name);
        if (i > 0) {
            lift();
            setFault(c, "list_mfg_ids");
            // A reply the chain takes (step 3) is met by a failure further on (step 12).
            if (c.outcome != shown::failure) {
                ASSERT_TRUE(
                    controlOk("/control/fault?family=list_grains&mode=html"));
            }
            application->showTry()->find("tryBtn")->click();
            EXPECT_FALSE(application->tryAgainUp());
        }
        ASSERT_TRUE(waitTurning([&] { return application->tryAgainUp(); }, kTimeoutMs + 15000))
            << "no try-again overlay; counter " << application->loaderCounter;
        EXPECT_TRUE(application->displayLoading);
        const int stoppedAt = c.everyRequest ? 0 : c.outcome == shown::failure ? 2 : 11;
        EXPECT_EQ(application->loaderCounter, stoppedAt);
        const auto& brands = app::startScreen::catalog.brandsArray;
        if (c.outcome == shown::noResults || c.outcome == shown::noRows) {
            EXPECT_TRUE(brands.empty()) << brands.size();
        }
        if (c.outcome == shown::offers) {
            EXPECT_GT(brands.size(), 10000u) << "the 10 MB list of brands";
        }
    }
    lift();
    application->showTry()->find("tryBtn")->click();
    ASSERT_TRUE(waitTurning([&] { return !application->displayLoading; }, 30000));
    EXPECT_EQ(application->loaderCounter, 14);
    EXPECT_FALSE(application->tryAgainUp());
    // The quick-search tab met the first fault at start: its own overlay asks again.
    auto* tab = dynamic_cast<app::quickVornTab*>(app::startScreen::quickVornWindow.get());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->tryUp());
    ASSERT_NO_FATAL_FAILURE(tap(*tab->showTry()->find("tryBtn"), "the tab's try-again button"));
    ASSERT_TRUE(waitFor([&] { return !tab->tryUp() && tab->myBox->visible(); }));
    // The home screen takes taps.
    ASSERT_NO_FATAL_FAILURE(tap(*home().find("ammoBtn"), "the ammunition tile"));
    EXPECT_TRUE(waitFor([&] { return home().ammoSelectScreen.get() != nullptr; }));
}

// A valid 10 MB list of brands at start-up: loading ends, and the brand picker opens with its
// first rows, without holding the app up.
class LargeCatalogue : public FaultsE2E {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            controlOk("/control/fault?family=list_mfg_ids&mode=large&arg=10"));
        FaultsE2E::SetUp();
    }
};

TEST_F(LargeCatalogue, AValid10MbListLeavesItsPickerUsable) {
    ASSERT_TRUE(loaded());
    EXPECT_EQ(application->loaderCounter, 14);
    const size_t brands = app::startScreen::catalog.brandsArray.size();
    EXPECT_GT(brands, 10000u);
    app::searchForm* form = openHandgunForm();
    ASSERT_NE(form, nullptr);
    longestTurnMs = 0;
    QElapsedTimer opening;
    opening.start();
    const std::string brand =
        pick(*form, "brandBtn", [](const app::listRow& r, int) { return r.btnName != "ANY"; });
    std::cout << "[ measure ] brand picker of " << brands << " brands: a row picked after "
              << opening.elapsed() << " ms, longest turn " << longestTurnMs << " ms\n";
    EXPECT_FALSE(brand.empty());
    EXPECT_LE(longestTurnMs, kLongestTurnMs) << "the picker held the app up";
    ASSERT_TRUE(waitFor([&] { return form->shownText("brandBtn") == brand; }));
}

// A form search: a failure puts the message on the form, "[]" the no-results dialog over empty
// results, "[ ]" empty results alone.
TEST_F(FaultsE2E, AFormSearchShowsTheMessageOrTheDialogOfEachFaultAndSearchesAgainAfter) {
    ASSERT_TRUE(loaded());
    app::searchForm* opened = openHandgunForm();
    ASSERT_NE(opened, nullptr);
    app::searchForm& form = *opened;

    // Each search starts with nothing over the form and ends with its outcome on it.
    const auto search = [&] {
        ASSERT_EQ(form.errorMessage.get(), nullptr);
        ASSERT_EQ(form.newResults(), nullptr);
        ASSERT_NO_FATAL_FAILURE(tap(*form.vornBtn, "the search button"));
        ASSERT_TRUE(waitTurning([&] { return !form.busy() && (form.errorMessage || form.newResults()); },
                                kTimeoutMs + 15000))
            << (form.busy() ? "the spinner stays" : "the search did not start");
    };
    const auto closeResults = [&] {
        ASSERT_NO_FATAL_FAILURE(tap(*form.newResults()->backBtn, "the results' back button"));
        ASSERT_TRUE(waitFor([&] { return form.newResults() == nullptr; }));
    };
    for (const faultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(setFault(c, "find_ammo"));
        QElapsedTimer sent;
        sent.start();
        ASSERT_NO_FATAL_FAILURE(search());
        switch (c.outcome) {
        case shown::failure:
            ASSERT_NE(form.errorMessage.get(), nullptr) << "no message on the form";
            EXPECT_EQ(form.newResults(), nullptr);
            if (std::string(c.mode) == "delay") {
                // A coarse timer may fire up to a twentieth early.
                EXPECT_GE(sent.elapsed(), kTimeoutMs * 9 / 10) << "failed before the time-out";
            }
            ASSERT_NO_FATAL_FAILURE(
                tap(*form.errorMessage->find("box.closeBtn"), "the message's close button"));
            ASSERT_TRUE(waitFor([&] { return form.errorMessage.get() == nullptr; }));
            break;
        case shown::noResults:
            ASSERT_NE(form.newResults(), nullptr);
            EXPECT_EQ(rowsOf(*form.newResults()), 0);
            ASSERT_NE(form.newErr.get(), nullptr) << "no no-results dialog";
            ASSERT_NO_FATAL_FAILURE(tap(*form.newErr->find("noBtn"), "the dialog's no button"));
            ASSERT_TRUE(waitFor([&] { return form.newResults() == nullptr && !form.newErr; }));
            break;
        case shown::noRows:
            ASSERT_NE(form.newResults(), nullptr);
            EXPECT_EQ(rowsOf(*form.newResults()), 0);
            EXPECT_EQ(form.newErr.get(), nullptr);
            ASSERT_NO_FATAL_FAILURE(closeResults());
            break;
        case shown::offers:
            ASSERT_NE(form.newResults(), nullptr);
            EXPECT_GT(form.newResults()->resultsPane->resultObj.size(), 10000u);
            EXPECT_EQ(rowsOf(*form.newResults()), app::offerListing::firstPage);
            ASSERT_NO_FATAL_FAILURE(closeResults());
            break;
        }
        // Lifted, the same search finds its offers.
        ASSERT_NO_FATAL_FAILURE(lift());
        ASSERT_NO_FATAL_FAILURE(search());
        ASSERT_NE(form.newResults(), nullptr) << "no results once the fault is lifted";
        EXPECT_GT(rowsOf(*form.newResults()), 0);
        EXPECT_EQ(form.errorMessage.get(), nullptr);
        ASSERT_NO_FATAL_FAILURE(closeResults());
    }
}

// A favourite run: a failure dims the row with no message, "[]" shows the notice over the empty
// results, which then close by themselves.
TEST_F(FaultsE2E, AFavouriteRunDimsItsRowOnAFailureAndRunsAgainAfter) {
    ASSERT_TRUE(loaded());
    const std::string url = "https://" + qt->settings.serviceHost +
                            "/api/vesk.pl?find_ammo=1&gun=rifle&grains=0&caliber_id=0&mfg_id=0&include_kw=&"
                            "exclude_kw=&shipping=&casing=&condition=&rounds=";
    qt->stores.open("favorites").set("favArray", V::array({V::array({"Rifle ammo", url, "ammo"})}));
    ASSERT_NO_FATAL_FAILURE(tap(*home().favBtn->find("myFav"), "the favourites header"));
    app::favBar* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        auto* panel = dynamic_cast<app::favorite*>(home().favBtn.get());
        row = panel && panel->favContainer && panel->favContainer->numChildren() > 1
                  ? dynamic_cast<app::favBar*>(panel->favContainer->getChildAt(1))
                  : nullptr;
        return row != nullptr;
    })) << "no row";

    // Each run starts from a row without results and ends with its results or a change of its dimming.
    const auto run = [&] {
        ASSERT_EQ(row->newResults(), nullptr);
        const double before = row->btn->alpha();
        ASSERT_NO_FATAL_FAILURE(tap(*row->btn, "the favourite row"));
        ASSERT_TRUE(
            waitTurning([&] { return !row->spinner() && (row->newResults() || row->btn->alpha() != before); },
                        kTimeoutMs + 15000))
            << (row->spinner() ? "the spinner stays" : "the run did not start");
    };
    const auto closeResults = [&] {
        ASSERT_NO_FATAL_FAILURE(tap(*row->newResults()->backBtn, "the results' back button"));
        ASSERT_TRUE(waitFor([&] { return row->newResults() == nullptr; }));
    };
    for (const faultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(setFault(c, "find_ammo"));
        ASSERT_NO_FATAL_FAILURE(run());
        const pv::DisplayObject* notice = nullptr;
        switch (c.outcome) {
        case shown::failure:
            EXPECT_EQ(row->newResults(), nullptr);
            EXPECT_EQ(row->btn->alpha(), 0.5) << "the row is not dimmed";
            break;
        case shown::noResults:
            ASSERT_NE(row->newResults(), nullptr);
            EXPECT_EQ(rowsOf(*row->newResults()), 0);
            for (int i = 0; i < home().numChildren(); ++i)
                if (home().getChildAt(i)->name() == "searchError2")
                    notice = home().getChildAt(i);
            EXPECT_NE(notice, nullptr) << "no notice";
            // The notice closes the results after its time.
            ASSERT_TRUE(
                waitTurning([&] { return row->newResults() == nullptr; }, app::favBar::noticeMs + 3000));
            ASSERT_TRUE(waitFor([&] { return home().topmost()->name() != "searchError2"; }));
            break;
        case shown::noRows:
            ASSERT_NE(row->newResults(), nullptr);
            EXPECT_EQ(rowsOf(*row->newResults()), 0);
            ASSERT_NO_FATAL_FAILURE(closeResults());
            break;
        case shown::offers:
            ASSERT_NE(row->newResults(), nullptr);
            EXPECT_EQ(rowsOf(*row->newResults()), app::offerListing::firstPage);
            ASSERT_NO_FATAL_FAILURE(closeResults());
            break;
        }
        ASSERT_NO_FATAL_FAILURE(lift());
        ASSERT_NO_FATAL_FAILURE(run());
        ASSERT_NE(row->newResults(), nullptr) << "no results once the fault is lifted";
        EXPECT_GT(rowsOf(*row->newResults()), 0);
        EXPECT_EQ(row->btn->alpha(), 1);
        ASSERT_NO_FATAL_FAILURE(closeResults());
    }
}

// The quick-search list: a failure puts up the tab's own overlay, whose button asks again; an
// empty list leaves the tab empty; a long list shows its first fifteen.
TEST_F(FaultsE2E, TheQuickSearchListShowsTheTabsOverlayOnAFailureAndFillsAgainAfter) {
    const auto tab = [] { return dynamic_cast<app::quickVornTab*>(app::startScreen::quickVornWindow.get()); };
    const auto rows = [&] { return tab()->myBox->numChildren() - app::quickVornTab::drawnBoxChildren; };
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(waitFor([&] { return tab() && rows() == 15; }, 30000));
    const auto asked = [&] {
        int n = 0;
        for (const auto& entry : requestLog())
            n += entry.value("family", "") == "list_popular_calibers";
        return n;
    };
    // Asks for the list again the way the tab offers at that moment.
    const auto askAgain = [&] {
        if (tab()->tryUp()) {
            ASSERT_NO_FATAL_FAILURE(tap(*tab()->showTry()->find("tryBtn"), "the tab's try-again button"));
        } else if (tab()->myBox->visible()) {
            // What the refresh button does once a press on the list let its tap through; its taps
            // are the quick-search tests' own.
            tab()->refreshData();
        } else {
            // After an empty list the tab shows no control that asks again (its box and refresh
            // button stay hidden until the next request): the request is made directly.
            tab()->getQV();
        }
    };
    for (const faultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(setFault(c, "list_popular_calibers"));
        const int before = asked();
        ASSERT_NO_FATAL_FAILURE(askAgain());
        if (c.outcome == shown::failure) {
            ASSERT_TRUE(waitTurning([&] { return tab()->tryUp(); }, kTimeoutMs + 15000)) << "no overlay";
            EXPECT_FALSE(tab()->myBox->visible());
        } else {
            // The service has answered; the tab has had its turn at the reply.
            ASSERT_TRUE(waitTurning(
                [&] { return asked() > before && (c.outcome != shown::offers || rows() > 0); }, 15000));
            waitTurning([] { return false; }, 500);
            EXPECT_FALSE(tab()->tryUp());
            EXPECT_EQ(rows(), c.outcome == shown::offers ? 15 : 0);
            EXPECT_EQ(tab()->myBox->visible(), c.outcome == shown::offers);
        }
        EXPECT_FALSE(application->tryAgainUp()) << "the catalogue's overlay is not the tab's";
        ASSERT_NO_FATAL_FAILURE(lift());
        ASSERT_NO_FATAL_FAILURE(askAgain());
        ASSERT_TRUE(waitTurning([&] { return rows() == 15 && tab()->myBox->visible(); }, 15000))
            << "the list does not come back once the fault is lifted";
        EXPECT_FALSE(tab()->tryUp());
    }
}

} // namespace
