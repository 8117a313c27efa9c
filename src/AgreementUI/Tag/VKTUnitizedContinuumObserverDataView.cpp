/*
 * Draws one coder's codings of one code as marks along a strip, and lets a press or drag choose a
 * quotation. Session, data, code and widget size feed updateRects(), which stores the marks and
 * the quotations behind them for both painting and hit testing. A choice is posted as a
 * notification rather than stored, and the strip takes it up through its own observer, as other
 * observing strips do. Geometry stays in strip coordinates and is converted only for painting and
 * for mouse points.
 */
#include "AgreementUI/Tag/VKTUnitizedContinuumObserverDataView.h"

#include "Agreement/DocumentUnit/VKTDocumentUnit.h"
#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/AgreementUILogging.h"
#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTLayer.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Strip = VKTUnitizedContinuumStripGeometry;

VKTUnitizedContinuumObserverDataView::VKTUnitizedContinuumObserverDataView(QWidget *parent)
    : Platform::View(parent)
{
    // The strip stretches with its row in width, while its height stays at that of sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(u"observerDataView"_s);
}

VKTUnitizedContinuumObserverDataView::~VKTUnitizedContinuumObserverDataView()
{
    stopObservingSession();
}

VKTAgreementSession *VKTUnitizedContinuumObserverDataView::session() const
{
    // The raw pointer is used only while the session's lifetime token has not expired; after that
    // the strip acts as if it had no session.
    return m_sessionLifetime.expired() ? nullptr : m_session;
}

void VKTUnitizedContinuumObserverDataView::stopObservingSession()
{
    // Deregistering from the session needs a live one, so this comes before the pointer and token
    // are cleared. The notification centre does not depend on the session, and its observer is
    // removed either way.
    if (VKTAgreementSession *current = session(); current && m_sessionObserver)
        current->removeObserver(m_sessionObserver);
    m_sessionObserver = 0;
    if (m_selectionObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_selectionObserver);
    m_selectionObserver = 0;
    m_session = nullptr;
    m_sessionLifetime.reset();
}

void VKTUnitizedContinuumObserverDataView::setSession(VKTAgreementSession *session)
{
    if (session == this->session())
        return;
    stopObservingSession();
    if (!session)
        return;
    m_session = session;
    m_sessionLifetime = session->lifetime();
    QPointer<VKTUnitizedContinuumObserverDataView> weak(this);
    m_sessionObserver = session->addObserver([weak](const QString &keyPath) {
        if (weak && keyPath == VKTAgreementSessionCurrentUsersKeyPath)
            weak->updateObserverColorFromSession();
    });
    // The null sender lets in the notification from any object, so a quotation chosen in one strip
    // is also marked in the others.
    m_selectionObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTAgreementWindowSelectedQuotationDidChangeNotification, nullptr,
        [weak](const Platform::Notification &notice) {
            if (!weak)
                return;
            // Without the key in userInfo this is null, and so is the cast: the selection is
            // cleared.
            auto *object = notice.userInfo.value(VKTAgreementWindowSelectedQuotationKey)
                               .value<Platform::Object *>();
            weak->setSelectedQuotation(dynamic_cast<VKTQuotation *>(object));
        });
    updateObserverColorFromSession();
    updateRects();
    updateSelectionRect();
}

namespace {

// Whether strips over \a a and \a b draw the same ticks: one continuum length, one list of
// document lengths.
bool drawSameTicks(const VKTUnitizedContinuumObserverData *a,
                   const VKTUnitizedContinuumObserverData *b)
{
    // With one side missing, the two are alike only if both are.
    if (!a || !b)
        return a == b;
    return a->continuumLength() == b->continuumLength()
        && a->documentLengths() == b->documentLengths();
}

// Whether \a a and \a b mark the same rectangles, in the same order.
bool drawSameMarks(const VKTUnitizedContinuumStripRects &a, const VKTUnitizedContinuumStripRects &b)
{
    // The four-iterator form also compares the counts, so three marks never equal four. Quotation
    // IDs are left out because they do not show in the painting.
    return std::equal(a.entries().cbegin(), a.entries().cend(), b.entries().cbegin(),
                      b.entries().cend(),
                      [](const auto &x, const auto &y) { return x.rect == y.rect; });
}

} // namespace

void VKTUnitizedContinuumObserverDataView::setObserverData(
    VKTUnitizedContinuumObserverDataPointer observerData)
{
    // A new result mostly brings the same codings: the strip is painted again only when it
    // would look different (every strip marked for painting costs the window a walk over the
    // items above it, shown or not).
    const VKTUnitizedContinuumObserverDataPointer previous = std::move(m_observerData);
    // Moved out before updateRects() replaces the marks, since the comparison at the end needs the
    // old ones.
    const VKTUnitizedContinuumStripRects previousRects = std::move(m_rects);
    m_observerData = std::move(observerData);
    updateObserverColorFromSession();
    updateRects();
    updateSelectionRect();
    // Colour and selection are not compared here: their own update methods ask for a repaint when
    // they change.
    if (!drawSameTicks(previous.get(), m_observerData.get())
        || !drawSameMarks(previousRects, m_rects))
        update();
}

void VKTUnitizedContinuumObserverDataView::setAgreementTag(VKTTag *tag)
{
    m_tag = tag;
    updateRects();
    update();
}

void VKTUnitizedContinuumObserverDataView::setSelectedQuotation(VKTQuotation *quotation)
{
    m_selectedQuotation = quotation;
    updateSelectionRect();
    update();
}

void VKTUnitizedContinuumObserverDataView::setSelectionRect(const QRectF &rect)
{
    if (rect == m_selectionRect)
        return;
    m_selectionRect = rect;
    update();
}

VKTQuotation *VKTUnitizedContinuumObserverDataView::quotationAt(size_t index) const
{
    // The index is that of an entry in m_rects; beyond the end the answer is null.
    return index < m_quotations.size() ? m_quotations[index].get() : nullptr;
}

QRectF VKTUnitizedContinuumObserverDataView::continuumRect() const
{
    return Strip::continuumRect(QRectF(QPointF(0, 0), QSizeF(size())));
}

void VKTUnitizedContinuumObserverDataView::updateObserverColorFromSession()
{
    VKTAgreementSession *current = session();
    // Black is used as long as the session or the data is missing.
    const QColor color = current && m_observerData
        ? current->colorForUserID(m_observerData->userID())
        : QColor(Qt::black);
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void VKTUnitizedContinuumObserverDataView::updateRects()
{
    // Emptied before the checks, so that an early return leaves no marks of the former data or
    // code.
    m_rects = {};
    m_quotations.clear();
    VKTTag *tag = m_tag.get();
    if (!m_observerData || !tag)
        return;
    VKTAgreementSession *current = session();
    Platform::ManagedObjectContext *context = current ? current->context() : nullptr;
    // Ranges whose quotation is gone are left out: the next continua result no longer has them.
    QList<VKTUnitizedContinuumRangeQuotationIDPair> drawn;
    // One quotation may have several ranges. With three ranges of the same quotation, the context
    // is asked once and the other two are served from here; a failed lookup is not remembered.
    QHash<VKTQuotationID, VKTQuotation *> quotations;
    for (const VKTUnitizedContinuumRangeQuotationIDPair &pair :
         m_observerData->rangesForTagID(tag->objectID())) {
        VKTQuotation *quotation = quotations.value(pair.quotationID);
        if (!quotation && context) {
            Platform::Error error;
            quotation = dynamic_cast<VKTQuotation *>(
                context->existingObjectWithID(pair.quotationID, &error));
            if (!quotation) {
                TAVREL_LOG(lcAgreementUI, Warning).noquote()
                    << u"Failed to get existing quotation for ID %1 with error %2"_s.arg(
                           pair.quotationID.uriRepresentation().toString(),
                           error.localizedDescription());
                continue;
            }
            quotations.insert(pair.quotationID, quotation);
        }
        // Without a context no quotation can be found, and the range is left out without a
        // warning.
        if (quotation)
            drawn.append(pair);
    }
    m_rects
        = VKTUnitizedContinuumStripRects(continuumRect(), m_observerData->continuumLength(), drawn);
    // Filled from the entries and not from the drawn ranges, so that an entry's index is also the
    // index of its quotation. Hit testing relies on this.
    for (const VKTUnitizedContinuumStripRects::Entry &entry : m_rects.entries())
        m_quotations.emplace_back(quotations.value(entry.quotationID));
}

void VKTUnitizedContinuumObserverDataView::updateSelectionRect()
{
    VKTQuotation *quotation = m_selectedQuotation.get();
    VKTLayer *layer = quotation && !quotation->isDeleted() ? quotation->layer() : nullptr;
    VKTDocument *document = layer ? layer->document() : nullptr;
    // A quotation that is deleted, has no layer or document, or lies in a document outside this
    // data gets no rectangle, and an earlier one is cleared.
    if (!document || !m_observerData
        || !m_observerData->documentIDs().contains(VKTDocumentID(document->objectID()))) {
        setSelectionRect({});
        return;
    }
    // An aggregated strip covers several documents, so the quotation's own range has to be shifted
    // by where its document begins. For a strip of one document the offset stays 0.
    quint64 offset = 0;
    if (m_observerData->isAggregated())
        if (VKTAgreementSession *current = session())
            offset = current->documentOffsetsByIdentifier().value(VKTDocumentIdentifier(document));
    setSelectionRect(Strip::selectionRect(
        QRectF(QPointF(0, 0), QSizeF(size())), m_observerData->continuumLength(),
        VKTDocumentUnit::locatorRangeInDocumentUnits(quotation), offset));
}

QSize VKTUnitizedContinuumObserverDataView::sizeHint() const
{
    return QSize(200, int(Strip::StripHeight));
}

QSize VKTUnitizedContinuumObserverDataView::minimumSizeHint() const
{
    return QSize(int(Strip::IconInset) + 10, int(Strip::StripHeight));
}

void VKTUnitizedContinuumObserverDataView::resizeEvent(QResizeEvent *event)
{
    Platform::View::resizeEvent(event);
    if (event->size() == event->oldSize())
        return;
    // Marks and selection are stored in coordinates worked out from the widget's size, so a new
    // size makes both out of date.
    updateRects();
    updateSelectionRect();
    update();
}

void VKTUnitizedContinuumObserverDataView::paintEvent(QPaintEvent *event)
{
    Platform::View::paintEvent(event);
    if (width() <= 0 || height() <= 0)
        return;
    const double boundsHeight = height();
    // Strip coordinates grow upwards and the widget's downwards: in a strip 20 high, a point at y
    // 12 is painted at 8.
    const auto toView
        = [boundsHeight](const QRectF &rect) { return Strip::toViewRect(rect, boundsHeight); };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted first, so that marks, coder and ticks lie on top of the tint.
    if (!m_selectionRect.isNull())
        painter.fillRect(toView(m_selectionRect),
                         VKTInterfaceColor::calibratedRed_0_898_green_0_510_blue_0_271_alpha_0_3());

    const QRectF continuum = continuumRect();
    if (!m_rects.isEmpty()) {
        // Marks overlap where a coder coded a passage inside another: fill the union.
        QPainterPath wide;
        // Qt's default odd-even rule would leave a hole wherever two marks overlap.
        wide.setFillRule(Qt::WindingFill);
        QPainterPath narrow;
        narrow.setFillRule(Qt::WindingFill);
        for (const VKTUnitizedContinuumStripRects::Entry &entry : m_rects.entries()) {
            // The half point inset keeps the outline, 1 wide, inside the mark: one from x 10 to 14
            // gets a path from 10.5 to 13.5, and its stroke reaches 10 and 14 again. A mark of
            // width 1 or less would shrink to nothing, so it is filled whole without an outline.
            if (entry.rect.width() > 1.0)
                wide.addRoundedRect(toView(entry.rect.adjusted(0.5, 0.5, -0.5, -0.5)), 1.0, 1.0);
            else
                narrow.addRect(toView(entry.rect));
        }
        // The fill takes 0.8 of the colour's own alpha, so 0.5 becomes 0.4, while the outline
        // keeps the full colour.
        QColor translucent = m_color;
        translucent.setAlphaF(m_color.alphaF() * 0.8f);
        painter.fillPath(wide, translucent);
        painter.setPen(QPen(m_color, 1.0));
        painter.drawPath(wide);
        painter.fillPath(narrow, m_color);
    }

    // The coder: a head over shoulders, centred on the strip's middle 8 points from the left.
    const QPointF centre(8.0, boundsHeight - (continuum.y() + continuum.height() * 0.5));
    QPainterPath coder;
    coder.addEllipse(QRectF(centre.x() - 2.0, centre.y() - 4.0, 4.0, 4.0));
    // The box starts 0.5 below the head and is 7 high, but only its upper half is drawn: the arc
    // runs from the left over the top to the right and closes along the middle, 4 below the
    // centre. Head and shoulders together thus span 4 above to 4 below.
    const QRectF shoulders(centre.x() - 3.0, centre.y() + 4.0 - 3.5, 6.0, 7.0);
    coder.moveTo(shoulders.left(), shoulders.center().y());
    coder.arcTo(shoulders, 180.0, -180.0);
    coder.closeSubpath();
    painter.fillPath(coder, m_color);

    // Smoothing would smear the baseline and ticks, which are thin upright and level lines, over
    // neighbouring pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor black = VKTInterfaceColor::black();
    painter.fillRect(
        toView(QRectF(continuum.x(), Strip::baselineY(continuum), continuum.width(), 1.0)), black);
    if (m_observerData) {
        const quint64 length = m_observerData->continuumLength();
        for (const quint64 unit : Strip::tickUnits(m_observerData->documentLengths()))
            painter.fillRect(toView(Strip::tickRect(continuum, length, unit)), black);
    }
}

// False means only that the mark hit stands for a coding or quotation that is gone. A point on no
// mark gives true and clears the selection.
bool VKTUnitizedContinuumObserverDataView::updateSelectionWithPosition(const QPointF &position)
{
    const QPointF point = Strip::fromViewPoint(position, height());
    const VKTUnitizedContinuumStripRects::Entry *entry = m_rects.entryAtPoint(point);
    VKTQuotation *chosen = nullptr;
    if (entry) {
        // The entry points into the array of entries, so the difference is its index: the third
        // entry gives 2.
        chosen = quotationAt(size_t(entry - m_rects.entries().data()));
        // The coding or its quotation may have been deleted since the continua were built.
        VKTAgreementSession *current = session();
        Platform::ManagedObjectContext *context = current ? current->context() : nullptr;
        // Both IDs are looked up because the link can be removed while its quotation stays.
        const bool stillThere = chosen && !chosen->isDeleted() && context
            && context->existingObjectWithID(entry->quotationID)
            && context->existingObjectWithID(entry->linkID);
        if (!stillThere)
            return false;
    }
    // Posted only on a change, so a drag within one mark does not repeat the notification. The
    // strip's own selection is set by its observer and not here.
    if (chosen != m_selectedQuotation.get()) {
        QVariantMap userInfo;
        if (chosen)
            userInfo.insert(VKTAgreementWindowSelectedQuotationKey,
                            QVariant::fromValue<Platform::Object *>(chosen));
        Platform::NotificationCenter::defaultCenter().post(
            VKTAgreementWindowSelectedQuotationDidChangeNotification, this, userInfo);
    }
    return true;
}

void VKTUnitizedContinuumObserverDataView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mousePressEvent(event);
        return;
    }
    if (!updateSelectionWithPosition(event->position())) {
        Platform::Application::shared().beep();
        event->accept();
        return;
    }
    // Looks at the selection as the notification left it. With a quotation chosen the press ends
    // here; otherwise ignore() lets Qt pass it on to the parent widget.
    if (m_selectedQuotation.get())
        event->accept();
    else
        event->ignore();
}

void VKTUnitizedContinuumObserverDataView::mouseMoveEvent(QMouseEvent *event)
{
    // The result is not used: dragging across a mark whose coding is gone keeps the present
    // selection and makes no beep, unlike a press.
    if (event->buttons() & Qt::LeftButton)
        updateSelectionWithPosition(event->position());
    event->accept();
}

void VKTUnitizedContinuumObserverDataView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release point is tested too, as the pointer may have moved since the last move event.
    if (event->button() == Qt::LeftButton)
        updateSelectionWithPosition(event->position());
    event->accept();
}
