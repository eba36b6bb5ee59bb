#include "QtTestSupport.h"

#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/QtText.h"

#include <QFontInfo>

#include <gtest/gtest.h>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {
const char* const paragraph = "Federal premium rifle cartridges, twenty rounds per box, shipped free";
}

TEST(QtText, ThemeFontIsTheOneInstalled) {
    QFontInfo info(fontFor(TextStyle{}));
    EXPECT_EQ(info.family().toStdString(), "DejaVu Sans");
    EXPECT_EQ(info.pixelSize(), 24);
}

TEST(QtText, InkStaysInsideTheBox) {
    struct Case {
        const char* text;
        bool wordWrap;
        TextAlign align;
    };
    const Case cases[] = {
        {"Hello world", false, TextAlign::Left},
        {"Hello world", false, TextAlign::Right},
        {"A label far too long for the box it sits in", false, TextAlign::Left}, // clipped at the box
        {paragraph, true, TextAlign::Center}, // more lines than the box holds: clipped at its bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QtWorld w;
        TextField* t = addText(w.rt.stage(), w.rt, {100, 100, 300, 80}, c.text, 30, c.align);
        t->setWordWrap(c.wordWrap);
        QImage image = renderStage(w.rt, QSize(640, 960));
        QRect ink = inkBounds(image, [](QRgb px) { return !isWhite(px); });
        ASSERT_FALSE(ink.isNull());
        EXPECT_TRUE(QRect(100, 100, 300, 80).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        EXPECT_FALSE(inkBounds(image, isDark, QRect(100, 100, 300, 80)).isNull());
    }
}

// The lines the painter draws are the lines the metrics count, at any device scale.
TEST(QtText, PaintedLinesMatchTheMetrics) {
    struct Case {
        double scale;
        double boxWidth;
        const char* text;
        bool wordWrap, multiline;
    };
    const Case cases[] = {
        {1, 500, "One line only", false, false},
        {1, 300, paragraph, true, false},
        {2.5, 300, paragraph, true, false},
        {1.6875, 180, paragraph, true, false},
        {1, 500, "First\nSecond\nThird", false, true},
        {1, 500, "Not\nmultiline", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.scale << " in " << c.boxWidth);
        QtWorld w;
        TextField* t = addText(w.rt.stage(), w.rt, {10, 10, c.boxWidth, 600}, c.text, 26);
        t->setWordWrap(c.wordWrap);
        t->setMultiline(c.multiline);
        TextLayout expected = layoutTextWithQt(c.text, t->style(), c.boxWidth, c.wordWrap, c.multiline);
        EXPECT_EQ(t->numLines(), expected.numLines); // the backend's metrics are the same
        EXPECT_EQ(t->textWidth(), expected.textWidth);

        QSize size(int(640 * c.scale), int(960 * c.scale));
        QImage image = renderStage(w.rt, size);
        QRect box = QRectF(10 * c.scale, 10 * c.scale, c.boxWidth * c.scale, 600 * c.scale).toAlignedRect();
        EXPECT_EQ(inkBounds(image, isDark, box).isNull(), false);
        EXPECT_EQ(inkBands(image, box), t->numLines());
        QRect ink = inkBounds(image, isDark, box);
        EXPECT_LE(ink.right() + 1, (10 + t->textWidth()) * c.scale + 2);
        EXPECT_GE(ink.right() + 1, (10 + t->textWidth()) * c.scale - 6 * c.scale);
        EXPECT_LE(ink.bottom() + 1, (10 + t->textHeight()) * c.scale + 1);
    }
}

TEST(QtText, WrappingAndLineBreaks) {
    TextStyle style;
    style.size = 24;
    TextLayout one = layoutTextWithQt(paragraph, style, 300, false, false);
    EXPECT_EQ(one.numLines, 1);
    EXPECT_GT(one.textWidth, 300);
    TextLayout wrapped = layoutTextWithQt(paragraph, style, 300, true, false);
    EXPECT_GE(wrapped.numLines, 3);
    EXPECT_LE(wrapped.textWidth, 300);
    EXPECT_NEAR(wrapped.textHeight, one.textHeight * wrapped.numLines, 0.5);
    // A word wider than the box breaks inside itself.
    TextLayout longWord = layoutTextWithQt("Supercalifragilisticexpialidocious", style, 120, true, false);
    EXPECT_GE(longWord.numLines, 3);
    EXPECT_LE(longWord.textWidth, 120);

    EXPECT_EQ(layoutTextWithQt("a\nb\r\nc", style, 300, false, true).numLines, 3);
    EXPECT_EQ(layoutTextWithQt("a\nb\r\nc", style, 300, false, false).numLines, 1);

    style.leading = 10;
    TextLayout led = layoutTextWithQt("a\nb", style, 300, false, true);
    style.leading = 0;
    EXPECT_NEAR(led.textHeight, layoutTextWithQt("a\nb", style, 300, false, true).textHeight + 10, 0.01);

    TextStyle bold = style;
    bold.bold = true;
    EXPECT_GT(layoutTextWithQt("Bold text", bold, 300, false, false).textWidth,
              layoutTextWithQt("Bold text", style, 300, false, false).textWidth);
    TextStyle big = style;
    big.size = 48;
    EXPECT_NEAR(layoutTextWithQt("Sized", big, 300, false, false).textWidth,
                2 * layoutTextWithQt("Sized", style, 300, false, false).textWidth, 1.0);

    TextLayout empty = layoutTextWithQt("", style, 300, true, true);
    EXPECT_EQ(empty.numLines, 1);
    EXPECT_EQ(empty.textWidth, 0);
}

TEST(QtText, AlignmentPlacesEachLineInTheBox) {
    struct Case {
        TextAlign align;
        int expectLeft, expectRight; // of the ink, -1: not checked
    };
    QtWorld w;
    TextStyle style;
    style.size = 30;
    double tw = layoutTextWithQt("Centre", style, 400, false, false).textWidth;
    const Case cases[] = {
        {TextAlign::Left, 100, -1},
        {TextAlign::Center, int(100 + (400 - tw) / 2), int(100 + (400 + tw) / 2)},
        {TextAlign::Right, -1, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        QtWorld world;
        addText(world.rt.stage(), world.rt, {100, 100, 400, 60}, "Centre", 30, c.align);
        QRect ink = inkBounds(renderStage(world.rt, QSize(640, 960)), isDark);
        if (c.expectLeft >= 0) {
            EXPECT_NEAR(ink.left(), c.expectLeft, 4);
        }
        if (c.expectRight >= 0) {
            EXPECT_NEAR(ink.right() + 1, c.expectRight, 4);
        }
    }
}

TEST(QtText, TextColourAndAlpha) {
    QtWorld w;
    TextField* t = addText(w.rt.stage(), w.rt, {0, 0, 640, 200}, "\u2588\u2588\u2588", 120);
    TextStyle s = t->style();
    s.color = {0x00AA00, 1};
    t->setStyle(s);
    QImage image = renderStage(w.rt, QSize(640, 960));
    QRect ink = inkBounds(image, [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 30; });
    ASSERT_FALSE(ink.isNull());
    QRgb solid = image.pixel(ink.center());
    EXPECT_EQ(qGreen(solid), 0xAA);
    t->setAlpha(0.5);
    QRgb half = renderStage(w.rt, QSize(640, 960)).pixel(ink.center());
    EXPECT_NEAR(qRed(half), 128, 2);
    EXPECT_NEAR(qGreen(half), (0xAA + 255) / 2, 2);
}
