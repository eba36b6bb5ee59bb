/*
 * Builds small display trees, paints them through the Qt painter into images in memory, and judges
 * the result by single pixels, by the bounds of a colour, or by comparing two images. The stage
 * measures 640 by 960 units, so a 640x960 image gives one pixel a unit and 1080x1920 stretches it
 * unevenly. Tests that care about how much was painted call paintTree directly and read its
 * counts; the others go through renderStage. The later tests cover images kept between paints,
 * where the order of painting, changing and painting again is what is tested. The last one drives
 * ShapeCache alone, with no stage.
 */
#include "QtPixels.h"
#include "QtTestSupport.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Clip.h"
#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {

// Compares the three colour channels one by one and leaves alpha out, so a see-through pixel
// cannot be told from an opaque one here. The tolerance takes up the rounding of blending; the
// position goes into the message because many calls share one test.
void expectColour(const QImage& image, int x, int y, QRgb want, int tolerance = 2) {
    QRgb got = image.pixel(x, y);
    EXPECT_NEAR(qRed(got), qRed(want), tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(qGreen(got), qGreen(want), tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(qBlue(got), qBlue(want), tolerance) << "at " << x << "," << y;
}

// Some tests below declare a local QRect that is also called red. It hides this colour from there
// to the end of its scope, so colour checks have to come before it.
const QRgb red = qRgb(255, 0, 0);
const QRgb white = qRgb(255, 255, 255);

} // namespace

// Where a red rectangle lands for the matrix chain that places it: position, scale, a quarter
// turn, a parent's offset. Device pixels at 1080x1920 are 1.6875 by 2 per unit.
TEST(QtPaint, RectangleLandsWhereItsMatricesPutIt) {
    // The first seven numbers place the shape and its parent, and item is the rectangle in the
    // shape's own coordinates. The expected place is in stage units and is stretched to device
    // pixels in the loop.
    struct Case {
        const char* what;
        double parentX, parentY, x, y, scaleX, scaleY, rotation;
        Rect item;
        QRectF expectUnits; // on the stage
    };
    // In "scaled", 80x40 becomes 80 * 2 = 160 by 40 * 0.5 = 20, with the origin still at 100,200.
    // In "quarter turn", the item's y of 0..40 becomes x of -40..0, hence 260..300 on the stage,
    // and its x of 0..80 becomes y of 100..180.
    const Case cases[] = {
        {"plain", 0, 0, 100, 200, 1, 1, 0, {0, 0, 80, 40}, {100, 200, 80, 40}},
        {"item offset", 0, 0, 100, 200, 1, 1, 0, {20, 10, 80, 40}, {120, 210, 80, 40}},
        {"scaled", 0, 0, 100, 200, 2, 0.5, 0, {0, 0, 80, 40}, {100, 200, 160, 20}},
        {"parent offset", 50, 60, 100, 200, 1, 1, 0, {0, 0, 80, 40}, {150, 260, 80, 40}},
        // Clockwise quarter turn about the shape's origin: x' = -y, y' = x.
        {"quarter turn", 0, 0, 300, 100, 1, 1, 90, {0, 0, 80, 40}, {260, 100, 40, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtWorld w;
        Container* parent = add<Container>(w.rt.stage(), w.rt);
        parent->setPosition(c.parentX, c.parentY);
        Shape* s = addRect(*parent, w.rt, c.item, 0xFF0000);
        s->setPosition(c.x, c.y);
        s->setScaleX(c.scaleX);
        s->setScaleY(c.scaleY);
        s->setRotation(c.rotation);

        QImage image = renderStage(w.rt, QSize(1080, 1920));
        const double sx = 1080.0 / 640, sy = 1920.0 / 960;
        QRectF px(c.expectUnits.x() * sx, c.expectUnits.y() * sy, c.expectUnits.width() * sx,
                  c.expectUnits.height() * sy);
        // Edges may fall inside a pixel and come out blended, so the samples keep two pixels away
        // from them. For "plain", x runs from 168.75 to 303.75, which aligns to pixels 168..303;
        // the inside is then sampled at 170 and 301, the outside at 166 and 305.
        QRect inner = px.toAlignedRect().adjusted(2, 2, -2, -2);
        expectColour(image, inner.left(), inner.top(), red);
        expectColour(image, inner.right(), inner.bottom(), red);
        expectColour(image, inner.center().x(), inner.center().y(), red);
        // Just outside on every side.
        QRect outer = px.toAlignedRect().adjusted(-2, -2, 2, 2);
        expectColour(image, outer.left(), inner.center().y(), white);
        expectColour(image, outer.right(), inner.center().y(), white);
        expectColour(image, inner.center().x(), outer.top(), white);
        expectColour(image, inner.center().x(), outer.bottom(), white);
    }
}

// Three ways of not being seen: the object's own flag, an alpha of zero, and a hidden parent whose
// child is itself visible. The ground is white, so null bounds for the non-white pixels mean that
// none of the three left a trace.
TEST(QtPaint, HiddenAndTransparentObjectsAreNotPainted) {
    QtWorld w;
    addRect(w.rt.stage(), w.rt, {0, 0, 100, 100}, 0xFF0000)->setVisible(false);
    addRect(w.rt.stage(), w.rt, {200, 0, 100, 100}, 0xFF0000)->setAlpha(0);
    Container* hiddenParent = add<Container>(w.rt.stage(), w.rt);
    addRect(*hiddenParent, w.rt, {400, 0, 100, 100}, 0xFF0000);
    hiddenParent->setVisible(false);
    QImage image = renderStage(w.rt, QSize(640, 960));
    EXPECT_TRUE(inkBounds(image, [](QRgb c) { return !isWhite(c); }).isNull());
}

// The alphas of parent and child are multiplied. With 0.5 and 0.5 the red covers 0.25, so green
// and blue keep 0.75 of the white: 255 * 0.75 is about 191. The first and last cases both come to
// 0.5 and so to 128, whichever of the two objects carries the alpha.
TEST(QtPaint, AlphaMultipliesDownTheTree) {
    struct Case {
        double parentAlpha, childAlpha;
        int expectGreenBlue; // red over white: the other channels show the white left over
    };
    const Case cases[] = {{1, 0.5, 128}, {0.5, 0.5, 191}, {0.5, 1, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parentAlpha << " x " << c.childAlpha);
        QtWorld w;
        Container* parent = add<Container>(w.rt.stage(), w.rt);
        parent->setAlpha(c.parentAlpha);
        addRect(*parent, w.rt, {100, 100, 200, 200}, 0xFF0000)->setAlpha(c.childAlpha);
        QImage image = renderStage(w.rt, QSize(640, 960));
        expectColour(image, 200, 200, qRgb(255, c.expectGreenBlue, c.expectGreenBlue), 2);
    }
}

// Half-opaque blue over white leaves red and green at 128 and blue at 255. The gradients run from
// black to white, so the grey grows with the distance along the axis: 200 down a height of 400 is
// the middle, about 128.
TEST(QtPaint, ColourAlphaAndGradientFill) {
    QtWorld w;
    Shape* s = add<Shape>(w.rt.stage(), w.rt);
    s->add(rectItem({0, 0, 100, 100}, 0x0000FF, 0.5));
    ShapeItem g;
    g.type = ShapeItem::Type::Rect;
    g.rect = {200, 0, 100, 400};
    g.fill = Fill::linear({0x000000, 1}, {0xFFFFFF, 1}, 90); // top to bottom
    s->add(g);
    // The copy takes over the type; the area and the fill are replaced. This one is wider than
    // tall, so a gradient run along the wrong axis would show in the samples near its left and
    // right ends.
    ShapeItem h = g;
    h.rect = {400, 0, 200, 100};
    h.fill = Fill::linear({0x000000, 1}, {0xFFFFFF, 1}, 0); // left to right
    s->add(h);
    QImage image = renderStage(w.rt, QSize(640, 960));
    expectColour(image, 50, 50, qRgb(128, 128, 255));
    EXPECT_LT(qGray(image.pixel(250, 5)), 20);
    EXPECT_NEAR(qGray(image.pixel(250, 200)), 128, 8);
    EXPECT_GT(qGray(image.pixel(250, 395)), 235);
    EXPECT_LT(qGray(image.pixel(405, 50)), 20);
    EXPECT_GT(qGray(image.pixel(595, 50)), 235);
    // Two pixels of one column, near the top and the bottom: a left-to-right gradient must not
    // change between them.
    EXPECT_NEAR(qGray(image.pixel(400, 5)), qGray(image.pixel(400, 95)), 2); // constant down the column
}

// One shape holds five items placed well apart, so a sample tells about a single item. Samples sit
// both inside the outline and at spots that the item's bounding box would cover but the item
// itself must not.
TEST(QtPaint, ShapeItemsFillTheirOwnArea) {
    QtWorld w;
    Shape* s = add<Shape>(w.rt.stage(), w.rt);
    ShapeItem ellipse;
    ellipse.type = ShapeItem::Type::Ellipse;
    ellipse.rect = {0, 0, 200, 200};
    ellipse.fill = Fill::solid({0xFF0000, 1});
    s->add(ellipse);
    // Starts as a copy of the ellipse and so keeps its solid red fill.
    ShapeItem round = ellipse;
    round.type = ShapeItem::Type::RoundRect;
    round.rect = {300, 0, 200, 200};
    round.radius = 40;
    s->add(round);
    ShapeItem tri;
    tri.type = ShapeItem::Type::Path;
    tri.points = {{0, 300}, {200, 300}, {0, 500}};
    tri.fill = Fill::solid({0xFF0000, 1});
    s->add(tri);
    ShapeItem line;
    line.type = ShapeItem::Type::Line;
    // The stroke of 10 lies half on either side of the line, covering y 395..405. That is why the
    // sample at 400 is red and the one at 410 is white.
    line.points = {{300, 400}, {500, 400}};
    line.stroke = {10, {0xFF0000, 1}};
    s->add(line);
    // Has a stroke but is given no fill, so its middle must let the white ground through.
    ShapeItem ring;
    ring.type = ShapeItem::Type::Rect;
    ring.rect = {300, 600, 200, 200};
    ring.stroke = {10, {0xFF0000, 1}};
    s->add(ring);

    QImage image = renderStage(w.rt, QSize(640, 960));
    expectColour(image, 100, 100, red);
    // The circle has its centre at 100,100 and a radius of 100; this pixel is about 130 away from
    // the centre, yet inside the bounding box.
    expectColour(image, 8, 8, white); // the ellipse's corner
    expectColour(image, 400, 100, red);
    // The corner's arc is centred on 340,40 with radius 40. This pixel lies about 52 from that
    // centre, so it is cut off, while 303,100 on the straight side is filled.
    expectColour(image, 303, 3, white); // rounded corner
    expectColour(image, 303, 100, red);
    // The slanted side runs where x + (y - 300) = 200. Here the sum is 80, inside the triangle; at
    // 160,460 it is 320, outside.
    expectColour(image, 40, 340, red);
    expectColour(image, 160, 460, white); // beyond the diagonal
    expectColour(image, 400, 400, red);
    expectColour(image, 400, 410, white);
    expectColour(image, 300, 700, red);   // the outline
    expectColour(image, 400, 700, white); // no fill inside
}

// The content would fill the whole stage, so any white is the work of the mask. The mask is blue,
// a colour found nowhere else in the scene, so that painting it by mistake would be seen.
TEST(QtPaint, MaskClipsToItsShapeAndIsNotDrawn) {
    QtWorld w;
    Container* content = add<Container>(w.rt.stage(), w.rt);
    addRect(*content, w.rt, {0, 0, 640, 960}, 0xFF0000);
    Shape* mask = add<Shape>(w.rt.stage(), w.rt);
    ShapeItem circle;
    circle.type = ShapeItem::Type::Ellipse;
    circle.rect = {0, 0, 200, 200};
    circle.fill = Fill::solid({0x0000FF, 1});
    mask->add(circle);
    mask->setPosition(100, 300);
    content->setMask(mask);

    QImage image = renderStage(w.rt, QSize(640, 960));
    expectColour(image, 200, 400, red);
    expectColour(image, 108, 308, white); // inside the mask's box, outside its circle
    expectColour(image, 50, 50, white);
    expectColour(image, 600, 900, white);
    EXPECT_TRUE(inkBounds(image, [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 50; }).isNull())
        << "the mask itself is drawn";
    QRect red = inkBounds(image, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 50; });
    // The circle of 200 units at 100,300 covers pixels 100..299 across and 300..499 down, as the
    // right and bottom of a QRect name the last pixel inside. One pixel of slack allows for the
    // blended rim, which the colour test may leave out.
    EXPECT_NEAR(red.left(), 100, 1);
    EXPECT_NEAR(red.right(), 299, 1);
    EXPECT_NEAR(red.top(), 300, 1);
    EXPECT_NEAR(red.bottom(), 499, 1);
}

TEST(QtPaint, MaskFollowsItsOwnMatrixAndNestedMasksIntersect) {
    QtWorld w;
    Container* outer = add<Container>(w.rt.stage(), w.rt);
    Container* inner = add<Container>(*outer, w.rt);
    addRect(*inner, w.rt, {0, 0, 640, 960}, 0xFF0000);
    // A rectangle mask inside a moved, scaled holder: it covers 100..300 x 100..500.
    Container* holder = add<Container>(w.rt.stage(), w.rt);
    holder->setPosition(100, 100);
    holder->setScale(2);
    Shape* m1 = addRect(*holder, w.rt, {0, 0, 100, 200}, 0x00FF00);
    outer->setMask(m1);
    Shape* m2 = addRect(w.rt.stage(), w.rt, {200, 0, 400, 300}, 0x00FF00);
    inner->setMask(m2);

    QImage image = renderStage(w.rt, QSize(640, 960));
    QRect red = inkBounds(image, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 50; });
    // Compared exactly, with no slack: at one pixel a unit all the edges here fall on whole
    // pixels.
    EXPECT_EQ(red, QRect(QPoint(200, 100), QPoint(299, 299)));
    EXPECT_TRUE(inkBounds(image, [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 50; }).isNull());
}

// Only the shown look of a button is painted.
TEST(QtPaint, ButtonShowsItsCurrentLook) {
    // Both looks fill the same square in different colours, so one pixel tells which is shown. The
    // middle look is null. The stage takes over the button, and the raw pointer is kept to switch
    // its look between the two renders.
    QtWorld w;
    auto button = Owned<Button>(new Button(w.rt));
    auto up = Owned<Shape>(new Shape(w.rt));
    up->add(rectItem({0, 0, 100, 100}, 0xFF0000));
    auto down = Owned<Shape>(new Shape(w.rt));
    down->add(rectItem({0, 0, 100, 100}, 0x0000FF));
    button->setLooks(std::move(up), nullptr, std::move(down));
    Button* b = w.rt.stage().addChild(std::move(button));

    expectColour(renderStage(w.rt, QSize(640, 960)), 50, 50, red);
    b->showLook(Button::Look::Down);
    expectColour(renderStage(w.rt, QSize(640, 960)), 50, 50, qRgb(0, 0, 255));
}

// Moved up by 2000, the rows 20..29 take up y 0..1000 and the screen ends at 960. Row 19 ends
// exactly at 0 and row 30 starts at 1000, so ten rows must be painted; up to twelve are accepted
// for neighbours at the edges.
TEST(QtPaint, ObjectsOutsideTheDeviceAreSkipped) {
    QtWorld w;
    Container* list = add<Container>(w.rt.stage(), w.rt);
    for (int i = 0; i < 50; ++i)
        addRect(*list, w.rt, {0, 0, 600, 100}, 0xFF0000)->setY(i * 100);
    list->setY(-2000); // rows 20..29 (and the edges) show
    QImage image(640, 960, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintStats stats = paintTree(p, w.rt.stage(), QTransform());
    p.end();
    EXPECT_LE(stats.painted, 12);
    EXPECT_GE(stats.painted, 10);
    // The sum is the number of rows, so the containers around them are not counted, and a row is
    // either painted or culled.
    EXPECT_EQ(stats.painted + stats.culled, 50);
    expectColour(image, 300, 5, red);
    expectColour(image, 300, 955, red);
}

// Opaque art hides what lies wholly under it, so that is not painted: a layer over the whole screen
// hides all below it, one over part of it the rows it covers; a translucent or turned layer hides
// nothing.
TEST(QtPaint, LayersUnderOpaqueArtAreSkipped) {
    // The rows take y 0..90, 100..190 and so on to 400..490. A cover down to 450 leaves 40 units
    // of the last row showing, so that row and the cover are painted: 2. One down to 900 hides all
    // five, which leaves the cover alone: 1.
    struct Case {
        const char* name;
        Rect cover;
        double alpha;
        double rotation;
        int painted; // of the five rows under it, and the cover itself
    };
    const Case cases[] = {
        {"opaque, whole screen", {0, 0, 640, 960}, 1, 0, 1},
        {"opaque, larger than the screen", {-100, -216, 840, 1400}, 1, 0, 1},
        {"translucent", {0, 0, 640, 960}, 0.5, 0, 6},
        {"leaves a strip below the rows", {0, 0, 640, 900}, 1, 0, 1},
        {"leaves the last row in part", {0, 0, 640, 450}, 1, 0, 2},
        {"turned", {0, 0, 640, 960}, 1, 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtWorld w;
        Container* home = add<Container>(w.rt.stage(), w.rt);
        for (int i = 0; i < 5; ++i)
            addRect(*home, w.rt, {0, i * 100.0, 600, 90}, 0xFF0000);
        // Added after the rows, so it lies above them. Alpha and rotation are set on this
        // container and not on the cover, so the painter has to take them from the parent when it
        // decides what is hidden.
        Container* layer = add<Container>(*home, w.rt);
        layer->setAlpha(c.alpha);
        layer->setRotation(c.rotation);
        addRect(*layer, w.rt, c.cover, 0x0000FF);
        QImage image(640, 960, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintStats stats = paintTree(p, w.rt.stage(), QTransform());
        p.end();
        EXPECT_EQ(stats.painted, c.painted);
        // The translucent and turned cases are judged by the count alone, as neither has to give
        // plain blue here.
        if (c.alpha == 1 && c.rotation == 0)
            expectColour(image, 300, 50, qRgb(0, 0, 255), 2);
        // At y 470 the cover has ended and the last row is still there. Were that row skipped as
        // hidden, this pixel would be white.
        if (c.painted == 2)
            expectColour(image, 300, 470, red);
    }
}

// Follows one kept drawing through its life: made by the first paint after caching is turned on,
// reused after a move, replaced after a change inside, and dropped with its object. The row starts
// at a fractional place, so the direct and the cached paint may differ slightly at the edges.
TEST(QtPaint, CachedClipIsKeptUntilItsContentChanges) {
    QtWorld w;
    Container* row = add<Container>(w.rt.stage(), w.rt);
    addRect(*row, w.rt, {0, 0, 300, 100}, 0xFF0000);
    Shape* mark = addRect(*row, w.rt, {20, 20, 40, 40}, 0x0000FF);
    auto* label = row->addChild(Owned<TextField>(new TextField(w.rt)));
    label->setPosition(80, 20);
    label->setWidth(200);
    label->setHeight(60);
    label->setText("Arrowfield");
    row->setPosition(100.3, 200.6);
    const QSize size(1080, 1920);
    QImage direct = renderStage(w.rt, size);

    row->setCacheAsBitmap(true);
    QImage cached = renderStage(w.rt, size);
    DrawingCache& cache = w.backend.drawingCache();
    ASSERT_EQ(cache.size(), 1u);
    // The kept image is placed on whole device pixels, so only edge pixels may differ.
    double total = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            QRgb a = direct.pixel(x, y), b = cached.pixel(x, y);
            total +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // An average over all channels of the whole image, mostly white ground. It lets edge pixels
    // differ but would not pass a drawing that is missing or far out of place; the colour check
    // after it confirms the mark's position.
    EXPECT_LT(total / (size.width() * size.height() * 3.0), 0.5);
    expectColour(cached, int((100.3 + 40) * 1.6875), int((200.6 + 40) * 2), qRgb(0, 0, 255));
    // A QImage's cache key stands for its contents, so the same key later means the same drawing
    // was kept, and another key that it was made anew. The lookup takes the object and the two
    // device scales.
    const qint64 first = cache.valid(*row, 1.6875, 2)->image.cacheKey();

    row->setPosition(300, 600); // moving keeps the drawing
    QImage moved = renderStage(w.rt, size);
    ASSERT_NE(cache.valid(*row, 1.6875, 2), nullptr);
    EXPECT_EQ(cache.valid(*row, 1.6875, 2)->image.cacheKey(), first);
    expectColour(moved, int(300 * 1.6875) + 10, int(600 * 2) + 10, red);
    // The middle of the old place must be empty: the row now starts at 300 * 1.6875, about pixel
    // 506, far to the right of this one.
    expectColour(moved, int(100.3 * 1.6875) + 10, int(200.6 * 2) + 10, qRgb(255, 255, 255));

    mark->setX(200); // a change inside draws it again
    QImage changed = renderStage(w.rt, size);
    ASSERT_NE(cache.valid(*row, 1.6875, 2), nullptr);
    EXPECT_NE(cache.valid(*row, 1.6875, 2)->image.cacheKey(), first);
    // The mark's rectangle starts at 20 within its shape, so with x at 200 it covers 220..260 of
    // the row and 240 is its middle. At 40, where it was before, the row's red must be back.
    expectColour(changed, int((300 + 240) * 1.6875), int((600 + 40) * 2), qRgb(0, 0, 255));
    expectColour(changed, int((300 + 40) * 1.6875), int((600 + 40) * 2), red);

    row->parent()->removeChild(row);
    w.rt.flush();
    // The cache is counted after the removal, a flush and one more paint, in that order.
    renderStage(w.rt, size);
    EXPECT_EQ(cache.size(), 0u) << "the drawing goes with its object";
}

// A layer right on the stage that draws the same for a few paints is drawn from one image of
// its part on the screen; a change inside it draws it directly again until it settles anew.
TEST(QtPaint, StillStageLayersAreDrawnFromAnImage) {
    // Eight rows and the blue shape make nine painted objects while the layer is drawn directly.
    // The world must live through all the paints, since the layer settles by being painted
    // unchanged several times.
    QtWorld w;
    Container* root = add<Container>(w.rt.stage(), w.rt);
    for (int i = 0; i < 8; ++i)
        addRect(*root, w.rt, {0, i * 100.0, 600, 90}, 0xFF0000);
    Shape* last = addRect(*root, w.rt, {-500, 900, 2000, 500}, 0x0000FF); // reaches past the screen
    // Gives the caller a fresh white image and returns the count of painted objects. Nothing is
    // left over from an earlier image, so whatever is seen in it was laid down by this paint.
    auto paint = [&](QImage& image) {
        image = QImage(640, 960, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintStats stats = paintTree(p, w.rt.stage(), QTransform());
        p.end();
        return stats.painted;
    };
    QImage first, image;
    EXPECT_EQ(paint(first), 9);
    // The counts of the second and third paint are not checked, which leaves open when exactly the
    // layer settles, as long as the fourth paint uses the image.
    paint(image);
    paint(image);
    EXPECT_EQ(paint(image), 1) << "settled: one image";
    EXPECT_EQ(image, first) << "and it looks the same";
    EXPECT_EQ(paint(image), 1);

    last->setY(-50); // a change inside
    EXPECT_EQ(paint(image), 9);
    // The blue shape now begins at 850 instead of 900. This pixel was white before, between the
    // last row's end at 790 and the blue, so an outdated image would be caught; the same check
    // follows once the layer has settled again.
    expectColour(image, 300, 870, qRgb(0, 0, 255));
    paint(image);
    paint(image);
    EXPECT_EQ(paint(image), 1);
    expectColour(image, 300, 870, qRgb(0, 0, 255));
}

// A row drawn once into a bitmap at the device's scale looks the same as the row drawn directly,
// also where the stretch is uneven (1080x1920 is 1.6875 by 2 pixels per unit).
TEST(QtPaint, SnapshotAtDeviceScaleIsAsSharpAsDirectPainting) {
    struct Case {
        int w, h;
    };
    const Case cases[] = {{1280, 1920}, {1080, 1920}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const double sx = c.w / 640.0, sy = c.h / 960.0;
        QtWorld w;
        w.backend.setDeviceScale(sx, sy);
        Container* row = add<Container>(w.rt.stage(), w.rt);
        Shape* s = add<Shape>(*row, w.rt);
        ShapeItem r;
        r.type = ShapeItem::Type::RoundRect;
        r.rect = {0, 0, 300, 100};
        r.radius = 16;
        r.fill = Fill::solid({0x3366CC, 1});
        r.stroke = {3, {0x000000, 1}};
        s->add(r);
        addText(*row, w.rt, {20, 20, 260, 60}, "Sharp 1234", 28);
        // The whole drawn extent, the stroke's outer half included, starts on whole device pixels.
        const Rect extent = row->contentBounds();
        // Puts the corner of the drawn extent at 32,40, which is pixel 54,80 at 1.6875 by 2 and
        // 64,80 at 2 by 2. On fractional pixels the direct painting would blend its edges
        // differently from the bitmap, and the comparison would measure that instead of sharpness.
        row->setPosition(32 - extent.x, 40 - extent.y);
        const QImage direct = renderStage(w.rt, QSize(c.w, c.h));
        const QRect area = QRectF(20 * sx, 30 * sy, 330 * sx, 120 * sy).toAlignedRect();

        // Takes a picture of the row, shifted so that its extent begins at 0,0, and paints it as a
        // bitmap at the same 32,40. The row is hidden meanwhile, or it would be painted as well
        // and cover up differences. Both steps are undone at the end because this runs twice on
        // the same stage.
        auto viaSnapshot = [&] {
            auto picture = w.backend.snapshot(*row, Matrix{1, 0, 0, 1, -extent.x, -extent.y}, extent.width,
                                              extent.height);
            row->setVisible(false);
            Bitmap* bmp = w.rt.stage().addChild(Owned<Bitmap>(new Bitmap(w.rt, picture)));
            bmp->setPosition(32, 40);
            QImage drawn = renderStage(w.rt, QSize(c.w, c.h));
            w.rt.stage().removeChild(bmp);
            row->setVisible(true);
            return drawn;
        };
        // A pixel counts by its most different channel. The worst pixel finds a local fault such
        // as a blurred letter, and the mean finds a slight shift spread over the whole area.
        auto compare = [&](const QImage& other, int& worst, double& mean) {
            worst = 0;
            long total = 0, n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    QRgb p = direct.pixel(x, y), q = other.pixel(x, y);
                    int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q))});
                    worst = std::max(worst, d);
                    total += d;
                    ++n;
                }
            mean = double(total) / double(n);
        };

        auto picture = w.backend.snapshot(*row, Matrix{}, 300, 100);
        auto* qp = dynamic_cast<QtPicture*>(picture.get());
        ASSERT_NE(qp, nullptr);
        // Part pixels are rounded up so that the right and bottom edges are not cut: 300 * 1.6875
        // = 506.25 gives 507, and 100 * 2 gives 200. At four bytes a pixel that makes 405600
        // bytes.
        QSize pixels(int(std::ceil(300 * sx)), int(std::ceil(100 * sy)));
        EXPECT_EQ(qp->image().size(), pixels);
        EXPECT_EQ(qp->bytes(), size_t(pixels.width() * pixels.height() * 4));
        // The bottom left pixel lies outside the rounded corner.
        EXPECT_EQ(qp->image().pixel(0, pixels.height() - 1), 0u) << "transparent where nothing is drawn";

        int worst = 0;
        double mean = 0;
        compare(viaSnapshot(), worst, mean);
        EXPECT_LE(worst, 12);
        EXPECT_LT(mean, 0.2);
        // The check tells blur from sharpness: a snapshot at half the scale, stretched, is off.
        w.backend.setDeviceScale(sx / 2, sy / 2);
        // The new scale acts on the snapshot taken inside this call, while the direct image is
        // still the one painted at full scale. A large worst difference is wanted here.
        compare(viaSnapshot(), worst, mean);
        EXPECT_GT(worst, 60);
    }
}

// The matrix doubles the square and moves it by 5, so 0..10 becomes 5..25. The samples at 10 and
// 24 lie inside, those at 2 and 26 just outside. Had the shape's own position of 500 counted, the
// 40x40 picture would be empty.
TEST(QtPaint, SnapshotDrawsThroughItsMatrix) {
    QtWorld w(1);
    Shape* s = addRect(w.rt.stage(), w.rt, {0, 0, 10, 10}, 0xFF0000);
    s->setPosition(500, 500); // the source's own place is not part of the picture
    auto picture = w.backend.snapshot(*s, Matrix{2, 0, 0, 2, 5, 5}, 40, 40);
    const QImage& image = dynamic_cast<QtPicture&>(*picture).image();
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_EQ(image.pixel(10, 10), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(24, 24), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(26, 26)), 0);
}

TEST(QtPaint, DecodedImagePaintsAtItsSize) {
    QtWorld w;
    QImage source(20, 10, QImage::Format_ARGB32);
    source.fill(qRgb(0, 0, 255));
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buf, "PNG"));
    }
    // The bytes travel in a std::string, which holds zero bytes as well as others, so the PNG data
    // arrives at its full length.
    auto picture = w.backend.decodeImage(png.toStdString());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 20);
    EXPECT_EQ(picture->height(), 10);
    // Bytes that cannot be decoded, and no bytes at all, both give a null picture.
    EXPECT_EQ(w.backend.decodeImage("not an image"), nullptr);
    EXPECT_EQ(w.backend.decodeImage(""), nullptr);

    Bitmap* bmp = w.rt.stage().addChild(Owned<Bitmap>(new Bitmap(w.rt, picture)));
    bmp->setPosition(100, 100);
    bmp->setScale(3);
    QImage image = renderStage(w.rt, QSize(640, 960));
    QRect blue = inkBounds(image, [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; });
    // Three times 20 by 10 is 60 by 30, so the image covers pixels 100..159 across and 100..129
    // down. The slack of one allows for smoothing at the enlarged edges.
    EXPECT_NEAR(blue.left(), 100, 1);
    EXPECT_NEAR(blue.right(), 159, 1);
    EXPECT_NEAR(blue.bottom(), 129, 1);
}

// Curved art on a ground of one opaque colour, such as a price box on an offer row's card, is
// copied from one drawing of it kept for that ground: the copy lays down exactly the pixels the
// art drawn again would. Beside it, the same art with one pixel of its ground changed just
// outside the art, which is then drawn again.
TEST(QtPaint, ArtOnAPlainGroundIsCopiedAsItWouldBeDrawn) {
    struct Case {
        const char* what;
        double sx, sy;
        ShapeItem item;
        double x, y, alpha;
    };
    ShapeItem box = roundRectItem({0, 0, 156, 100}, 0xF2F6FA, 1, 14);
    box.stroke = {1.5, {0x9AA8B8, 1}};
    ShapeItem ring;
    ring.type = ShapeItem::Type::Ellipse;
    ring.rect = {0, 0, 90, 60};
    ring.fill = Fill::solid({0x3366CC, 0.7});
    ring.stroke = {3, {0x112233, 1}};
    ShapeItem arrow;
    arrow.type = ShapeItem::Type::Path;
    arrow.points = {{0, 0}, {80, 30}, {0, 60}, {20, 30}};
    arrow.closed = true;
    arrow.fill = Fill::solid({0xCC3333, 1});
    arrow.stroke = {2, {0x000000, 1}};
    const Case cases[] = {
        {"a price box, one pixel a unit", 1, 1, box, 100.3, 200.7, 1},
        {"a price box on a phone's uneven stretch", 1080 / 640.0, 1920 / 960.0, box, 458, 12, 1},
        {"a see-through ellipse, half faded", 1080 / 640.0, 1920 / 960.0, ring, 211.37, 90.5, 0.5},
        {"an outlined path at twice the scale", 2, 2, arrow, 40.25, 300.125, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QSize device(int(std::lround(640 * c.sx)), int(std::lround(960 * c.sy)));
        // Set by each call of draw below, from the same numbers, so it holds the same pixel
        // whether or not the mark is painted.
        QPoint mark; // the pixel just above and left of those the art touches: inside its copy
        // Builds a new world on each call, so the marked and the plain scene share no kept
        // drawings and the count handed back belongs to this scene alone.
        auto draw = [&](bool marked, std::size_t& kept) {
            QtWorld w(1);
            w.backend.setDeviceScale(c.sx, c.sy);
            addRect(w.rt.stage(), w.rt, {0, 0, 640, 960}, 0xFFFFFF);
            Shape* art = add<Shape>(w.rt.stage(), w.rt);
            art->add(c.item);
            art->setPosition(c.x, c.y);
            art->setAlpha(c.alpha);
            const Rect b = art->contentBounds();
            // Rounds the art's top left corner down to a device pixel and goes one further. In the
            // first case the stroke reaches 0.75 beyond the box: 100.3 - 0.75 = 99.55 gives 99,
            // then 98; 200.7 - 0.75 = 199.95 gives 199, then 198.
            mark = {int(std::floor((c.x + b.x) * c.sx)) - 1, int(std::floor((c.y + b.y) * c.sy)) - 1};
            if (marked) {
                auto dot = Owned<Shape>(new Shape(w.rt));
                // One device pixel expressed in stage units, hence the division by the scales.
                // Index 1 puts it above the white ground and below the art.
                dot->add(rectItem({mark.x() / c.sx, mark.y() / c.sy, 1 / c.sx, 1 / c.sy}, 0xFF0000));
                w.rt.stage().addChildAt(std::move(dot), 1);
            }
            const QImage first = renderStage(w.rt, device);
            // The second render is the one returned, so in the plain scene the comparison below
            // judges a copy from the kept drawing.
            const QImage again = renderStage(w.rt, device); // from the kept drawing, if any
            EXPECT_EQ(differingPixels(first, again), 0);
            kept = w.backend.shapeCache().size();
            return again;
        };
        std::size_t keptPlain = 0, keptMarked = 0;
        const QImage copied = draw(false, keptPlain);
        QImage drawn = draw(true, keptMarked);
        EXPECT_EQ(keptPlain, 1u) << "drawn once and kept";
        EXPECT_EQ(keptMarked, 0u) << "no plain ground: drawn each time";
        ASSERT_TRUE(QRect(QPoint(0, 0), device).contains(mark));
        EXPECT_NE(drawn.pixel(mark), copied.pixel(mark)) << "the mark lies where the art's copy would go";
        // The mark is the one difference the two scenes are meant to have. With that pixel evened
        // out, the copied and the freshly drawn art must agree everywhere.
        drawn.setPixel(mark, copied.pixel(mark));
        EXPECT_EQ(differingPixels(copied, drawn), 0);
    }
}

// The kept drawings stay within a count and a size in bytes, the most recently used kept.
TEST(QtShapeCache, KeepsItsLatestDrawingsWithinItsCountAndBytes) {
    // Keys differ just in the width of their rectangle, so each number stands for a drawing of its
    // own.
    auto keyOf = [](int n) {
        ShapeCache::Key key;
        key.items = {rectItem({0, 0, double(n), 1}, 0x000000)};
        return key;
    };
    ShapeCache cache;
    // These images take 256 bytes apiece, so here the count is the limit that is reached. Their
    // pixels are never filled in, as just their sizes matter.
    for (int n = 1; n <= 40; ++n)
        cache.put(keyOf(n), QImage(8, 8, QImage::Format_ARGB32_Premultiplied), {});
    EXPECT_EQ(cache.size(), ShapeCache::maxEntries);
    // A successful find counts as use. Without it, 20 would have the thirty newer drawings 21..50
    // ahead of it and would drop out as 25 does; with it, just the ten from 41 on are newer.
    ASSERT_TRUE(cache.find(keyOf(20))); // used now: kept past the next puts
    for (int n = 41; n <= 50; ++n)
        cache.put(keyOf(n), QImage(8, 8, QImage::Format_ARGB32_Premultiplied), {});
    EXPECT_TRUE(cache.find(keyOf(20)));
    EXPECT_FALSE(cache.find(keyOf(25)));

    // Screen-sized drawings: as many as the bytes allow, and always the newest, however big.
    for (int n = 1; n <= 6; ++n)
        cache.put(keyOf(100 + n), QImage(1064, 658, QImage::Format_ARGB32_Premultiplied), {});
    EXPECT_LE(cache.bytes(), ShapeCache::maxBytes);
    EXPECT_TRUE(cache.find(keyOf(106)));
    EXPECT_FALSE(cache.find(keyOf(101)));
    // This one alone takes 17640000 bytes, more than the six before it together, which already did
    // not fit. The others are all dropped, yet the newest stays although it is over the limit by
    // itself.
    cache.put(keyOf(200), QImage(2100, 2100, QImage::Format_ARGB32_Premultiplied), {});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.find(keyOf(200)));
}
