// The code-list import: CSV files through the real converter (header on and off, update or keep
// existing codes, groups and their name rule, texts with XML characters), converter XML through
// the scripted converter (colour texts, names after their elements, two comments, a list that is
// not well-formed), the per-row report, and runs that are cancelled or fail, which leave the
// project, the library's files and the temporary folder as they were.

#include "DataImport/VKTImportCodelistAction.h"

#include "ImportRunFixture.h"

#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTTag.h"
#include "Shell/VKTApplicationState.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Fixture for the code-list tests. A test sets the two options, hands bytes to importCSV or
// importXML, which write them to a file and run the import on it, and then reads the project
// through the lookup helpers below.
class CodelistImport : public DataImportTest::ImportRun
{
protected:
    void SetUp() override
    {
        DataImportTest::ImportRun::SetUp();
        setOptions(true, false);
    }
    // The options sit in the shared application state, which outlives the fixture, so a value set
    // by one test would carry over into the next without this reset.
    void TearDown() override
    {
        setOptions(true, false);
        DataImportTest::ImportRun::TearDown();
    }
    static void setOptions(bool ignoreHeader, bool overwrite)
    {
        VKTApplicationState::sharedInstance().setIgnoreCodeListHeader(ignoreHeader);
        VKTApplicationState::sharedInstance().setOverwriteCodes(overwrite);
    }
    // Separator and encoding are fixed to comma and UTF-8 here, so the bytes of a test must be
    // written that way. The optional condition is passed on to the run and decides when it is
    // cancelled.
    VKTActionResultPtr importCSV(const QByteArray &csv, std::function<bool()> cancelWhen = {})
    {
        auto action = std::make_shared<VKTImportCodelistAction>(
            project, QUrl::fromLocalFile(writeFile(u"codes.csv"_s, csv)));
        action->setSeparator(',');
        action->setEncodingToStringEncoding(VKTConverterImporter::UTF8StringEncoding);
        lastAction = action;
        return run(action, std::move(cancelWhen));
    }
    // Here the bytes stand for what the converter delivers, not for a sheet. The scripted
    // converter has to be in place before the run begins, and no separator or encoding is set.
    VKTActionResultPtr importXML(const QByteArray &xml, std::function<bool()> cancelWhen = {})
    {
        useScriptedConverter();
        auto action = std::make_shared<VKTImportCodelistAction>(
            project, QUrl::fromLocalFile(writeFile(u"codelist.xml"_s, xml)));
        lastAction = action;
        return run(action, std::move(cancelWhen));
    }
    // What the code groups' name rule says of \a name.
    QString nameRuleComplaint(const QString &name) const
    {
        // The expected message is asked of the rule itself, so tests compare with its current
        // wording instead of repeating it. The result type built from the tag entity type picks
        // the rule for groups of codes.
        QString clean = name;
        Platform::Error error;
        VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithItemEntityType(VKTEntityTypeTag),
                                              stores.project())
            .validateName(clean, false, &error);
        return error.localizedDescription();
    }
    // Compares names exactly, case included, and gives null when no code matches. With two codes
    // of one name it returns the first it meets, so it cannot show duplicates; codeNames can.
    VKTTag *code(const QString &name) const
    {
        for (VKTTag *tag : project->tags())
            if (tag->name() == name)
                return tag;
        return nullptr;
    }
    // Sorted, so that a comparison does not depend on the order in which the project hands out its
    // codes. A name held by two codes appears twice.
    QStringList codeNames() const
    {
        QStringList names;
        for (VKTTag *tag : project->tags())
            names.append(tag->name());
        names.sort();
        return names;
    }
    // Works from the groups to the code: a group counts when its included tags hold this very
    // object. The cast only satisfies the lookup and changes nothing.
    QStringList groupsOf(const VKTTag *tag) const
    {
        QStringList names;
        for (VKTEntityGroup *group : project->entityGroups())
            if (group->includedTags().contains(const_cast<VKTTag *>(tag)))
                names.append(group->name());
        names.sort();
        return names;
    }
    // Saved at once, so the code is already part of the project when an import starts.
    VKTTag *addCode(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setProject(project);
        stores.project()->save();
        return tag;
    }
    // Turns each reported row into its status number, a blank and its text, as in "2 Row 5: no
    // code name". Status and wording are thus checked in one comparison.
    static QStringList reportLines(const VKTActionResultPtr &result)
    {
        QStringList lines;
        for (const VKTConversionResult &row : VKTConversionResult::summaryOfError(result->error()))
            lines.append(u"%1 %2"_s.arg(row.status).arg(row.userFacingDescription));
        return lines;
    }
    std::shared_ptr<VKTImportCodelistAction> lastAction;
};

TEST_F(CodelistImport, ReadsTheListWithOrWithoutItsHeader)
{
    // The group cell of the first code holds two names, parted by a semicolon and a blank. The
    // second code has no colour and no comment, and its group differs from "Feelings" only in
    // case.
    const QByteArray csv = "Name,Colour,Groups,Comment\n"
                           "Joy & fun,#FF8000,Feelings; positive,A &lt; B\n"
                           "Anger,,FEELINGS,\n";
    // The order matters: both passes work on one project, so the first creates the two codes and
    // the second finds them there. Swapped, the reports expected below would belong to the other
    // pass.
    for (const bool ignoreHeader : { true, false }) {
        SCOPED_TRACE(ignoreHeader ? "header ignored" : "header read");
        setOptions(ignoreHeader, false);
        const VKTActionResultPtr result = importCSV(csv);
        ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(lastUndoName, u"Import Code List"_s);
        // When the header is read as data, its first cell becomes a code called "Name".
        EXPECT_EQ(code(u"Name"_s) != nullptr, !ignoreHeader);
        VKTTag *joy = code(u"Joy & fun"_s);
        ASSERT_TRUE(joy);
        ASSERT_TRUE(joy->color());
        // #FF8000 taken apart in pairs: FF is 255, 80 is 128 and 00 is 0.
        EXPECT_EQ(joy->color()->foregroundRedValue(), 255u);
        EXPECT_EQ(joy->color()->foregroundGreenValue(), 128u);
        EXPECT_EQ(joy->color()->foregroundBlueValue(), 0u);
        // Group names meet without regard to case; escapes in cells stay as they were written.
        EXPECT_EQ(groupsOf(joy), (QStringList { u"Feelings"_s, u"positive"_s }));
        // FEELINGS joins the group made for the row before, which keeps its first spelling.
        EXPECT_EQ(groupsOf(code(u"Anger"_s)), QStringList { u"Feelings"_s });
        // Still one comment after the second pass, since a kept code takes nothing more from its
        // row.
        ASSERT_EQ(joy->comments().size(), 1);
        EXPECT_EQ(joy->comments().first()->plainText(), u"A &lt; B"_s);
        EXPECT_TRUE(code(u"Anger"_s)->comments().isEmpty());
        if (ignoreHeader) {
            EXPECT_TRUE(result->isSuccess());
        } else {
            // The second run meets the codes of the first and keeps them.
            ASSERT_TRUE(result->isMixed());
            EXPECT_EQ(result->error().code(), 261);
            // Rows are counted from 1 with the header among them, so "Joy & fun" is row 2. The
            // header's own row made a new code and has no line in the report.
            EXPECT_EQ(reportLines(result),
                      (QStringList { u"0 Row 2: code \"Joy & fun\" exists, kept"_s,
                                     u"0 Row 3: code \"Anger\" exists, kept"_s }));
        }
    }
}

TEST_F(CodelistImport, UpdatesOrKeepsExistingCodes)
{
    const QByteArray csv = "Name\nJoy,#00FF00,New group,Fresh comment\n";
    for (const bool overwrite : { false, true }) {
        SCOPED_TRACE(overwrite ? "update" : "keep");
        setOptions(true, overwrite);
        // The code starts each pass without colour, group or comment, so whatever it has
        // afterwards came from the import.
        VKTTag *joy = addCode(u"Joy"_s);
        const VKTActionResultPtr result = importCSV(csv);
        // Completed covers a mixed result too, which is what keeping an existing code leads to.
        ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
        // Neither option may add a second code of the same name.
        EXPECT_EQ(codeNames().count(u"Joy"_s), 1);
        EXPECT_EQ(joy->color() != nullptr, overwrite);
        EXPECT_EQ(groupsOf(joy).size(), overwrite ? 1 : 0);
        EXPECT_EQ(joy->comments().size(), overwrite ? 1 : 0);
        // Removed again, so that the next pass also starts with a single "Joy".
        stores.project()->deleteObject(joy);
        stores.project()->save();
    }
}

TEST_F(CodelistImport, ReadsTheConvertersXMLAsWritten)
{
    // With the header not ignored, the first code element is imported like the others and counts
    // as row 1.
    setOptions(false, false);
    const QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><codes>"
          "<code><name>Plain</name><color>#FF8000</color></code>"
          "<code><name>Trailing</name><color>#FF8000\n</color></code>"
          "<code><color>#00FF00</color><group>Early</group><comment>early</comment>"
          "<name>Late</name></code>"
          "<code><name>Twice</name><comment>first</comment><comment>second</comment></code>"
          "<code><name>  </name></code>"
          "<code><name>Grouped</name><group>Taken</group><group> </group></code>"
          "</codes>";
    // A code group named like a group of another kind is taken (only the name is in use).
    auto *documents = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    documents->setName(u"Taken"_s);
    documents->setItemEntityTypeValue(3);
    documents->setProject(project);
    stores.project()->save();
    const VKTActionResultPtr result = importXML(xml);
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    ASSERT_TRUE(code(u"Plain"_s)->color());
    EXPECT_EQ(code(u"Plain"_s)->color()->foregroundGreenValue(), 128u);
    // Eight characters are read from their first six, which are no colour.
    EXPECT_FALSE(code(u"Trailing"_s)->color());
    // Colour, group and comment of this code stand before its name and are dropped; the code
    // itself is still created once the name is read.
    EXPECT_FALSE(code(u"Late"_s)->color());
    EXPECT_TRUE(groupsOf(code(u"Late"_s)).isEmpty());
    EXPECT_TRUE(code(u"Late"_s)->comments().isEmpty());
    // Of two comments in one element the first is taken and the second adds nothing.
    ASSERT_EQ(code(u"Twice"_s)->comments().size(), 1);
    EXPECT_EQ(code(u"Twice"_s)->comments().first()->plainText(), u"first"_s);
    // The blank second group is skipped without costing the code its first group or its place in
    // the project.
    EXPECT_EQ(groupsOf(code(u"Grouped"_s)), QStringList { u"Taken"_s });
    const QStringList lines = reportLines(result);
    EXPECT_TRUE(lines.contains(u"2 Row 5: no code name"_s)) << lines.join(u'|').toStdString();
    // Checked before the last line is taken, because asking an empty list for its last element is
    // not allowed. The two lines are the nameless fifth element and the blank group of the sixth.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.last(), u"2 Row 6: group \" \" skipped: "_s + nameRuleComplaint(u" "_s));
}

TEST_F(CodelistImport, AnEmptyListSucceedsWithNothing)
{
    const VKTActionResultPtr result = importXML("<codes></codes>");
    EXPECT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_TRUE(project->tags().isEmpty());
}

// Each case has to end with the same project, library files and converter folders as before,
// whether it was cancelled or failed.
TEST_F(CodelistImport, FailedAndCancelledRunsLeaveEverythingAsItWas)
{
    setOptions(false, false);
    QByteArray csv;
    // Six rows, more than the three codes at which the cancel sets in, so the run stops with part
    // of its work done.
    for (int row = 1; row <= 6; ++row)
        csv += QByteArray("Code ") + QByteArray::number(row) + ",,,Comment "
            + QByteArray::number(row) + "\n";
    // Both lists are taken before any run. Comparing with them, not with an empty list, lets
    // converter folders that were already in the temporary folder stay out of the result.
    const QStringList filesBefore = libraryFiles();
    const QStringList tempBefore
        = QDir(QDir::tempPath()).entryList({ u"VKTConverter*"_s }, QDir::Dirs);
    struct Case
    {
        const char *name;
        std::function<VKTActionResultPtr()> importing;
        bool cancelled;
    };
    const Case cases[] = {
        { "cancelled after the third record",
          [&] {
              return importCSV(csv, [&] {
                  // Counts the codes inserted but not yet saved in the import's child context. The
                  // cast picks them out, as other kinds of objects are inserted beside them.
                  qsizetype made = 0;
                  for (Platform::ManagedObject *object : childProject->insertedObjects())
                      made += dynamic_cast<VKTTag *>(object) ? 1 : 0;
                  return made >= 3;
              });
          },
          true },
        { "a list that is not well-formed",
          [&] {
              // Code A is complete before the broken end tag of B, and it must not remain in the
              // project either.
              return importXML("<codes><code><name>A</name><comment>kept?</comment></code>"
                               "<code><name>B</name></cod></codes>");
          },
          false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const VKTActionResultPtr result = row.importing();
        if (row.cancelled) {
            EXPECT_TRUE(result->isCancelled()) << result->error().debugDescription().toStdString();
        } else {
            ASSERT_TRUE(result->isFailure());
            // A list that cannot be parsed gives 262, unlike the 261 of a conversion that fails.
            EXPECT_EQ(result->error().code(), 262);
            EXPECT_EQ(result->error().localizedDescription(),
                      u"Failed to import codebook. Import was cancelled and project remains "
                      "unchanged."_s);
        }
        EXPECT_TRUE(project->tags().isEmpty());
        EXPECT_TRUE(project->entityGroups().isEmpty());
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({ u"VKTConverter*"_s }, QDir::Dirs), tempBefore);
    }
}

TEST_F(CodelistImport, CellTextsComeBackAsWritten)
{
    // Random names of the five XML characters and letters, through the converter and the reader.
    setOptions(false, false);
    // The fixed seed yields the same names on every run, so a failure can be repeated.
    QRandomGenerator random(88);
    const QString alphabet = u"&<>'\"ab "_s;
    QStringList names;
    QByteArray csv;
    for (int row = 0; row < 40; ++row) {
        // The leading letter keeps a name from being empty or starting with a blank, so trimming
        // can only shorten its end.
        QString name = u"n"_s;
        // The bound is exclusive: 1 to 12 characters follow the first one.
        const int length = 1 + random.bounded(12);
        for (int i = 0; i < length; ++i)
            name.append(alphabet.at(random.bounded(alphabet.size())));
        name = name.trimmed();
        // A repeated name would meet its own code as an existing one and give a single code, so it
        // is left out and fewer than 40 rows may result.
        if (names.contains(name))
            continue;
        names.append(name);
        QString cell = name;
        // CSV writes a quote inside a quoted cell as two, so n"a goes into the file as "n""a".
        cell.replace(u"\""_s, u"\"\""_s);
        csv += (u"\""_s + cell + u"\"\n"_s).toUtf8();
    }
    const VKTActionResultPtr result = importCSV(csv);
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    names.sort();
    EXPECT_EQ(codeNames(), names);
}

} // namespace
