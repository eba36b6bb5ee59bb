#include "platform/qt/display/StageWindow.h"

#include "platform/display/Stage.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/Swipe.h"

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

constexpr int frameIntervalMs = 16;

bool fromTouchScreen(const QMouseEvent* e) {
    // Touches are handled as touches; Qt's mouse events made from them would press twice.
    const QPointingDevice* dev = e->pointingDevice();
    return dev && dev->type() == QInputDevice::DeviceType::TouchScreen;
}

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

bool isBackKey(int qtKey) {
    return qtKey == Qt::Key_Back || qtKey == Qt::Key_Escape;
}

} // namespace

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
    m_deviceOrientation =
        rt.stage().orientation() == Orientation::Unknown ? Orientation::Default : rt.stage().orientation();
    m_backend.setPaintRequester([this] { update(); });
    m_clock.start();
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(frameIntervalMs);
    QObject::connect(&m_frameTimer, &QTimer::timeout, this, [this] { frame(); });
    m_frameTimer.start();
    setDesktop(m_desktop);
}

StageWindow::~StageWindow() {
    m_backend.setPaintRequester(nullptr);
}

void StageWindow::setDesktop(bool desktop) {
    m_desktop = desktop;
    QObject::disconnect(m_screenLink);
    if (m_desktop || !screen())
        return;
    QScreen* s = screen();
    m_screenLink = QObject::connect(s, &QScreen::orientationChanged, this,
                                    [this](Qt::ScreenOrientation o) { setDeviceOrientation(fromScreen(o)); });
    setDeviceOrientation(fromScreen(s->orientation()));
}

QTransform StageWindow::stageToWindow() const {
    return stageTransform(m_rt.stage(), QSizeF(std::max(1, width()), std::max(1, height())));
}

QPointF StageWindow::toStage(QPointF windowPos) const {
    const Stage& stage = m_rt.stage();
    return {windowPos.x() * stage.stageWidth() / std::max(1, width()),
            windowPos.y() * stage.stageHeight() / std::max(1, height())};
}

void StageWindow::setBackground(QColor colour) {
    m_background = colour;
    update();
}

void StageWindow::setFrameLoopRunning(bool running) {
    if (running && !m_frameTimer.isActive())
        m_frameTimer.start();
    else if (!running)
        m_frameTimer.stop();
}

void StageWindow::frame() {
    uint64_t now = static_cast<uint64_t>(m_clock.elapsed());
    if (now > m_clockMs) {
        m_rt.advance(now - m_clockMs);
        m_clockMs = now;
    }
    followFocus();
    paintIfChanged();
}

void StageWindow::paintIfChanged() {
    if (!m_painted || m_rt.revision() != m_paintedRevision)
        update();
}

void StageWindow::updateDeviceScale() {
    const Stage& stage = m_rt.stage();
    double dpr = devicePixelRatio();
    if (width() > 0 && height() > 0)
        m_backend.setDeviceScale(width() / stage.stageWidth() * dpr, height() / stage.stageHeight() * dpr);
}

void StageWindow::paintEvent(QPaintEvent*) {
    m_paintedRevision = m_rt.revision();
    m_painted = true;
    updateDeviceScale();
    QPainter p(this);
    p.fillRect(QRect(QPoint(0, 0), size()), m_background);
    paintTree(p, m_rt.stage(), stageToWindow());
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
    if (wide && !isLandscape(m_deviceOrientation))
        setDeviceOrientation(Orientation::RotatedLeft);
    else if (!wide && isLandscape(m_deviceOrientation))
        setDeviceOrientation(Orientation::Default);
}

void StageWindow::setDeviceOrientation(Orientation o) {
    if (o == Orientation::Unknown)
        return;
    m_deviceOrientation = o;
    if (m_rt.stage().autoOrients())
        m_rt.setOrientation(o);
    updateDeviceScale();
    paintIfChanged();
}

void StageWindow::turnDevice() {
    Orientation before = m_deviceOrientation;
    Orientation after = nextQuarterTurn(before);
    setDeviceOrientation(after);
    if (isLandscape(before) != isLandscape(after))
        resize(height(), width());
}

// Input

void StageWindow::press(QPointF windowPos, uint64_t timestamp) {
    QPointF s = toStage(windowPos);
    m_lastPos = windowPos;
    m_pressed = true;
    m_pressAt = {s.x(), s.y()};
    m_pressTime = timestamp;
    m_rt.pointerDown(s.x(), s.y());
    paintIfChanged();
}

void StageWindow::move(QPointF windowPos) {
    QPointF s = toStage(windowPos);
    m_lastPos = windowPos;
    m_rt.pointerMove(s.x(), s.y());
    paintIfChanged();
}

void StageWindow::release(QPointF windowPos, uint64_t timestamp) {
    if (!m_pressed)
        return;
    m_pressed = false;
    QPointF s = toStage(windowPos);
    m_rt.pointerUp(s.x(), s.y());
    uint64_t held = timestamp >= m_pressTime ? timestamp - m_pressTime : 0;
    if (auto swipe = detectSwipe(m_pressAt, {s.x(), s.y()}, held))
        m_rt.swipe(swipe->offsetX, swipe->offsetY, m_pressAt.x, m_pressAt.y);
    paintIfChanged();
}

void StageWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || fromTouchScreen(e) || m_pressed)
        return;
    press(e->position(), e->timestamp());
    e->accept();
}

void StageWindow::mouseMoveEvent(QMouseEvent* e) {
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
            m_rt.pointerCancel(s.x(), s.y());
            paintIfChanged();
        }
    }
}

void StageWindow::keyPressEvent(QKeyEvent* e) {
    int key = e->key();
    if (m_desktop && key == Qt::Key_R && (e->modifiers() & Qt::ControlModifier)) {
        if (!e->isAutoRepeat())
            turnDevice();
        return;
    }
    bool back = isBackKey(key);
    if (back && e->isAutoRepeat())
        return; // one press, one step back
    bool prevented = m_rt.keyDown(appKeyCode(key));
    if (back) {
        m_backPassedOn = !prevented;
        if (!prevented) {
            if (m_unhandledBack)
                m_unhandledBack();
            if (!m_desktop) {
                e->ignore(); // the system's own back: leave the app
                return;
            }
        }
    } else if (key == Qt::Key_Backspace) {
        m_rt.typeText("\b");
    } else if (key == Qt::Key_Enter || key == Qt::Key_Return) {
        m_rt.typeText("\n");
    } else {
        QString typed = e->text();
        typed.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (!typed.isEmpty())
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
    m_rt.keyUp(appKeyCode(key));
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
    auto* field = dynamic_cast<TextField*>(m_rt.stage().focus());
    return field && field->isInput() ? field : nullptr;
}

void StageWindow::followFocus() {
    TextField* input = focusedInput();
    if (input == m_imField.get() && (input != nullptr) == m_imShown)
        return;
    m_imField = input;
    m_imShown = input != nullptr;
    QInputMethod* im = QGuiApplication::inputMethod();
    im->update(Qt::ImQueryAll);
    if (m_imShown)
        im->show();
    else
        im->hide();
}

bool StageWindow::event(QEvent* e) {
    if (e->type() == QEvent::InputMethodQuery) {
        auto* query = static_cast<QInputMethodQueryEvent*>(e);
        TextField* input = focusedInput();
        Qt::InputMethodQueries q = query->queries();
        if (q & Qt::ImEnabled)
            query->setValue(Qt::ImEnabled, input != nullptr);
        if (input) {
            QString text = QString::fromStdString(input->text());
            if (q & Qt::ImSurroundingText)
                query->setValue(Qt::ImSurroundingText, text);
            if (q & Qt::ImCursorPosition)
                query->setValue(Qt::ImCursorPosition, text.size());
            if (q & Qt::ImAnchorPosition)
                query->setValue(Qt::ImAnchorPosition, text.size());
            if (q & Qt::ImHints)
                query->setValue(Qt::ImHints, int(input->multiline() ? Qt::ImhMultiLine : Qt::ImhNone));
            if (q & Qt::ImCursorRectangle) {
                Rect box = input->bounds(&m_rt.stage());
                query->setValue(Qt::ImCursorRectangle,
                                stageToWindow().mapRect(QRectF(box.x, box.y, box.width, box.height)));
            }
        }
        query->accept();
        return true;
    }
    if (e->type() == QEvent::InputMethod) {
        auto* ime = static_cast<QInputMethodEvent*>(e);
        if (!ime->commitString().isEmpty())
            m_rt.typeText(ime->commitString().toStdString());
        ime->accept();
        paintIfChanged();
        return true;
    }
    return QRasterWindow::event(e);
}

} // namespace pv::qt
