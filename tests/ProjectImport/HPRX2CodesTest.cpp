// The codes, memos, groups, relations, links, networks and queries of version 2 files, from
// hand-written containers over a real library.

#include "ImportFixture.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QHash>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

const QByteArray codesHTML = "<!DOCTYPE html><html><head></head><body><p id=\"1\">Hello world</p>"
                             "</body></html>";

// A 2.2 file (user usr_1, the project, one text document doc_1 with the quotations q_1_1 and
// q_1_2) with \a sections after the documents; \a root adds attributes to the root.
QByteArray codesDocument(const QString &sections, const QString &root = {})
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
            u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\"%4>\n<users>\n"
            u"<user id=\"usr_1\" name=\"Ann\"/>\n</users>\n"
            u"<dovaZode name=\"Study\" guid=\"%1\" pass=\"%2\"/>\n"
            u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"qhtml2\"/>"
            u"<content id=\"cnt_m1\" loc=\"m1\" type=\"qhtml2\"/></contents>\n"
            u"<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"html\"/></media>\n"
            u"<documents><document id=\"doc_1\" name=\"Text\" medium=\"med_1\" number=\"1\">"
            u"<layer number=\"1\">"
            u"<quotation id=\"q_1_1\" name=\"one\" number=\"1\"><segmentedTextLoc sSegment=\"1\" "
            u"eSegment=\"1\" eOffset=\"5\"/></quotation>"
            u"<quotation id=\"q_1_2\" name=\"two\" number=\"2\"><segmentedTextLoc sSegment=\"1\" "
            u"sOffset=\"6\" eSegment=\"1\" eOffset=\"11\"/></quotation>"
            u"</layer></document></documents>\n%3</ziziziRU>\n"_s.arg(
                templateProjectUUID.toString(QUuid::WithoutBraces).toUpper(), emptyPasswordText(),
                sections, root))
        .toUtf8();
}

class HPRX2Codes : public ImportProject
{
protected:
    VKTActionResultPtr importSections(const QString &sections, const QString &root = {})
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, codesDocument(sections, root));
        zip.add(u"contents/c1/content"_s, codesHTML);
        zip.add(u"contents/m1/content"_s, "<html><body><p>Memo text</p></body></html>");
        zip.add(u"contents/k1/content"_s, "<html><body><p>A note</p></body></html>");
        return import(writeZip(u"Codes.vrqproj"_s, zip));
    }
    template<class T>
    QHash<QString, T *> byName(Platform::ManagedObjectContext &context, const QString &entity)
    {
        QHash<QString, T *> objects;
        for (Platform::ManagedObject *object : Store::findAll(context, entity))
            objects.insert(static_cast<T *>(object)->name(), static_cast<T *>(object));
        return objects;
    }
    bool warned(const QString &start) const
    {
        for (const QString &line : lastAction->warnings())
            if (line.startsWith(start))
                return true;
        return false;
    }
};

std::string codesFailure(const VKTActionResult &result)
{
    QString text = result.error().debugDescription();
    for (const Platform::Error &detail : result.error().detailedErrors())
        text += u"\n  "_s + detail.debugDescription();
    return text.toStdString();
}

// --- Codes, memos, groups ---

TEST_F(HPRX2Codes, CodesMemosAndGroupsAreNamedNumberedAndFilled)
{
    const QString sections
        = u"<codes>"
          u"<tag id=\"t_1\" name=\"A\"/><tag id=\"t_2\" name=\"A\"/><tag id=\"t_3\" name=\"A "
          u"(2)\"/>"
          u"<tag id=\"t_7\" name=\"  \"/><tag id=\"t_x\"/><tag id=\"t_8\" name=\"a\"/>"
          u"</codes>\n<memoTypes><memoType id=\"mt_1\" name=\"Theory\"/></memoTypes>\n"
          u"<memos><memo id=\"me_1\" name=\"First\" type=\"mt_1\" content=\"cnt_m1\"/>"
          u"<memo id=\"me_3\" content=\"cnt_m1\" type=\"mt_9\"/></memos>\n"
          u"<networkViews><networkView id=\"nw_1\" name=\"Net\"/></networkViews>\n"
          u"<groups><tagGroup id=\"tg_1\" name=\"Codes\"><item id=\"t_1\"/><item id=\"t_1\"/>"
          u"<item id=\"t_99\"/></tagGroup>"
          u"<memoGroup id=\"mg_2\"><item id=\"me_1\"/></memoGroup>"
          u"<documentGroup id=\"dg_1\" name=\"Docs\"><item id=\"doc_1\"/></documentGroup>"
          u"<networkGroup id=\"ng_2\"><item id=\"nw_1\"/></networkGroup></groups>\n"
          u"<item id=\"t_2\"/>\n"_s;
    const auto result = importSections(sections);
    ASSERT_TRUE(result->isSuccess()) << codesFailure(*result);
    const auto context = openImported();
    context->performAndWait([&] {
        const auto tags = byName<VKTTag>(*context, u"Tag"_s);
        EXPECT_EQ(QSet<QString>(tags.keyBegin(), tags.keyEnd()),
                  (QSet<QString> { u"A"_s, u"A (2)"_s, u"A (2) (2)"_s, u"Code 7"_s, u"Code 0"_s,
                                   u"a"_s }));
        const auto memos = byName<VKTMemo>(*context, u"Memo"_s);
        ASSERT_EQ(memos.size(), 2);
        EXPECT_EQ(memos.value(u"First"_s)->type(), u"Theory"_s);
        EXPECT_EQ(memos.value(u"First"_s)->plainText(), u"Memo text"_s);
        // Two memos of one content both get it; an unknown memo type leaves none.
        ASSERT_TRUE(memos.contains(u"Memo 3"_s));
        EXPECT_EQ(memos.value(u"Memo 3"_s)->plainText(), u"Memo text"_s);
        EXPECT_TRUE(memos.value(u"Memo 3"_s)->type().isEmpty());
        const auto groups = byName<VKTEntityGroup>(*context, u"EntityGroup"_s);
        ASSERT_EQ(groups.size(), 4) << QStringList(groups.keys()).join(u", ").toStdString();
        EXPECT_EQ(groups.value(u"Codes"_s)->includedTags().size(), 1);
        EXPECT_EQ(groups.value(u"Memo Group 2"_s)->includedMemos().size(), 1);
        EXPECT_EQ(groups.value(u"Docs"_s)->includedDocuments().size(), 1);
        EXPECT_EQ(groups.value(u"Network Group 2"_s)->includedNetworks().size(), 1);
        EXPECT_EQ(groups.value(u"Codes"_s)->itemEntityTypeValue(), 8u);
    });
}

// --- Relations and links ---

TEST_F(HPRX2Codes, RelationsTakeOverDefaultsAndLinksJoinWhatTheyName)
{
    const QString sections
        = u"<codes><tag id=\"t_1\" name=\"A\"/><tag id=\"t_2\" name=\"B\"/>"
          u"<tag id=\"t_3\" name=\"C\"/></codes>\n"
          u"<memos><memo id=\"me_1\" name=\"M\" content=\"cnt_m1\"/>"
          u"<memo id=\"me_2\" name=\"N\" content=\"cnt_m1\"/></memos>\n"
          u"<relations>"
          u"<tagTagRel id=\"ttr_1\" legacyID=\"PARTOF\" name=\"belongs to\" shortName=\"\" "
          u"symmetric=\"TRUE\" transitive=\"false\" dashType=\"dotted\" lineWidth=\"0\" "
          u"guid=\"66666666-6666-6666-6666-666666666666\"/>"
          u"<tagTagRel id=\"ttr_2\" name=\"new one\" layoutDirection=\"rightToLeft\" "
          u"dashType=\"dashed\" lineWidth=\"3\"/>"
          u"<quotQuotRel id=\"qqr_1\" name=\"explains\"/>"
          u"</relations>\n<links>"
          u"<tagTagLink source=\"t_1\" target=\"t_2\" rel=\"ttr_1\"/>"
          // The store holds one code-code link of a pair, in either direction, none to itself.
          u"<tagTagLink source=\"t_2\" target=\"t_1\" rel=\"ttr_9\"/>"
          u"<tagTagLink source=\"t_2\" target=\"t_2\"/>"
          u"<tagTagLink source=\"t_1\" target=\"t_1\"/>"
          // A relation read nowhere: the link is made without one.
          u"<tagTagLink source=\"t_1\" target=\"t_3\" rel=\"ttr_9\"/>"
          u"<quotQuotLink source=\"q_1_1\" target=\"q_1_2\" rel=\"qqr_1\"/>"
          u"<tagQuotLink source=\"t_1\" target=\"q_1_1\"/>"
          // Another coder's coding of the pair: a duplicate unless the project allows them.
          u"<tagQuotLink source=\"t_1\" target=\"q_1_1\" cUser=\"usr_1\"/>"
          u"<tagQuotLink source=\"t_1\" target=\"q_1_1\" cUser=\"usr_1\"/>"
          u"<memoTagLink source=\"me_1\" target=\"t_1\"/>"
          u"<memoQuotLink source=\"me_1\" target=\"q_1_2\"/>"
          u"<memoMemoLink source=\"me_1\" target=\"me_2\"/>"
          // A link that makes nothing: its comment goes to no other entity.
          u"<tagQuotLink source=\"t_9\" target=\"q_1_1\"><comment content=\"cnt_k1\"/>"
          u"</tagQuotLink>"
          u"</links>\n"_s;
    const auto checkLinks = [&](qint64 codings) {
        const auto context = openImported();
        context->performAndWait([&] {
            EXPECT_EQ(Store::findAll(*context, u"TagTagLink"_s).size(), 2);
            EXPECT_EQ(Store::findAll(*context, u"QuotationQuotationLink"_s).size(), 1);
            EXPECT_EQ(Store::findAll(*context, u"TagQuotationLink"_s).size(), codings);
            EXPECT_EQ(Store::findAll(*context, u"MemoTagLink"_s).size(), 1);
            EXPECT_EQ(Store::findAll(*context, u"MemoQuotationLink"_s).size(), 1);
            EXPECT_EQ(Store::findAll(*context, u"MemoMemoLink"_s).size(), 1);
            EXPECT_EQ(Store::findAll(*context, u"Comment"_s).size(), 0);
            const auto relations = byName<VKTRelation>(*context, u"Relation"_s);
            VKTRelation *partOf = relations.value(u"belongs to"_s);
            ASSERT_TRUE(partOf);
            EXPECT_FALSE(relations.contains(u"is part of"_s)); // taken over, not added
            EXPECT_EQ(partOf->UUID(), QUuid(u"66666666-6666-6666-6666-666666666666"_s));
            EXPECT_TRUE(partOf->shortName().isNull());
            EXPECT_TRUE(partOf->symmetricValue());
            EXPECT_EQ(partOf->lineStyleValue(), 0u);
            EXPECT_EQ(partOf->lineWidthValue(), 1);
            EXPECT_EQ(partOf->layoutDirectionValue(), 4u);
            VKTRelation *added = relations.value(u"new one"_s);
            ASSERT_TRUE(added);
            EXPECT_EQ(added->relationTypeValue(), 1u);
            EXPECT_EQ(added->layoutDirectionValue(), 2u);
            EXPECT_EQ(added->lineStyleValue(), 1u);
            EXPECT_EQ(added->lineWidthValue(), 3);
            QList<Platform::ManagedObject *> linkRelations;
            for (Platform::ManagedObject *object : Store::findAll(*context, u"TagTagLink"_s))
                linkRelations.append(object->toOne(u"relation"_s));
            EXPECT_TRUE(linkRelations.contains(partOf));
            EXPECT_TRUE(linkRelations.contains(nullptr));
        });
    };
    // Without duplicate codings the repeat is left out (the save would refuse it).
    auto result = importSections(sections);
    ASSERT_TRUE(result->isSuccess()) << codesFailure(*result);
    checkLinks(1);
    EXPECT_TRUE(warned(u"A TagQuotationLink element repeats a link from \"t_1\" to \"q_1_1\""_s));
    EXPECT_TRUE(warned(u"A TagTagLink element repeats a link from \"t_2\" to \"t_1\""_s));
    EXPECT_TRUE(warned(u"A TagQuotationLink element names an unknown source \"t_9\""_s));
    result = importSections(sections, u" allowDuplicateCodings=\"true\""_s);
    ASSERT_TRUE(result->isSuccess()) << codesFailure(*result);
    checkLinks(2);
}

// --- Networks ---

TEST_F(HPRX2Codes, NetworkNodesAreMadeAfterTheLastElement)
{
    const QString sections
        = u"<codes><tag id=\"t_1\" name=\"A\"/></codes>\n<networkViews>"
          u"<networkView id=\"nw_7\">"
          u"<node obj=\"t_1\" x=\"5\" y=\"6\" w=\"100\" h=\"20\" zOrder=\"-2\"/>"
          u"<node obj=\"usr_1\"/>"
          // A network read later, and a group after the networks.
          u"<node obj=\"nw_x\" w=\"300\" h=\"80\" zOrder=\"3\"/><node obj=\"tg_1\"/>"
          u"<node obj=\"q_1_1\"/><node obj=\"doc_1\"/>"
          u"</networkView>"
          u"<networkView id=\"nw_x\"/></networkViews>\n"
          u"<groups><tagGroup id=\"tg_1\" name=\"G\"/></groups>\n"_s;
    auto result = importSections(sections);
    ASSERT_TRUE(result->isSuccess()) << codesFailure(*result);
    EXPECT_TRUE(warned(u"The node of usr_1 in network nw_7 shows an entity no node can show"_s));
    EXPECT_TRUE(warned(u"The node of t_1 in network nw_7 has the z order -2; 0 is used."_s));
    // What the library window shows after the import.
    EXPECT_EQ(lastAction->warningsMessage(),
              u"The project was imported with %1 warnings."_s.arg(lastAction->warningCount()));
    EXPECT_EQ(lastAction->warningsDetails(), lastAction->warnings().join(u'\n'));
    const auto context = openImported();
    context->performAndWait([&] {
        const auto networks = byName<VKTNetwork>(*context, u"Network"_s);
        ASSERT_TRUE(networks.contains(u"Network 7"_s));
        ASSERT_TRUE(networks.contains(u"Network 0"_s));
        QHash<QString, VKTNode *> nodes;
        for (const QString &kind : { u"TagNode"_s, u"NetworkNode"_s, u"EntityGroupNode"_s,
                                     u"QuotationNode"_s, u"DocumentNode"_s })
            for (Platform::ManagedObject *object : Store::findAll(*context, kind))
                nodes.insert(kind, static_cast<VKTNode *>(object));
        ASSERT_EQ(nodes.size(), 5);
        VKTNode *tag = nodes.value(u"TagNode"_s);
        EXPECT_EQ(tag->integerValue(u"frameX"_s), 5);
        EXPECT_EQ(tag->integerValue(u"frameWidth"_s), 150);
        EXPECT_EQ(tag->integerValue(u"frameHeight"_s), 46);
        EXPECT_EQ(tag->integerValue(u"zIndex"_s), 0);
        VKTNode *network = nodes.value(u"NetworkNode"_s);
        EXPECT_EQ(network->integerValue(u"frameWidth"_s), 300);
        EXPECT_EQ(network->integerValue(u"frameHeight"_s), 80);
        EXPECT_EQ(network->integerValue(u"zIndex"_s), 3);
        EXPECT_EQ(network->representedEntity(), networks.value(u"Network 0"_s));
    });

    rememberLibrary();
    result = importSections(u"<networkViews><networkView id=\"nw_1\"><node obj=\"t_5\"/>"
                            u"</networkView></networkViews>\n"_s);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 262);
    EXPECT_EQ(result->error().underlyingError().localizedDescription(),
              u"Unable to create node for entity t_5 in network nw_1"_s);
    expectLibraryUnchanged("a node of an unknown entity");
}

// --- Queries ---

TEST_F(HPRX2Codes, SmartCodesAndGroupsGetTheirQueries)
{
    const struct
    {
        const char *element;
        quint64 operation;
    } operations[] = {
        { "qtAnd", 8 },      { "qtOr", 9 },        { "qtXOr", 10 },      { "qtNot", 3 },
        { "qtSub", 16 },     { "qtUp", 17 },       { "qtSib", 18 },      { "qtCooccur", 32 },
        { "qtEnclose", 33 }, { "qtWithin", 34 },   { "qtOverlaps", 35 }, { "qtOverlapped", 36 },
        { "qtFollows", 37 }, { "qtPrecedes", 38 }, { "qtEmpty", 500 },
    };
    QString codes = u"<codes><tag id=\"t_1\" name=\"Base\"/>"_s;
    QString queries = u"<queryTerms>"_s;
    for (const auto &o : operations) {
        const QString element = QString::fromLatin1(o.element);
        codes += u"<tag id=\"t_%1\" name=\"%1\" queryTerm=\"qt_%1\"/>"_s.arg(element);
        queries += u"<queryTerm id=\"qt_%1\"><%1 maxDistance=\"3\">"
                   u"<qtAtomic objId=\"t_1\"/></%1></queryTerm>"_s.arg(element);
    }
    // One query two smart entities name, a group as an operand, a query nothing names.
    codes += u"<tag id=\"t_s1\" name=\"shared 1\" queryTerm=\"qt_shared\"/>"
             u"<tag id=\"t_s2\" name=\"shared 2\" queryTerm=\"qt_shared\"/>"
             u"<tag id=\"t_n\" name=\"nested\" queryTerm=\"qt_nested\"/></codes>\n"
             u"<groups><tagGroup id=\"tg_1\" name=\"G\" queryTerm=\"qt_group\"/></groups>\n"_s;
    queries += u"<queryTerm id=\"qt_shared\"><qtOr><qtAtomic objId=\"t_1\"/>"
               u"<qtAtomic objId=\"tg_1\"/></qtOr></queryTerm>"
               // An operation inside an empty term is skipped; what follows the empty term
               // stays in the union.
               u"<queryTerm id=\"qt_nested\"><qtOr><qtEmpty><qtAnd/></qtEmpty>"
               u"<qtAtomic objId=\"t_1\"/></qtOr></queryTerm>"
               u"<queryTerm id=\"qt_group\"><qtAtomic objId=\"t_1\"/></queryTerm>"
               u"<queryTerm id=\"qt_unused\"><qtNot><qtAtomic objId=\"t_1\"/></qtNot></queryTerm>"
               u"</queryTerms>\n"_s;
    auto result = importSections(codes + queries);
    ASSERT_TRUE(result->isSuccess()) << codesFailure(*result);
    EXPECT_TRUE(warned(u"A query term inside an empty query term of qt_qtEmpty is skipped."_s));
    const auto context = openImported();
    context->performAndWait([&] {
        const auto tags = byName<VKTTag>(*context, u"Tag"_s);
        for (const auto &o : operations) {
            VKTTag *tag = tags.value(QString::fromLatin1(o.element));
            ASSERT_TRUE(tag && tag->queryTerm()) << o.element;
            VKTQueryTerm *term = tag->queryTerm();
            EXPECT_EQ(term->operationValue(), o.operation) << o.element;
            const bool hierarchy = o.operation >= 16 && o.operation <= 18;
            const bool leaf = o.operation == 500;
            // Hierarchy terms stand for the code themselves; an empty term takes nothing.
            EXPECT_EQ(term->subTerms().size(), hierarchy || leaf ? 0 : 1) << o.element;
            if (hierarchy) {
                EXPECT_EQ(term->representedTag(), tags.value(u"Base"_s)) << o.element;
            }
            if (o.operation == 37 || o.operation == 38) {
                EXPECT_EQ(term->maxDistanceValue(), 3) << o.element;
            }
        }
        VKTQueryTerm *first = tags.value(u"shared 1"_s)->queryTerm();
        VKTQueryTerm *second = tags.value(u"shared 2"_s)->queryTerm();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        ASSERT_EQ(second->subTerms().size(), 2);
        EXPECT_EQ(second->subTerms().at(1)->operationValue(), 1u);
        VKTQueryTerm *nested = tags.value(u"nested"_s)->queryTerm();
        ASSERT_TRUE(nested);
        EXPECT_EQ(nested->operationValue(), 9u);
        ASSERT_EQ(nested->subTerms().size(), 2);
        EXPECT_EQ(nested->subTerms().at(0)->operationValue(), 500u);
        EXPECT_TRUE(nested->subTerms().at(0)->subTerms().isEmpty());
        EXPECT_EQ(nested->subTerms().at(1)->operationValue(), 2u);
        const auto groups = byName<VKTEntityGroup>(*context, u"EntityGroup"_s);
        ASSERT_TRUE(groups.value(u"G"_s)->queryTerm());
        EXPECT_EQ(groups.value(u"G"_s)->queryTerm()->operationValue(), 2u);
        // The unnamed query is not left behind: only the complement terms of the "qtNot" code.
        qint64 complements = 0;
        for (Platform::ManagedObject *object : Store::findAll(*context, u"QueryTerm"_s))
            complements += static_cast<VKTQueryTerm *>(object)->operationValue() == 3;
        EXPECT_EQ(complements, 1);
    });

    const struct
    {
        const char *what;
        QString sections;
    } failures[] = {
        { "a smart code whose query is missing",
          u"<codes><tag id=\"t_1\" name=\"A\" queryTerm=\"qt_9\"/></codes>\n"
          u"<queryTerms></queryTerms>\n"_s },
        { "an operand that is a document",
          u"<codes><tag id=\"t_1\" name=\"A\" queryTerm=\"qt_1\"/></codes>\n"
          u"<queryTerms><queryTerm id=\"qt_1\"><qtAtomic objId=\"doc_1\"/></queryTerm>"
          u"</queryTerms>\n"_s },
        { "no queries section at all",
          u"<codes><tag id=\"t_1\" name=\"A\" queryTerm=\"qt_1\"/></codes>\n"_s },
    };
    for (const auto &c : failures) {
        rememberLibrary();
        result = importSections(c.sections);
        ASSERT_TRUE(result->isFailure()) << c.what;
        EXPECT_EQ(result->error().code(), 134) << c.what;
        EXPECT_TRUE(result->error().localizedDescription().startsWith(
            u"Could not reconcile QueryTerm Entity."_s))
            << c.what << ": " << result->error().localizedDescription().toStdString();
        expectLibraryUnchanged(c.what);
    }
}

} // namespace
