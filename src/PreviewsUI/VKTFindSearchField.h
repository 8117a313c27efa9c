#pragma once

#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"

#include <QPointer>

#include <memory>

class QLabel;
class VKTFindSearchFieldCell;

/*!
    \brief The find bar's search field: a status label (the host's match count, grey,
    right-aligned) inside its right end, which narrows the editable text by the status width + 2
    points. The label stands left of the clear button while the field shows one and follows the
    field's size.

    \note Main thread only.
*/
class VKTFindSearchField : public VKTNonAnimatedSearchField
{
    Q_OBJECT

public:
    explicit VKTFindSearchField(QWidget *parent = nullptr);
    ~VKTFindSearchField() override;

    VKTFindSearchFieldCell *cell() const { return m_cell.get(); }
    QLabel *statusTextField() const;

    QString statusString() const;
    void setStatusString(const QString &string);

    // The field's own text area, without the status: inside the frame, after the search icon,
    // before the clear button while it shows.
    QRect textRect() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutStatus();

    std::unique_ptr<VKTFindSearchFieldCell> m_cell;
    QPointer<QLabel> m_statusTextField;
};
