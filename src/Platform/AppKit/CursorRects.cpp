#include "Platform/AppKit/CursorRects.h"

#include "Platform/AppKit/TrackingArea.h"
#include "Platform/AppKit/ViewHost_p.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace Platform {

namespace {

const auto HostName = QStringLiteral("CursorRectsHost");

// The rectangles of one view and its pending rebuild; an event filter and child of the view.
class CursorRectsHost : public QObject
{
public:
    explicit CursorRectsHost(QWidget *view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(HostName);
        view->installEventFilter(this);
        view->setMouseTracking(true);
    }

    ~CursorRectsHost() override
    {
        if (m_pending)
            m_pending->invalidate();
    }

    static CursorRectsHost *of(const QWidget *view, bool create)
    {
        return viewHost<CursorRectsHost>(view, HostName, create);
    }

    void invalidate()
    {
        if (m_pending)
            return;
        m_pending = RunLoop::main().perform([this] {
            m_pending.reset();
            rebuild();
        });
    }

    void rebuild()
    {
        rects.clear();
        if (reset) {
            const std::function<void()> handler = reset;
            handler();
        }
        const QPoint point = m_view->mapFromGlobal(QCursor::pos());
        apply(point);
    }

    void apply(const QPointF &point)
    {
        const std::optional<Cursor> cursor = cursorAt(point);
        if (cursor == m_applied)
            return;
        m_applied = cursor;
        if (cursor)
            m_view->setCursor(cursor->qCursor());
        else
            m_view->unsetCursor();
    }

    std::optional<Cursor> cursorAt(const QPointF &point) const
    {
        for (auto it = rects.crbegin(); it != rects.crend(); ++it) {
            if (TrackingArea::rectContainsPoint(it->rect, point))
                return it->cursor;
        }
        return std::nullopt;
    }

    bool isPending() const { return m_pending != nullptr; }

    QList<CursorRects::Entry> rects;
    std::function<void()> reset;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view)
            return false;
        switch (event->type()) {
        case QEvent::MouseMove:
            apply(static_cast<QMouseEvent *>(event)->position());
            break;
        case QEvent::Enter:
            apply(static_cast<QEnterEvent *>(event)->position());
            break;
        case QEvent::Resize:
        case QEvent::Show:
            invalidate();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_view;
    std::shared_ptr<Timer> m_pending;
    std::optional<Cursor> m_applied;
};

} // namespace

void CursorRects::setResetHandler(QWidget *view, std::function<void()> reset)
{
    if (!reset) {
        if (CursorRectsHost *host = CursorRectsHost::of(view, false)) {
            host->rects.clear();
            host->reset = nullptr;
            host->apply(QPointF(-1, -1));
        }
        return;
    }
    CursorRectsHost *host = CursorRectsHost::of(view, true);
    host->reset = std::move(reset);
    host->invalidate();
}

void CursorRects::add(QWidget *view, const QRectF &rect, const Cursor &cursor)
{
    CursorRectsHost::of(view, true)->rects.append(Entry { rect, cursor });
}

void CursorRects::discard(QWidget *view)
{
    if (CursorRectsHost *host = CursorRectsHost::of(view, false))
        host->rects.clear();
}

void CursorRects::invalidate(QWidget *view)
{
    CursorRectsHost::of(view, true)->invalidate();
}

bool CursorRects::isInvalid(const QWidget *view)
{
    const CursorRectsHost *host = CursorRectsHost::of(view, false);
    return host && host->isPending();
}

QList<CursorRects::Entry> CursorRects::rectsOfView(const QWidget *view)
{
    const CursorRectsHost *host = CursorRectsHost::of(view, false);
    return host ? host->rects : QList<Entry>();
}

std::optional<Cursor> CursorRects::cursorAt(const QWidget *view, const QPointF &point)
{
    const CursorRectsHost *host = CursorRectsHost::of(view, false);
    return host ? host->cursorAt(point) : std::nullopt;
}

} // namespace Platform
