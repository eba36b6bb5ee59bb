/*
 * Runs an app's stage in a window. A single-shot timer drives frame(), which moves the runtime on
 * by the real time passed, paints when the runtime's revision differs from the one last painted,
 * and sets the timer for the next due moment. Mouse, touch, key and input method events are turned
 * into stage coordinates, app key codes or UTF-8 byte offsets, handed to the runtime, and mostly
 * followed by paintIfChanged() so their effect shows at once. The device orientation comes from
 * the window's shape or Ctrl+R on a desktop and from the screen elsewhere, but every route goes
 * through setDeviceOrientation().
 */
#include "platform/qt/display/StageWindow.h"

#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/QtText.h"
#include "platform/qt/display/Swipe.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QTouchEvent>

#include <algorithm>

namespace pv::qt {

namespace {

// Caps the timer's wait in frame(), so the loop still looks for a changed revision about once a
// frame when the next due moment is far off.
constexpr uint64_t longestWaitMs = 17; // one frame at 60 a second, rounded up

bool fromTouchScreen(const QMouseEvent* e) {
    // Touches are handled as touches; Qt's mouse events made from them would press twice.
    const QPointingDevice* dev = e->pointingDevice();
    // An event without a device counts as a real mouse event.
    return dev && dev->type() == QInputDevice::DeviceType::TouchScreen;
}

// What has no match here becomes Unknown, which setDeviceOrientation() ignores, so the orientation
// held so far stays.
Orientation fromScreen(Qt::ScreenOrientation o) {
    switch (o) {
    case Qt::PortraitOrientation:
        return Orientation::Default;
    case Qt::InvertedPortraitOrientation:
        return Orientation::UpsideDown;
    case Qt::LandscapeOrientation:
        return Orientation::RotatedLeft;
    case Qt::InvertedLandscapeOrientation:
        return Orientation::RotatedRight;
    default:
        return Orientation::Unknown;
    }
}

// The cycle is Default, RotatedRight, UpsideDown, RotatedLeft and back to Default. Unknown turns
// as Default does.
Orientation nextQuarterTurn(Orientation o) {
    switch (o) {
    case Orientation::RotatedRight:
        return Orientation::UpsideDown;
    case Orientation::UpsideDown:
        return Orientation::RotatedLeft;
    case Orientation::RotatedLeft:
        return Orientation::Default;
    default:
        return Orientation::RotatedRight;
    }
}

// Escape stands in for the back key, so a keyboard can step back as a phone does.
bool isBackKey(int qtKey) {
    return qtKey == Qt::Key_Back || qtKey == Qt::Key_Escape;
}

// Modifiers other than these three are dropped.
unsigned keyModifiers(Qt::KeyboardModifiers m) {
    unsigned out = 0;
    if (m & Qt::ShiftModifier)
        out |= KeyMod::Shift;
    if (m & Qt::ControlModifier)
        out |= KeyMod::Control;
    if (m & Qt::AltModifier)
        out |= KeyMod::Alt;
    return out;
}

} // namespace

// Keys without a mapping keep Qt's own number, so the app sees those values unchanged. Press and
// release both go through here and so report the same code.
int appKeyCode(int qtKey) {
    if (isBackKey(qtKey))
        return KeyCode::Back;
    if (qtKey == Qt::Key_Enter || qtKey == Qt::Key_Return)
        return KeyCode::Enter;
    return qtKey;
}

StageWindow::StageWindow(Runtime& rt, QtDisplayBackend& backend, QWindow* parent)
    : QRasterWindow(parent)
    , m_rt(rt)
    , m_backend(backend) {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    m_desktop = false;
#endif
    // Never starts as Unknown: followWindowShape() and turnDevice() reckon from this value.
    m_deviceOrientation =
        rt.stage().orientation() == Orientation::Unknown ? Orientation::Default : rt.stage().orientation();
    m_backend.setPaintRequester([this] { update(); });
    m_clock.start();
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setSingleShot(true);
    QObject::connect(&m_frameTimer, &QTimer::timeout, this, [this] { frame(); });
    // Fires only once the event loop runs, so the first tick comes after the constructor is done.
    m_frameTimer.start(0);
    setDesktop(m_desktop);
}

StageWindow::~StageWindow() {
    // The requester holds a pointer to this window, so it has to go before the window does. The
    // backend must therefore still be alive here.
    m_backend.setPaintRequester(nullptr);
}

void StageWindow::setDesktop(bool desktop) {
    m_desktop = desktop;
    // Dropping the old link first keeps a repeated call from leaving two connections, and cuts the
    // screen off when switching to desktop.
    QObject::disconnect(m_screenLink);
    if (m_desktop || !screen())
        return;
    QScreen* s = screen();
    m_screenLink = QObject::connect(s, &QScreen::orientationChanged, this,
                                    [this](Qt::ScreenOrientation o) { setDeviceOrientation(fromScreen(o)); });
    // The signal reports only later changes, so the present orientation is taken over here.
    setDeviceOrientation(fromScreen(s->orientation()));
}

QTransform StageWindow::stageToWindow() const {
    // A side of 0, as before the window has a size, counts as 1 so that the scale stays defined.
    return stageTransform(m_rt.stage(), QSizeF(std::max(1, width()), std::max(1, height())));
}

QPointF StageWindow::toStage(QPointF windowPos) const {
    const Stage& stage = m_rt.stage();
    // Each axis scales on its own: on a stage 1080 wide in a window 540 wide, x 270 becomes 270 *
    // 1080 / 540 = 540.
    return {windowPos.x() * stage.stageWidth() / std::max(1, width()),
            windowPos.y() * stage.stageHeight() / std::max(1, height())};
}

void StageWindow::setBackground(QColor colour) {
    m_background = colour;
    update();
}

void StageWindow::setFrameLoopRunning(bool running) {
    m_frameLoop = running;
    // A timer already waiting is left alone, so calling this again does not bring the next tick
    // forward.
    if (running && !m_frameTimer.isActive())
        m_frameTimer.start(0);
    else if (!running)
        m_frameTimer.stop();
}

void StageWindow::frame() {
    uint64_t now = static_cast<uint64_t>(m_clock.elapsed());
    // Whole milliseconds only: a second tick within the same one advances nothing, and the
    // fraction is not lost because m_clockMs keeps the last whole reading. All the time since the
    // last tick goes in as one step.
    if (now > m_clockMs) {
        m_rt.advance(now - m_clockMs);
        m_clockMs = now;
    }
    // Comes after the advance, which may have moved the field.
    followInput();
    // Asked before painting: paintEvent() brings m_paintedRevision level with the runtime, so
    // afterwards the test would also pass for a frame that had just changed.
    if (m_painted && m_rt.revision() == m_paintedRevision)
        m_backend.stageStill();
    paintIfChanged();
    if (!m_frameLoop)
        return;
    // The next tick falls when the app's next frame or timer is due, not on a grid of its own
    // that would run each frame up to a tick late and now and then two in one tick. The wait is
    // counted from the clock as it reads now, after this tick's own work and paint.
    const int64_t due = static_cast<int64_t>(m_rt.juggler().nextDue()),
                  at = static_cast<int64_t>(m_rt.juggler().now64());
    // Time since the reading this tick advanced to, including the part of a millisecond that
    // elapsed() cut off. With m_clockMs at 1020 and the clock now at 1022.4 ms, 2.4 ms are spent.
    const int64_t spentNs = m_clock.nsecsElapsed() - static_cast<int64_t>(m_clockMs) * 1000000;
    // Work already overdue gives 0, a tick as soon as the event loop is free.
    const int64_t waitNs = std::max<int64_t>(0, (due - at) * 1000000 - spentNs);
    // Rounded up, since a timer set short would fire before anything is due: 13 ms to go less 2.4
    // spent is 10.6, so the wait is 11.
    const int64_t wait = (waitNs + 999999) / 1000000;
    m_frameTimer.start(static_cast<int>(std::min<int64_t>(wait, longestWaitMs)));
}

void StageWindow::paintIfChanged() {
    // m_painted forces the first paint, when m_paintedRevision does not yet stand for anything
    // shown.
    if (m_painted && m_rt.revision() == m_paintedRevision)
        return;
    // Must come before the event below: it marks the window as needing paint, and without that the
    // update request would have nothing to draw. While the window is hidden, this is all that
    // happens.
    update();
    // Painted within this tick: the platform's own update slot may come up to a frame later, and
    // each frame shown would be a frame old.
    if (isExposed()) {
        QEvent request(QEvent::UpdateRequest);
        // sendEvent() delivers at once, so paintEvent() has run by the time it returns.
        QCoreApplication::sendEvent(this, &request);
    }
}

void StageWindow::updateDeviceScale() {
    const Stage& stage = m_rt.stage();
    double dpr = devicePixelRatio();
    // Device pixels per stage unit, for each axis: a window 1080 wide on a stage 540 wide, at a
    // pixel ratio of 2, gives 4.
    if (width() > 0 && height() > 0)
        m_backend.setDeviceScale(width() / stage.stageWidth() * dpr, height() / stage.stageHeight() * dpr);
}

void StageWindow::paintEvent(QPaintEvent*) {
    // Noted before drawing, so a change made while painting leaves the revisions unequal and the
    // next tick paints again.
    m_paintedRevision = m_rt.revision();
    m_painted = true;
    updateDeviceScale();
    QPainter p(this);
    paintFrame(p, m_rt.stage(), QSizeF(std::max(1, width()), std::max(1, height())), m_background);
    ++m_paints;
}

void StageWindow::resizeEvent(QResizeEvent*) {
    if (m_desktop)
        followWindowShape();
    updateDeviceScale();
    update();
}

void StageWindow::followWindowShape() {
    if (width() <= 0 || height() <= 0)
        return;
    // Only a change between tall and wide turns the device, so a turn made with Ctrl+R stays.
    bool wide = width() > height();
    // A square window counts as tall. Going from 540 by 960 to 960 by 540 turns a Default device
    // to RotatedLeft; widening it further changes nothing.
    if (wide && !isLandscape(m_deviceOrientation))
        setDeviceOrientation(Orientation::RotatedLeft);
    else if (!wide && isLandscape(m_deviceOrientation))
        setDeviceOrientation(Orientation::Default);
}

void StageWindow::setDeviceOrientation(Orientation o) {
    if (o == Orientation::Unknown)
        return;
    // Kept even when the stage does not turn by itself, so that followWindowShape() and
    // turnDevice() still know how the device is held.
    m_deviceOrientation = o;
    if (m_rt.stage().autoOrients())
        m_rt.setOrientation(o);
    // The turn may have changed the stage's sides, and the scale is worked out from them.
    updateDeviceScale();
    paintIfChanged();
}

void StageWindow::turnDevice() {
    Orientation before = m_deviceOrientation;
    Orientation after = nextQuarterTurn(before);
    // Set before the resize: resizeEvent() then finds a shape that agrees with the orientation and
    // leaves it alone. The other way round, a turn to RotatedRight could end as RotatedLeft.
    setDeviceOrientation(after);
    if (isLandscape(before) != isLandscape(after))
        resize(height(), width());
}

// Input

void StageWindow::press(QPointF windowPos, uint64_t timestamp) {
    QPointF s = toStage(windowPos);
    m_lastPos = windowPos;
    m_pressed = true;
    // Kept in stage units, as release() compares it with the end point to detect a swipe.
    m_pressAt = {s.x(), s.y()};
    m_pressTime = timestamp;
    m_rt.pointerDown(s.x(), s.y());
    paintIfChanged();
}

void StageWindow::move(QPointF windowPos) {
    QPointF s = toStage(windowPos);
    m_lastPos = windowPos;
    // No press is needed, so a hovering mouse reaches the runtime too.
    m_rt.pointerMove(s.x(), s.y());
    paintIfChanged();
}

void StageWindow::release(QPointF windowPos, uint64_t timestamp) {
    // The press may already have ended, as after a cancelled touch.
    if (!m_pressed)
        return;
    m_pressed = false;
    QPointF s = toStage(windowPos);
    m_rt.pointerUp(s.x(), s.y());
    // The times are unsigned: a release stamped before its press would wrap to a huge span, so it
    // counts as 0.
    uint64_t held = timestamp >= m_pressTime ? timestamp - m_pressTime : 0;
    // A swipe is reported in addition to the pointer's release, and after it.
    if (auto swipe = detectSwipe(m_pressAt, {s.x(), s.y()}, held))
        m_rt.swipe(swipe->offsetX, swipe->offsetY, m_pressAt.x, m_pressAt.y);
    paintIfChanged();
}

void StageWindow::mousePressEvent(QMouseEvent* e) {
    // Only one press at a time: a click during a touch is dropped, and touchEvent() likewise takes
    // up no finger while the mouse is down.
    if (e->button() != Qt::LeftButton || fromTouchScreen(e) || m_pressed)
        return;
    press(e->position(), e->timestamp());
    e->accept();
}

void StageWindow::mouseMoveEvent(QMouseEvent* e) {
    // While a finger holds the pointer, the mouse must not drag it away or end its press.
    if (fromTouchScreen(e) || m_touchId)
        return;
    move(e->position());
    e->accept();
}

void StageWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || fromTouchScreen(e) || m_touchId)
        return;
    release(e->position(), e->timestamp());
    e->accept();
}

void StageWindow::touchEvent(QTouchEvent* e) {
    e->accept();
    for (const QEventPoint& point : e->points()) {
        if (!m_touchId) {
            // Only a fresh touch takes the pointer. With two fingers down, lifting the first
            // leaves the second without effect until it is lifted and put down again.
            if (point.state() == QEventPoint::State::Pressed && !m_pressed) {
                m_touchId = point.id();
                press(point.position(), e->timestamp());
            }
            continue;
        }
        if (point.id() != *m_touchId)
            continue; // other fingers do not drive the pointer
        if (point.state() == QEventPoint::State::Updated) {
            move(point.position());
        } else if (point.state() == QEventPoint::State::Released) {
            m_touchId.reset();
            release(point.position(), e->timestamp());
        }
    }
    if (e->type() == QEvent::TouchCancel && m_touchId) {
        // The system took the touch: end the press where the finger was last seen, with no click.
        m_touchId.reset();
        if (m_pressed) {
            m_pressed = false;
            QPointF s = toStage(m_lastPos);
            // Goes round release(), so no swipe comes of it either.
            m_rt.pointerCancel(s.x(), s.y());
            paintIfChanged();
        }
    }
}

void StageWindow::keyPressEvent(QKeyEvent* e) {
    int key = e->key();
    if (m_desktop && key == Qt::Key_R && (e->modifiers() & Qt::ControlModifier)) {
        // Holding the keys turns the device once; the repeats are swallowed.
        if (!e->isAutoRepeat())
            turnDevice();
        return;
    }
    bool back = isBackKey(key);
    if (back && e->isAutoRepeat())
        return; // one press, one step back
    // The runtime edits the focused field with the editing keys (Backspace, arrows, Control+V);
    // Enter stays a key and breaks no line.
    bool prevented = m_rt.keyDown(appKeyCode(key), keyModifiers(e->modifiers()));
    if (back) {
        // Remembered for keyReleaseEvent(), so that the system gets both halves of a back key the
        // app did not use.
        m_backPassedOn = !prevented;
        if (!prevented) {
            if (m_unhandledBack)
                m_unhandledBack();
            if (!m_desktop) {
                e->ignore(); // the system's own back: leave the app
                return;
            }
        }
    } else if (!prevented) {
        // Control with a key is a shortcut, not text (Control with Alt is AltGr on some systems).
        const bool shortcut = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
        QString typed = e->text();
        // Keys such as Backspace and Enter carry control characters as their text; with those
        // removed nothing is left to type.
        typed.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (!typed.isEmpty() && !shortcut)
            m_rt.typeText(typed.toStdString());
    }
    e->accept();
    paintIfChanged();
}

void StageWindow::keyReleaseEvent(QKeyEvent* e) {
    int key = e->key();
    if (m_desktop && key == Qt::Key_R && (e->modifiers() & Qt::ControlModifier))
        return;
    bool back = isBackKey(key);
    if (back && e->isAutoRepeat())
        return;
    // The runtime hears the release even of a back key that is then passed on to the system.
    m_rt.keyUp(appKeyCode(key), keyModifiers(e->modifiers()));
    if (back && m_backPassedOn && !m_desktop) {
        m_backPassedOn = false;
        e->ignore();
        return;
    }
    e->accept();
    paintIfChanged();
}

// Text input through the platform's input method (the soft keyboard on a phone).

TextField* StageWindow::focusedInput() const {
    // Looked up afresh on each call, as the focus can change or the field go away between events.
    // The cast gives null both for no focus and for a focus that is not a text field.
    auto* field = dynamic_cast<TextField*>(m_rt.stage().focus());
    return field && field->isInput() ? field : nullptr;
}

QRectF StageWindow::toWindow(const TextField& field, const Rect& box) const {
    // Two steps: from the field's own units to the stage, then from the stage to the window.
    Rect onStage = field.concatenatedMatrix().mapRect(box);
    return stageToWindow().mapRect(QRectF(onStage.x, onStage.y, onStage.width, onStage.height));
}

void StageWindow::followInput() {
    // The field may move under the caret (a tween, a turn): the keyboard hears where it went.
    TextField* input = focusedInput();
    QRectF rect = input ? toWindow(*input, input->caretRect()) : QRectF();
    // The input method is told only of a change, not on every tick. Losing the field counts as
    // one, since the rectangle becomes empty.
    if (rect == m_imCaret)
        return;
    m_imCaret = rect;
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle |
                                           Qt::ImInputItemClipRectangle);
}

void StageWindow::answerQuery(QInputMethodQueryEvent* query) {
    TextField* input = focusedInput();
    Qt::InputMethodQueries q = query->queries();
    if (q & Qt::ImEnabled)
        query->setValue(Qt::ImEnabled, input != nullptr);
    // Without a field the only answer is that input is off.
    if (!input)
        return;
    const std::string& text = input->text();
    if (q & Qt::ImSurroundingText)
        query->setValue(Qt::ImSurroundingText, QString::fromStdString(text));
    // The field counts in UTF-8 bytes, Qt in UTF-16 units: with the caret just after "é", byte 2
    // is index 1.
    if (q & Qt::ImCursorPosition)
        query->setValue(Qt::ImCursorPosition, utf16Index(text, input->caret()));
    if (q & Qt::ImAnchorPosition)
        query->setValue(Qt::ImAnchorPosition, utf16Index(text, input->anchor()));
    if (q & Qt::ImCurrentSelection)
        query->setValue(Qt::ImCurrentSelection, QString::fromStdString(input->selectedText()));
    if (q & Qt::ImTextBeforeCursor)
        query->setValue(Qt::ImTextBeforeCursor, QString::fromStdString(text.substr(0, input->caret())));
    // Relies on the caret lying within the text, as substr() throws for a start beyond the end.
    if (q & Qt::ImTextAfterCursor)
        query->setValue(Qt::ImTextAfterCursor, QString::fromStdString(text.substr(input->caret())));
    // Without a positive limit the value is left unset, rather than reported as a length of 0.
    if ((q & Qt::ImMaximumTextLength) && input->maxChars() > 0)
        query->setValue(Qt::ImMaximumTextLength, input->maxChars());
    // Enter never breaks a line, so the keyboard shows its action key even in a wrapping field.
    if (q & Qt::ImHints)
        query->setValue(Qt::ImHints, int(Qt::ImhNone));
    if (q & Qt::ImCursorRectangle)
        query->setValue(Qt::ImCursorRectangle, toWindow(*input, input->caretRect()));
    if (q & Qt::ImAnchorRectangle)
        query->setValue(Qt::ImAnchorRectangle,
                        toWindow(*input, input->caretRectAt(input->shownOffset(input->anchor()))));
    if (q & Qt::ImInputItemClipRectangle)
        query->setValue(Qt::ImInputItemClipRectangle, toWindow(*input, input->contentBounds()));
}

void StageWindow::takeInput(QInputMethodEvent* ime) {
    // Held weakly, because committing text can remove the field while this method is still at
    // work.
    Weak<TextField> field = focusedInput();
    if (!field)
        return;
    // Each event carries the whole composition: the one shown so far goes, uncommitted.
    field->setComposing("");
    const std::string commit = ime->commitString().toStdString();
    bool replaces = false;
    if (ime->replacementLength() > 0 || ime->replacementStart() != 0) {
        // Replacement is counted in UTF-16 units from the caret.
        const std::string& text = field->text();
        // With "caf" and the caret at 3, a start of -3 and a length of 3 select bytes 0 to 3, and
        // the commit then takes their place. A start before the text is held at 0.
        const int from = std::max(0, utf16Index(text, field->caret()) + ime->replacementStart());
        field->setSelection(byteOffsetOf(text, from), byteOffsetOf(text, from + ime->replacementLength()));
        // Lets an empty commit through, which deletes the selected range. A start without a length
        // only moves the caret.
        replaces = ime->replacementLength() > 0;
    }
    if (!commit.empty() || replaces)
        m_rt.commitText(commit);
    // The commit's key release may have moved the focus, or removed the field.
    if (!field || focusedInput() != field.get())
        return;
    std::optional<std::size_t> cursor;
    const std::string preedit = ime->preeditString().toStdString();
    for (const QInputMethodEvent::Attribute& a : ime->attributes()) {
        if (a.type == QInputMethodEvent::Selection) {
            const std::string& text = field->text();
            // Counted in the field's text as it stands after the commit, so the attributes are
            // read only now.
            field->setSelection(byteOffsetOf(text, a.start), byteOffsetOf(text, a.start + a.length));
        } else if (a.type == QInputMethodEvent::Cursor) {
            // Counted within the composition, not the field's text: in "né", index 2 is byte 3. If
            // no such attribute comes, composeText() gets no cursor.
            cursor = byteOffsetOf(preedit, a.start);
        }
    }
    // Called for an empty composition too, which is how an event that only commits ends.
    m_rt.composeText(preedit, cursor);
}

bool StageWindow::event(QEvent* e) {
    if (e->type() == QEvent::InputMethodQuery) {
        auto* query = static_cast<QInputMethodQueryEvent*>(e);
        answerQuery(query);
        query->accept();
        return true;
    }
    if (e->type() == QEvent::InputMethod) {
        auto* ime = static_cast<QInputMethodEvent*>(e);
        takeInput(ime);
        ime->accept();
        // Typed or composed text shows at once instead of at the next tick.
        paintIfChanged();
        return true;
    }
    // Everything else must reach the base class, which hands it out to the paint, resize, mouse,
    // touch and key handlers above.
    return QRasterWindow::event(e);
}

} // namespace pv::qt
