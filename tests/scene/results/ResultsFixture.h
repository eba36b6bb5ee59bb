#pragma once

// Fixture replies and a started app for the results tests: a results screen is opened through
// resultsOpener with a fixture reply, as a search form or a favourite row will.

#include "AppWorld.h"

#include "platform/display/Bitmap.h"
#include "platform/headless/HeadlessBackend.h"
#include "app/results/offerListing.h"
#include "app/results/resultsBar.h"
#include "app/results/resultsOpener.h"
#include "app/results/resultsScreen.h"
#include "app/core/apiRequest.h"
#include "app/shell/startScreen.h"

#include <functional>
#include <string>

namespace resultsTest {

/// One offer with every field a row shows; `edit` changes it before it is written.
inline pv::json::Value offer(int i, const std::function<void(pv::json::Value&)>& edit = {}) {
    pv::json::Value o = {
        {"id", std::to_string(1000 + i)},
        {"descr", "Offer " + std::to_string(i) + " Bexley 9mm Luger 115gr FMJ"},
        {"mfg_name", "Bexley"},
        {"retailer_name", "Northgate Outfitters"},
        {"price", "35.00"},
        {"cpr", "0.35"},
        {"cp", "0.07"},
        {"num_rounds", "100"},
        {"count", "500"},
        {"grains", "115"},
        {"shot_size", "#4"},
        {"shipping", "average"},
        {"casing", "brass"},
        {"ammo_condition", "new"},
        {"purchaselimit", "0"},
        {"url", "http://elsewhere.test/" + std::to_string(i)},
        {"date", "2024-05-01"},
    };
    if (edit)
        edit(o);
    return o;
}

/// A reply of `n` offers; `edit(i, offer)` changes offer i (counted from 1).
inline std::string offersText(int n, const std::function<void(int, pv::json::Value&)>& edit = {}) {
    pv::json::Value list = pv::json::Value::array();
    for (int i = 1; i <= n; ++i) {
        auto o = offer(i);
        if (edit)
            edit(i, o);
        list.push_back(std::move(o));
    }
    return pv::json::stringify(list);
}

inline app::apiRequest::Reply reply(const std::string& text) {
    auto r = app::apiRequest::readBody(text);
    return r ? *r : app::apiRequest::Reply{text, pv::json::Value()};
}

/// The app started and loaded, its home screen up.
class ResultsWorld : public scene::AppWorld {
public:
    explicit ResultsWorld(std::function<void(ResultsWorld&)> beforeStart = {}) {
        if (beforeStart)
            beforeStart(*this);
        start();
        answerCatalogue();
        advanceUntilLoaded();
    }

    pv::Container& home() { return *app().displayStartScreen.get(); }

    /// Opens `screenClass` on the home screen with the reply text, as a caller would.
    app::resultsScreen* open(const std::string& screenClass, const std::string& text,
                             app::resultsOpener::options opts = {}) {
        return opener.open(home(), screenClass, reply(text), std::move(opts));
    }

    /// The rows of the open screen's listing, bottom to top.
    std::vector<app::resultsBar*> rows() {
        std::vector<app::resultsBar*> out;
        auto* s = opener.screen();
        if (!s || !s->resultsPane || !s->resultsPane->myBox)
            return out;
        auto* box = s->resultsPane->myBox;
        for (int i = 2; i < box->numChildren(); ++i)
            if (auto* row = dynamic_cast<app::resultsBar*>(box->getChildAt(i)))
                out.push_back(row);
        return out;
    }

    /// What the still image of a row shows (the headless backend keeps a text dump of it).
    static std::string imageOf(app::resultsBar& row) {
        auto* image = dynamic_cast<pv::Bitmap*>(row.getChildAt(1));
        if (!image || !image->picture())
            return {};
        auto* pic = dynamic_cast<pv::HeadlessPicture*>(image->picture().get());
        return pic ? pic->description() : std::string();
    }

    app::resultsOpener opener;
};

} // namespace resultsTest
