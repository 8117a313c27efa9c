#pragma once

#include "Areas/VKTArea.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QColor>
#include <QPointer>
#include <QVariant>

#include <memory>

class QMenu;
class QPlainTextEdit;
class QPoint;
class QProgressBar;
class VKTBackgroundWorker;
class VKTEntityTextPreviewArea;
class VKTPlaceholderView;
class VKTProjectController;
class VKTWrappingTextPreviewField;

class VKTEntityTextPreviewAreaDelegate
{
public:
    virtual ~VKTEntityTextPreviewAreaDelegate();
    // The menu to show for a right click at character \a index of the scrolling form (\a menu
    // the proposed one); null for none.
    virtual QMenu *textPreviewAreaMenu(VKTEntityTextPreviewArea *preview, QMenu *menu,
                                       const QPoint &position, qint64 index)
        = 0;
};

/*!
    \brief The plain text of one entity, not editable: a text document's whole text, a
    quotation's quoted text, a memo's or comment's text, and "No Preview Available" for anything
    without text. The text is read on the project's background queue (worker "Entity Text
    Preview Area") and shown in a scrolling text view (inset 8 × 5) or, not scrollable, in a
    field that wraps and cuts its last visible line.

    While the view is installed the area follows its entity and the changes of the entity's
    context: the text is loaded again only when the entity's text cache key changes (equal keys,
    equal text). An empty text is shown as such, not as the placeholder. Without a project
    controller the window's is taken; with none at all the area stays empty.

    \note Main thread, except the work.
*/
class VKTEntityTextPreviewArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityTextPreviewArea, VKTArea)

public:
    VKTEntityTextPreviewArea(const std::shared_ptr<VKTProjectController> &projectController,
                             bool scrollable, bool selectable, const QColor &backgroundColor,
                             QObject *parent = nullptr);
    ~VKTEntityTextPreviewArea() override;

    Platform::ManagedObject *entity() const { return m_entity.get(); }
    void setEntity(Platform::ManagedObject *entity);

    VKTEntityTextPreviewAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntityTextPreviewAreaDelegate *delegate) { m_delegate = delegate; }

    bool isScrollable() const { return m_scrollable; }
    bool isSelectable() const { return m_selectable; }
    QColor backgroundColor() const { return m_backgroundColor; }

    QPlainTextEdit *textView() const;
    VKTWrappingTextPreviewField *textField() const;
    VKTPlaceholderView *placeholderView() const;
    QProgressBar *progressIndicator() const;
    const std::shared_ptr<VKTBackgroundWorker> &backgroundWorker() const { return m_worker; }
    QVariant observedCacheKey() const { return m_observedCacheKey; }
    // How many loads were started.
    int numberOfLoads() const { return m_loads; }

    void checkUpdate();
    void loadTextContent();

    // The scrolling form's context menu at \a position of the text view's viewport.
    QMenu *menuForPosition(const QPoint &position);

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    void showText(const QString &text);
    void showPlaceholder();

    std::weak_ptr<VKTProjectController> m_projectController;
    bool m_scrollable = true;
    bool m_selectable = true;
    QColor m_backgroundColor;
    Platform::WeakRef<Platform::ManagedObject> m_entity;
    VKTEntityTextPreviewAreaDelegate *m_delegate = nullptr;
    QVariant m_observedCacheKey;
    int m_loads = 0;
    std::shared_ptr<VKTBackgroundWorker> m_worker;
    QPointer<QPlainTextEdit> m_textView;
    QPointer<VKTWrappingTextPreviewField> m_textField;
    QPointer<VKTPlaceholderView> m_placeholderView;
    QPointer<QProgressBar> m_progressIndicator;
    Platform::NotificationCenter::ObserverToken m_contextObserver = 0;
    bool m_installed = false;
};
