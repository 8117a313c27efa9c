#pragma once

#include "Externals/WZFoundation/ActionBar/WZActionBarButton.h"

#include <memory>

class QMenu;

/*!
    \brief The action bar's pull-down button: shows its image at its natural size, centred, and
    on a press pulls down its menu from the top edge (the maximum-y edge, above the button).

    The menu is the button's own copy (made by the bar from the item's menu): its entries are the
    same actions, so choosing one triggers the original action. Menu items are not auto-enabled.

    \note Main thread only.
*/
class WZActionBarPopupButton : public WZActionBarButton
{
public:
    explicit WZActionBarPopupButton(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZActionBarPopupButton() override;

    // Owned by the button.
    QMenu *menu() const { return m_menu.get(); }
    // Takes a copy of \a menu's entries (the actions themselves are shared); null clears.
    void setMenuCopyOf(const QMenu *menu);

    bool pullsDown() const { return true; }

    // The image at its natural size, centred in the bounds; an image larger than the bounds on an
    // axis is not shrunk on that axis.
    Platform::Rect imageRectForBounds(const Platform::Rect &bounds) const override;

    // Pulls the menu down; returns whether there was one to show.
    bool popUpMenu();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<QMenu> m_menu;
};
