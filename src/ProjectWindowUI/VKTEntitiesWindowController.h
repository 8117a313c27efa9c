#pragma once

#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/Predicate.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QPointer>

#include <memory>

class VKTArea;
class VKTAreaHost;
class WZBlockObservation;
class VKTManagedObjectContext;
class VKTMemo;
class VKTProject;
class VKTTag;

/*!
    \brief A small floating window that lists entities of one result type under a filter, in an
    area host, and tells its delegate which entity the user picked.

    The list is a previewable entity list (no compact rows, a search field, no sort button, an
    options button, on white) in the view mode last chosen in any entity window; the filter
    term and predicate go on to it at once. Selecting an entity tells the delegate only while
    the window shows and the list is not in view mode 0; choosing one (double click, Return)
    tells it in any mode. A window without a project controller (or one without a context), or of
    a result type no list shows, holds a placeholder in the list's place. The title and the usage
    name follow the result type. State: "Frame" (a frame of zero size is ignored) and "AreaHost".

    \note Main thread only.
*/
class VKTEntitiesWindowController : public VKTWindowController, public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTEntitiesWindowController(QObject *parent = nullptr);
    ~VKTEntitiesWindowController() override;

    QString windowNibName() const override { return QStringLiteral("VKTEntitiesWindowController"); }

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    VKTProject *project() const { return m_project; }
    void setProject(VKTProject *project) { m_project = project; }
    VKTResultType resultType() const { return m_resultType; }
    void setResultType(const VKTResultType &resultType) { m_resultType = resultType; }
    VKTEphemeralQueryTermPointer filterQueryTerm() const { return m_filterQueryTerm; }
    void setFilterQueryTerm(const VKTEphemeralQueryTermPointer &term);
    Platform::Predicate filterPredicate() const { return m_filterPredicate; }
    void setFilterPredicate(const Platform::Predicate &predicate);
    VKTEntitiesWindowControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntitiesWindowControllerDelegate *delegate) { m_delegate = delegate; }
    VKTAreaHost *areaHost() const { return m_areaHost; }
    // The list (a VKTPreviewableEntitiesArea), or the placeholder in its place.
    VKTArea *entitiesArea() const { return m_entitiesArea; }

    // The title and usage name for a result type, by entity, link, relation and group kind.
    static QString titleForResultType(const VKTResultType &resultType);
    static QString metricsNameForResultType(const VKTResultType &resultType);
    QString titleOfWindow() const { return titleForResultType(m_resultType); }
    QString vkt_nameForMetrics() const override { return metricsNameForResultType(m_resultType); }

    void updateMinimumSize();
    // A sheet ends with return code 1; any other window closes.
    void close(QObject *sender);
    void cancelOperation(QObject *sender) { close(sender); }

    // What the list reports.
    void didChooseEntities(const QList<VKTEntity *> &entities);
    void didChangeSelectedEntities(const QList<VKTEntity *> &entities, quint64 viewMode);
    void didChangeViewMode(quint64 viewMode);

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    // The project's registry lets a closed window's controller go, and nothing else holds it:
    // it goes with its window and its context.
    void windowDidClose(Platform::Window *window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    virtual void loadEntitiesArea();

private:
    class ListDelegate;

    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTProject *m_project = nullptr;
    VKTResultType m_resultType;
    VKTEphemeralQueryTermPointer m_filterQueryTerm;
    Platform::Predicate m_filterPredicate;
    std::unique_ptr<ListDelegate> m_listDelegate;
    std::shared_ptr<WZBlockObservation> m_minSizeObservation;
    VKTEntitiesWindowControllerDelegate *m_delegate = nullptr;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTArea> m_entitiesArea;
};

/*!
    \brief The entity window of the quotations linked to one code or memo (its subject): titled
    "Quotations of Code %@" ("Quotations of Memo %@"), retitled when the subject is renamed,
    closed when it is deleted. The filter is the quotations of the subject (operation 13 over
    the code, 15 over the memo), empty without one.
*/
class VKTEntityQuotationsWindowController : public VKTEntitiesWindowController,
                                            public VKTEntitySubjectWindow,
                                            public Platform::KeyValueObserver
{
    Q_OBJECT

public:
    ~VKTEntityQuotationsWindowController() override;

    VKTEntity *subject() const override { return m_subject.get(); }
    void setSubject(VKTEntity *subject) override;
    void updateTitle();
    void updateFilter();
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change,
                                void *context) override;

protected:
    // \a subjectEntityType: 8 (codes) or 7 (memos).
    VKTEntityQuotationsWindowController(VKTEntityType subjectEntityType, QObject *parent);
    void windowDidLoad() override;

private:
    void observeContext();

    VKTEntityType m_subjectEntityType;
    Platform::WeakRef<VKTEntity> m_subject;
    Platform::NotificationCenter::ObserverToken m_changeToken = 0;
};

class VKTTagQuotationsWindowController : public VKTEntityQuotationsWindowController
{
    Q_OBJECT

public:
    explicit VKTTagQuotationsWindowController(QObject *parent = nullptr);
    VKTTag *tag() const;
    void setTag(VKTTag *tag);
};

class VKTMemoQuotationsWindowController : public VKTEntityQuotationsWindowController
{
    Q_OBJECT

public:
    explicit VKTMemoQuotationsWindowController(QObject *parent = nullptr);
    VKTMemo *memo() const;
    void setMemo(VKTMemo *memo);
};

namespace VKTEntitiesWindows {
// Registers the kinds of the code and memo quotation windows (one of each per project, saved
// with "TagID" or "MemoID").
void install();
} // namespace VKTEntitiesWindows
