#include "EditorsUI/VKTSynchroListEditorArea.h"

#include "Areas/VKTAreaContainerView.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QKeyEvent>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// The project's context menu for timestamps in a list of them.
constexpr qint64 SynchroListEntriesMenuContext = 6;

// Space chooses no row here (the table would select its current row, not necessarily the one
// shown selected): the key goes on to the view that holds the list, where the media editor
// plays and pauses with it.
class TimestampsListSpaceFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
                key->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

VKTSynchroListEditorAreaDelegate::~VKTSynchroListEditorAreaDelegate() = default;

const Platform::ObjectClass &VKTSynchroListEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTSynchroListEditorArea>(u"VKTSynchroListEditorArea"_s)
              .build();
    return info;
}

VKTSynchroListEditorArea::VKTSynchroListEditorArea(VKTSynchroList *synchroList,
                                                   VKTProjectController *projectController)
    : VKTArea(QString(), nullptr)
    , m_synchroList(synchroList)
    , m_projectController(projectController)
{
    TAVREL_PARAMETER_ASSERT(synchroList);
    TAVREL_PARAMETER_ASSERT(projectController);
}

VKTSynchroListEditorArea::~VKTSynchroListEditorArea()
{
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
}

void VKTSynchroListEditorArea::loadView()
{
    auto *container = new VKTAreaContainerView(Platform::Rect(0, 0, 200, 200));
    auto *list = new VKTEntitiesArea(VKTResultTypeWithEntityType(VKTEntityTypeSynchroEntry),
                                     m_projectController, 0, false, false, QColor());
    // Exactly the timestamps of this list.
    list->setFetchPredicate(Platform::Predicate::equal(
        u"synchroList"_s,
        QVariant::fromValue(static_cast<Platform::ObjectID>(m_synchroList->objectID()))));
    list->setDelegate(this);
    // No menu of its own: the list asks the project for the items of the rows it acts on.
    list->setContextMenuContext(SynchroListEntriesMenuContext);
    m_entitiesArea = list;
    container->setArea(list);
    if (list->view() && list->tableView())
        list->tableView()->installEventFilter(new TimestampsListSpaceFilter(list->tableView()));
    setView(container);
    if (!m_selected.isEmpty())
        setSelectedSynchroListEntries(std::exchange(m_selected, {}));
}

void VKTSynchroListEditorArea::setSelectedSynchroListEntries(
    const QList<VKTSynchroListEntry *> &entries)
{
    if (entries == m_selected)
        return;
    m_selected = entries;
    if (m_updatingSelectedSynchroListEntries || !m_entitiesArea)
        return;
    m_updatingSelectedSynchroListEntries = true;
    const auto done = qScopeGuard([this] { m_updatingSelectedSynchroListEntries = false; });
    const QList<VKTEntity *> shown(entries.begin(), entries.end());
    m_entitiesArea->setSelectedEntities(shown);
    // The rows follow a selection made in the editor: the keys stay where they are.
    m_entitiesArea->scrollEntitiesToVisible(shown);
}

void VKTSynchroListEditorArea::didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity)
{
    if (auto *entry = dynamic_cast<VKTSynchroListEntry *>(entity); entry && m_delegate)
        m_delegate->synchroListEditorOpenSynchroListEntry(this, entry);
}

void VKTSynchroListEditorArea::didChangeSelectedEntities(VKTEntitiesArea *,
                                                         const QList<VKTEntity *> &selectedEntities)
{
    if (m_updatingSelectedSynchroListEntries)
        return;
    m_updatingSelectedSynchroListEntries = true;
    const auto done = qScopeGuard([this] { m_updatingSelectedSynchroListEntries = false; });
    QList<VKTSynchroListEntry *> entries;
    for (VKTEntity *entity : selectedEntities) {
        if (auto *entry = dynamic_cast<VKTSynchroListEntry *>(entity))
            entries.append(entry);
    }
    m_selected = entries;
    if (m_delegate)
        m_delegate->synchroListEditorDidSelectSynchroListEntries(this, entries);
}
