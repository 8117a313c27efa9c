// The HPRX elements of the rest of a project: networks and their nodes, relations, links,
// groups, stop and go lists, query terms and synchro lists. The cases are the rules a writer
// bends: a node's size only when it has one, nodes by stacking order, the built-in super user
// and the nil date left out of a relation, a short name that keeps its line break (as a
// character reference, or it would read back as a blank), a legacy ID with markup, layout
// directions and line styles without a value, a smart group with no items, the query tree of
// a smart code, the order of a synchro list's positions, and what must stop the export. Every
// document written here is checked against the export's schema, whose keys refuse a reference
// to something the file does not hold.

#include "TestSupport/TavrelTest.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/XMLSchema.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXNetworkElements.h"
#include "ProjectExchange/HPRX/VKTHPRXXMLGenerator.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Fixture for the parts of a project that refer to each other. Small helpers make codes, query
// terms and bare documents in the project store; document() exports the whole project and leaves
// the outcome in lastError. Because the schema's keys are checked on the way, a test that passes
// has also shown that its references resolve.
class HPRXProjectStructure : public LibraryTest::ContentActionFixture
{
protected:
    // Sessions made in document() take its address, so it lives in the fixture and outlasts them.
    const VKTHPRXDefinition definition { VKTHPRXDefinition::version22,
                                         VKTHPRXCreatorInfo::creatorWithPlatformString(
                                             VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s) };
    // Null after a successful document() call. Tests of failures read it and ignore the returned
    // text.
    Platform::Error lastError;

    // The whole document; checked against the schema when it was written.
    QString document()
    {
        // Done here for all tests, so they can set up relationships and call document() at once
        // without processing the changes themselves.
        stores.project()->processPendingChanges();
        VKTHPRXExportSession session(project, &definition);
        session.gatherEntities();
        lastError = {};
        const QString text = VKTHPRXXMLGenerator(session).generateXMLWithError(&lastError);
        // The schema check is for finished documents, so a stopped export goes back to the test
        // without one.
        if (!lastError.isNull())
            return text;
        const auto schema = Platform::XMLSchema::forResource(VKTHPRXSchemaResourceFolder + u'/'
                                                                 + VKTHPRXSchemaResourceName,
                                                             VKTHPRXSchemaResourceType);
        // Not ASSERT, which cannot be used in a function that returns a value. Without a schema
        // the check below is skipped, but the test has already failed.
        EXPECT_TRUE(schema);
        Platform::Error error;
        if (schema) {
            EXPECT_TRUE(schema->validateData(text.toUtf8(), u"project.vrqx"_s, &error))
                << error.debugDescription().toStdString() << "\n"
                << text.toStdString();
        }
        return text;
    }
    // Collects the matching lines in the order of the file, without their indentation, so tests
    // can compare both number and order. A blank at the end of the start text matters: "<wordList
    // " does not match wordListEntry, and "<tag " matches neither tagGroup nor tagTagLink.
    static QStringList linesWith(const QString &text, const QString &start)
    {
        QStringList found;
        for (const QString &line : text.split(u'\n'))
            if (line.trimmed().startsWith(start))
                found << line.trimmed();
        return found;
    }
    // Adds a named code to the project. With setQueryTerm() on the result it becomes a smart code.
    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setProject(project);
        tag->setName(name);
        return tag;
    }
    // Makes one node of a query tree. A leaf names a code in represented; an operator leaves it
    // null and lists its operands in subTerms. Calls can be nested, inner terms first, and the
    // root is then given to a code or group.
    VKTQueryTerm *term(quint64 operation, VKTTag *represented = nullptr,
                       QList<VKTQueryTerm *> subTerms = {})
    {
        auto *term = VKTQueryTerm::insertInManagedObjectContext(stores.project());
        term->setOperationValue(operation);
        term->setRepresentedTag(represented);
        // Added one by one in list order, the order in which the expected trees show the operands.
        for (VKTQueryTerm *sub : subTerms)
            term->addSubTermsObject(sub);
        return term;
    }
    // A bare document without medium or layer; tests that need a quotation add the layer
    // themselves. The caller picks the number because it shows up in the ID, such as doc_2 in a
    // synchro list.
    VKTDocument *documentOf(const QString &renderer, quint64 number)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(number);
        document->setName(u"Source %1"_s.arg(number));
        document->setRendererType(renderer);
        document->setProject(project);
        return document;
    }
};

// Nodes are created in the order 3, 1, 2 with different sizes, and each exported line is reduced
// to "zOrder:width x height". Comparing that short list checks the sorting and the size rule in
// one step.
TEST_F(HPRXProjectStructure, NodesHaveASizeOnlyWhenTheyHaveOneAndComeByStackingOrder)
{
    auto *network = VKTNetwork::insertInManagedObjectContext(stores.project());
    network->setProject(project);
    network->setName(u"Map"_s);
    const struct
    {
        const char *name;
        quint64 zIndex;
        // A size counts as missing when both numbers are 0. One of them being 0 is not enough,
        // which the row 0 by 12 shows.
        qint64 width, height;
    } nodes[] = { { "three", 3, 0, 0 }, { "one", 1, 0, 12 }, { "two", 2, 40, 20 } };
    for (const auto &n : nodes) {
        auto *node = VKTTagNode::insertInManagedObjectContext(stores.project());
        node->setNetwork(network);
        node->setRepresentedEntity(code(QString::fromLatin1(n.name)));
        node->setZIndexValue(n.zIndex);
        node->setFrameXValue(-5);
        // The value is 1099511627776, beyond 32 bits, and must arrive whole. The cast comes before
        // the shift because shifting a 32-bit int by 40 is undefined.
        node->setFrameYValue(qint64(1) << 40);
        node->setFrameWidthValue(n.width);
        node->setFrameHeightValue(n.height);
    }
    // A layer has no ID in the file: its node would refer to nothing.
    auto *layerNode = VKTLayerNode::insertInManagedObjectContext(stores.project());
    // The network now has four nodes, of which three may be written.
    layerNode->setNetwork(network);
    auto *textDocument = documentOf(VKTRendererTypeText, 1);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(textDocument);
    layerNode->setRepresentedEntity(layer);
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    const QStringList lines = linesWith(text, u"<node "_s);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    // Width and height share one optional group, so a line with just one of them does not match.
    // The anchors at both ends also refuse further attributes.
    const QRegularExpression node(u"^<node obj=\"t_\\d+\" x=\"-5\" y=\"1099511627776\" "
                                  u"zOrder=\"(\\d)\"( w=\"(\\d+)\" h=\"(\\d+)\")?/>$"_s);
    QStringList seen;
    for (const QString &line : lines) {
        const auto match = node.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // Groups that took no part in the match give empty strings, so a node without a size
        // becomes "3:x".
        seen << match.captured(1) + u':' + match.captured(3) + u'x' + match.captured(4);
    }
    // Width 0 and height 12 has both; 0 × 0 has neither.
    EXPECT_EQ(seen, (QStringList { u"1:0x12"_s, u"2:40x20"_s, u"3:x"_s }));
}

// Puts one relation per row of the style table into the project, with the super user and the nil
// date on each, and one quotation relation with an ordinary user and a real date as the
// counterpart. The first relation also carries the texts that test escaping.
TEST_F(HPRXProjectStructure, RelationsWriteTheirStyleAndLeaveOutTheSuperUser)
{
    auto *super = VKTUser::insertInManagedObjectContext(stores.project());
    super->setName(u"System"_s);
    // The super user is known by its UUID and not by its name. Without this line it would be an
    // ordinary user called System, and its ID would be written.
    super->setUuidData(VKTUser::superUserUUID().toRfc4122());
    // Covers each written value and one number or more without one. Line style 0 is solid and 1
    // dashed, while 2 and 7 have no name. Directions 0 and 1 are both leftToRight, 2 to 4 have
    // their own names, and 5 has none.
    const struct
    {
        const char *what;
        quint64 lineStyle, direction;
        // A null pointer means that the attribute must be left out, not written empty.
        const char *dashType, *layout;
    } styles[] = {
        { "0, 0", 0, 0, "solid", "leftToRight" }, { "1, 1", 1, 1, "dashed", "leftToRight" },
        { "-, 2", 2, 2, nullptr, "rightToLeft" }, { "-, 3", 7, 3, nullptr, "upToDown" },
        { "0, 4", 0, 4, "solid", "downToUp" },    { "0, -", 0, 5, "solid", nullptr },
    };
    QList<VKTRelation *> relations;
    for (const auto &s : styles) {
        auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
        relation->setProject(project);
        // The type decides the element: relations of type 1 become tagTagRel, the one of type 2
        // further down becomes quotQuotRel.
        relation->setRelationTypeValue(1);
        // The label of the row is also the relation's name, by which its line is found again
        // below.
        relation->setName(QString::fromLatin1(s.what));
        relation->setLineStyleValue(s.lineStyle);
        relation->setLayoutDirectionValue(s.direction);
        relation->setLineWidthValue(2);
        relation->setCreatingUser(super);
        relation->setModifyingUser(super);
        relation->setCreationDate(VKTAdditions::vkt_nilDate());
        relation->setModificationDate(VKTAdditions::vkt_nilDate());
        relations << relation;
    }
    VKTRelation *named = relations.first();
    // Three kinds of characters in one text. The line break and tab survive as character
    // references, the angle brackets are escaped, and U+0001 is dropped, since XML 1.0 has no way
    // to write it, not even as a reference.
    named->setShortName(u"a\nb\t<c>\u0001"_s);
    // Differs from the short name: here the line break is removed and "xy" remains.
    named->setSymbolicName(u"x\ny"_s);
    named->setLegacyID(u"a&b"_s);
    auto *quotations = VKTRelation::insertInManagedObjectContext(stores.project());
    quotations->setProject(project);
    quotations->setRelationTypeValue(2);
    quotations->setName(u"explains"_s);
    quotations->setCreatingUser(user);
    quotations->setCreationDate(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    for (const auto &s : styles) {
        SCOPED_TRACE(s.what);
        const QStringList lines = linesWith(text, u"<tagTagRel id=\"ttr_"_s)
                                      .filter(u"name=\"%1\""_s.arg(QString::fromLatin1(s.what)));
        ASSERT_EQ(lines.size(), 1) << text.toStdString();
        const QString &line = lines.first();
        EXPECT_TRUE(line.contains(u" symmetric=\"false\" transitive=\"false\" lineWidth=\"2\""_s))
            << line.toStdString();
        // For a row without a value fromLatin1(nullptr) is an empty string, so this looks for an
        // empty attribute and expects none. The two checks on the bare attribute names below then
        // rule out other values as well.
        EXPECT_EQ(line.contains(u" dashType=\"%1\""_s.arg(QString::fromLatin1(s.dashType))),
                  s.dashType != nullptr)
            << line.toStdString();
        EXPECT_EQ(line.contains(u" layoutDirection=\"%1\""_s.arg(QString::fromLatin1(s.layout))),
                  s.layout != nullptr)
            << line.toStdString();
        EXPECT_EQ(line.contains(u"dashType"_s), s.dashType != nullptr);
        EXPECT_EQ(line.contains(u"layoutDirection"_s), s.layout != nullptr);
        // The super user and the nil date are left out.
        for (const char *left : { " cUser=", " mUser=", " cDate=", " mDate=", " owner=" })
            EXPECT_FALSE(line.contains(QString::fromLatin1(left))) << line.toStdString();
    }
    const QString first = linesWith(text, u"<tagTagRel id=\"ttr_"_s).filter(u"\"0, 0\""_s).first();
    EXPECT_TRUE(first.contains(u" shortName=\"a&#10;b&#9;&lt;c&gt;\""_s)) << first.toStdString();
    EXPECT_TRUE(first.contains(u" symbolicName=\"xy\""_s)) << first.toStdString();
    EXPECT_TRUE(first.contains(u" legacyID=\"a&amp;b\""_s)) << first.toStdString();
    const QStringList other = linesWith(text, u"<quotQuotRel id=\"qqr_1\""_s);
    ASSERT_EQ(other.size(), 1);
    EXPECT_TRUE(other.first().endsWith(u" cDate=\"2020-01-02T03:04:05Z\" cUser=\"usr_%1\"/>"_s.arg(
        other.first().contains(u"usr_1"_s) ? 1 : 2)))
        << other.first().toStdString();

    // The short name reads back with its line break and tab.
    QXmlStreamReader reader(text);
    // One relation alone has a short name, so the value left after the loop is the one to compare.
    QString shortName;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.attributes().hasAttribute(u"shortName"_s))
            shortName = reader.attributes().value(u"shortName"_s).toString();
    EXPECT_EQ(shortName, u"a\nb\t<c>"_s);
}

// Three code links go in: one with a relation, one without, and one that lacks a target. Two must
// come out, and exactly one of them may carry "rel". A coding between a code and a quotation uses
// its own element and has no relation.
TEST_F(HPRXProjectStructure, LinksNameTheirEndsAndOnlyTheirOwnKindOfRelation)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
    relation->setProject(project);
    // A relation between codes, like those in the test above, so its ID is ttr_1.
    relation->setRelationTypeValue(1);
    relation->setName(u"is a"_s);
    auto *related = VKTTagTagLink::insertInManagedObjectContext(stores.project());
    related->setSource(a);
    related->setTarget(b);
    related->setRelation(relation);
    auto *plain = VKTTagTagLink::insertInManagedObjectContext(stores.project());
    plain->setSource(b);
    plain->setTarget(a);
    VKTDocument *textDocument = documentOf(VKTRendererTypeText, 1);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(textDocument);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setLayer(layer);
    quotation->setNumberValue(1);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coding->setSource(a);
    coding->setTarget(quotation);
    // A link whose end is gone names nothing the file holds: left out.
    auto *dangling = VKTTagTagLink::insertInManagedObjectContext(stores.project());
    dangling->setSource(a);
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    const QStringList links = linesWith(text, u"<tagTagLink "_s);
    ASSERT_EQ(links.size(), 2) << text.toStdString();
    EXPECT_EQ(links.filter(u" rel=\"ttr_1\""_s).size(), 1) << text.toStdString();
    const QStringList codings = linesWith(text, u"<tagQuotLink "_s);
    ASSERT_EQ(codings.size(), 1);
    // The ID of a quotation holds the number of its document and its own number, both 1 here.
    EXPECT_TRUE(codings.first().contains(u" target=\"q_1_1\""_s)) << codings.first().toStdString();
    EXPECT_FALSE(codings.first().contains(u" rel="_s));
    // Code-code links come before codings, inside the one container.
    EXPECT_LT(text.indexOf(u"<tagTagLink "_s), text.indexOf(u"<tagQuotLink "_s));
}

// One group lists its three codes by hand, the other is defined by a query. The first must be
// written with an item for each code, the second as a single empty element that points to its
// query term.
TEST_F(HPRXProjectStructure, GroupsListTheirMembersUnlessTheyAreSmart)
{
    QList<VKTTag *> codes { code(u"c"_s), code(u"a"_s), code(u"b"_s) };
    auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    group->setProject(project);
    group->setName(u"Feelings"_s);
    group->setItemEntityTypeValue(8);
    group->setIncludedTags(codes);
    auto *smart = VKTEntityGroup::insertInManagedObjectContext(stores.project());
    smart->setProject(project);
    smart->setName(u"Smart"_s);
    smart->setItemEntityTypeValue(8);
    // Gives the smart group a valid query, a single code, since an undefined term would stop the
    // export.
    smart->setQueryTerm(term(VKTQueryOperationTag, codes.at(0)));
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    const qsizetype open = text.indexOf(u"<tagGroup id=\"tg_"_s);
    // The first closing tag belongs to the group with items, because the smart group closes itself
    // with "/>". The piece of text in between therefore holds the items of that group and of no
    // other.
    const qsizetype close = text.indexOf(u"</tagGroup>"_s);
    const QStringList items = linesWith(text.mid(open, close - open), u"<item "_s);
    ASSERT_EQ(items.size(), 3) << text.toStdString();
    for (const QString &item : items)
        EXPECT_TRUE(QRegularExpression(u"^<item id=\"t_\\d+\"/>$"_s).match(item).hasMatch())
            << item.toStdString();
    // Groups stand at level 3 (six blanks), their items one level deeper.
    EXPECT_TRUE(text.contains(u"\n        <item id=\"t_"_s)) << text.toStdString();
    const QStringList smartLines = linesWith(text, u"<tagGroup"_s).filter(u"Smart"_s);
    ASSERT_EQ(smartLines.size(), 1);
    // Ending in "/>" directly after the query term proves that the element has no items.
    EXPECT_TRUE(smartLines.first().endsWith(u" queryTerm=\"qt_1\"/>"_s))
        << smartLines.first().toStdString();
}

// Exports four empty lists, one for each type number, and a fifth with three words. The lists are
// not attached to the project here, yet they are expected in its file.
TEST_F(HPRXProjectStructure, StopAndGoListsAndTheirWords)
{
    // Types 0 and 1 are both stop lists, 2 is a go list, and 3 has no name in the file, so its
    // attribute is left out.
    const struct
    {
        quint64 type;
        const char *listType;
    } types[] = { { 0, "stop" }, { 1, "stop" }, { 2, "go" }, { 3, nullptr } };
    for (const auto &t : types) {
        auto *list = VKTWordList::insertInManagedObjectContext(stores.project());
        list->setName(u"List %1"_s.arg(t.type));
        list->setTypeValue(t.type);
        // Just the first list gets a comment, and an empty one. The check below can so tell an
        // empty comment from none.
        if (t.type == 0)
            list->setPlainTextComment(u""_s);
    }
    auto *list = VKTWordList::insertInManagedObjectContext(stores.project());
    list->setName(u"Words"_s);
    list->setTypeValue(2);
    const struct
    {
        const char *text;
        // The usual state, enabled and no regular expression, is not written at all. "off" shows
        // isEnabled with false, and "^re.*" shows isRegEx with true.
        bool enabled, regex;
        const char *comment;
    } words[] = { { "plain", true, false, nullptr },
                  { "off", false, false, nullptr },
                  { "^re.*", true, true, "a\tnote" } };
    for (const auto &w : words) {
        auto *word = VKTWord::insertInManagedObjectContext(stores.project());
        word->setWordList(list);
        word->setText(QString::fromLatin1(w.text));
        word->setEnabledValue(w.enabled);
        word->setRegularExpressionValue(w.regex);
        // Left untouched for a null pointer, because setting an empty comment would produce an
        // empty attribute.
        if (w.comment)
            word->setPlainTextComment(QString::fromLatin1(w.comment));
    }
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    for (const auto &t : types) {
        // The quotes are part of the filter, so the whole name has to match.
        const QStringList lines
            = linesWith(text, u"<wordList "_s).filter(u"\"List %1\""_s.arg(t.type));
        ASSERT_EQ(lines.size(), 1) << text.toStdString();
        EXPECT_EQ(
            lines.first().contains(u" listType=\"%1\""_s.arg(QString::fromLatin1(t.listType))),
            t.listType != nullptr)
            << lines.first().toStdString();
        EXPECT_EQ(lines.first().contains(u"listType"_s), t.listType != nullptr);
        // An empty comment is written, no comment is not.
        EXPECT_EQ(lines.first().contains(u" commentString=\"\""_s), t.type == 0)
            << lines.first().toStdString();
    }
    // The fifth list alone has words, so these three entries are its own. They come sorted: "^"
    // has a lower code than the letters "o" and "p".
    const QStringList entries = linesWith(text, u"<wordListEntry "_s);
    ASSERT_EQ(entries.size(), 3);
    // By text: "^re.*", "off", "plain".
    EXPECT_TRUE(QRegularExpression(u"^<wordListEntry guid=\"[0-9A-F-]{36}\" text=\"plain\"/>$"_s)
                    .match(entries.at(2))
                    .hasMatch())
        << entries.at(2).toStdString();
    EXPECT_TRUE(entries.at(1).endsWith(u" text=\"off\" isEnabled=\"false\"/>"_s))
        << entries.at(1).toStdString();
    // The tab in the comment is dropped, "a\tnote" becoming "anote", unlike the short name of a
    // relation, which keeps it.
    EXPECT_TRUE(
        entries.at(0).endsWith(u" text=\"^re.*\" isRegEx=\"true\" commentString=\"anote\"/>"_s))
        << entries.at(0).toStdString();
    // The section stands under the root, its tag lines at four blanks, its words at eight.
    EXPECT_TRUE(text.contains(u"\n    <wordLists>\n      <wordList "_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\n        <wordListEntry "_s));
}

// Gives three codes a query each: an intersection with a nested operand, a "follows" with a
// distance, and an operator without operands. The text of each query is found through the ID its
// code refers to, so the reference is tested along with the tree.
TEST_F(HPRXProjectStructure, ASmartCodeWritesItsQueryTree)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTTag *smart = code(u"Smart"_s);
    // Means "coded with A and with B or its descendants". The intersection becomes qtAnd, the
    // plain code a qtAtomic leaf, and the descendants operator a qtSub around the leaf for B.
    smart->setQueryTerm(
        term(VKTQueryOperationIntersection, nullptr,
             { term(VKTQueryOperationTag, a), term(VKTQueryOperationAllDescendants, b) }));
    VKTTag *near = code(u"Near"_s);
    VKTQueryTerm *follows = term(VKTQueryOperationFollows, nullptr,
                                 { term(VKTQueryOperationTag, a), term(VKTQueryOperationTag, b) });
    follows->setMaxDistanceValue(2);
    near->setQueryTerm(follows);
    VKTTag *empty = code(u"Empty"_s);
    empty->setQueryTerm(term(VKTQueryOperationSiblings));
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    const QString idA = text.mid(text.indexOf(u"<tag id=\""_s) + 9).section(u'"', 0, 0);
    // Returns the query of a code as text. It takes the queryTerm attribute from the code's line,
    // 11 being the length of the attribute name with = and the opening quote, and cuts from the
    // container with that ID up to its closing tag. The name must belong to a smart code, since
    // first() needs a match.
    const auto container = [&](const QString &code) {
        const QString line = linesWith(text, u"<tag "_s).filter(u"name=\"%1\""_s.arg(code)).first();
        const QString id = line.mid(line.indexOf(u"queryTerm=\""_s) + 11).section(u'"', 0, 0);
        const qsizetype start = text.indexOf(u"<queryTerm id=\"%1\">"_s.arg(id));
        return text.mid(start, text.indexOf(u"</queryTerm>"_s, start) - start);
    };
    // The IDs of the plain codes are read from the export and not assumed. The 4 skips the
    // characters id=" and section() stops at the closing quote.
    const QString tagA = linesWith(text, u"<tag "_s).filter(u"name=\"A\""_s).first();
    const QString aID = tagA.mid(tagA.indexOf(u"id=\""_s) + 4).section(u'"', 0, 0);
    const QString tagB = linesWith(text, u"<tag "_s).filter(u"name=\"B\""_s).first();
    const QString bID = tagB.mid(tagB.indexOf(u"id=\""_s) + 4).section(u'"', 0, 0);
    Q_UNUSED(idA);
    // section() drops the first line, the container's own opening tag. The cut ends just before
    // the closing tag, so the indentation of that tag remains and the expected text has to end in
    // four blanks.
    EXPECT_EQ(container(u"Smart"_s).section(u'\n', 1).toStdString(),
              uR"(      <qtAnd>
        <qtAtomic objId="%1"/>
        <qtSub>
          <qtAtomic objId="%2"/>
        </qtSub>
      </qtAnd>
    )"_s.arg(aID, bID)
                  .toStdString());
    EXPECT_TRUE(container(u"Near"_s).contains(u"<qtFollows maxDistance=\"2\">"_s));
    // Siblings of no code: the empty leaf.
    EXPECT_TRUE(container(u"Empty"_s).contains(u"<qtSib>\n        <qtEmpty/>\n      </qtSib>"_s))
        << container(u"Empty"_s).toStdString();
}

// One list pairs a place in a video with a place in its transcript; the other has a document but
// neither a name nor an entry. The expected pieces include line breaks and indentation, so they
// also fix the nesting.
TEST_F(HPRXProjectStructure, SynchroListsPairPositionsInTheirDocumentsOrder)
{
    VKTDocument *video = documentOf(VKTRendererTypeVideo, 1);
    VKTDocument *transcript = documentOf(VKTRendererTypeText, 2);
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setProject(project);
    // Adding the video first makes it the first document of the list. Locator 1 belongs to the
    // first document and locator 2 to the second, so the order of these two calls matters.
    list->addDocumentsObject(video);
    list->addDocumentsObject(transcript);
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    entry->setSynchroList(list);
    // A point in the file has a start and no end. The start, 83.4567 s, is cut to 83456 ms, and
    // the duration of one second is not written.
    const VKTTimeLocator time1(Platform::MediaTimeRange(Platform::MediaTime::make(834567, 10000),
                                                        Platform::MediaTime::make(1, 1)));
    entry->setLocator1Object(&time1);
    // Likewise reduced to its start, segment 12 with offset 40; the end at 44 does not appear.
    const VKTTextLocator text1(VKTHTMLRange { VKTHTMLLocationMakeWithTextOffset(12, 40),
                                              VKTHTMLLocationMakeWithTextOffset(12, 44) });
    entry->setLocator2Object(&text1);
    auto *empty = VKTSynchroList::insertInManagedObjectContext(stores.project());
    empty->setProject(project);
    empty->addDocumentsObject(transcript);
    const QString text = document();
    ASSERT_TRUE(lastError.isNull()) << lastError.debugDescription().toStdString();

    // The video is the first document: its position comes first.
    EXPECT_TRUE(text.contains(uR"(
        <synchronization guid=")"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(uR"(>
          <multimediaPos start="83456" docId="doc_1"/>
          <segmentedTextPos sSegment="12" sOffset="40" docId="doc_2"/>
        </synchronization>
      </synchronizations>
)"_s)) << text.toStdString();
    // A list without entries still has both wrappers; its name is always there.
    EXPECT_TRUE(text.contains(uR"(name="" guid=")"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(uR"(
      <synchroDocs>
        <synchroDoc docId="doc_2"/>
      </synchroDocs>
      <synchronizations>
      </synchronizations>
)"_s)) << text.toStdString();
}

// Each case makes something that can be stored but has no meaning in the file, and expects the
// export to end with the exact message. The loop then empties the store, so a case fails for its
// own reason and not because of leftovers.
TEST_F(HPRXProjectStructure, WhatTheFileCannotSayStopsTheExport)
{
    const struct
    {
        const char *what;
        std::function<void()> make;
        // The complete message; it is compared for equality.
        QString reason;
    } cases[] = {
        { "an undefined query term",
          [this] { code(u"Smart"_s)->setQueryTerm(term(VKTQueryOperationUndefined)); },
          u"Cannot export undefined query term"_s },
        { "a query term among its own sub-terms (a damaged store)",
          [this] {
              // The cycle is root, inner, root, and the inner term has a proper leaf as well. A
              // writer that simply follows the sub-terms would never return, so the cycle has to
              // be noticed. The message names the code that owns the query, here Smart.
              VKTQueryTerm *root = term(VKTQueryOperationUnion);
              VKTQueryTerm *inner = term(VKTQueryOperationIntersection, nullptr,
                                         { term(VKTQueryOperationTag, code(u"A"_s)) });
              code(u"Smart"_s)->setQueryTerm(root);
              root->addSubTermsObject(inner);
              inner->addSubTermsObject(root);
          },
          u"Cannot export circular query term: Smart"_s },
        { "a time position in a text document",
          [this] {
              auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
              list->setProject(project);
              // The text document comes first and so is paired with locator 1, a time. The second
              // pair, audio and time, is valid, which leaves the first as the cause.
              list->addDocumentsObject(documentOf(VKTRendererTypeText, 1));
              list->addDocumentsObject(documentOf(VKTRendererTypeAudio, 2));
              auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
              entry->setSynchroList(list);
              const VKTTimeLocator time(Platform::MediaTimeRange(Platform::MediaTime::make(1, 1),
                                                                 Platform::MediaTime::make(1, 1)));
              entry->setLocator1Object(&time);
              entry->setLocator2Object(&time);
          },
          u"document - locator type mismatch"_s },
        { "an entry without a position",
          [this] {
              auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
              list->setProject(project);
              list->addDocumentsObject(documentOf(VKTRendererTypeText, 1));
              list->addDocumentsObject(documentOf(VKTRendererTypeAudio, 2));
              // Both documents are there and of suitable kinds; it is the entry that has no
              // locator set.
              auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
              entry->setSynchroList(list);
          },
          u"VKTSynchroPoint only supports text and multimedia locators"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Called for its effect on lastError, which it clears before it exports.
        document();
        EXPECT_TRUE(lastError.hasDomainAndCode(VKTErrorDomain, 0))
            << lastError.debugDescription().toStdString();
        EXPECT_EQ(lastError.localizedDescription(), c.reason);
        // Query terms are fetched by entity as well, since that finds those in the cycle without
        // walking it. Codes, synchro lists and documents go too, so the numbers 1 and 2 are free
        // for the documents of the next case.
        for (const QString &entity : { VKTTag::entityName(), VKTQueryTerm::entityName(),
                                       VKTSynchroList::entityName(), VKTDocument::entityName() })
            for (Platform::ManagedObject *object :
                 Platform::ObjectStoreConvenience::findAll(*stores.project(), entity))
                stores.project()->deleteObject(object);
        stores.project()->processPendingChanges();
    }
}

} // namespace
