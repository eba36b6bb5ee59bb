/*
 * Checks how text is shaped, measured, cut and painted through Qt. The pixel tests build a
 * QtWorld, put a text field on its stage, render the stage to an image and measure the ink found
 * there; the others call layoutTextWithQt, shapeText and cutToBox directly and read the layout.
 * Positions and metrics are in stage units, and a test that renders at a scale multiplies them by
 * it to reach pixels. Where a text is cut, two things are held together: the drawn shape ends in
 * an ellipsis, while the field's text and metrics stay those of the whole text.
 */
#include "QtPixels.h"
#include "QtTestSupport.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/QtText.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {
// Long enough to wrap to three lines or more at 300 units in sizes 24 and 26; the tests that need
// this check it themselves.
const char* const paragraph = "Federal premium rifle cartridges, twenty rounds per box, shipped free";
}

TEST(QtText, ThemeFontIsTheOneInstalled) {
    // QFontInfo reports the font Qt really matched, not the one asked for, so a substituted family
    // shows up here.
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
        {"A label far too long for the box it sits in", false, TextAlign::Left}, // cut to fit
        {paragraph, true, TextAlign::Center}, // more lines than the box holds: cut after the last it holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QtWorld w;
        TextField* t = addText(w.rt.stage(), w.rt, {100, 100, 300, 80}, c.text, 30, c.align);
        t->setWordWrap(c.wordWrap);
        QImage image = renderStage(w.rt, QSize(640, 960));
        // Any pixel that is not pure white counts, so even a faint antialiased edge outside the
        // box fails the test.
        QRect ink = inkBounds(image, [](QRgb px) { return !isWhite(px); });
        ASSERT_FALSE(ink.isNull());
        EXPECT_TRUE(QRect(100, 100, 300, 80).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // Dark ink is asked for as well, since a few pale pixels alone would satisfy the check
        // above.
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
        // Measured apart from the field, with the same style and width, and compared without a
        // tolerance. No scale is passed in, so the line breaks must hold at every scale in the
        // table.
        TextLayout expected = layoutTextWithQt(c.text, t->style(), c.boxWidth, c.wordWrap, c.multiline);
        EXPECT_EQ(t->numLines(), expected.numLines); // the backend's metrics are the same
        EXPECT_EQ(t->textWidth(), expected.textWidth);

        // The scales give whole sizes, so the cast loses nothing: 1.6875 makes 1080 by 1620 and
        // 2.5 makes 1600 by 2400.
        QSize size(int(640 * c.scale), int(960 * c.scale));
        QImage image = renderStage(w.rt, size);
        // toAlignedRect grows outwards to whole pixels, so no ink at a fractional edge is missed:
        // at 1.6875 a left edge of 10 falls at 16.875 and becomes 16.
        QRect box = QRectF(10 * c.scale, 10 * c.scale, c.boxWidth * c.scale, 600 * c.scale).toAlignedRect();
        EXPECT_EQ(inkBounds(image, isDark, box).isNull(), false);
        // Each line must leave its own band of dark rows, so a line lost, added or painted over
        // another changes the count.
        EXPECT_EQ(inkBands(image, box), t->numLines());
        QRect ink = inkBounds(image, isDark, box);
        // QRect::right() is the last pixel inside, hence the + 1 to get the outer edge. The ink
        // may pass the measured width by 2 pixels and may stop up to 6 units short of it, which is
        // 15 pixels at 2.5.
        EXPECT_LE(ink.right() + 1, (10 + t->textWidth()) * c.scale + 2);
        EXPECT_GE(ink.right() + 1, (10 + t->textWidth()) * c.scale - 6 * c.scale);
        EXPECT_LE(ink.bottom() + 1, (10 + t->textHeight()) * c.scale + 1);
    }
}

TEST(QtText, WrappingAndLineBreaks) {
    TextStyle style;
    style.size = 24;
    // Without wrapping the width is not limited to the box; a result above 300 is how a caller can
    // tell that the line overflows.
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

    // The pair \r\n is one break, so this is three lines and not four. With multiline off the same
    // breaks start no new line.
    EXPECT_EQ(layoutTextWithQt("a\nb\r\nc", style, 300, false, true).numLines, 3);
    EXPECT_EQ(layoutTextWithQt("a\nb\r\nc", style, 300, false, false).numLines, 1);

    // Leading goes between lines and not after the last: two lines grow by 10, not 20. It is set
    // back to 0 before the comparison, and the bold and big styles below are copied from the reset
    // one.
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
    // Twice the size gives twice the width, with one unit allowed for the rounding of glyph
    // advances.
    EXPECT_NEAR(layoutTextWithQt("Sized", big, 300, false, false).textWidth,
                2 * layoutTextWithQt("Sized", style, 300, false, false).textWidth, 1.0);

    // An empty text still counts as one line, of no width, even with wrapping and multiline on.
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
    // The measured width gives the centred edges in the table. Were it 100, the ink would run from
    // 100 + (400 - 100) / 2 = 250 to 100 + (400 + 100) / 2 = 350.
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
        // Left and right alignment check only the edge the text rests on. The 4 pixels allow for
        // the blank margin a glyph has inside its advance.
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
    // Full block characters fill their cells, so the middle of the ink is solid colour with no
    // antialiased edge in it.
    TextField* t = addText(w.rt.stage(), w.rt, {0, 0, 640, 200}, "\u2588\u2588\u2588", 120);
    TextStyle s = t->style();
    s.color = {0x00AA00, 1};
    t->setStyle(s);
    QImage image = renderStage(w.rt, QSize(640, 960));
    QRect ink = inkBounds(image, [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 30; });
    ASSERT_FALSE(ink.isNull());
    // The centre is found while the text is opaque and used again below, because the filter above
    // would reject the paler half-transparent colour.
    QRgb solid = image.pixel(ink.center());
    EXPECT_EQ(qGreen(solid), 0xAA);
    t->setAlpha(0.5);
    QRgb half = renderStage(w.rt, QSize(640, 960)).pixel(ink.center());
    // Half alpha over white lands midway: red (0 + 255) / 2 is about 128, green (170 + 255) / 2 is
    // about 212.
    EXPECT_NEAR(qRed(half), 128, 2);
    EXPECT_NEAR(qGreen(half), (0xAA + 255) / 2, 2);
}

namespace {

// At size 26 this is more than one and a half times as wide as a 300 unit box, so on one line it
// has to be cut.
const char* const tooLong = "Winchester Super-X 9mm Luger 115 grain full metal jacket";

// Runs of columns holding dark ink in `within`, left to right.
std::vector<QRect> inkColumns(const QImage& image, QRect within) {
    std::vector<QRect> runs;
    bool inRun = false;
    for (int x = within.left(); x <= within.right(); ++x) {
        // Looks at one pixel column at a time. Letters that touch share a run, while the dots of
        // an ellipsis have blank columns between them and come out as separate runs.
        QRect column = inkBounds(image, isDark, QRect(x, within.top(), 1, within.height()));
        if (!column.isNull()) {
            if (!inRun)
                runs.push_back(column);
            else
                runs.back() = runs.back().united(column);
        }
        // Remembers whether this column had ink, so that the first inked column after a blank one
        // starts a new run. While it is true, runs is not empty and back() is valid.
        inRun = !column.isNull();
    }
    return runs;
}

// The ink ends in three dots of about one size sitting on one baseline: an ellipsis.
bool endsInEllipsis(const QImage& image, QRect box, double size) {
    std::vector<QRect> runs = inkColumns(image, box);
    // Three dots and at least one run of letters before them. This also keeps runs.size() - 3
    // below from wrapping around.
    if (runs.size() < 4)
        return false;
    // The bounds of all ink in the box, dots included; its vertical centre is the height the dots
    // must stay below. The box should therefore hold a single line.
    const QRect letters = inkBounds(image, isDark, box);
    for (std::size_t i = runs.size() - 3; i < runs.size(); ++i) {
        const QRect& dot = runs[i];
        // The size is in device pixels, so at 26 a dot may be 5 pixels wide and high, and at 26 *
        // 1.6875 it may be 8. A height under 2 is taken for a speck, and the dots' bottoms must
        // agree to within a pixel.
        if (dot.width() > size * 0.2 || dot.height() > size * 0.2 || dot.height() < 2 ||
            std::abs(dot.bottom() - runs.back().bottom()) > 1 || dot.top() < letters.center().y())
            return false;
    }
    return true;
}

} // namespace

TEST(QtText, AOneLineLabelWiderThanItsBoxIsDrawnEndingInAnEllipsis) {
    struct Case {
        const char* name;
        TextAlign align;
        bool multiline;
        double scale;
    };
    const Case cases[] = {
        {"left", TextAlign::Left, false, 1},
        {"centred", TextAlign::Center, false, 1},
        {"right", TextAlign::Right, false, 1},
        {"multiline box holding one line", TextAlign::Left, true, 1},
        {"phone scale", TextAlign::Left, false, 1.6875},
    };
    const Rect box{100, 100, 300, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtWorld w(c.scale);
        TextField* t = addText(w.rt.stage(), w.rt, box, tooLong, 26, c.align);
        t->setMultiline(c.multiline);
        const QImage image = renderStage(w.rt, QSize(int(640 * c.scale), int(960 * c.scale)));
        const QRect device =
            QRectF(box.x * c.scale, box.y * c.scale, box.width * c.scale, box.height * c.scale)
                .toAlignedRect();
        // Searches 20 pixels beyond the box on every side; looking only inside it would make the
        // contains check below pass whatever was painted outside.
        const QRect ink = inkBounds(image, isDark, device.adjusted(-20, -20, 20, 20));
        ASSERT_FALSE(ink.isNull());
        EXPECT_TRUE(device.contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        EXPECT_TRUE(endsInEllipsis(image, device, 26 * c.scale));
        if (c.align != TextAlign::Center) {
            // Cut to fit: the text fills the box up to less than one letter and the dots.
            EXPECT_GT(ink.width(), device.width() - 40 * c.scale);
        }
        // Drawn only: the field keeps its text and the metrics of all of it.
        EXPECT_EQ(t->text(), tooLong);
        EXPECT_EQ(t->numLines(), 1);
        EXPECT_GT(t->textWidth(), box.width * 1.5);
    }
}

TEST(QtText, TextThatFitsOrWrapsIsDrawnWhole) {
    struct Case {
        const char* name;
        const char* text;
        double boxWidth;
        bool wordWrap, multiline, input;
    };
    const Case cases[] = {
        {"fits", "9mm Luger 115 gr", 300, false, false, false},
        {"wraps", tooLong, 300, true, false, false},
        // Its first line is wider than the box: cut at the box, as before, with no ellipsis.
        {"several lines", "Winchester Super-X 9mm Luger\n115 grain full metal jacket", 300, false, true,
         false},
        // Typed text goes on at its end, so it is not cut short with dots.
        {"input field", tooLong, 300, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtWorld w;
        TextField* t = addText(w.rt.stage(), w.rt, {100, 100, c.boxWidth, 400}, c.text, 26);
        t->setWordWrap(c.wordWrap);
        t->setMultiline(c.multiline);
        t->setInput(c.input);
        // The whole text laid out by itself and drawn at the same place, clipped at the box.
        QImage expected(640, 960, QImage::Format_ARGB32_Premultiplied);
        // The comparison below covers the whole image, so the background must be the same white as
        // the rendered stage.
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            // The images are compared pixel for pixel, so the hints, pen and clip here have to
            // match what the painter uses; a different antialiasing setting would fail every row.
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(Qt::black);
            p.setClipRect(QRectF(100, 100, c.boxWidth, 400));
            // Without its last argument shapeText leaves the text whole, so the clip alone limits
            // what is drawn. This is what an input field's overflowing text must look like.
            auto whole = shapeText(c.text, t->style(), c.boxWidth, c.wordWrap, c.multiline);
            whole->layout.draw(&p, QPointF(100, 100));
        }
        const QImage drawn = renderStage(w.rt, QSize(640, 960));
        EXPECT_TRUE(drawn == expected) << "drawn differently from the whole text";
        EXPECT_FALSE(endsInEllipsis(drawn, QRect(100, 100, int(c.boxWidth), 400), 26));
        EXPECT_EQ(t->text(), c.text);
    }
}

TEST(QtText, TheEllipsisIsPartOfTheDrawnShapeOnly) {
    TextStyle style;
    style.size = 26;
    const auto whole = shapeText(tooLong, style, 300, false, false);
    // The last argument asks for the cut; everything else is the same as for the whole shape
    // above.
    const auto cut = shapeText(tooLong, style, 300, false, false, true);
    EXPECT_EQ(whole->layout.text().toStdString(), tooLong);
    const QString shown = cut->layout.text();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.back(), QChar(0x2026));
    // With the ellipsis taken off, what is left must be an unchanged beginning of the text. The
    // two checks that follow bound the cut from both sides: not needlessly short, and no wider
    // than the box but for rounding.
    EXPECT_TRUE(QString::fromUtf8(tooLong).startsWith(shown.chopped(1)));
    EXPECT_GT(shown.size(), 10) << "cut no shorter than it must be";
    EXPECT_LE(cut->metrics.textWidth, 300.01);
    EXPECT_EQ(cut->metrics.numLines, 1);
    // The metrics the runtime reads are the whole text's.
    EXPECT_EQ(layoutTextWithQt(tooLong, style, 300, false, false).textWidth, whole->metrics.textWidth);
    // A text that fits is not touched.
    EXPECT_EQ(shapeText("Fits", style, 300, false, false, true)->layout.text(), QString("Fits"));
}

TEST(QtText, ARowSnapshotDrawsTheEllipsisAsTheScreenDoes) {
    QtWorld w(1.6875);
    Container* row = add<Container>(w.rt.stage(), w.rt);
    addRect(*row, w.rt, {0, 0, 400, 80}, 0xFFFFFF);
    TextField* t = addText(*row, w.rt, {20, 20, 300, 50}, tooLong, 26);
    row->setPosition(32, 64); // on whole device pixels, where a snapshot is copied one to one
    const QSize size(1080, 1620);
    const QImage direct = renderStage(w.rt, size);

    // Taken while the row is still visible and before the bitmap is added, so the picture holds
    // the row alone.
    auto picture = w.backend.snapshot(*row, Matrix{}, 400, 80);
    // Hidden so that the second render can get its text only from the bitmap. Left visible, the
    // row would paint the same glyphs itself and the comparison would prove nothing.
    row->setVisible(false);
    Bitmap* bmp = w.rt.stage().addChild(Owned<Bitmap>(new Bitmap(w.rt, picture)));
    bmp->setPosition(32, 64);
    const QImage viaSnapshot = renderStage(w.rt, size);

    // The row's position plus the field's offset in it: 32 + 20 = 52 and 64 + 20 = 84, then scaled
    // to pixels.
    const QRect box = QRectF(52 * 1.6875, 84 * 1.6875, 300 * 1.6875, 50 * 1.6875).toAlignedRect();
    EXPECT_TRUE(endsInEllipsis(direct, box, 26 * 1.6875));
    EXPECT_TRUE(endsInEllipsis(viaSnapshot, box, 26 * 1.6875));
    // The same glyphs, up to the antialiasing of a copy placed on whole pixels.
    long total = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            total += std::abs(qGray(direct.pixel(x, y)) - qGray(viaSnapshot.pixel(x, y)));
    // The mean grey difference per pixel, out of 255. Slight edge differences pass, while a
    // shifted or missing glyph adds far more.
    EXPECT_LT(double(total) / double(box.width() * box.height()), 0.5);
    EXPECT_EQ(t->text(), tooLong);
}

TEST(QtText, AWrappedTextTallerThanItsBoxEndsInAnEllipsisOnTheLastLineItHolds) {
    struct Case {
        const char* name;
        double scale;
        TextAlign align;
    };
    const Case cases[] = {
        {"left", 1, TextAlign::Left},
        {"centred", 1, TextAlign::Center},
        {"phone scale", 1.6875, TextAlign::Left},
    };
    TextStyle style;
    style.size = 26;
    // The line height is measured and not written as a number, so the box below holds two lines
    // whatever the font's metrics are.
    const TextLayout oneLine = layoutTextWithQt("Ag", style, 300, true, true);
    const double lineHeight = oneLine.textHeight;
    // Two lines and a little: the third pokes out by most of its height.
    const Rect box{100, 100, 300, lineHeight * 2 + 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtWorld w(c.scale);
        TextField* t = addText(w.rt.stage(), w.rt, box, paragraph, 26, c.align);
        t->setWordWrap(true);
        t->setMultiline(true);
        ASSERT_GE(t->numLines(), 3);
        const QImage image = renderStage(w.rt, QSize(int(640 * c.scale), int(960 * c.scale)));
        const QRect device =
            QRectF(box.x * c.scale, box.y * c.scale, box.width * c.scale, box.height * c.scale)
                .toAlignedRect();
        EXPECT_EQ(inkBands(image, device), 2) << "whole lines only";
        // Only the strip of the second line is examined. Over the whole box, first-line letters
        // standing above the dots would share their columns and the dots could not be told apart.
        const QRect second =
            QRectF(box.x * c.scale, (box.y + lineHeight) * c.scale, box.width * c.scale, lineHeight * c.scale)
                .toAlignedRect();
        EXPECT_TRUE(endsInEllipsis(image, second, 26 * c.scale));
        const QRect ink = inkBounds(image, isDark, device.adjusted(-20, -20, 20, 20));
        EXPECT_TRUE(device.contains(ink));
        // Drawn only: the field keeps its whole text and its metrics.
        EXPECT_EQ(t->text(), paragraph);
        EXPECT_GE(t->numLines(), 3);
    }
}

TEST(QtText, TheCutKeepsTheLinesTheBoxHoldsAndOnlyWhenItMust) {
    TextStyle style;
    style.size = 26;
    const auto whole = shapeText(paragraph, style, 300, true, true);
    ASSERT_GE(whole->metrics.numLines, 3);
    // All lines have the same height here, so the average is the height of each.
    const double lineHeight = whole->metrics.textHeight / whole->metrics.numLines;

    const auto cut = cutToBox(*whole, style, 300, lineHeight * 2 + 4);
    ASSERT_TRUE(cut);
    const QString shown = QString::fromStdString(*cut);
    EXPECT_EQ(shown.back(), QChar(0x2026));
    const QTextLine first = whole->layout.lineAt(0);
    // The first line is full and must survive the cut unchanged. It is trimmed because a wrapped
    // line's range also covers the space it broke at.
    EXPECT_TRUE(shown.startsWith(whole->layout.text().mid(first.textStart(), first.textLength()).trimmed()));
    // The cut text is laid out again from scratch, so the added ellipsis must not push a word onto
    // a third line.
    const auto laid = shapeText(*cut, style, 300, true, true);
    EXPECT_EQ(laid->metrics.numLines, 2);
    EXPECT_LE(laid->metrics.textWidth, 300.01);

    // The three calls from here get nothing cut for different reasons: the text fits exactly, no
    // whole line fits, or the last line pokes out by only a fifth of its height.
    EXPECT_FALSE(cutToBox(*whole, style, 300, whole->metrics.textHeight)) << "it fits";
    EXPECT_FALSE(cutToBox(*whole, style, 300, lineHeight * 0.5))
        << "the box holds no line: clipped as before";
    // The last line pokes out by less than a quarter of its height: drawn, clipped at the box.
    EXPECT_FALSE(cutToBox(*whole, style, 300, whole->metrics.textHeight - lineHeight * 0.2));
    // A text of one line is left alone too, even in a box only 5 high.
    const auto oneLine = shapeText("Short", style, 300, true, true);
    EXPECT_FALSE(cutToBox(*oneLine, style, 300, 5));
}

TEST(QtText, AHugeWrappedTextInASmallBoxIsCutInOnePass) {
    std::string huge;
    // 20000 words of five bytes each make 100,000 bytes, nearly all of them beyond the box.
    for (int i = 0; i < 20000; ++i)
        huge += "word ";
    TextStyle style;
    style.size = 22;
    const auto whole = shapeText(huge, style, 330, true, true);
    const auto cut = cutToBox(*whole, style, 330, 53);
    ASSERT_TRUE(cut);
    // The result is sized by the box and not by the input: two lines' worth, under 200 bytes, the
    // ellipsis included.
    EXPECT_LT(cut->size(), 200u);
    EXPECT_EQ(shapeText(*cut, style, 330, true, true)->metrics.numLines, 2);
}

// A screen about to be shown has its texts shaped ahead, as its first frame would shape them:
// that frame then shapes nothing, and draws what it would have drawn unprepared.
TEST(QtText, APreparedScreenIsDrawnWithItsTextsShapedAhead) {
    const QSize device(1080, 1920);
    const double scale = device.width() / 640.0;
    // Both worlds get the same screen from here, so their caches and images can be compared. It
    // mixes the cases that are shaped differently: a text that fits, a one-line cut, a wrapped
    // cut, an input field, a hidden text and one in a nested container.
    auto build = [](QtWorld& w) {
        Container* screen = add<Container>(w.rt.stage(), w.rt);
        addText(*screen, w.rt, {20, 40, 300, 40}, "Ammunition");
        addText(*screen, w.rt, {20, 100, 200, 40}, "A label far too long for the box it sits in");
        TextField* wrapped = addText(*screen, w.rt, {20, 160, 300, 80}, paragraph, 30);
        wrapped->setWordWrap(true); // taller than its box: cut after the last line it holds
        TextField* typed = addText(*screen, w.rt, {20, 300, 300, 40}, "9mm Luger");
        typed->setInput(true);
        TextField* hidden = addText(*screen, w.rt, {20, 360, 300, 40}, "Not shown");
        hidden->setVisible(false);
        Container* inner = add<Container>(*screen, w.rt);
        addText(*inner, w.rt, {20, 420, 300, 40}, "Magazines", 22);
        return screen;
    };
    // The reference: a world drawn with no preparation. After this frame its cache holds just what
    // a first frame shapes.
    QtWorld fresh(scale);
    build(fresh);
    const QImage unprepared = renderStage(fresh.rt, device);

    QtWorld w(scale);
    Container* screen = build(w);
    screen->setX(2000); // waiting off the stage, as the home screen does while the app loads
    // Read after the move, so that only a change made by prepare itself could alter it.
    const uint64_t revision = w.rt.revision();
    w.backend.prepare(*screen);
    EXPECT_EQ(w.rt.revision(), revision) << "nothing changed";
    EXPECT_EQ(w.backend.textCache().size(), fresh.backend.textCache().size())
        << "the shapes the first frame needs, no more and no fewer";
    screen->setX(0);
    // Taken just before the frame. Had prepare shaped a text for another width, scale or cut than
    // the painter asks for, drawing would add an entry and the count would rise.
    const std::size_t shaped = w.backend.textCache().size();
    const QImage shown = renderStage(w.rt, device);
    EXPECT_EQ(w.backend.textCache().size(), shaped) << "the first frame shaped nothing";
    // No tolerance: shapes made ahead must give exactly the pixels of shapes made while drawing.
    EXPECT_EQ(differingPixels(shown, unprepared), 0);
}
