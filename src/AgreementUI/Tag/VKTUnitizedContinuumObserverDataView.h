#pragma once

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumStripGeometry.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"

#include <QColor>
#include <QRectF>

#include <memory>
#include <vector>

class VKTAgreementSession;
class VKTQuotation;
class VKTTag;

/*!
    \brief One coder's strip under a code: the coder's continuum as a line with a tick at every
    document's end, the passages the coder coded with the code as marks in the coder's colour, the
    selected quotation's stretch highlighted, and the coder's icon at the left.

    A click on a mark selects its quotation in the whole window: the strip posts
    VKTAgreementWindowSelectedQuotationDidChangeNotification with it (the narrowest mark under the
    pointer wins), and every strip takes the selection from that notification, this one too. A
    click beside every mark clears a selection there was and otherwise goes on to the views
    below. A mark whose quotation or coding has been deleted since the continua were built is
    skipped with a beep; the next continua result draws the strip without it.

    The strip follows the session's coders (its colour) and the window's selected quotation; it
    holds the session weakly and stops following it when either goes.

    \note Main thread only.
*/
class VKTUnitizedContinuumObserverDataView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTUnitizedContinuumObserverDataView(QWidget *parent = nullptr);
    ~VKTUnitizedContinuumObserverDataView() override;

    VKTAgreementSession *session() const;
    void setSession(VKTAgreementSession *session);
    const VKTUnitizedContinuumObserverDataPointer &observerData() const { return m_observerData; }
    void setObserverData(VKTUnitizedContinuumObserverDataPointer observerData);
    VKTTag *agreementTag() const { return m_tag.get(); }
    void setAgreementTag(VKTTag *tag);
    const QColor &observerColor() const { return m_color; }
    VKTQuotation *selectedQuotation() const { return m_selectedQuotation.get(); }
    void setSelectedQuotation(VKTQuotation *quotation);
    // In upward coordinates, as the geometry gives it; the zero rectangle for none.
    const QRectF &selectionRect() const { return m_selectionRect; }
    void setSelectionRect(const QRectF &rect);

    // The marks, in upward coordinates of the current size.
    const VKTUnitizedContinuumStripRects &quotationRects() const { return m_rects; }
    // The quotation drawn in each mark, in quotationRects() order (null where it has gone).
    VKTQuotation *quotationAt(size_t index) const;
    QRectF continuumRect() const;

    void updateRects();
    void updateSelectionRect();
    void updateObserverColorFromSession();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Chooses the quotation under \a position (view coordinates); false when the mark under it
    // stands for a quotation or coding deleted since.
    bool updateSelectionWithPosition(const QPointF &position);
    void stopObservingSession();

    VKTAgreementSession *m_session = nullptr;
    std::weak_ptr<void> m_sessionLifetime;
    quint64 m_sessionObserver = 0;
    Platform::NotificationCenter::ObserverToken m_selectionObserver = 0;
    VKTUnitizedContinuumObserverDataPointer m_observerData;
    Platform::WeakRef<VKTTag> m_tag;
    QColor m_color = Qt::black;
    VKTUnitizedContinuumStripRects m_rects;
    std::vector<Platform::WeakRef<VKTQuotation>> m_quotations;
    Platform::WeakRef<VKTQuotation> m_selectedQuotation;
    QRectF m_selectionRect;
};
