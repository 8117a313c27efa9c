/*
 * Keeps a separator along the bottom edge and a background widget behind the content in step with
 * scrolling and resizing. The clip view's bounds notification, the document's resize and move
 * events and the view's own resize all meet in contentDidChange(), which refits the background and
 * decides anew whether the separator shows. The document is watched through an event filter, which
 * followDocument() moves whenever the document is replaced.
 */
#include "InterfaceUI/Views/VKTBorderedScrollView.h"

#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Platform/AppKit/ClipView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTimer>

VKTBorderedScrollView::VKTBorderedScrollView(QWidget *parent)
    : Platform::ScrollView(parent)
{
    m_bottomBorder = new WZSeparator(Platform::Rect(0, 0, 0, 0), this);
    m_bottomBorder->setLevel(2);
    m_bottomBorder->updateColor();
    contentView()->setPostsBoundsChangedNotifications(true);
    m_boundsToken = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSViewBoundsDidChangeNotification, contentView(),
        [this](const Platform::Notification &) { contentDidChange(); },
        QStringLiteral("VKTBorderedScrollView"));
    followDocument();
    updateBottomBorder();
}

VKTBorderedScrollView::~VKTBorderedScrollView()
{
    // The observer's closure captures this, so it must be gone before the object is.
    Platform::NotificationCenter::defaultCenter().removeObserver(m_boundsToken);
    if (m_followedDocument)
        m_followedDocument->removeEventFilter(this);
}

void VKTBorderedScrollView::setBackgroundView(QWidget *view)
{
    if (view == m_backgroundView)
        return;
    // A background deleted elsewhere reads as null through the QPointer and is skipped.
    // deleteLater() lets a view that is still handling an event finish first.
    if (QWidget *old = m_backgroundView) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_backgroundView = view;
    if (!view)
        return;
    // setParent() hides a widget, hence the show() at the end.
    view->setParent(this);
    view->setGeometry(rect());
    view->lower();
    view->show();
}

void VKTBorderedScrollView::setDocumentView(Platform::View *view)
{
    Platform::ScrollView::setDocumentView(view);
    followDocument();
    updateBottomBorder();
}

void VKTBorderedScrollView::followDocument()
{
    if (m_followedDocument)
        m_followedDocument->removeEventFilter(this);
    m_followedDocument = documentView();
    if (m_followedDocument)
        m_followedDocument->installEventFilter(this);
}

bool VKTBorderedScrollView::eventFilter(QObject *watched, QEvent *event)
{
    // With this as the timer's context, a pending call is dropped if the view is destroyed first.
    if (watched == m_followedDocument
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        // The clip view takes the document's new frame on the next pass.
        QTimer::singleShot(0, this, [this] { contentDidChange(); });
    return Platform::ScrollView::eventFilter(watched, event);
}

void VKTBorderedScrollView::resizeEvent(QResizeEvent *event)
{
    Platform::ScrollView::resizeEvent(event);
    contentDidChange();
}

void VKTBorderedScrollView::contentDidChange()
{
    if (m_backgroundView)
        m_backgroundView->setGeometry(rect());
    updateBottomBorder();
}

void VKTBorderedScrollView::updateBottomBorder()
{
    // The bottom edge, in the scroll view's own (top-left) coordinates.
    const QRect frame(0, height() - 1, width(), 1);
    if (m_bottomBorder->geometry() != frame)
        m_bottomBorder->setGeometry(frame);
    m_bottomBorder->raise();
    Platform::ClipView *clip = contentView();
    const Platform::Rect document = clip->documentRect();
    const Platform::Rect visible = clip->bounds();
    // A document taller than the visible area shows the border even when scrolled to its end. The
    // second test is for a shorter one that sits low: flipped, a 60-point document starting at 60
    // ends at 120, beyond a visible area ending at 100.
    bool shown = document.height() > visible.height();
    if (!shown) {
        shown = clip->isFlipped() ? document.maxY() > visible.maxY()
                                  : document.minY() < visible.minY();
    }
    // Equality means that the present state is the wrong one: hidden though it should show, or the
    // reverse.
    if (m_bottomBorder->isHidden() == shown)
        m_bottomBorder->setHidden(!shown);
}
