#include "EntityListsUI/VKTEntityRowPreview.h"

#include "EntityListsUI/VKTEntityTitlePreviewArea.h"

namespace {

VKTEntityRowPreview::Maker &rowPreviewMaker()
{
    static VKTEntityRowPreview::Maker maker;
    return maker;
}

// The entity's icon, number and title, until the previews' module is installed.
class TitleRowPreview : public VKTEntityRowPreview, public VKTEntityTitlePreviewAreaDelegate
{
public:
    TitleRowPreview(VKTProjectController *controller, const QColor &backgroundColor)
        : m_area(std::make_unique<VKTEntityTitlePreviewArea>(controller, false, false, false, false,
                                                             backgroundColor))
    {
        m_area->setDelegate(this);
    }
    ~TitleRowPreview() override { m_area->setDelegate(nullptr); }

    QWidget *view() override { return m_area->view(); }
    bool isViewLoaded() const override { return m_area->isViewLoaded(); }
    VKTEntity *entity() const override { return m_area->entity(); }
    void setEntity(VKTEntity *entity) override { m_area->setEntity(entity); }
    quint64 numberOfEntityChanges() const override { return m_area->numberOfEntityChanges(); }
    void setClickHandler(ClickHandler handler) override { m_handler = std::move(handler); }

    bool entityPreviewAreaWasClickedWithEvent(VKTEntityTitlePreviewArea *,
                                              QMouseEvent *event) override
    {
        return m_handler ? m_handler(event) : true;
    }

private:
    std::unique_ptr<VKTEntityTitlePreviewArea> m_area;
    ClickHandler m_handler;
};

} // namespace

VKTEntityRowPreview::~VKTEntityRowPreview() = default;

void VKTEntityRowPreview::setMaker(Maker maker)
{
    rowPreviewMaker() = std::move(maker);
}

std::unique_ptr<VKTEntityRowPreview> VKTEntityRowPreview::make(VKTProjectController *controller,
                                                               const QColor &backgroundColor)
{
    if (const Maker &maker = rowPreviewMaker())
        if (std::unique_ptr<VKTEntityRowPreview> made = maker(controller, backgroundColor))
            return made;
    return std::make_unique<TitleRowPreview>(controller, backgroundColor);
}
