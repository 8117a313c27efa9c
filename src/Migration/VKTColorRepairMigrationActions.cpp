/*
 * Brings a project's colours and word lists up to date from bundled resources and from a stop list
 * file on disk. Two actions deal with colours and leave the presets to VKTColor; two fill word
 * lists, one from bundled property lists and one from the project's stop list. For the latter,
 * performWithContext picks the file, readStopListFile returns its bytes or nothing, and the
 * accepted entries become words of a new list. All of them change the project context without
 * saving it, so a later failure or cancellation does not take back what was already inserted.
 */
#include "Migration/VKTColorRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "WordFrequencies/VKTStopList.h"
#include "WordFrequencies/VKTWordTextRule.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString VKTEnsureDefaultColorsMigrationAction::className() const
{
    return u"VKTEnsureDefaultColorsMigrationAction"_s;
}

VKTActionResultPtr
VKTEnsureDefaultColorsMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    const bool created = VKTColor::createDefaultColorsForManagedObjectContext(
        context.projectContext().get(), &error);
    // The error is tested before the flag, because false without an error means that nothing had
    // to be created.
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    return created ? VKTActionResult::success() : VKTActionResult::unchanged();
}

QString VKTFixBlackColorFromT7ImportMigrationAction::className() const
{
    return u"VKTFixBlackColorFromT7ImportMigrationAction"_s;
}

VKTActionResultPtr
VKTFixBlackColorFromT7ImportMigrationAction::performWithContext(VKTActionContext &context)
{
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // The colour carrying preset 0's fixed UUID of the bundle's "Colors" list.
    Platform::ManagedObject *black = VKTColor::colorForPreset(0, context.projectContext().get());
    VKTRepairStep::Task task(1, false);
    // A colour found by its UUID but stored under another preset number is the case repaired here.
    // If no colour is found, or its preset is already 0, nothing is written, not even the name.
    if (black && black->integerValue(u"preset"_s) != 0) {
        black->setValue(u"preset"_s, 0);
        black->setValue(u"name"_s, VKTColor::nameForPreset(0));
        const QVariantMap components = VKTColor::valueDictionaryForPreset(0);
        for (const QString &key :
             { u"foregroundRed"_s, u"foregroundGreen"_s, u"foregroundBlue"_s, u"backgroundRed"_s,
               u"backgroundGreen"_s, u"backgroundBlue"_s }) {
            // A component the preset does not list keeps its stored value instead of being
            // overwritten with an empty one.
            if (components.contains(key))
                black->setValue(key, components.value(key));
        }
        result = VKTActionResult::success();
    }
    task.advance();
    // The cancel state is taken while the task is still open, and the task is then ended on both
    // paths.
    const bool cancelled = task.cancelled();
    task.end();
    if (cancelled)
        return VKTActionResult::cancelled();
    context.setUndoActionName(VKTRepairStep::migrateProjectUndoName());
    return result;
}

QString VKTDefaultWordListMigrationAction::className() const
{
    return u"VKTDefaultWordListMigrationAction"_s;
}

// Loads the lists one after the other, a task unit for each; the first one that fails to load ends
// the step, and Success needs all four.
VKTActionResultPtr VKTDefaultWordListMigrationAction::performWithContext(VKTActionContext &context)
{
    VKTRepairStep::Task task(4, false);
    for (const QString &language : { u"English"_s, u"French"_s, u"German"_s, u"Spanish"_s }) {
        const QUrl url
            = Platform::Bundle::mainBundle().URLForResource(language, u"plist"_s, u"WordLists"_s);
        if (url.isEmpty())
            return VKTActionResult::unchanged();
        Platform::Error error;
        if (!VKTWordList::loadPropertyListFromURL(url, context.projectContext().get(), &error))
            return VKTActionResult::failureWithError(error);
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return VKTActionResult::success();
}

// Returns the complete content or nothing: a file that cannot be opened, is not regular, is over
// the limit or fails while being read gives no value. An empty file does give a value, an empty
// array.
std::optional<QByteArray> VKTStopListMigrationAction::readStopListFile(const QString &path)
{
    // O_NOFOLLOW: a link in the file's place is not opened; O_NONBLOCK: a pipe there does not
    // wait for a writer (it is refused below as not a regular file).
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    std::optional<QByteArray> bytes;
    // The check is made on the open descriptor and not on the path, so it describes the very file
    // that is read below even if the path is replaced meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaximumStopListFileSize) {
        QByteArray read;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal has delivered nothing and is simply repeated.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // The result is set at end of file alone, so a read error or an exceeded limit
                // never hands out a partial list.
                if (got == 0)
                    bytes = read;
                break;
            }
            // A file growing while it is read stops at the limit.
            if (read.size() + got > MaximumStopListFileSize)
                break;
            read.append(buffer, got);
        }
    }
    ::close(fd);
    return bytes;
}

VKTStopListMigrationAction::VKTStopListMigrationAction(const QUuid &projectProxyUUID,
                                                       bool workingCopy)
    : m_projectProxyUUID(projectProxyUUID)
    , m_workingCopy(workingCopy)
{
    TAVREL_PARAMETER_ASSERT(!projectProxyUUID.isNull());
}

QString VKTStopListMigrationAction::className() const
{
    return u"VKTStopListMigrationAction"_s;
}

// Turns the stop list file into a word list. The project is not touched unless the file yields at
// least one entry.
VKTActionResultPtr VKTStopListMigrationAction::performWithContext(VKTActionContext &context)
{
    VKTRepairStep::Task task(1, false);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    Platform::ManagedObjectContext &project = *context.projectContext();
    QUrl dataURL = VKTModel::dataURL(context.libraryContext().get());
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // A library context without a data URL falls back to the application's own data directory.
    if (dataURL.isEmpty())
        dataURL = resources.applicationDataURL();
    // The project's record UUID names the file in both cases; the flag chooses between the working
    // copy and the persistent one.
    const QUrl url = m_workingCopy
        ? resources.workingCopyStoplistURLforProjectID(m_projectProxyUUID, dataURL)
        : resources.persistentStoplistURLforProjectID(m_projectProxyUUID, dataURL);
    const std::optional<QByteArray> bytes = readStopListFile(url.toLocalFile());
    // A missing file is normal and passes silently; the warning is for one that exists but was not
    // read.
    if (!bytes && QFile::exists(url.toLocalFile()))
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Stop list %1 is not read: not a regular file of at most %2 bytes"_s
                   .arg(url.toLocalFile())
                   .arg(MaximumStopListFileSize);
    // No bytes lead to an empty list, so an absent file and one without words both end as
    // Unchanged.
    const QList<VKTStopWord> entries = bytes
        ? VKTStopList::wordsFromPropertyList(Platform::PropertyList::fromData(*bytes))
        : QList<VKTStopWord>();
    if (!entries.isEmpty()) {
        auto *list = VKTWordList::insertInManagedObjectContext(&project);
        list->setValue(u"name"_s, VKTLocalization::VKTLocalizedString("Default", u"Default"_s));
        list->setValue(u"type"_s, 1);
        // Each text is checked by the rule of the still empty list, and the file's duplicates
        // by one set: the words are added at the end, so a long file costs no search per word.
        const VKTWordTextRule rule(list);
        QSet<QString> taken;
        QList<std::pair<QString, const VKTStopWord *>> accepted;
        for (const VKTStopWord &entry : entries) {
            // A copy, because the text that passed validateText is what is compared and stored,
            // not entry.word. For "the", "of", "the" the third entry is dropped and the first
            // one's flags and comment win.
            QString text = entry.word;
            if (!rule.validateText(text) || taken.contains(text))
                continue;
            taken.insert(text);
            // The pointer refers into entries, which is const and outlives accepted, so it stays
            // valid in the loop below.
            accepted.append({ text, &entry });
        }
        for (const auto &[text, entry] : accepted) {
            VKTWord *word = VKTWord::insertInManagedObjectContext(&project);
            word->setText(text);
            word->setEnabledValue(entry->enabled);
            word->setRegularExpressionValue(entry->regex);
            word->setPlainTextComment(entry->comment);
            // Joined to the list last, once the word's text, flags and comment are set.
            word->setWordList(list);
        }
        result = VKTActionResult::success();
    }
    // Asked once, after the words are inserted, so a cancellation changes the result but leaves
    // the new list in the context.
    if (task.cancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return result;
}
