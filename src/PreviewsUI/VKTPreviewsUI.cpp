#include "PreviewsUI/VKTPreviewsUI.h"

#include "EntityListsUI/VKTEntityRowPreview.h"
#include "ModelKit/Model/VKTEntity.h"
#include "PreviewsUI/VKTEntityMultimediaPreviewArea.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"

#include <QMouseEvent>
#include <QWidget>

namespace {

// The entity preview in a list row: the row's host, asked about every click. Only the media
// preview takes clicks itself (it asks on the release); the other previews do nothing with a
// click in a row, so their views let it through to the preview's own view, which asks on the
// press.
class EntityPreviewRow : public QObject,
                         public VKTEntityRowPreview,
                         public VKTEntityPreviewAreaDelegate
{
public:
    EntityPreviewRow(VKTProjectController *controller, const QColor &backgroundColor)
        : m_area(std::make_unique<VKTEntityPreviewArea>(
            controller ? controller->weak_from_this().lock() : nullptr, false, false, false, false,
            backgroundColor))
    {
        m_area->setDelegate(this);
    }
    ~EntityPreviewRow() override
    {
        if (m_area->isViewLoaded())
            m_area->view()->removeEventFilter(this);
        m_area->setDelegate(nullptr);
    }

    VKTEntityPreviewArea *area() const { return m_area.get(); }

    QWidget *view() override
    {
        const bool loaded = m_area->isViewLoaded();
        QWidget *view = m_area->view();
        if (!loaded) {
            view->installEventFilter(this);
            passClicksThrough();
        }
        return view;
    }
    bool isViewLoaded() const override { return m_area->isViewLoaded(); }
    VKTEntity *entity() const override { return dynamic_cast<VKTEntity *>(m_area->entity()); }
    void setEntity(VKTEntity *entity) override
    {
        if (m_area->entity() == entity)
            return;
        ++m_changes;
        m_area->setEntity(entity);
        passClicksThrough();
    }
    quint64 numberOfEntityChanges() const override { return m_changes; }
    void setClickHandler(ClickHandler handler) override { m_handler = std::move(handler); }

    bool entityPreviewAreaWasClickedWithEvent(VKTEntityPreviewArea *, QMouseEvent *event) override
    {
        return m_handler ? m_handler(event) : true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type first: a view being destroyed still sends its child events here.
        if (event->type() != QEvent::MouseButtonPress || !m_area->isViewLoaded()
            || watched != m_area->view())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_handler)
            return false;
        return !m_handler(mouse);
    }

private:
    void passClicksThrough()
    {
        VKTArea *active = m_area->activePreviewArea();
        if (!active || !active->isViewLoaded())
            return;
        const bool media = active == m_area->multimediaPreviewArea();
        active->view()->setAttribute(Qt::WA_TransparentForMouseEvents, !media);
    }

    std::unique_ptr<VKTEntityPreviewArea> m_area;
    ClickHandler m_handler;
    quint64 m_changes = 0;
};

} // namespace

namespace VKTPreviewsUI {

void install()
{
    VKTEntityRowPreview::setMaker([](VKTProjectController *controller, const QColor &background) {
        return std::make_unique<EntityPreviewRow>(controller, background);
    });
}

} // namespace VKTPreviewsUI
