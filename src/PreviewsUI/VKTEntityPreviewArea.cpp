#include "PreviewsUI/VKTEntityPreviewArea.h"

#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "PreviewsUI/VKTEntityGeoDocPreviewArea.h"
#include "PreviewsUI/VKTEntityImagePreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QEvent>

using namespace Qt::StringLiterals;

namespace {

// Keeps the shown preview's view over the whole container.
class EntityPreviewContainerFilter : public QObject
{
public:
    EntityPreviewContainerFilter(VKTEntityPreviewArea *area)
        : QObject(area)
        , m_area(area)
    { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            VKTArea *active = m_area->activePreviewArea();
            if (active && active->isViewLoaded())
                active->view()->setGeometry(static_cast<QWidget *>(watched)->rect());
        }
        return false;
    }

private:
    VKTEntityPreviewArea *m_area;
};

} // namespace

VKTEntityPreviewAreaDelegate::~VKTEntityPreviewAreaDelegate() = default;

// The code preview's host: a double click opens the quotation.
struct VKTEntityPreviewArea::CodePreviewHost : VKTEntitiesAreaDelegate
{
    explicit CodePreviewHost(VKTEntityPreviewArea *area)
        : area(area)
    { }
    void didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity) override
    {
        auto *quotation = dynamic_cast<VKTQuotation *>(entity);
        if (!quotation || quotation->entityType() != 6)
            return;
        if (VKTWindowedProjectController *windowed
            = VKTWindowedProjectController::from(area->projectController().get()))
            windowed->openQuotation(quotation, true);
    }
    VKTEntityPreviewArea *area;
};

const Platform::ObjectClass &VKTEntityPreviewArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityPreviewArea>(u"VKTEntityPreviewArea"_s).build();
    return info;
}

VKTEntityPreviewArea::VKTEntityPreviewArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool scrollable,
    bool selectable, bool allowsManualZooming, bool autoplay, const QColor &backgroundColor,
    QObject *parent)
    : VKTArea({}, parent)
    , m_projectController(projectController)
    , m_scrollable(scrollable)
    , m_selectable(selectable)
    , m_allowsManualZooming(allowsManualZooming)
    , m_autoplay(autoplay)
    , m_backgroundColor(backgroundColor)
{
    setMinSize(QSizeF(30, 30));
}

VKTEntityPreviewArea::~VKTEntityPreviewArea()
{
    // The previews' views lie in this area's view: they go with their previews first.
    for (VKTArea *preview : { static_cast<VKTArea *>(m_textPreviewArea.get()),
                              static_cast<VKTArea *>(m_imagePreviewArea.get()),
                              static_cast<VKTArea *>(m_geoDocPreviewArea.get()),
                              static_cast<VKTArea *>(m_multimediaPreviewArea.get()),
                              static_cast<VKTArea *>(m_tagPreviewArea.get()) })
        if (preview && preview->isViewLoaded())
            preview->view()->setParent(nullptr);
    if (m_textPreviewArea)
        m_textPreviewArea->setDelegate(nullptr);
    if (m_multimediaPreviewArea)
        m_multimediaPreviewArea->setDelegate(nullptr);
    if (m_tagPreviewArea)
        m_tagPreviewArea->setDelegate(nullptr);
}

std::shared_ptr<VKTProjectController> VKTEntityPreviewArea::projectController() const
{
    return m_projectController.lock();
}

VKTArea *VKTEntityPreviewArea::activePreviewArea() const
{
    return m_activePreviewArea;
}

VKTEntityTextPreviewArea *VKTEntityPreviewArea::textPreviewArea() const
{
    return m_textPreviewArea.get();
}

VKTEntityImagePreviewArea *VKTEntityPreviewArea::imagePreviewArea() const
{
    return m_imagePreviewArea.get();
}

VKTEntityGeoDocPreviewArea *VKTEntityPreviewArea::geoDocPreviewArea() const
{
    return m_geoDocPreviewArea.get();
}

VKTEntityMultimediaPreviewArea *VKTEntityPreviewArea::multimediaPreviewArea() const
{
    return m_multimediaPreviewArea.get();
}

VKTEntitiesArea *VKTEntityPreviewArea::tagPreviewArea() const
{
    return m_tagPreviewArea.get();
}

void VKTEntityPreviewArea::setEntity(Platform::ManagedObject *entity)
{
    if (m_entity.get() == entity)
        return;
    m_entity = entity;
    if (isViewLoaded())
        updateEntity();
}

VKTEntityPreviewArea::PreviewKind
VKTEntityPreviewArea::previewKindForEntity(Platform::ManagedObject *entity)
{
    const auto *kind = dynamic_cast<const VKTEntity *>(entity);
    if (!kind)
        return PreviewKind::Text;
    switch (kind->entityType()) {
    case 8:
        return PreviewKind::Code;
    case 6: {
        const auto &quotation = static_cast<const VKTQuotation &>(*kind);
        if (VKTQuotationView::hasVideoContent(quotation)
            || VKTQuotationView::hasAudioContent(quotation))
            return PreviewKind::Multimedia;
        const VKTLayer *layer = quotation.layer();
        const VKTDocument *document = layer ? layer->document() : nullptr;
        if (document && document->rendererType() == VKTRendererTypeGeo)
            return PreviewKind::Geo;
        if (VKTQuotationView::hasTextContent(quotation))
            return PreviewKind::Text;
        return PreviewKind::Image;
    }
    case 3: {
        auto *document = const_cast<VKTDocument *>(static_cast<const VKTDocument *>(kind));
        if (VKTDocumentView::hasVideoContent(document)
            || VKTDocumentView::hasAudioContent(document))
            return PreviewKind::Multimedia;
        if (VKTDocumentView::hasGeoContent(document))
            return PreviewKind::Geo;
        if (VKTDocumentView::hasImageContent(document))
            return PreviewKind::Image;
        if (VKTDocumentView::hasTextContent(document))
            return PreviewKind::Text;
        return PreviewKind::Image;
    }
    default:
        return PreviewKind::Text;
    }
}

template<typename Area> Area *VKTEntityPreviewArea::prepared(Area *area)
{
    area->setCollapsible(true);
    area->setMinSize(QSizeF(260, 22));
    area->setPriorityIndex(10);
    return area;
}

VKTEntityTextPreviewArea *VKTEntityPreviewArea::loadTextPreviewArea()
{
    if (!m_textPreviewArea) {
        m_textPreviewArea = std::make_unique<VKTEntityTextPreviewArea>(
            projectController(), m_scrollable, m_selectable, m_backgroundColor);
        m_textPreviewArea->setDelegate(this);
        prepared(m_textPreviewArea.get());
    }
    return m_textPreviewArea.get();
}

VKTEntityImagePreviewArea *VKTEntityPreviewArea::loadImagePreviewArea()
{
    if (!m_imagePreviewArea)
        m_imagePreviewArea = std::make_unique<VKTEntityImagePreviewArea>(
            projectController(), m_scrollable, m_allowsManualZooming, m_backgroundColor);
    return prepared(m_imagePreviewArea.get());
}

VKTEntityGeoDocPreviewArea *VKTEntityPreviewArea::loadGeoPreviewArea()
{
    if (!m_geoDocPreviewArea)
        m_geoDocPreviewArea = std::make_unique<VKTEntityGeoDocPreviewArea>(
            projectController(), m_scrollable, m_allowsManualZooming, m_backgroundColor);
    return prepared(m_geoDocPreviewArea.get());
}

VKTEntityMultimediaPreviewArea *VKTEntityPreviewArea::loadMultimediaPreviewArea()
{
    if (!m_multimediaPreviewArea) {
        m_multimediaPreviewArea = std::make_unique<VKTEntityMultimediaPreviewArea>(
            projectController(), m_autoplay, m_backgroundColor);
        m_multimediaPreviewArea->setDelegate(this);
    }
    return prepared(m_multimediaPreviewArea.get());
}

VKTEntitiesArea *VKTEntityPreviewArea::loadTagQuotationPreviewArea()
{
    if (!m_tagPreviewArea) {
        // The list needs a project controller; without one the code gets the placeholder.
        const std::shared_ptr<VKTProjectController> controller = projectController();
        if (!controller)
            return nullptr;
        m_tagPreviewArea = std::make_unique<VKTEntitiesArea>(
            VKTResultTypeWithEntityType(6), controller.get(), 3, true, false, m_backgroundColor);
        m_codePreviewHost = std::make_unique<CodePreviewHost>(this);
        m_tagPreviewArea->setDelegate(m_codePreviewHost.get());
        // The clicked row's quotation, or the selected ones when it is among them, with the
        // items of the manager windows' lists.
        m_tagPreviewArea->setContextMenuContext(3);
    }
    return prepared(m_tagPreviewArea.get());
}

void VKTEntityPreviewArea::loadView()
{
    auto *container = new WZView(Platform::Rect(0, 0, 250, 250));
    container->resize(250, 250);
    container->installEventFilter(new EntityPreviewContainerFilter(this));
    m_container = container;
    setView(container);
    updateEntity();
}

void VKTEntityPreviewArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    if (m_activePreviewArea && m_activePreviewArea->isViewLoaded())
        m_activePreviewArea->view()->setParent(nullptr);
    m_activePreviewArea = nullptr;
}

void VKTEntityPreviewArea::activate(VKTArea *preview)
{
    if (preview == m_activePreviewArea)
        return;
    if (m_activePreviewArea && m_activePreviewArea->isViewLoaded()) {
        QWidget *old = m_activePreviewArea->view();
        old->hide();
        old->setParent(nullptr);
    }
    // The host's sizes stay: a preview made active does not hand its own to the area.
    QWidget *shown = preview->view();
    shown->setParent(m_container);
    shown->setGeometry(m_container ? m_container->rect() : QRect());
    shown->show();
    m_activePreviewArea = preview;
}

void VKTEntityPreviewArea::updateEntity()
{
    if (!m_container)
        return;
    Platform::ManagedObject *entity = m_entity.get();
    VKTArea *chosen = nullptr;
    switch (previewKindForEntity(entity)) {
    case PreviewKind::Image:
        chosen = loadImagePreviewArea();
        break;
    case PreviewKind::Multimedia:
        chosen = loadMultimediaPreviewArea();
        break;
    case PreviewKind::Geo:
        chosen = loadGeoPreviewArea();
        break;
    case PreviewKind::Code:
        chosen = loadTagQuotationPreviewArea();
        if (!chosen)
            chosen = loadTextPreviewArea();
        break;
    case PreviewKind::Text:
        chosen = loadTextPreviewArea();
        break;
    }
    activate(chosen);
    // The chosen preview takes the entity; every other drops the one it holds.
    const auto handOver = [&](auto *preview) {
        if (!preview)
            return;
        Platform::ManagedObject *given = preview == chosen ? entity : nullptr;
        if (preview->entity() != given)
            preview->setEntity(given);
    };
    handOver(m_textPreviewArea.get());
    handOver(m_imagePreviewArea.get());
    handOver(m_geoDocPreviewArea.get());
    handOver(m_multimediaPreviewArea.get());
    // The code preview lists the quotations coded with the code: a fresh term on every update.
    if (m_tagPreviewArea) {
        if (chosen == m_tagPreviewArea.get()) {
            const VKTEphemeralQueryTermPointer code = VKTEphemeralQueryTerm::make();
            code->setResultType(VKTResultTypeWithEntityType(8));
            code->setOperation(1);
            code->setEntity(dynamic_cast<VKTEntity *>(entity));
            const VKTEphemeralQueryTermPointer quotations = VKTEphemeralQueryTerm::make();
            quotations->setResultType(VKTResultTypeWithEntityType(6));
            quotations->setOperation(13);
            quotations->setSubTerms({ code });
            m_tagPreviewArea->setFilterQueryTerm(quotations);
        } else if (m_tagPreviewArea->filterQueryTerm()) {
            m_tagPreviewArea->setFilterQueryTerm(nullptr);
        }
    }
}

QMenu *VKTEntityPreviewArea::textPreviewAreaMenu(VKTEntityTextPreviewArea *, QMenu *menu,
                                                 const QPoint &position, qint64 index)
{
    if (!m_delegate)
        return menu;
    return m_delegate->entityPreviewAreaMenu(this, menu, position, index);
}

bool VKTEntityPreviewArea::multimediaPreviewAreaWasClickedWithEvent(
    VKTEntityMultimediaPreviewArea *, QMouseEvent *event)
{
    if (!m_delegate)
        return true;
    return m_delegate->entityPreviewAreaWasClickedWithEvent(this, event);
}
