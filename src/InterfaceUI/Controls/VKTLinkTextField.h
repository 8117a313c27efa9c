#pragma once

#include "InterfaceUI/Controls/VKTLinkTextFieldCell.h"
#include "Platform/AppKit/View.h"

#include <QPointer>

class QLineEdit;

/*!
    \brief A text field with a follow-link button fixed at its right edge, drawn and hit-tested
    by its VKTLinkTextFieldCell.

    A press on the visible button tracks it: the button shows pressed while the pointer is over
    it, and a release over it sends the link action to the target (null: the responder chain)
    with the field as sender, or beeps without a link action; a release elsewhere sends nothing.
    A press on the text of an editable field puts the cell's field editor over the text; Return
    or leaving the editor stores its text as the value and sends the ordinary action.

    linkVisibleChanged() and linkActionChanged() report changes made on the field or on its
    cell alike.
*/
class VKTLinkTextField : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTLinkTextField(QWidget *parent = nullptr);
    ~VKTLinkTextField() override;

    VKTLinkTextFieldCell &cell() { return m_cell; }
    const VKTLinkTextFieldCell &cell() const { return m_cell; }

    QVariant objectValue() const { return m_cell.objectValue(); }
    void setObjectValue(const QVariant &value);
    bool isLinkVisible() const { return m_cell.isLinkVisible(); }
    void setLinkVisible(bool visible) { m_cell.setLinkVisible(visible); }
    QString linkAction() const { return m_cell.linkAction(); }
    void setLinkAction(const QString &selector) { m_cell.setLinkAction(selector); }
    QString action() const { return m_action; }
    void setAction(const QString &selector) { m_action = selector; }
    // Held weakly; null goes through the responder chain.
    Platform::Responder *target() const;
    void setTarget(Platform::Responder *target);

    // The field editor while the text is edited, else null.
    QLineEdit *fieldEditor() const { return m_editor.data(); }

    bool isFlipped() const override { return true; }

Q_SIGNALS:
    void linkVisibleChanged();
    void linkActionChanged();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Platform::Point locationOf(QMouseEvent *event) const;
    bool hitsLink(const Platform::Point &location);
    void beginEditing();
    void endEditing();

    VKTLinkTextFieldCell m_cell;
    bool m_trackingLink = false;
    bool m_lastHitLink = false;
    bool m_previousLinkVisible = true;
    QString m_previousLinkAction;
    QString m_action;
    Platform::Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
    QPointer<QLineEdit> m_editor;
};
