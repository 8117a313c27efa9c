// The window-state file "State.plist" and the recent projects of the library controller.

#include "Library/VKTProjectLibraryController.h"

#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTProjectControlling.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Shell/VKTApplicationState.h"

#include <QDateTime>
#include <QDebug>
#include <QVariantList>

#include <chrono>

using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

// The delay between the last change of the window state and its write.
constexpr auto restorableStateWriteDelay = std::chrono::milliseconds(5000);
// The most recent projects kept.
constexpr qsizetype maximumRecentProjects = 10;

QString restorableStatePath()
{
    return VKTResourceManager::sharedResourceManager().restorableStateDataURL().toLocalFile();
}

// A non-empty string value of \a entry under \a key, else a null string.
QString stateEntryString(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

// The dictionary as a log shows it.
QString stateDescription(const QVariantMap &state)
{
    QString text;
    QDebug(&text).nospace() << state;
    return text;
}

} // namespace

VKTApplicationState &VKTProjectLibraryController::applicationState() const
{
    return m_applicationState ? *m_applicationState : VKTApplicationState::sharedInstance();
}

QVariantMap VKTProjectLibraryController::stateDataForRestoration() const
{
    QVariantMap state;
    if (m_libraryWindowStateHooks.stateData) {
        if (const std::optional<QVariantMap> window = m_libraryWindowStateHooks.stateData())
            state.insert(u"Window"_s, *window);
    }
    QVariantList openProjects;
    for (const ProjectControllerPtr &controller : m_projectControllers) {
        VKTProjectProxy *proxy = controller->projectProxy();
        if (!proxy)
            continue;
        QVariantMap entry;
        entry.insert(u"ProjectID"_s, proxy->UUID().toString(QUuid::WithoutBraces));
        QVariant projectData = controller->stateDataForRestoration();
        entry.insert(u"ProjectData"_s, projectData.isValid() ? projectData : QVariantMap());
        openProjects.append(entry);
    }
    state.insert(u"OpenProjects"_s, openProjects);
    return state;
}

void VKTProjectLibraryController::restoreStateWithData(const QVariantMap &data)
{
    const QVariant window = data.value(u"Window"_s);
    if (window.typeId() == QMetaType::QVariantMap && m_libraryWindowStateHooks.restoreState)
        m_libraryWindowStateHooks.restoreState(window.toMap());

    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    const QVariant openProjects = data.value(u"OpenProjects"_s);
    if (!context || openProjects.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant &item : openProjects.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = item.toMap();
        const QString name = stateEntryString(entry, u"ProjectName"_s);
        const QString identifier = stateEntryString(entry, u"ProjectID"_s);
        Platform::ManagedObject *found = nullptr;
        if (!name.isEmpty()) {
            found = Platform::ObjectStoreConvenience::findFirstByAttribute(
                *context, VKTProjectProxy::entityName(), u"name"_s, name);
        } else if (!identifier.isEmpty()) {
            const QUuid uuid = QUuid::fromString(identifier);
            if (!uuid.isNull())
                found = Platform::ObjectStoreConvenience::findFirstByAttribute(
                    *context, VKTProjectProxy::entityName(), u"uuidData"_s, uuid.toRfc4122());
        }
        auto *proxy = dynamic_cast<VKTProjectProxy *>(found);
        if (!proxy || !m_projectOpener)
            continue;
        if (const ProjectControllerPtr controller = m_projectOpener(proxy, true))
            controller->restoreStateWithData(entry.value(u"ProjectData"_s));
    }
}

void VKTProjectLibraryController::markRestorableStateInvalid()
{
    Platform::NotificationCenter::defaultCenter().post(VKTRestorableStateInvalidNotification, this);
}

bool VKTProjectLibraryController::saveRestorableStateData(Error *error)
{
    if (m_saveRestorableStateTimer) {
        m_saveRestorableStateTimer->invalidate();
        m_saveRestorableStateTimer.reset();
    }
    const QVariantMap state = stateDataForRestoration();
    Error writeError;
    const QByteArray data
        = Platform::PropertyList::toData(state, Platform::PropertyList::Format::XML, &writeError);
    if (data.isEmpty()) {
        TAVREL_LOG(lcLibrary, Warning).noquote() << u"Unable to save restorable state %1: %2"_s.arg(
            stateDescription(state), writeError.debugDescription());
        return Platform::setError(error, writeError);
    }
    const QString path = restorableStatePath();
    if (!Platform::FileSystem::writeDataAtomically(data, path, &writeError)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Unable to save restorable state %1: %2"_s.arg(path, writeError.debugDescription());
        return Platform::setError(error, writeError);
    }
    return true;
}

bool VKTProjectLibraryController::saveRestorableStateData()
{
    Error error;
    if (saveRestorableStateData(&error))
        return true;
    if (error)
        presentError(error);
    return false;
}

bool VKTProjectLibraryController::restoreStateData()
{
    const QString path = restorableStatePath();
    if (!Platform::FileSystem::exists(path))
        return true;
    Error error;
    const QVariant value = Platform::PropertyList::readFromFile(path, nullptr, &error);
    if (!value.isValid() || value.typeId() != QMetaType::QVariantMap) {
        if (!error)
            error = Error::make(Platform::CocoaErrorDomain, 3840,
                                u"The window state file holds no dictionary."_s,
                                { { Platform::FilePathErrorKey, path } });
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Unable to load restorable state %1: %2"_s.arg(path, error.debugDescription());
        presentError(error);
        return false;
    }
    restoreStateWithData(value.toMap());
    return true;
}

void VKTProjectLibraryController::deleteStateData()
{
    const QString path = restorableStatePath();
    if (Platform::FileSystem::exists(path))
        VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(path));
}

void VKTProjectLibraryController::startObservingRestorableState()
{
    if (m_headless || m_restorableStateObservation)
        return;
    const std::weak_ptr<VKTProjectLibraryController> weak = weak_from_this();
    m_restorableStateObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTRestorableStateInvalidNotification, nullptr,
        [weak](const Platform::Notification &) {
            const auto self = weak.lock();
            if (!self)
                return;
            if (self->m_saveRestorableStateTimer)
                self->m_saveRestorableStateTimer->invalidate();
            self->m_saveRestorableStateTimer = Platform::Timer::schedule(
                restorableStateWriteDelay, false,
                Platform::Timer::weakly<VKTProjectLibraryController>(
                    weak, [](VKTProjectLibraryController &controller, Platform::Timer &) {
                        controller.saveRestorableStateData();
                    }));
        },
        u"VKTProjectLibraryController restorable state"_s);
}

void VKTProjectLibraryController::stopObservingRestorableState()
{
    if (m_restorableStateObservation) {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_restorableStateObservation);
        m_restorableStateObservation = 0;
    }
    if (m_saveRestorableStateTimer) {
        m_saveRestorableStateTimer->invalidate();
        m_saveRestorableStateTimer.reset();
    }
}

QList<VKTProjectProxy *> VKTProjectLibraryController::recentProjects()
{
    const QList<QByteArray> stored = applicationState().recentProjectProxyUUIDs();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    QList<VKTProjectProxy *> found;
    if (!context)
        return found;
    QList<QByteArray> kept;
    for (const QByteArray &uuid : stored) {
        auto *proxy = dynamic_cast<VKTProjectProxy *>(
            Platform::ObjectStoreConvenience::findFirstByAttribute(
                *context, VKTProjectProxy::entityName(), u"uuidData"_s, uuid));
        if (!proxy)
            continue;
        found.append(proxy);
        kept.append(uuid);
    }
    if (kept.size() != stored.size())
        applicationState().setRecentProjectProxyUUIDs(kept);
    return found;
}

void VKTProjectLibraryController::noteRecentProject(VKTProjectProxy *proxy)
{
    if (!proxy)
        return;
    QList<VKTProjectProxy *> recent = recentProjects();
    recent.removeAll(proxy);
    recent.prepend(proxy);
    while (recent.size() > maximumRecentProjects)
        recent.removeLast();
    QList<QByteArray> uuids;
    for (const VKTProjectProxy *project : recent)
        uuids.append(project->uuidData());
    applicationState().setRecentProjectProxyUUIDs(uuids);
    proxy->setLastOpened(QDateTime::currentDateTimeUtc());
    Error error;
    if (!save(&error)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Could not update last opened date: %1"_s.arg(error.debugDescription());
    }
}

void VKTProjectLibraryController::clearRecentProjects()
{
    applicationState().setRecentProjectProxyUUIDs({});
}

VKTProjectLibraryController::ProjectControllerPtr
VKTProjectLibraryController::openRecentProject(qint64 index)
{
    const QList<VKTProjectProxy *> recent = recentProjects();
    if (index < 0 || index >= recent.size() || !m_projectOpener)
        return {};
    ProjectControllerPtr controller = m_projectOpener(recent.at(index), true);
    if (controller && m_libraryWindowCloser)
        m_libraryWindowCloser();
    return controller;
}
