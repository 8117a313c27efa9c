// The search fields' suggestions over a project store: which headers each kind offers for a
// text, numbers and dates recognised only as the whole text (a digit run beyond 64 bits is no
// number), the fetched entities' order and cut, prefix-only users, and smart codes and groups
// never offered.

#include "Navigators/VKTQuerySuggestions.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/TavrelTest.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class QuerySuggestions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setName(u"Study"_s);
        for (const QString &name : { u"Emotion"_s, u"emotional support"_s, u"Remote"_s })
            code(name);
        // A smart code: never offered.
        code(u"Emotion (smart)"_s)
            ->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(stores.project()));
        for (const QString &name :
             { u"Sub Theme 1"_s, u"Sub Theme 2"_s, u"Sub Theme 3"_s, u"Sub Theme 4"_s,
               u"Sub Theme 5"_s, u"theme lower"_s, u"Theme 10"_s, u"Theme 9"_s })
            group(name, 3);
        group(u"Theme smart"_s, 3)
            ->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(stores.project()));
        group(u"Theme of codes"_s, 8);
        for (const QString &name : { u"Anna"_s, u"Bert"_s }) {
            auto *user = VKTUser::insertInManagedObjectContext(stores.project());
            user->setName(name);
        }
        auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
        relation->setName(u"is cause of"_s);
        relation->setRelationTypeValue(1);
        stores.project()->processPendingChanges();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setProject(project);
        return tag;
    }
    VKTEntityGroup *group(const QString &name, quint64 itemType)
    {
        auto *made = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        made->setName(name);
        made->setItemEntityTypeValue(itemType);
        made->setProject(project);
        return made;
    }
    QList<VKTQuerySuggestionRow> rows(const VKTResultType &type, const QString &text) const
    {
        return VKTQuerySuggestions::suggestions(type, text, stores.project());
    }
    static QStringList headers(const QList<VKTQuerySuggestionRow> &rows)
    {
        QStringList found;
        for (const VKTQuerySuggestionRow &row : rows)
            if (row.isGroup)
                found.append(row.title);
        return found;
    }
    // The item titles under \a header.
    static QStringList items(const QList<VKTQuerySuggestionRow> &rows, const QString &header)
    {
        QStringList found;
        bool inside = false;
        for (const VKTQuerySuggestionRow &row : rows) {
            if (row.isGroup)
                inside = row.title == header;
            else if (inside)
                found.append(row.title);
        }
        return found;
    }

    ModelKitTest::ModelStores stores;
    VKTProject *project = nullptr;
};

} // namespace

TEST_F(QuerySuggestions, EachKindOffersTheHeadersItsTextCallsFor)
{
    struct Case
    {
        VKTResultType type;
        QString text;
        QStringList headers;
    };
    const VKTResultType documents = VKTResultTypeWithEntityType(3);
    const Case cases[] = {
        { documents, u"12"_s, { u"Number"_s, u"Name"_s, u"Comment"_s, u"Text content"_s } },
        { documents, u"12a"_s, { u"Name"_s, u"Comment"_s, u"Text content"_s } },
        // Beyond a signed 64-bit value: no number to test for.
        { documents,
          u"123456789012345678901234567890"_s,
          { u"Name"_s, u"Comment"_s, u"Text content"_s } },
        { documents,
          u"2024-03-05"_s,
          { u"Name"_s, u"Comment"_s, u"Text content"_s, u"Creation Date"_s,
            u"Modification Date"_s } },
        { documents,
          u"3/5/2024"_s,
          { u"Name"_s, u"Comment"_s, u"Text content"_s, u"Creation Date"_s,
            u"Modification Date"_s } },
        // Dates only in part, or days their months lack.
        { documents, u"2024-03-05 notes"_s, { u"Name"_s, u"Comment"_s, u"Text content"_s } },
        { documents, u"2024-02-30"_s, { u"Name"_s, u"Comment"_s, u"Text content"_s } },
        { documents, u"12.13.2024"_s, { u"Name"_s, u"Comment"_s, u"Text content"_s } },
        { documents, u"Theme"_s, { u"Name"_s, u"Comment"_s, u"Text content"_s, u"Is in group"_s } },
        { VKTResultTypeWithEntityType(6),
          u"emo"_s,
          { u"Name"_s, u"Comment"_s, u"Text content"_s, u"Is coded with"_s } },
        { VKTResultTypeWithEntityType(8),
          u"an"_s,
          { u"Name"_s, u"Comment"_s, u"Creator"_s, u"Modifier"_s } },
        // Users by the beginning of their names only.
        { VKTResultTypeWithEntityType(8), u"nna"_s, { u"Name"_s, u"Comment"_s } },
        // Links: no name; codes as source and target of code-code links, relations of theirs.
        { VKTResultTypeWithLinkType(1),
          u"emo"_s,
          { u"Comment"_s, u"Has source"_s, u"Has target"_s } },
        { VKTResultTypeWithLinkType(1), u"cause"_s, { u"Comment"_s, u"Has relation"_s } },
        { VKTResultTypeWithLinkType(2), u"emo"_s, { u"Comment"_s } },
        { { 11, 8, 0, 0 }, u"emo"_s, { u"Name"_s, u"Comment"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(headers(rows(c.type, c.text)), c.headers);
    }
    EXPECT_TRUE(rows(documents, QString()).isEmpty());
}

TEST_F(QuerySuggestions, ItemsStandForTheirTermsOfTheWindowsResultType)
{
    const VKTResultType documents = VKTResultTypeWithEntityType(3);
    const QList<VKTQuerySuggestionRow> number = rows(documents, u"12"_s);
    ASSERT_EQ(items(number, u"Number"_s), QStringList { u"Is 12"_s });
    const VKTQuerySuggestionRow &is12 = number.at(1);
    EXPECT_EQ(is12.term->operation(), 2u);
    EXPECT_EQ(is12.term->comparator(), 4u);
    EXPECT_EQ(is12.term->number(), 12);
    EXPECT_EQ(items(number, u"Name"_s), (QStringList { u"Begins with 12"_s, u"Contains 12"_s }));
    for (const VKTQuerySuggestionRow &row : number)
        if (!row.isGroup)
            EXPECT_TRUE(VKTResultTypeEquals(row.term->resultType(), documents));

    // A date is matched as the day it names, shown in the short format.
    const QList<VKTQuerySuggestionRow> dated = rows(documents, u"2024-03-05"_s);
    EXPECT_EQ(items(dated, u"Creation Date"_s), QStringList { u"Matches 3/5/24"_s });
    const VKTQuerySuggestionRow &created = dated.at(dated.size() - 3);
    EXPECT_EQ(created.term->operation(), 7u);
    EXPECT_EQ(created.term->date()->date(), QDate(2024, 3, 5));

    // Entity items test the identity of the entity, of its own kind.
    const QList<VKTQuerySuggestionRow> coded = rows(VKTResultTypeWithEntityType(6), u"emo"_s);
    const auto found = std::find_if(coded.cbegin(), coded.cend(), [](const auto &row) {
        return !row.isGroup && row.title == u"Emotion"_s;
    });
    ASSERT_NE(found, coded.cend());
    const VKTQuerySuggestionRow &emotion = *found;
    ASSERT_EQ(emotion.term->operation(), 13u);
    ASSERT_EQ(emotion.term->subTerms().size(), 1);
    EXPECT_EQ(emotion.term->subTerms().first()->operation(), 1u);
    EXPECT_EQ(emotion.term->subTerms().first()->resultType().entityType, 8u);
    EXPECT_NE(emotion.code, nullptr);

    // The text's own term: the name contains it; for links the comment.
    EXPECT_EQ(VKTQuerySuggestions::defaultQueryTerm(documents, u"x"_s)->operation(), 3u);
    EXPECT_EQ(
        VKTQuerySuggestions::defaultQueryTerm(VKTResultTypeWithLinkType(1), u"x"_s)->operation(),
        4u);
    EXPECT_EQ(VKTQuerySuggestions::defaultQueryTerm(documents, QString()), nullptr);
}

TEST_F(QuerySuggestions, EntitiesBeginningWithTheTextComeFirstAndSixAtMost)
{
    // Eight document groups contain "Theme": the two that begin with it as typed come first,
    // in the localized order (9 before 10); the smart group and the code group never.
    EXPECT_EQ(items(rows(VKTResultTypeWithEntityType(3), u"Theme"_s), u"Is in group"_s),
              (QStringList { u"Theme 9"_s, u"Theme 10"_s, u"Sub Theme 1"_s, u"Sub Theme 2"_s,
                             u"Sub Theme 3"_s, u"Sub Theme 4"_s }));
    // Codes by any part of the name, ignoring case, the exact beginning first; the smart code
    // never.
    EXPECT_EQ(items(rows(VKTResultTypeWithEntityType(6), u"emo"_s), u"Is coded with"_s),
              (QStringList { u"emotional support"_s, u"Emotion"_s, u"Remote"_s }));
    EXPECT_EQ(items(rows(VKTResultTypeWithEntityType(8), u"an"_s), u"Creator"_s),
              QStringList { u"Is Anna"_s });
}
