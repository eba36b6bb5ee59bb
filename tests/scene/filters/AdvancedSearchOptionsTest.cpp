/*
 * Drives the advanced search options screen inside a loaded app with simulated taps, then checks
 * what it shows, what it writes back to the form that opened it and where its parts lie. A test
 * normally calls load(), then open(), and reads the results from the screen or from host->fields,
 * the values the form shares with the screen. Picker choices stay on the screen until the save
 * button writes them, while the back button drops them. Choices and filter tips run as
 * parameterised suites with one table row per case. The layout tests reuse the same fixture and
 * compare rectangles in stage coordinates for both orientations.
 */
#include "AppWorld.h"
#include "FilterHost.h"

#include "app/controls/listGlow.h"
#include "app/controls/listItems.h"
#include "app/controls/listRow.h"
#include "app/controls/myBtn.h"
#include "app/controls/pickerList.h"
#include "app/results/newFeaturesDemo.h"
#include "app/search/ammo/advancedSearchOptions.h"
#include "app/search/ammo/ammoFilterValues.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using app::advancedSearchOptions;
using app::ammoFilter;
using app::ammoFilterFields;
using app::myBtn;
using app::newFeaturesDemo;
using filtersTest::filterHost;
using scene::AppWorld;

namespace {

// expectLandscape() walks this array and wants each tile to the right of the one before, so the
// order here is also the left-to-right order on the stage.
constexpr ammoFilter allFilters[] = {ammoFilter::casing, ammoFilter::condition, ammoFilter::shipping,
                                     ammoFilter::lot};

// The app loaded, with a stand-in form where the home screen puts its screens.
struct Filters : ::testing::Test {
    AppWorld w;
    // Null until load() sets it. open() and screen() go through it, so a test has to call load()
    // first.
    filterHost* host = nullptr;

    void load(bool landscape = false) {
        // The turn comes before start(), so the app comes up in landscape instead of being rotated
        // afterwards; TheScreenFollowsTheTurns covers the other path.
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
        host = filtersTest::addHost(*w.app().displayStartScreen.get());
    }
    // Loads a screen on each call, so a test can save or go back and open again to see what the
    // form's values turn into. The reference is good only while that screen lives: once it is
    // closed and events are delivered, the object is gone.
    advancedSearchOptions& open() {
        advancedSearchOptions* s = host->loadAdvancedSettings();
        w.deliver();
        // The ASSERT_ macros compile only in functions that return void, so a function returning a
        // reference has to use EXPECT_.
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // Looks the screen up through the host each time, so after a reopening it gives the new screen
    // and not the closed one. A screen must be open.
    advancedSearchOptions& screen() { return *host->newAdvSettings.get(); }

    pv::Rect onStage(const pv::DisplayObject& obj) { return obj.bounds(&w.rt().stage()); }
    // Taps take stage coordinates, so the middle is worked out from the stage rectangle: a box at
    // x 100 with width 40 gives 120.
    pv::Point centre(const pv::DisplayObject& obj) {
        pv::Rect b = onStage(obj);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // Events are delivered straight after the tap, so callers can check its effect on the next
    // line.
    void tapAt(pv::Point p) {
        w.scene().tap(p.x, p.y);
        w.deliver();
    }
    void tap(const pv::DisplayObject& obj) { tapAt(centre(obj)); }
    // The drawn box of a check box, not its (hidden) caption.
    void tapBox(pv::CheckBox& box) { tapAt(box.localToGlobal({22, 22})); }

    std::string shown(ammoFilter f) { return screen().tileText(f)->text(); }

    // Gives back the button's window, which is null if the picker did not open; callers assert on
    // it before they use it.
    app::listGlow* openPicker(ammoFilter f) {
        myBtn& button = *screen().picker(f);
        pv::Point c = centre(button);
        w.scene().release(c.x, c.y);
        w.deliver();
        w.advance(100);
        return button.window();
    }
    // Opens the tile's picker, brings the row into view as a drag would, taps it and lets the
    // window go.
    void choose(ammoFilter f, const std::string& label) {
        app::listGlow* window = openPicker(f);
        ASSERT_NE(window, nullptr);
        // The rows are held by reference because the scrolling below moves this same object.
        app::listItems& rows = *window->list()->listing();
        pv::DisplayObject* row = nullptr;
        // The search begins at child 1, and the cast passes over children that are not rows. It
        // stops at the first row whose btnName equals the label exactly, so the label must be
        // spelled as in the picker.
        for (int i = 1; i < rows.numChildren() && !row; ++i)
            if (auto* r = dynamic_cast<app::listRow*>(rows.getChildAt(i)); r && r->btnName == label)
                row = r;
        ASSERT_NE(row, nullptr) << label;
        // Worked out afresh on each call, since the row's place on the stage changes with every
        // scroll step. The point lies 30 below the row's top edge.
        auto rowOnStage = [&] { return rows.localToGlobal({200, row->y() + 30}); };
        // Moves the list up by 100 until the tap point is no lower than 120 above the stage's
        // bottom edge. On a stage 960 high the limit is 840, so an unscaled row at 1010 needs two
        // steps, to 910 and then 810. The cap of 40 steps ends the loop if the list never moves
        // far enough.
        for (int step = 0; step < 40 && rowOnStage().y > w.rt().stage().stageHeight() - 120; ++step)
            rows.setY(rows.y() - 100);
        tapAt(rowOnStage());
        w.advance(500);
        EXPECT_EQ(screen().picker(f)->window(), nullptr) << "the window has gone";
    }
    // Opens the picker and leaves it by its cancel button, so no row is ever tapped. The time
    // advanced afterwards lets the window go before the caller looks at the tile.
    void cancelPicker(ammoFilter f) {
        app::listGlow* window = openPicker(f);
        ASSERT_NE(window, nullptr);
        tap(*window->cancelBtn());
        w.advance(500);
    }
};

// Art

TEST(FilterArt, TheScreenHasEveryPartItReaches) {
    // This test uses no fixture: the app is never started and no form exists, so the screen is
    // built from its art alone and shows its defaults.
    AppWorld w;
    // Each problem is added as its own failure without stopping, so one run lists them all.
    for (auto& problem : w.rt().checkClips())
        ADD_FAILURE() << problem;
    auto made = w.rt().createAs<advancedSearchOptions>("advancedSearchOptions");
    ASSERT_TRUE(made);
    advancedSearchOptions& s = *made;
    for (ammoFilter f : allFilters) {
        SCOPED_TRACE(int(f));
        ASSERT_NE(s.picker(f), nullptr);
        ASSERT_NE(s.tileText(f), nullptr);
        EXPECT_EQ(s.tileText(f)->text(), "ANY");
    }
    for (pv::Clip* tile : {s.casingBtn, s.condBtn, s.shippingBtn, s.lotBtn})
        EXPECT_NE(tile, nullptr);
    // These compare pointers, not text: the field that tileText() hands out must be the very
    // object nested in that tile, so a mix-up between two tiles fails even though they all read
    // ANY.
    EXPECT_EQ(s.casingBtn->find("casingReturn.myText"), s.tileText(ammoFilter::casing));
    EXPECT_EQ(s.condBtn->find("conditionReturn.myText"), s.tileText(ammoFilter::condition));
    EXPECT_EQ(s.shippingBtn->find("shippingReturn.myText"), s.tileText(ammoFilter::shipping));
    EXPECT_EQ(s.lotBtn->find("lotReturn.myText"), s.tileText(ammoFilter::lot));
    EXPECT_NE(s.limitBtn, nullptr);
    EXPECT_NE(s.blanksBtn, nullptr);
    // The cast gives null both for a missing part and for one of the wrong kind, so one check
    // covers both.
    for (pv::DisplayObject* button :
         {s.casingHelp, s.conditionHelp, s.shippingHelp, s.lotHelp, s.saveBtn, s.backBtn})
        EXPECT_NE(dynamic_cast<pv::Button*>(button), nullptr);
    for (pv::DisplayObject* part : {s.purchText, s.blanksText, s.saveType})
        EXPECT_NE(part, nullptr);
    ASSERT_NE(s.titleText, nullptr);
    EXPECT_FALSE(s.titleText->text().empty());
}

// Opening, saving, going back

TEST_F(Filters, OpensOnTopOfTheFormWithEveryTileAtAnyAndItsPickerList) {
    load();
    advancedSearchOptions& s = open();
    EXPECT_EQ(host->topmost(), &s);
    EXPECT_EQ(s.x(), 0);
    EXPECT_EQ(s.y(), 0);
    for (ammoFilter f : allFilters) {
        SCOPED_TRACE(int(f));
        EXPECT_EQ(shown(f), "ANY");
        // The tile's text and the picker's own label are separate values, and they have to agree
        // when the screen opens.
        EXPECT_EQ(s.picker(f)->myLabel, "ANY");
        EXPECT_EQ(s.picker(f)->myArray, app::filterPickerList(f));
    }
    EXPECT_FALSE(s.limitBtn->selected());
    EXPECT_FALSE(s.blanksBtn->selected());
    EXPECT_EQ(s.myDemo.get(), nullptr);
}

TEST_F(Filters, TheScreenCoversTheStageFromTheFormsPlace) {
    load();
    advancedSearchOptions& s = open();
    EXPECT_EQ(onStage(*s.find("bkgrnd")), (pv::Rect{0, 0, 640, 960}));
    // A tap on bare ground stays on the screen instead of reaching the form or the home screen.
    pv::DisplayObject* hit = w.rt().hitTarget({320, 850});
    ASSERT_NE(hit, nullptr);
    // The hit may be the screen itself or something nested in it; either way the tap has not
    // fallen through to what lies beneath.
    EXPECT_TRUE(hit == &s || s.contains(hit));
}

TEST_F(Filters, SavingWithNothingTouchedWritesNoFiltersAndCloses) {
    load();
    // Held weakly, so the test itself does not keep the screen alive and can see it go.
    pv::Weak<advancedSearchOptions> s = &open();
    tap(*screen().saveBtn); // its caption lies over it
    EXPECT_EQ(host->closes, 1);
    EXPECT_FALSE(host->newAdvSettings);
    EXPECT_EQ(host->numChildren(), 0);
    // The host has already let go of its pointer by now; the object itself is expected to be gone
    // only after this further delivery.
    w.deliver();
    EXPECT_FALSE(s) << "the form dropped it";
    const ammoFilterFields& f = host->fields;
    EXPECT_EQ(f.casingType, "");
    EXPECT_EQ(f.ammoCondition, "");
    EXPECT_EQ(f.shipScore, "");
    EXPECT_EQ(f.lotSize, "");
    EXPECT_FALSE(f.blanksIncluded);
    EXPECT_FALSE(f.hidePurchaseLimit);
}

// A choice on one tile, saved, and shown again when the screen opens next.
struct ChoiceCase {
    const char* name;
    ammoFilter filter;
    const char* label;
    // A pointer to member, so one test body can check whichever field the case is about and also
    // that the others stay untouched.
    std::string ammoFilterFields::*field;
    // The stored form can differ from the label: 1000+ is kept with its plus sign percent-encoded,
    // as 1000%2B, and Factory 2nd is kept as factory_seconds.
    const char* saved;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as ChoiceCase.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterChoice : public Filters, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FilterChoice, IsSavedIntoTheFormAndShownOnReopening) {
    const ChoiceCase& c = GetParam();
    load();
    open();
    choose(c.filter, c.label);
    EXPECT_EQ(shown(c.filter), c.label) << "the tile follows the picker";
    EXPECT_EQ(host->fields.*c.field, "") << "nothing is written before the save";
    tap(*screen().saveBtn);
    EXPECT_EQ(host->fields.*c.field, c.saved);
    // A choice on one tile must not leak into another: the three fields that were not chosen stay
    // empty after the save.
    for (std::string ammoFilterFields::*other :
         {&ammoFilterFields::casingType, &ammoFilterFields::ammoCondition, &ammoFilterFields::shipScore,
          &ammoFilterFields::lotSize})
        if (other != c.field) {
            EXPECT_EQ(host->fields.*other, "");
        }

    // The new screen starts from the saved value, so this checks the way back as well: 1000%2B has
    // to be shown as 1000+ again.
    open();
    EXPECT_EQ(shown(c.filter), c.label);
    EXPECT_EQ(screen().picker(c.filter)->myLabel, c.label);
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterChoice,
    ::testing::Values(ChoiceCase{"LotThousandPlus", ammoFilter::lot, "1000+", &ammoFilterFields::lotSize,
                                 "1000%2B"},
                      ChoiceCase{"LotRange", ammoFilter::lot, "1-100", &ammoFilterFields::lotSize, "1-100"},
                      ChoiceCase{"LotFive", ammoFilter::lot, "5", &ammoFilterFields::lotSize, "5"},
                      ChoiceCase{"CasingAluminum", ammoFilter::casing, "Aluminum",
                                 &ammoFilterFields::casingType, "aluminum"},
                      ChoiceCase{"ConditionReman", ammoFilter::condition, "Reman",
                                 &ammoFilterFields::ammoCondition, "remanufactured"},
                      ChoiceCase{"ConditionFactorySeconds", ammoFilter::condition, "Factory 2nd",
                                 &ammoFilterFields::ammoCondition, "factory_seconds"},
                      ChoiceCase{"ShippingFree", ammoFilter::shipping, "Free Shipping Only",
                                 &ammoFilterFields::shipScore, "free"},
                      ChoiceCase{"ShippingHighest", ammoFilter::shipping, "Remove Highest Items",
                                 &ammoFilterFields::shipScore, "highest"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(Filters, TheFormsValuesAreShownAndAnyClearsThem) {
    load();
    // The values go in by position: casing, condition, shipping, lot, then the two flags.
    // Reordering the string fields in the struct would still compile but would put values under
    // the wrong filter.
    host->fields = {"plastic", "new", "average", "1000%2B", true, true};
    advancedSearchOptions& s = open();
    EXPECT_EQ(shown(ammoFilter::casing), "Plastic");
    EXPECT_EQ(shown(ammoFilter::condition), "New");
    EXPECT_EQ(shown(ammoFilter::shipping), "Show Below Average");
    EXPECT_EQ(shown(ammoFilter::lot), "1000+");
    EXPECT_TRUE(s.limitBtn->selected());
    EXPECT_TRUE(s.blanksBtn->selected());

    // ANY is only a label. After the save each of these fields is expected to be an empty string,
    // not the word.
    for (ammoFilter f : allFilters)
        choose(f, "ANY");
    // A tap toggles the box, and both start ticked from the form's values, so one tap each clears
    // them.
    tapBox(*s.limitBtn);
    tapBox(*s.blanksBtn);
    tap(*s.saveBtn);
    const ammoFilterFields& saved = host->fields;
    EXPECT_EQ(saved.casingType, "");
    EXPECT_EQ(saved.ammoCondition, "");
    EXPECT_EQ(saved.shipScore, "");
    EXPECT_EQ(saved.lotSize, "");
    EXPECT_FALSE(saved.blanksIncluded);
    EXPECT_FALSE(saved.hidePurchaseLimit);
}

TEST_F(Filters, CancellingAPickerKeepsTheValueShownAndSaved) {
    load();
    host->fields.casingType = "steel";
    open();
    EXPECT_EQ(shown(ammoFilter::casing), "Steel");
    EXPECT_EQ(screen().picker(ammoFilter::casing)->myLabel, "Steel");
    // A cancelled picker must leave the tile at Steel, and the save that follows must still write
    // the stored form, steel.
    cancelPicker(ammoFilter::casing);
    EXPECT_EQ(shown(ammoFilter::casing), "Steel");
    tap(*screen().saveBtn);
    EXPECT_EQ(host->fields.casingType, "steel");
}

TEST_F(Filters, BackKeepsTheFormsValues) {
    load();
    // A copy, not a reference: the checks after going back need the values as they were before the
    // screen had a chance to change them.
    const ammoFilterFields before{"brass", "new", "free", "50", false, false};
    host->fields = before;
    advancedSearchOptions& s = open();
    // Three tiles and both boxes are moved away from the form's values, so a back button that
    // saved any of these changes would be caught below.
    choose(ammoFilter::casing, "Plastic");
    choose(ammoFilter::lot, "1000+");
    choose(ammoFilter::shipping, "Remove High Items");
    tapBox(*s.limitBtn);
    tapBox(*s.blanksBtn);
    tap(*s.backBtn);
    EXPECT_EQ(host->closes, 1);
    EXPECT_FALSE(host->newAdvSettings);
    const ammoFilterFields& after = host->fields;
    EXPECT_EQ(after.casingType, before.casingType);
    EXPECT_EQ(after.ammoCondition, before.ammoCondition);
    EXPECT_EQ(after.shipScore, before.shipScore);
    EXPECT_EQ(after.lotSize, before.lotSize);
    EXPECT_FALSE(after.blanksIncluded);
    EXPECT_FALSE(after.hidePurchaseLimit);

    // Opening again has to start from the form's values and not from the choices that were
    // dropped.
    advancedSearchOptions& again = open();
    EXPECT_EQ(shown(ammoFilter::casing), "Brass");
    EXPECT_EQ(shown(ammoFilter::condition), "New");
    EXPECT_EQ(shown(ammoFilter::shipping), "Free Shipping Only");
    EXPECT_EQ(shown(ammoFilter::lot), "50");
    EXPECT_FALSE(again.limitBtn->selected());
    EXPECT_FALSE(again.blanksBtn->selected());
}

TEST_F(Filters, BothBoxesTickedAreSavedAndShownTicked) {
    load();
    advancedSearchOptions& s = open();
    tapBox(*s.limitBtn);
    EXPECT_TRUE(s.limitBtn->selected());
    // A tap on the drawn caption reaches its box, and only that box.
    tap(*s.blanksText);
    EXPECT_TRUE(s.blanksBtn->selected());
    EXPECT_TRUE(s.limitBtn->selected());
    // Between the two cards nothing is ticked, though a box's own hidden caption reaches there.
    const pv::Rect limitCard = onStage(*s.purchText), blanksCard = onStage(*s.blanksText);
    // Aims midway between the two cards: with one ending at x 300 and the other starting at 340,
    // the tap lands at 320. Both boxes are already ticked, so a tap that reached either would
    // untick it.
    tapAt({(limitCard.right() + blanksCard.x) / 2, limitCard.y + limitCard.height / 2});
    EXPECT_TRUE(s.limitBtn->selected());
    EXPECT_TRUE(s.blanksBtn->selected());
    tap(*s.saveBtn);
    EXPECT_TRUE(host->fields.blanksIncluded);
    EXPECT_TRUE(host->fields.hidePurchaseLimit);

    advancedSearchOptions& again = open();
    EXPECT_TRUE(again.limitBtn->selected());
    EXPECT_TRUE(again.blanksBtn->selected());
}

TEST_F(Filters, ATapOnATilesLabelOpensItsPicker) {
    load();
    advancedSearchOptions& s = open();
    for (ammoFilter f : allFilters) {
        SCOPED_TRACE(int(f));
        // The label lies over the picker button.
        tap(*s.tileText(f));
        w.advance(100);
        ASSERT_NE(s.picker(f)->window(), nullptr);
        // Each window is cancelled and given time to go before the next tile is tapped, so the
        // windows do not overlap.
        tap(*s.picker(f)->window()->cancelBtn());
        w.advance(500);
    }
}

// Filter tips

struct TipCase {
    const char* name;
    // Picks the help button to tap on the screen the test has open.
    pv::DisplayObject* advancedSearchOptions::*help;
    int slide;
    const char* nextBtn; // hidden, OK in its place; null: slide 5 whole
    const char* caption;
    const char* text;
    pv::Timer newFeaturesDemo::*cycle; // started by the tip; null: none
    // OK's x is compared with the hidden next button's in every case that has one; its y is
    // compared only where this is set.
    bool okTakesY;
};

void PrintTo(const TipCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterTip : public Filters, public ::testing::WithParamInterface<TipCase> {};

// The tips reuse the new features tour: one slide is shown by itself, and the OK button that
// closes it belongs to slide 5. For slides 1 to 3 the test therefore expects slide 5 to be visible
// too, with everything on it hidden except OK.
TEST_P(FilterTip, ShowsOneSlideUnderFilterTipWithOkInPlaceOfNext) {
    const TipCase& c = GetParam();
    load();
    advancedSearchOptions& s = open();
    tap(*(s.*c.help));
    newFeaturesDemo* demo = s.myDemo.get();
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(s.topmost(), demo);
    EXPECT_EQ(demo->y(), -200);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(demo->slide(n)->findAs<pv::TextField>("heading" + std::to_string(n))->text(), "Filter Tip");
        // For the casing tip slides 1 and 5 are visible; for the lot tip, which has no next button
        // to replace, only slide 5 is.
        EXPECT_EQ(demo->slide(n)->visible(), n == c.slide || (c.nextBtn && n == 5));
    }
    pv::Clip& shownSlide = *demo->slide(c.slide);
    EXPECT_EQ(shownSlide.findAs<pv::TextField>(c.caption)->text(), c.text);

    pv::Clip& last = *demo->slide(5);
    pv::DisplayObject& ok = *last.find("okBtn");
    EXPECT_TRUE(ok.visible());
    if (c.nextBtn) {
        pv::DisplayObject& next = *shownSlide.find(c.nextBtn);
        EXPECT_FALSE(next.visible());
        for (const char* part : {"heading5", "subHead", "sampleBar5", "lotType"})
            EXPECT_FALSE(last.find(part)->visible()) << part;
        // The names above cover the known parts; this loop covers each direct child, so a part
        // added to slide 5 later cannot show over another tip unnoticed.
        for (int i = 0; i < last.numChildren(); ++i)
            if (last.getChildAt(i) != &ok) {
                EXPECT_FALSE(last.getChildAt(i)->visible()) << "nothing of slide 5 over the tip but OK";
            }
        // The two buttons sit on different slides, so their own x values are not comparable; stage
        // coordinates are.
        EXPECT_EQ(onStage(ok).x, onStage(next).x);
        if (c.okTakesY) {
            EXPECT_EQ(onStage(ok).y, onStage(next).y);
        }
    } else {
        for (const char* part : {"heading5", "subHead", "sampleBar5", "lotType"})
            EXPECT_TRUE(last.find(part)->visible()) << part;
    }
    // At most one of the two timers may run. A case with a null cycle equals neither member
    // pointer, so both must be stopped.
    EXPECT_EQ(demo->conditionTimer.running(), c.cycle == &newFeaturesDemo::conditionTimer);
    EXPECT_EQ(demo->shippingTimer.running(), c.cycle == &newFeaturesDemo::shippingTimer);
}

// The casing and lot tips start no timer, while condition and shipping each start their own.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTip,
    ::testing::Values(TipCase{"Casing", &advancedSearchOptions::casingHelp, 1, "nextBtn1", "casingType",
                              "Filter Results \nby Casing Type!", nullptr, false},
                      TipCase{"Condition", &advancedSearchOptions::conditionHelp, 2, "nextBtn2",
                              "conditionType", "Filter Results \nby Ammo Condition!",
                              &newFeaturesDemo::conditionTimer, false},
                      TipCase{"Shipping", &advancedSearchOptions::shippingHelp, 3, "nextBtn3", "shippingType",
                              "Filter Retailers by \nShipping Rating!", &newFeaturesDemo::shippingTimer,
                              true},
                      TipCase{"Lot", &advancedSearchOptions::lotHelp, 5, nullptr, "lotType",
                              "Filter Results by \nLot Size!", nullptr, false}),
    [](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.name); });

TEST_F(Filters, TheConditionTipCyclesItsSampleAndOkLeavesTheUnsavedChoices) {
    load();
    advancedSearchOptions& s = open();
    // An unsaved choice and an unsaved tick are made before the tip opens, so the test can tell
    // whether closing it disturbs them.
    choose(ammoFilter::lot, "250");
    tapBox(*s.blanksBtn);
    tap(*s.conditionHelp);
    newFeaturesDemo* demo = s.myDemo.get();
    ASSERT_NE(demo, nullptr);
    pv::TextField& condition = *demo->sampleText(2, "bulletType.condition");
    EXPECT_EQ(condition.text(), "REMAN");
    // Each step is 2990 + 10 = 3000: the text must not have changed just before the mark and must
    // have changed at it. The last step returns to REMAN, which shows that the cycle wraps round.
    for (const char* expected : {"NEW", "FACTORY 2ND", "REMAN"}) {
        w.advance(2990);
        EXPECT_NE(condition.text(), expected);
        w.advance(10);
        EXPECT_EQ(condition.text(), expected);
    }

    pv::Weak<newFeaturesDemo> tour = demo;
    tap(*demo->slide(5)->find("okBtn"));
    EXPECT_EQ(s.myDemo.get(), nullptr);
    // Passes if the tip is already gone or merely has no parent, because it may live on until the
    // next delivery; after that it must be gone.
    EXPECT_FALSE(tour && tour->parent() != nullptr) << "the tip is off the screen";
    w.deliver();
    EXPECT_FALSE(tour);
    EXPECT_EQ(host->newAdvSettings.get(), &s) << "the screen stays open";
    EXPECT_EQ(shown(ammoFilter::lot), "250");
    EXPECT_TRUE(s.blanksBtn->selected());
    EXPECT_EQ(host->fields.lotSize, "") << "still not saved";
    EXPECT_FALSE(host->fields.blanksIncluded);

    // Saving after the tip has closed shows that the choices made before it still reach the form.
    tap(*s.saveBtn);
    EXPECT_EQ(host->fields.lotSize, "250");
    EXPECT_TRUE(host->fields.blanksIncluded);
}

TEST_F(Filters, TheLotTipIsSlideFiveWholeAndStandsStill) {
    load();
    advancedSearchOptions& s = open();
    tap(*s.lotHelp);
    newFeaturesDemo* demo = s.myDemo.get();
    ASSERT_NE(demo, nullptr);
    pv::DisplayObject& ok = *demo->slide(5)->find("okBtn");
    // The position is copied now, so it can be compared after time has passed.
    const pv::Point okAt{ok.x(), ok.y()};
    const std::string amount = demo->sampleText(5, "shipIcon.amount")->text();
    const std::string limit = demo->sampleText(5, "minPurchase")->text();
    // Three times the 3000 at which the condition tip changes its sample, so a cycle at that pace
    // would have changed the text.
    w.advance(9000);
    EXPECT_EQ(demo->sampleText(5, "shipIcon.amount")->text(), amount);
    EXPECT_EQ(demo->sampleText(5, "minPurchase")->text(), limit);
    EXPECT_EQ(limit, "Purchase Limit: 1");
    EXPECT_EQ((pv::Point{ok.x(), ok.y()}), okAt);
    tap(ok);
    EXPECT_EQ(s.myDemo.get(), nullptr);
}

// Layouts

struct Layout : Filters {
    // Indexed by the filter's number, so this array and the ones below must list their parts in
    // the order of the ammoFilter values.
    pv::Rect tileAt(ammoFilter f) {
        pv::Clip* tiles[] = {screen().casingBtn, screen().condBtn, screen().shippingBtn, screen().lotBtn};
        return onStage(*tiles[int(f)]);
    }
    // The tile's drawn width at scale 1.
    double drawnWidth(ammoFilter f) {
        pv::Clip* tiles[] = {screen().casingBtn, screen().condBtn, screen().shippingBtn, screen().lotBtn};
        // Bounds taken in the tile's own space leave out the scale set on the tile, which
        // onStage() includes; comparing the two widths gives the scale in use.
        return tiles[int(f)]->bounds(tiles[int(f)]).width;
    }
    pv::Rect helpAt(ammoFilter f) {
        pv::DisplayObject* helps[] = {screen().casingHelp, screen().conditionHelp, screen().shippingHelp,
                                      screen().lotHelp};
        return onStage(*helps[int(f)]);
    }
    // Maps two opposite corners of the 44 by 44 box to the stage, leaving out the hidden caption
    // that bounds() might take in. tapBox() aims at the middle of the same square.
    pv::Rect boxAt(pv::CheckBox& box) {
        pv::Point a = box.localToGlobal({0, 0}), b = box.localToGlobal({44, 44});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    // Shared edges count as inside, so a part that exactly fills the stage passes.
    static bool inside(pv::Rect inner, pv::Rect outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
               inner.bottom() <= outer.bottom();
    }
    // What both layouts share: the screen covers the stage, everything is on it, and every
    // control is large enough to hit.
    void expectOnTheStage(double width, double height) {
        advancedSearchOptions& s = screen();
        const pv::Rect stage{0, 0, width, height};
        EXPECT_EQ(onStage(*s.find("bkgrnd")), stage);
        EXPECT_EQ(onStage(*s.find("topBar")).width, width);
        for (ammoFilter f : allFilters) {
            SCOPED_TRACE(int(f));
            EXPECT_TRUE(inside(tileAt(f), stage));
            EXPECT_GE(onStage(*s.picker(f)).height, 88);
            EXPECT_GE(helpAt(f).height, 88);
            EXPECT_TRUE(inside(onStage(*s.tileText(f)), tileAt(f)));
            // The help button sits in the upper part of its own tile.
            pv::Point h{helpAt(f).x + helpAt(f).width / 2, helpAt(f).y + helpAt(f).height / 2};
            EXPECT_TRUE(tileAt(f).contains(h));
            EXPECT_LT(h.y, tileAt(f).y + tileAt(f).height / 2);
        }
        for (pv::CheckBox* box : {s.limitBtn, s.blanksBtn}) {
            // The box is drawn 44 high, so it must stand at twice its size or more on the stage to
            // reach 88.
            EXPECT_GE(boxAt(*box).height, 88);
            EXPECT_GT(boxAt(*box).y, tileAt(ammoFilter::lot).bottom()) << "the boxes lie below the tiles";
        }
        EXPECT_TRUE(boxAt(*s.limitBtn).x < onStage(*s.purchText).x + 40) << "the caption beside its box";
        // The visible caption's area takes in its box, so the two together form the card.
        EXPECT_TRUE(inside(boxAt(*s.limitBtn), onStage(*s.purchText)));
        EXPECT_TRUE(inside(boxAt(*s.blanksBtn), onStage(*s.blanksText)));
        EXPECT_GE(onStage(*s.saveBtn).height, 88);
        EXPECT_TRUE(inside(onStage(*s.saveBtn), stage));
        EXPECT_EQ(onStage(*s.saveType).x, onStage(*s.saveBtn).x);
    }
    void expectPortrait() {
        expectOnTheStage(640, 960);
        pv::Rect casing = tileAt(ammoFilter::casing), cond = tileAt(ammoFilter::condition),
                 ship = tileAt(ammoFilter::shipping), lot = tileAt(ammoFilter::lot);
        EXPECT_EQ(casing.y, cond.y);
        EXPECT_LT(casing.right(), cond.x);
        EXPECT_EQ(ship.y, lot.y);
        EXPECT_EQ(ship.x, casing.x);
        EXPECT_EQ(lot.x, cond.x);
        EXPECT_GT(ship.y, casing.bottom());
        // Equal widths on the stage and in the tile's own space mean a scale of exactly 1.
        EXPECT_EQ(casing.width, drawnWidth(ammoFilter::casing)) << "at full size";
        EXPECT_GT(onStage(*screen().saveBtn).y, onStage(*screen().blanksText).bottom())
            << "save at the bottom";
    }
    void expectLandscape() {
        expectOnTheStage(960, 640);
        // Starting from 0 means the first tile must also stand clear of the stage's left edge.
        double lastRight = 0;
        for (ammoFilter f : allFilters) {
            SCOPED_TRACE(int(f));
            EXPECT_EQ(tileAt(f).y, tileAt(ammoFilter::casing).y) << "one row";
            EXPECT_GT(tileAt(f).x, lastRight) << "in the order casing, condition, shipping, lot size";
            lastRight = tileAt(f).right();
            // In landscape the tiles are shown at three quarters: one drawn 200 wide covers 150.
            EXPECT_EQ(tileAt(f).width, drawnWidth(f) * 0.75);
        }
        advancedSearchOptions& s = screen();
        const pv::Rect save = onStage(*s.saveBtn);
        for (pv::DisplayObject* caption : {s.purchText, s.blanksText}) {
            EXPECT_LT(onStage(*caption).right(), save.x)
                << "the boxes on the left, the save button on the right";
            // The left edge of each caption must lie left of 480, the middle of the stage.
            EXPECT_LT(onStage(*caption).x, 960.0 / 2);
        }
        // On a stage 640 high this keeps the lowest 100 free.
        EXPECT_LT(save.bottom(), 540) << "clear of the banner";
    }
};

TEST_F(Layout, PortraitIsATwoByTwoGridWithTheBoxesAndSaveBelow) {
    load();
    open();
    expectPortrait();
}

TEST_F(Layout, OpenedInLandscapeTheTilesStandInOneRow) {
    load(true);
    open();
    expectLandscape();
}

// The screen is opened once and stays open through both turns, so its parts have to be laid out
// again in place. The second turn ends upside down, which must give the same layout as upright
// portrait.
TEST_F(Layout, TheScreenFollowsTheTurns) {
    load();
    open();
    w.scene().rotate(pv::Orientation::RotatedRight);
    w.advance(100);
    expectLandscape();
    w.scene().rotate(pv::Orientation::UpsideDown);
    w.advance(100);
    expectPortrait();
}

TEST_F(Layout, ATipOpenedInLandscapeLiesOnTheStage) {
    load(true);
    advancedSearchOptions& s = open();
    tap(*s.shippingHelp);
    newFeaturesDemo* demo = s.myDemo.get();
    ASSERT_NE(demo, nullptr);
    // The slide's own rectangle is checked, because the tip as a whole may be placed partly off
    // the stage.
    pv::Rect slide = onStage(*demo->slide(3));
    EXPECT_GE(slide.y, 0);
    EXPECT_LE(slide.bottom(), 640);
    EXPECT_GE(slide.x, 0);
    EXPECT_LE(slide.right(), 960);
    // The tip shows slide 3, yet its OK button is still the one on slide 5, so that is where the
    // tap goes.
    tap(*demo->slide(5)->find("okBtn"));
    EXPECT_EQ(s.myDemo.get(), nullptr);
}

} // namespace
