#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QPointer>

class VKTArea;

/*!
    \brief The slot in which one area's view is shown: the view sits at the container's
    top-left corner, sized to the container and clamped to the area's minimum and maximum size
    (the minimum wins where they cross).

    While installed (in a window) the container follows changes of its area, of the area's
    limits and of its own frame; before that, setArea() only stores the area. Uninstalling
    empties it. It never deletes the area's view: a view it lets go loses its parent widget and
    so goes back to its area. The container is flipped. "area" is key-value observable.

    \note Main thread.
*/
class VKTAreaContainerView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTAreaContainerView, WZView)

public:
    explicit VKTAreaContainerView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTAreaContainerView() override;

    VKTArea *area() const;
    void setArea(VKTArea *area);

    void viewDidInstall() override;
    void viewWillUninstall() override;

    // Puts the area's view (loading it) into the container as its only subview.
    void updateAreaView();
    // Gives the area's view its clamped frame, only when it differs.
    void updateSize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void removeAllSubviews();

    QPointer<VKTArea> m_area;
};
