/*
 * Opens a real StageWindow on the sample runtime and sends it mouse, touch, key and input method
 * events, then checks what arrives on the stage, how the stage turns with the window, and when and
 * where it paints. The fixture keeps the window's frame loop off, so time moves only when a test
 * calls frame() or turns the loop on. Listeners copy events into one shared list, which tests
 * compare in order and clear between steps. The canvas is 640 by 960 upright, so a window of 320
 * by 480 halves every coordinate.
 */
#include "QtTestSupport.h"

#include "platform/display/Clip.h"
#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/StageWindow.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace pv;
using namespace pv::qt;
using namespace pv::qt::test;

namespace {

// What a listener copies out of one event. For pointer events x and y are stage coordinates, for
// swipes the direction; key stays 0 for anything but a key event.
struct Heard {
    std::string type;
    std::string target;
    double x = 0, y = 0;
    int key = 0;
};

/// A window on a fresh runtime, shown on the offscreen screen, its clock left to the test.
class QtStageWindow : public testing::Test {
protected:
    // An assertion that fails in here ends only this helper, and the calling test runs on.
    void open(int w, int h) {
        window = std::make_unique<StageWindow>(world.rt, world.backend);
        // Stopped before the window is shown, so no frame runs on its own.
        window->setFrameLoopRunning(false);
        window->resize(w, h);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Activation is asked for but not required: the result of the wait below is dropped.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window.get(), 1000);
    }

    // Records events of one type as they pass this object, including those that bubble up from its
    // children; `target` then names the child. The callback keeps a reference to the object, which
    // must outlive the listener.
    void listen(DisplayObject& obj, std::string_view type) {
        handles.push_back(obj.addEventListener(type, [this, &obj](Event& e) {
            if (e.currentTarget() != &obj)
                return;
            // A target without a name and a missing target both read as an empty string.
            Heard h{e.type(), e.target() ? e.target()->name() : "", 0, 0, 0};
            if (auto* p = dynamic_cast<PointerEvent*>(&e)) {
                h.x = p->stageX;
                h.y = p->stageY;
            }
            if (auto* k = dynamic_cast<KeyEvent*>(&e))
                h.key = k->keyCode;
            if (auto* s = dynamic_cast<SwipeEvent*>(&e)) {
                h.x = s->offsetX;
                h.y = s->offsetY;
            }
            heard.push_back(h);
        }));
    }

    void listenPointer(DisplayObject& obj) {
        for (auto type : {EventType::PointerDown, EventType::PointerUp, EventType::Click})
            listen(obj, type);
    }

    // The kinds of events heard, in order, so one comparison checks sequence and count together.
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (auto& h : heard)
            out.push_back(h.type);
        return out;
    }

    /// A mouse event with a timestamp of the test's choosing, straight to the window.
    void sendMouse(QEvent::Type type, QPointF pos, quint64 timestamp) {
        // As in real Qt events, a move names no button but has the left one held, while a release
        // names the left button and has none held.
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pos, pos, window->mapToGlobal(pos), button, held, Qt::NoModifier);
        // Gesture timing can be tested by these stamps alone, with no waiting.
        e.setTimestamp(timestamp);
        QGuiApplication::sendEvent(window.get(), &e);
    }

    // Sends one key click for each byte, so the text must be plain ASCII.
    void typeKeys(const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window.get(), *c);
    }

    // The world comes first and so is destroyed last: the window is built on its runtime and
    // backend.
    QtWorld world;
    std::unique_ptr<StageWindow> window;
    std::vector<Handle> handles;
    std::vector<Heard> heard;
};

// Only the container is named and the rectangle inside is not, so a test that expects this name
// also checks that the container, not the shape, is the event's target.
Container* addTarget(Runtime& rt, const std::string& name, Rect r) {
    Container* c = add<Container>(rt.stage(), rt);
    c->setName(name);
    c->setPosition(r.x, r.y);
    addRect(*c, rt, {0, 0, r.width, r.height}, 0x3366CC);
    return c;
}

} // namespace

TEST_F(QtStageWindow, MouseClickReachesTheObjectInStageCoordinates) {
    struct Case {
        int w, h;
        QPoint at;       // window pixels
        QPointF onStage; // where that is on the stage
    };
    // The canvas stretches separately in each direction. In the square window 500 of 1000 pixels
    // is 320 of 640 across but 480 of 960 down.
    const Case cases[] = {
        {320, 480, {150, 125}, {300, 250}},
        {1000, 1000, {500, 500}, {320, 480}}, // uneven stretch
        {1080, 1920, {540, 960}, {320, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The cases share one fixture, so what the last one heard, its handles and its objects go
        // first.
        heard.clear();
        handles.clear();
        world.rt.stage().removeChildren();
        Container* target = addTarget(world.rt, "target", {200, 200, 200, 400});
        listenPointer(*target);
        open(c.w, c.h);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, c.at);
        ASSERT_EQ(types(), (std::vector<std::string>{"mouseDown", "mouseUp", "click"}));
        for (auto& h : heard) {
            EXPECT_EQ(h.target, "target");
            EXPECT_NEAR(h.x, c.onStage.x(), 0.01);
            EXPECT_NEAR(h.y, c.onStage.y(), 0.01);
        }
        // open() builds the new window before the old pointer is replaced, so without this two
        // windows would stand on one runtime for a moment.
        window.reset();
    }
}

TEST_F(QtStageWindow, PressOnALabelThatTakesNoPointerGoesToTheButtonUnderIt) {
    Container* button = addTarget(world.rt, "okBtn", {100, 100, 300, 100});
    // Added after the button and with the same box, so it lies on top and covers it fully.
    TextField* label = addText(world.rt.stage(), world.rt, {100, 100, 300, 100}, "OK");
    label->setName("label");
    listenPointer(*button);
    listenPointer(*label);
    open(640, 960);
    label->setMouseEnabled(false);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    ASSERT_EQ(types(), (std::vector<std::string>{"mouseDown", "mouseUp", "click"}));
    EXPECT_EQ(heard[0].target, "okBtn");

    // While the label takes pointer events it is the target instead.
    heard.clear();
    label->setMouseEnabled(true);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    // Label and button are siblings, so the button hears nothing of a press on the label: three
    // events, not six.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].target, "label");
}

TEST_F(QtStageWindow, PressAndReleaseOnDifferentObjectsIsNoClick) {
    Container* a = addTarget(world.rt, "a", {0, 0, 300, 300});
    Container* b = addTarget(world.rt, "b", {340, 0, 300, 300});
    listenPointer(*a);
    listenPointer(*b);
    open(640, 960);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(window.get(), QPoint(400, 100));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 100));
    // The release goes to the object under the pointer at that moment, not to the one pressed, and
    // neither hears a click.
    ASSERT_EQ(types(), (std::vector<std::string>{"mouseDown", "mouseUp"}));
    EXPECT_EQ(heard[0].target, "a");
    EXPECT_EQ(heard[1].target, "b");
}

TEST_F(QtStageWindow, TouchPressesOnceAndClicks) {
    Container* target = addTarget(world.rt, "target", {200, 200, 200, 200});
    listenPointer(*target);
    open(320, 480);
    QPointingDevice* touch = QTest::createTouchDevice();
    QTest::touchEvent(window.get(), touch).press(0, QPoint(150, 150));
    QTest::touchEvent(window.get(), touch).move(0, QPoint(152, 151));
    QTest::touchEvent(window.get(), touch).release(0, QPoint(152, 151));
    // Lets anything still queued arrive before counting, such as a mouse press made from the
    // touch, which would show as a second mouseDown.
    QCoreApplication::processEvents();
    ASSERT_EQ(types(), (std::vector<std::string>{"mouseDown", "mouseUp", "click"}));
    EXPECT_NEAR(heard[0].x, 300, 0.01);
    EXPECT_NEAR(heard[0].y, 300, 0.01);
    // The click carries the point of release: (152, 151) in a half-size window is (304, 302) on
    // the stage.
    EXPECT_NEAR(heard[2].x, 304, 0.01);
    EXPECT_NEAR(heard[2].y, 302, 0.01);

    // A second finger does not press again while the first is down.
    heard.clear();
    QTest::touchEvent(window.get(), touch).press(0, QPoint(150, 150));
    // A touch event lists every finger still down, so the resting first one is reported along with
    // the second.
    QTest::touchEvent(window.get(), touch).stationary(0).press(1, QPoint(160, 160));
    QTest::touchEvent(window.get(), touch).stationary(0).release(1, QPoint(160, 160));
    QTest::touchEvent(window.get(), touch).release(0, QPoint(150, 150));
    QCoreApplication::processEvents();
    EXPECT_EQ(types(), (std::vector<std::string>{"mouseDown", "mouseUp", "click"}));
}

TEST_F(QtStageWindow, QuickFlickAlsoSwipes) {
    Container* target = addTarget(world.rt, "list", {0, 0, 640, 960});
    listen(*target, EventType::Swipe);
    listen(*target, EventType::PointerUp);
    open(640, 960);
    // Left to right in 120 ms.
    sendMouse(QEvent::MouseButtonPress, {100, 400}, 1000);
    // By the stamps the pointer travels 300 pixels right and 10 down in 120 ms.
    sendMouse(QEvent::MouseMove, {250, 405}, 1060);
    sendMouse(QEvent::MouseButtonRelease, {400, 410}, 1120);
    ASSERT_EQ(types(), (std::vector<std::string>{"mouseUp", "gestureSwipe"}));
    // The swipe carries a direction, not a distance: 1 is to the right, and the slight drift
    // downwards is dropped.
    EXPECT_EQ(heard[1].x, 1);
    EXPECT_EQ(heard[1].y, 0);

    // Upwards, by touch, at once.
    heard.clear();
    QPointingDevice* touch = QTest::createTouchDevice();
    QTest::touchEvent(window.get(), touch).press(0, QPoint(300, 800));
    QTest::touchEvent(window.get(), touch).move(0, QPoint(305, 500));
    QTest::touchEvent(window.get(), touch).release(0, QPoint(305, 400));
    ASSERT_EQ(types(), (std::vector<std::string>{"mouseUp", "gestureSwipe"}));
    EXPECT_EQ(heard[1].x, 0);
    // Stage y grows downwards, so up is -1.
    EXPECT_EQ(heard[1].y, -1);

    // The same travel held for half a second is a drag, not a swipe.
    heard.clear();
    sendMouse(QEvent::MouseButtonPress, {100, 400}, 5000);
    // The stamps lie 500 ms apart this time, over the same path.
    sendMouse(QEvent::MouseButtonRelease, {400, 410}, 5500);
    EXPECT_EQ(types(), (std::vector<std::string>{"mouseUp"}));
}

TEST_F(QtStageWindow, KeysReachTheAppWithItsCodes) {
    listen(world.rt.stage(), EventType::KeyDown);
    listen(world.rt.stage(), EventType::KeyUp);
    open(640, 960);
    struct Case {
        Qt::Key key;
        int code;
    };
    // Escape and Back share one code, and so do Return and Enter. The other keys keep Qt's own
    // value, which for A is 65.
    const Case cases[] = {{Qt::Key_Escape, 16777238}, {Qt::Key_Back, 16777238}, {Qt::Key_Return, 13},
                          {Qt::Key_Enter, 13},        {Qt::Key_A, 65},          {Qt::Key_Down, Qt::Key_Down}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        heard.clear();
        QTest::keyClick(window.get(), c.key);
        ASSERT_EQ(types(), (std::vector<std::string>{"keyDown", "keyUp"}));
        EXPECT_EQ(heard[0].key, c.code);
        EXPECT_EQ(heard[1].key, c.code);
    }
}

TEST_F(QtStageWindow, BackKeyNotPreventedLeavesTheDesktopAppAlone) {
    int unhandled = 0;
    open(640, 960);
    window->setUnhandledBackHandler([&] { ++unhandled; });
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(unhandled, 1);
    // An unhandled Back is passed to the handler and does not close the window.
    EXPECT_TRUE(window->isVisible());

    // The handle stays in scope until the second key click, which this listener marks as handled,
    // so the count stays at 1.
    Handle h = world.rt.stage().addEventListener(EventType::KeyDown, [](Event& e) { e.preventDefault(); });
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(unhandled, 1);
}

TEST_F(QtStageWindow, TypingGoesToTheFocusedInputField) {
    TextField* field = addText(world.rt.stage(), world.rt, {0, 0, 400, 50}, "");
    field->setInput(true);
    TextField* other = addText(world.rt.stage(), world.rt, {0, 100, 400, 50}, "");
    other->setInput(true);
    open(640, 960);
    typeKeys("308 Win");
    EXPECT_EQ(field->text(), "") << "no field has the focus yet";

    world.rt.stage().setFocus(field);
    window->frame();
    typeKeys("308 Win");
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "308 Wi");
    EXPECT_EQ(other->text(), "");

    // Text committed by the input method (the soft keyboard) arrives the same way.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("é"));
    QGuiApplication::sendEvent(window.get(), &ime);
    EXPECT_EQ(field->text(), "308 Wié");

    // One query can ask several things at once; each answer is read back by its own flag.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText);
    QGuiApplication::sendEvent(window.get(), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("308 Wié"));

    world.rt.stage().setFocus(nullptr);
    QInputMethodQueryEvent after(Qt::ImEnabled);
    QGuiApplication::sendEvent(window.get(), &after);
    // With no field in focus the platform is told that text input is off.
    EXPECT_FALSE(after.value(Qt::ImEnabled).toBool());
}

TEST_F(QtStageWindow, KeysEditTheFocusedFieldAtItsCaretAndEveryKeyIsReleased) {
    Container* form = add<Container>(world.rt.stage(), world.rt);
    form->setName("form");
    TextField* field = addText(*form, world.rt, {0, 0, 600, 80}, "");
    field->setInput(true);
    field->setWordWrap(true);
    field->setMultiline(true);
    listen(*form, EventType::KeyUp); // releases bubble up from the field
    open(640, 960);
    world.rt.stage().setFocus(field);
    typeKeys("hollow point");
    EXPECT_EQ(field->text(), "hollow point");
    // Six letters, a blank and five letters make twelve releases; the blank is the seventh, at
    // index 6.
    ASSERT_EQ(heard.size(), 12u);
    EXPECT_EQ(heard[0].key, Qt::Key_H);
    EXPECT_EQ(heard[0].target, "") << "the field, which has no name";
    EXPECT_EQ(heard[6].key, Qt::Key_Space);

    // The arrows move the caret, Shift selects, and typing replaces the selection.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(window.get(), Qt::Key_Left);
    // Six steps left from the end at 12 put the caret at 6, so this selects just the character
    // from 6 to 7.
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier); // the blank
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_EQ(field->text(), "hollow-point");

    // Copy and paste through Qt's clipboard; a shortcut types no letter.
    QTest::keyClick(window.get(), Qt::Key_Home);
    QTest::keyClick(window.get(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hollow-point"));
    EXPECT_EQ(field->text(), "hollow-point");
    // Drops the selection first; otherwise the blank typed next would replace the whole text.
    QTest::keyClick(window.get(), Qt::Key_End);
    QTest::keyClick(window.get(), Qt::Key_Space);
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "hollow-point hollow-point");

    QTest::keyClick(window.get(), Qt::Key_Backspace);
    // Backspace has taken the last "t"; from the very start Delete now takes the first "h".
    QTest::keyClick(window.get(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Delete);
    EXPECT_EQ(field->text(), "ollow-point hollow-poin");

    // Return is a key for the app, never a line break, even in a wrapping field.
    heard.clear();
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Enter);
    EXPECT_EQ(field->text(), "ollow-point hollow-poin");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].key, 13);
    EXPECT_EQ(heard[1].key, 13);
}

TEST_F(QtStageWindow, TheInputMethodComposesCommitsAndHearsWhereTheCaretIs) {
    Container* form = add<Container>(world.rt.stage(), world.rt);
    // The literal is split because a hex escape takes in every hex digit that follows, and the 9
    // would become part of it.
    TextField* field = addText(*form, world.rt, {40, 200, 400, 50},
                               "\xC3\xA9"
                               "9mm FMJ");
    field->setInput(true);
    listen(*form, EventType::KeyUp);
    open(320, 480); // half the canvas
    world.rt.stage().setFocus(field);
    // The field counts its caret in UTF-8 bytes: two for é and four for "9mm " make 6. Qt counts
    // UTF-16 units, so the queries below answer 5 for the same place.
    field->setCaret(6); // before "FMJ": the sixth UTF-16 unit
    window->frame();
    auto ask = [&](Qt::InputMethodQuery q) {
        QInputMethodQueryEvent query(q);
        QGuiApplication::sendEvent(window.get(), &query);
        return query.value(q);
    };

    // A composition shows at the caret and is not text yet; no key is released for it.
    QInputMethodEvent compose(QStringLiteral("JH"), {{QInputMethodEvent::Cursor, 1, 1}});
    // The cursor attribute puts the composition's cursor at 1, between J and H.
    QGuiApplication::sendEvent(window.get(), &compose);
    EXPECT_EQ(field->text(), "\xC3\xA9"
                             "9mm FMJ");
    EXPECT_EQ(field->shownText(), "\xC3\xA9"
                                  "9mm JHFMJ");
    // Byte 6, where the composition begins, plus one for the J.
    EXPECT_EQ(field->shownCaret(), 7u) << "the composition's own cursor";
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(ask(Qt::ImEnabled).toBool());
    EXPECT_EQ(ask(Qt::ImSurroundingText).toString(), QString::fromUtf8("\xC3\xA9"
                                                                       "9mm FMJ"));
    // The surrounding text and the cursor leave the composition out, so the position is still the
    // one before it.
    EXPECT_EQ(ask(Qt::ImCursorPosition).toInt(), 5);
    EXPECT_EQ(ask(Qt::ImAnchorPosition).toInt(), 5);
    EXPECT_EQ(ask(Qt::ImTextBeforeCursor).toString(), QString::fromUtf8("\xC3\xA9"
                                                                        "9mm "));
    // Where the field and its caret are, in the window's pixels, so the keyboard can keep clear.
    const QRectF box = ask(Qt::ImInputItemClipRectangle).toRectF();
    // The field's box of 40, 200, 400 by 50 on the stage, halved.
    EXPECT_EQ(box, QRectF(20, 100, 200, 25));
    const QRectF caret = ask(Qt::ImCursorRectangle).toRectF();
    EXPECT_TRUE(box.contains(caret.center()));
    // The caret's rectangle is relative to the field, so it is halved and then moved by the
    // field's left edge at 20.
    EXPECT_NEAR(caret.center().x(), 20 + 0.5 * (field->caretRect().x + field->caretRect().width / 2), 0.01);
    // Stop 6 is where the composition starts, so a caret one letter further on must lie to its
    // right.
    EXPECT_GT(caret.left(), 20 + 0.5 * caret::stopOf(field->geometry(), 6).x) << "after the composed J";

    // The commit replaces the composition and is followed by a key release.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("JHP"));
    QGuiApplication::sendEvent(window.get(), &commit);
    EXPECT_EQ(field->text(), "\xC3\xA9"
                             "9mm JHPFMJ");
    EXPECT_EQ(field->composing(), "");
    // One release stands for the whole commit, not one per letter, and carries the key of the last
    // letter.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].key, Qt::Key_P);

    // A correction replaces the two units before the caret.
    QInputMethodEvent correct;
    // Start -2 and length 2 count from the caret: in "JHP" they cover "HP", which becomes "SP".
    correct.setCommitString(QStringLiteral("SP"), -2, 2);
    QGuiApplication::sendEvent(window.get(), &correct);
    EXPECT_EQ(field->text(), "\xC3\xA9"
                             "9mm JSPFMJ");
    // Six bytes before the commit and three for "JSP".
    EXPECT_EQ(field->caret(), 9u);
    EXPECT_EQ(heard.size(), 2u);

    // The input method may move the caret and select.
    QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, 0, 4}});
    // Start and length are in UTF-16 units: four of them cover "é9mm", which is five bytes in the
    // field.
    QGuiApplication::sendEvent(window.get(), &select);
    EXPECT_EQ(field->selectedText(), "\xC3\xA9"
                                     "9mm");
    EXPECT_EQ(ask(Qt::ImAnchorPosition).toInt(), 0);
    EXPECT_EQ(ask(Qt::ImCursorPosition).toInt(), 4);
    EXPECT_EQ(ask(Qt::ImCurrentSelection).toString(), QString::fromUtf8("\xC3\xA9"
                                                                        "9mm"));
    EXPECT_EQ(heard.size(), 2u) << "moving the caret types nothing";

    // The soft keyboard's Enter is the Enter key, not a line break.
    QInputMethodEvent enter;
    enter.setCommitString(QStringLiteral("\n"));
    QGuiApplication::sendEvent(window.get(), &enter);
    // The text stays whole although part of it was selected when Enter came.
    EXPECT_EQ(field->text(), "\xC3\xA9"
                             "9mm JSPFMJ");
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].key, 13);
}

TEST_F(QtStageWindow, WindowShapeAndCtrlRTurnTheStage) {
    std::vector<std::pair<Orientation, Orientation>> turns;
    // Registered before the window opens, so a turn during opening would be heard too.
    Handle h = world.rt.stage().addEventListener(EventType::OrientationChange, [&](Event& e) {
        auto& o = static_cast<OrientationEvent&>(e);
        turns.emplace_back(o.beforeOrientation, o.afterOrientation);
    });
    open(480, 720);
    EXPECT_EQ(world.rt.stage().orientation(), Orientation::Default);
    EXPECT_TRUE(turns.empty());

    window->resize(900, 600);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return world.rt.stage().orientation() == Orientation::RotatedLeft; }, 2000));
    // Turned on its side the canvas is 960 wide instead of 640.
    EXPECT_EQ(world.rt.stage().stageWidth(), 960);
    window->resize(600, 900);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return world.rt.stage().orientation() == Orientation::Default; }, 2000));

    turns.clear();
    // Starting upright, four presses go once round and end where they began.
    const Orientation sequence[] = {Orientation::RotatedRight, Orientation::UpsideDown,
                                    Orientation::RotatedLeft, Orientation::Default};
    for (Orientation want : sequence) {
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        // The stage has turned as soon as the key is handled; the window takes its new shape
        // later, hence the wait below.
        EXPECT_EQ(world.rt.stage().orientation(), want);
        bool wide = isLandscape(want);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (window->width() > window->height()) == wide; }, 2000));
        QTest::qWait(30); // the resize event itself
        // By its shape alone a wide window gives RotatedLeft and a tall one Default, so a resize
        // that decided anew would undo RotatedRight and UpsideDown.
        EXPECT_EQ(world.rt.stage().orientation(), want) << "the resize kept the turn";
    }
    // One event for each press: a turn that was undone and redone on the way would raise the
    // count.
    EXPECT_EQ(turns.size(), 4u);
    EXPECT_EQ(window->size(), QSize(600, 900));
}

TEST_F(QtStageWindow, PaintsOnlyWhenSomethingChanged) {
    Shape* s = addRect(world.rt.stage(), world.rt, {0, 0, 10, 10}, 0xFF0000);
    open(320, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->paintCount() > 0; }, 2000));
    // Lets paints left over from opening finish before the count is taken.
    QTest::qWait(50);
    uint64_t before = window->paintCount();
    for (int i = 0; i < 5; ++i) {
        window->frame();
        QTest::qWait(20);
    }
    EXPECT_EQ(window->paintCount(), before);
    s->setX(100);
    window->frame();
    // Read straight after frame() with no events processed between, so the paint must have
    // happened inside the call.
    EXPECT_EQ(window->paintCount(), before + 1) << "painted within the tick that changed it";
    QTest::qWait(50);
    EXPECT_EQ(window->paintCount(), before + 1) << "and not once more at the platform's update slot";
}

// A layer that moves frame after frame is painted over a kept picture of what lies under it; once
// the stage stands still the picture goes, and letting it go paints no frame.
TEST_F(QtStageWindow, MovingLayerPaintsOverAKeptPictureThatGoesWhenTheStageStandsStill) {
    addRect(world.rt.stage(), world.rt, {0, 0, 640, 960}, 0xEEF1F4);
    Shape* tint = add<Shape>(world.rt.stage(), world.rt);
    tint->add(rectItem({0, 0, 640, 960}, 0x000000, 0.5));
    Container* layer = addTarget(world.rt, "layer", {0, 0, 200, 200});
    open(320, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->paintCount() > 0; }, 2000));
    for (int i = 1; i <= 6; ++i) {
        // Each step waits for its own paint, so the layer is seen to move in six painted frames in
        // a row.
        layer->setX(10.0 * i);
        const uint64_t before = window->paintCount();
        window->frame();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->paintCount() > before; }, 2000));
    }
    EXPECT_TRUE(world.backend.backdrop().holdsPicture());
    QTest::qWait(50);
    const uint64_t before = window->paintCount();
    // Nothing changes in these frames, so the picture has to go without any paint being counted.
    for (int i = 0; i < 20; ++i)
        window->frame();
    QTest::qWait(50);
    EXPECT_EQ(window->paintCount(), before);
    EXPECT_FALSE(world.backend.backdrop().holdsPicture());
}

TEST_F(QtStageWindow, FrameLoopRunsTheAppsClock) {
    open(320, 480);
    int ticks = 0;
    Timer timer(world.rt.juggler(), 50);
    timer.onTick([&] { ++ticks; });
    timer.start();
    // Here the window's own loop drives the app's timers; the test never calls frame().
    window->setFrameLoopRunning(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 3000));
    // Three ticks of 50 ms need at least 150 ms of app time.
    EXPECT_GE(world.rt.now(), 150u);
}

// A frame runs when it falls due, not up to a tick later: the loop wakes for the app's next frame
// or timer rather than on a grid of its own, and a frame's own work does not push the next one back.
TEST_F(QtStageWindow, FramesRunWhenTheyFallDue) {
    struct Case {
        int workMs; // time each frame's handler keeps the thread busy
    };
    // The second case keeps the thread busy in every frame, to show that this work does not add up
    // to a growing delay.
    for (const Case c : {Case{0}, Case{8}}) {
        SCOPED_TRACE(testing::Message() << "each frame busy for " << c.workMs << " ms");
        world.rt.stage().removeChildren();
        const double origin = world.rt.now(); // app time when the new window's clock starts
        QElapsedTimer wall; // started before the window's clock, so it reads at least as much
        wall.start();
        open(320, 480);
        auto appMs = [&] { return world.rt.now() - origin; };
        Clip* clip = add<Clip>(world.rt.stage(), world.rt);
        std::vector<double> lags;
        Handle every = clip->onEveryFrame([&] {
            // App time since the window's start is when the frame was due and the wall clock is
            // when it ran; the difference is its lateness.
            lags.push_back(double(wall.elapsed()) - appMs());
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < c.workMs) {
            }
        });
        window->frame(); // the runtime catches up with the clock, which ran while the window opened
        // The frames run while catching up were late through no fault of the loop, so they do not
        // count.
        lags.clear();
        int timerLate = -1;
        Timer timer(world.rt.juggler(), 130);
        timer.onTick([&] {
            // Keeps only the first tick. A timer that never fired leaves -1 and fails the check
            // below.
            if (timerLate < 0)
                timerLate = int(wall.elapsed() - appMs());
        });
        timer.start();
        // A plain event loop: QTest's waits sleep between their rounds, and timers would wait for them.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (lags.size() >= 60)
                loop.quit();
        });
        check.start(50);
        // Ends the wait after five seconds, so a stalled loop fails the count below instead of
        // hanging. The loop is the context object, so the shot dies with it.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        window->setFrameLoopRunning(true);
        loop.exec();
        window->setFrameLoopRunning(false);
        ASSERT_GE(lags.size(), 60u);
        std::sort(lags.begin(), lags.end());
        // The middle of the sorted list, so a few frames delayed by a busy machine do not fail the
        // test.
        EXPECT_LE(lags[lags.size() / 2], 4) << "the median frame ran this late (ms)";
        EXPECT_GE(timerLate, 0);
        // The timer may fall due while a frame's handler holds the thread, so that time is allowed
        // on top: 16 ms in the second case.
        EXPECT_LE(timerLate, 8 + c.workMs) << "a timer between frames wakes the loop too";
    }
}

// The window's own pixels: the canvas corners land on the window's corners.
TEST_F(QtStageWindow, StageFillsTheWindowExactly) {
    struct Case {
        int w, h;
    };
    const Case cases[] = {{1080, 1920}, {1920, 1080}, {1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        world.rt.stage().removeChildren();
        // Opened before the squares are added, because the window's shape decides the stage size
        // their corners are taken from.
        open(c.w, c.h);
        const Stage& stage = world.rt.stage();
        // A square window counts as upright.
        EXPECT_EQ(stage.orientation(), c.w > c.h ? Orientation::RotatedLeft : Orientation::Default);
        double sw = stage.stageWidth(), sh = stage.stageHeight();
        addRect(world.rt.stage(), world.rt, {0, 0, 10, 10}, 0xFF0000);
        addRect(world.rt.stage(), world.rt, {sw - 10, sh - 10, 10, 10}, 0x0000FF);
        EXPECT_DOUBLE_EQ(world.backend.deviceScaleX(), c.w / sw);
        EXPECT_DOUBLE_EQ(world.backend.deviceScaleY(), c.h / sh);
        // The single scale is the larger of the two: 1080 by 1920 gives 1.6875 across and 2 down,
        // so 2.
        EXPECT_DOUBLE_EQ(world.backend.deviceScale(), std::max(c.w / sw, c.h / sh));
        uint64_t before = window->paintCount();
        window->frame();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->paintCount() > before; }, 2000));
        QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        if (shot.size() != QSize(c.w, c.h)) // a platform that cannot grab: paint as the window does
            shot = renderStage(world.rt, QSize(c.w, c.h));
        // The thresholds leave out white ground as well as the other square.
        QRect redInk = inkBounds(shot, [](QRgb p) { return qRed(p) > 200 && qBlue(p) < 60; });
        QRect blueInk = inkBounds(shot, [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60; });
        double sx = c.w / sw, sy = c.h / sh;
        EXPECT_EQ(redInk.topLeft(), QPoint(0, 0));
        // QRect's right edge is the last pixel inside, so one is added to get the width. Ten units
        // at 1.6875 are 16.875 pixels, and the partly covered pixel may count or not, hence the
        // tolerance of 1.
        EXPECT_NEAR(redInk.right() + 1, 10 * sx, 1);
        EXPECT_NEAR(redInk.bottom() + 1, 10 * sy, 1);
        EXPECT_EQ(blueInk.bottomRight(), QPoint(c.w - 1, c.h - 1));
        EXPECT_NEAR(blueInk.left(), c.w - 10 * sx, 1);
        EXPECT_NEAR(blueInk.top(), c.h - 10 * sy, 1);
        window.reset();
    }
}
