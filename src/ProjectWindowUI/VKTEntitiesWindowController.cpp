#include "ProjectWindowUI/VKTEntitiesWindowController.h"

#include "Areas/VKTAreaHost.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTPlaceholderArea.h"
#include "Shell/VKTApplicationState.h"

#include <QCoreApplication>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const char *linkWords(VKTLinkType type)
{
    switch (type) {
    case 0:
        return "Links";
    case 1:
        return "Code Code Links";
    case 2:
        return "Quotation Quotation Links";
    case 3:
        return "Code Quotation Links";
    case 5:
        return "Memo Code Links";
    case 6:
        return "Memo Quotation Links";
    case 7:
        return "Memo Memo Links";
    default:
        return "Links";
    }
}

const char *relationWords(VKTRelationType type)
{
    switch (type) {
    case 0:
        return "Relations";
    case 1:
        return "Code Code Relations";
    case 2:
        return "Quotation Quotation Relations";
    case 3:
        return "Code Quotation Relations";
    case 5:
        return "Memo Code Relations";
    case 6:
        return "Memo Quotation Relations";
    case 7:
        return "Memo Memo Relations";
    default:
        return "Relations";
    }
}

const char *groupWords(VKTEntityType itemType)
{
    switch (itemType) {
    case 3:
        return "Document Groups";
    case 4:
        return "User Groups";
    case 7:
        return "Memo Groups";
    case 8:
        return "Code Groups";
    case 12:
        return "Network Groups";
    default:
        return "Groups";
    }
}

// The words of a result type: the title's and, where they differ, the usage name's.
std::pair<const char *, const char *> wordsFor(const VKTResultType &type)
{
    static constexpr const char *plain[]
        = { "Entities", "Projects",   "Media", "Documents", "Users",
            "Layers",   "Quotations", "Memos", "Codes" };
    if (type.entityType <= 8)
        return { plain[type.entityType], plain[type.entityType] };
    switch (type.entityType) {
    case 9:
        return { linkWords(type.linkType), linkWords(type.linkType) };
    case 10:
        return { relationWords(type.relationType), relationWords(type.relationType) };
    case 11:
        return { groupWords(type.itemEntityType), groupWords(type.itemEntityType) };
    case 12:
        return { "Networks", "Networks" };
    case 13:
        return { "Queries", "Queries" };
    case 14:
        return { "Transcripts", "Synchro Lists" };
    case 15:
        return { "Timestamps", "Synchro Entries" };
    default:
        return { "Entities", "Entities" };
    }
}

bool listShowsResultType(const VKTResultType &type)
{
    return !VKTPreviewableEntitiesArea::textsForResultType(type).title.isEmpty();
}

} // namespace

// Hands what the list reports to its window.
class VKTEntitiesWindowController::ListDelegate : public VKTPreviewableEntitiesAreaDelegate
{
public:
    explicit ListDelegate(VKTEntitiesWindowController *window)
        : m_window(window)
    { }
    void didChangeSelectedEntities(VKTPreviewableEntitiesArea *area,
                                   const QList<VKTEntity *> &entities) override
    {
        m_window->didChangeSelectedEntities(entities, area->viewMode());
    }
    void didChooseEntities(VKTPreviewableEntitiesArea *,
                           const QList<VKTEntity *> &entities) override
    {
        m_window->didChooseEntities(entities);
    }
    void didChangeViewMode(VKTPreviewableEntitiesArea *, quint64 viewMode) override
    {
        m_window->didChangeViewMode(viewMode);
    }

private:
    VKTEntitiesWindowController *m_window;
};

VKTEntitiesWindowController::VKTEntitiesWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_listDelegate(std::make_unique<ListDelegate>(this))
{
    addActionHandler(u"close:"_s, [this](QObject *sender) { close(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
}

VKTEntitiesWindowController::~VKTEntitiesWindowController()
{
    if (m_minSizeObservation)
        m_minSizeObservation->cancel();
    if (auto *list = qobject_cast<VKTPreviewableEntitiesArea *>(m_entitiesArea.data()))
        list->setDelegate(nullptr);
    // The window's area tree goes with it: a root the host lets go would only be freed at a later
    // turn of the event loop, which need not come (the last window of a run).
    if (m_areaHost)
        delete m_areaHost->area();
}

void VKTEntitiesWindowController::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    m_context = context;
}

QString VKTEntitiesWindowController::titleForResultType(const VKTResultType &resultType)
{
    const char *words = wordsFor(resultType).first;
    if (resultType.entityType == 14 || resultType.entityType == 15)
        return QCoreApplication::translate("VKTEntitiesWindowController_", words);
    return QCoreApplication::translate("VKTEntitiesWindowController", words);
}

QString VKTEntitiesWindowController::metricsNameForResultType(const VKTResultType &resultType)
{
    return u"VKTEntitiesWindowController "_s + QString::fromLatin1(wordsFor(resultType).second);
}

void VKTEntitiesWindowController::setFilterQueryTerm(const VKTEphemeralQueryTermPointer &term)
{
    m_filterQueryTerm = term;
    if (auto *list = qobject_cast<VKTPreviewableEntitiesArea *>(m_entitiesArea.data()))
        list->setFilterQueryTerm(term);
}

void VKTEntitiesWindowController::setFilterPredicate(const Platform::Predicate &predicate)
{
    m_filterPredicate = predicate;
    if (auto *list = qobject_cast<VKTPreviewableEntitiesArea *>(m_entitiesArea.data()))
        list->setFilterPredicate(predicate);
}

void VKTEntitiesWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->resize(360, 480);
    m_areaHost = new VKTAreaHost({}, window);
    m_areaHost->setObjectName(u"areaHost"_s);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_areaHost);
    setWindow(window);
}

void VKTEntitiesWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    window()->setLevel(Platform::WindowLevel::Floating);
    window()->setWindowTitle(titleOfWindow());
    loadEntitiesArea();
    QPalette palette = m_areaHost->palette();
    palette.setColor(QPalette::Window, VKTInterfaceColor::standardBackground());
    m_areaHost->setPalette(palette);
    m_areaHost->setAutoFillBackground(true);
    m_areaHost->setArea(m_entitiesArea);
    // The window grows with what the list needs, once for a burst of changes.
    const QPointer<VKTEntitiesWindowController> self(this);
    m_minSizeObservation = WZBlockObservation::observationWithObject(
        m_entitiesArea, u"minSize"_s,
        WZKeyValueObservingOptionEqualCheck | WZKeyValueObservingOptionDeferred,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self)
                self->updateMinimumSize();
        });
    updateMinimumSize();
}

void VKTEntitiesWindowController::loadEntitiesArea()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    if (!controller || !controller->managedObjectContext() || !listShowsResultType(m_resultType)) {
        // Nothing to list from: the list's place, titled with what it would show.
        m_entitiesArea = new VKTPlaceholderArea(titleOfWindow(), tr("Entity list"));
        return;
    }
    auto *list = new VKTPreviewableEntitiesArea(m_resultType, false, true, false, true,
                                                VKTInterfaceColor::white(), controller.get());
    list->setFilterPredicate(m_filterPredicate);
    list->setFilterQueryTerm(m_filterQueryTerm);
    list->setDelegate(m_listDelegate.get());
    list->setViewMode(VKTApplicationState::sharedInstance().entitiesWindowViewMode());
    m_entitiesArea = list;
}

void VKTEntitiesWindowController::updateMinimumSize()
{
    if (!isWindowLoaded() || !m_areaHost || !m_areaHost->area())
        return;
    const QSizeF minimum = m_areaHost->area()->minSize();
    const QSize content(int(std::ceil(std::min(minimum.width(), 16384.0))),
                        int(std::ceil(std::min(minimum.height(), 16384.0))));
    window()->setMinimumSize(content);
    const QSize grown = window()->size().expandedTo(content);
    if (grown != window()->size())
        window()->resize(grown);
}

void VKTEntitiesWindowController::close(QObject *)
{
    if (!isWindowLoaded())
        return;
    if (Platform::Window *parent = window()->sheetParent())
        parent->endSheet(window(), 1);
    else
        window()->performClose();
}

void VKTEntitiesWindowController::didChooseEntities(const QList<VKTEntity *> &entities)
{
    if (m_delegate && !entities.isEmpty())
        m_delegate->entitiesWindowControllerDidSelectEntity(this, entities.first());
}

void VKTEntitiesWindowController::didChangeSelectedEntities(const QList<VKTEntity *> &entities,
                                                            quint64 viewMode)
{
    if (!isWindowLoaded() || !window()->isVisible() || viewMode == 0)
        return;
    if (m_delegate && !entities.isEmpty())
        m_delegate->entitiesWindowControllerDidSelectEntity(this, entities.first());
}

void VKTEntitiesWindowController::didChangeViewMode(quint64 viewMode)
{
    VKTApplicationState::sharedInstance().setEntitiesWindowViewMode(viewMode);
}

std::optional<QVariantMap> VKTEntitiesWindowController::stateDataForRestoration() const
{
    QVariantMap state;
    Platform::Window *window
        = isWindowLoaded() ? const_cast<VKTEntitiesWindowController *>(this)->window() : nullptr;
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    if (m_areaHost)
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    return state;
}

void VKTEntitiesWindowController::restoreStateWithData(const QVariantMap &data)
{
    const QVariant frameValue = data.value(u"Frame"_s);
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    if (frame.width() > 0 && frame.height() > 0)
        window()->setGeometry(frame.toRect());
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
}

void VKTEntitiesWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTEntitiesWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTEntitiesWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTEntitiesWindowController::windowDidClose(Platform::Window *window)
{
    // Shown again since the close: still the project's, and the late notice keeps it.
    if (window->isVisible())
        return;
    VKTWindowController::windowDidClose(window);
    if (!projectController())
        deleteLater();
}

// --- The quotations of a code or memo ---

VKTEntityQuotationsWindowController::VKTEntityQuotationsWindowController(
    VKTEntityType subjectEntityType, QObject *parent)
    : VKTEntitiesWindowController(parent)
    , m_subjectEntityType(subjectEntityType)
{
    setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation));
}

VKTEntityQuotationsWindowController::~VKTEntityQuotationsWindowController()
{
    if (VKTEntity *subject = m_subject.get())
        subject->removeObserver(this, u"name"_s);
    if (m_changeToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_changeToken);
}

void VKTEntityQuotationsWindowController::windowDidLoad()
{
    VKTEntitiesWindowController::windowDidLoad();
    observeContext();
    updateTitle();
    updateFilter();
}

void VKTEntityQuotationsWindowController::observeContext()
{
    if (m_changeToken || !managedObjectContext())
        return;
    m_changeToken = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, managedObjectContext().get(),
        [this](const Platform::Notification &notification) {
            VKTEntity *subject = m_subject.get();
            if (!subject)
                return;
            const QList<Platform::ManagedObject *> deleted
                = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);
            if (deleted.contains(subject)) {
                subject->removeObserver(this, u"name"_s);
                m_subject.clear();
                updateTitle();
                updateFilter();
                if (isWindowLoaded())
                    window()->closeWindow();
                return;
            }
        });
}

void VKTEntityQuotationsWindowController::observeValueForKeyPath(
    const QString &, Platform::Object *, const Platform::KeyValueChangeRecord &, void *)
{
    updateTitle();
}

void VKTEntityQuotationsWindowController::setSubject(VKTEntity *subject)
{
    if (subject && subject->entityType() != m_subjectEntityType)
        return;
    if (m_subject.get() == subject && subject)
        return;
    if (VKTEntity *old = m_subject.get())
        old->removeObserver(this, u"name"_s);
    m_subject = subject;
    if (subject)
        subject->addObserver(this, u"name"_s, {}, nullptr);
    if (!isWindowLoaded())
        return;
    observeContext();
    updateTitle();
    updateFilter();
}

void VKTEntityQuotationsWindowController::updateTitle()
{
    if (!isWindowLoaded())
        return;
    VKTEntity *subject = m_subject.get();
    QString title;
    if (subject)
        title = m_subjectEntityType == VKTEntityTypeTag
            ? tr("Quotations of Code %1").arg(subject->name())
            : tr("Quotations of Memo %1").arg(subject->name());
    if (window()->windowTitle() != title)
        window()->setWindowTitle(title);
}

void VKTEntityQuotationsWindowController::updateFilter()
{
    VKTEphemeralQueryTermPointer filter = VKTEphemeralQueryTerm::make();
    filter->setResultType(resultType());
    if (VKTEntity *subject = m_subject.get()) {
        VKTEphemeralQueryTermPointer inner = VKTEphemeralQueryTerm::make();
        inner->setOperation(1);
        inner->setResultType(VKTEphemeralResultTypes::entitiesOf(m_subjectEntityType));
        inner->setEntity(subject);
        filter->setOperation(m_subjectEntityType == VKTEntityTypeTag ? 13 : 15);
        filter->setSubTerms({ inner });
    } else {
        filter->setOperation(0);
    }
    setFilterQueryTerm(filter);
}

VKTTagQuotationsWindowController::VKTTagQuotationsWindowController(QObject *parent)
    : VKTEntityQuotationsWindowController(VKTEntityTypeTag, parent)
{ }

VKTTag *VKTTagQuotationsWindowController::tag() const
{
    return static_cast<VKTTag *>(subject());
}

void VKTTagQuotationsWindowController::setTag(VKTTag *tag)
{
    setSubject(tag);
}

VKTMemoQuotationsWindowController::VKTMemoQuotationsWindowController(QObject *parent)
    : VKTEntityQuotationsWindowController(VKTEntityTypeMemo, parent)
{ }

VKTMemo *VKTMemoQuotationsWindowController::memo() const
{
    return static_cast<VKTMemo *>(subject());
}

void VKTMemoQuotationsWindowController::setMemo(VKTMemo *memo)
{
    setSubject(memo);
}

// --- Kinds ---

namespace {

template<class Controller>
VKTProjectWindowKind subjectKind(const QString &idKey, const QString &entityName)
{
    VKTProjectWindowKind kind;
    kind.make = [](VKTWindowedProjectController &project, const VKTWindowKindKey &key) {
        auto *controller = new Controller;
        controller->setProject(project.project());
        controller->setManagedObjectContext(project.managedObjectContext());
        controller->setDelegate(&project);
        if (key.originalTag)
            controller->setSubject(const_cast<VKTEntity *>(key.originalTag));
        return static_cast<VKTWindowController *>(controller);
    };
    kind.writeKeys = [idKey](const VKTWindowController *controller) {
        const auto *window = static_cast<const Controller *>(controller);
        QVariantMap keys;
        if (VKTEntity *subject = window->subject())
            keys.insert(idKey, subject->UUID().toString(QUuid::WithoutBraces).toUpper());
        return keys;
    };
    kind.readKey
        = [idKey, entityName](VKTWindowedProjectController &project,
                              const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
        VKTEntity *subject
            = VKTProjectWindowKinds::entityForStateValue(project, entityName, entry.value(idKey));
        if (!subject)
            return std::nullopt;
        VKTWindowKindKey key;
        key.originalTag = subject;
        return key;
    };
    return kind;
}

} // namespace

void VKTEntitiesWindows::install()
{
    VKTProjectWindowKinds::registerKind(
        "VKTTagQuotationsWindowController",
        subjectKind<VKTTagQuotationsWindowController>(u"TagID"_s, u"Tag"_s));
    VKTProjectWindowKinds::registerKind(
        "VKTMemoQuotationsWindowController",
        subjectKind<VKTMemoQuotationsWindowController>(u"MemoID"_s, u"Memo"_s));
}
