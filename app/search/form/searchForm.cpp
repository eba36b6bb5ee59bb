/*
 * Runs a search form from its `formRow`: it fills the pickers, follows the chosen labels, builds
 * and sends the query and stacks the outcome on the screen. A repeating tick copies each picker's
 * label into the text over its tile and starts the lookups that depend on it. Searches and grain
 * fetches share `m_request`, the spinner and `m_busy`, so one request runs at a time. Each outcome
 * passes `requestEnded` before anything is shown. Layers put on the form itself lie above its
 * drawn children, and `topLayer` relies on that order.
 */
#include "app/search/form/searchForm.h"

#include "app/controls/myBtn.h"
#include "app/core/appContext.h"
#include "app/core/onTurn.h"
#include "app/results/resultsScreen.h"
#include "app/save/saveFavorite.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"
#include "platform/text/JsText.h"

#include <map>

namespace app {

namespace {

using statics = startScreenStatics;
using V = pv::json::Value;

std::string withoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

// Wraps a flat list as a single section with its heading first and "ANY" as the first choice:
// {"Target", "Defense"} becomes [["No Cats", "ANY", "Target", "Defense"]].
V oneSection(std::vector<std::string> entries) {
    V section = V::array({"No Cats", "ANY"});
    for (auto& e : entries)
        section.push_back(std::move(e));
    return V::array({section});
}

// Gives the first tile, in tile order, whose list is one of `kinds`. The result is null when the
// form has no such tile, so callers must check it.
const tileRow* tileOf(const formRow& row, std::initializer_list<listKind> kinds) {
    for (const tileRow& t : row.tiles)
        for (listKind k : kinds)
            if (t.list == k)
                return &t;
    return nullptr;
}

std::string numberText(double n) {
    return pv::text::numberToString(n);
}

// Does nothing for null or for an object without a parent, so it can be called with a weak
// reference whose object is already gone.
void removeFromParent(pv::DisplayObject* obj) {
    if (obj && obj->parent())
        obj->parent()->removeChild(obj);
}

} // namespace

// Works on copies, so the sorting below leaves the shared catalogue in its own order. A list
// member that the row leaves unset adds no entries, except for brands, which fall back to
// `brandsArray`.
pv::json::Value searchForm::pickerList(const formRow& row, listKind list) {
    const referenceCatalog& c = statics::catalog;
    auto copy = [&](std::vector<std::string> referenceCatalog::*member) {
        return member ? c.*member : std::vector<std::string>{};
    };
    switch (list) {
    case listKind::calibers: {
        V popular = V::array({"Popular Calibers"});
        for (auto& label : copy(row.lists.popular))
            popular.push_back(label);
        V all = V::array({"All Calibers"});
        for (auto& label : copy(row.lists.labels))
            all.push_back(label);
        return V::array({popular, all});
    }
    case listKind::grains: {
        auto grains = copy(row.lists.grains);
        // Sorted by value: as text, "115" would come before "40".
        pv::text::sortNumeric(grains);
        return oneSection(std::move(grains));
    }
    case listKind::bulletTypes:
        return oneSection({"Target", "Defense"});
    case listKind::bulletCalibers: {
        V sections = V::array();
        const std::pair<const char*, const std::vector<std::string>*> parts[] = {
            {"Diameter", &c.bulletCalibersArray},
            {"Generic Caliber", &c.bulletCalibersGenericCartridgeArray},
            {"Cartridge/Shot", &c.bulletCalibersAliasArray}};
        for (auto& [heading, labels] : parts) {
            V section = V::array({heading});
            for (auto& label : *labels)
                section.push_back(label);
            sections.push_back(std::move(section));
        }
        return sections;
    }
    case listKind::brands: {
        auto brands = row.lists.brandNames ? c.*row.lists.brandNames : c.brandsArray;
        pv::text::sortUtf16(brands);
        return oneSection(std::move(brands));
    }
    case listKind::gauges:
    case listKind::shotSizes:
    case listKind::shellLengths: {
        auto entries = list == listKind::gauges      ? copy(row.lists.labels)
                       : list == listKind::shotSizes ? c.shotgunAmmoShotArray
                                                     : c.shotgunAmmoLengthArray;
        pv::text::sortUtf16(entries);
        return oneSection(std::move(entries));
    }
    }
    return V::array();
}

// The caliber id starts as "NaN" for rows that send it as a number and as "0" for the others. A
// query carries that start value when no lookup has set the id.
searchForm::searchForm(pv::Runtime& rt, appContext& ctx, const formRow& row)
    : Clip(rt, row.clip)
    , m_ctx(ctx)
    , m_row(row)
    , refreshTimer(rt.juggler(), tickMs)
    , m_caliberId(row.caliberIdIsNumber ? "NaN" : "0") {
    // Counted before any layer is added: `topLayer` takes each child beyond this number for a
    // stacked layer.
    m_drawnChildren = numChildren();
    backBtn = find("backBtn");
    vornBtn = find("vornBtn");
    keywords = findAs<pv::Container>("keywords");
    advancedBtn = find("advancedBtn");
    titleText = find("titleText");

    // 1, 2. The layout follows the device once the form is on the stage.
    followTurnsFromArrival(
        *this, m_added, m_orientation, [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
    if (statics::isLandscape())
        sizeForLandscape();
    else
        sizeForPortrait();
    // 3.
    if (advancedBtn)
        m_advanced = advancedBtn->addEventListener(pv::EventType::Click,
                                                   [this](pv::Event&) { loadAdvancedSettings(); });
    // 4.
    m_spinnerOwned = rt.createAs<pv::Clip>("bulletLoader");
    refreshTimer.onTick([this] { refreshLabels(); });
    refreshTimer.start();
    // 5.
    for (const tileRow& t : m_row.tiles)
        if (myBtn* button = picker(t.name))
            button->myArray = pickerList(m_row, t.list);
    // 6.
    if (vornBtn)
        m_search = vornBtn->addEventListener(pv::EventType::PointerUp, [this](pv::Event&) { searchIt(); });
    if (keywords) {
        if (auto* terms = keywords->findAs<pv::TextField>("searchTerms"))
            terms->setText("");
        // The host is looked up at the click and not here, because the form has no parent yet
        // while it is being built.
        m_keywordsClick = keywords->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            if (pv::Container* host = layerHost())
                m_keywords.open(*host, *keywords,
                                quickvorn && m_row.quickSearch ? keywordsOpener::quickSearchShift : 0);
        });
    }
    // 7. The labels over the tiles let every tap through to the picker below.
    for (const tileRow& t : m_row.tiles)
        if (auto* label = find(std::string(t.name) + "." + std::string(t.returnClip))) {
            label->setMouseEnabled(false);
            if (auto* box = dynamic_cast<pv::Container*>(label))
                box->setMouseChildren(false);
        }
    if (auto* caption = find("vornBtn.vornType"))
        caption->setMouseEnabled(false);
}

searchForm::~searchForm() = default;

// The button sits inside a tile of the same name, so "caliberBtn" is found at
// "caliberBtn.caliberBtn". The result is null when that child is missing or is not a `myBtn`.
myBtn* searchForm::picker(std::string_view tile) const {
    return findAs<myBtn>(std::string(tile) + "." + std::string(tile));
}

// Reads the label as the tick last copied it, which can lag behind the picker's `myLabel` until
// the next tick. An unknown tile or a missing text field gives "", which is not the same as "ANY"
// to the callers.
std::string searchForm::shownText(std::string_view tile) const {
    for (const tileRow& t : m_row.tiles)
        if (t.name == tile)
            if (auto* text =
                    findAs<pv::TextField>(std::string(t.name) + "." + std::string(t.returnClip) + ".myText"))
                return text->text();
    return {};
}

// A reply can arrive after the form has left the screen, so the reply handlers ask this before
// they show anything.
bool searchForm::shown() const {
    return onStage() && parent();
}

// The tick

void searchForm::refreshLabels() {
    // The order within a tick matters: first the other labels, then a caliber change, then the
    // grain label. A new caliber sets the grain picker back to "ANY", and handling the grain last
    // brings that into its text and `m_grain` in the same tick.
    refreshTimer.stop();
    const tileRow* grain = tileOf(m_row, {listKind::grains});
    const tileRow* caliber = tileOf(m_row, {listKind::calibers, listKind::bulletCalibers});
    auto copyLabel = [this](const tileRow& t) {
        myBtn* button = picker(t.name);
        auto* text = findAs<pv::TextField>(std::string(t.name) + "." + std::string(t.returnClip) + ".myText");
        if (!button || !text || text->text() == button->myLabel)
            return;
        // The text is set before the lookup, because `lookUpCaliber` reads the shown text to
        // recognise "ANY". It also makes the next tick see no change, so the lookup runs once per
        // choice.
        text->setText(button->myLabel);
        if (m_row.lookups != tickLookups::onChange)
            return;
        // Gauge and bullet caliber tiles start no lookup here; `query` looks them up at the
        // search.
        if (t.list == listKind::brands)
            lookUpBrand();
        else if (t.list == listKind::calibers)
            lookUpCaliber();
    };
    for (const tileRow& t : m_row.tiles)
        if (&t != grain)
            copyLabel(t);
    if (m_row.lookups == tickLookups::brandEveryTick)
        lookUpBrand();
    // A change while a request is out waits for its end: one request at a time.
    if (m_row.grains != grainRequest::none && caliber && !busy()) {
        const std::string text = shownText(caliber->name);
        if (text != m_caliberText) {
            // Remembered before the request goes out, so a failed fetch is not repeated at each
            // tick; the user has to choose another caliber first.
            m_caliberText = text;
            if (myBtn* grainPicker = grain ? picker(grain->name) : nullptr)
                grainPicker->myLabel = "ANY";
            updateGrain(text);
        }
    }
    if (grain) {
        copyLabel(*grain);
        readGrain();
    }
    refreshTimer.start();
}

// "ANY" needs no request: the id and the grain become "0" and the picker gets the catalogue's list
// back. For another label the id is looked up before the query is put together, since the query
// carries it. With `grainRequest::bullet` and the id "12" it reads
// "list_bullet_grains=1&bullet_caliber_id=12".
void searchForm::updateGrain(const std::string& caliberText) {
    const tileRow* grain = tileOf(m_row, {listKind::grains});
    myBtn* grainPicker = grain ? picker(grain->name) : nullptr;
    if (caliberText == "ANY") {
        m_caliberId = "0";
        m_grain = "0";
        if (grainPicker) {
            grainPicker->myArray = pickerList(m_row, listKind::grains);
            if (m_row.grainOffOnAny)
                grainPicker->setEnabled(false);
        }
        return;
    }
    refreshTimer.stop();
    addSpinner();
    lookUpCaliber();
    const std::string q = m_row.grains == grainRequest::bullet
                              ? "list_bullet_grains=1&bullet_caliber_id=" + m_caliberId
                              : "list_grains=1&gun=" + std::string(m_row.gun) + "&caliber_id=" + m_caliberId;
    // The tick comes here only while nothing is running, so the request object replaced here has
    // already delivered its outcome.
    m_request = std::make_unique<apiRequest>(m_ctx.services);
    m_request->send(
        q, this, [this](const apiRequest::Reply& reply) { grainsArrived(reply); },
        [this] {
            requestEnded();
            showError();
        });
    refreshTimer.start();
}

void searchForm::grainsArrived(const apiRequest::Reply& reply) {
    // Comes before the early returns: if `m_busy` stayed set, no later search or grain fetch could
    // start.
    requestEnded();
    if (!shown())
        return;
    // An error report or anything but a list is no grain list: the picker keeps its own.
    if (!reply.value.is_array()) {
        showError();
        return;
    }
    std::vector<std::string> grains;
    for (const V& v : reply.value) {
        std::string text = pv::json::toText(v);
        // Empty entries are left out so that the picker offers no blank line: ["124", "", "115"]
        // ends up as "ANY", "115", "124".
        if (!text.empty())
            grains.push_back(std::move(text));
    }
    pv::text::sortNumeric(grains);
    const tileRow* grain = tileOf(m_row, {listKind::grains});
    if (myBtn* grainPicker = grain ? picker(grain->name) : nullptr) {
        grainPicker->myArray = oneSection(std::move(grains));
        // Undoes the disabling that `updateGrain` does for "ANY" when the row sets
        // `grainOffOnAny`.
        grainPicker->setEnabled(true);
    }
    removeSpinner();
}

// Lookups

void searchForm::lookUpCaliber() {
    // A gauge tile counts as the caliber here, so both kinds of form fill the same `m_caliberId`.
    // "ANY" is settled from the shown text, while the records are compared with the picker's own
    // label.
    const tileRow* caliber = tileOf(m_row, {listKind::calibers, listKind::gauges, listKind::bulletCalibers});
    if (!caliber)
        return;
    if (shownText(caliber->name) == "ANY") {
        m_caliberId = "0";
        return;
    }
    myBtn* button = picker(caliber->name);
    if (!button || !m_row.lists.records)
        return;
    auto take = [this](const V& record) {
        m_caliberId = m_row.caliberIdIsNumber
                          ? numberText(pv::json::toNumber(pv::json::member(record, "caliber_id")))
                          : pv::json::memberText(record, "caliber_id");
    };
    // Every record is compared: the last one that matches wins, none keeps the id.
    const V& records = statics::catalog.*m_row.lists.records;
    if (m_row.match == caliberMatch::labelOrAlias) {
        // The records lie one level deeper here, inside groups, hence the two walks. A record that
        // matches by its label and by an alias is taken twice, with the same result.
        pv::json::forEachMember(records, [&](const V& group) {
            pv::json::forEachMember(group, [&](const V& record) {
                if (pv::json::memberText(record, "label") == button->myLabel)
                    take(record);
                if (const V* aliases = pv::json::member(record, "aliases"); aliases && aliases->is_array())
                    for (const V& alias : *aliases)
                        if (pv::json::toText(alias) == button->myLabel)
                            take(record);
            });
        });
        return;
    }
    // Quotes are removed from both sides, so the label `9mm "Luger"` finds a record labelled `9mm
    // Luger` and the other way round.
    const std::string chosen = withoutQuotes(button->myLabel);
    pv::json::forEachMember(records, [&](const V& record) {
        if (withoutQuotes(pv::json::memberText(record, "label")) == chosen)
            take(record);
    });
}

// Keeps `m_grain` ready as query text. "ANY" becomes "0", a row with `grainAsLabel` keeps the
// label as it stands, and otherwise the text is turned into a number and back, so "055" is sent as
// "55". Without a grain tile the value stays as it was.
void searchForm::readGrain() {
    const tileRow* grain = tileOf(m_row, {listKind::grains});
    if (!grain)
        return;
    const std::string text = shownText(grain->name);
    m_grain = text == "ANY" ? "0" : m_row.grainAsLabel ? text : numberText(pv::text::stringToNumber(text));
}

// Reads the picker's label directly, so it does not depend on the tick having copied it. The id
// changes on "ANY" or on a match and otherwise stays as it was. If two records share a name, the
// later one wins.
void searchForm::lookUpBrand() {
    const tileRow* brand = tileOf(m_row, {listKind::brands});
    myBtn* button = brand ? picker(brand->name) : nullptr;
    if (!button)
        return;
    if (button->myLabel == "ANY") {
        m_brandId = 0;
        return;
    }
    const V& records =
        m_row.lists.brandRecords ? statics::catalog.*m_row.lists.brandRecords : statics::catalog.brandsObject;
    pv::json::forEachMember(records, [&](const V& record) {
        if (pv::json::memberText(record, "name") == button->myLabel)
            m_brandId = pv::json::toNumber(pv::json::member(record, "id"));
    });
}

std::string searchForm::valueOf(keyValue v) const {
    // A form without the tile counts as "ANY", so a key for it is sent with "0" and not with an
    // empty value.
    auto tileText = [this](listKind kind) {
        const tileRow* t = tileOf(m_row, {kind});
        return t ? shownText(t->name) : std::string("ANY");
    };
    auto encodedOrZero = [&](listKind kind) {
        const std::string text = tileText(kind);
        return text == "ANY" ? std::string("0") : pv::text::encodeURIComponent(text);
    };
    switch (v) {
    case keyValue::one:
        return "1";
    case keyValue::gun:
        return std::string(m_row.gun);
    case keyValue::grains:
        return m_grain;
    case keyValue::mfgId:
        return numberText(m_brandId);
    case keyValue::caliberId:
        return m_caliberId;
    case keyValue::bulletType: {
        const tileRow* t = tileOf(m_row, {listKind::bulletTypes});
        myBtn* button = t ? picker(t->name) : nullptr;
        const std::string label = button ? button->myLabel : "ANY";
        // Any other label, "ANY" included, gives an empty value, and the key is then sent with
        // nothing after its "=".
        return label == "Target" ? "target" : label == "Defense" ? "defense" : "";
    }
    case keyValue::includeKw:
        return pv::text::encodeURIComponent(m_keywords.includeWords);
    case keyValue::excludeKw:
        return pv::text::encodeURIComponent(m_keywords.excludeWords);
    case keyValue::shipping:
        return filters.shipScore;
    case keyValue::casing:
        return filters.casingType;
    case keyValue::condition:
        return filters.ammoCondition;
    case keyValue::rounds:
        return filters.lotSize;
    case keyValue::shotSize:
        // Encoded like the length beside it: a "&" or "#" in a shot size must not cut the query.
        return encodedOrZero(listKind::shotSizes);
    case keyValue::shellLength:
        return encodedOrZero(listKind::shellLengths);
    // Whether a flag is sent at all is decided in `query`; once it is, its value is fixed.
    case keyValue::showblanks:
    case keyValue::hidelimits:
        return "1";
    // `query` writes a literal's text itself and does not ask for it here.
    case keyValue::literal:
        return {};
    }
    return {};
}

// The lookups run again first, so the query matches the pickers even if the tick started no lookup
// for them. Rows with `brandEveryTick` use the brand id from the latest tick instead. The pairs
// then follow in the order of the row's keys.
std::string searchForm::query() {
    if (m_row.lookups != tickLookups::brandEveryTick)
        lookUpBrand();
    lookUpCaliber();
    readGrain();
    std::string q;
    for (const queryKey& k : m_row.keys) {
        const bool flag = k.value == keyValue::showblanks || k.value == keyValue::hidelimits;
        // A flag that is off is skipped before the separator is written, so it leaves no doubled
        // or trailing "&".
        if (flag && !(k.value == keyValue::showblanks ? filters.blanksIncluded : filters.hidePurchaseLimit))
            continue;
        if (!q.empty())
            q += '&';
        q += k.key;
        q += '=';
        q += k.value == keyValue::literal ? std::string(k.text) : valueOf(k.value);
    }
    return q;
}

// Joins the row's pieces in order into text for people to read, so the words go in as typed and
// not encoded as in `query`. Labels come straight from the pickers, and a piece whose picker is
// missing adds nothing.
std::string searchForm::describe() const {
    std::string out;
    for (const favPiece& p : m_row.favText) {
        switch (p.what) {
        case favPiece::kind::text:
            out += p.text;
            break;
        case favPiece::kind::label:
            if (myBtn* button = picker(p.text))
                out += button->myLabel;
            break;
        case favPiece::kind::includeWords:
            out += m_keywords.includeWords;
            break;
        case favPiece::kind::excludeWords:
            out += m_keywords.excludeWords;
            break;
        }
    }
    return out;
}

// The search

void searchForm::searchIt() {
    if (busy())
        return; // the spinner covers the form; a tap that got past it starts nothing
    // Sets `m_busy` before anything else happens, which holds off both a second search and the
    // tick's grain fetch.
    addSpinner();
    const std::string q = query();
    // Stored before sending, so that the save dialog offered after an empty result describes this
    // search. These are static members shared by all forms: the next search on any form overwrites
    // them.
    saveFavorite::favURL = apiRequest::address(m_ctx.services.settings.serviceHost, q);
    saveFavorite::favType = std::string(m_row.favType);
    saveFavorite::favText = describe();
    m_request = std::make_unique<apiRequest>(m_ctx.services);
    m_request->send(
        q, this,
        [this](const apiRequest::Reply& reply) {
            requestEnded();
            if (shown())
                showResults(reply);
        },
        [this] {
            requestEnded();
            if (shown())
                showError();
        });
}

// Clears the flag but leaves the spinner up; `grainsArrived`, `showResults` and `showError` take
// it down themselves.
void searchForm::requestEnded() {
    // The request object stays until the next one: it is still delivering this outcome.
    m_busy = false;
}

bool searchForm::busy() const {
    return m_busy;
}

// A running request comes first: the spinner is reported without a control, whatever else is
// stacked. With no child beyond the drawn ones the form itself closes by its `backBtn`. Otherwise
// the topmost child decides. The error message and the filter screen are plain clips that only
// this form can recognise, so they are compared here, and other layers go to `closingOf`.
layerToClose searchForm::topLayer() {
    if (busy())
        return {spinner(), nullptr, false};
    if (numChildren() <= m_drawnChildren)
        return {this, backBtn, false};
    pv::DisplayObject* top = getChildAt(numChildren() - 1);
    if (pv::Clip* message = errorMessage.get(); message == top)
        return {top, message->find("box.closeBtn"), false};
    if (pv::Clip* filters = newAdvSettings.get(); filters == top)
        return {top, filters->find("backBtn"), false};
    return closingOf(*top);
}

pv::Container* searchForm::layerHost() {
    return m_row.layersOnForm ? this : parent();
}

void searchForm::showResults(const apiRequest::Reply& reply) {
    // The search handler has checked `shown`, so the form has a parent and the host is not null.
    pv::Container* host = layerHost();
    resultsOpener::options opts;
    opts.y = quickvorn ? 0 : resultsY;
    opts.scaleForLandscape = true;
    opts.fillEmptyReply = false;
    opts.onClose = [this] {
        if (auto* back = dynamic_cast<pv::Button*>(backBtn))
            back->setEnabled(true);
    };
    opts.onFailure = [this] { showError(); };
    if (!m_results.open(*host, std::string(m_row.resultsScreen), reply, std::move(opts)))
        return;
    // The form's own back button is off while the results are up, and `onClose` above turns it on
    // again. The two must stay paired, or the form could no longer be left by that button.
    if (auto* back = dynamic_cast<pv::Button*>(backBtn))
        back->setEnabled(false);
    removeSpinner();
    // An empty reply leaves the results screen open with the dialog over it, so the answers to the
    // dialog have to close that screen too.
    if (m_results.emptyReply())
        showNoResults();
}

void searchForm::showNoResults() {
    pv::Container* host = parent();
    auto dialog = runtime().createAs<pv::Clip>("searchError");
    if (!host || !dialog)
        return;
    newErr = host->addChild(std::move(dialog));
    // Run for the part of `layout` that scales and places `newErr`, so it has to come after the
    // assignment above. In portrait the dialog keeps the place it was created with.
    if (statics::isLandscape())
        sizeForLandscape();
    if (m_row.dialogY != 0)
        newErr->setY(m_row.dialogY);
    // Yes swaps this dialog for the save dialog and leaves the empty results beneath it; they
    // close when the save dialog's `cancelBtn` is clicked. No closes them at once.
    if (auto* yes = newErr->find("yesBtn"))
        m_yes = yes->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            removeDialog();
            showSave();
        });
    if (auto* no = newErr->find("noBtn"))
        m_no = no->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            removeDialog();
            closeResults();
        });
}

void searchForm::removeDialog() {
    m_yes.reset();
    m_no.reset();
    removeFromParent(newErr.get());
    newErr.reset();
}

void searchForm::closeResults() {
    m_results.close(); // only if they are still up: they may have closed themselves meanwhile
}

void searchForm::showSave() {
    pv::Container* host = parent();
    auto owned = runtime().createAs<saveFavorite>("saveFavorite");
    if (!host || !owned)
        return;
    saveFavorite* dialog = host->addChild(std::move(owned));
    if (m_row.dialogY != 0)
        dialog->setY(m_row.dialogY);
    if (!dialog->cancelBtn)
        return;
    // Held weakly by the listener: if the dialog is already gone at the click, `removeFromParent`
    // gets null and does nothing.
    pv::Weak<saveFavorite> shownDialog(dialog);
    m_saveClosed = dialog->cancelBtn->addEventListener(pv::EventType::Click, [this, shownDialog](pv::Event&) {
        m_saveClosed.reset();
        saveFavorite::onStage = false;
        closeResults();
        removeFromParent(shownDialog.get());
        runtime().collectGarbage();
    });
}

void searchForm::showError() {
    // The spinner goes first, so it does not stay over the form even when the message clip cannot
    // be created.
    removeSpinner();
    auto message = runtime().createAs<pv::Clip>("errorScreen");
    if (!message)
        return;
    errorMessage = addChild(std::move(message));
    // Puts the message's box in its place for the current orientation, which works only once
    // `errorMessage` is set.
    layout(statics::isLandscape());
    if (auto* close = errorMessage->find("box.closeBtn"))
        m_errorClose = close->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            m_errorClose.reset();
            removeFromParent(errorMessage.get());
            errorMessage.reset();
        });
}

void searchForm::addSpinner() {
    // Set even when there is no spinner clip, because `busy` reports this flag and not what is on
    // the screen.
    m_busy = true;
    if (m_spinnerOwned) {
        // Ownership moves from `m_spinnerOwned` to the form's children, and `m_spinner` then
        // points at the clip there. An empty `m_spinnerOwned` therefore means that the spinner is
        // already up, and the other branch just lifts it above newer layers.
        m_spinner = addChild(std::move(m_spinnerOwned));
        layout(statics::isLandscape());
    } else if (pv::Clip* s = m_spinner.get())
        addChild(s); // to the top again
}

void searchForm::removeSpinner() {
    pv::Clip* s = m_spinner.get();
    if (!s || s->parent() != this)
        return;
    auto owned = removeChild(s);
    // The removed clip is taken back as a `Clip` and kept, so the next `addSpinner` uses it again
    // and need not create another. Letting it go here would leave later requests without a
    // spinner.
    m_spinnerOwned = pv::Owned<pv::Clip>(static_cast<pv::Clip*>(owned.release()));
    m_spinner.reset();
}

// The filter screen

void searchForm::loadAdvancedSettings() {
    // A further click while the filter screen is open does nothing, so no second one is stacked
    // and `newAdvSettings` keeps pointing at the first.
    if (newAdvSettings)
        return;
    auto screen = runtime().createAs<pv::Clip>("advancedSearchOptions");
    if (!screen)
        return;
    newAdvSettings = addChild(std::move(screen));
    if (auto* back = newAdvSettings->find("backBtn"))
        m_advancedBack =
            back->addEventListener(pv::EventType::Click, [this](pv::Event&) { removeAdvancedSettings(); });
}

void searchForm::removeAdvancedSettings() {
    m_advancedBack.reset();
    removeFromParent(newAdvSettings.get());
    newAdvSettings.reset();
}

// Layouts

void searchForm::sizeForPortrait() {
    layout(false);
}

void searchForm::sizeForLandscape() {
    layout(true);
}

// Places everything from fixed coordinates and not from where things stand now, so it can be run
// as often as needed. It runs at each turn and again after the spinner or the error message is
// added. Parts that the drawn clip lacks are skipped.
void searchForm::layout(bool landscape) {
    for (const tileRow& t : m_row.tiles)
        if (auto* tile = find(t.name)) {
            tile->setPosition(landscape ? t.landscapeX : t.portraitX, landscape ? t.landscapeY : t.portraitY);
            tile->setScale(landscape ? tileLandscapeScale : 1);
        }
    struct place {
        const char* name;
        double px, py, lx, ly;
    };
    // Below the tiles, one under the other; in landscape the more-options tile and the keywords
    // bar on the left, the search button on the right.
    bool twoRows = false;
    // One tile lower than 108 in portrait means a second row, and the parts below then start at
    // 330 instead of 222.
    for (const tileRow& t : m_row.tiles)
        twoRows = twoRows || t.portraitY > 108;
    const double top = twoRows ? 330 : 222;
    const bool advanced = m_row.filters;
    // In portrait, two tile rows with filters put the options tile at 330, the keywords bar at 428
    // and the search button at 530. One row without filters puts the bar at 222 and the button at
    // 324.
    const place parts[] = {
        {"titleText", 100, 26, 260, 26},
        {"advancedBtn", 37, top, 14, 206},
        {"keywords", 37, advanced ? top + 98 : top, 14, advanced ? 286.0 : 206.0},
        {"vornBtn", 37, advanced ? top + 200 : top + 102, 486, advanced ? 246.0 : 206.0},
    };
    for (const place& p : parts)
        if (auto* part = find(p.name)) {
            part->setPosition(landscape ? p.lx : p.px, landscape ? p.ly : p.py);
            // The title is moved but keeps its scale; the other parts shrink with the tiles in
            // landscape.
            if (std::string_view(p.name) != "titleText")
                part->setScale(landscape ? tileLandscapeScale : 1);
        }
    // The spinner's and the message's boxes stand in the middle of the form in either layout.
    for (pv::Clip* layer : {spinner(), errorMessage.get()})
        if (auto* box = layer ? layer->find("box") : nullptr)
            box->setPosition(landscape ? 160 : 0, landscape ? -70 : 0);
    if (auto* ground = find("ground"))
        ground->setVisible(!landscape);
    if (auto* ground = find("groundWide"))
        ground->setVisible(landscape);

    m_results.layout(landscape);
    if (pv::Clip* dialog = newErr.get()) {
        dialog->setScale(landscape ? dialogLandscapeScale : 1);
        dialog->setPosition(landscape ? dialogLandscapeX : 0, landscape ? dialogLandscapeY : 0);
        // Comes after `setPosition`, which has just overwritten y, so the row's own height holds
        // in both layouts.
        if (m_row.dialogY != 0)
            dialog->setY(m_row.dialogY);
    }
}

// Registration

void registerForm(pv::Runtime& rt, appContext& ctx, const formRow& row) {
    std::map<std::string, std::string> params{{"title", std::string(row.title)},
                                              {"advanced", row.filters ? "yes" : ""}};
    // All four slots are filled, with "" for tiles the row lacks: a form with two tiles gets empty
    // texts for 3 and 4. A fifth tile would get no parameters here.
    for (size_t i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        const tileRow* t = i < row.tiles.size() ? &row.tiles[i] : nullptr;
        params["tile" + n] = t ? std::string(t->name) : "";
        params["return" + n] = t ? std::string(t->returnClip) : "";
        params["caption" + n] = t ? std::string(t->caption) : "";
    }
    const std::string name(row.clip);
    rt.registerVariant(name, "searchForm", params);
    // The factory keeps references to `ctx` and `row`, and each form is built from them later, so
    // both must outlive the registration. The class goes under the same name as the variant above,
    // which ties the drawn clip to this row.
    rt.registerClass(name, [&ctx, &row](pv::Runtime& r) {
        return pv::Owned<pv::DisplayObject>(new searchForm(r, ctx, row));
    });
}

} // namespace app
