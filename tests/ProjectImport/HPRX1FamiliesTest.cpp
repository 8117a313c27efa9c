// The families of version 1 files over a real library: comments named by codes, groups,
// relations, links and networks; memos whose text is a data source; the relations' lines;
// queries nested in their smart codes and groups, with codes named before they are read.

#include "ImportFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

QByteArray familiesDocument(const QString &body)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"1.0\" "
            u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"1.7.0\">\n"
            u"<dovaZode name=\"Families\" guid=\"9E0F1A2B-5C6D-4E7F-8091-AABBCCDDEEFF\">\n"
            u"<dataSources>\n"
            u"<dataSource id=\"ds_m\" loc=\"m1\" mime=\"text/qhtml\"/>\n"
            u"<dataSource id=\"ds_c\" loc=\"c1\" mime=\"text/qhtml\"/>\n"
            u"</dataSources>\n%1</dovaZode>\n</ziziziRU>\n"_s.arg(body))
        .toUtf8();
}

class HPRX1Families : public ImportProject
{
protected:
    QString familiesContainer(const QByteArray &xml)
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        zip.add(u"documents/m1/content"_s, "<html><body><p>Memo words</p></body></html>");
        zip.add(u"documents/c1/content"_s, "<html><body><p>A note</p></body></html>");
        return writeZip(u"Families.vrqpac"_s, zip);
    }
};

const QString familiesBody
    = u"<tags>\n"
      u"<tag id=\"t_1\" name=\"Plain\" comment=\"ds_c\"/>\n"
      u"<smartTag id=\"st_2\" name=\"Either\"><queryTerm><qtOr>"
      u"<qtAtomic objId=\"t_1\"/><qtAtomic objId=\"t_9\"/></qtOr></queryTerm></smartTag>\n"
      u"<tag id=\"t_9\" name=\"Later\"/>\n"
      u"</tags>\n<memos><memo id=\"me_3\" loc=\"ds_m\" comment=\"ds_c\"/></memos>\n"
      u"<groups>\n"
      u"<tagGroup id=\"tg_1\" name=\"Both\" comment=\"ds_c\"><item id=\"t_1\"/>"
      u"<item id=\"t_9\"/></tagGroup>\n"
      u"<smartTagGroup id=\"stg_2\" name=\"Smart group\"><queryTerm>"
      u"<qtAtomic objId=\"tg_1\"/></queryTerm></smartTagGroup>\n"
      u"</groups>\n"
      u"<relations>\n"
      u"<tagTagRel id=\"ttr_1\" name=\"dotted\" dashType=\"dotted\" comment=\"ds_c\"/>\n"
      u"<tagTagRel id=\"ttr_2\" name=\"solid\" dashType=\"solid\" layoutDirection=\"downToUp\"/>\n"
      u"<tagTagRel id=\"ttr_3\" name=\"fixed\" symmetric=\"TRUE\" transitive=\"true\" "
      u"guid=\"90F7C728-6FC5-421F-A471-A6A8820FFFFC\"/>\n"
      u"<tagTagRel id=\"ttr_4\" name=\"other\" symmetric=\"true\" transitive=\"true\" "
      u"guid=\"1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D\"/>\n"
      u"<tagTagRel id=\"ttr_5\" name=\"one flag\" symmetric=\"true\"/>\n"
      u"</relations>\n"
      u"<links><tagTagLink source=\"t_1\" target=\"t_9\" rel=\"ttr_1\" comment=\"ds_c\"/>"
      u"</links>\n"
      u"<networkView id=\"nw_1\" name=\"Map\" comment=\"ds_c\"/>\n"_s;

TEST_F(HPRX1Families, CodesMemosGroupsLinksAndQueriesComeOver)
{
    const auto result = import(familiesContainer(familiesDocument(familiesBody)));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const auto context = openImported();
    context->performAndWait([&] {
        const auto named = [&](const QString &entity, const QString &name) {
            return Store::findFirstByAttribute(*context, entity, u"name"_s, name);
        };
        const auto commentsOf = [](Platform::ManagedObject *object) {
            QStringList texts;
            if (object)
                for (Platform::ManagedObject *comment : object->toMany(u"comments"_s))
                    texts.append(static_cast<VKTComment *>(comment)->plainText());
            return texts;
        };
        const QStringList note { u"A note"_s };
        EXPECT_EQ(commentsOf(named(u"Tag"_s, u"Plain"_s)), note);
        EXPECT_EQ(commentsOf(named(u"EntityGroup"_s, u"Both"_s)), note);
        EXPECT_EQ(commentsOf(named(u"Relation"_s, u"dotted"_s)), note);
        EXPECT_EQ(commentsOf(named(u"Network"_s, u"Map"_s)), note);
        const QList<Platform::ManagedObject *> links = Store::findAll(*context, u"TagTagLink"_s);
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(commentsOf(links.front()), note);

        // The memo's text is its data source; an unnamed memo is named by its ID.
        auto *memo = static_cast<VKTMemo *>(named(u"Memo"_s, u"Memo 3"_s));
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->plainText(), u"Memo words"_s);
        EXPECT_EQ(memo->contentHandleUUIDData().size(), 16);
        EXPECT_EQ(commentsOf(memo), note);

        // Any dash but "solid" is dashed; a direction not named is 1.
        auto *dotted = static_cast<VKTRelation *>(named(u"Relation"_s, u"dotted"_s));
        auto *solid = static_cast<VKTRelation *>(named(u"Relation"_s, u"solid"_s));
        ASSERT_TRUE(dotted && solid);
        EXPECT_EQ(dotted->lineStyleValue(), 1);
        EXPECT_EQ(dotted->layoutDirectionValue(), 1);
        EXPECT_EQ(solid->lineStyleValue(), 0);
        EXPECT_EQ(solid->layoutDirectionValue(), 4);
        // Both flags: the fixed relation's properties, neither for another UUID; one flag stays.
        const struct
        {
            QString name;
            bool symmetric;
            bool transitive;
        } flags[] = { { u"fixed"_s, true, false },
                      { u"other"_s, false, false },
                      { u"one flag"_s, true, false } };
        for (const auto &f : flags) {
            auto *relation = static_cast<VKTRelation *>(named(u"Relation"_s, f.name));
            ASSERT_TRUE(relation) << f.name.toStdString();
            EXPECT_EQ(relation->symmetricValue(), f.symmetric) << f.name.toStdString();
            EXPECT_EQ(relation->transitiveValue(), f.transitive) << f.name.toStdString();
        }

        // The smart code's query names a code read after it.
        auto *either = static_cast<VKTTag *>(named(u"Tag"_s, u"Either"_s));
        ASSERT_TRUE(either && either->queryTerm());
        VKTQueryTerm *top = either->queryTerm();
        EXPECT_EQ(top->operationValue(), quint64(VKTQueryOperationUnion));
        QStringList represented;
        for (VKTQueryTerm *term : top->subTerms()) {
            EXPECT_EQ(term->operationValue(), quint64(VKTQueryOperationTag));
            if (term->representedTag())
                represented.append(term->representedTag()->name());
        }
        represented.sort();
        EXPECT_EQ(represented, (QStringList { u"Later"_s, u"Plain"_s }));
        auto *smartGroup = static_cast<VKTEntityGroup *>(named(u"EntityGroup"_s, u"Smart group"_s));
        ASSERT_TRUE(smartGroup && smartGroup->queryTerm());
        EXPECT_EQ(smartGroup->queryTerm()->operationValue(), quint64(VKTQueryOperationGroup));
        ASSERT_TRUE(smartGroup->queryTerm()->representedGroup());
        EXPECT_EQ(smartGroup->queryTerm()->representedGroup()->name(), u"Both"_s);
    });
}

TEST_F(HPRX1Families, MemosAndQueriesThatCannotBeMadeFailTheImport)
{
    const struct
    {
        const char *label;
        QString body;
        QString description;
    } cases[] = {
        { "a memo of no data source", u"<memo id=\"me_1\" loc=\"ds_9\"/>"_s,
          u"Missing plain text string"_s },
        { "an identity term without its object",
          u"<tag id=\"t_1\" name=\"A\"/><smartTag id=\"st_2\"><queryTerm><qtAtomic/>"
          u"</queryTerm></smartTag>"_s,
          u"Could not reconcile QueryTerm Entity."_s },
        { "an identity term of a code the file lacks",
          u"<smartTag id=\"st_2\"><queryTerm><qtAtomic objId=\"t_7\"/></queryTerm></smartTag>"
          u"<groups/>"_s,
          u"Could not restore smart entity.\n\nError code: 134"_s },
    };
    for (const auto &c : cases) {
        const auto result = import(familiesContainer(familiesDocument(c.body)));
        ASSERT_TRUE(result->isFailure()) << c.label;
        EXPECT_EQ(result->error().code(), 134) << c.label;
        EXPECT_EQ(result->error().localizedDescription(), c.description) << c.label;
        expectLibraryUnchanged(c.label);
    }
}

} // namespace
