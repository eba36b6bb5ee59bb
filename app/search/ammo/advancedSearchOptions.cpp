#include "app/search/ammo/advancedSearchOptions.h"

#include "app/controls/myBtn.h"
#include "app/core/onTurn.h"
#include "app/core/startScreenStatics.h"
#include "app/results/newFeaturesDemo.h"
#include "app/search/form/ammoFilters.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {

constexpr const char* tipHeading = "Filter Tip";
constexpr double tipY = -200;

// Where each drawn child goes, in stage units: the screen covers the stage wherever its form
// lies on it. The ready-made boxes stand at twice their size, a finger high (88 units); each is
// masked by the area of its card, so its hidden caption takes no taps beside the card.
struct place {
    const char* name;
    double x, y, scaleX = 1, scaleY = 1;
};

constexpr place portraitPlaces[] = {
    {"bkgrnd", 0, 0},
    {"topBar", 0, 0},
    {"backBtn", 10, 6},
    {"titleText", 170, 28},
    {"casingBtn", 24, 120},
    {"condBtn", 328, 120},
    {"shippingBtn", 24, 368},
    {"lotBtn", 328, 368},
    {"casingHelp", 232, 120},
    {"conditionHelp", 536, 120},
    {"shippingHelp", 232, 368},
    {"lotHelp", 536, 368},
    {"purchText", 24, 620},
    {"limitArea", 24, 620},
    {"limitBtn", 32, 626, 2, 2},
    {"blanksText", 328, 620},
    {"blanksArea", 328, 620},
    {"blanksBtn", 336, 626, 2, 2},
    {"saveBtn", 24, 736},
    {"saveType", 24, 736},
};

// The tiles in one row at three quarters of their size; the help buttons keep their full size
// so they stay easy to hit. Below, the boxes on the left and the save button on the right, clear
// of the banner in the lower right corner.
constexpr double tileScale = 0.75;
constexpr place landscapePlaces[] = {
    {"bkgrnd", 0, 0, 960.0 / 640, 640.0 / 960},
    {"topBar", 0, 0, 960.0 / 640, 1},
    {"backBtn", 10, 6},
    {"titleText", 330, 28},
    {"casingBtn", 24, 122, tileScale, tileScale},
    {"condBtn", 256, 122, tileScale, tileScale},
    {"shippingBtn", 488, 122, tileScale, tileScale},
    {"lotBtn", 720, 122, tileScale, tileScale},
    {"casingHelp", 160, 112},
    {"conditionHelp", 392, 112},
    {"shippingHelp", 624, 112},
    {"lotHelp", 856, 112},
    {"purchText", 24, 318},
    {"limitArea", 24, 318},
    {"limitBtn", 32, 324, 2, 2},
    {"blanksText", 24, 430},
    {"blanksArea", 24, 430},
    {"blanksBtn", 32, 436, 2, 2},
    {"saveBtn", 344, 376},
    {"saveType", 344, 376},
};

struct tileNames {
    ammoFilter filter;
    const char* tile; // the tile and its picker button
    const char* label;
};
constexpr tileNames tileArt[] = {
    {ammoFilter::casing, "casingBtn", "casingReturn"},
    {ammoFilter::condition, "condBtn", "conditionReturn"},
    {ammoFilter::shipping, "shippingBtn", "shippingReturn"},
    {ammoFilter::lot, "lotBtn", "lotReturn"},
};

// Taps go through to what lies below: the picker button, the box, the save button.
void passTaps(pv::DisplayObject* obj) {
    if (!obj)
        return;
    obj->setMouseEnabled(false);
    if (auto* c = dynamic_cast<pv::Container*>(obj))
        c->setMouseChildren(false);
}

} // namespace

// One filter's slide of the tour, with the caption the tip puts on it.
struct advancedSearchOptions::tipSlide {
    int slide;
    const char* nextBtn; // hidden, and slide 5's okBtn takes its place; none: slide 5 whole
    const char* caption;
    const char* text;
    pv::Timer newFeaturesDemo::*cycle;
    bool okTakesY;
};

advancedSearchOptions::advancedSearchOptions(pv::Runtime& rt)
    : Clip(rt, "advancedSearchOptions") {
    casingBtn = findAs<pv::Clip>("casingBtn");
    condBtn = findAs<pv::Clip>("condBtn");
    shippingBtn = findAs<pv::Clip>("shippingBtn");
    lotBtn = findAs<pv::Clip>("lotBtn");
    limitBtn = findAs<pv::CheckBox>("limitBtn");
    blanksBtn = findAs<pv::CheckBox>("blanksBtn");
    purchText = find("purchText");
    blanksText = find("blanksText");
    casingHelp = find("casingHelp");
    conditionHelp = find("conditionHelp");
    shippingHelp = find("shippingHelp");
    lotHelp = find("lotHelp");
    saveBtn = find("saveBtn");
    saveType = find("saveType");
    backBtn = find("backBtn");
    titleText = findAs<pv::TextField>("titleText");
    for (const tileNames& art : tileArt) {
        tile& t = m_tiles[static_cast<size_t>(art.filter)];
        t.clip = findAs<pv::Clip>(art.tile);
        if (!t.clip)
            continue;
        t.picker = t.clip->findAs<myBtn>(art.tile);
        t.label = t.clip->findAs<pv::Clip>(art.label);
        t.text = t.label ? t.label->findAs<pv::TextField>("myText") : nullptr;
        if (t.text) {
            t.textMiddle = t.text->y() + t.text->height() / 2;
            showOnTile(art.filter, t.text->text());
        }
    }

    // 1. Once on the display, follow the device's turns.
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        if (e.target() != this)
            return;
        // The form has placed the screen: lay it out over the stage from there.
        layout(startScreenStatics::isLandscape());
        if (!m_turn)
            m_turn = onTurn(
                runtime().stage(), [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
    });

    // 2.
    passTaps(purchText);
    passTaps(blanksText);

    // 3.
    if (startScreenStatics::isLandscape())
        sizeForLandscape();

    // 4.
    void (advancedSearchOptions::*helps[4])() = {
        &advancedSearchOptions::loadCasingHelp, &advancedSearchOptions::loadConditionHelp,
        &advancedSearchOptions::loadShippingHelp, &advancedSearchOptions::loadLotHelp};
    pv::DisplayObject* helpButtons[4] = {casingHelp, conditionHelp, shippingHelp, lotHelp};
    for (size_t i = 0; i < 4; ++i)
        if (helpButtons[i]) {
            auto help = helps[i];
            m_help[i] = helpButtons[i]->addEventListener(pv::EventType::Click,
                                                         [this, help](pv::Event&) { (this->*help)(); });
        }

    // 5.
    for (const tileNames& art : tileArt)
        if (myBtn* p = picker(art.filter))
            p->myArray = filterPickerList(art.filter);

    // 6.
    for (const tile& t : m_tiles)
        passTaps(t.label);

    // 7.
    if (saveBtn)
        m_save = saveBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { saveSettings(); });
    passTaps(saveType);

    // 8. The captions are drawn beside the boxes.
    for (pv::CheckBox* box : {limitBtn, blanksBtn})
        if (box)
            box->setCaption("");

    // 9. After every pick and every cancel.
    void (advancedSearchOptions::*updates[4])() = {
        &advancedSearchOptions::updateCasing, &advancedSearchOptions::updateCond,
        &advancedSearchOptions::updateShip, &advancedSearchOptions::updateLot};
    for (const tileNames& art : tileArt) {
        const size_t i = static_cast<size_t>(art.filter);
        if (myBtn* p = picker(art.filter)) {
            auto update = updates[i];
            m_returned[i] =
                p->addEventListener(myBtn::dataReturned, [this, update](pv::Event&) { (this->*update)(); });
        }
    }

    // 10.
    m_firstAdded = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        if (e.target() != this)
            return;
        m_firstAdded.reset();
        loadDataFromParent();
    });
}

advancedSearchOptions::~advancedSearchOptions() = default;

myBtn* advancedSearchOptions::picker(ammoFilter filter) const {
    return tileOf(filter).picker;
}

pv::TextField* advancedSearchOptions::tileText(ammoFilter filter) const {
    return tileOf(filter).text;
}

ammoFilterHost* advancedSearchOptions::host() const {
    return dynamic_cast<ammoFilterHost*>(parent());
}

void advancedSearchOptions::showOnTile(ammoFilter filter, const std::string& label) {
    const tile& t = tileOf(filter);
    if (!t.text)
        return;
    t.text->setText(label);
    // One line or two, the label sits in the middle of the field.
    t.text->setY(t.textMiddle - t.text->textHeight() / 2);
}

void advancedSearchOptions::showFromPicker(ammoFilter filter) {
    if (myBtn* p = picker(filter))
        showOnTile(filter, p->myLabel);
}

void advancedSearchOptions::updateLot() {
    showFromPicker(ammoFilter::lot);
}

void advancedSearchOptions::updateCasing() {
    showFromPicker(ammoFilter::casing);
}

void advancedSearchOptions::updateCond() {
    showFromPicker(ammoFilter::condition);
}

void advancedSearchOptions::updateShip() {
    showFromPicker(ammoFilter::shipping);
}

void advancedSearchOptions::loadDataFromParent() {
    ammoFilterHost* form = host();
    if (!form)
        return;
    const ammoFilterFields& fields = form->filterFields();
    if (fields.blanksIncluded && blanksBtn)
        blanksBtn->setSelected(true);
    if (fields.hidePurchaseLimit && limitBtn)
        limitBtn->setSelected(true);
    const std::pair<ammoFilter, const std::string*> shown[] = {{ammoFilter::lot, &fields.lotSize},
                                                               {ammoFilter::casing, &fields.casingType},
                                                               {ammoFilter::condition, &fields.ammoCondition},
                                                               {ammoFilter::shipping, &fields.shipScore}};
    for (const auto& [filter, value] : shown) {
        std::optional<std::string> label = filterLabelFor(filter, *value);
        if (!label)
            continue;
        // The picker too, so that a cancel in it keeps the value shown.
        if (myBtn* p = picker(filter))
            p->myLabel = *label;
        showOnTile(filter, *label);
    }
}

void advancedSearchOptions::saveSettings() {
    if (ammoFilterHost* form = host()) {
        ammoFilterFields& fields = form->filterFields();
        fields.blanksIncluded = blanksBtn && blanksBtn->selected();
        fields.hidePurchaseLimit = limitBtn && limitBtn->selected();
        updateParent();
    }
    // The form closes the screen on its back control.
    if (backBtn)
        backBtn->click();
}

void advancedSearchOptions::updateParent() {
    ammoFilterHost* form = host();
    if (!form)
        return;
    ammoFilterFields& fields = form->filterFields();
    auto write = [this](ammoFilter filter, std::string& field) {
        const pv::TextField* text = tileText(filter);
        if (!text)
            return;
        if (std::optional<std::string> value = filterValueFor(filter, text->text()))
            field = *value;
    };
    write(ammoFilter::condition, fields.ammoCondition);
    write(ammoFilter::lot, fields.lotSize);
    write(ammoFilter::casing, fields.casingType);
    determineShipScore();
}

void advancedSearchOptions::determineShipScore() {
    ammoFilterHost* form = host();
    const pv::TextField* text = tileText(ammoFilter::shipping);
    if (!form || !text)
        return;
    if (std::optional<std::string> value = filterValueFor(ammoFilter::shipping, text->text()))
        form->filterFields().shipScore = *value;
}

// Filter tips

void advancedSearchOptions::loadDemo() {
    if (myDemo)
        removeDemo();
    auto made = runtime().createAs<newFeaturesDemo>("newFeaturesDemo");
    if (!made)
        return;
    newFeaturesDemo* demo = addChild(std::move(made));
    myDemo = demo;
    demo->setHeadings(tipHeading);
    demo->setY(tipY);
    // The tour puts its landscape slides on the stage from its own place, which it has only now.
    if (startScreenStatics::isLandscape())
        demo->sizeForLandscape();
    if (pv::Clip* last = demo->slide(5))
        if (pv::DisplayObject* ok = last->find("okBtn"))
            m_demoOk = ok->addEventListener(pv::EventType::Click, [this](pv::Event&) { removeDemo(); });
}

void advancedSearchOptions::removeDemo() {
    m_demoOk.reset();
    if (newFeaturesDemo* demo = myDemo.get())
        if (demo->parent() == this)
            removeChild(demo);
    myDemo.reset();
}

void advancedSearchOptions::hideAllSlide5Resources() {
    newFeaturesDemo* demo = myDemo.get();
    pv::Clip* last = demo ? demo->slide(5) : nullptr;
    if (!last)
        return;
    // Its card and texts too: of slide 5 only the OK button may lie over the filter's slide.
    for (int i = 0; i < last->numChildren(); ++i) {
        pv::DisplayObject* part = last->getChildAt(i);
        part->setVisible(part->name() == "okBtn");
    }
}

void advancedSearchOptions::showTip(const tipSlide& tipToShow) {
    loadDemo();
    newFeaturesDemo* demo = myDemo.get();
    if (!demo)
        return;
    const bool bareSlide5 = tipToShow.nextBtn != nullptr;
    for (int n = 1; n <= 5; ++n)
        if (pv::Clip* s = demo->slide(n))
            s->setVisible(n == tipToShow.slide || (bareSlide5 && n == 5));
    pv::Clip* shown = demo->slide(tipToShow.slide);
    if (!shown)
        return;
    if (auto* caption = shown->findAs<pv::TextField>(tipToShow.caption))
        caption->setText(tipToShow.text);
    if (bareSlide5) {
        hideAllSlide5Resources();
        pv::DisplayObject* next = shown->find(tipToShow.nextBtn);
        pv::DisplayObject* ok = demo->slide(5) ? demo->slide(5)->find("okBtn") : nullptr;
        if (next) {
            next->setVisible(false);
            if (ok) {
                ok->setX(next->x());
                if (tipToShow.okTakesY)
                    ok->setY(next->y());
            }
        }
    }
    if (tipToShow.cycle) {
        pv::Timer& cycle = demo->*tipToShow.cycle;
        if (!cycle.running())
            cycle.start();
    }
}

void advancedSearchOptions::loadCasingHelp() {
    // The tour runs its casing cycle from the start.
    showTip({1, "nextBtn1", "casingType", "Filter Results \nby Casing Type!", nullptr, false});
}

void advancedSearchOptions::loadConditionHelp() {
    showTip({2, "nextBtn2", "conditionType", "Filter Results \nby Ammo Condition!",
             &newFeaturesDemo::conditionTimer, false});
}

void advancedSearchOptions::loadShippingHelp() {
    showTip({3, "nextBtn3", "shippingType", "Filter Retailers by \nShipping Rating!",
             &newFeaturesDemo::shippingTimer, true});
}

void advancedSearchOptions::loadLotHelp() {
    showTip({5, nullptr, "lotType", "Filter Results by \nLot Size!", nullptr, false});
}

// Layouts

void advancedSearchOptions::sizeForPortrait() {
    layout(false);
}

void advancedSearchOptions::sizeForLandscape() {
    layout(true);
}

void advancedSearchOptions::layout(bool landscape) {
    m_landscape = landscape;
    // Stage units in the screen's own space; off the stage the screen is taken to lie at its origin.
    pv::Point origin;
    double unitX = 1, unitY = 1;
    if (onStage()) {
        const pv::Matrix toStage = concatenatedMatrix();
        if (toStage.a > 0 && toStage.d > 0 && toStage.b == 0 && toStage.c == 0) {
            origin = globalToLocal({0, 0});
            unitX = 1 / toStage.a;
            unitY = 1 / toStage.d;
        }
    }
    auto put = [&](const place& p) {
        pv::DisplayObject* obj = getChildByName(p.name);
        if (!obj)
            return;
        obj->setPosition(origin.x + p.x * unitX, origin.y + p.y * unitY);
        obj->setScaleX(p.scaleX * unitX);
        obj->setScaleY(p.scaleY * unitY);
    };
    if (landscape)
        for (const place& p : landscapePlaces)
            put(p);
    else
        for (const place& p : portraitPlaces)
            put(p);
}

} // namespace app
