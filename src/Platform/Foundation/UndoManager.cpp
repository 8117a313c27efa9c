/*
 * Keeps undo and redo history as two stacks of steps, each step a tree of groups whose leaves are
 * callbacks. A registered callback joins the innermost open group, and closing the outermost group
 * moves it to the undo stack. Undoing or redoing takes a step off its stack and runs it backwards,
 * while whatever its callbacks register is collected in a separate list that becomes the step on
 * the opposite stack. Observers are notified between these changes and may call back in, so the
 * order of posting and reading state matters.
 */
#include "Platform/Foundation/UndoManager.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/PlatformLogging.h"

#include <QCoreApplication>

#include <vector>

namespace Platform {

// Each name is its own text.
#define TAVREL_UNDO_NOTIFICATION(name)                                                             \
    const QString NSUndoManager##name##Notification                                                \
        = QStringLiteral("NSUndoManager" #name "Notification")
TAVREL_UNDO_NOTIFICATION(Checkpoint);
TAVREL_UNDO_NOTIFICATION(WillUndoChange);
TAVREL_UNDO_NOTIFICATION(DidUndoChange);
TAVREL_UNDO_NOTIFICATION(WillRedoChange);
TAVREL_UNDO_NOTIFICATION(DidRedoChange);
TAVREL_UNDO_NOTIFICATION(DidOpenUndoGroup);
TAVREL_UNDO_NOTIFICATION(WillCloseUndoGroup);
TAVREL_UNDO_NOTIFICATION(DidCloseUndoGroup);
#undef TAVREL_UNDO_NOTIFICATION

namespace {

struct Group;

// One entry of a group: an action, or a nested group.
struct Entry
{
    // Only compared by address here, not dereferenced. It stays null for an entry that holds a
    // nested group.
    const void *target = nullptr;
    std::function<void()> action;
    std::unique_ptr<Group> group;
};

struct Group
{
    QString actionName;
    std::vector<Entry> entries;

    // Looks for a real action at any depth: a group that holds nothing but empty nested groups
    // answers false, which is how endUndoGrouping() recognises a top-level group to drop.
    bool hasActions() const
    {
        for (const Entry &entry : entries) {
            if (entry.group ? entry.group->hasActions() : bool(entry.action))
                return true;
        }
        return false;
    }

    // Runs the actions newest first, nested groups included.
    void runBackwards()
    {
        // Entries A, [B, C], D run as D, C, B, A, so each action finds the state that its own
        // change left behind.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->group)
                it->group->runBackwards();
            else
                it->action();
        }
    }

    void removeTarget(const void *target)
    {
        // Group entries have a null target, so without the test for a group, removing the null
        // target would delete whole nested groups. Groups emptied by the removal stay in place.
        std::erase_if(entries, [target](const Entry &e) { return !e.group && e.target == target; });
        for (Entry &entry : entries) {
            if (entry.group)
                entry.group->removeTarget(target);
        }
    }

    void removeActions()
    {
        // Only group entries survive this, so the loop below can follow each pointer without a
        // check.
        std::erase_if(entries, [](const Entry &e) { return !e.group; });
        for (Entry &entry : entries)
            entry.group->removeActions();
    }
};

using Stack = std::vector<std::unique_ptr<Group>>; // oldest first

void removeTargetFromStack(Stack &stack, const void *target)
{
    for (auto &group : stack)
        group->removeTarget(target);
    // A step left without actions would use up an undo or redo that changes nothing, so it goes as
    // well.
    std::erase_if(stack, [](const auto &group) { return !group->hasActions(); });
}

// The oldest steps are at the front and go first: with 5 steps and 3 levels, the first 2 are
// erased. With 0 levels nothing is trimmed.
void trimStack(Stack &stack, int levels)
{
    if (levels > 0 && qsizetype(stack.size()) > levels)
        stack.erase(stack.begin(), stack.begin() + (qsizetype(stack.size()) - levels));
}

} // namespace

struct UndoManager::Private
{
    UndoManager *q = nullptr;
    bool groupsByEvent = true;
    // Registration is enabled only while this is 0; nested disable calls each add one.
    int disableCount = 0;
    int levelsOfUndo = 0;
    bool undoing = false;
    bool redoing = false;
    // The last top-level group closed without actions and was dropped: nothing to name or undo.
    bool lastGroupWasDropped = false;
    bool warnedUngrouped = false;

    Stack undoStack;
    Stack redoStack;
    std::vector<std::unique_ptr<Group>> openGroups; // outermost first; their count is the level
    // While an undo or redo runs: the step it builds, then groups opened by its actions.
    std::vector<std::unique_ptr<Group>> building;

    void checkThread() const { TAVREL_ASSERT_MAIN_THREAD(); }

    void post(const QString &name) { NotificationCenter::defaultCenter().post(name, q); }

    // What undo() or undoNestedGroup() would undo, or null.
    const Group *lastUndoStep() const
    {
        // An open top-level group with actions comes first because undo() would close it into the
        // newest step. One without actions would be dropped, so the top of the undo stack counts
        // instead.
        if (!openGroups.empty() && openGroups.front()->hasActions())
            return openGroups.front().get();
        return undoStack.empty() ? nullptr : undoStack.back().get();
    }

    // Runs \a step backwards while building its inverse, which ends up on \a inverseStack.
    // The will-undo or will-redo notice is posted before the step leaves its stack, so that its
    // observers still read the step's action name.
    void perform(std::unique_ptr<Group> step, bool undo)
    {
        // The inverse starts with the step's name, so the menu keeps the same wording when a step
        // moves between undo and redo. An action that calls setActionName() meanwhile replaces it.
        auto inverse = std::make_unique<Group>();
        inverse->actionName = step->actionName;
        building.clear();
        building.push_back(std::move(inverse));
        (undo ? undoing : redoing) = true;
        // The clean-up sits in a destructor so that it also runs when an exception from an action
        // unwinds the stack; otherwise the manager would go on believing that an undo or redo is
        // running.
        struct Restore
        {
            Private *d;
            bool undo;
            ~Restore()
            {
                (undo ? d->undoing : d->redoing) = false;
                // Groups the actions left open fold into the step.
                while (d->building.size() > 1) {
                    // Folds from the innermost outwards: with the step, X and Y in the list, Y
                    // becomes an entry of X, then X an entry of the step.
                    std::unique_ptr<Group> nested = std::move(d->building.back());
                    d->building.pop_back();
                    d->building.back()->entries.push_back(Entry { nullptr, {}, std::move(nested) });
                }
                std::unique_ptr<Group> built = std::move(d->building.back());
                d->building.clear();
                // When registration was disabled, or the actions registered nothing, the inverse
                // is empty and no step is pushed.
                if (built->hasActions()) {
                    Stack &stack = undo ? d->redoStack : d->undoStack;
                    stack.push_back(std::move(built));
                    trimStack(stack, d->levelsOfUndo);
                }
            }
        } restore { this, undo };
        // The flag is set and the step's inverse is in the list by now, so registrations made by
        // these actions land there and not in the open groups or on the redo stack.
        step->runBackwards();
    }
};

UndoManager::UndoManager()
    : d(std::make_unique<Private>())
{
    d->q = this;
}

UndoManager::~UndoManager() = default;

bool UndoManager::groupsByEvent() const
{
    d->checkThread();
    return d->groupsByEvent;
}

void UndoManager::setGroupsByEvent(bool groupsByEvent)
{
    d->checkThread();
    d->groupsByEvent = groupsByEvent;
}

int UndoManager::groupingLevel() const
{
    d->checkThread();
    return int(d->openGroups.size());
}

void UndoManager::beginUndoGrouping()
{
    d->checkThread();
    if (d->undoing || d->redoing) {
        // The new group goes on top of the inverse that perform() has put in the list, so
        // registrations reach it until the matching end.
        d->building.push_back(std::make_unique<Group>());
        return;
    }
    // Also at the top level: observers (a context) close their pending changes first, so that
    // they do not join the group that opens now.
    d->post(NSUndoManagerCheckpointNotification);
    d->openGroups.push_back(std::make_unique<Group>());
    d->post(NSUndoManagerDidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping()
{
    d->checkThread();
    if (d->undoing || d->redoing) {
        // The first group in the list is the step itself, which perform() finishes. A matching
        // begin must therefore have added at least a second one.
        TAVREL_ASSERT(d->building.size() > 1,
                      QStringLiteral("endUndoGrouping called with no matching begin"));
        std::unique_ptr<Group> nested = std::move(d->building.back());
        d->building.pop_back();
        d->building.back()->entries.push_back(Entry { nullptr, {}, std::move(nested) });
        return;
    }
    TAVREL_ASSERT(!d->openGroups.empty(),
                  QStringLiteral("endUndoGrouping called with no matching begin"));
    d->post(NSUndoManagerCheckpointNotification);
    // An observer of the checkpoint may close the group itself (an editor saving its pending
    // edit as the step the group holds): then there is nothing left to close.
    if (d->openGroups.empty())
        return;
    d->post(NSUndoManagerWillCloseUndoGroupNotification);
    std::unique_ptr<Group> group = std::move(d->openGroups.back());
    // Taken off the list before the branches, so that the last open group below is the enclosing
    // one, or the list is empty for a top-level group.
    d->openGroups.pop_back();
    if (!d->openGroups.empty()) {
        // Kept even when empty, so that undoNestedGroup() finds exactly this group.
        d->openGroups.back()->entries.push_back(Entry { nullptr, {}, std::move(group) });
    } else if (group->hasActions()) {
        d->undoStack.push_back(std::move(group));
        trimStack(d->undoStack, d->levelsOfUndo);
        d->lastGroupWasDropped = false;
    } else {
        d->lastGroupWasDropped = true;
    }
    d->post(NSUndoManagerDidCloseUndoGroupNotification);
}

bool UndoManager::lastGroupWasDropped() const
{
    d->checkThread();
    return d->lastGroupWasDropped;
}

bool UndoManager::isUndoRegistrationEnabled() const
{
    d->checkThread();
    return d->disableCount == 0;
}

void UndoManager::disableUndoRegistration()
{
    d->checkThread();
    ++d->disableCount;
}

void UndoManager::enableUndoRegistration()
{
    d->checkThread();
    TAVREL_ASSERT(d->disableCount > 0,
                  QStringLiteral("enableUndoRegistration called without a matching "
                                 "disableUndoRegistration"));
    --d->disableCount;
}

int UndoManager::levelsOfUndo() const
{
    d->checkThread();
    return d->levelsOfUndo;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    d->checkThread();
    // A negative number becomes 0, which means no limit.
    d->levelsOfUndo = std::max(0, levels);
    trimStack(d->undoStack, d->levelsOfUndo);
    trimStack(d->redoStack, d->levelsOfUndo);
}

void UndoManager::registerUndoWithTarget(const void *target, std::function<void()> action)
{
    d->checkThread();
    TAVREL_PARAMETER_ASSERT(action);
    // Leaving here keeps the redo stack too: a registration made while disabled does not count as
    // a new change.
    if (d->disableCount > 0)
        return;
    if (d->undoing || d->redoing) {
        d->building.back()->entries.push_back(Entry { target, std::move(action), {} });
        return;
    }
    // The redo actions expect the state that the last undo left, which the change now being
    // registered has altered.
    d->redoStack.clear();
    if (d->openGroups.empty()) {
        // Warned once per manager: a bulk change outside any group would flood the log.
        if (!std::exchange(d->warnedUngrouped, true))
            TAVREL_LOG(lcPlatformUndo, Warning)
                << "Undo action registered outside any undo group; it gets "
                   "a group of its own (warned once)";
        // Using the ordinary begin and end calls gives this single action the usual notifications
        // and the limit on levels, just like a group opened by a caller.
        beginUndoGrouping();
        d->openGroups.back()->entries.push_back(Entry { target, std::move(action), {} });
        endUndoGrouping();
        return;
    }
    d->openGroups.back()->entries.push_back(Entry { target, std::move(action), {} });
}

bool UndoManager::canUndo() const
{
    d->checkThread();
    return d->lastUndoStep() != nullptr;
}

bool UndoManager::canRedo()
{
    d->checkThread();
    // An observer may register its pending changes now, which clears the redo stack, so the stack
    // must be read only after the post.
    d->post(NSUndoManagerCheckpointNotification);
    return !d->redoStack.empty();
}

bool UndoManager::isUndoing() const
{
    d->checkThread();
    return d->undoing;
}

bool UndoManager::isRedoing() const
{
    d->checkThread();
    return d->redoing;
}

void UndoManager::undo()
{
    d->checkThread();
    TAVREL_ASSERT(d->openGroups.size() <= 1,
                  QStringLiteral("undo was called with too many nested undo groups"));
    // A group with actions becomes the step that is undone next. An empty one is dropped, and the
    // undo goes on to the step before it.
    if (d->openGroups.size() == 1)
        endUndoGrouping();
    // The menu's undo always reaches the last real step, even after a dropped empty group.
    d->lastGroupWasDropped = false;
    undoNestedGroup();
}

void UndoManager::undoNestedGroup()
{
    d->checkThread();
    TAVREL_ASSERT(!d->undoing && !d->redoing,
                  QStringLiteral("undo was called while undoing or redoing"));
    // Observers may register actions or close groups during this post, so what there is to undo is
    // decided only afterwards.
    d->post(NSUndoManagerCheckpointNotification);
    std::unique_ptr<Group> step;
    if (!d->openGroups.empty()) {
        std::vector<Entry> &entries = d->openGroups.back()->entries;
        // Nothing was recorded in the innermost open group; earlier steps on the undo stack are
        // not touched while a group is open.
        if (entries.empty())
            return;
        TAVREL_ASSERT(entries.back().group != nullptr,
                      QStringLiteral("undoNestedGroup called while the open group's last entry "
                                     "is not a group"));
        d->post(NSUndoManagerWillUndoChangeNotification);
        step = std::move(entries.back().group);
        // The entry has given up its group and has no action either. Left in place, it would make
        // a later runBackwards() call an empty function.
        entries.pop_back();
    } else {
        // The flag holds for one call: right after an empty group was dropped this call undoes
        // nothing and clears the flag, and the next call reaches the last real step.
        if (std::exchange(d->lastGroupWasDropped, false) || d->undoStack.empty())
            return;
        d->post(NSUndoManagerWillUndoChangeNotification);
        step = std::move(d->undoStack.back());
        d->undoStack.pop_back();
    }
    // The step now belongs to perform() and is on neither stack, so an action that clears the
    // stacks does not destroy the step being run.
    d->perform(std::move(step), true);
    d->post(NSUndoManagerDidUndoChangeNotification);
}

void UndoManager::redo()
{
    d->checkThread();
    TAVREL_ASSERT(!d->undoing && !d->redoing,
                  QStringLiteral("redo was called while undoing or redoing"));
    TAVREL_ASSERT(d->openGroups.size() <= 1,
                  QStringLiteral("redo was called with too many nested undo groups"));
    // An empty open group is dropped by this and leaves the redo stack as it was, apart from what
    // observers do.
    if (d->openGroups.size() == 1)
        endUndoGrouping();
    d->post(NSUndoManagerCheckpointNotification);
    if (d->redoStack.empty())
        return;
    d->post(NSUndoManagerWillRedoChangeNotification);
    std::unique_ptr<Group> step = std::move(d->redoStack.back());
    d->redoStack.pop_back();
    // The redone step becomes the newest undo step, so a later setActionName() or
    // undoNestedGroup() must not be held back by a group dropped earlier.
    d->lastGroupWasDropped = false;
    d->perform(std::move(step), false);
    d->post(NSUndoManagerDidRedoChangeNotification);
}

void UndoManager::removeAllActions()
{
    d->checkThread();
    d->undoStack.clear();
    d->redoStack.clear();
    // Open groups stay open (their begin/end calls must still balance) but lose their actions.
    for (auto &group : d->openGroups)
        group->removeActions();
    for (auto &group : d->building)
        group->removeActions();
    d->lastGroupWasDropped = false;
    // Forgets disable calls still pending. They must not be balanced afterwards, since
    // enableUndoRegistration() asserts on a count of 0.
    d->disableCount = 0;
}

void UndoManager::removeAllActionsWithTarget(const void *target)
{
    d->checkThread();
    removeTargetFromStack(d->undoStack, target);
    removeTargetFromStack(d->redoStack, target);
    // Unlike steps on the stacks, open groups stay even when emptied, because their end calls are
    // still to come. A top-level group left without actions is dropped when it closes.
    for (auto &group : d->openGroups)
        group->removeTarget(target);
    for (auto &group : d->building)
        group->removeTarget(target);
}

void UndoManager::setActionName(const QString &actionName)
{
    // The name goes to the outermost group in each case, since undoActionName() and
    // redoActionName() read only the name of a whole step.
    d->checkThread();
    if (d->undoing || d->redoing)
        d->building.front()->actionName = actionName;
    else if (!d->openGroups.empty())
        d->openGroups.front()->actionName = actionName;
    else if (!d->lastGroupWasDropped && !d->undoStack.empty())
        d->undoStack.back()->actionName = actionName;
}

QString UndoManager::undoActionName() const
{
    d->checkThread();
    const Group *step = d->lastUndoStep();
    // An open group that has actions but no name yet gives an empty text, so the menu shows the
    // plain title.
    return step ? step->actionName : QString();
}

QString UndoManager::redoActionName() const
{
    d->checkThread();
    return d->redoStack.empty() ? QString() : d->redoStack.back()->actionName;
}

QString UndoManager::undoMenuItemTitle() const
{
    return undoMenuTitleForUndoActionName(undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    return redoMenuTitleForUndoActionName(redoActionName());
}

QString UndoManager::undoMenuTitleForUndoActionName(const QString &actionName)
{
    if (actionName.isEmpty())
        return QCoreApplication::translate("Platform::UndoManager", "Undo");
    // The phrase is translated with the placeholder in it, so a translation can put the name where
    // its grammar needs it. The name itself is inserted as given.
    return QCoreApplication::translate("Platform::UndoManager", "Undo %1").arg(actionName);
}

QString UndoManager::redoMenuTitleForUndoActionName(const QString &actionName)
{
    if (actionName.isEmpty())
        return QCoreApplication::translate("Platform::UndoManager", "Redo");
    return QCoreApplication::translate("Platform::UndoManager", "Redo %1").arg(actionName);
}

} // namespace Platform
