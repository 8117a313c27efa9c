// The library lock ("Lock.plist") and the autosave of the library controller.

#include "Library/VKTProjectLibraryController.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTProjectControlling.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/System/SystemUser.h"
#include "Shell/VKTConstants.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVariantMap>

#include <chrono>
#include <cstdlib>

using Platform::Error;
using namespace std::chrono_literals;
namespace Detail = VKTProjectLibraryControllerDetail;

namespace {

// These keys tie the writer, lock(), to the reader, lockRecordFromData(). If UserIDKey changed,
// lock files already on disk would read as having no user ID, and lock() would treat them as
// another user's.
const QString CreationDateKey = QStringLiteral("CreationDate");
const QString ModificationDateKey = QStringLiteral("ModificationDate");
const QString ComputerKey = QStringLiteral("Computer");
const QString UserKey = QStringLiteral("User");
const QString UserIDKey = QStringLiteral("UserID");

// checkAutosave() looks every 2 seconds, but a save falls due 60 seconds after the last major
// event or 300 seconds after the last due check, whichever comes first. The second limit keeps
// steady work from postponing the save for good.
constexpr Platform::Clock::Duration AutosaveCheckInterval = 2s;
constexpr Platform::Clock::Duration AutosaveAfterLastEvent = 60s;
constexpr Platform::Clock::Duration AutosaveAtLatest = 300s;

// A function-local static is built on first use, so setQuitFunction() does not depend on the order
// in which static objects are initialised.
std::function<void()> &quitFunction()
{
    static std::function<void()> quit;
    return quit;
}

// "Quit": at once, nothing saved or closed.
void quitNow()
{
    // An empty function tests as false. _Exit() then ends the process without running destructors
    // or atexit handlers, so nothing that waits for an orderly shutdown gets its turn.
    if (const std::function<void()> &quit = quitFunction())
        quit();
    else
        std::_Exit(0);
}

QString unknownText()
{
    return VKTLocalization::VKTLocalizedString("Unknown", QStringLiteral("Unknown"));
}

double secondsOf(Platform::Clock::TimePoint time)
{
    return std::chrono::duration<double>(time).count();
}

// The lock file's bytes; nothing (with a log line) when the file is missing, unreadable, not a
// regular file or too large to be a lock. A pipe or device is never opened: opening a pipe
// would wait for a writer.
std::optional<QByteArray> readLockFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Lock file %1 is not a regular file, read as empty").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Unable to read lock file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > Detail::MaximumLockFileSize) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Lock file %1 is too large (%2 bytes), read as empty")
                   .arg(path)
                   .arg(file.size());
        return std::nullopt;
    }
    // The limit holds even if the file grows after the size check: at most one byte more than the
    // maximum is read. An empty file gives an empty array rather than nothing, and
    // lockRecordFromData() then has to judge it.
    return file.read(Detail::MaximumLockFileSize + 1);
}

} // namespace

namespace VKTProjectLibraryControllerDetail {

// Each entry is judged by itself, so one with the wrong type is dropped while the others are kept.
// The caller gets a record in every case; what lock() decides on is whether userID is set.
LockRecord lockRecordFromData(const QByteArray &data)
{
    LockRecord record;
    Error error;
    const QVariant value = Platform::PropertyList::fromData(data, nullptr, &error);
    if (value.typeId() != QMetaType::QVariantMap) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Lock file holds no dictionary, read as empty: %1")
                   .arg(error.isNull() ? QStringLiteral("wrong type") : error.debugDescription());
        return record;
    }
    const QVariantMap dictionary = value.toMap();
    const auto wrongType = [](const QString &key) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Lock file value \"%1\" has the wrong type, read as absent").arg(key);
    };
    // An absent key is passed over silently, while a present one of the wrong type, or an invalid
    // date, is logged. Both come back as nothing.
    const auto date = [&](const QString &key) -> std::optional<QDateTime> {
        if (!dictionary.contains(key))
            return std::nullopt;
        const QVariant entry = dictionary.value(key);
        if (entry.typeId() != QMetaType::QDateTime || !entry.toDateTime().isValid()) {
            wrongType(key);
            return std::nullopt;
        }
        return entry.toDateTime();
    };
    const auto text = [&](const QString &key) -> std::optional<QString> {
        if (!dictionary.contains(key))
            return std::nullopt;
        const QVariant entry = dictionary.value(key);
        if (entry.typeId() != QMetaType::QString) {
            wrongType(key);
            return std::nullopt;
        }
        return entry.toString();
    };
    record.creationDate = date(CreationDateKey);
    record.modificationDate = date(ModificationDateKey);
    record.computer = text(ComputerKey);
    record.user = text(UserKey);
    if (const std::optional<QString> userID = text(UserIDKey)) {
        // 36 characters is the form lock() writes: 32 hex digits and 4 hyphens, without braces.
        // The same ID in braces has 38, becomes a null UUID and leaves userID unset, which lock()
        // treats as another user's file.
        const QUuid uuid = userID->size() == 36 ? QUuid::fromString(*userID) : QUuid();
        if (!uuid.isNull())
            record.userID = uuid;
    }
    return record;
}

} // namespace VKTProjectLibraryControllerDetail

// The function is shared by the whole process, not kept per controller. Passing an empty one
// brings back the immediate exit in quitNow().
void VKTProjectLibraryController::setQuitFunction(std::function<void()> quit)
{
    quitFunction() = std::move(quit);
}

// Builds an error whose recovery handler can quit, remove the lock file and save, or just save
// again. The otherUser flag selects which removal function is used.
Error VKTProjectLibraryController::lockErrorWithDescription(const QString &description,
                                                            const QString &recoverySuggestion,
                                                            const Error &underlying, bool otherUser)
{
    // The error can outlive the controller, so the handler holds it weakly. Once the controller is
    // gone, the options that save return false.
    const std::weak_ptr<VKTProjectLibraryController> weak = weak_from_this();
    const QString lockPath
        = VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile();
    const auto recover = [weak, lockPath, otherUser](const Error &, quint64 optionIndex) {
        const auto self = weak.lock();
        switch (optionIndex) {
        case 0:
            quitNow();
            return false;
        // The removal comes before the save because lock(), run first by autosave(), would
        // otherwise find the same file again. A failed removal is logged and the save is still
        // tried, so lock() has the final say. After a successful removal, lock() finds no file and
        // starts one with a new creation date.
        case 1: {
            Error removeError;
            const bool removed = otherUser
                ? VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(lockPath), &removeError)
                : Platform::FileSystem::removeItem(lockPath, &removeError);
            if (!removed)
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << QStringLiteral("Unable to remove lock file: %1")
                           .arg(removeError.debugDescription());
            return self && self->autosave();
        }
        case 2:
            return self && self->autosave();
        default:
            return false;
        }
    };
    // The position in this list is the optionIndex the handler switches on: 0 quits, 1 removes the
    // lock file, 2 retries. Reordering the list without the switch would put the removal behind
    // another button.
    const QStringList options = {
        VKTLocalization::VKTLocalizedString("Quit", QStringLiteral("Quit")),
        VKTLocalization::VKTLocalizedString("Continue", QStringLiteral("Continue")),
        VKTLocalization::VKTLocalizedString("Try Again", QStringLiteral("Try Again")),
    };
    return WZRecovery::errorWithDomain(VKTErrorDomain, VKTErrorCodeLibraryNotSaved, underlying,
                                       description, recoverySuggestion, options, recover);
}

// Claims the library for this installation, or refreshes a claim it already holds. A lock file
// with a different or missing user ID is left untouched and reported. autosave() calls this before
// it saves anything, so the modification date moves on with each save attempt that gets past the
// check.
bool VKTProjectLibraryController::lock(Error *error)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString lockPath
        = VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile();
    const QUuid localUser = VKTConstants::localUserUUID();
    QDateTime creationDate = now;
    if (Platform::FileSystem::exists(lockPath)) {
        // A file that cannot be read holds no "UserID": it is never taken for this
        // installation's.
        const std::optional<QByteArray> bytes = readLockFile(lockPath);
        const Detail::LockRecord record
            = bytes ? Detail::lockRecordFromData(*bytes) : Detail::LockRecord();
        if (record.userID && *record.userID == localUser) {
            // The first claim's date survives later refreshes: a library locked at 9:00 and saved
            // at 9:05 has creation date 9:00 and modification date 9:05. Without a usable creation
            // date the current time takes its place.
            creationDate = record.creationDate.value_or(now);
        } else {
            // With an unreadable file all three parts of the message fall back to the "Unknown"
            // text, since the record is empty.
            const QString modified = record.modificationDate
                ? QLocale().toString(record.modificationDate->toLocalTime(), QLocale::ShortFormat)
                : unknownText();
            // The three-argument arg() fills all places in one pass, so a computer or user name
            // that itself contains "%2" is shown as it is and not replaced again.
            const QString suggestion
                = VKTLocalization::VKTLocalizedString(
                      "The library is marked as used on %@ by %@ since %@.",
                      QStringLiteral("The library is marked as used on %1 by %2 since %3."))
                      .arg(record.computer.value_or(unknownText()),
                           record.user.value_or(unknownText()), modified);
            return Platform::setError(
                error,
                lockErrorWithDescription(
                    VKTLocalization::VKTLocalizedString(
                        "Library was modified by another user.",
                        QStringLiteral("Library was modified by another user.")),
                    suggestion, Error(), true));
        }
    }

    const QString computer = Platform::SystemUser::hostName();
    const QString user = VKTUser::systemUserName();
    // Both dates are in UTC and are turned into local time just for display. The ID is written
    // without braces because the reader accepts exactly 36 characters.
    const QVariantMap dictionary = {
        { CreationDateKey, creationDate },
        { ModificationDateKey, now },
        { ComputerKey, computer.isEmpty() ? unknownText() : computer },
        { UserKey, user.isEmpty() ? unknownText() : user },
        { UserIDKey, localUser.toString(QUuid::WithoutBraces).toUpper() },
    };
    Error writeError;
    if (Platform::PropertyList::writeToFile(dictionary, lockPath,
                                            Platform::PropertyList::Format::XML, &writeError))
        return true;
    return Platform::setError(
        error,
        lockErrorWithDescription(
            VKTLocalization::VKTLocalizedString("Unable to write to library.",
                                                QStringLiteral("Unable to write to library.")),
            VKTLocalization::VKTLocalizedString(
                "Tavrel is not able to write to library. Maybe the volume is write-protected",
                QStringLiteral(
                    "Tavrel is not able to write to library. Maybe the volume is write-protected")),
            writeError, false));
}

// Wraps the cause of a failed save, from the lock or from the store, in an error that offers Quit
// and Try Again. Index 1 retries here, whereas in lockErrorWithDescription() it removes the lock
// file first, so the two handlers are not interchangeable.
Error VKTProjectLibraryController::saveErrorWithError(const Error &error)
{
    const std::weak_ptr<VKTProjectLibraryController> weak = weak_from_this();
    const auto recover = [weak](const Error &, quint64 optionIndex) {
        if (optionIndex == 0) {
            quitNow();
            return false;
        }
        if (optionIndex == 1) {
            const auto self = weak.lock();
            return self && self->autosave();
        }
        return false;
    };
    const QString suggestion
        = VKTLocalization::VKTLocalizedString(
              "Tavrel encountered a problem during save and will quit for safety reasons.",
              QStringLiteral(
                  "Tavrel encountered a problem during save and will quit for safety reasons."))
        + QStringLiteral("\n\n")
        + VKTLocalization::VKTLocalizedString("Error: %@", QStringLiteral("Error: %1"))
              .arg(error.isNull() ? QStringLiteral("(null)") : error.localizedDescription());
    return WZRecovery::errorWithDomain(
        VKTErrorDomain, VKTErrorCodeLibraryNotSaved, error,
        VKTLocalization::VKTLocalizedString("Unable to save applicaton data.",
                                            QStringLiteral("Unable to save applicaton data.")),
        suggestion,
        { VKTLocalization::VKTLocalizedString("Quit", QStringLiteral("Quit")),
          VKTLocalization::VKTLocalizedString("Try Again", QStringLiteral("Try Again")) },
        recover);
}

// Works in a fixed order: lock, open projects, library store. If the lock is refused, neither the
// projects nor the store are written, which keeps this installation from changing a library marked
// as someone else's. The error is handed back, not shown.
bool VKTProjectLibraryController::autosave(Error *error)
{
    Error lockError;
    if (!lock(&lockError))
        return Platform::setError(error, saveErrorWithError(lockError));
    // A copy: a project may close while it saves.
    const ProjectControllers controllers = m_projectControllers;
    for (const ProjectControllerPtr &controller : controllers) {
        if (controller)
            controller->autosave();
    }
    Error storeError;
    bool saved = false;
    // A missing or unstarted store gets an error of its own and then takes the same failure path
    // as a save that went wrong.
    if (m_storeManager && m_storeManager->isStarted()) {
        saved = m_storeManager->autosave(&storeError);
    } else {
        storeError = Error::make(VKTErrorDomain, VKTErrorCodeInvalidStoreFolder,
                                 QStringLiteral("The library store is not open."));
    }
    if (!saved) {
        // A store failure stops the timer's saves, so the same error is not raised again at every
        // due check. A refused lock returns earlier and leaves the flag as it was.
        m_autosaveEnabled = false;
        return Platform::setError(error, saveErrorWithError(storeError));
    }
    return true;
}

// The variant that shows the error, used by the timer and the recovery handlers. Try Again
// therefore re-enters it from within presentError(). The result describes this attempt: it is
// false even when presentError() returns true.
bool VKTProjectLibraryController::autosave()
{
    Error error;
    if (autosave(&error))
        return true;
    // presentError() needs something to show, so a failure without details becomes a save error
    // whose text reads "(null)".
    if (error.isNull())
        error = saveErrorWithError(Error());
    TAVREL_LOG(lcLibrary, Warning).noquote() << QStringLiteral("Unable to autosave library %1: %2")
                                                    .arg(description(), error.debugDescription());
    // A successful save does not set the flag itself. After a store failure, it is this outer call
    // that turns the timer's saves back on, once presentError() returns true.
    if (presentError(error))
        m_autosaveEnabled = true;
    return false;
}

// Both times start at now, so the first save is at least 60 seconds away. Calling this again
// restarts those periods and replaces the event observation, but keeps a timer that is still
// valid, so two timers never run side by side.
void VKTProjectLibraryController::startAutosaveTimer()
{
    // A headless controller has no autosave timer: its owner saves.
    if (m_headless)
        return;
    const Platform::Clock::TimePoint now = Platform::Clock::currentTime();
    m_lastAutoSaveTime = now;
    m_timeOfLastMajorEvent = now;
    const std::weak_ptr<VKTProjectLibraryController> weak = weak_from_this();
    if (m_majorEventObservation)
        m_majorEventObservation->cancel();
    // The block just notes the time, and the timer does the rest, so no save runs inside event
    // handling. The weak pointer keeps the observation from holding the controller alive.
    m_majorEventObservation = WZMajorEventObservation::observationWithBlock(
        [weak](WZMajorEventObservation &, const QEvent &) {
            if (const auto self = weak.lock())
                self->m_timeOfLastMajorEvent = Platform::Clock::currentTime();
        });
    if (m_autosaveTimer && m_autosaveTimer->isValid())
        return;
    if (m_autosaveTimer)
        m_autosaveTimer->invalidate();
    m_autosaveTimer = Platform::Timer::schedule(
        AutosaveCheckInterval, true,
        Platform::Timer::weakly<VKTProjectLibraryController>(
            weak,
            [](VKTProjectLibraryController &self, Platform::Timer &) { self.checkAutosave(); }),
        Platform::RunLoopMode::Default);
}

// Stops both the event observation and the timer, and can be called when neither exists. It does
// not save, so changes since the last save are left to the caller.
void VKTProjectLibraryController::stopAutosaveTimer()
{
    if (m_majorEventObservation) {
        m_majorEventObservation->cancel();
        m_majorEventObservation.reset();
    }
    if (m_autosaveTimer) {
        m_autosaveTimer->invalidate();
        m_autosaveTimer.reset();
    }
}

void VKTProjectLibraryController::checkAutosave()
{
    const Platform::Clock::TimePoint now = Platform::Clock::currentTime();
    // Example, in seconds, with the last check at 0: if the last event was at 100, the save is due
    // at min(160, 300) = 160. If events go on until 290, it is due at min(350, 300) = 300.
    const Platform::Clock::TimePoint due = std::min(m_timeOfLastMajorEvent + AutosaveAfterLastEvent,
                                                    m_lastAutoSaveTime + AutosaveAtLatest);
    if (due > now)
        return;
    // With saves switched off, the backups below are still refreshed and the times still reset.
    if (m_autosaveEnabled)
        autosave();
    // The check runs after a quiet period, off the action path: the time to bring the library
    // store's backups up to date.
    if (m_storeManager && m_storeManager->isStarted() && m_storeManager->areBackupsDue())
        m_storeManager->refreshBackups();
    // The time is read again because saving can take a while: a check at 160 that takes 5 seconds
    // makes the next one due at 225, not 220. Resetting both times after a failure too means the
    // next try waits a full period instead of 2 seconds. With no events at all, a check falls due
    // about every 60 seconds.
    const Platform::Clock::TimePoint after = Platform::Clock::currentTime();
    m_lastAutoSaveTime = after;
    m_timeOfLastMajorEvent = after;
}

// Seconds since the clock's epoch. The value moves when the timer is started and at the end of
// each due check, even if its save failed; a direct call of autosave() leaves it alone.
double VKTProjectLibraryController::lastAutoSaveTime() const
{
    return secondsOf(m_lastAutoSaveTime);
}

// Besides major events, starting the timer and finishing a due check also move this time, so it
// can be later than the last real event.
double VKTProjectLibraryController::timeOfLastMajorEvent() const
{
    return secondsOf(m_timeOfLastMajorEvent);
}
