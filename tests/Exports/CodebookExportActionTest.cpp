// The REFI-QDA codebook over real stores: the nesting of code levels, colours, descriptions,
// smart codes and the sets of code groups as a table of small projects; the file's bytes and its
// validation against the codebook schema; the fragment form; a project without codes and
// targets that cannot be written. (The round trip through the codebook import is in the data
// imports' widget suite, the first whose modules hold both.)

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Exports/VKTExportCodebookAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/XML/XMLDocument.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using Platform::XMLNode;

namespace {

// Whether xmllint finds the file valid under the codebook schema, without the network.
bool codebookValidates(const QString &path, QString *output)
{
    // xmllint reports schema violations on standard error, so the channels are merged to get them
    // into output for the failure message. If the tool cannot be started or runs past 60 seconds,
    // the result is false and output stays as the caller passed it.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"xmllint"_s,
                  { u"--noout"_s, u"--nonet"_s, u"--schema"_s,
                    TavrelTest::fixturesPath() + u"/refi-qda/Codebook.xsd"_s, path });
    if (!process.waitForFinished(60000))
        return false;
    *output = QString::fromUtf8(process.readAll());
    // Both conditions are needed, because the exit code means nothing for a process that crashed.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Checks the form alone: 36 characters, upper-case hex, no braces. That a GUID is really new is
// checked by the callers, which compare it with a code's UUID or with a second export.
bool isFreshGUID(const QString &guid)
{
    static const QRegularExpression form(
        u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
    return form.match(guid).hasMatch();
}

// The builders below fill the fixture's project, exportFile runs the action on it, and outline and
// sets turn the parsed file back into short lines that a test can compare with a literal list.
class CodebookExport : public LibraryTest::ContentActionFixture
{
protected:
    // The hierarchy is carried by the name alone: "A::B::C" is one tag, and no tags are made for A
    // or A::B. A tag counts as smart here by having a queryTerm, even one without content.
    VKTTag *code(const QString &name, bool isSmart = false)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setValue(u"name"_s, name);
        tag->setToOne(u"project"_s, project);
        if (isSmart)
            tag->setToOne(u"queryTerm"_s, stores.project()->insertNewObject(u"QueryTerm"_s));
        return tag;
    }
    // Components are integers from 0 to 255, so 255, 128, 0 is expected in the file as #ff8000.
    void color(ManagedObject *object, int red, int green, int blue)
    {
        ManagedObject *color = stores.project()->insertNewObject(u"Color"_s);
        color->setValue(u"foregroundRed"_s, red);
        color->setValue(u"foregroundGreen"_s, green);
        color->setValue(u"foregroundBlue"_s, blue);
        object->setToOne(u"color"_s, color);
    }
    // A larger minutesAgo means an older comment: 5 sets the creation date 300 seconds before now.
    // Tests with several comments on one object need different values to give them a definite
    // order.
    void comment(ManagedObject *object, const QString &text, int minutesAgo = 0)
    {
        ManagedObject *comment = stores.project()->insertNewObject(u"Comment"_s);
        comment->setValue(u"plainText"_s, text);
        comment->setValue(u"creationDate"_s,
                          QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        object->addToMany(u"comments"_s, comment);
    }
    // Members are added in the order given, which lets a test pass them unsorted and see the order
    // the export chooses. As with code(), a queryTerm makes the group smart.
    VKTEntityGroup *group(const QString &name, const QList<VKTTag *> &members, bool isSmart = false)
    {
        auto *group
            = dynamic_cast<VKTEntityGroup *>(stores.project()->insertNewObject(u"EntityGroup"_s));
        group->setValue(u"name"_s, name);
        group->setValue(u"itemEntityType"_s, 8);
        group->setToOne(u"project"_s, project);
        for (VKTTag *member : members)
            group->addToMany(u"includedTags"_s, member);
        if (isSmart)
            group->setToOne(u"queryTerm"_s, stores.project()->insertNewObject(u"QueryTerm"_s));
        return group;
    }
    // The tags by their full names, for the GUID checks.
    QString guidOfCode(const QString &fullName) const
    {
        // Written as the file writes GUIDs, upper case without braces, so the strings can be
        // compared directly.
        for (VKTTag *tag : project->tags())
            if (tag->name() == fullName)
                return tag->UUID().toString(QUuid::WithoutBraces).toUpper();
        // An empty result means that no code bears this full name. That is the normal answer for a
        // pure level such as "A" when only "A::x" exists.
        return QString();
    }

    // The file form into the scratch folder: the result, the bytes written.
    VKTActionResultPtr exportFile(QByteArray *bytes, QString *undoName = nullptr)
    {
        // Settles the inserts and deletes a test has just made before the action reads the
        // project.
        stores.project()->processPendingChanges();
        const QString target = QDir(folder.path()).filePath(u"Project - Codebook.qdc"_s);
        // Removes what an earlier call in the same test wrote, so the bytes read below, or the
        // absence of a file after a failure, can only come from this run.
        QFile::remove(target);
        VKTActionContext context;
        const VKTActionResultPtr result = perform(
            std::make_shared<VKTExportCodebookAction>(project, QUrl::fromLocalFile(target)),
            context);
        if (undoName)
            *undoName = context.undoActionName();
        QFile file(target);
        // After a failed export there is nothing to open, and bytes keeps what the caller put in.
        if (file.open(QIODevice::ReadOnly))
            *bytes = file.readAll();
        // Set whether or not the export worked: one test validates the file at this path, another
        // checks that nothing exists there.
        lastPath = target;
        return result;
    }

    // The "Code" elements under \a parent as an outline, one line per element, two blanks a
    // level: the name, "(level)" for one that is not codable, the colour, the description in
    // quotes. Each GUID is checked: a code's is its code's UUID, a level's a fresh one.
    QStringList outline(const XMLNode &parent, const QString &path = {}, int depth = 0)
    {
        // Walks the elements depth first, so a parent's line comes directly before those of its
        // subtree. The path gathers the full name on the way down, since the file holds only the
        // last part of it in each element.
        QStringList lines;
        for (const XMLNode &element : parent.childElements(u"Code"_s)) {
            const QString name = element.attributeValue(u"name"_s);
            // Depth decides here, not an empty path, because a level's own name may be empty. For
            // "::x" the outer element is "" and the inner one must become "::x"; a test for an
            // empty path would give "x" and the GUID lookup would miss the code.
            const QString fullName = depth == 0 ? name : path + u"::"_s + name;
            const bool codable = element.attributeValue(u"isCodable"_s) == u"true"_s;
            // An empty name still leaves its indentation: the code "x::" appears at depth 1 as a
            // line of two blanks.
            QString line = QString(depth * 2, u' ') + name;
            if (!codable)
                line += u" (level)"_s;
            if (element.hasAttribute(u"color"_s))
                line += u" "_s + element.attributeValue(u"color"_s);
            const XMLNode description = element.firstChildElement(u"Description"_s);
            // An empty Description element gives "" in quotes while a missing one adds nothing, so
            // the two cases stay distinct in the expected lists.
            if (!description.isNull())
                line += u" \""_s + description.stringValue() + u"\""_s;
            const QString guid = element.attributeValue(u"guid"_s);
            // EXPECT is used since the fatal ASSERT macros return without a value and cannot stand
            // in a function that returns a list. It also lets the rest of the outline be built
            // after a mismatch.
            if (codable)
                EXPECT_EQ(guid, guidOfCode(fullName)) << fullName.toStdString();
            else
                EXPECT_TRUE(isFreshGUID(guid) && guid != guidOfCode(fullName))
                    << fullName.toStdString() << " " << guid.toStdString();
            lines.append(line);
            lines.append(outline(element, fullName, depth + 1));
        }
        return lines;
    }
    // The sets: "name: member names" with the description in quotes.
    QStringList sets(const XMLNode &root)
    {
        QStringList lines;
        const QList<XMLNode> setsElements = root.childElements(u"Sets"_s);
        // The marker separates a missing Sets element from one that is present but empty, which
        // would give an empty list.
        if (setsElements.isEmpty())
            return { u"(no Sets)"_s };
        EXPECT_EQ(setsElements.size(), 1);
        for (const XMLNode &set : setsElements.first().childElements(u"Set"_s)) {
            QString line = set.attributeValue(u"name"_s);
            const XMLNode description = set.firstChildElement(u"Description"_s);
            if (!description.isNull())
                line += u" \""_s + description.stringValue() + u"\""_s;
            QStringList members;
            for (const XMLNode &member : set.childElements(u"MemberCode"_s)) {
                const QString guid = member.attributeValue(u"guid"_s);
                // The mark stays when the GUID belongs to no code of the project, so a dangling
                // member shows up in the comparison and is not dropped silently.
                QString name = u"?"_s;
                for (VKTTag *tag : project->tags())
                    if (tag->UUID().toString(QUuid::WithoutBraces).toUpper() == guid)
                        name = tag->name();
                members.append(name);
            }
            lines.append(line + u": "_s + members.join(u", "_s));
        }
        return lines;
    }

    // Google Test builds a new fixture for each test, so each gets its own folder, which is
    // deleted with its contents when the fixture goes.
    QTemporaryDir folder;
    QString lastPath;
};

} // namespace

// Each small project's codes as the file nests them and its sets; every file is valid.
TEST_F(CodebookExport, NestsLevelsAndWritesCodesAndSets)
{
    // make fills an emptied project; codes and sets are what outline() and sets() must then
    // return, in file order.
    struct Case
    {
        const char *name;
        std::function<void()> make;
        QStringList codes;
        QStringList sets;
    };
    const Case cases[] = {
        { "a deep code alone: two levels of their own, then the code",
          [this] { code(u"A::B::C"_s); },
          { u"A (level)"_s, u"  B (level)"_s, u"    C"_s },
          { u"(no Sets)"_s } },
        { "a code and two below it: both in the code's own element, one A",
          [this] {
              // Inserted as y, x, A but expected as A, x, y, so the file follows the names and not
              // the insertion order. A has no "(level)" mark: the real code takes the place of the
              // level its children would otherwise need.
              code(u"A::y"_s);
              code(u"A::x"_s);
              code(u"A"_s);
          },
          { u"A"_s, u"  x"_s, u"  y"_s },
          { u"(no Sets)"_s } },
        { "names that begin or end with the delimiter: empty names",
          [this] {
              // "::x" splits into "" and "x", and "x::" into "x" and "". Each therefore gives a
              // level with one code below it, and the empty level sorts before "x".
              code(u"::x"_s);
              code(u"x::"_s);
          },
          { u" (level)"_s, u"  x"_s, u"x (level)"_s, u"  "_s },
          { u"(no Sets)"_s } },
        { "colours, descriptions trimmed, blanks only, the earliest comment",
          [this] {
              // The comment " a\n" is trimmed to "a". The blanks-only one below becomes an empty
              // description, while Plain, with no comment, gets none.
              VKTTag *orange = code(u"Orange"_s);
              color(orange, 255, 128, 0);
              comment(orange, u" a\n"_s);
              comment(code(u"Blank"_s), u" \n\t "_s);
              VKTTag *two = code(u"Two comments"_s);
              // The later comment is inserted first, so picking by insertion order would give the
              // wrong text.
              comment(two, u"later"_s, 1);
              comment(two, u"earlier"_s, 5);
              code(u"Plain"_s);
          },
          { u"Blank \"\""_s, u"Orange #ff8000 \"a\""_s, u"Plain"_s, u"Two comments \"earlier\""_s },
          { u"(no Sets)"_s } },
        { "smart codes left out, of the sets too; smart, empty and smart-only groups have no set",
          [this] {
              VKTTag *member = code(u"Member"_s);
              VKTTag *other = code(u"Other"_s);
              VKTTag *smart = code(u"Smart"_s, true);
              // Members go in as Other, Member, Smart and come out as Member, Other. The group's
              // description keeps its outer blanks and line break, unlike a code's, which is
              // trimmed.
              VKTEntityGroup *described = group(u"Group B"_s, { other, member, smart });
              comment(described, u" as stored \n"_s);
              group(u"Group A"_s, { member });
              group(u"Empty"_s, {});
              group(u"Smart only"_s, { smart });
              // Its member is an ordinary code that also appears in Group A, so this set is
              // missing because the group itself is smart.
              group(u"Smart group"_s, { member }, true);
          },
          { u"Member"_s, u"Other"_s },
          { u"Group A: Member"_s, u"Group B \" as stored \n\": Member, Other"_s } },
        { "groups without written members: no Sets at all",
          [this] {
              code(u"Code"_s);
              group(u"Empty"_s, {});
              group(u"Smart only"_s, { code(u"Smart"_s, true) });
          },
          { u"Code"_s },
          { u"(no Sets)"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one project. Codes and groups left by the case before are deleted, and
        // the deletion is processed before make runs, or they would turn up in this case's
        // outline.
        for (VKTTag *tag : project->tags())
            stores.project()->deleteObject(tag);
        for (VKTEntityGroup *group : project->entityGroups())
            stores.project()->deleteObject(group);
        stores.project()->processPendingChanges();
        c.make();
        QByteArray bytes;
        QString undoName;
        const VKTActionResultPtr result = exportFile(&bytes, &undoName);
        // A file export that works reports "unchanged", not "success": it writes a file and leaves
        // the project as it was. The fragment form below reports success instead.
        ASSERT_TRUE(result && result->isUnchanged())
            << result->error().debugDescription().toStdString();
        EXPECT_EQ(undoName, u"Export Codebook"_s);
        const auto document = Platform::XMLDocument::fromData(bytes);
        ASSERT_TRUE(document);
        const XMLNode root = document->root();
        EXPECT_EQ(root.namespaceURI(), u"urn:QDA-XML:codebook:1.0"_s);
        const QList<XMLNode> codes = root.childElements(u"Codes"_s);
        // Fatal, because first() on an empty list is not allowed.
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(outline(codes.first()), c.codes);
        EXPECT_EQ(sets(root), c.sets);
        QString lint;
        EXPECT_TRUE(codebookValidates(lastPath, &lint)) << lint.toStdString();
    }
}

// The file as written: the declaration, the root's attributes in their order, two blanks a
// level, short empty elements, markup escaped once, leading blanks and line breaks of names and
// descriptions kept as they are (never indented); level GUIDs are fresh every time.
TEST_F(CodebookExport, TheFileIsIndentedAndEscapedOnce)
{
    // Splits into the level "Top" and a code whose name begins with two blanks and holds an
    // ampersand, angle brackets, a line feed and quotes.
    VKTTag *tag = code(u"Top::  A & <b>\n\"q\""_s);
    // Fixed UUIDs make the code and set GUIDs predictable, so the whole text can be compared. The
    // level has no object behind it to set one on.
    tag->setUUID(QUuid(u"0a0b0c0d-0000-4000-8000-000000000001"_s));
    // An XML parser turns a raw CR LF into LF, so the carriage return must be written as &#13; to
    // survive. Likewise the line feed in the name needs &#10;, as a raw one in an attribute would
    // be read as a blank.
    comment(tag, u"x < y & z\n  second\r\nthird"_s);
    VKTTag *empty = code(u"Empty"_s);
    empty->setUUID(QUuid(u"0a0b0c0d-0000-4000-8000-000000000002"_s));
    comment(empty, u"   "_s);
    VKTEntityGroup *set = group(u"Set"_s, { tag });
    set->setUUID(QUuid(u"0a0b0c0d-0000-4000-8000-000000000003"_s));
    QByteArray bytes;
    ASSERT_TRUE(exportFile(&bytes)->isUnchanged());
    QString text = QString::fromUtf8(bytes);
    // Matches the level alone: its element has the name directly before the guid, whereas a code's
    // element has the guid first.
    const QRegularExpression levelGUID(u"name=\"Top\" guid=\"([0-9A-F-]{36})\""_s);
    const QString first = levelGUID.match(text).captured(1);
    EXPECT_TRUE(isFreshGUID(first)) << text.toStdString();
    // The one part that differs between runs is replaced by a fixed word before the comparison.
    text.replace(first, u"LEVEL"_s);
    // The origin attribute carries the program's version, which is taken from the bundle so that
    // the expected text follows it.
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    const QString expected
        = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xsi:schemaLocation=\"urn:QDA-XML:codebook:1.0 Codebook.xsd\" origin=\"Tavrel Mac %1 "
          "(%2)\">\n"
          "  <Codes>\n"
          "    <Code guid=\"0A0B0C0D-0000-4000-8000-000000000002\" name=\"Empty\" "
          "isCodable=\"true\">\n"
          "      <Description/>\n"
          "    </Code>\n"
          "    <Code isCodable=\"false\" name=\"Top\" guid=\"LEVEL\">\n"
          "      <Code guid=\"0A0B0C0D-0000-4000-8000-000000000001\" name=\"  A &amp; &lt;b&gt;"
          "&#10;&quot;q&quot;\" isCodable=\"true\">\n"
          "        <Description>x &lt; y &amp; z\n  second&#13;\nthird</Description>\n"
          "      </Code>\n"
          "    </Code>\n"
          "  </Codes>\n"
          "  <Sets>\n"
          "    <Set name=\"Set\" guid=\"0A0B0C0D-0000-4000-8000-000000000003\">\n"
          "      <MemberCode guid=\"0A0B0C0D-0000-4000-8000-000000000001\"/>\n"
          "    </Set>\n"
          "  </Sets>\n"
          "</CodeBook>\n"_s.arg(bundle.shortVersionString(), bundle.bundleVersion());
    EXPECT_EQ(text, expected);

    // The same project is exported again. The UUIDs set above stay the same, so the level's GUID
    // is the one expected to differ.
    QByteArray again;
    ASSERT_TRUE(exportFile(&again)->isUnchanged());
    EXPECT_FALSE(QString::fromUtf8(again).contains(first)) << "a level gets a new GUID each time";
}

// The fragment form: "CodeBook" without attributes and without sets, kept in the action;
// success and no undo name.
TEST_F(CodebookExport, TheFragmentHoldsOnlyTheCodes)
{
    // The group has a member that the file form would write, so the lack of Sets below is due to
    // the fragment form and not to an empty group.
    VKTTag *member = code(u"A::x"_s);
    group(u"Group"_s, { member });
    stores.project()->processPendingChanges();
    // A string in place of the URL selects the fragment form. It is held unchanged until the
    // action runs, then replaced by the generated XML.
    const auto action = std::make_shared<VKTExportCodebookAction>(project, u"before"_s);
    EXPECT_TRUE(action->isQDPXShortVersion());
    EXPECT_EQ(action->QDPXXMLString(), u"before"_s);
    VKTActionContext context;
    const VKTActionResultPtr result = perform(action, context);
    ASSERT_TRUE(result && result->isSuccess());
    EXPECT_TRUE(context.undoActionName().isEmpty());
    const QString text = action->QDPXXMLString();
    EXPECT_TRUE(
        text.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CodeBook>\n  <Codes>\n"_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"Sets"_s));
    const auto document = Platform::XMLDocument::fromData(text.toUtf8());
    ASSERT_TRUE(document);
    EXPECT_EQ(outline(document->root().firstChildElement(u"Codes"_s)),
              (QStringList { u"A (level)"_s, u"  x"_s }));
}

// Run as the program runs it, in a worker's private child of the project context: the file holds
// what the parent holds, unsaved codes, comments, colours and members included, and none of a
// code the parent deleted.
TEST_F(CodebookExport, AWorkersChildContextWritesWhatItsParentHolds)
{
    // This part is saved and then changed without a save, so the store and the parent context
    // disagree: the store still has Gone and a red Kept, and knows nothing of Added. Output built
    // from the store alone would fail the checks below.
    VKTTag *kept = code(u"Kept"_s);
    color(kept, 255, 0, 0);
    comment(kept, u"Saved note"_s);
    VKTTag *gone = code(u"Gone"_s);
    VKTEntityGroup *set = group(u"Set"_s, { kept, gone });
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    stores.project()->deleteObject(gone);
    // Kept goes from 255, 0, 0 to 255, 255, 0, so #ffff00 is expected; #ff0000 would mean that the
    // saved value was read.
    kept->toOne(u"color"_s)->setValue(u"foregroundGreen"_s, 255);
    VKTTag *added = code(u"Added"_s);
    color(added, 0, 128, 0);
    comment(added, u"Unsaved note"_s);
    set->addToMany(u"includedTags"_s, added);
    stores.project()->processPendingChanges();

    const QString target = QDir(folder.path()).filePath(u"Worker - Codebook.qdc"_s);
    auto worker = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    // As a child, the worker fetches through the project context and so sees its unsaved state.
    worker->setParentContext(stores.project()->shared_from_this());
    VKTActionResultPtr result;
    // Blocks until the work on the private queue is done. This keeps the locals captured by
    // reference alive and leaves the parent untouched while the child reads from it.
    worker->performAndWait([&] {
        VKTModel::setLibraryManagedObjectContext(worker.get(),
                                                 stores.library()->shared_from_this());
        VKTActionContext context;
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(worker);
        // The action receives the parent's project object although it runs with the child as its
        // project context.
        result = context.performAction(
            std::make_shared<VKTExportCodebookAction>(project, QUrl::fromLocalFile(target)));
    });
    ASSERT_TRUE(result && result->isUnchanged());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto document = Platform::XMLDocument::fromData(file.readAll());
    ASSERT_TRUE(document);
    EXPECT_EQ(
        outline(document->root().firstChildElement(u"Codes"_s)),
        (QStringList { u"Added #008000 \"Unsaved note\""_s, u"Kept #ffff00 \"Saved note\""_s }));
    // Gone was a member when the set was saved; the deletion must remove it here as well as from
    // the codes, with no "?" left.
    EXPECT_EQ(sets(document->root()), (QStringList { u"Set: Added, Kept"_s }));
}

// A project without codes (or with smart ones only) has no codebook: failure 275, no file; a
// target in a folder that cannot be written is the file system's failure, nothing left there.
TEST_F(CodebookExport, NoCodesAndAnUnwritableTargetFail)
{
    // The order matters: the first round needs the project still empty, and the second adds a
    // smart code to the same project.
    for (const bool withSmartCode : { false, true }) {
        SCOPED_TRACE(withSmartCode ? "a smart code only" : "no codes");
        if (withSmartCode)
            code(u"Smart"_s, true);
        QByteArray bytes;
        const VKTActionResultPtr result = exportFile(&bytes);
        ASSERT_TRUE(result && result->isFailure());
        EXPECT_EQ(result->error().domain(), VKTErrorDomain);
        EXPECT_EQ(result->error().code(), 275);
        EXPECT_EQ(result->error().localizedDescription(),
                  u"Could not export codebook. The project has no codes."_s);
        EXPECT_FALSE(QFile::exists(lastPath));
    }

    // An ordinary code is needed from here on, or each export would fail with 275 before the
    // target mattered.
    code(u"Code"_s);
    stores.project()->processPendingChanges();
    // A folder that cannot be written (unless run as root), and a path under a plain file.
    const QString readOnly = QDir(folder.path()).filePath(u"read-only"_s);
    ASSERT_TRUE(QDir().mkdir(readOnly));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    // A plain file used as a folder makes the path impossible for any user, root included, so at
    // least one target is tested everywhere.
    const QString plainFile = QDir(folder.path()).filePath(u"plain"_s);
    {
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList targets { plainFile + u"/Codebook.qdc"_s };
    // Root can write in spite of the permissions, and the export would then succeed; the target is
    // added only where the system reports the folder as not writable.
    if (!QFileInfo(readOnly).isWritable())
        targets.append(QDir(readOnly).filePath(u"Codebook.qdc"_s));
    for (const QString &target : std::as_const(targets)) {
        SCOPED_TRACE(target.toStdString());
        // Called directly because exportFile picks its own target.
        const VKTActionResultPtr result = perform(
            std::make_shared<VKTExportCodebookAction>(project, QUrl::fromLocalFile(target)));
        ASSERT_TRUE(result && result->isFailure());
        // Only the presence of an error is checked, since its domain and code depend on which file
        // operation failed.
        EXPECT_FALSE(result->error().isNull());
        EXPECT_FALSE(QFile::exists(target));
    }
    // Looks at the whole folder, so a partial or temporary file under another name would be
    // noticed too.
    EXPECT_TRUE(QDir(readOnly).isEmpty());
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
