// The document-groups import through the real converter: the membership replaced by the list,
// groups found without regard to case or made, never deleted; the report of names without a
// document and documents without a row; a found name listed twice and a cancel while reading,
// which leave every earlier membership as it was.

#include "DataImport/VKTImportDocumentGroupsAction.h"

#include "ImportRunFixture.h"

#include "ModelKit/Model/VKTEntityGroup.h"

using namespace Qt::StringLiterals;

namespace {

// Starts each test from a saved project of three documents and two overlapping-free groups, then
// feeds a small CSV list through the import action and compares group names before and after.
// SetUp builds that state with group(), import() writes the list to a file and runs the action on
// it, and groupsOf(), groupNames() and reportLines() turn the outcome into string lists. The tests
// share the starting state, so the expected lists in expectEarlierMemberships() must change along
// with SetUp.
class DocumentGroupsImport : public DataImportTest::ImportRun
{
protected:
    void SetUp() override
    {
        DataImportTest::ImportRun::SetUp();
        const QString html = u"<html><body id=\"0\"><p id=\"1\">x</p></body></html>"_s;
        // Creation order matters: the tests' lists address these three as "Interview 1",
        // "Interview 2" and "Interview 3". The page text is the same for all, so only the name
        // tells them apart.
        first = textDocument(html);
        second = textDocument(html);
        unlisted = textDocument(html);
        north = group(u"North"_s, { second });
        old = group(u"Old"_s, { first, unlisted });
        stores.project()->save();
    }
    VKTEntityGroup *group(const QString &name, const QList<VKTDocument *> &members)
    {
        auto *made = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        made->setName(name);
        // Must be set for the import to find the group as one of documents; the survey tests use
        // the value 8 for groups of another kind.
        made->setItemEntityTypeValue(3);
        made->setProject(project);
        for (VKTDocument *document : members)
            made->includedDocumentsSet().add(document);
        return made;
    }
    VKTActionResultPtr import(const QByteArray &csv, std::function<bool()> cancelWhen = {})
    {
        auto action = std::make_shared<VKTImportDocumentGroupsAction>(
            project, QUrl::fromLocalFile(writeFile(u"groups.csv"_s, csv)));
        // Has to match the lists in the tests, which put one document name in the first column and
        // any number of groups after it.
        action->setSeparator(';');
        return run(action, std::move(cancelWhen));
    }
    QStringList groupsOf(VKTDocument *document) const
    {
        QStringList names;
        for (VKTEntityGroup *group : document->entityGroupsIncludedIn())
            names.append(group->name());
        // Sorted so that a comparison does not depend on the order of the relationship; expected
        // lists must be written in sorted order too.
        names.sort();
        return names;
    }
    QStringList groupNames() const
    {
        QStringList names;
        for (VKTEntityGroup *group : project->entityGroups())
            names.append(group->name());
        names.sort();
        return names;
    }
    static QStringList reportLines(const VKTActionResultPtr &result)
    {
        // Left unsorted, unlike the group names, so the order of the report is tested as well:
        // unmatched rows in list order, then documents that no row names.
        QStringList lines;
        for (const VKTConversionResult &row : VKTConversionResult::summaryOfError(result->error()))
            lines.append(u"%1 %2: %3"_s.arg(row.status).arg(row.title, row.userFacingDescription));
        return lines;
    }
    // What the memberships were before every run.
    void expectEarlierMemberships()
    {
        EXPECT_EQ(groupsOf(first), QStringList { u"Old"_s });
        EXPECT_EQ(groupsOf(second), QStringList { u"North"_s });
        EXPECT_EQ(groupsOf(unlisted), QStringList { u"Old"_s });
        EXPECT_EQ(groupNames(), (QStringList { u"North"_s, u"Old"_s }));
    }
    VKTDocument *first = nullptr;
    VKTDocument *second = nullptr;
    VKTDocument *unlisted = nullptr;
    VKTEntityGroup *north = nullptr;
    VKTEntityGroup *old = nullptr;
};

TEST_F(DocumentGroupsImport, ReplacesTheMembershipAndReportsWhatDoesNotMatch)
{
    // Interview 1 goes from Old to the existing North, matched from "north", and to a new Women;
    // Interview 2 leaves North for a new South. Lost and X stand only in rows without a document,
    // so neither group is made.
    const VKTActionResultPtr result = import("Document;Group\n"
                                             "Interview 1;north;Women\n"
                                             "Interview 2;South\n"
                                             "interview 3;Lost\n"
                                             "Ghost;X\n");
    ASSERT_TRUE(result->isMixed()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(result->error().code(), 262);
    EXPECT_EQ(lastUndoName, u"Import Document Groups"_s);
    EXPECT_EQ(groupsOf(first), (QStringList { u"North"_s, u"Women"_s }));
    EXPECT_EQ(groupsOf(second), QStringList { u"South"_s });
    EXPECT_TRUE(groupsOf(unlisted).isEmpty());
    // Groups are never deleted; an emptied one stays.
    EXPECT_EQ(groupNames(), (QStringList { u"North"_s, u"Old"_s, u"South"_s, u"Women"_s }));
    // Emptied in two ways: Interview 1 is listed without Old, and Interview 3 is not listed at
    // all.
    EXPECT_TRUE(old->includedDocuments().isEmpty());
    // Names are matched exactly: "interview 3" is no document of the project.
    EXPECT_EQ(reportLines(result),
              (QStringList { u"2 interview 3: Document was not found in project."_s,
                             u"2 Ghost: Document was not found in project."_s,
                             u"2 Interview 3: Document was not mapped."_s }));
}

TEST_F(DocumentGroupsImport, AListNamingEveryDocumentOnceSucceedsWithoutReport)
{
    // A and B each occur in two rows but become one group apiece, since a group made for an
    // earlier row is used again.
    const VKTActionResultPtr result
        = import("Document;Group\nInterview 1;A\nInterview 2;A;B\nInterview 3;B\n");
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(groupsOf(second), (QStringList { u"A"_s, u"B"_s }));
    EXPECT_EQ(groupsOf(unlisted), QStringList { u"B"_s });
}

TEST_F(DocumentGroupsImport, FailuresKeepTheEarlierMemberships)
{
    struct Case
    {
        const char *name;
        QByteArray csv;
        bool cancel;
        qint64 code;
        QString description;
    };
    // Code 262 also belongs to the mixed result of the first test, so the description is compared
    // too.
    const Case cases[] = {
        { "a found name listed twice",
          "Document;Group\nInterview 1;A\nGhost;B\nGhost;C\nInterview 1;D\n", false, 275,
          u"Could not import document groups. Please ensure that document names are unique in "
          "the spreadsheet."_s },
        { "cancelled while the list is read", "Document;Group\nInterview 1;A\nInterview 2;B\n",
          true, 262,
          u"Failed to import document groups. Import was cancelled and project remains "
          "unchanged."_s },
    };
    // Both cases run on the same project, so anything the first left behind would also show in the
    // second.
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Cancels only once a new group is pending in the child project, so the run stops with
        // changes already begun rather than before any work. The null check comes first because
        // the predicate may be asked before there is a child project.
        const VKTActionResultPtr result = import(row.csv, [&] {
            if (!row.cancel || !childProject)
                return false;
            for (Platform::ManagedObject *object : childProject->insertedObjects())
                if (dynamic_cast<VKTEntityGroup *>(object))
                    return true;
            return false;
        });
        // A cancelled run counts as a failure with an error here, whereas the survey import
        // reports isCancelled().
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), row.code);
        EXPECT_EQ(result->error().localizedDescription(), row.description);
        expectEarlierMemberships();
    }
}

} // namespace
