// The exchange import over a real library: hand-written HPRX documents, plain or zipped at test
// time, archives the export writes, and hostile containers from the zip builder. Every failure
// must leave the library as it was: no folder under "Projects", no record.

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "ImportFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Library/VKTCreateProjectAction.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "Library/VKTGarbageCollectionAction_p.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXParser.h"
#include "TestSupport/ZipBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

using namespace ImportTest;

// --- The version pass and the creator check ---

TEST_F(ImportProject, TheRootsVersionAndCreatorDecide)
{
    // The rows share one library: a row with code 0 imports and its project stays there, a row
    // with another code must fail and change nothing. A null version leaves the version attribute
    // out of the root, because importDocument() adds it only for a non-null text. An empty
    // description is not compared.
    const struct
    {
        QString version;
        QString creator;
        QString creatorVersion;
        qint64 code; // 0: imported
        QString description;
    } cases[] = {
        { u"2.2"_s, VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s, 0, {} },
        { u"2.0"_s, VKTHPRXCreatorPlatformStringMac, u"8.3.1"_s, 0, {} },
        { u"2.1"_s, VKTHPRXCreatorPlatformStringMac, u"8.4.4.1005"_s, 0, {} },
        { u"2.2"_s, VKTHPRXCreatorPlatformStringWindows, u"7.4.0"_s, 0, {} },
        { u"2.0"_s, VKTHPRXCreatorPlatformStringiOS, u"3.1.0"_s, 0, {} },
        { u"2.2"_s, VKTHPRXCreatorPlatformStringCloud, u"1.0.0"_s, 0, {} },
        { u"2.2"_s, VKTHPRXCreatorPlatformStringMac, u"9.0.0"_s, 145,
          u"Project requires a newer version of Tavrel. (Error code: 145)"_s },
        { u"2.2"_s, VKTHPRXCreatorPlatformStringMac, u"8.4.5"_s, 145, {} },
        // A release the migration table does not know: refused after the read, nothing kept.
        { u"2.2"_s, VKTHPRXCreatorPlatformStringMac, u"1.0.52"_s, 138,
          u"Unsupported version \"Tavrel for Mac OS X 1.0.52\" (Error code: 138)"_s },
        // A test release counts by its leading numbers: newer than the release, and older.
        { u"2.2"_s, VKTHPRXCreatorPlatformStringMac, u"9.0.0b1"_s, 145, {} },
        { u"2.2"_s, VKTHPRXCreatorPlatformStringMac, u"8.5.x"_s, 145, {} },
        { u"2.2"_s, VKTHPRXCreatorPlatformStringMac, u"8.4.4b2"_s, 0, {} },
        { u"2.3"_s, VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s, 145, {} },
        { u"3.0"_s, VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s, 145, {} },
        { QString(), VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s, 145, {} },
        { u"1.0"_s, VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s, 0, {} },
        { u"1.1"_s, VKTHPRXCreatorPlatformStringWindows, u"7.5.11"_s, 0, {} },
        // A tablet file without its format version.
        { u"1.0"_s, VKTHPRXCreatorPlatformStringiOS, u"3.0.0"_s, 134,
          u"Could not import Tavrel iPad Project"_s },
        { u"2.2"_s, VKTHPRXCreatorPlatformStringAndroid, u"1.0.0"_s, 262,
          u"Android projects are not yet supported"_s },
        { u"2.2"_s, u"Tavrel for Mac"_s, u"8.4.4"_s, 262,
          u"Project import could not be completed. (Error code: 262)"_s },
    };
    for (const auto &c : cases) {
        const std::string label
            = QString(c.version + u' ' + c.creator + u' ' + c.creatorVersion).toStdString();
        const auto result
            = import(container(importDocument(c.version, c.creator, c.creatorVersion)));
        // Code 0 stands for success here, so it must not be used as an expected error code in a
        // new row.
        if (c.code == 0) {
            ASSERT_TRUE(result->isSuccess())
                << label << result->error().debugDescription().toStdString();
            ASSERT_TRUE(lastAction->projectProxy()) << label;
            // One folder more than at the last rememberLibrary(), which also shows that no
            // building folder stayed beside the finished one.
            EXPECT_EQ(projectFolders().size(), foldersBefore.size() + 1) << label;
            EXPECT_EQ(importedCount(u"Project"_s), 1) << label;
            // The imported project stays in the library, so the baseline moves with it. Without
            // this, the next row would compare with a listing that lacks this project's folder and
            // record.
            rememberLibrary();
            continue;
        }
        EXPECT_TRUE(result->isFailure()) << label;
        EXPECT_EQ(result->error().domain(), VKTErrorDomain) << label;
        EXPECT_EQ(result->error().code(), c.code) << label;
        // Rows that leave the text open still have their domain and code checked above.
        if (!c.description.isEmpty()) {
            EXPECT_EQ(result->error().localizedDescription(), c.description) << label;
        }
        EXPECT_FALSE(lastAction->projectProxy()) << label;
        expectLibraryUnchanged(label);
    }
}

// The suggestion depends on the platform and the version of the creator together, so it can be
// tested without importing anything.
TEST_F(ImportProject, RecoverySuggestionsFollowTheCreator)
{
    // The action is never performed and the file is never written. The object only serves to call
    // the two methods that build the default error.
    const VKTImportProjectFromFileAction action(QUrl::fromLocalFile(path(u"x.hprx"_s)));
    const QString update
        = u"Please update Tavrel for Windows to the newest version and export again."_s;
    const QString contact
        = u"Please contact support and supply the file you were trying to import."_s;
    // The Windows rows sit on both sides of the limit: 7.5.10 is told to update, 7.5.11 to contact
    // support. 6.9.99 shows that the comparison goes number by number from the left, and 7.5.10b3
    // that a test release counts as 7.5.10. The Mac row has an old version too, but keeps the
    // contact text because the update text is for Windows.
    const struct
    {
        QString creator;
        QString version;
        QString suggestion;
    } cases[] = {
        { VKTHPRXCreatorPlatformStringWindows, u"7.4.0"_s, update },
        { VKTHPRXCreatorPlatformStringWindows, u"7.5.10"_s, update },
        { VKTHPRXCreatorPlatformStringWindows, u"6.9.99"_s, update },
        { VKTHPRXCreatorPlatformStringWindows, u"7.5.11"_s, contact },
        { VKTHPRXCreatorPlatformStringWindows, u"7.5.10b3"_s, update },
        { VKTHPRXCreatorPlatformStringWindows, u"8.0.0"_s, contact },
        { VKTHPRXCreatorPlatformStringMac, u"7.4.0"_s, contact },
    };
    for (const auto &c : cases) {
        const auto creator
            = VKTHPRXCreatorInfo::creatorOfFileWithPlatformString(c.creator, c.version);
        EXPECT_EQ(action.defaultErrorRecoverySuggestionForCreatorInfo(&creator), c.suggestion)
            << c.version.toStdString();
    }
    // Without a creator, as when a file fails before its root is read, the contact text is the
    // fallback. The default error of an action that has read no file must carry the same one.
    EXPECT_EQ(action.defaultErrorRecoverySuggestionForCreatorInfo(nullptr), contact);
    EXPECT_EQ(action.defaultErrorWithUnderlyingError({}).localizedRecoverySuggestion(), contact);
}

// The match is exact, including case: the lower-case Windows name is unknown. A new platform needs
// its text and its number kept in step in both directions.
TEST_F(ImportProject, CreatorPlatformsAreTheFiveExactTexts)
{
    EXPECT_EQ(VKTHPRXCreatorPlatformFromString(u"Tavrel for Mac OS X"_s),
              VKTHPRXCreatorPlatformMac);
    EXPECT_EQ(VKTHPRXCreatorPlatformFromString(u"Tavrel Cloud"_s), VKTHPRXCreatorPlatformCloud);
    EXPECT_EQ(VKTHPRXCreatorPlatformFromString(u"tavrel for windows"_s),
              VKTHPRXCreatorPlatformUnknown);
    EXPECT_EQ(VKTHPRXCreatorPlatformFromString(u"Unknown"_s), VKTHPRXCreatorPlatformUnknown);
    EXPECT_EQ(VKTHPRXCreatorPlatformFromString(QString()), VKTHPRXCreatorPlatformUnknown);
    // The number 0 has a text of its own, while a number past the known platforms gives a null
    // string. A caller can therefore tell an unknown creator from an invalid number.
    EXPECT_EQ(VKTStringFromHPRXCreatorPlatform(0), u"Unknown"_s);
    EXPECT_TRUE(VKTStringFromHPRXCreatorPlatform(6).isNull());
    const auto creator = VKTHPRXCreatorInfo::creatorWithPlatformString(
        VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s);
    // Only the end is compared, so the description may begin with anything.
    EXPECT_TRUE(VKTHPRXCreatorInfoDescription(creator).endsWith(u"Tavrel for Mac OS X 8.4.4"_s));
    // The default counts only for a null text, which is what an absent attribute gives. A text
    // that is present decides by itself: "TRUE" is true in any case of letters, while "no" and "1"
    // are false even though the default is true.
    EXPECT_TRUE(VKTHPRXParser::booleanFromString(QString(), true));
    EXPECT_TRUE(VKTHPRXParser::booleanFromString(u"TRUE"_s, false));
    EXPECT_FALSE(VKTHPRXParser::booleanFromString(u"no"_s, true));
    EXPECT_FALSE(VKTHPRXParser::booleanFromString(u"1"_s, true));
    EXPECT_FALSE(VKTHPRXParser::booleanFromString(u""_s, true));
}

// --- Files and containers ---

TEST_F(ImportProject, FilesThatAreNoExchangeFileFailWithTheirError)
{
    // The archive is valid but has no entry that counts as project XML: the name project.xml does
    // not qualify, although its content is a complete document.
    TavrelTest::ZipBuilder noXML;
    noXML.add(u"contents/a/content"_s, "bytes");
    noXML.add(u"project.xml"_s, macDocument());
    // add() returns the entry it made, so the checksum can be overwritten with one that does not
    // match the bytes. The XML is present but cannot be read, and the import reports that with the
    // same text as a missing XML.
    TavrelTest::ZipBuilder badCRC;
    badCRC.add(u"project.vrqx"_s, macDocument()).crc = 0x12345678;
    // An entity made of other entities: lol2 stands for ten times lol, 30 characters. So small an
    // expansion would do no harm by itself, which shows that the declaration is what gets refused
    // and not the size of the result.
    const QByteArray laughs
        = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
          "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>\n"
          "<ziziziRU version=\"2.2\" creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">"
          "&lol2;</ziziziRU>";
    // An entity that points at a file of the system. The expected error is the one for the
    // declaration, the same as above, so the content of that file plays no part in it.
    const QByteArray external
        = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
          "<ziziziRU version=\"2.2\" creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">"
          "&x;</ziziziRU>";
    // Ten thousand start tags inside each other, none of them closed. The expected error keeps the
    // domain of the XML event parser instead of being turned into one of VKTErrorDomain.
    QByteArray deep = "<?xml version=\"1.0\"?>\n";
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    // The files are written while the table is initialised, so all of them exist before the first
    // import. They lie in the fixture's temporary folder, not in the library, and so do not
    // disturb the comparison of folders.
    const struct
    {
        QString file;
        QString domain;
        qint64 code;
        QString descriptionStart;
    } cases[] = {
        { path(u"missing.vrqproj"_s), Platform::CocoaErrorDomain, 4, u"File does not exist at "_s },
        { writeFile(u"text.vrqproj"_s, "just some text"), VKTErrorDomain, 134,
          u"Could not open vrqproj archive at "_s },
        { writeFile(u"xml.vrqproj"_s, macDocument()), VKTErrorDomain, 134,
          u"Could not open vrqproj archive at "_s },
        { writeZip(u"noxml.vrqpac"_s, noXML), VKTErrorDomain, 134,
          u"Could not locate project XML in vrqproj archive at "_s },
        { writeZip(u"crc.hprm"_s, badCRC), VKTErrorDomain, 134,
          u"Could not locate project XML in vrqproj archive at "_s },
        { writeFile(u"Study.qdpx"_s, "anything"), VKTErrorDomain, 134,
          u"Could not open vrqproj archive at "_s },
        { writeFile(u"latin1.hprx"_s, "<?xml version=\"1.0\"?><ziziziRU name=\"\xe9\xff\xfe\"/>"),
          VKTErrorDomain, 262, u"Project import could not be completed. (Error code: 262)"_s },
        { writeFile(u"laughs.hprx"_s, laughs), VKTErrorDomain, 262,
          u"The project XML has a document type declaration"_s },
        { writeFile(u"external.hprx"_s, external), VKTErrorDomain, 262,
          u"The project XML has a document type declaration"_s },
        { writeFile(u"noroot.hprx"_s, "<?xml version=\"1.0\"?>\n<project/>\n"), VKTErrorDomain, 145,
          u"Project requires a newer version"_s },
        { writeFile(u"deep.hprx"_s, deep), Platform::XMLEventParserErrorDomain, 512, {} },
        { writeFile(u"broken.hprx"_s, "<?xml version=\"1.0\"?>\n<a><b></a>"), QString(), -1, {} },
    };
    for (const auto &c : cases) {
        const std::string label = QFileInfo(c.file).fileName().toStdString();
        const auto result = import(c.file);
        // Stops the test at the first import that succeeds, since the checks below read an error
        // that would then not be there.
        ASSERT_TRUE(result->isFailure()) << label;
        // A null domain and a negative code leave that part open. The row for broken.hprx uses
        // both: the import must fail on the crossed tags, but which error it gives is not fixed.
        if (!c.domain.isNull()) {
            EXPECT_EQ(result->error().domain(), c.domain) << label;
        }
        if (c.code >= 0) {
            EXPECT_EQ(result->error().code(), c.code) << label;
        }
        // A row without a text passes here, because every string starts with the empty one.
        EXPECT_TRUE(result->error().localizedDescription().startsWith(c.descriptionStart))
            << label << " " << result->error().localizedDescription().toStdString();
        expectLibraryUnchanged(label);
    }
}

// Both the place of the XML and its encoding vary here, and the project's name shows which
// document was read. Each row uses a name of its own, so that no import gets a number added
// because of an earlier one.
TEST_F(ImportProject, TheProjectXMLIsFoundAndDecodedWhereverItIs)
{
    // The XML comes after a content entry and its extension is in capitals, so neither its
    // position nor its case may matter.
    TavrelTest::ZipBuilder after;
    after.add(u"contents/a/content"_s, "bytes");
    after.add(u"project.VRQX"_s, macDocument(u"2.2"_s, u"After Content"_s));
    // Two entries qualify as project XML, and the first in archive order wins, whichever of the
    // accepted extensions it has.
    TavrelTest::ZipBuilder two;
    two.add(u"first.hprx"_s, macDocument(u"2.2"_s, u"First"_s));
    two.add(u"second.vrqx"_s, macDocument(u"2.2"_s, u"Second"_s));
    TavrelTest::ZipBuilder qde;
    qde.add(u"project.qde"_s, macDocument(u"2.2"_s, u"Qde Entry"_s));
    // The two bytes are the byte order mark of little-endian UTF-16. The encoding named in the XML
    // declaration is changed along with the bytes, so that mark, declaration and content agree.
    QByteArray utf16 = "\xff\xfe";
    const QString text = QString::fromUtf8(macDocument(u"2.2"_s, u"Wide\tText"_s))
                             .replace(u"utf-8"_s, u"utf-16"_s);
    // utf16() gives the units in the byte order of the machine, which matches the mark on a
    // little-endian one. Each unit takes two bytes, hence the doubled size.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const struct
    {
        QString file;
        QString name;
    } cases[] = {
        { writeZip(u"after.vrqproj"_s, after), u"After Content"_s },
        { writeZip(u"two.vrqpac"_s, two), u"First"_s },
        { writeZip(u"qde.hprm"_s, qde), u"Qde Entry"_s },
        { writeFile(u"plain.HPRX"_s, macDocument(u"2.2"_s, u"Capitals"_s)), u"Capitals"_s },
        // The tab goes with the other control characters.
        { writeFile(u"wide.hprx"_s, utf16), u"WideText"_s },
        { writeFile(u"crlf.hprx"_s, macDocument().replace('\n', "\r\n")), u"Study"_s },
    };
    for (const auto &c : cases) {
        const std::string label = QFileInfo(c.file).fileName().toStdString();
        const auto result = import(c.file);
        ASSERT_TRUE(result->isSuccess())
            << label << " " << result->error().debugDescription().toStdString();
        ASSERT_TRUE(lastAction->projectProxy()) << label;
        EXPECT_EQ(lastAction->projectProxy()->name(), c.name) << label;
    }
}

// The total of the first task comes from the number of lines, with a fraction dropped: 100 lines
// give 105 units, 20 give 21, and 6 give 6.3 and so 6.
TEST_F(ImportProject, TheTaskCountsTheLinesWithFivePercentAdded)
{
    // Pads the document to the wanted number of lines. It has five line breaks and so six lines,
    // and each pass adds one break after the opening users tag. The closing tag does not match the
    // searched text, so a pass adds exactly one line. For 6 lines the loop does not run at all.
    const auto document = [](int lines) {
        QByteArray xml = macDocument();
        const int have = int(xml.count('\n')) + 1;
        for (int i = have; i < lines; ++i)
            xml.replace("<users>", "<users>\n");
        return xml;
    };
    const struct
    {
        int lines;
        quint64 units;
    } cases[] = { { 100, 105 }, { 6, 6 }, { 20, 21 } };
    for (const auto &c : cases) {
        // A new monitor for each row: firstTask keeps the first value it gets, so a shared one
        // would still show the first row's 105 in the later rows.
        ImportMonitor monitor;
        const auto result
            = import(writeFile(u"lines%1.hprx"_s.arg(c.lines), document(c.lines)), &monitor);
        ASSERT_TRUE(result->isSuccess()) << c.lines;
        // The action reports the plain number of lines; the five percent are added only to the
        // monitor's task.
        EXPECT_EQ(lastAction->lineCount(), c.lines);
        EXPECT_EQ(monitor.firstTask, c.units) << c.lines;
    }
}

TEST_F(ImportProject, ACancelLeavesNothing)
{
    // The monitor is cancelled before the import starts, so the first time the action asks, it has
    // to stop. The result must say cancelled, not failed, and run() then rolls the library back
    // and finishes the action as not completed.
    ImportMonitor monitor;
    monitor.setCancelled(true);
    const auto result = import(container(macDocument()), &monitor);
    EXPECT_TRUE(result->isCancelled());
    EXPECT_FALSE(lastAction->projectProxy());
    expectLibraryUnchanged("cancelled");
}

// Both documents carry the same guid as well as the same name. The second import still gets a
// record and a folder of its own, and only its name is changed.
TEST_F(ImportProject, ANonUniqueNameIsMadeUniqueAndTheStoreHoldsTheProject)
{
    ASSERT_TRUE(import(container(macDocument(u"2.2"_s, u"Project"_s)))->isSuccess());
    EXPECT_EQ(lastAction->projectProxy()->name(), u"Project"_s);
    ASSERT_TRUE(import(container(macDocument(u"2.2"_s, u"Project"_s)))->isSuccess());
    EXPECT_EQ(lastAction->projectProxy()->name(), u"Project (2)"_s);
    // Built beside its place and renamed there: no building folder stays.
    const QString folderName
        = lastAction->projectProxyUUID().toString(QUuid::WithoutBraces).toUpper();
    // The folder is named after the UUID of the record. The comparison ignores case, so it does
    // not depend on how the letters of the UUID are written on disk.
    EXPECT_TRUE(projectFolders().contains(folderName, Qt::CaseInsensitive));
    for (const QString &name : projectFolders())
        EXPECT_FALSE(name.endsWith(u".creating"_s)) << name.toStdString();
    // The store is opened again from its final place, read-only and in a context of its own, so
    // these counts show what was really saved and not what the import still held in memory.
    EXPECT_EQ(importedCount(u"Project"_s), 1);
    EXPECT_GE(importedCount(u"User"_s), 2); // the first user and the super user
    EXPECT_GT(importedCount(u"Relation"_s), 0);
}

// The flag true passed to the action makes the import transient. The test performs and finishes by
// hand, because run() leaves no room to delete the record between the two steps.
TEST_F(ImportProject, ATransientImportWhoseRecordWentStillSucceeds)
{
    const auto action = std::make_shared<VKTImportProjectFromFileAction>(
        QUrl::fromLocalFile(container(macDocument())), true);
    VKTActionContext context;
    ImportMonitor monitor;
    const auto result = LibraryTest::performAction(stores, action, context, monitor);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    Platform::Error error;
    // The record has to be saved first, so that the deletion below removes a stored record and not
    // merely a pending insertion.
    ASSERT_TRUE(stores.library()->save(&error));
    // The caller deletes the project before the finish.
    auto *own = stores.library()->existingObjectWithID(action->projectProxy()->objectID(), &error);
    // The record is looked up by its ID in the library's own context, because a context can only
    // delete objects that belong to it.
    ASSERT_TRUE(own);
    stores.library()->deleteObject(own);
    ASSERT_TRUE(stores.library()->save(&error));
    // The finish no longer finds the record, which for a transient import is no failure.
    // Afterwards the action has no proxy to hand out.
    EXPECT_TRUE(context.finishSuccessfully(true)->hasCompleted());
    EXPECT_FALSE(action->projectProxy());
}

// The merge reads a transient import's record right after performing it and opens its project,
// before anything finishes: the project is in its place by then, and its record is saved marked
// transient. When the merge does not complete, both go again.
TEST_F(ImportProject, ATransientImportsProjectOpensRightAfterPerforming)
{
    // The action goes into lastAction, not a local variable, because importedCount() finds the
    // store through lastAction's project UUID.
    lastAction = std::make_shared<VKTImportProjectFromFileAction>(
        QUrl::fromLocalFile(container(macDocument())), true);
    VKTActionContext context;
    ImportMonitor monitor;
    const auto result = LibraryTest::performAction(stores, lastAction, context, monitor);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    ASSERT_TRUE(lastAction->projectProxy());
    EXPECT_TRUE(lastAction->projectProxy()->transientValue());
    // Nothing has been finished yet, so the store can be opened here only if performing the import
    // already put the folder in its place.
    EXPECT_EQ(importedCount(u"Project"_s), 1);
    for (const QString &name : projectFolders())
        EXPECT_FALSE(name.endsWith(u".creating"_s)) << name.toStdString();
    // The rollback drops whatever the library's context has not saved. The record is still counted
    // after it, which proves that the import saved it itself.
    stores.library()->rollback();
    EXPECT_EQ(recordCount(), recordsBefore + 1);

    // The argument tells the action that the work around it failed. The finish itself still has to
    // complete, and it does so by taking back the saved record and the placed folder, which the
    // rollback above could not do.
    EXPECT_TRUE(context.finishSuccessfully(false)->hasCompleted());
    EXPECT_FALSE(lastAction->projectProxy());
    expectLibraryUnchanged("the merge did not complete");
}

// A process killed after a transient import was performed leaves a project in its place with a
// transient record: the next start's clean-up deletes both.
TEST_F(ImportProject, ATransientImportKilledBeforeItsFinishIsDeletedByTheNextCleanUp)
{
    // The container is written before the fork, so the child finds it ready and the parent's
    // folder gets no second copy.
    const QString file = container(macDocument());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return from this block, or it would go on running the remaining tests as
    // a second process. SIGKILL ends it without destructors or a finish, as a real kill does, and
    // _exit() skips the clean-up that would remove the parent's temporary folders.
    if (child == 0) {
        const auto action
            = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(file), true);
        VKTActionContext context;
        ImportMonitor monitor;
        const auto result = LibraryTest::performAction(stores, action, context, monitor);
        if (result->isSuccess())
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only the kill counts as a signal. A child whose import failed leaves through _exit(1), and
    // the test stops here instead of checking a library that was never changed.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The child worked on the same library files, so its saved record and its placed folder are
    // visible to the parent.
    EXPECT_EQ(recordCount(), recordsBefore + 1);
    EXPECT_EQ(projectFolders().size(), foldersBefore.size() + 1);

    // The clean-up runs as an action with the full sequence of perform, save and finish. The
    // baseline still dates from SetUp(), so the comparison at the end requires both the record and
    // the folder to be gone.
    VKTActionContext context;
    const auto collected = LibraryTest::performAction(
        stores, std::make_shared<VKTGarbageCollectionAction>(), context);
    ASSERT_TRUE(collected->hasCompleted()) << collected->error().debugDescription().toStdString();
    Platform::Error error;
    EXPECT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    context.finishSuccessfully(true);
    expectLibraryUnchanged("after the clean-up");
}

// The project's place is taken when the finish moves the building folder there: the import fails
// and the library is as before, its record gone again; what holds the place is left alone.
TEST_F(ImportProject, AFailedMoveIntoPlaceLeavesTheLibraryAsItWas)
{
    // The import is not transient, so its folder is still at its building place after performing
    // and is moved only by the finish. That leaves a moment in which the test can occupy the final
    // place.
    const auto action = std::make_shared<VKTImportProjectFromFileAction>(
        QUrl::fromLocalFile(container(macDocument())));
    VKTActionContext context;
    ImportMonitor monitor;
    const auto result = LibraryTest::performAction(stores, action, context, monitor);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    Platform::Error error;
    // Saved before the finish, in the order run() uses. The record is thus in the store when the
    // move fails, and a rollback alone could not remove it.
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    // cleanPath() removes a trailing slash. With one, QFileInfo::fileName() would give an empty
    // name when the expected listing is built below.
    const QString place = QDir::cleanPath(action->projectURL().toLocalFile());
    ASSERT_TRUE(QDir().mkpath(place));
    // The file keeps the folder from being empty. On POSIX systems rename() may replace an empty
    // folder but refuses one with content, so an empty one would not reliably block the move.
    QFile mine(place + u"/notes.txt"_s);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    EXPECT_FALSE(context.finishSuccessfully(true)->hasCompleted());
    EXPECT_FALSE(action->projectProxy());
    EXPECT_EQ(recordCount(), recordsBefore);
    // The folder made by the test is the only addition allowed. The list is sorted again because
    // projectFolders() returns its names in order, while append() puts the new one last.
    QStringList expected = foldersBefore;
    expected.append(QFileInfo(place).fileName());
    expected.sort();
    EXPECT_EQ(projectFolders(), expected);
    EXPECT_TRUE(QFileInfo::exists(place + u"/notes.txt"_s));
    // The store did not end up inside the folder that was in the way either, so nothing was mixed
    // into it.
    EXPECT_FALSE(QFileInfo::exists(place + u"/Project.sqlite"_s));
}

// The way out and back: the archive comes from the export action and not from a hand-written
// document, so both sides have to agree on the format.
TEST_F(ImportProject, AnExportedArchiveImports)
{
    // A project of the library: its record gives the file the password verifier.
    auto *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    // The record's name differs from the project's name and from the archive's file name, so the
    // name checked at the end shows which of the three the import takes.
    record->setName(u"Other"_s);
    record->setProjectUUID(project->UUID());
    // The export takes the password verifier from the record, so the record needs one even when
    // the password is empty.
    record->resetPassword(QString());
    project->setProjectProxy(record);
    const QString archive = path(u"Exported Study.vrqproj"_s);
    const auto exporter = std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(archive), project, VKTExportProjectAction::containerFormatHPRX);
    ASSERT_TRUE(perform(exporter)->hasCompleted());
    const auto result = import(archive);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    ASSERT_TRUE(lastAction->projectProxy());
    // The project element names the project, not the archive's file name.
    EXPECT_EQ(lastAction->projectProxy()->name(), u"Project"_s);
    EXPECT_EQ(lastAction->creatorInfo().versionAsString(), u"8.4.4"_s);
    EXPECT_EQ(importedCount(u"Project"_s), 1);
}

// --- Entries of a container ---

class ImportContainer : public ImportProject
{
protected:
    // Opens the container without importing it, which makes its entries readable one by one. A
    // failure is noted but the action is returned all the same, so the caller's own checks still
    // run.
    std::shared_ptr<VKTImportProjectFromFileAction> open(const TavrelTest::ZipBuilder &zip)
    {
        // Counting up before use makes the first file of a test entries1.vrqproj. The error texts
        // expected further down contain that name, so such a test has to open its container first.
        const QString file = writeZip(u"entries%1.vrqproj"_s.arg(++m_opened), zip);
        auto action = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(file));
        Platform::Error error;
        EXPECT_TRUE(action->openContainerFile(QUrl::fromLocalFile(file), &error))
            << error.debugDescription().toStdString();
        return action;
    }

private:
    // GoogleTest makes a new fixture object for each test, so the numbering starts again from here
    // every time.
    int m_opened = 0;
};

// A content may be split into N, N.1, N.2 and so on. Joining starts at the name asked for and goes
// on while the next number exists.
TEST_F(ImportContainer, PartsAreJoinedInOrderFromTheAskedPart)
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.vrqx"_s, macDocument());
    // 20 bytes in parts of at most 7 give "0123456", "789abcd" and "efghij".
    zip.addParts(u"contents/a/content"_s, "0123456789abcdefghij", 7); // N, N.1, N.2
    // The parts of b have a gap: there is no content.1, so content.2 is never reached and only
    // "first" is read.
    zip.add(u"contents/b/content"_s, "first");
    zip.add(u"contents/b/content.2"_s, "third");
    // Here content.1 is itself the start of a series, and its next part is content.1.1. The same
    // rule explains why asking for content.1 of a gives "789abcd" alone: content.2 is not a
    // continuation of content.1.
    zip.add(u"contents/c/content.1"_s, "one");
    zip.add(u"contents/c/content.1.1"_s, "-one-one");
    const auto action = open(zip);
    const struct
    {
        QString path;
        QByteArray data;
    } cases[] = {
        { u"contents/a/content"_s, "0123456789abcdefghij" },
        { u"contents/a/content.1"_s, "789abcd" },
        { u"contents/b/content"_s, "first" },
        { u"contents/c/content.1"_s, "one-one-one" },
    };
    for (const auto &c : cases) {
        Platform::Error error;
        const auto data = action->dataFromPathInZip(c.path, &error);
        ASSERT_TRUE(data) << c.path.toStdString() << error.debugDescription().toStdString();
        EXPECT_EQ(*data, c.data) << c.path.toStdString();
    }
    // Counting follows the same rule as joining: three parts for a, one for b because of its gap,
    // and none for a name that is not there.
    EXPECT_EQ(action->numberOfFilePartsForBasePath(u"contents/a/content"_s), 3);
    EXPECT_EQ(action->numberOfFilePartsForBasePath(u"contents/b/content"_s), 1);
    EXPECT_EQ(action->numberOfFilePartsForBasePath(u"contents/none"_s), 0);

    // A missing entry: nothing, and the error stays as it was.
    Platform::Error untouched(u"Marker"_s, 7);
    // An absent entry is thus told apart from an unreadable one by the error alone: both return
    // nothing, but only the unreadable one sets the error.
    EXPECT_FALSE(action->dataFromPathInZip(u"contents/none"_s, &untouched));
    EXPECT_EQ(untouched.domain(), u"Marker"_s);

    // A walk stopped at its first entry gives one call.
    int calls = 0;
    action->dataFromPathsInZip({ u"contents/a/content"_s, u"contents/b/content"_s },
                               [&](const QString &, const std::optional<QByteArray> &data,
                                   const Platform::Error &, bool *stop) {
                                   ++calls;
                                   EXPECT_TRUE(data);
                                   *stop = true;
                               });
    EXPECT_EQ(calls, 1);
    // A whole walk: archive order, joined, each once, unknown names skipped.
    QStringList names;
    // The names are asked for as b, then a, but the walk follows the archive and gives a first.
    // The later parts of a are not reported as entries of their own.
    action->dataFromPathsInZip({ u"contents/b/content"_s, u"contents/a/content"_s, u"nothing"_s },
                               [&](const QString &name, const std::optional<QByteArray> &,
                                   const Platform::Error &, bool *) { names.append(name); });
    EXPECT_EQ(names, QStringList({ u"contents/a/content"_s, u"contents/b/content"_s }));
}

// Each entry breaks one rule: a wrong checksum, a false size, a very large content, a repeated
// name, a name that leads outside. The other entries must stay readable beside them.
TEST_F(ImportContainer, HostileEntriesFailWithoutReadingTheirLies)
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.vrqx"_s, macDocument());
    zip.add(u"crc"_s, "some bytes here").crc = 0x1234;
    // The entry holds 100 MiB but declares 4096 bytes, so the declared size cannot be used as the
    // amount of memory to expect.
    zip.addFilled(u"lie"_s, 100 << 20).declaredSize = 4096;
    zip.addFilled(u"bomb"_s, 50 << 20);
    zip.add(u"contents/a/content"_s, "first");
    zip.add(u"contents/a/content"_s, "second");
    // Only the name stored in the archive is changed; "escape" is merely the name it was added
    // under. Both are asked for below, and neither may find the entry.
    zip.add(u"escape"_s, "out").storedName = "../escape";
    const auto action = open(zip);
    // The texts differ by the moment of failure: the wrong checksum shows only when the entry is
    // closed after reading, while the other two are refused with the text for an entry that could
    // not be located. All three share one domain and code and keep their cause as the underlying
    // error.
    const struct
    {
        QString path;
        QString descriptionStart;
    } failing[] = {
        { u"crc"_s, u"Error closing file crc in vrqproj archive at entries1.vrqproj: "_s },
        { u"lie"_s, u"Could not locate file lie in vrqproj archive at entries1.vrqproj.\n\n"_s },
        { u"bomb"_s, u"Could not locate file bomb in vrqproj archive at entries1.vrqproj.\n\n"_s },
    };
    for (const auto &c : failing) {
        Platform::Error error;
        EXPECT_FALSE(action->dataFromPathInZip(c.path, &error)) << c.path.toStdString();
        EXPECT_EQ(error.domain(), VKTErrorDomain);
        EXPECT_EQ(error.code(), 141) << c.path.toStdString();
        EXPECT_TRUE(error.localizedDescription().startsWith(c.descriptionStart))
            << error.localizedDescription().toStdString();
        EXPECT_FALSE(error.underlyingError().isNull());
    }
    // The first of two entries of one name is read, and the repetition is warned.
    Platform::Error error;
    EXPECT_EQ(action->dataFromPathInZip(u"contents/a/content"_s, &error), QByteArray("first"));
    EXPECT_EQ(action->warnings(),
              QStringList({ u"Duplicate entry contents/a/content in the container; the first "
                            "is read."_s }));
    // Seven entries were added and five are listed: the repeated name counts once, and the one
    // leading outside is left out.
    EXPECT_EQ(action->allFileInfos().size(), 5);
    // A name leading out of the container never reaches an index.
    EXPECT_FALSE(action->dataFromPathInZip(u"../escape"_s, &error));
    EXPECT_FALSE(action->dataFromPathInZip(u"escape"_s, &error));

    // Extracting streams into a new file and leaves none after a failure.
    const QString target = path(u"extracted"_s);
    // The content is the five bytes of "first", so extracting follows the same choice between the
    // repeated entries as reading does.
    EXPECT_TRUE(action->extractPathInZip(u"contents/a/content"_s, target, &error));
    EXPECT_EQ(QFileInfo(target).size(), 5);
    // The target exists from the call before. Extracting refuses it instead of overwriting, so a
    // caller has to pass a path that is still free.
    EXPECT_FALSE(action->extractPathInZip(u"contents/a/content"_s, target, &error));
    const QString lie = path(u"lie-extracted"_s);
    // The entry with the false size fails while extracting too, and no partly written file may
    // stay behind that could be taken for the content.
    EXPECT_FALSE(action->extractPathInZip(u"lie"_s, lie, &error));
    EXPECT_FALSE(QFileInfo::exists(lie));
}

// The resident memory of this process, in bytes.
qint64 importResidentBytes()
{
    // This file exists on Linux. Without it the result is -1, which the test below catches by
    // requiring a positive value.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the content is read as a whole and split
    // afterwards.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The value is given in units of 1024 bytes after the label. From "VmRSS: 2048 kB" the six
        // characters of the label are cut, 2048 is taken, and the result is 2097152.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// A 300 MB medium in three parts streams to its file: the process grows by far less than the
// medium, and the file holds every byte.
TEST_F(ImportContainer, ALargeMediumInPartsStreamsToItsFile)
{
    // 100 MiB for each of three parts, so the joined medium has 300 MiB.
    constexpr qint64 part = 100 * 1024 * 1024;
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.vrqx"_s, macDocument());
    zip.addFilled(u"contents/m/content"_s, part, 'm', 0);
    zip.addFilled(u"contents/m/content.1"_s, part, 'm', 0);
    zip.addFilled(u"contents/m/content.2"_s, part, 'm', 0);
    const auto action = open(zip);
    // Measured after the container was built and opened, so that memory used for those steps does
    // not count as growth of the extraction.
    const qint64 before = importResidentBytes();
    const QString target = path(u"medium"_s);
    Platform::Error error;
    ASSERT_TRUE(action->extractPathInZip(u"contents/m/content"_s, target, &error))
        << error.debugDescription().toStdString();
    const qint64 after = importResidentBytes();
    EXPECT_EQ(QFileInfo(target).size(), 3 * part);
    ASSERT_GT(before, 0);
    // The limit of 64 MiB is less than a single part, so keeping even one part of 100 MiB in
    // memory would go over it.
    EXPECT_LT(after - before, qint64(64) * 1024 * 1024);
    // Whole into memory only what declares at most 256 MiB.
    EXPECT_FALSE(action->dataFromPathInZip(u"contents/m/content"_s, &error));
    // The limit applies to the joined parts: each part of 100 MiB would be within it, but the 300
    // MiB together are not.
    EXPECT_EQ(error.code(), 141);
}

// Damaged copies of one container (bytes changed, cut short): each import succeeds or fails
// with an error, never crashes, and a failed one leaves the library as it was; every entry read
// gives its declared size or an error.
TEST_F(ImportContainer, DamagedContainersFailCleanly)
{
    // The container has something of each kind to damage: a longer single entry, a content of 400
    // bytes in parts of 150, 150 and 100, and the project XML at the end.
    TavrelTest::ZipBuilder zip;
    zip.add(u"contents/a/content"_s, QByteArray(3000, 'a') + "tail", 0);
    zip.addParts(u"contents/b/content"_s, QByteArray("0123456789").repeated(40), 150);
    zip.add(u"project.vrqx"_s, macDocument(), 6);
    const QString source = writeZip(u"source.vrqproj"_s, zip);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    // The fixed seed gives the same damage on each run, so a round that fails can be repeated by
    // its number.
    QRandomGenerator random(81);
    for (int round = 0; round < 60; ++round) {
        QByteArray bytes = original;
        // Every fifth round, 12 of the 60, cuts the file. The new length is below the old one and
        // may be 0, so an empty file can be among the cases.
        if (round % 5 == 4) {
            bytes.truncate(random.bounded(qsizetype(bytes.size())));
        } else {
            // One to four bytes get a random value, which may happen to equal the old one or hit a
            // place that does not matter. This is why an import that succeeds is accepted too.
            for (int flips = 1 + random.bounded(4); flips > 0; --flips)
                bytes[random.bounded(qsizetype(bytes.size()))] = char(random.bounded(256));
        }
        const QString damaged = writeFile(u"damaged%1.vrqproj"_s.arg(round), bytes);
        const auto result = import(damaged);
        if (result->hasNotCompleted()) {
            EXPECT_FALSE(result->error().isNull()) << round;
            expectLibraryUnchanged("round " + std::to_string(round));
        } else {
            // A round that succeeds adds a project to the library, and the later rounds have to be
            // compared with that state.
            rememberLibrary();
        }
        // A second action reads the entries directly, since the import may have stopped before it
        // came to them. A container that cannot even be opened has no entries to check.
        VKTImportProjectFromFileAction reader(QUrl::fromLocalFile(damaged));
        Platform::Error error;
        if (!reader.openContainerFile(QUrl::fromLocalFile(damaged), &error))
            continue;
        for (const VKTExchangeFileInfo &info : reader.allFileInfos()) {
            Platform::Error readError;
            const auto data = reader.dataFromPathInZip(info.name, &readError);
            // The names come from the reader's own list, so each entry is known to exist, and
            // nothing returned without an error would mean a failure that was passed over in
            // silence.
            EXPECT_TRUE(data || !readError.isNull()) << round << info.name.toStdString();
        }
    }
}

// --- A killed import ---

// Pushes the modification times of \a path and everything in it back by a day.
void importAgeTree(const QString &path)
{
    // A day back puts the dates well before the start of this process, which is how the clean-up
    // recognises what an earlier process left.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    struct utimbuf times = { time_t(old.toSecsSinceEpoch()), time_t(old.toSecsSinceEpoch()) };
    QDir dir(path);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
        ::utime(QFile::encodeName(info.filePath()).constData(), &times);
    ::utime(QFile::encodeName(path).constData(), &times);
}

TEST_F(ImportProject, AnImportKilledMidParseIsClearedByTheNextCleanUp)
{
    // The 2000 extra elements, each on a line of its own, give the parser enough lines to report
    // progress while it is still in the middle of the document.
    QByteArray xml = macDocument();
    for (int i = 0; i < 2000; ++i)
        xml.replace("<users>", "<users>\n<x/>");
    const QString file = container(xml);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child kills itself at the first progress update, which comes during parsing. If none
        // came, it would leave through _exit(0), and the check for a signal in the parent would
        // fail.
        ImportMonitor monitor;
        monitor.onUpdate = [] { ::raise(SIGKILL); };
        import(file, &monitor);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The kill came before the library was saved, so there is no record, only the building folder.
    EXPECT_EQ(recordCount(), recordsBefore);
    // Taking away the folders known before leaves what the child made. The expected name ends in
    // .creating, so the folder never reached its final place.
    QStringList left = projectFolders();
    for (const QString &name : foldersBefore)
        left.removeOne(name);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().endsWith(u".creating"_s)) << left.first().toStdString();

    // The clean-up takes only what an earlier process left: the child's folder is dated so.
    importAgeTree(projectsPath() + u'/' + left.first());
    clearLeftovers();
    expectLibraryUnchanged("after the clean-up");
}

// A transient import killed after its record was saved but before its folder was moved into
// place leaves a transient record and a building folder: the next start's clean-up finishes the
// folder for the record and then deletes the transient project with it.
TEST_F(ImportProject, ATransientImportKilledBetweenItsRecordAndItsFolderIsDeletedByTheNextCleanUp)
{
    // This state cannot be hit by timing a kill, so the child finishes the import and then moves
    // the folder back. Its exit codes tell the failures apart: 1 for the import, 2 for the move, 3
    // if the kill had no effect.
    const QString file = container(macDocument());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto action
            = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(file), true);
        VKTActionContext context;
        ImportMonitor monitor;
        const auto result = LibraryTest::performAction(stores, action, context, monitor);
        if (!result->isSuccess())
            ::_exit(1);
        // The folder back where it was built: what a kill between the two steps leaves.
        const QString placed
            = VKTResourceManager::sharedResourceManager()
                  .projectPersistentURLForUUID(action->projectProxyUUID(), stores.dataURL())
                  .toLocalFile();
        if (!QDir().rename(placed, VKTCreateProjectAction::buildingPathForFolder(placed)))
            ::_exit(2);
        ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code is printed so that a failure shows which step of the child went wrong.
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    // The record is in the library while the folder still has its building name, which is checked
    // just below.
    EXPECT_EQ(recordCount(), recordsBefore + 1);
    QStringList left = projectFolders();
    for (const QString &name : foldersBefore)
        left.removeOne(name);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().endsWith(u".creating"_s)) << left.first().toStdString();

    // The folder was made only a moment ago, so it has to be dated back before the clean-up will
    // treat it as left over.
    importAgeTree(projectsPath() + u'/' + left.first());
    VKTActionContext context;
    // The whole garbage collection runs here instead of clearLeftovers(), because the transient
    // record has to be deleted along with the folder.
    const auto collected = LibraryTest::performAction(
        stores, std::make_shared<VKTGarbageCollectionAction>(), context);
    ASSERT_TRUE(collected->hasCompleted()) << collected->error().debugDescription().toStdString();
    Platform::Error error;
    EXPECT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    context.finishSuccessfully(true);
    expectLibraryUnchanged("after the clean-up");
}

// An import whose reader runs long writes nothing into its building folder meanwhile: a
// clean-up of a process started later (the folder dated before it) still leaves the folder
// alone, and the import ends in place.
TEST_F(ImportProject, AnImportStillRunningIsLeftAloneByACleanUp)
{
    QByteArray xml = macDocument();
    for (int i = 0; i < 200; ++i)
        xml.replace("<users>", "<users>\n<x/>");
    // The callback runs inside the import, from updateTask(), so the clean-up meets a building
    // folder whose owner is still at work.
    ImportMonitor monitor;
    bool cleared = false;
    QString building;
    monitor.onUpdate = [&] {
        // Once is enough, and the flag keeps later updates from repeating it. import() sets
        // lastAction before it runs the action, so the pointer is there when the first update
        // comes.
        if (cleared || !lastAction)
            return;
        cleared = true;
        // The path is kept for the check after the import, when the folder should no longer exist
        // under this name.
        building = lastAction->buildingURL().toLocalFile();
        importAgeTree(building);
        clearLeftovers();
        // Checked straight after the clean-up and before parsing goes on, so a deleted store shows
        // here and not as some later error of the import.
        EXPECT_TRUE(QFileInfo::exists(building + u"/Project.sqlite"_s));
    };
    const auto result = import(container(xml), &monitor);
    // Without this check the test would also pass if no progress update had come and the clean-up
    // had never run.
    ASSERT_TRUE(cleared);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    ASSERT_TRUE(lastAction->projectProxy());
    // The building folder is gone because the finish moved it, not because the clean-up took it:
    // the project can be opened at its final place.
    EXPECT_FALSE(QFileInfo::exists(building));
    EXPECT_EQ(importedCount(u"Project"_s), 1);
}

} // namespace
