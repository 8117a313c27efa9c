#include "Project/VKTUndoManager.h"

#include <QDateTime>

#include <utility>

namespace {

// 1 January 2001, UTC, in seconds since 1970.
constexpr double undoReferenceDateOffset = 978307200.0;

double undoTimestampNow()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - undoReferenceDateOffset;
}

} // namespace

VKTUndoManager::VKTUndoManager()
{
    observe(Platform::NSUndoManagerDidOpenUndoGroupNotification,
            [this] { m_lastCheckpointGroupingLevel = groupingLevel(); });
    observe(Platform::NSUndoManagerDidCloseUndoGroupNotification, [this] {
        m_lastCheckpointGroupingLevel = groupingLevel();
        if (m_lastCheckpointGroupingLevel == 0) {
            if (std::exchange(m_openGroupHasActions, false) && isUndoRegistrationEnabled())
                pushUndoTimestamp();
        }
    });
    observe(Platform::NSUndoManagerDidUndoChangeNotification,
            [this] { moveTopLevelTimestamp(m_undoTimestamps, m_redoTimestamps); });
    observe(Platform::NSUndoManagerDidRedoChangeNotification,
            [this] { moveTopLevelTimestamp(m_redoTimestamps, m_undoTimestamps); });
}

VKTUndoManager::~VKTUndoManager()
{
    for (const auto token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void VKTUndoManager::observe(const QString &name, std::function<void()> reaction)
{
    m_observers.append(Platform::NotificationCenter::defaultCenter().addObserver(
        name, static_cast<const Platform::UndoManager *>(this),
        [reaction = std::move(reaction)](const Platform::Notification &) { reaction(); },
        QStringLiteral("VKTUndoManager")));
}

void VKTUndoManager::moveTopLevelTimestamp(QList<double> &from, QList<double> &to)
{
    if (m_lastCheckpointGroupingLevel != 0)
        return;
    const bool enabled = isUndoRegistrationEnabled();
    QMutexLocker locker(&m_mutex);
    if (!from.isEmpty())
        from.removeFirst();
    if (enabled)
        to.prepend(undoTimestampNow());
}

void VKTUndoManager::registerUndoWithTarget(const void *target, std::function<void()> action)
{
    if (!isUndoing() && !isRedoing()) {
        clearRedoTimestampStack();
        // With no group open, the platform gives the action a top-level group of its own.
        if (isUndoRegistrationEnabled())
            m_openGroupHasActions = true;
    }
    Platform::UndoManager::registerUndoWithTarget(target, std::move(action));
}

void VKTUndoManager::removeAllActions()
{
    clearTimestampStacks();
    Platform::UndoManager::removeAllActions();
}

void VKTUndoManager::removeAllActionsWithTarget(const void *target)
{
    clearTimestampStacks();
    Platform::UndoManager::removeAllActionsWithTarget(target);
}

QList<double> VKTUndoManager::undoTimestampStack() const
{
    QMutexLocker locker(&m_mutex);
    return m_undoTimestamps;
}

QList<double> VKTUndoManager::redoTimestampStack() const
{
    QMutexLocker locker(&m_mutex);
    return m_redoTimestamps;
}

double VKTUndoManager::undoTimestamp() const
{
    QMutexLocker locker(&m_mutex);
    return m_undoTimestamps.isEmpty() ? 0.0 : m_undoTimestamps.first();
}

double VKTUndoManager::redoTimestamp() const
{
    QMutexLocker locker(&m_mutex);
    return m_redoTimestamps.isEmpty() ? 0.0 : m_redoTimestamps.first();
}

void VKTUndoManager::pushUndoTimestamp()
{
    QMutexLocker locker(&m_mutex);
    m_undoTimestamps.prepend(undoTimestampNow());
}

void VKTUndoManager::pushRedoTimestamp()
{
    QMutexLocker locker(&m_mutex);
    m_redoTimestamps.prepend(undoTimestampNow());
}

void VKTUndoManager::popUndoTimestamp()
{
    QMutexLocker locker(&m_mutex);
    if (!m_undoTimestamps.isEmpty())
        m_undoTimestamps.removeFirst();
}

void VKTUndoManager::popRedoTimestamp()
{
    QMutexLocker locker(&m_mutex);
    if (!m_redoTimestamps.isEmpty())
        m_redoTimestamps.removeFirst();
}

void VKTUndoManager::clearTimestampStacks()
{
    QMutexLocker locker(&m_mutex);
    m_undoTimestamps.clear();
    m_redoTimestamps.clear();
}

void VKTUndoManager::clearUndoTimestampStack()
{
    QMutexLocker locker(&m_mutex);
    m_undoTimestamps.clear();
}

void VKTUndoManager::clearRedoTimestampStack()
{
    QMutexLocker locker(&m_mutex);
    m_redoTimestamps.clear();
}
