/*
 * Exercises the window for words to include and exclude, and the bar that shows them. A
 * keywordsOpener keeps the words between openings: it opens the window filled with them, and on
 * closing takes the fields' text back, rewrites the bar's summary and triangle and calls onDone.
 * The limit on blanks is applied when a key is released, not when the text changes, so the tests
 * choose with care when a release happens. Each test calls load() before it opens the window.
 */
#include "AppWorld.h"

#include "app/search/form/keywordsOpener.h"
#include "app/search/form/keywordsWindow.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

using app::keywordsOpener;
using app::keywordsWindow;
using scene::AppWorld;

namespace {

constexpr int enterKey = 13;
constexpr int blankKey = 32;
// Stands for any character but the blank: typeInto() sends it whichever letter was typed, since
// the tests need the release and not the exact key.
constexpr int letterKey = 65;

// The app loaded, with a form-like layer where the home screen puts its product-line screens,
// holding a keywords bar; the layer's parent is the window's host, as for the ammunition forms.
struct Keywords : ::testing::Test {
    AppWorld w;
    // Plain pointers to clips that the display tree owns once load() has added them; both are null
    // before that.
    pv::Clip* form = nullptr;
    pv::Clip* bar = nullptr;
    // Declared after the app, so it is destroyed before it.
    keywordsOpener opener;
    // Counts the calls of onDone, which shows that a window closed exactly once.
    int dones = 0;

    void load(bool landscape = false) {
        if (landscape)
            w.rt().setOrientation(pv::Orientation::RotatedLeft);
        w.start();
        w.answerCatalogue();
        ASSERT_TRUE(w.advanceUntilLoaded());
        auto layer = pv::Owned<pv::Clip>(new pv::Clip(w.rt()));
        layer->setName("form");
        // Where the home screen puts a chooser, with the form at its origin.
        auto chooser = pv::Owned<pv::Clip>(new pv::Clip(w.rt()));
        chooser->setName("chooser");
        chooser->setPosition(3, 216);
        // addChild() takes over the clip and returns a plain pointer to it, so the chain puts the
        // layer into the chooser and leaves form pointing at the layer.
        form = home().addChild(std::move(chooser))->addChild(std::move(layer));
        // Built from the app's own drawing, because summary() and triangle() read its
        // "searchTerms" and "triangle" children.
        auto drawn = w.rt().createAs<pv::Clip>("keywordsBar");
        drawn->setName("keywords");
        drawn->setPosition(37, 420);
        bar = form->addChild(std::move(drawn));
        opener.onDone = [this] { ++dones; };
    }
    app::startScreen& home() { return *w.app().displayStartScreen.get(); }
    // The host is the form's parent, the chooser, which is why the tap paths below run through
    // "chooser.keywordsWindow".
    void open(double shift = 0) { opener.open(*form->parent(), *bar, shift); }
    // Only for use while the window is open: the opener's pointer is null once it has closed.
    keywordsWindow& window() { return *opener.window(); }
    pv::TextField& include() { return *window().includeWords; }
    pv::TextField& exclude() { return *window().excludeWords; }
    std::string summary() { return bar->findAs<pv::TextField>("searchTerms")->text(); }
    // Frame 1 means that there are no words, frame 2 that at least one field has some.
    int triangle() { return bar->findAs<pv::Clip>("triangle")->currentFrame(); }

    // Types into a field as a person does: the characters, then the key's release.
    void typeInto(pv::TextField& field, const std::string& text) {
        // Focus is set on every call, because a cut at the limit takes it away from the field.
        w.rt().stage().setFocus(&field);
        for (char c : text) {
            w.scene().type(std::string(1, c));
            w.scene().keyUp(c == ' ' ? blankKey : letterKey);
        }
    }
    bool warningShown() { return window().maxWarning->visible(); }
};

} // namespace

TEST(KeywordSummary, BothOneOrNeither) {
    const struct {
        const char* include;
        const char* exclude;
        const char* summary;
    } cases[] = {
        {"fmj", "steel", "Include: fmj  |  Exclude: steel"},
        {"fmj case", "", "Include: fmj case"},
        {"", "steel", "Exclude: steel"},
        {"", "", ""},
        {"   ", "", "Include:    "}, // blanks only still count as words
        {" a ", "b&c", "Include:  a   |  Exclude: b&c"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.include) + "|" + c.exclude);
        // The words go in exactly as typed: three blanks after "Include: " end in four, and "&"
        // isn't escaped. The separator appears only when both sides have words.
        EXPECT_EQ(keywordsOpener::summary(c.include, c.exclude), c.summary);
    }
}

TEST_F(Keywords, OpensFilledFadesInAndDoneTakesTheWordsAsTyped) {
    load();
    opener.includeWords = "hollow point";
    open();
    ASSERT_NE(opener.window(), nullptr);
    EXPECT_EQ(window().parent(), form->parent());
    // The window starts out transparent. For a quintic ease-out lasting 1000 ms, half time gives 1
    // - 0.5^5, about 0.97, hence the check above 0.9 after 500 ms and the full value after 1100.
    EXPECT_EQ(window().alpha(), 0);
    EXPECT_EQ(include().text(), "hollow point");
    EXPECT_EQ(exclude().text(), "");
    EXPECT_FALSE(warningShown());
    w.advance(500);
    EXPECT_GT(window().alpha(), 0.9) << "the quintic ease is nearly there at half time";
    w.advance(600);
    EXPECT_EQ(window().alpha(), 1);

    typeInto(exclude(), " steel ");
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.chooser.keywordsWindow.doneBtn"));
    // The opener lets go of the window within the tap itself, with no deliver() in between.
    EXPECT_EQ(opener.window(), nullptr);
    EXPECT_EQ(opener.includeWords, "hollow point");
    EXPECT_EQ(opener.excludeWords, " steel ") << "never trimmed";
    // Two blanks follow "Exclude:", one from the label and one from the typed " steel ".
    EXPECT_EQ(summary(), "Include: hollow point  |  Exclude:  steel ");
    EXPECT_EQ(triangle(), 2);
    EXPECT_EQ(dones, 1);

    // Reopened, it shows the words taken last time; closed unchanged, it keeps them.
    open();
    EXPECT_EQ(include().text(), "hollow point");
    EXPECT_EQ(exclude().text(), " steel ");
    w.scene().tap("Pluvenar.startScreen.chooser.keywordsWindow.doneBtn");
    EXPECT_EQ(opener.excludeWords, " steel ");
    EXPECT_EQ(dones, 2);
}

TEST_F(Keywords, TheTenthBlankIsCutAtItsReleaseWithTheWarningForFiveSeconds) {
    load();
    open();
    typeInto(include(), "a b c d e f g h i j");
    // Ten letters with nine blanks between them are still allowed; the tenth blank reaches the
    // limit.
    ASSERT_EQ(keywordsWindow::blanks(include().text()), 9u);
    EXPECT_FALSE(warningShown());
    typeInto(include(), " ");
    EXPECT_EQ(include().text(), "a b c d e f g h i j") << "the tenth blank is gone";
    EXPECT_NE(w.rt().stage().focus(), &include()) << "the keyboard closes";
    EXPECT_TRUE(warningShown());
    // 4900 ms is just short of the five seconds, and the next 150 ms go just past them.
    w.advance(4900);
    EXPECT_TRUE(warningShown());
    w.advance(150);
    EXPECT_FALSE(warningShown());
}

TEST_F(Keywords, APastedFieldLosesOneCharacterPerReleaseAndTheWarningIsNotExtended) {
    load();
    open();
    // setText() brings no key release, so the text stays over the limit until the keyUp() below.
    // That one release takes off only the final "3".
    include().setText("1 2 3 4 5 6 7 8 9 10 11 12 13"); // 12 blanks, as pasted
    w.rt().stage().setFocus(&include());
    w.scene().keyUp(letterKey);
    EXPECT_EQ(include().text(), "1 2 3 4 5 6 7 8 9 10 11 12 1");
    EXPECT_TRUE(warningShown());
    w.advance(3000);
    // The cut took the focus away, so it is set again before each further release.
    w.rt().stage().setFocus(&include());
    w.scene().keyUp(letterKey); // cuts "1", a later hit within the period
    w.rt().stage().setFocus(&include());
    w.scene().keyUp(letterKey); // cuts the blank: 11 left
    EXPECT_EQ(include().text(), "1 2 3 4 5 6 7 8 9 10 11 12");
    // 3000 + 2100 = 5100 ms since the warning first showed. Had the later cuts restarted the
    // period, it would still be visible here.
    w.advance(2100);
    EXPECT_FALSE(warningShown()) << "hidden 5000 ms after it was first shown";
    // Six releases take off "2", "1", a blank, "1", "1" and a blank, which leaves "10" at the end
    // and nine blanks.
    for (int i = 0; i < 6; ++i) {
        w.rt().stage().setFocus(&include());
        w.scene().keyUp(letterKey);
    }
    EXPECT_EQ(keywordsWindow::blanks(include().text()), 9u);
    EXPECT_EQ(include().text(), "1 2 3 4 5 6 7 8 9 10");
    EXPECT_TRUE(warningShown()) << "shown again once it had hidden";
    w.rt().stage().setFocus(&include());
    w.scene().keyUp(letterKey);
    EXPECT_EQ(include().text(), "1 2 3 4 5 6 7 8 9 10") << "under the limit nothing is cut";
}

TEST_F(Keywords, BothFieldsAtTheLimitLoseTheirLastCharacterAtOneRelease) {
    load();
    open();
    // Eleven letters make ten blanks in each field. Only the exclude field gets the release, yet
    // both are checked and each loses its last letter.
    include().setText("a b c d e f g h i j k");
    exclude().setText("n o p q r s t u v w x");
    w.rt().stage().setFocus(&exclude());
    w.scene().keyUp(letterKey);
    EXPECT_EQ(include().text(), "a b c d e f g h i j ");
    EXPECT_EQ(exclude().text(), "n o p q r s t u v w ");
    EXPECT_TRUE(warningShown());
}

TEST_F(Keywords, EnterOverTheLimitCutsFirstThenCloses) {
    load();
    open();
    include().setText("a b c d e f g h i j k");
    w.rt().stage().setFocus(&include());
    w.scene().keyUp(enterKey);
    EXPECT_EQ(opener.window(), nullptr);
    // One release cuts one character, even when it closes the window: the words taken end in a
    // blank and still hold ten of them.
    EXPECT_EQ(opener.includeWords, "a b c d e f g h i j ");
    EXPECT_EQ(w.rt().stage().focus(), nullptr);
    EXPECT_EQ(dones, 1);
}

TEST_F(Keywords, EnterWithNothingTypedClosesWithEmptyWords) {
    load();
    opener.includeWords = "old";
    open();
    include().setText("");
    w.rt().stage().setFocus(&include());
    w.scene().keyUp(enterKey);
    // An emptied field replaces the old words; it doesn't mean that they are kept.
    EXPECT_EQ(opener.includeWords, "");
    EXPECT_EQ(summary(), "");
    EXPECT_EQ(triangle(), 1);
}

TEST_F(Keywords, TheBackKeyEmptiesBothAndClosesOnce) {
    load();
    opener.includeWords = "fmj";
    opener.excludeWords = "steel";
    open();
    typeInto(include(), " case");
    w.scene().keyUp(pv::KeyCode::Back);
    EXPECT_EQ(opener.window(), nullptr);
    // Back throws away the words from before the opening as well as the text just typed, and still
    // calls onDone.
    EXPECT_EQ(opener.includeWords, "");
    EXPECT_EQ(opener.excludeWords, "");
    EXPECT_EQ(summary(), "");
    EXPECT_EQ(triangle(), 1);
    EXPECT_EQ(dones, 1);
    // The window is given time to go away fully before the second press, which must not reach it.
    w.deliver();
    w.scene().keyUp(pv::KeyCode::Back);
    EXPECT_EQ(dones, 1) << "a closed window hears the key no more";
}

TEST_F(Keywords, BlanksOnlyWordsCountAsWords) {
    load();
    open();
    typeInto(exclude(), "   ");
    w.scene().tap("Pluvenar.startScreen.chooser.keywordsWindow.doneBtn");
    EXPECT_EQ(summary(), "Exclude:    ");
    EXPECT_EQ(triangle(), 2);
}

TEST_F(Keywords, ABackgroundTapClosesTheKeyboardAndKeepsTheWindow) {
    load();
    open();
    typeInto(include(), "fmj");
    ASSERT_EQ(w.rt().stage().focus(), &include());
    // A point near the stage's corner, away from the fields and the button. It takes the focus
    // from the field but neither closes the window nor changes its text.
    w.scene().tap(5.0, 5.0);
    EXPECT_NE(w.rt().stage().focus(), &include());
    ASSERT_NE(opener.window(), nullptr);
    EXPECT_EQ(include().text(), "fmj");
}

TEST_F(Keywords, APastedTextWithManyBlanksIsCutAtTheNextRelease) {
    load();
    open();
    w.backend.setClipboardText("1 2 3 4 5 6 7 8 9 10 11 12 13"); // 12 blanks
    ASSERT_TRUE(w.scene().tap("Pluvenar.startScreen.chooser.keywordsWindow.includeGroup.includeWords"));
    ASSERT_EQ(w.rt().stage().focus(), &include());
    // Control+V: the paste at the key's press, the limit step at its release.
    w.scene().keyDown(pv::KeyCode::V, pv::KeyMod::Control);
    EXPECT_EQ(include().text(), "1 2 3 4 5 6 7 8 9 10 11 12 13") << "pasted whole";
    EXPECT_FALSE(warningShown());
    // Until this release the pasted text stands whole with twelve blanks and no warning; the
    // release then cuts one character, like any other key's.
    w.scene().keyUp(pv::KeyCode::V, pv::KeyMod::Control);
    EXPECT_EQ(include().text(), "1 2 3 4 5 6 7 8 9 10 11 12 1");
    EXPECT_TRUE(warningShown());
    EXPECT_NE(w.rt().stage().focus(), &include()) << "the keyboard closes";
    EXPECT_FALSE(w.backend.keyboardShown());
}

TEST_F(Keywords, EveryCommitOfTheSoftKeyboardIsFollowedByARelease) {
    load();
    open();
    w.rt().stage().setFocus(&include());
    // Ten commits, nine of them starting with a blank, so the text ends exactly at the highest
    // count allowed.
    for (const char* word : {"a", " b", " c", " d", " e", " f", " g", " h", " i", " j"})
        w.scene().commit(word);
    EXPECT_EQ(include().text(), "a b c d e f g h i j");
    EXPECT_FALSE(warningShown());
    // The tenth blank, composed first: nothing is counted until it is committed.
    w.scene().compose(" ");
    // shownText() includes the text still being composed, while text() holds only what has been
    // committed, and the limit looks at the latter.
    EXPECT_EQ(include().shownText(), "a b c d e f g h i j ");
    EXPECT_FALSE(warningShown());
    w.scene().commit(" ");
    EXPECT_EQ(include().text(), "a b c d e f g h i j") << "cut at the release the commit brought";
    EXPECT_TRUE(warningShown());
}

TEST_F(Keywords, TheSoftKeyboardsEnterClosesTheWindowWithTheWords) {
    load();
    open();
    w.rt().stage().setFocus(&exclude());
    w.scene().commit("steel");
    // A committed line break acts as Enter: it closes the window and isn't added to the text.
    w.scene().commit("\n");
    EXPECT_EQ(opener.window(), nullptr);
    EXPECT_EQ(opener.excludeWords, "steel") << "no line break in the words";
    EXPECT_EQ(summary(), "Exclude: steel");
}

TEST_F(Keywords, AWordIsEditedInTheMiddleAndALongLineScrolls) {
    load();
    opener.includeWords = "hollow point";
    open();
    w.advance(1100);
    // Position 6 in "hollow point" is the gap between the "w" and the blank.
    pv::Point at = w.scene().caretPoint(include(), 6);
    w.scene().tap(at.x, at.y);
    ASSERT_EQ(include().caret(), 6u) << "before the blank";
    // Selects the blank, so the "-" typed next replaces it. The caret then stands before the "p",
    // which is replaced by "P" in the same way.
    w.scene().key(pv::KeyCode::Right, pv::KeyMod::Shift);
    typeInto(include(), "-");
    w.scene().key(pv::KeyCode::Right, pv::KeyMod::Shift);
    typeInto(include(), "P");
    EXPECT_EQ(include().text(), "hollow-Point");
    EXPECT_EQ(include().scrollX(), 0);
    w.scene().key(pv::KeyCode::End);
    // Adds six blanks, below the limit, so nothing is cut from the long line.
    typeInto(include(), " bonded jacketed soft point magnum loads");
    EXPECT_GT(include().scrollX(), 0) << "one line scrolls sideways";
    const pv::Rect caret = include().caretRect();
    // The caret's rectangle is measured against the field's box: after scrolling, the end of the
    // text has to be inside it.
    EXPECT_GE(caret.x, 0);
    EXPECT_LE(caret.right(), include().boxWidth());
    EXPECT_EQ(include().numLines(), 1);
    w.scene().tap("Pluvenar.startScreen.chooser.keywordsWindow.doneBtn");
    EXPECT_EQ(opener.includeWords, "hollow-Point bonded jacketed soft point magnum loads");
}

TEST_F(Keywords, AQuickSearchFormsWindowStands217Lower) {
    load();
    open();
    const double drawn = window().y();
    w.scene().tap("Pluvenar.startScreen.chooser.keywordsWindow.doneBtn");
    // The window is closed and opened afresh, because the shift is given at opening. It moves the
    // window down by 217 from where the plain opening put it.
    open(keywordsOpener::quickSearchShift);
    EXPECT_EQ(window().y(), drawn + 217);
}

TEST_F(Keywords, TurnsSwitchBetweenTheDrawnAndTheLandscapeArrangement) {
    load();
    open();
    // The fourteen numbers of the upright arrangement, read before the first turn so that they can
    // be compared after the turn back.
    const auto drawn = window().sizeArray;
    EXPECT_EQ(window().includeGroup->x(), drawn[0]);
    w.rt().setOrientation(pv::Orientation::RotatedRight);
    EXPECT_NE(window().includeGroup->x(), drawn[0]);
    EXPECT_LT(window().includeGroup->x(), window().excludeGroup->x()) << "side by side";
    EXPECT_EQ(window().includeGroup->y(), window().excludeGroup->y());
    w.rt().setOrientation(pv::Orientation::Default);
    // Must follow the order of sizeArray: x, y, width and height of both groups, then x and y of
    // the title, the warning and the button, 4 + 4 + 2 + 2 + 2 = 14.
    const double now[] = {window().includeGroup->x(),     window().includeGroup->y(),
                          window().includeGroup->width(), window().includeGroup->height(),
                          window().excludeGroup->x(),     window().excludeGroup->y(),
                          window().excludeGroup->width(), window().excludeGroup->height(),
                          window().titleText->x(),        window().titleText->y(),
                          window().maxWarning->x(),       window().maxWarning->y(),
                          window().doneBtn->x(),          window().doneBtn->y()};
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(now[i], drawn[i]) << i;
}

TEST_F(Keywords, OpenedInLandscapeItIsLaidOutAtOnceAndCoversTheStage) {
    load(true);
    open();
    EXPECT_LT(window().includeGroup->x(), window().excludeGroup->x());
    // Measured in stage coordinates, because the window sits in a chooser placed at (3, 216). The
    // background has to reach past that offset to cover all of the 960 by 640 stage.
    pv::Rect cover = window().bakgrnd->bounds(&w.rt().stage());
    EXPECT_LE(cover.x, 0);
    EXPECT_LE(cover.y, 0);
    EXPECT_GE(cover.x + cover.width, 960);
    EXPECT_GE(cover.y + cover.height, 640);
}
