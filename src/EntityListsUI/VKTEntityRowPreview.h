#pragma once

#include <QColor>

#include <functional>
#include <memory>

class QMouseEvent;
class QWidget;
class VKTEntity;
class VKTProjectController;

/*!
    \brief The preview a row of the lists' preview mode shows of its entity: not scrollable, not
    selectable, not zoomable, without autoplay. The previews' module provides the real one
    (setMaker(), at start-up); without a maker a row shows the entity's title preview
    (VKTEntityTitlePreviewArea).

    A left click into the preview asks the click handler first: false keeps the preview from
    taking the click itself.

    \note Main thread only.
*/
class VKTEntityRowPreview
{
public:
    using ClickHandler = std::function<bool(QMouseEvent *event)>;
    using Maker = std::function<std::unique_ptr<VKTEntityRowPreview>(
        VKTProjectController *controller, const QColor &backgroundColor)>;

    static void setMaker(Maker maker);
    // The installed maker's preview, else the title preview.
    static std::unique_ptr<VKTEntityRowPreview> make(VKTProjectController *controller,
                                                     const QColor &backgroundColor);

    virtual ~VKTEntityRowPreview();

    virtual QWidget *view() = 0;
    virtual bool isViewLoaded() const = 0;
    virtual VKTEntity *entity() const = 0;
    // Changes nothing for the entity shown.
    virtual void setEntity(VKTEntity *entity) = 0;
    // How often the shown entity was replaced (a row that keeps its entity reloads nothing).
    virtual quint64 numberOfEntityChanges() const = 0;
    virtual void setClickHandler(ClickHandler handler) = 0;
};
