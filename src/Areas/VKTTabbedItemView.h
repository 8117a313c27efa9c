#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/TrackingArea.h"

#include <QIcon>
#include <QPointer>

#include <memory>

class QLabel;
class QToolButton;
class VKTTabbedItem;
class VKTTabbedItemView;

// What a tab view tells its bar.
class VKTTabbedItemViewDelegate
{
public:
    virtual ~VKTTabbedItemViewDelegate();
    virtual void tabbedItemViewDidSelectClose(VKTTabbedItemView *view) = 0;
};

/*!
    \brief The view of one tab: its background with a one-point separator at the right edge, the
    image and title as a toggle cell (on while the tab is selected in the active bar), and a
    close button with its backdrop, shown while the mouse is over the tab. The view is not
    flipped.

    While installed it follows the item's title (also the tool tip) and image. A tab whose alpha
    is below 1 (outside the bar's visible run, or being dragged out) takes no click.

    \note Main thread.
*/
class VKTTabbedItemView : public WZView, public Platform::TrackingAreaOwner
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTabbedItemView, WZView)

public:
    static constexpr double CloseButtonSize = 10;
    static constexpr double CloseButtonInset = 6;
    static constexpr double CloseButtonWidthAddition = 24;

    explicit VKTTabbedItemView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTTabbedItemView() override;

    VKTTabbedItem *item() const { return m_item.get(); }
    void setItem(const std::shared_ptr<VKTTabbedItem> &item);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool closeAtRightSide() const { return m_closeAtRightSide; }
    void setCloseAtRightSide(bool right);
    // Not owned.
    VKTTabbedItemViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTTabbedItemViewDelegate *delegate) { m_delegate = delegate; }
    Platform::Rect targetFrame() const { return m_targetFrame; }
    void setTargetFrame(const Platform::Rect &frame) { m_targetFrame = frame; }
    double alphaValue() const { return m_alpha; }
    // Below 1 the tab takes no clicks.
    void setAlphaValue(double alpha);

    QToolButton *closeButton() const { return m_closeButton; }
    QLabel *closeButtonBackground() const { return m_closeButtonBackground; }
    Platform::TrackingArea *trackingArea() const { return m_trackingArea.get(); }
    // The toggle cell as it was last drawn.
    QString cellTitle() const { return m_cellTitle; }
    bool cellIsOn() const { return m_cellOn; }
    bool cellIsEnabled() const { return m_cellEnabled; }

    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const;
    Platform::Rect buttonRectForBounds(const Platform::Rect &bounds) const;
    static Platform::Rect buttonBackgroundFrameForButtonFrame(const Platform::Rect &frame);
    // The cell's natural width, plus 24 while the close button shows.
    double preferredWidth() const;

    void viewDidInstall() override;
    void viewWillUninstall() override;
    void updateTrackingAreas();
    void mouseEntered(const Platform::TrackingEvent &event) override;
    void mouseMoved(const Platform::TrackingEvent &event) override;
    void mouseExited(const Platform::TrackingEvent &event) override;
    // The close button's action.
    void selectClose();
    // Brings the close button, the backdrop and the cell up to date, as drawing does.
    void updateParts();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setCloseButtonShown(bool shown);
    void copyItemValues();
    QRect widgetRectForFrame(const Platform::Rect &frame) const;

    std::shared_ptr<VKTTabbedItem> m_item;
    bool m_selected = false;
    bool m_active = false;
    bool m_closeAtRightSide = false;
    VKTTabbedItemViewDelegate *m_delegate = nullptr;
    Platform::Rect m_targetFrame;
    double m_alpha = 1;
    QToolButton *m_closeButton = nullptr;
    QLabel *m_closeButtonBackground = nullptr;
    std::shared_ptr<Platform::TrackingArea> m_trackingArea;
    QString m_cellTitle;
    QIcon m_cellImage;
    bool m_cellOn = false;
    bool m_cellEnabled = false;
};
