#pragma once

#include "Areas/VKTArea.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "PreviewsUI/VKTEntityMultimediaPreviewArea.h"
#include "PreviewsUI/VKTEntityTextPreviewArea.h"

#include <QColor>
#include <QPointer>

#include <memory>

class QMenu;
class QMouseEvent;
class QPoint;
class VKTEntitiesArea;
class VKTEntityGeoDocPreviewArea;
class VKTEntityImagePreviewArea;
class VKTEntityPreviewArea;
class VKTProjectController;

// What the entity preview asks its host. Both have defaults: the proposed menu, and clicks go on.
class VKTEntityPreviewAreaDelegate
{
public:
    virtual ~VKTEntityPreviewAreaDelegate();
    // The menu for a right click at character \a index of the previewed text; null shows none.
    virtual QMenu *entityPreviewAreaMenu(VKTEntityPreviewArea *area, QMenu *menu,
                                         const QPoint &position, qint64 index)
    {
        return menu;
    }
    // False keeps a media preview from taking the click itself.
    virtual bool entityPreviewAreaWasClickedWithEvent(VKTEntityPreviewArea *area,
                                                      QMouseEvent *event)
    {
        return true;
    }
};

/*!
    \brief The preview of any entity: it picks a preview by the entity's kind and content, shows
    that preview's view in its own and hands it the entity; the other previews are given none,
    so they drop their content and stop loading. Each kind of preview is made on first need and
    kept (collapsible, at least 260 × 22, priority 10); the area itself starts at 30 × 30 and
    keeps the sizes its host gives it when previews are swapped.

    | entity | preview |
    |---|---|
    | none, a memo, any other entity | text |
    | a code | the list of the code's quotations, each with its own preview (text, with its
   placeholder, without a project controller) | | a quotation | video or audio: media; of a
   geographic document: map; with text: text; else image | | a document | video or audio: media;
   geographic: map; with an image: image; with text: text; else image |

    The text preview's menu is the host's
    (entityPreviewAreaMenu()), the proposed one without a host.

    \note Main thread only.
*/
class VKTEntityPreviewArea : public VKTArea,
                             public VKTEntityTextPreviewAreaDelegate,
                             public VKTEntityMultimediaPreviewAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityPreviewArea, VKTArea)

public:
    enum class PreviewKind { Text, Image, Multimedia, Geo, Code };

    VKTEntityPreviewArea(const std::shared_ptr<VKTProjectController> &projectController,
                         bool scrollable, bool selectable, bool allowsManualZooming, bool autoplay,
                         const QColor &backgroundColor, QObject *parent = nullptr);
    ~VKTEntityPreviewArea() override;

    Platform::ManagedObject *entity() const { return m_entity.get(); }
    void setEntity(Platform::ManagedObject *entity);

    VKTEntityPreviewAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntityPreviewAreaDelegate *delegate) { m_delegate = delegate; }

    bool isScrollable() const { return m_scrollable; }
    bool isSelectable() const { return m_selectable; }
    bool allowsManualZooming() const { return m_allowsManualZooming; }
    bool autoplay() const { return m_autoplay; }
    QColor backgroundColor() const { return m_backgroundColor; }

    VKTArea *activePreviewArea() const;
    // The previews made so far (null until first needed).
    VKTEntityTextPreviewArea *textPreviewArea() const;
    VKTEntityImagePreviewArea *imagePreviewArea() const;
    VKTEntityGeoDocPreviewArea *geoDocPreviewArea() const;
    VKTEntityMultimediaPreviewArea *multimediaPreviewArea() const;
    // The quotations of the shown code, each with its own preview.
    VKTEntitiesArea *tagPreviewArea() const;

    // The kind of preview \a entity asks for (the table of the class).
    static PreviewKind previewKindForEntity(Platform::ManagedObject *entity);

    // Picks, swaps and hands over for the present entity.
    void updateEntity();

    QMenu *textPreviewAreaMenu(VKTEntityTextPreviewArea *preview, QMenu *menu,
                               const QPoint &position, qint64 index) override;
    bool multimediaPreviewAreaWasClickedWithEvent(VKTEntityMultimediaPreviewArea *preview,
                                                  QMouseEvent *event) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    template<typename Area> Area *prepared(Area *area);
    VKTEntityTextPreviewArea *loadTextPreviewArea();
    VKTEntityImagePreviewArea *loadImagePreviewArea();
    VKTEntityGeoDocPreviewArea *loadGeoPreviewArea();
    VKTEntityMultimediaPreviewArea *loadMultimediaPreviewArea();
    VKTEntitiesArea *loadTagQuotationPreviewArea();
    void activate(VKTArea *preview);

    std::shared_ptr<VKTProjectController> projectController() const;

    std::weak_ptr<VKTProjectController> m_projectController;
    bool m_scrollable = false;
    bool m_selectable = false;
    bool m_allowsManualZooming = false;
    bool m_autoplay = false;
    QColor m_backgroundColor;
    Platform::WeakRef<Platform::ManagedObject> m_entity;
    VKTEntityPreviewAreaDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_container;
    QPointer<VKTArea> m_activePreviewArea;
    std::unique_ptr<VKTEntityTextPreviewArea> m_textPreviewArea;
    std::unique_ptr<VKTEntityImagePreviewArea> m_imagePreviewArea;
    std::unique_ptr<VKTEntityGeoDocPreviewArea> m_geoDocPreviewArea;
    std::unique_ptr<VKTEntityMultimediaPreviewArea> m_multimediaPreviewArea;
    struct CodePreviewHost;
    std::unique_ptr<CodePreviewHost> m_codePreviewHost;
    std::unique_ptr<VKTEntitiesArea> m_tagPreviewArea;
};
