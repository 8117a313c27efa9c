#pragma once

#include "Areas/VKTArea.h"

#include <QPointer>

class QPushButton;

namespace Platform {
class Responder;
} // namespace Platform

/*!
    \brief The bar under the pair table: "Unlink from Left Quotation", "Merge Quotations" (centred)
    and "Unlink from Right Quotation", each a validated button sending "removeLeftCoding:",
    "mergeQuotations:" and "removeRightCoding:" to the window, which enables them while a pair
    is selected. 28 points high, at least 400 wide.
*/
class VKTRedundantCodingsActionArea : public VKTArea
{
    Q_OBJECT

public:
    explicit VKTRedundantCodingsActionArea(QObject *parent = nullptr);
    ~VKTRedundantCodingsActionArea() override;

    // The window that answers the buttons (the responder the buttons ask and send to).
    void setCommandTarget(Platform::Responder *target);
    // After the view loaded.
    QPushButton *leftButton() const;
    QPushButton *centerButton() const;
    QPushButton *rightButton() const;

protected:
    void loadView() override;

private:
    Platform::Responder *m_target = nullptr;
    QPointer<QPushButton> m_leftButton;
    QPointer<QPushButton> m_centerButton;
    QPointer<QPushButton> m_rightButton;
};
