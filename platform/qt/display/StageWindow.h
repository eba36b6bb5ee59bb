#pragma once

#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/QtDisplayBackend.h"

#include <QColor>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QRasterWindow>
#include <QTimer>
#include <QTransform>

#include <functional>
#include <optional>

namespace pv::qt {

/// The window that shows the stage: the canvas stretched exactly onto the window (top-left
/// aligned, unevenly where the proportions differ), the frame loop that advances the runtime on
/// the monotonic clock, and touch, mouse, key and text input in stage coordinates. On a desktop
/// the window's shape stands in for the device's orientation, Ctrl+R turns the virtual device a
/// quarter turn and Escape is the back key.
///
///     pv::qt::StageWindow window(rt, backend);
///     window.resize(540, 960);
///     window.show();
class StageWindow : public QRasterWindow {
public:
    StageWindow(Runtime& rt, QtDisplayBackend& backend, QWindow* parent = nullptr);
    ~StageWindow() override;

    /// Where a point of the window (in its logical pixels) lies on the stage.
    QPointF toStage(QPointF windowPos) const;
    /// Stage units to the window's logical pixels.
    QTransform stageToWindow() const;

    bool isDesktop() const { return m_desktop; }
    void setDesktop(bool desktop);
    /// Turns the virtual device a quarter turn (Default, RotatedRight, UpsideDown, RotatedLeft)
    /// and resizes the window to match.
    void turnDevice();
    Orientation deviceOrientation() const { return m_deviceOrientation; }

    void setBackground(QColor colour);
    /// Runs when the app did not prevent the back key's default action. On a device the key then
    /// goes back to the system, which leaves the app; on a desktop nothing else happens.
    void setUnhandledBackHandler(std::function<void()> fn) { m_unhandledBack = std::move(fn); }

    /// One turn of the frame loop: advances the runtime to the clock, tells the input method where
    /// the focused field's caret went, and asks for a paint only when something visible changed.
    void frame();
    void setFrameLoopRunning(bool running);
    /// Paints done so far.
    uint64_t paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void touchEvent(QTouchEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void press(QPointF windowPos, uint64_t timestamp);
    void move(QPointF windowPos);
    void release(QPointF windowPos, uint64_t timestamp);
    void paintIfChanged();
    void updateDeviceScale();
    void followWindowShape();
    void setDeviceOrientation(Orientation o);
    void followInput();
    void answerQuery(QInputMethodQueryEvent* query);
    void takeInput(QInputMethodEvent* ime);
    QRectF toWindow(const TextField& field, const Rect& box) const;
    TextField* focusedInput() const;

    Runtime& m_rt;
    QtDisplayBackend& m_backend;
    QTimer m_frameTimer;
    QElapsedTimer m_clock;
    uint64_t m_clockMs = 0;
    uint64_t m_paintedRevision = 0;
    bool m_painted = false;
    bool m_frameLoop = true;
    uint64_t m_paints = 0;
    QColor m_background = Qt::white;
    bool m_desktop = true;
    QMetaObject::Connection m_screenLink;
    Orientation m_deviceOrientation = Orientation::Default;
    std::function<void()> m_unhandledBack;
    bool m_backPassedOn = false;

    // The pointer: one press at a time, from the mouse or the first finger down.
    bool m_pressed = false;
    std::optional<int> m_touchId;
    Point m_pressAt;
    QPointF m_lastPos;
    uint64_t m_pressTime = 0;

    QRectF m_imCaret; // the caret where the input method last heard of it, in window pixels
};

/// Qt's key codes as the app reads them: Back and Escape are the back key, Enter and Return are 13.
int appKeyCode(int qtKey);

} // namespace pv::qt
