#pragma once

#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/TextFieldCell.h"

#include <functional>

/*!
    \brief A text cell with a small follow-link button fixed at its right edge: the text keeps
    14 points clear (10 for the button, 4 as a gap), and the field editor is placed over the
    text only. With the link hidden the cell is a plain text cell.

    The link action is a second action beside the field's ordinary one; without one a click on
    the button beeps. Observers of the field hear changes of the two link settings made on the
    cell through the change handler the field installs.
*/
class VKTLinkTextFieldCell : public Platform::TextFieldCell
{
public:
    VKTLinkTextFieldCell();
    ~VKTLinkTextFieldCell() override;
    VKTLinkTextFieldCell(const VKTLinkTextFieldCell &other);
    VKTLinkTextFieldCell &operator=(const VKTLinkTextFieldCell &) = delete;

    bool isLinkVisible() const { return m_linkVisible; }
    void setLinkVisible(bool visible);
    // The selector sent when the button is clicked; empty: none.
    QString linkAction() const { return m_linkAction; }
    void setLinkAction(const QString &selector);
    const Platform::ButtonCell &linkButtonCell() const { return m_linkButtonCell; }

    // Called after either link setting changed (the field's observers).
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;
    Platform::Rect linkRectForBounds(const Platform::Rect &bounds) const;

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;
    // Over the visible button: content and trackable area (5), and the button shows pressed;
    // elsewhere the text cell's answer, the button released.
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override;
    void editWithFrame(const Platform::Rect &frame, Platform::View *view,
                       QLineEdit *editor) override;
    void selectWithFrame(const Platform::Rect &frame, Platform::View *view, QLineEdit *editor,
                         qint64 start, qint64 length) override;

private:
    bool m_linkVisible = true;
    QString m_linkAction;
    // Its pressed state follows the hit tests.
    mutable Platform::ButtonCell m_linkButtonCell;
    std::function<void()> m_changeHandler;
};
