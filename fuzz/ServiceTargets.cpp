// The targets of the service replies: each sends its request the way the app does, answers it
// with the fuzzed bytes as the reply body, lets the app handle it on virtual time, checks what the
// app promises about any reply, and takes down what the reply put up.

#include "FuzzCheck.h"
#include "FuzzWorld.h"

#include "app/controls/listGlow.h"
#include "app/controls/myBtn.h"
#include "app/core/apiRequest.h"
#include "app/favorites/QVOverlay2.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/favorite.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/offerListing.h"
#include "app/results/resultsBar.h"
#include "app/results/resultsScreen.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/searchForm.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/ads.h"
#include "app/shell/catalogChain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace pvfuzz {

namespace {

using app::searchForm;

std::optional<app::apiRequest::Reply> parsed(std::string_view body) {
    return app::apiRequest::readBody(std::string(body));
}

bool isList(std::string_view body) {
    auto reply = parsed(body);
    return reply && reply->value.is_array();
}

// The catalogue: the chain run again as the try-again button runs it, the steps before the chosen
// one answered as the service answers them, that step and every later one with the fuzzed reply.

bool answerStep(fuzzWorld& f, std::size_t step, std::string_view body) {
    const std::string suffix = "?" + app::catalogChain::queries()[step];
    for (std::size_t i : f.w.http.pending()) {
        const std::string& url = f.w.http.requests()[i].url;
        if (url.size() >= suffix.size() &&
            url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) {
            f.w.http.respond(i, std::string(body));
            f.w.deliver();
            return true;
        }
    }
    return false;
}

void catalog(std::string_view input) {
    static kept<fuzzWorld> worlds;
    fuzzWorld& f = worlds.next();
    if (input.empty())
        return;
    const std::size_t steps = app::catalogChain::queries().size();
    const std::size_t first = static_cast<std::uint8_t>(input[0]) % steps;
    const std::string_view body = input.substr(1);
    app::Pluvenar& a = f.w.app();
    // As a failed banner list leaves it: the overlay up, its button restarts the chain. After
    // loading the overlay stays up, a spinner in place of its button, until every step is in.
    a.showTryAgain();
    PV_FUZZ_CHECK(a.tryAgainUp());
    pv::DisplayObject* tryBtn = a.showTry()->find("tryBtn");
    PV_FUZZ_CHECK(tryBtn && tryBtn->visible());
    tryBtn->click();
    f.w.deliver();
    PV_FUZZ_CHECK(a.tryAgainUp() && !tryBtn->visible() && a.loaderCounter == 0);
    f.w.answerCatalogue(first);
    PV_FUZZ_CHECK(a.loaderCounter == static_cast<double>(first));
    for (std::size_t step = first; step < steps; ++step) {
        PV_FUZZ_CHECK(answerStep(f, step, body)); // the chain asks for each step in turn
        if (tryBtn->visible()) {
            // A failed step stops the chain where it stands, counts nothing and gives the button
            // back.
            PV_FUZZ_CHECK(a.tryAgainUp() && a.loaderCounter == static_cast<double>(step));
            PV_FUZZ_CHECK(step + 1 == steps || !answerStep(f, step + 1, "[]")); // and asks no more
            return;
        }
        PV_FUZZ_CHECK(a.loaderCounter == static_cast<double>(step + 1));
    }
    PV_FUZZ_CHECK(a.loaderCounter == static_cast<double>(steps));
    f.w.advance(200); // the overlay's wait sees the whole catalogue in
    PV_FUZZ_CHECK(!a.tryAgainUp());
}

// The search forms: one opened once per world, its search answered with the fuzzed reply.

struct formRoute {
    const char* target;
    const char* tile;    // the home tile
    const char* chooser; // the chooser it opens ("" when the tile opens the form itself)
    const char* form;    // the chooser's button, or the form's name on the home screen
    const char* family;  // what the request asks for
};

constexpr std::array<formRoute, 9> listings = {{
    {"listing_ammo", "ammoBtn", "ammoSelect", "handgun", "find_ammo=1"},
    {"listing_shotgun", "ammoBtn", "ammoSelect", "shotgun", "find_ammo=1"},
    {"listing_guns", "gunsBtn", "", "gunsSearchForm", "find_guns=1"},
    {"listing_mags", "magsBtn", "", "magsSearchForm", "find_magazines=1"},
    {"listing_bullets", "reloadBtn", "reloadType", "bullets", "find_reloading=1"},
    {"listing_brass", "reloadBtn", "reloadType", "brass", "find_reloading=1"},
    {"listing_powder", "reloadBtn", "reloadType", "powder", "find_reloading=1"},
    {"listing_primers", "reloadBtn", "reloadType", "primers", "find_reloading=1"},
    {"listing_misc", "reloadBtn", "reloadType", "misca", "find_reloading=1"},
}};

struct formWorld {
    explicit formWorld(const formRoute& route)
        : route(route) {
        auto& w = f.w;
        PV_FUZZ_CHECK(w.scene().tap(std::string("Pluvenar.startScreen.") + route.tile));
        w.advance(2500);
        if (*route.chooser) {
            PV_FUZZ_CHECK(
                w.scene().tap(std::string("Pluvenar.startScreen.") + route.chooser + "." + route.form));
            w.advance(100);
            auto* chooser = dynamic_cast<app::formChooser*>(f.home().getChildByName(route.chooser));
            PV_FUZZ_CHECK(chooser && chooser->openForm());
            form = chooser->openForm();
        } else {
            form = dynamic_cast<searchForm*>(f.home().getChildByName(route.form));
        }
        PV_FUZZ_CHECK(form != nullptr);
        w.advance(200);
    }

    /// Takes down whatever the last reply put up, through each layer's own close control.
    void closeLayers() {
        auto& w = f.w;
        if (pv::Clip* dialog = form->newErr.get())
            if (auto* no = dialog->find("noBtn"))
                no->click();
        if (app::resultsScreen* screen = form->newResults())
            screen->backBtn->click();
        if (pv::Clip* message = form->errorMessage.get())
            if (auto* close = message->find("box.closeBtn"))
                close->click();
        w.deliver();
        w.advance(800);
        PV_FUZZ_CHECK(!form->newResults() && !form->newErr && !form->errorMessage);
    }

    fuzzWorld f;
    const formRoute& route;
    searchForm* form = nullptr;
};

std::vector<app::resultsBar*> rowsOf(app::offerListing& listing) {
    std::vector<app::resultsBar*> out;
    if (!listing.myBox)
        return out;
    for (int i = 0; i < listing.myBox->numChildren(); ++i)
        if (auto* row = dynamic_cast<app::resultsBar*>(listing.myBox->getChildAt(i)))
            out.push_back(row);
    return out;
}

void listing(const formRoute& route, kept<formWorld>& worlds, std::string_view body) {
    formWorld& s = worlds.next(route);
    auto& w = s.f.w;
    searchForm& form = *s.form;
    PV_FUZZ_CHECK(!form.busy());
    form.searchIt();
    PV_FUZZ_CHECK(form.busy());
    PV_FUZZ_CHECK(s.f.answer(route.family, body));
    PV_FUZZ_CHECK(!form.busy());
    PV_FUZZ_CHECK(!form.spinner() || form.spinner()->parent() != &form);
    auto reply = parsed(body);
    app::resultsScreen* screen = form.newResults();
    if (!reply || !reply->value.is_array()) {
        // Not JSON, or JSON that is no list of offers: the form's failure message, no screen.
        PV_FUZZ_CHECK(!screen && form.errorMessage);
        s.closeLayers();
        return;
    }
    PV_FUZZ_CHECK(screen && screen->resultsPane);
    app::offerListing& pane = *screen->resultsPane;
    const std::size_t offers = reply->value.size();
    if (reply->isEmptyResult()) {
        PV_FUZZ_CHECK(form.newErr && rowsOf(pane).empty());
    } else {
        // Every page the show-more button offers, and never more rows than five pages hold.
        for (int page = 0; page < 10 && pane.showBtn && pane.showBtn->x() == pane.myX; ++page) {
            pane.showBtn->click();
            w.deliver();
        }
        const std::size_t shown = std::min<std::size_t>(offers, 104);
        PV_FUZZ_CHECK(rowsOf(pane).size() == shown);
        w.advance(600); // the screen's height poll and bounds checks
        const std::size_t linksBefore = w.links.links().size();
        if (!rowsOf(pane).empty())
            s.f.tap(*rowsOf(pane).front());
        // An offer opens only its redirect address on the service's web host, whatever its id.
        const auto& links = w.links.links();
        PV_FUZZ_CHECK(links.size() <= linksBefore + 1);
        for (std::size_t i = linksBefore; i < links.size(); ++i)
            PV_FUZZ_CHECK(links[i].rfind(w.services.settings.redirectBase, 0) == 0);
    }
    s.closeLayers();
}

template <std::size_t I> void listingTarget(std::string_view input) {
    static kept<formWorld> worlds;
    listing(listings[I], worlds, input);
}

// The grain lists: a caliber chosen on the form asks for its grains; the reply fills the grain
// picker, which is then opened and cancelled.

struct grainRoute {
    formRoute route;
    const char* caliber; // a caliber label of the scene catalogue
};

constexpr std::array<grainRoute, 4> grainForms = {{
    {{"grains_handgun", "ammoBtn", "ammoSelect", "handgun", "list_grains=1"}, "9mm Luger"},
    {{"grains_rifle", "ammoBtn", "ammoSelect", "rifle", "list_grains=1"}, ".223 Remington"},
    {{"grains_rimfire", "ammoBtn", "ammoSelect", "rimfire", "list_grains=1"}, ".22\" LR"},
    {{"grains_bullets", "reloadBtn", "reloadType", "bullets", "list_bullet_grains=1"}, ".224 diam."},
}};

void grains(const grainRoute& g, kept<formWorld>& worlds, std::string_view body) {
    formWorld& s = worlds.next(g.route);
    auto& w = s.f.w;
    searchForm& form = *s.form;
    app::myBtn* caliber = form.picker("caliberBtn");
    app::myBtn* grain = form.picker("grainBtn");
    PV_FUZZ_CHECK(caliber && grain);
    caliber->myLabel = "ANY";
    w.advance(100); // "ANY" takes the catalogue's grains back without a request
    PV_FUZZ_CHECK(!form.busy());
    const pv::json::Value before = grain->myArray;
    caliber->myLabel = g.caliber;
    w.advance(100); // the tick sees the change and asks
    PV_FUZZ_CHECK(form.busy());
    PV_FUZZ_CHECK(s.f.answer(g.route.family, body));
    PV_FUZZ_CHECK(!form.busy());
    if (!isList(body)) {
        // The form's failure message; the picker keeps the list it had.
        PV_FUZZ_CHECK(form.errorMessage && grain->myArray == before);
        s.closeLayers();
        return;
    }
    PV_FUZZ_CHECK(!form.errorMessage && grain->enabled());
    // One section: its marker, "ANY" and at most one row per value of the reply.
    PV_FUZZ_CHECK(grain->myArray.is_array() && grain->myArray.size() == 1);
    PV_FUZZ_CHECK(grain->myArray[0].size() <= parsed(body)->value.size() + 2);
    s.f.tap(*grain);
    w.advance(400);
    if (app::listGlow* window = grain->window()) {
        PV_FUZZ_CHECK(window->cancelBtn());
        s.f.tap(*window->cancelBtn());
        w.advance(600); // the picker's removal tick takes the window away
    }
    PV_FUZZ_CHECK(!grain->tint());
    PV_FUZZ_CHECK(!grain->window());
    s.closeLayers();
}

template <std::size_t I> void grainTarget(std::string_view input) {
    static kept<formWorld> worlds;
    grains(grainForms[I], worlds, input);
}

// The popular calibers of the quick-search tab, asked for again by its refresh button, or by its
// try-again button after a failure.

constexpr const char* popularQuery = "list_popular_calibers=15";

struct tabWorld {
    tabWorld() {
        tab = dynamic_cast<app::quickVornTab*>(app::startScreen::quickVornWindow.get());
        PV_FUZZ_CHECK(tab && tab->myBox);
        tab->setX(0); // open, as a drag of its handle leaves it
    }
    fuzzWorld f;
    app::quickVornTab* tab = nullptr;
};

void popular(std::string_view body) {
    static kept<tabWorld> worlds;
    tabWorld& s = worlds.next();
    fuzzWorld& f = s.f;
    auto& w = f.w;
    app::quickVornTab* tab = s.tab;
    const long last = w.lastRequest(popularQuery);
    PV_FUZZ_CHECK(last >= 0);
    if (w.http.requests()[static_cast<std::size_t>(last)].state != pv::net::RecordedRequest::State::Pending) {
        // The refresh button goes with the list it refreshes; a tab left without rows asks again
        // as the home screen first asks it.
        if (tab->myBox->visible())
            f.tap(*tab->myBox->find("refreshBtn"));
        else
            tab->getQV();
        PV_FUZZ_CHECK(w.lastRequest(popularQuery) > last);
    }
    PV_FUZZ_CHECK(f.answer(popularQuery, body));
    w.advance(700); // the rows fade in
    const int rows = tab->myBox->numChildren() - app::quickVornTab::drawnBoxChildren;
    auto reply = parsed(body);
    if (!reply || !reply->value.is_array()) {
        PV_FUZZ_CHECK(tab->tryUp() && rows == 0);
        // Its own overlay repeats only this request, which the next input answers.
        tab->showTry()->find("tryBtn")->click();
        w.deliver();
        PV_FUZZ_CHECK(!tab->tryUp());
        return;
    }
    std::size_t records = 0;
    for (const auto& element : reply->value)
        records += element.is_object() ? 1 : 0;
    PV_FUZZ_CHECK(!tab->tryUp());
    PV_FUZZ_CHECK(rows == static_cast<int>(std::min<std::size_t>(records, app::quickVornTab::popularCount)));
    PV_FUZZ_CHECK(tab->myBox->visible() == (rows > 0));
}

// A tap on a favourite or quick-search row: it sends its request 100 ms later, which is answered
// with the body; its 100 ms poll then sees the reply.
void runRow(fuzzWorld& f, pv::DisplayObject& button, std::string_view body) {
    auto& w = f.w;
    const std::size_t sent = w.http.requests().size();
    f.tap(button);
    w.advance(100);
    PV_FUZZ_CHECK(w.http.requests().size() == sent + 1);
    w.http.respond(sent, std::string(body));
    w.deliver();
    w.advance(100);
}

// A favourite's run from the favourites panel: one stored favourite of each type, the first byte
// of the input choosing the row, the rest its reply.

constexpr std::array<const char*, 9> favouriteTypes = {"ammo",  "shotgun", "gun",    "mags", "bullet",
                                                       "brass", "powder",  "primer", "misc"};

struct panelWorld {
    panelWorld() {
        pv::json::Value list = pv::json::Value::array();
        for (const char* type : favouriteTypes)
            list.push_back(pv::json::Value::array(
                {std::string("Saved ") + type,
                 "https://api.pluvenar.test/api/vesk.pl?find_" + std::string(type) + "=1", type}));
        // Stored before the app starts, as a favourite saved on an earlier run.
        f.w.favorites().set("favArray", std::move(list));
        f.w.favorites().flush();
        panel = dynamic_cast<app::favorite*>(f.home().favBtn.get());
        PV_FUZZ_CHECK(panel && panel->favContainer);
        f.tap(*panel->find("myFav"));
        f.w.advance(2200); // the rows are built and shown
        PV_FUZZ_CHECK(panel->favContainer->numChildren() == static_cast<int>(favouriteTypes.size()) + 1);
    }
    app::favBar& row(std::size_t i) {
        return *dynamic_cast<app::favBar*>(panel->favContainer->getChildAt(static_cast<int>(i) + 1));
    }
    /// Where a tap on the row lands, when it reaches the row.
    std::optional<pv::Point> tapPoint(app::favBar& row) {
        pv::Rect b = row.btn->bounds(&f.w.rt().stage());
        const pv::Point centre{b.x + b.width / 2, b.y + b.height / 2};
        for (pv::DisplayObject* hit = f.w.rt().hitTarget(centre); hit; hit = hit->parent())
            if (hit == row.btn)
                return centre;
        return std::nullopt;
    }
    /// Drags the list by a few rows at a time, a finger on a row in view, until the row is in view.
    bool bringIntoView(app::favBar& row) {
        for (int tries = 0; tries < 8; ++tries) {
            if (tapPoint(row))
                return true;
            std::optional<pv::Point> from;
            for (std::size_t i = 0; i < favouriteTypes.size() && !from; ++i)
                from = tapPoint(this->row(i));
            if (!from)
                return false;
            const double dy = row.btn->bounds(&f.w.rt().stage()).y > from->y ? -240 : 240;
            f.w.scene().drag(*from, {from->x, from->y + dy}, 10, 400);
            f.w.deliver();
            f.w.advance(1000); // the list settles
        }
        return static_cast<bool>(tapPoint(row));
    }

    fuzzWorld f;
    app::favorite* panel = nullptr;
};

void favouriteRun(std::string_view input) {
    static kept<panelWorld> worlds;
    panelWorld& s = worlds.next();
    auto& w = s.f.w;
    if (input.empty())
        return;
    app::favBar& row = s.row(static_cast<std::uint8_t>(input[0]) % favouriteTypes.size());
    const std::string_view body = input.substr(1);
    PV_FUZZ_CHECK(s.bringIntoView(row));
    runRow(s.f, *row.btn, body);
    PV_FUZZ_CHECK(!row.spinner());
    auto reply = parsed(body);
    if (!reply || !reply->value.is_array()) {
        // A failed run: no results, the row dimmed and still there to be tapped again.
        PV_FUZZ_CHECK(!row.newResults() && row.btn->alpha() == 0.5);
        return;
    }
    app::resultsScreen* screen = row.newResults();
    PV_FUZZ_CHECK(screen && screen->resultsPane && row.btn->alpha() == 1);
    PV_FUZZ_CHECK(rowsOf(*screen->resultsPane).size() == std::min<std::size_t>(reply->value.size(), 20));
    if (reply->isEmptyResult()) {
        w.advance(app::favBar::noticeMs + 100); // the notice closes the results
        PV_FUZZ_CHECK(!row.newResults());
        return;
    }
    screen->backBtn->click();
    w.deliver();
    w.advance(800);
    PV_FUZZ_CHECK(!row.newResults());
}

// A quick-search row's run: the tab's list of four calibers (one per kind of gun), the first byte
// choosing the row, the rest its reply; a reply that is a list opens the form and its results over
// the backdrop.

struct quickWorld {
    quickWorld() {
        tab = dynamic_cast<app::quickVornTab*>(app::startScreen::quickVornWindow.get());
        PV_FUZZ_CHECK(tab && tab->myBox);
        PV_FUZZ_CHECK(
            f.answer(popularQuery,
                     R"([{"caliber_id":"201","caliber_name":"9mm Luger","gun":"handgun","cpr":"0.30"},)"
                     R"({"caliber_id":"301","caliber_name":".223 Remington","gun":"rifle","cpr":"0.45"},)"
                     R"({"caliber_id":"501","caliber_name":".22 LR","gun":"rimfire","cpr":"0.08"},)"
                     R"({"caliber_id":"401","caliber_name":"12 Gauge","gun":"shotgun","cpr":"0.60"}])"));
        tab->setX(0); // open, as a drag of its handle leaves it
        f.w.advance(700);
        PV_FUZZ_CHECK(tab->myBox->numChildren() == app::quickVornTab::drawnBoxChildren + 4);
    }
    app::favBarWithLP& row(std::size_t i) {
        return *dynamic_cast<app::favBarWithLP*>(
            tab->myBox->getChildAt(app::quickVornTab::drawnBoxChildren + static_cast<int>(i)));
    }

    fuzzWorld f;
    app::quickVornTab* tab = nullptr;
};

void quickRun(std::string_view input) {
    static kept<quickWorld> worlds;
    quickWorld& s = worlds.next();
    auto& w = s.f.w;
    if (input.empty())
        return;
    app::favBarWithLP& row = s.row(static_cast<std::uint8_t>(input[0]) % 4);
    const std::string_view body = input.substr(1);
    runRow(s.f, *row.find("btn"), body);
    auto reply = parsed(body);
    if (!reply || !reply->value.is_array()) {
        // A failed run: nothing opens, the row is dimmed and can run again.
        PV_FUZZ_CHECK(!row.stackUp() && !row.running() && !row.newResults());
        PV_FUZZ_CHECK(row.alpha() == app::favBarWithLP::failedAlpha ||
                      row.find("btn")->alpha() == app::favBarWithLP::failedAlpha);
        return;
    }
    // The form, its results and the backdrop; "[]" shows the results with no offers.
    PV_FUZZ_CHECK(row.stackUp() && row.newSearchForm && row.newResults());
    app::resultsScreen* screen = row.newResults();
    PV_FUZZ_CHECK(screen->resultsPane &&
                  rowsOf(*screen->resultsPane).size() == std::min<std::size_t>(reply->value.size(), 20));
    w.advance(600);
    screen->backBtn->click();
    w.deliver();
    w.advance(800);
    if (searchForm* form = row.newSearchForm.get()) {
        form->backBtn->click();
        w.deliver();
        w.advance(800);
    }
    PV_FUZZ_CHECK(!row.stackUp() && !row.running() && !row.newResults());
}

// The banner list: asked for as the end of loading asks, each slot's image answered with a small
// picture, the slots given time to show it.

std::string smallPng() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\x0dIHDR", 8);
    png += std::string("\0\0\x02\x80\0\0\0\x64", 8); // 640 by 100
    png += std::string("\x08\x06\0\0\0", 5);
    return png;
}

void banner(std::string_view body) {
    static kept<fuzzWorld> worlds;
    fuzzWorld& f = worlds.next();
    auto& w = f.w;
    app::Pluvenar& a = w.app();
    app::ads* list = a.myAds.get();
    PV_FUZZ_CHECK(list != nullptr);
    const std::size_t before = w.http.requests().size();
    list->requestList();
    PV_FUZZ_CHECK(f.answer("list_ads=1", body));
    if (!parsed(body)) {
        // The try-again overlay, whose button loads the catalogue again.
        PV_FUZZ_CHECK(a.tryAgainUp());
        a.showTry()->find("tryBtn")->click();
        w.deliver();
        w.answerCatalogue();
        w.advance(200); // the overlay's wait sees the whole catalogue in
        PV_FUZZ_CHECK(!a.tryAgainUp() && a.loaderCounter == 14);
        return;
    }
    PV_FUZZ_CHECK(!a.tryAgainUp());
    // At most one image per slot, and none of them carries the access key.
    std::size_t images = 0;
    for (std::size_t i = before; i < w.http.requests().size(); ++i) {
        const auto& r = w.http.requests()[i];
        if (r.url.find("list_ads=1") != std::string::npos)
            continue;
        ++images;
        PV_FUZZ_CHECK(r.header("X-key") == nullptr);
        if (r.state == pv::net::RecordedRequest::State::Pending)
            w.http.respond(i, smallPng());
    }
    PV_FUZZ_CHECK(images <= 4);
    w.deliver();
    w.advance(300); // each slot's 100 ms check puts its image up
}

template <std::size_t... I> void addListings(std::vector<target>& out, std::index_sequence<I...>) {
    (out.push_back({listings[I].target, listingTarget<I>}), ...);
}

template <std::size_t... I> void addGrains(std::vector<target>& out, std::index_sequence<I...>) {
    (out.push_back({grainForms[I].route.target, grainTarget<I>}), ...);
}

} // namespace

void addServiceTargets(std::vector<target>& out) {
    out.push_back({"catalog", catalog});
    addListings(out, std::make_index_sequence<listings.size()>());
    addGrains(out, std::make_index_sequence<grainForms.size()>());
    out.push_back({"popular", popular});
    out.push_back({"favorite_run", favouriteRun});
    out.push_back({"quick_run", quickRun});
    out.push_back({"banner", banner});
}

} // namespace pvfuzz
