// An input field drawn by the Qt painter: the caret, the selection, the composition's underline
// and the scrolled text, at the places Qt's caret geometry gives.
#include "QtTestSupport.h"

#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/QtText.h"

#include <gtest/gtest.h>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {

bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}
bool isBlue(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80;
}

// A one-line input field at (100, 100), 300 by 50, with a red caret and a blue selection.
struct PaintedInput : ::testing::Test {
    QtWorld w;
    TextField* field = nullptr;
    const QRect box{100, 100, 300, 50};

    void SetUp() override {
        field = addText(w.rt.stage(), w.rt, {100, 100, 300, 50}, "hollow point", 26);
        field->setInput(true);
        field->setCaretColor({0xFF0000, 1});
        field->setSelectionColor({0x0000FF, 1});
    }
    QImage draw() { return renderStage(w.rt, QSize(640, 960)); }
    // The x on the canvas where the caret stands at `offset`.
    double stopX(std::size_t offset) {
        return 100 + caret::stopOf(field->geometry(), offset).x - field->scrollX();
    }
};

TEST_F(PaintedInput, TheCaretShowsAtItsStopWhileFocusedAndInItsShownHalf) {
    EXPECT_TRUE(inkBounds(draw(), isRed).isNull()) << "no caret without the focus";
    w.rt.stage().setFocus(field);
    field->setCaret(6);
    QRect caret = inkBounds(draw(), isRed);
    ASSERT_FALSE(caret.isNull());
    EXPECT_NEAR(caret.center().x(), stopX(6), 1.5);
    EXPECT_LE(caret.width(), 4);
    EXPECT_GE(caret.height(), 26) << "a line high";
    EXPECT_TRUE(box.contains(caret));
    // Between the words: right of "hollow", left of "point".
    QRect hollow = inkBounds(draw(), isDark, QRect(100, 100, int(stopX(6)) - 100 - 2, 50));
    QRect point = inkBounds(draw(), isDark, QRect(int(stopX(7)), 100, 200, 50));
    EXPECT_LT(hollow.right(), caret.left() + 1);
    EXPECT_GT(point.left(), caret.right());

    w.rt.advance(TextField::blinkMs);
    EXPECT_TRUE(inkBounds(draw(), isRed).isNull()) << "the hidden half of the blink";
    w.rt.advance(TextField::blinkMs);
    EXPECT_FALSE(inkBounds(draw(), isRed).isNull());
    w.rt.stage().setFocus(nullptr);
    EXPECT_TRUE(inkBounds(draw(), isRed).isNull());
}

TEST_F(PaintedInput, AnEmptyFocusedFieldShowsItsCaretAtTheStart) {
    field->setText("");
    w.rt.stage().setFocus(field);
    QRect caret = inkBounds(draw(), isRed);
    ASSERT_FALSE(caret.isNull());
    EXPECT_NEAR(caret.left(), 100, 1.5);
}

TEST_F(PaintedInput, TheSelectionLiesBehindItsTextOnly) {
    w.rt.stage().setFocus(field);
    field->setSelection(7, 12); // "point"
    const QImage image = draw();
    QRect selection = inkBounds(image, isBlue);
    ASSERT_FALSE(selection.isNull());
    EXPECT_NEAR(selection.left(), stopX(7), 1.5);
    EXPECT_NEAR(selection.right() + 1, stopX(12), 1.5);
    EXPECT_TRUE(inkBounds(image, isRed).isNull()) << "no caret over a selection";
    // The selected word is drawn over the fill.
    auto black = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; };
    EXPECT_FALSE(inkBounds(image, black, selection).isNull());
    // Without the focus the selection is not drawn.
    w.rt.stage().setFocus(nullptr);
    EXPECT_TRUE(inkBounds(draw(), isBlue).isNull());
}

TEST_F(PaintedInput, TheCompositionIsUnderlinedAtTheCaret) {
    field->setText("hollow ammo"); // no descenders to reach under the baseline
    w.rt.stage().setFocus(field);
    field->setCaret(6);
    const QImage before = draw();
    w.rt.composeText(" nose");
    const QImage image = draw();
    const TextGeometry& g = field->geometry();
    const double baseline = 100 + g.lines[0].baseline;
    // Under the baseline: ink only below the composed text.
    const QRect under(100, int(baseline) + 1, 300, 5);
    auto ink = [](QRgb c) { return isDark(c) && !isRed(c); }; // the caret reaches down there too
    QRect line = inkBounds(image, ink, under);
    ASSERT_FALSE(line.isNull());
    EXPECT_NEAR(line.left(), stopX(6), 1.5);
    EXPECT_NEAR(line.right() + 1, stopX(11), 1.5);
    EXPECT_TRUE(inkBounds(before, ink, under).isNull()) << "nothing there before";
    EXPECT_EQ(field->text(), "hollow ammo");
}

TEST_F(PaintedInput, ALongLineScrollsToItsCaretAndIsCutAtTheBox) {
    field->setText("hollow point bonded jacketed soft point magnum loads");
    const QImage start = draw();
    EXPECT_NEAR(inkBounds(start, isDark, QRect(0, 100, 640, 50)).left(), 101, 2) << "the start shows";
    w.rt.stage().setFocus(field); // the caret at the end
    ASSERT_GT(field->scrollX(), 0);
    const QImage image = draw();
    QRect ink = inkBounds(image, isDark, QRect(0, 100, 640, 50));
    EXPECT_GE(ink.left(), 100) << "cut at the box";
    EXPECT_LE(ink.right(), 400);
    QRect caret = inkBounds(image, isRed);
    ASSERT_FALSE(caret.isNull());
    EXPECT_GT(caret.left(), 390) << "the caret at the box's right edge";
    EXPECT_LE(caret.right(), 400);
    EXPECT_NEAR(caret.center().x(), stopX(field->text().size()), 1.5);
}

TEST_F(PaintedInput, AWrappingFieldShowsWholeLinesScrolledToTheCaret) {
    field->setWordWrap(true);
    field->setMultiline(true);
    field->setHeight(80); // two lines of 31 and a part
    field->setText("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    ASSERT_GE(field->numLines(), 4);
    auto bands = [&] { return inkBands(draw(), QRect(100, 100, 300, 80)); };
    EXPECT_EQ(bands(), 2) << "the third line, cut at the box, is not drawn";
    w.rt.stage().setFocus(field);
    const TextGeometry& g = field->geometry();
    EXPECT_EQ(field->scrollY(), g.lines[g.lines.size() - 2].top) << "the last two lines";
    w.rt.advance(TextField::blinkMs); // the caret hidden, so only text is ink
    EXPECT_EQ(bands(), 2);
    w.rt.advance(TextField::blinkMs);
    QRect caret = inkBounds(draw(), isRed);
    ASSERT_FALSE(caret.isNull());
    EXPECT_GE(caret.top(), 100 + 31);
    EXPECT_LE(caret.bottom(), 100 + 62);
}

TEST(QtCaretGeometry, StopsAtGraphemesAtTheDrawnPlaces) {
    TextStyle style;
    style.size = 26;
    // e with a combining acute, a target emoji, then "x": the stops skip inside the first two.
    const std::string text = "e\xCC\x81\xF0\x9F\x8E\xAFx";
    TextGeometry g = textGeometryWithQt(text, style, 300, false, false);
    ASSERT_EQ(g.lines.size(), 1u);
    std::vector<std::size_t> offsets;
    for (const CaretStop& s : g.lines[0].stops)
        offsets.push_back(s.offset);
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 3, 7, 8}));
    const auto shaped = shapeText(text, style, 300, false, false);
    const QTextLine line = shaped->layout.lineAt(0);
    EXPECT_DOUBLE_EQ(g.lines[0].stops[2].x, line.cursorToX(4)) << "before x, the fifth UTF-16 unit";
    EXPECT_DOUBLE_EQ(g.lines[0].stops.back().x, line.cursorToX(5));
    EXPECT_DOUBLE_EQ(g.lines[0].baseline, line.ascent());

    // Centred text: the stops move with the line.
    style.align = TextAlign::Center;
    TextGeometry centred = textGeometryWithQt("ab", style, 300, false, false);
    EXPECT_NEAR(centred.lines[0].stops.front().x + centred.lines[0].stops.back().x, 300, 0.02);
}

TEST(QtCaretGeometry, Utf16IndexesAndByteOffsets) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x8E\xAF"
                             "b"; // a é 🎯 b
    const struct {
        std::size_t byte;
        int unit;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {7, 4}, {8, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(utf16Index(text, c.byte), c.unit);
        EXPECT_EQ(byteOffsetOf(text, c.unit), c.byte);
    }
    EXPECT_EQ(utf16Index(text, 2), 1) << "inside é: its start";
    EXPECT_EQ(byteOffsetOf(text, 3), 3u) << "inside the surrogate pair: its start";
    EXPECT_EQ(byteOffsetOf(text, 99), text.size());
}

} // namespace
