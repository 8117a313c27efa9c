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

// Saving, restoring and deleting all take the path from here, so they work on the same file.
QString restorableStatePath()
{
    return VKTResourceManager::sharedResourceManager().restorableStateDataURL().toLocalFile();
}

// A non-empty string value of \a entry under \a key, else a null string.
QString stateEntryString(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return {};
    return value.toString();
}

// Used where one bad value is dropped and the rest of the state is still restored; it reports the
// loss without failing the caller.
void logLeftOutStateValue(const QString &what)
{
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << u"Window state value %1 has the wrong type, left out"_s.arg(what);
}

// The dictionary as a log shows it.
QString stateDescription(const QVariantMap &state)
{
    QString text;
    QDebug(&text).nospace() << state;
    return text;
}

} // namespace

namespace VKTProjectLibraryControllerDetail {

// Reads the dictionary leniently. A missing key is skipped silently, a value of the wrong type is
// logged and left out, and everything else is kept, so a damaged entry costs one project and not
// the whole state.
RestorableState restorableStateFromDictionary(const QVariantMap &dictionary)
{
    RestorableState state;
    if (dictionary.contains(u"Window"_s)) {
        const QVariant window = dictionary.value(u"Window"_s);
        if (window.typeId() == QMetaType::QVariantMap)
            state.window = window.toMap();
        else
            logLeftOutStateValue(u"\"Window\""_s);
    }
    if (!dictionary.contains(u"OpenProjects"_s))
        return state;
    const QVariant openProjects = dictionary.value(u"OpenProjects"_s);
    if (openProjects.typeId() != QMetaType::QVariantList) {
        logLeftOutStateValue(u"\"OpenProjects\""_s);
        return state;
    }
    const QVariantList items = openProjects.toList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).typeId() != QMetaType::QVariantMap) {
            logLeftOutStateValue(u"\"OpenProjects\" %1"_s.arg(i));
            continue;
        }
        const QVariantMap item = items.at(i).toMap();
        RestorableStateEntry entry;
        entry.projectName = stateEntryString(item, u"ProjectName"_s);
        const QString identifier = stateEntryString(item, u"ProjectID"_s);
        // Text that is no UUID yields a null UUID, the same as a missing one. An entry with
        // ProjectID "abc" and no name is therefore dropped just below.
        if (!identifier.isNull())
            entry.projectID = QUuid::fromString(identifier);
        if (entry.projectName.isNull() && entry.projectID.isNull()) {
            logLeftOutStateValue(u"\"OpenProjects\" %1"_s.arg(i));
            continue;
        }
        // Taken over without a type test; a missing key gives an invalid value, which goes on to
        // the project controller.
        entry.projectData = item.value(u"ProjectData"_s);
        state.openProjects.append(entry);
    }
    return state;
}

// Returns nothing when the bytes do not parse or the top level is no dictionary. Wrong types
// deeper inside are handled by restorableStateFromDictionary() and do not fail the call.
std::optional<RestorableState> restorableStateFromData(const QByteArray &data, Error *error)
{
    Error parseError;
    const QVariant value = Platform::PropertyList::fromData(data, nullptr, &parseError);
    if (value.typeId() != QMetaType::QVariantMap) {
        // The parser sets no error for a valid list of another kind, such as an array at the top
        // level, so one is made here; a real parse error is kept.
        if (!parseError)
            parseError = Error::make(Platform::CocoaErrorDomain, 3840,
                                     u"The window state file holds no dictionary."_s);
        Platform::setError(error, parseError);
        return std::nullopt;
    }
    return restorableStateFromDictionary(value.toMap());
}

} // namespace VKTProjectLibraryControllerDetail

// A state object set on the controller takes precedence over the shared one, and every access in
// this class should go through here so that both cases behave alike.
VKTApplicationState &VKTProjectLibraryController::applicationState() const
{
    return m_applicationState ? *m_applicationState : VKTApplicationState::sharedInstance();
}

// Builds the dictionary that restoreStateWithData() reads back. "Window" is present only if the
// hook delivers something, while "OpenProjects" is written even when empty. Controllers without a
// project record are left out, as there would be no identifier to find them by.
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
        // A property list cannot hold a null value, so a controller without state is stored with
        // an empty dictionary.
        entry.insert(u"ProjectData"_s, projectData.isValid() ? projectData : QVariantMap());
        openProjects.append(entry);
    }
    state.insert(u"OpenProjects"_s, openProjects);
    return state;
}

// Restores the window first, then reopens the projects in their stored order. An entry whose
// project is gone or does not open is passed over, and the remaining ones are still tried.
void VKTProjectLibraryController::restoreStateWithData(const QVariantMap &data)
{
    const VKTProjectLibraryControllerDetail::RestorableState state
        = VKTProjectLibraryControllerDetail::restorableStateFromDictionary(data);
    if (state.window && m_libraryWindowStateHooks.restoreState)
        m_libraryWindowStateHooks.restoreState(*state.window);

    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    if (!context)
        return;
    for (const VKTProjectLibraryControllerDetail::RestorableStateEntry &entry :
         state.openProjects) {
        // The name wins when an entry has both. Entries written by stateDataForRestoration() carry
        // only the identifier, which is compared as its 16 raw bytes because the record stores it
        // in that form.
        Platform::ManagedObject *found = !entry.projectName.isNull()
            ? Platform::ObjectStoreConvenience::findFirstByAttribute(
                *context, VKTProjectProxy::entityName(), u"name"_s, entry.projectName)
            : Platform::ObjectStoreConvenience::findFirstByAttribute(
                *context, VKTProjectProxy::entityName(), u"uuidData"_s,
                entry.projectID.toRfc4122());
        auto *proxy = dynamic_cast<VKTProjectProxy *>(found);
        if (!proxy || !m_projectOpener)
            continue;
        if (const ProjectControllerPtr controller = m_projectOpener(proxy, true))
            controller->restoreStateWithData(entry.projectData);
    }
}

// Writes nothing itself. The observer set up by startObservingRestorableState() picks up the
// notification and schedules the write.
void VKTProjectLibraryController::markRestorableStateInvalid()
{
    Platform::NotificationCenter::defaultCenter().post(VKTRestorableStateInvalidNotification, this);
}

bool VKTProjectLibraryController::saveRestorableStateData(Error *error)
{
    // This call writes the current state, so a write still waiting would be redundant.
    if (m_saveRestorableStateTimer) {
        m_saveRestorableStateTimer->invalidate();
        m_saveRestorableStateTimer.reset();
    }
    const QVariantMap state = stateDataForRestoration();
    Error writeError;
    const QByteArray data
        = Platform::PropertyList::toData(state, Platform::PropertyList::Format::XML, &writeError);
    // Empty data is the sign of a failed conversion, since even an empty dictionary gives XML
    // text.
    if (data.isEmpty()) {
        TAVREL_LOG(lcLibrary, Warning).noquote() << u"Unable to save restorable state %1: %2"_s.arg(
            stateDescription(state), writeError.debugDescription());
        return Platform::setError(error, writeError);
    }
    const QString path = restorableStatePath();
    // The atomic write replaces the file as a whole, so a failure here does not leave a
    // half-written state for the next start.
    if (!Platform::FileSystem::writeDataAtomically(data, path, &writeError)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Unable to save restorable state %1: %2"_s.arg(path, writeError.debugDescription());
        return Platform::setError(error, writeError);
    }
    return true;
}

// For callers that have no way to pass an error on, such as the write timer: the error is shown to
// the user instead.
bool VKTProjectLibraryController::saveRestorableStateData()
{
    Error error;
    if (saveRestorableStateData(&error))
        return true;
    if (error)
        presentError(error);
    return false;
}

// Returns true if there was nothing to restore or the file was read and applied, and false if the
// file is unusable. startup() deletes the file on false.
bool VKTProjectLibraryController::restoreStateData()
{
    const QString path = restorableStatePath();
    if (!Platform::FileSystem::exists(path))
        return true;
    Error error;
    QVariant value;
    // Only a regular file (after links) of a bounded size is read: a pipe would wait for a
    // writer.
    const std::optional<Platform::FileSystem::FileAttributes> attributes
        = Platform::FileSystem::attributes(Platform::FileSystem::resolvingSymlinks(path), &error);
    if (attributes && attributes->type == Platform::FileSystem::FileType::Regular
        && attributes->size
            <= quint64(VKTProjectLibraryControllerDetail::MaximumRestorableStateFileSize)) {
        if (const std::optional<QByteArray> data = Platform::FileSystem::readFile(path, &error))
            value = Platform::PropertyList::fromData(*data, nullptr, &error);
    } else if (attributes) {
        // Reached when the attributes were read but the type or size does not fit. If reading them
        // failed, error already holds the cause.
        error = Error::make(Platform::CocoaErrorDomain, 256,
                            u"The window state file is no readable file."_s,
                            { { Platform::FilePathErrorKey, path } });
    }
    // The value stays invalid on each failure above, so this one test covers a file that was
    // refused, could not be read or did not parse, as well as one with another top-level type.
    if (value.typeId() != QMetaType::QVariantMap) {
        if (!error)
            error = Error::make(Platform::CocoaErrorDomain, 3840,
                                u"The window state file holds no dictionary."_s,
                                { { Platform::FilePathErrorKey, path } });
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Unable to load restorable state %1: %2"_s.arg(path, error.debugDescription());
        presentError(error);
        return false;
    }
    // Projects that do not open are skipped inside this call and do not make the file count as
    // unusable.
    restoreStateWithData(value.toMap());
    return true;
}

void VKTProjectLibraryController::deleteStateData()
{
    const QString path = restorableStatePath();
    if (Platform::FileSystem::exists(path))
        VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(path));
}

// Does nothing for a headless controller or when already observing, so a second call adds no
// second observer.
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
            // Each change restarts the five seconds, so a burst ends in one write: changes at 0 s
            // and 3 s lead to a single write at 8 s.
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

// The observer goes first so that it cannot schedule a new write after the timer is cancelled. A
// write still pending after shutdown() closed the projects would replace the saved state with an
// empty project list.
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

// Turns the stored identifiers into records in the same order and drops those without a record.
// Without a context it returns early and leaves the stored list alone, as nothing could be looked
// up.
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
    // Written back only if something was dropped: with three stored and one not found, the two
    // others are saved.
    if (kept.size() != stored.size())
        applicationState().setRecentProjectProxyUUIDs(kept);
    return found;
}

// Moves the project to the front of the recent list and stamps its opening date. A null project is
// ignored.
void VKTProjectLibraryController::noteRecentProject(VKTProjectProxy *proxy)
{
    if (!proxy)
        return;
    QList<VKTProjectProxy *> recent = recentProjects();
    // Removing before prepending keeps the list free of duplicates: noting C in A, B, C gives C,
    // A, B. A new project added to a full list of ten makes eleven, and the oldest falls off.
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
    // The recent list is already updated at this point; a failed save is only logged and does not
    // stop the opening.
    if (!save(&error)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Could not update last opened date: %1"_s.arg(error.debugDescription());
    }
}

// Empties the list alone; the project records and their opening dates stay.
void VKTProjectLibraryController::clearRecentProjects()
{
    applicationState().setRecentProjectProxyUUIDs({});
}

// The index refers to the list as recentProjects() returns it, after projects without a record
// were dropped. An index out of range or a missing opener gives a null pointer.
VKTProjectLibraryController::ProjectControllerPtr
VKTProjectLibraryController::openRecentProject(qint64 index)
{
    const QList<VKTProjectProxy *> recent = recentProjects();
    if (index < 0 || index >= recent.size() || !m_projectOpener)
        return {};
    ProjectControllerPtr controller = m_projectOpener(recent.at(index), true);
    // The library window closes only once a project has opened, so a failed attempt leaves it in
    // place.
    if (controller && m_libraryWindowCloser)
        m_libraryWindowCloser();
    return controller;
}
