/*
 * Runs a five-slide tour in which the sample rows on the first three slides change on timers: the
 * casing, the condition and the shipping amount. The constructor fills every sample, shows slide 1
 * and starts its timer; each Next button then hides its slide, shows the following one and, for
 * slides 2 and 3, starts that slide's timer. Condition and shipping keep their place in the cycle
 * in the text on display, the casing in a member. Alongside this, the layout follows the device's
 * orientation and undoes the host's scaling in landscape.
 */
#include "app/results/newFeaturesDemo.h"

#include "app/core/startScreenStatics.h"
#include "platform/display/Runtime.h"

#include <array>

namespace app {

namespace {

// One period for all three timers: a full round takes 12 seconds for the four casings, 9 for the
// three conditions and 18 for the six shipping amounts.
constexpr uint32_t cycleMs = 3000;

// The four casing samples of slide 1, in the order of the cycle.
struct casingSample {
    // The key that the cycle compares with the current casing, so it must be unique in the table.
    // The other texts are shown as they stand, labels such as "Brand: " included.
    const char* casing;
    const char* desc;
    const char* brand;
    const char* retailer;
    const char* count;
    const char* grains;
    const char* amount;
    // Brass shows all three layers, steel two, plastic one and aluminum none.
    bool brass, steel, plastic; // which layers show
};
constexpr std::array<casingSample, 4> casingSamples = {{
    {"brass", "Bexley 9mm Luger 115gr FMJ Range Pack, 1000 Rounds", "Brand: Bexley",
     "Site: Northgate Outfitters", "Count: 1000", "Grains: 115", "$$$", true, true, true},
    {"steel", "Corvane 9mm Luger 115gr FMJ Steel Case, Bulk Box", "Brand: Corvane", "Site: Ridgeline Ammo",
     "Count: 1000", "Grains: 115", "$$$", false, true, true},
    {"aluminum", "Arrowfield 9mm Luger 115gr FMJ Aluminum Case", "Brand: Arrowfield", "Site: Summit Sporting",
     "Count: 500", "Grains: 115", "$$$", false, false, false},
    {"plastic", "Tellin 9mm Luger 64gr Frangible, Polymer Case", "Brand: Tellin", "Site: Eastfork Armory",
     "Count: 10", "Grains: 64", "$$", false, false, true},
}};

// These match the brass entry above, so slide 1 opens on the first sample of its cycle.
constexpr const char* sampleDesc = "Bexley 9mm Luger 115gr FMJ Range Pack, 1000 Rounds";
constexpr const char* sampleBrand = "Brand: Bexley";
constexpr const char* firstRetailer = "Site: Northgate Outfitters";
constexpr const char* secondRetailer = "Site: Harbor Range Supply";

// The landscape arrangement: the slides at two thirds of their size on the screen, in the middle
// of its 960 units, whatever scale and place the tour's host has on the stage.
constexpr double landscapeSlideScale = 2.0 / 3.0;
// Centres a slide 640 units wide: at two thirds it takes about 426.7 of the 960, leaving about
// 266.7 on each side.
constexpr double landscapeSlideX = (960 - 640 * landscapeSlideScale) / 2;
// Large enough to cover the screen wherever the tour's host has put it.
constexpr double landscapeBackdropX = -1500, landscapeBackdropY = -1500;
// From -1500 this reaches to 2500 both ways, in the space of the tour itself.
constexpr double landscapeBackdropSize = 4000;

// A timer that is already running is left alone, so its current period is not disturbed.
void startIfStopped(pv::Timer& t) {
    if (!t.running())
        t.start();
}

} // namespace

newFeaturesDemo::newFeaturesDemo(pv::Runtime& rt)
    : Clip(rt, "newFeaturesDemo")
    , casingTimer(rt.juggler(), cycleMs)
    , conditionTimer(rt.juggler(), cycleMs)
    , shippingTimer(rt.juggler(), cycleMs) {
    // Looked up first because the layout and all the slide helpers below depend on these two.
    bkgrnd = find("bkgrnd");
    slider = findAs<pv::Clip>("slider");

    // 1. Follow the device's turns once on the display.
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        // Only the tour's own arrival counts, not that of a child whose event reaches this
        // listener.
        if (e.target() != this)
            return;
        // Placed by the stage: the host's own scale and place are known now.
        if (m_landscape)
            sizeForLandscape();
        // Being put on the display again repeats the landscape layout above but must not add a
        // second orientation listener.
        if (m_orientation)
            return;
        m_orientation =
            runtime().stage().addEventListener(pv::EventType::OrientationChange, [this](pv::Event& ev) {
                // An orientation that is neither portrait nor landscape changes nothing. The
                // delayed layout reads m_landscape when it runs, so it follows the latest turn.
                auto& o = static_cast<pv::OrientationEvent&>(ev);
                if (pv::isPortrait(o.afterOrientation))
                    sizeForPortrait();
                else if (pv::isLandscape(o.afterOrientation))
                    sizeForLandscape();
                else
                    return;
                // The host may re-lay itself for the turn after this; follow it once it has.
                m_settle = runtime().juggler().delay(1, [this] { layout(m_landscape); });
            });
    });

    // 2. The layout of the orientation it is made in.
    if (startScreenStatics::isLandscape())
        sizeForLandscape();
    else
        sizeForPortrait();

    // 3. Slide 1 only.
    for (int n = 1; n <= 5; ++n)
        if (auto* s = slide(n))
            s->setVisible(n == 1);

    // 4.
    populateDummyData();

    // 5.
    casingTimer.onTick([this] { showOffCasing(); });
    // These two only get their handlers here. They start when their slides open, so each cycle
    // begins from the text filled in above.
    conditionTimer.onTick([this] { showOffCondition(); });
    shippingTimer.onTick([this] { showOffShipping(); });
    casingTimer.start();
    void (newFeaturesDemo::*moves[4])() = {&newFeaturesDemo::moveTo2, &newFeaturesDemo::moveTo3,
                                           &newFeaturesDemo::moveTo4, &newFeaturesDemo::moveTo5};
    // Button n leads to slide n + 1: "nextBtn3" on slide 3 calls moveTo4. A missing slide or
    // button is passed over.
    for (int n = 1; n <= 4; ++n) {
        auto* s = slide(n);
        auto* next = s ? s->find("nextBtn" + std::to_string(n)) : nullptr;
        if (!next)
            continue;
        // Copied into the listener by value, because the array is gone once the constructor
        // returns.
        auto move = moves[n - 1];
        m_next[n - 1] =
            next->addEventListener(pv::EventType::Click, [this, move](pv::Event&) { (this->*move)(); });
    }
}

newFeaturesDemo::~newFeaturesDemo() = default;

// Slides count from 1. The result is null when the slider or the slide is missing.
pv::Clip* newFeaturesDemo::slide(int n) const {
    return slider ? slider->findAs<pv::Clip>("slide" + std::to_string(n)) : nullptr;
}

// The part is a dotted path below the slide's sample row: slide 3 with "shipIcon.amount" looks up
// "sampleBar3.vectorBox.shipIcon.amount".
pv::DisplayObject* newFeaturesDemo::samplePart(int n, const std::string& part) const {
    auto* s = slide(n);
    return s ? s->find("sampleBar" + std::to_string(n) + ".vectorBox." + part) : nullptr;
}

// Null both for a missing part and for one that is not a text field.
pv::TextField* newFeaturesDemo::sampleText(int n, const std::string& part) const {
    return dynamic_cast<pv::TextField*>(samplePart(n, part));
}

void newFeaturesDemo::setSample(int n, const std::string& part, const std::string& text) {
    if (auto* t = sampleText(n, part))
        t->setText(text);
}

void newFeaturesDemo::setHeadings(const std::string& text) {
    for (int n = 1; n <= 5; ++n)
        if (auto* s = slide(n))
            if (auto* h = s->findAs<pv::TextField>("heading" + std::to_string(n)))
                h->setText(text);
}

// Sets absolute scales and places instead of adjusting the present ones, so running it again for
// the same orientation does no harm. The listeners rely on that.
void newFeaturesDemo::layout(bool landscape) {
    m_landscape = landscape;
    if (bkgrnd) {
        if (landscape) {
            bkgrnd->setPosition(landscapeBackdropX, landscapeBackdropY);
            bkgrnd->setWidth(landscapeBackdropSize);
            bkgrnd->setHeight(landscapeBackdropSize);
        } else {
            // Scale 1 undoes the size given to the backdrop for landscape.
            bkgrnd->setScale(1);
            bkgrnd->setPosition(0, 0);
        }
    }
    // In landscape the slides' place on the screen, in the slider's own space: the host may be
    // scaled (a form's results at 0.75), and even stretched unevenly with the home screen.
    double scaleX = landscapeSlideScale, scaleY = landscapeSlideScale, x = landscapeSlideX, y = 0;
    // Off the stage the host's scale is unknown, so the plain screen values serve until the tour
    // is added and laid out again.
    if (landscape && slider && slider->onStage()) {
        const pv::Matrix toStage = slider->concatenatedMatrix();
        // Two divisions can only undo a plain positive scale. A turned, skewed or mirrored host
        // keeps the uncorrected values, and a zero scale never becomes a divisor.
        if (toStage.a > 0 && toStage.d > 0 && toStage.b == 0 && toStage.c == 0) {
            // With a host at 0.75 in the stage's corner, x becomes about 355.6 and the scale about
            // 0.889, which the host brings back to 266.7 and two thirds. Only the slides are
            // moved, never the slider, so the measured matrix does not change with the result.
            const pv::Point origin = slider->globalToLocal({landscapeSlideX, 0});
            scaleX = landscapeSlideScale / toStage.a;
            scaleY = landscapeSlideScale / toStage.d;
            x = origin.x;
            y = origin.y;
        }
    }
    for (int n = 1; n <= 5; ++n) {
        auto* s = slide(n);
        if (!s)
            continue;
        s->setScaleX(landscape ? scaleX : 1);
        s->setScaleY(landscape ? scaleY : 1);
        s->setPosition(landscape ? x : 0, landscape ? y : 0);
    }
}

void newFeaturesDemo::sizeForPortrait() {
    layout(false);
}

void newFeaturesDemo::sizeForLandscape() {
    layout(true);
}

// Each move hides a fixed slide, not whichever one is showing, so the moves must be made in order
// or two slides would be visible together.
void newFeaturesDemo::moveTo2() {
    slide(1)->setVisible(false);
    slide(2)->setVisible(true);
    startIfStopped(conditionTimer);
}

void newFeaturesDemo::moveTo3() {
    slide(2)->setVisible(false);
    slide(3)->setVisible(true);
    startIfStopped(shippingTimer);
}

// Slides 4 and 5 have no timer, so their samples stay as first filled in.
void newFeaturesDemo::moveTo4() {
    slide(3)->setVisible(false);
    slide(4)->setVisible(true);
}

void newFeaturesDemo::moveTo5() {
    slide(4)->setVisible(false);
    slide(5)->setVisible(true);
}

void newFeaturesDemo::populateDummyData() {
    for (int n = 1; n <= 5; ++n) {
        // Slides 4 and 5 show an offer with a purchase limit and free shipping from the second
        // retailer; the first three show no limit and "$$$".
        const bool limited = n >= 4;
        setSample(n, "desc", sampleDesc);
        setSample(n, "ammoLabel", sampleBrand);
        setSample(n, "retailer", limited ? secondRetailer : firstRetailer);
        setSample(n, "infoLine", "Count: 1000");
        setSample(n, "infoLine2", "Grains: 115");
        // This and the shipping amount below must be texts their cycles know, since a cycle leaves
        // an unknown text unchanged.
        setSample(n, "bulletType.condition", "REMAN");
        setSample(n, "minPurchase", limited ? "Purchase Limit: 1" : "");
        setSample(n, "shipIcon.amount", limited ? "FREE" : "$$$");
        for (const char* layer : {"bulletType.brass", "bulletType.steel", "bulletType.plastic"})
            if (auto* l = samplePart(n, layer))
                l->setVisible(true);
    }
}

void newFeaturesDemo::showCasing(const std::string& casing) {
    // Stored even when no sample has this name. The brass sample then stays on show, and the next
    // tick goes to "brass".
    currentCasing = casing;
    auto apply = [this](const casingSample& s) {
        setSample(1, "desc", s.desc);
        setSample(1, "ammoLabel", s.brand);
        setSample(1, "retailer", s.retailer);
        setSample(1, "infoLine", s.count);
        setSample(1, "infoLine2", s.grains);
        setSample(1, "shipIcon.amount", s.amount);
        setSample(1, "minPurchase", "");
        if (auto* l = samplePart(1, "bulletType.brass"))
            l->setVisible(s.brass);
        if (auto* l = samplePart(1, "bulletType.steel"))
            l->setVisible(s.steel);
        if (auto* l = samplePart(1, "bulletType.plastic"))
            l->setVisible(s.plastic);
    };
    // The whole brass sample first, then the chosen casing over it.
    apply(casingSamples[0]);
    for (const auto& s : casingSamples)
        if (casing == s.casing)
            apply(s);
    // The same for every casing; it replaces the "REMAN" that slide 1 starts with.
    setSample(1, "bulletType.condition", "FACTORY 2ND");
}

// Takes the entry after the current one and wraps at the end: "steel" at 1 leads to "aluminum" at
// 2, and "plastic" at 3 to (3 + 1) % 4 = 0, "brass". An unknown current casing also gives "brass".
void newFeaturesDemo::showOffCasing() {
    std::string next = "brass";
    for (size_t i = 0; i < casingSamples.size(); ++i)
        if (currentCasing == casingSamples[i].casing)
            next = casingSamples[(i + 1) % casingSamples.size()].casing;
    showCasing(next);
}

void newFeaturesDemo::showOffCondition() {
    auto* label = sampleText(2, "bulletType.condition");
    if (!label)
        return;
    // The label's own text is the state of the cycle. Just one branch may run per tick; separate
    // tests could match the text just written and move on again.
    const std::string& now = label->text();
    if (now == "REMAN")
        label->setText("NEW");
    else if (now == "NEW")
        label->setText("FACTORY 2ND");
    else if (now == "FACTORY 2ND")
        label->setText("REMAN");
}

void newFeaturesDemo::showOffShipping() {
    auto* amount = sampleText(3, "shipIcon.amount");
    if (!amount)
        return;
    static const std::array<std::pair<const char*, const char*>, 6> ring = {
        {{"$", "$$"}, {"$$", "$$$"}, {"$$$", "$$$$"}, {"$$$$", "FREE"}, {"FREE", "FREE*"}, {"FREE*", "$"}}};
    // Returning at the first match keeps it to one step per tick. Without that, "$" would become
    // "$$", match the next pair at once and run through the whole ring back to "$".
    for (auto& [from, to] : ring) {
        if (amount->text() == from) {
            amount->setText(to);
            return;
        }
    }
}

} // namespace app
