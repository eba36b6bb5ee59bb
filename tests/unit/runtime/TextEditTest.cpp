// The caret rules on a laid-out text, and an input field edited through the runtime's entry
// points, on the fake backend: 10 units a character, lines 20 units high.
#include "FakeBackend.h"

#include "platform/display/TextField.h"
#include "platform/display/TextGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pv;
using pv::testing::World;

namespace {

// Keeps only the offsets, one list for each line, so that a case can be compared and printed as
// plain numbers. Offsets count bytes, not characters.
std::vector<std::vector<std::size_t>> offsetsOf(const TextGeometry& g) {
    std::vector<std::vector<std::size_t>> out;
    for (const TextLine& line : g.lines) {
        out.emplace_back();
        for (const CaretStop& s : line.stops)
            out.back().push_back(s.offset);
    }
    return out;
}

TEST(FixedAdvanceGeometry, LinesAndStops) {
    using Lines = std::vector<std::vector<std::size_t>>;
    // With 10 units a character, a width of 30 holds three. The last case has characters of 2, 3
    // and 4 bytes, which puts its stops at 0, 2, 5 and 9 and none inside a character. An empty
    // text, or one that ends in a break, still gets a line with one stop, so a caret has a place
    // to stand.
    const struct {
        const char* name;
        std::string text;
        double width;
        bool wrap, multiline;
        Lines lines;
    } cases[] = {
        {"one line", "abc", 0, false, false, {{0, 1, 2, 3}}},
        {"empty", "", 100, true, true, {{0}}},
        // A wrapped line has no stop after its blank: that place starts the next line.
        {"wraps at a blank", "ab cd", 30, true, false, {{0, 1, 2}, {3, 4, 5}}},
        {"a word wider than the box breaks inside",
         "abcdefg",
         30,
         true,
         false,
         {{0, 1, 2}, {3, 4, 5}, {6, 7}}},
        {"blanks hang at the end of a line", "ab   cd", 30, true, false, {{0, 1, 2, 3, 4}, {5, 6, 7}}},
        {"line breaks", "ab\ncd", 0, false, true, {{0, 1, 2}, {3, 4, 5}}},
        {"CR LF is one break", "a\r\nb", 0, false, true, {{0, 1}, {3, 4}}},
        {"a break ending the text leaves an empty line", "ab\n", 0, false, true, {{0, 1, 2}, {3}}},
        {"one line shows a break as a character", "a\nb", 0, false, false, {{0, 1, 2, 3}}},
        {"stops at character boundaries",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         0,
         false,
         false,
         {{0, 2, 5, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextGeometry g =
            fixedAdvanceGeometry(c.text, TextAlign::Left, c.width, c.wrap, c.multiline, 10, 20, 4);
        EXPECT_EQ(offsetsOf(g), c.lines);
        for (std::size_t l = 0; l < g.lines.size(); ++l) {
            // Lines are 24 apart: the height of 20 plus the 4 passed as the last argument.
            EXPECT_EQ(g.lines[l].top, 24.0 * double(l)) << "line " << l;
            EXPECT_EQ(g.lines[l].stops.front().x, 0);
        }
    }
}

TEST(FixedAdvanceGeometry, AlignmentMovesTheStops) {
    const struct {
        TextAlign align;
        double firstX;
    } cases[] = {{TextAlign::Left, 0}, {TextAlign::Center, 40}, {TextAlign::Right, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.align));
        // Without its blank the text is 20 wide, which leaves 80 of the 100: centring starts it at
        // 40, right alignment at 80. endX does count the blank, so at the right it is 110, past
        // the box.
        TextGeometry g = fixedAdvanceGeometry("ab ", c.align, 100, false, false, 10, 20, 0);
        EXPECT_EQ(g.lines[0].stops.front().x, c.firstX) << "trailing blanks do not count";
        EXPECT_EQ(g.lines[0].endX, c.firstX + 30);
    }
}

// "ab cd ef" wrapped at three characters: lines [0 1 2] [3 4 5] [6 7 8], 20 units high.
TextGeometry threeLines() {
    return fixedAdvanceGeometry("ab cd ef", TextAlign::Left, 30, true, false, 10, 20, 0);
}

TEST(CaretRules, OffsetAtAPoint) {
    // The line is chosen by y and the stop by x. At y = 5, x = 14 is nearer to the stop at 10 and
    // x = 16 to the one at 20. A line owns its top edge, so y = 39 is still the second line and y
    // = 40 the third.
    const struct {
        Point p;
        std::size_t offset;
    } cases[] = {
        {{0, 5}, 0},     {{14, 5}, 1},   {{16, 5}, 2}, {{300, 5}, 2}, // nearest stop, end of the line
        {{-50, 25}, 3},  {{22, 39}, 5},  {{0, 40}, 6}, {{30, 59}, 8},
        {{12, -100}, 1}, {{12, 500}, 7}, // above the first line, below the last
    };
    const TextGeometry g = threeLines();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(caret::offsetAt(g, c.p), c.offset);
    }
}

TEST(CaretRules, StepsAndLineEnds) {
    const TextGeometry g = threeLines();
    EXPECT_EQ(caret::next(g, 2), 3u) << "from before the blank to the next line's start";
    EXPECT_EQ(caret::previous(g, 3), 2u);
    EXPECT_EQ(caret::next(g, 8), 8u);
    EXPECT_EQ(caret::previous(g, 0), 0u);
    // Offset 5 stands before the second line's blank and 6 after it. Since the place after the
    // blank belongs to the next line, each offset has just one line.
    EXPECT_EQ(caret::lineOf(g, 5), 1u);
    EXPECT_EQ(caret::lineOf(g, 6), 2u);
    EXPECT_EQ(caret::lineStart(g, 1), 3u);
    EXPECT_EQ(caret::lineEnd(g, 1), 5u);
    EXPECT_EQ(caret::stopOf(g, 4).x, 10);
    // x = 14 on the third line is nearest to its stop at 10, one character after the line's start
    // at 6.
    EXPECT_EQ(caret::offsetOnLine(g, 2, 14), 7u);
}

// An input field on the stage, 100 by 20 (ten characters, one line).
struct Field : ::testing::Test {
    // Comes first, so that it outlives the handles. The stage owns the field, and the pointer
    // below only refers to it.
    World w;
    TextField* field = nullptr;
    // What bubbles up to the stage: the event's type, and for keys the code after it, as in "keyUp
    // 88".
    std::vector<std::string> heard;
    std::vector<Handle> handles;

    void SetUp() override {
        field = w.rt.stage().addChild(Owned<TextField>(new TextField(w.rt)));
        field->setInput(true);
        field->setWidth(100);
        field->setHeight(20);
        // Away from the origin, so pointer positions have to be converted. The tests write them as
        // 50 + x and 110, the middle of the line.
        field->setPosition(50, 100);
        for (auto type : {EventType::Change, EventType::KeyUp, EventType::KeyDown})
            handles.push_back(w.rt.stage().addEventListener(type, [this](Event& e) {
                std::string what = e.type();
                // A change event carries no key code, so the cast tells the two kinds apart.
                if (auto* k = dynamic_cast<KeyEvent*>(&e))
                    what += " " + std::to_string(k->keyCode);
                heard.push_back(what);
            }));
    }
    void focus() { w.rt.stage().setFocus(field); }
    // A whole keystroke. The edit comes with the press; the release is sent so that listeners see
    // both.
    void key(int code, unsigned mods = 0) {
        w.rt.keyDown(code, mods);
        w.rt.keyUp(code, mods);
    }
};

TEST_F(Field, KeysEditAtTheCaret) {
    struct Step {
        int key = 0; // 0: type `typed`
        unsigned mods = 0;
        const char* typed = "";
    };
    const struct {
        const char* name;
        std::string text;
        // Byte offsets. The anchor stays where a selection began and the caret is the end that
        // moves, so the caret may lie before the anchor, as in 3, 1.
        std::size_t anchor, caret;
        std::vector<Step> steps;
        std::string after;
        std::size_t anchorAfter, caretAfter;
    } cases[] = {
        {"typing in the middle", "9mm Luger", 3, 3, {{0, 0, " FMJ"}}, "9mm FMJ Luger", 7, 7},
        {"left, then typing", "abc", 3, 3, {{KeyCode::Left}, {0, 0, "X"}}, "abXc", 3, 3},
        {"right stops at the end", "abc", 2, 2, {{KeyCode::Right}, {KeyCode::Right}}, "abc", 3, 3},
        {"shift and arrows select",
         "abcd",
         3,
         3,
         {{KeyCode::Left, KeyMod::Shift}, {KeyCode::Left, KeyMod::Shift}},
         "abcd",
         3,
         1},
        {"left puts the caret at a selection's start", "abcd", 1, 3, {{KeyCode::Left}}, "abcd", 1, 1},
        {"right puts it at a selection's end", "abcd", 3, 1, {{KeyCode::Right}}, "abcd", 3, 3},
        {"typing replaces the selection", "hollow point", 7, 12, {{0, 0, "nose"}}, "hollow nose", 11, 11},
        {"home and end",
         "abc",
         1,
         1,
         {{KeyCode::Home}, {0, 0, "<"}, {KeyCode::End}, {0, 0, ">"}},
         "<abc>",
         5,
         5},
        {"shift and end select to the end", "abc", 1, 1, {{KeyCode::End, KeyMod::Shift}}, "abc", 1, 3},
        {"backspace before the caret", "abc", 2, 2, {{KeyCode::Backspace}}, "ac", 1, 1},
        {"backspace at the start", "abc", 0, 0, {{KeyCode::Backspace}}, "abc", 0, 0},
        {"backspace takes a whole character", "a\xC3\xA9", 3, 3, {{KeyCode::Backspace}}, "a", 1, 1},
        {"delete after the caret", "abc", 1, 1, {{KeyCode::Delete}}, "ac", 1, 1},
        {"delete at the end", "abc", 3, 3, {{KeyCode::Delete}}, "abc", 3, 3},
        {"delete takes the selection", "abcd", 1, 3, {{KeyCode::Delete}}, "ad", 1, 1},
        {"control A then typing replaces all",
         "steel case",
         2,
         2,
         {{KeyCode::A, KeyMod::Control}, {0, 0, "brass"}},
         "brass",
         5,
         5},
        {"cut and paste move words",
         "fmj case",
         0,
         4,
         {{KeyCode::X, KeyMod::Control}, {KeyCode::End}, {0, 0, " "}, {KeyCode::V, KeyMod::Control}},
         "case fmj ",
         9,
         9},
        {"enter inserts nothing", "ab", 1, 1, {{KeyCode::Enter}, {0, 0, "\n"}, {0, 0, "\r\n"}}, "ab", 1, 1},
        {"a letter key alone types nothing", "ab", 2, 2, {{KeyCode::A}}, "ab", 2, 2},
    };
    focus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One field serves all the cases, so the text and both ends of the selection are set again
        // each time.
        field->setText(c.text);
        field->setSelection(c.anchor, c.caret);
        for (const Step& s : c.steps) {
            if (s.key)
                key(s.key, s.mods);
            else
                w.rt.typeText(s.typed);
        }
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->anchor(), c.anchorAfter);
        EXPECT_EQ(field->caret(), c.caretAfter);
    }
}

TEST_F(Field, UpAndDownKeepTheirColumnAcrossLines) {
    field->setWordWrap(true);
    field->setMultiline(true);
    field->setWidth(50);
    field->setHeight(100);
    field->setText("abcd ab abcd"); // lines "abcd " [0..4), "ab " [5..7), "abcd" [8..12]
    focus();
    // The column is remembered as 30 units. The middle line ends at 20, so the caret stops at 5 +
    // 2 = 7, but the 30 is kept, and the next line gives 8 + 3 = 11.
    field->setCaret(3);
    key(KeyCode::Down);
    EXPECT_EQ(field->caret(), 7u) << "as near as the shorter line allows";
    key(KeyCode::Down);
    EXPECT_EQ(field->caret(), 11u) << "back in the first line's column";
    key(KeyCode::Down);
    EXPECT_EQ(field->caret(), 12u) << "down on the last line goes to the end";
    // Shift leaves the anchor at 12 while the caret goes up to the nearest stop of the shorter
    // line.
    key(KeyCode::Up, KeyMod::Shift);
    EXPECT_EQ(field->anchor(), 12u);
    EXPECT_EQ(field->caret(), 7u);
    key(KeyCode::Home);
    EXPECT_EQ(field->caret(), 5u) << "home goes to the line's start";
    key(KeyCode::Up);
    key(KeyCode::Up);
    EXPECT_EQ(field->caret(), 0u) << "up on the first line goes to the start";
}

TEST_F(Field, ChangeIsHeardForEditsOnly) {
    focus();
    // Text set by code is not an edit, so the stage hears nothing of it, and moving the caret is
    // no change either.
    field->setText("abc");
    key(KeyCode::Left);
    EXPECT_EQ(heard, (std::vector<std::string>{"keyDown 16777234", "keyUp 16777234"})) << "no change";
    heard.clear();
    key(KeyCode::Backspace);
    // The change falls between press and release, so a listener for the release finds the new
    // text.
    EXPECT_EQ(heard, (std::vector<std::string>{"keyDown 16777219", "change", "keyUp 16777219"}));
    heard.clear();
    w.rt.typeText("x");
    EXPECT_EQ(heard, (std::vector<std::string>{"change"}));

    // A listener that prevents the key keeps it from editing.
    Handle stop = field->addEventListener(EventType::KeyDown, [](Event& e) { e.preventDefault(); });
    // The text was "abc"; Left and Backspace took the b and typing put an x there. The prevented
    // key leaves that "axc" alone.
    key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "axc");
}

TEST_F(Field, ACommitIsFollowedByAKeyReleaseAndALineBreakIsEnter) {
    focus();
    field->setText("ab");
    field->setCaret(1);
    // The cases build on each other: text and caret carry over from one commit to the next. The
    // release for x has 88, the code of the capital letter, and the two-byte character gives one
    // release, not two. In this one-line field a break becomes an Enter keystroke and adds no
    // text; an empty commit with nothing selected is silent.
    const struct {
        const char* commit;
        std::string text;
        std::vector<std::string> heard;
    } cases[] = {
        {"x", "axb", {"change", "keyUp 88"}},
        {"\xC3\xA9",
         "ax\xC3\xA9"
         "b",
         {"change", "keyUp 233"}},
        {" ", "ax\xC3\xA9 b", {"change", "keyUp 32"}},
        {"\n", "ax\xC3\xA9 b", {"keyDown 13", "keyUp 13"}},
        {"", "ax\xC3\xA9 b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commit);
        heard.clear();
        w.rt.commitText(c.commit);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(heard, c.heard);
    }
    // A commit that only deletes (the input method's replacement) is a release of Backspace.
    heard.clear();
    // Selects "ax", so that the empty commit has something to delete.
    field->setSelection(0, 2);
    w.rt.commitText("");
    EXPECT_EQ(field->text(), "\xC3\xA9 b");
    EXPECT_EQ(heard, (std::vector<std::string>{"change", "keyUp 16777219"}));
}

TEST_F(Field, ACompositionShowsAtTheCaretUntilCommitted) {
    focus();
    field->setText("9mm FMJ");
    field->setSelection(4, 7);
    // While composing, text() leaves the pending letters out and shownText() puts them in at the
    // caret. The selected "FMJ" goes as soon as composing starts. The shown caret stands after six
    // characters, at 60, with its width centred on that place.
    w.rt.composeText("JH");
    EXPECT_EQ(field->text(), "9mm ") << "composing over a selection replaces it";
    EXPECT_EQ(field->shownText(), "9mm JH");
    EXPECT_EQ(field->shownCaret(), 6u);
    EXPECT_EQ(field->caretRect().x, 60 - TextField::caretWidth / 2);
    w.rt.composeText("JHP");
    EXPECT_EQ(field->shownText(), "9mm JHP");
    // The commit takes the place of the pending letters; adding to them would double "JHP".
    w.rt.commitText("JHP");
    EXPECT_EQ(field->text(), "9mm JHP");
    EXPECT_EQ(field->composing(), "");
    EXPECT_EQ(field->caret(), 7u);

    // A tap ends a composition where it stands, then places the caret.
    field->setText("ab");
    w.rt.composeText("cd");
    // The pending "cd" joins the text first, then x = 12 is matched to the nearest stop, offset 1.
    // The next composition starts there, which is why the "!" ends up after the a.
    w.rt.pointerDown(50 + 12, 110);
    w.rt.pointerUp(50 + 12, 110);
    EXPECT_EQ(field->text(), "abcd");
    EXPECT_EQ(field->caret(), 1u);
    // So does the focus leaving.
    w.rt.composeText("!");
    w.rt.stage().setFocus(nullptr);
    EXPECT_EQ(field->text(), "a!bcd");
}

TEST_F(Field, TapsPlaceTheCaretAndDragsSelect) {
    // Longer than its box: the tap lands where the text was seen, not where the focus scrolls.
    field->setText("hollow point");
    // The 120-unit text is wider than the 100-unit box, and without the focus it shows its start,
    // so x = 33 means offset 3. Were the field first scrolled to a caret at the end, by 20 or
    // more, the same tap would give at least 5.
    w.rt.pointerDown(50 + 33, 110);
    EXPECT_EQ(w.rt.stage().focus(), field);
    EXPECT_EQ(field->caret(), 3u);
    // 36 is nearer to offset 4 than to 3, so without some tolerance this small move would select a
    // character.
    w.rt.pointerMove(50 + 36, 111); // a trembling finger
    w.rt.pointerUp(50 + 36, 111);
    EXPECT_FALSE(field->hasSelection());

    // The press at 12 sets the anchor to 1 and the move to 71 brings the caret to 7.
    w.rt.pointerDown(50 + 12, 110);
    w.rt.pointerMove(50 + 40, 110);
    w.rt.pointerMove(50 + 71, 112);
    w.rt.pointerUp(50 + 71, 112);
    EXPECT_EQ(field->anchor(), 1u);
    EXPECT_EQ(field->caret(), 7u);
    EXPECT_EQ(field->selectedText(), "ollow ");

    // Dragging past the box scrolls it along.
    w.rt.pointerDown(50 + 2, 110);
    // 140 lies past the end of the text, so the caret goes to the last stop, 12, and the box has
    // to scroll to show it.
    w.rt.pointerMove(50 + 140, 110);
    w.rt.pointerMove(50 + 140, 110);
    w.rt.pointerUp(50 + 140, 110);
    EXPECT_EQ(field->caret(), 12u);
    EXPECT_GT(field->scrollX(), 0);
}

TEST_F(Field, TypingBeyondACapStopsAtItAndNoCapTakesAnyLength) {
    focus();
    field->setMaxChars(5);
    w.rt.typeText("abc\xC3\xA9xyz");
    EXPECT_EQ(field->text(), "abc\xC3\xA9x") << "five characters, not five bytes";
    // Offsets are bytes, so this selects "bc". Three characters would remain, which leaves room
    // for two of the four typed.
    field->setSelection(1, 3);
    w.rt.typeText("1234");
    EXPECT_EQ(field->text(), "a12\xC3\xA9x") << "the selection's room is free";

    // 0 lifts the cap; it does not mean a length of none.
    field->setMaxChars(0);
    field->setText("");
    const std::string many(5000, 'w');
    w.rt.typeText(many);
    EXPECT_EQ(field->text(), many);
}

TEST_F(Field, PasteKeepsWordsApartAndTypingDropsBreaks) {
    focus();
    field->setText("[]");
    field->setCaret(1);
    w.backend.clipboard = "one\ntwo\r\nthree\rfour";
    // A one-line field pastes each break as a blank, CR LF as a single one, so words do not run
    // together. Typed breaks, further down, are dropped.
    key(KeyCode::V, KeyMod::Control);
    EXPECT_EQ(field->text(), "[one two three four]");
    field->selectAll();
    key(KeyCode::C, KeyMod::Control);
    EXPECT_EQ(w.backend.clipboard, "[one two three four]");
    field->setText("");
    w.rt.typeText("a\nb\r\nc");
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(Field, OneLineScrollsSidewaysToKeepTheCaretInView) {
    focus();
    w.rt.typeText("0123456789abcdefghij"); // 200 units in a 100-unit box
    // Just enough to bring the whole width of the caret, which stands at 200, inside the right
    // edge.
    EXPECT_DOUBLE_EQ(field->scrollX(), 200 + TextField::caretWidth - 100);
    // The caret's rectangle is measured in the box, after scrolling, so it can be compared with 0
    // and 100.
    Rect c = field->caretRect();
    EXPECT_GE(c.x, 0);
    EXPECT_LE(c.right(), 100);
    key(KeyCode::Home);
    EXPECT_EQ(field->scrollX(), 0);
    for (int i = 0; i < 12; ++i)
        key(KeyCode::Right);
    // The scroll moves only when the caret would leave the box: twelve steps from the start put it
    // at 120, and the box follows by no more than it must.
    EXPECT_DOUBLE_EQ(field->scrollX(), 120 + TextField::caretWidth - 100);
    key(KeyCode::Left); // still in view: no scroll
    EXPECT_DOUBLE_EQ(field->scrollX(), 120 + TextField::caretWidth - 100);

    // Without the focus a field shows its start.
    w.rt.stage().setFocus(nullptr);
    EXPECT_EQ(field->scrollX(), 0);
    EXPECT_FALSE(field->caretShown());
}

TEST_F(Field, WrappedLinesScrollByWholeLines) {
    field->setWordWrap(true);
    field->setMultiline(true);
    field->setWidth(50);
    field->setHeight(50); // two whole lines and a part
    focus();
    w.rt.typeText("aaaa bbbb cccc dddd"); // four lines, 20 each
    // The caret is on the fourth line, whose top is 60. Two whole lines fit in 50, so the third,
    // at 40, comes to the top and the caret's line is shown at 20.
    EXPECT_EQ(field->scrollY(), 40) << "the caret's line at the bottom, whole lines above it";
    EXPECT_EQ(field->caretRect().y, 20);
    EXPECT_EQ(field->shownHeight(), 50) << "the last line shows whole";
    EXPECT_EQ(field->scrollX(), 0);
    // The third line is already shown at the top, so nothing scrolls until the caret goes above
    // it.
    key(KeyCode::Up);
    EXPECT_EQ(field->scrollY(), 40);
    key(KeyCode::Up);
    EXPECT_EQ(field->scrollY(), 20) << "the caret's line comes in at the top";
    key(KeyCode::End, KeyMod::Control);
    EXPECT_EQ(field->scrollY(), 40);
    w.rt.stage().setFocus(nullptr);
    EXPECT_EQ(field->scrollY(), 0);
    // Back at the start, the third line would run from 40 to 60 in a box of 50, so what is shown
    // ends at 40.
    EXPECT_EQ(field->shownHeight(), 40) << "the third line, cut at the box, is not shown";
}

TEST_F(Field, TheCaretBlinksOnTheJugglerOnlyWhileFocused) {
    field->setText("abc");
    // The revision grows when there is something new to draw, so an equal number after five
    // seconds means no redraw was asked for.
    const uint64_t idle = w.rt.revision();
    w.rt.advance(5000);
    EXPECT_EQ(w.rt.revision(), idle) << "an unfocused field draws nothing new";
    EXPECT_FALSE(field->blinking());

    focus();
    EXPECT_TRUE(field->blinking());
    EXPECT_TRUE(field->caretShown());
    w.rt.advance(TextField::blinkMs);
    EXPECT_FALSE(field->caretShown());
    w.rt.advance(TextField::blinkMs);
    EXPECT_TRUE(field->caretShown());
    w.rt.advance(TextField::blinkMs);
    EXPECT_FALSE(field->caretShown());
    w.rt.typeText("d");
    EXPECT_TRUE(field->caretShown()) << "an edit shows the caret at once";
    w.rt.advance(TextField::blinkMs - 1);
    EXPECT_TRUE(field->caretShown()) << "and starts the blink again";

    field->setSelection(0, 2);
    EXPECT_FALSE(field->caretShown()) << "a selection shows no caret";

    // The focus moves to the stage instead of to nothing, which must end the blink just as well.
    w.rt.stage().setFocus(&w.rt.stage());
    EXPECT_FALSE(field->blinking());
    EXPECT_FALSE(field->caretShown());
    // Read after the focus change, so that only what happens while time passes is measured.
    const uint64_t after = w.rt.revision();
    w.rt.advance(5000);
    EXPECT_EQ(w.rt.revision(), after) << "the blink ended with the focus";
}

TEST_F(Field, OnlyInputFieldsEdit) {
    // The focus is set on the field all the same, so typing, keys and commits are turned away by
    // the field not taking input and not for want of focus.
    field->setInput(false);
    field->setText("label");
    w.rt.stage().setFocus(field);
    w.rt.typeText("x");
    key(KeyCode::Backspace);
    w.rt.commitText("y");
    EXPECT_EQ(field->text(), "label");
    EXPECT_FALSE(field->blinking());
}

TEST_F(Field, ALeavingFieldTakesTheFocusWithIt) {
    focus();
    w.rt.composeText("pend");
    // Holding the removed field keeps it alive for the checks below, which still read it through
    // the plain pointer.
    Owned<DisplayObject> gone = w.rt.stage().removeChild(field);
    EXPECT_EQ(w.rt.stage().focus(), nullptr);
    EXPECT_FALSE(field->blinking());
    EXPECT_EQ(field->text(), "pend") << "the composition is kept";
}

} // namespace
