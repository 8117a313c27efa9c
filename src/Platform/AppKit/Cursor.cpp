#include "Platform/AppKit/Cursor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace Platform {

namespace {

// Watches the application's events while the pointer is hidden; the first mouse move or press
// shows it again.
class HiddenCursorWatcher : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::TabletMove:
        case QEvent::HoverMove:
        case QEvent::NonClientAreaMouseMove:
            show();
            break;
        default:
            break;
        }
        return false;
    }

    void show()
    {
        // Only the blank cursor put up here is taken down; one put over it stays.
        const QCursor *top = QGuiApplication::overrideCursor();
        if (top && top->shape() != Qt::BlankCursor)
            return;
        if (top)
            QGuiApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
        hidden = false;
    }

    bool hidden = false;
};

HiddenCursorWatcher &hiddenCursorWatcher()
{
    static auto *watcher = new HiddenCursorWatcher;
    return *watcher;
}

// A one-way resize cursor: a vertical bar and an arrow pointing left (rotated for the others).
QCursor drawOneWayCursor(int quarterTurns)
{
    constexpr int Size = 24;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(Size / 2.0, Size / 2.0);
    painter.rotate(90.0 * quarterTurns);
    QPainterPath shape;
    shape.addRect(QRectF(3, -8, 2.5, 16)); // the bar, on the side the divider cannot pass
    QPainterPath arrow;
    arrow.moveTo(-9, 0);
    arrow.lineTo(-3, -6);
    arrow.lineTo(-3, -2);
    arrow.lineTo(2, -2);
    arrow.lineTo(2, 2);
    arrow.lineTo(-3, 2);
    arrow.lineTo(-3, 6);
    arrow.closeSubpath();
    shape.addPath(arrow);
    painter.setPen(QPen(Qt::white, 2.0));
    painter.drawPath(shape);
    painter.fillPath(shape, Qt::black);
    painter.end();
    return QCursor(pixmap, Size / 2, Size / 2);
}

const QCursor &oneWayCursor(Cursor::Kind kind)
{
    static const std::array<QCursor, 4> cursors { drawOneWayCursor(0), drawOneWayCursor(2),
                                                  drawOneWayCursor(1), drawOneWayCursor(3) };
    switch (kind) {
    case Cursor::Kind::ResizeLeft:
        return cursors[0];
    case Cursor::Kind::ResizeRight:
        return cursors[1];
    case Cursor::Kind::ResizeUp:
        return cursors[2];
    default:
        return cursors[3];
    }
}

} // namespace

QCursor Cursor::qCursor() const
{
    switch (m_kind) {
    case Kind::Arrow:
        return QCursor(Qt::ArrowCursor);
    case Kind::IBeam:
        return QCursor(Qt::IBeamCursor);
    case Kind::PointingHand:
        return QCursor(Qt::PointingHandCursor);
    case Kind::OpenHand:
        return QCursor(Qt::OpenHandCursor);
    case Kind::ClosedHand:
        return QCursor(Qt::ClosedHandCursor);
    case Kind::Crosshair:
        return QCursor(Qt::CrossCursor);
    case Kind::OperationNotAllowed:
        return QCursor(Qt::ForbiddenCursor);
    case Kind::ResizeLeftRight:
        return QCursor(Qt::SplitHCursor);
    case Kind::ResizeUpDown:
        return QCursor(Qt::SplitVCursor);
    case Kind::ResizeLeft:
    case Kind::ResizeRight:
    case Kind::ResizeUp:
    case Kind::ResizeDown:
        return oneWayCursor(m_kind);
    }
    return QCursor(Qt::ArrowCursor);
}

void Cursor::setHiddenUntilMouseMoves()
{
    HiddenCursorWatcher &watcher = hiddenCursorWatcher();
    if (watcher.hidden || !qApp)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    qApp->installEventFilter(&watcher);
    watcher.hidden = true;
}

bool Cursor::isHiddenUntilMouseMoves()
{
    return hiddenCursorWatcher().hidden;
}

} // namespace Platform
