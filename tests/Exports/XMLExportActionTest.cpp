// The legacy project XML of real stores: the empty project's skeleton, a small project of every
// kind (identifiers, value forms, content lines, members, nodes, links and relations), the
// options, characters the format cannot hold, US-ASCII references, the same bytes twice, no
// URL, and where the file goes on Cancel and failure. Every written file passes xmllint.

#include "../Library/ContentActionFixture.h"
#include "LocalTimeZone.h"

#include "Exports/VKTXMLExportAction.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/XML/XMLDocument.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using Platform::XMLNode;

namespace {

// Blanks the value of lastSaved and keeps the attribute itself, so that two exports made at
// different moments can be compared byte for byte. The skeleton test and the repeated export both
// rely on it.
QByteArray withoutLastSaved(QByteArray bytes)
{
    // The class [^"]* ends the match at the attribute's own closing quote; a greedy dot would run
    // on and swallow the attributes after it. The pattern is static, so it is compiled once for
    // all calls.
    static const QRegularExpression lastSaved(u"lastSaved=\"[^\"]*\""_s);
    return QString::fromUtf8(bytes).replace(lastSaved, u"lastSaved=\"\""_s).toUtf8();
}

// Whether xmllint reads the file without the network.
bool xmllintPasses(const QString &path, QString *output)
{
    QProcess process;
    // --noout suppresses the printed copy of the document, so what is left to read is the
    // diagnostics on standard error, which the caller shows when the check fails. This is a parse
    // for well-formedness, not a validation against a schema.
    process.start(u"xmllint"_s, { u"--noout"_s, u"--nonet"_s, path });
    process.waitForFinished(60000);
    *output = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// One value per node, in the order of the nodes, so a comparison with a QStringList checks count,
// order and values at once. A null and an empty QString compare equal, so the result can't tell a
// missing attribute from an empty one.
QStringList attributes(const QList<XMLNode> &nodes, const QString &name)
{
    QStringList values;
    for (const XMLNode &node : nodes)
        values.append(node.attributeValue(name));
    return values;
}

// Builds objects straight in the project store, exports them with exportProject() and leaves the
// checks to the tests. The helpers return the object they made, so calls can be nested, as in
// comment(link(...), text).
class XMLExport : public LibraryTest::ContentActionFixture
{
protected:
    // The base set-up runs first, because project and user are used right after it. A failed
    // ASSERT here keeps the test body from running at all, so no test exports into a folder that
    // could not be created.
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        project->setToOne(u"creatingUser"_s, user);
    }

    // Inserts an object of any entity and ties it to the project and the user. A null name, the
    // default, leaves the name attribute unset, which is also how link() gets its unnamed objects.
    ManagedObject *insert(const QString &entity, const QString &name = QString())
    {
        ManagedObject *object = stores.project()->insertNewObject(entity);
        if (!name.isNull())
            object->setValue(u"name"_s, name);
        // Entities differ in their relationships, so each one is asked for before it is set; that
        // lets the same helper make tags, memos, networks, groups, relations and links.
        if (object->entity().hasRelationship(u"project"_s))
            object->setToOne(u"project"_s, project);
        if (object->entity().hasRelationship(u"creatingUser"_s))
            object->setToOne(u"creatingUser"_s, user);
        return object;
    }
    // The owner can be any object with a "comments" relationship: the tests pass quotations,
    // links, memos and the project itself. Repeated calls add further comments and replace none.
    ManagedObject *comment(ManagedObject *owner, const QString &text)
    {
        ManagedObject *comment = stores.project()->insertNewObject(u"Comment"_s);
        comment->setValue(u"plainText"_s, text);
        owner->addToMany(u"comments"_s, comment);
        return comment;
    }
    // Stores the channels as given, without limiting them to 0 to 255; what happens to larger
    // values is up to the export's colour form.
    ManagedObject *color(int red, int green, int blue)
    {
        ManagedObject *color = stores.project()->insertNewObject(u"Color"_s);
        color->setValue(u"foregroundRed"_s, red);
        color->setValue(u"foregroundGreen"_s, green);
        color->setValue(u"foregroundBlue"_s, blue);
        return color;
    }
    // Attaching a query term is all that makes a tag or a group smart here. The export then lists
    // it under the "super" element of its kind, with an identifier prefix of its own, such as
    // sco_1 in place of co_1.
    ManagedObject *smart(ManagedObject *object)
    {
        object->setToOne(u"queryTerm"_s, stores.project()->insertNewObject(u"QueryTerm"_s));
        return object;
    }
    // The item type has to agree with the relationship the caller fills afterwards: the tests pair
    // 8 with includedTags, 7 with includedMemos and 12 with includedNetworks.
    ManagedObject *group(const QString &name, int itemType, bool isSmart = false)
    {
        ManagedObject *group = insert(u"EntityGroup"_s, name);
        group->setValue(u"itemEntityType"_s, itemType);
        return isSmart ? smart(group) : group;
    }
    // The entity name decides the kind of link and so which ends fit as source and target. Without
    // a relation the relationship stays unset, and the exported link has no "rel" value.
    ManagedObject *link(const QString &entity, ManagedObject *source, ManagedObject *target,
                        ManagedObject *relation = nullptr)
    {
        ManagedObject *link = insert(entity);
        link->setToOne(u"source"_s, source);
        link->setToOne(u"target"_s, target);
        if (relation)
            link->setToOne(u"relation"_s, relation);
        return link;
    }
    // The type decides where the relation is exported: 1 puts it under codeLinkProtos, 2 under
    // hyperLinkProtos.
    ManagedObject *relation(const QString &name, int type)
    {
        ManagedObject *relation = insert(u"Relation"_s, name);
        relation->setValue(u"relationType"_s, type);
        return relation;
    }

    // Exports to "project.xml" (or without a URL); the action for its document.
    std::shared_ptr<VKTXMLExportAction> exportProject(quint64 options = 0, bool toFile = true,
                                                      VKTActionResultPtr *result = nullptr,
                                                      bool cancelled = false)
    {
        // Objects and relationships made just before are still pending changes; they are processed
        // before the action is built, so tests need not do it themselves.
        stores.project()->processPendingChanges();
        auto action = std::make_shared<VKTXMLExportAction>(
            toFile ? QUrl::fromLocalFile(path()) : QUrl(), project, options);
        VKTActionContext context;
        const VKTActionResultPtr done = perform(action, context, cancelled);
        // A caller that passes a result pointer expects a cancel or a failure and judges the
        // result itself. All other callers get the completion checked here, with the error's text
        // in the message.
        if (result)
            *result = done;
        else
            EXPECT_TRUE(done && done->hasCompleted())
                << (done ? done->error().debugDescription().toStdString() : std::string());
        // Only a completed export to a file has something to lint and an undo name to compare;
        // after a cancel or a failure the path may hold an older file that is no XML at all.
        if (toFile && done && done->hasCompleted()) {
            QString lint;
            EXPECT_TRUE(xmllintPasses(path(), &lint)) << lint.toStdString();
            EXPECT_EQ(context.undoActionName(), u"Export Project"_s);
        }
        return action;
    }
    QString path() const { return folder.filePath(u"project.xml"_s); }
    // Hidden files are listed too, so a temporary file left behind under a dotted name would show
    // up in the comparison.
    QStringList folderFiles() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Each test gets a fixture of its own and with it a new, empty folder, which is deleted with
    // its contents when the fixture goes.
    QTemporaryDir folder;
};

// Pins the exact bytes: declaration, indentation, attribute order and the order of sections. Every
// section is written even when it has no entries, so a change of layout anywhere in the format
// shows here first.
TEST_F(XMLExport, TheEmptyProjectGivesTheSkeleton)
{
    // The zone has to be set before the dates are made, since a QDateTime built from a date and a
    // time alone means local time. Set later, 14:05:09 could stand for another instant and be
    // written differently.
    const LocalTimeZone zone("Europe/Berlin");
    // Local times of the zone, written as they are.
    project->setValue(u"creationDate"_s, QDateTime(QDate(2019, 3, 7), QTime(14, 5, 9)));
    project->setValue(u"modificationDate"_s, QDateTime(QDate(2019, 3, 8), QTime(9, 0, 0)));
    const auto action = exportProject();
    EXPECT_EQ(withoutLastSaved(action->writtenData()),
              "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n"
              "<ziziziRU xmlns:trml=\"http://www.tavrel.com/project/ns2003\" lastSaved=\"\" "
              "creator=\"Tavrel\" method=\"TRML (TAVREL Markup Language)\" version=\"7.1.5\" "
              "mode=\"complete\">\n"
              "  <dovaZode name=\"Project\" au=\"Editor\" cDate=\"2019-03-07T14:05:09\" "
              "mDate=\"2019-03-08T09:00:00\" lastPD=\"\" prot=\"private\"/>\n"
              "  <coAuthors/>\n"
              "  <dataSources size=\"0\"/>\n"
              "  <primDocs size=\"0\"/>\n"
              "  <codes size=\"0\"/>\n"
              "  <superCodes size=\"0\"/>\n"
              "  <memos size=\"0\"/>\n"
              "  <families>\n"
              "    <codeFamilies size=\"0\"/>\n"
              "    <superCodeFamilies size=\"0\"/>\n"
              "    <memoFamilies size=\"0\"/>\n"
              "    <superMemoFamilies size=\"0\"/>\n"
              "    <primDocFamilies size=\"0\"/>\n"
              "    <superPrimDocFamilies size=\"0\"/>\n"
              "  </families>\n"
              "  <netViews size=\"0\"/>\n"
              "  <networkFamilies size=\"0\"/>\n"
              "  <superNetworkFamilies size=\"0\"/>\n"
              "  <links>\n"
              "    <objectSegmentLinks>\n"
              "      <codings size=\"0\"/>\n"
              "      <memoings size=\"0\"/>\n"
              "    </objectSegmentLinks>\n"
              "    <codeLinkProtos size=\"0\"/>\n"
              "    <codeLinks size=\"0\"/>\n"
              "    <hyperLinkProtos size=\"0\"/>\n"
              "    <hyperLinks size=\"0\"/>\n"
              "    <memoMemoLinks size=\"0\"/>\n"
              "    <memoCodeLinks size=\"0\"/>\n"
              "  </links>\n"
              "</ziziziRU>\n");
    // The finished file is alone in the folder: nothing used on the way to it stays behind.
    EXPECT_EQ(folderFiles(), QStringList { u"project.xml"_s });
}

// The conversions are static functions, so they are checked directly, without an export and
// without the fixture.
TEST(XMLExportValueForms, CleanedTextColoursAndDates)
{
    // Each character that XML 1.0 cannot hold becomes one blank, while tab, line feed and carriage
    // return stay. A surrogate without its partner counts as such a character: "lone ", U+DC00,
    // "!", U+D800 gives "lone", two blanks, "!" and a blank. A proper pair, the emoji, is kept
    // whole.
    const struct
    {
        QString text;
        QString cleaned;
    } texts[] = {
        { u"a\u0007b\u001Fc\td\ne\rf"_s, u"a b c\td\ne\rf"_s },
        { u"x\uFFFEy\uFFFFz"_s, u"x y z"_s },
        { u"lone "_s + QChar(0xDC00) + u"!"_s + QChar(0xD800), u"lone  ! "_s },
        { u"\U0001F600 \u00E9"_s, u"\U0001F600 \u00E9"_s },
        { QString(), QString(u""_s) },
    };
    for (const auto &c : texts)
        EXPECT_EQ(VKTXMLExportAction::validXMLString(c.text), c.cleaned);

    // Only a Color object is needed from the stores; the one object is overwritten for each case.
    ModelKitTest::ModelStores stores;
    auto *color = stores.project()->insertNewObject(u"Color"_s);
    // Two upper-case hexadecimal digits per channel, padded with a zero: 5 gives 05 and 16 gives
    // 10. A value above 255 is limited and does not wrap: 300 gives FF, where keeping the low byte
    // would give 2C.
    const struct
    {
        int red, green, blue;
        const char *written;
    } colors[] = { { 255, 128, 0, "FF8000" }, { 0, 0, 0, "000000" }, { 300, 5, 16, "FF0510" } };
    for (const auto &c : colors) {
        color->setValue(u"foregroundRed"_s, c.red);
        color->setValue(u"foregroundGreen"_s, c.green);
        color->setValue(u"foregroundBlue"_s, c.blue);
        EXPECT_EQ(VKTXMLExportAction::stringFromColor(color), QString::fromLatin1(c.written));
    }
    EXPECT_TRUE(VKTXMLExportAction::stringFromColor(nullptr).isEmpty());

    // Local time without zone, whatever the user's locale.
    const LocalTimeZone zone("Europe/Berlin");
    // A default-constructed QLocale is the current default, so it has to be taken before the
    // German one is set. The default applies to the whole process and would otherwise carry over
    // into later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Early March is still winter time in Berlin, one hour ahead of UTC, so 13:05:09 UTC is
    // written as 14:05:09, with no offset or zone after it.
    EXPECT_EQ(VKTXMLExportAction::stringFromDate(
                  QDateTime(QDate(2019, 3, 7), QTime(13, 5, 9), QTimeZone::utc())),
              u"2019-03-07T14:05:09"_s);
    // The check above is an EXPECT, so this line is reached and the locale restored even when the
    // text differs.
    QLocale::setDefault(previous);
    EXPECT_TRUE(VKTXMLExportAction::stringFromDate(QDateTime()).isEmpty());
}

// One of each kind: identifiers of every kind and their references, the content's lines, the
// members and nodes, links with and without relation, relations named alike.
TEST_F(XMLExport, ASmallProjectOfEveryKind)
{
    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    // "this->" is needed because the new variable already hides the method of the same name inside
    // its own initializer. The range is start 6 and length 5, the word "brave" in "Hello brave new
    // world".
    VKTQuotation *quotation = this->quotation(document, *textLocator(*table, 6, 5));
    comment(quotation, u"why\nthis"_s);
    // It begins earlier in the text than the first quotation but is expected second, as q1_2_2, so
    // the export's order is not that of the text positions.
    VKTQuotation *second = this->quotation(document, *textLocator(*table, 0, 5));

    // One name with a Latin letter outside ASCII, a character outside the Basic Multilingual Plane
    // and markup, so that references and escaping are tested together.
    ManagedObject *code = insert(u"Tag"_s, u"Caf\u00E9 \U0001F600 & <b>"_s);
    code->setToOne(u"color"_s, color(255, 128, 0));
    ManagedObject *other = insert(u"Tag"_s, u"Other"_s);
    ManagedObject *smartCode = smart(insert(u"Tag"_s, u"Smart"_s));
    ManagedObject *memo = insert(u"Memo"_s, u"Note"_s);
    memo->setValue(u"plainText"_s, u"a\n\nb"_s);
    ManagedObject *codeGroup = group(u"Codes"_s, 8);
    // Added out of name order on purpose of the check below, which expects the members sorted by
    // name and the smart code among them.
    codeGroup->addToMany(u"includedTags"_s, { other, code, smartCode });
    ManagedObject *memoGroup = group(u"Memos"_s, 7);
    memoGroup->addToMany(u"includedMemos"_s, memo);
    group(u"Smart memos"_s, 7, true);
    ManagedObject *networkGroup = group(u"Networks"_s, 12);
    ManagedObject *network = insert(u"Network"_s, u"Map"_s);
    networkGroup->addToMany(u"includedNetworks"_s, network);
    ManagedObject *node = stores.project()->insertNewObject(u"TagNode"_s);
    node->setToOne(u"representedEntity"_s, code);
    node->setToOne(u"network"_s, network);
    // A negative coordinate has to come out with its sign. This node gets no width or height, and
    // both attributes are expected to be absent.
    node->setValue(u"frameX"_s, -15);
    node->setValue(u"frameY"_s, 7);
    ManagedObject *sized = stores.project()->insertNewObject(u"MemoNode"_s);
    sized->setToOne(u"representedEntity"_s, memo);
    sized->setToOne(u"network"_s, network);
    // Setting one dimension is enough for both to be written: the expected node reads width 0 and
    // height 20.
    sized->setValue(u"frameHeight"_s, 20);

    ManagedObject *isA = relation(u"is a"_s, 1);
    relation(u"IS A"_s, 1);
    // Differs from the two relations above only in case and type. Identifiers are shared by both
    // types, so it is expected as IS A2 after IS A and IS A1.
    ManagedObject *hyperIsA = relation(u"Is A"_s, 2);
    relation(u"\u0001"_s, 1);
    // With both properties set, the single formalProp attribute has room for one; the test expects
    // "transitive" to win over "symmetric".
    isA->setValue(u"transitive"_s, true);
    isA->setValue(u"symmetric"_s, true);
    link(u"TagQuotationLink"_s, code, quotation);
    comment(link(u"MemoQuotationLink"_s, memo, quotation), u"memoing"_s);
    // Together with the next link the code is once a source and once a target, in line with the
    // cCount of 2 expected below; its one TagQuotationLink matches the qCount of 1.
    link(u"TagTagLink"_s, code, other, isA);
    link(u"TagTagLink"_s, other, code);
    link(u"QuotationQuotationLink"_s, second, quotation, hyperIsA);
    link(u"MemoTagLink"_s, memo, code);

    const auto action = exportProject();
    const QByteArray bytes = action->writtenData();
    // US-ASCII: one reference per character, the emoji one too.
    for (const char byte : bytes)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
    // The references are decimal: U+00E9 is 233 and U+1F600 is 128512. Encoding the emoji by
    // UTF-16 units would give 55357 and 56832 instead, two surrogates that no XML reader accepts.
    EXPECT_TRUE(bytes.contains("name=\"Caf&#233; &#128512; &amp; &lt;b&gt;\""));

    const std::unique_ptr<Platform::XMLDocument> xml = action->xmlDocument();
    ASSERT_TRUE(xml);
    const XMLNode root = xml->root();
    const XMLNode dataSource
        = root.firstChildElement(u"dataSources"_s).firstChildElement(u"dataSource"_s);
    EXPECT_EQ(dataSource.attributeValue(u"id"_s), u"doc_1"_s);
    EXPECT_EQ(dataSource.attributeValue(u"mime"_s), u"text/qhtml"_s);
    const XMLNode primDoc = root.firstChildElement(u"primDocs"_s).firstChildElement(u"primDoc"_s);
    EXPECT_EQ(primDoc.attributeValue(u"id"_s), u"pd_1_1"_s);
    EXPECT_EQ(primDoc.attributeValue(u"loc"_s), u"doc_1"_s);
    const QList<XMLNode> qs = primDoc.firstChildElement(u"quotations"_s).childElements(u"q"_s);
    ASSERT_EQ(qs.size(), 2);
    EXPECT_EQ(attributes(qs, u"id"_s), QStringList({ u"q1_1_1"_s, u"q1_2_2"_s }));
    // The end is exclusive: start 6 with length 5 gives "6 - 11".
    EXPECT_EQ(attributes(qs, u"loc"_s), QStringList({ u"6 - 11"_s, u"0 - 5"_s }));
    const XMLNode content = qs.first().firstChildElement(u"content"_s);
    EXPECT_EQ(content.attributeValue(u"size"_s), u"5"_s);
    EXPECT_EQ(content.firstChildElement(u"p"_s).stringValue(), u"brave"_s);
    const XMLNode quotationComment = qs.first().firstChildElement(u"comment"_s);
    EXPECT_EQ(quotationComment.attributeValue(u"type"_s), u"text/html"_s);
    // The size counts characters, the line feed included: 3 + 1 + 4 = 8. The comment stays in a
    // single "p" with its line feed inside, unlike the memo's text further down.
    EXPECT_EQ(quotationComment.attributeValue(u"size"_s), u"8"_s);
    EXPECT_EQ(quotationComment.firstChildElement(u"p"_s).stringValue(), u"why\nthis"_s);

    const QList<XMLNode> codes = root.firstChildElement(u"codes"_s).childElements(u"code"_s);
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(attributes(codes, u"id"_s), QStringList({ u"co_1"_s, u"co_2"_s }));
    EXPECT_EQ(codes.first().attributeValue(u"color"_s), u"FF8000"_s);
    // The identifier is compared in upper case and without braces. The cast is needed because
    // insert() returns the base type, which the typed UUID accessor is not called on here.
    EXPECT_EQ(codes.first().attributeValue(u"guid"_s),
              dynamic_cast<VKTTag *>(code)->UUID().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(codes.first().attributeValue(u"cCount"_s), u"2"_s);
    EXPECT_EQ(codes.first().attributeValue(u"qCount"_s), u"1"_s);
    // Smart codes are numbered on their own, so the third tag made is sco_1 and the list of plain
    // codes above holds two.
    EXPECT_EQ(root.firstChildElement(u"superCodes"_s)
                  .firstChildElement(u"superCode"_s)
                  .attributeValue(u"id"_s),
              u"sco_1"_s);
    const XMLNode memoElement = root.firstChildElement(u"memos"_s).firstChildElement(u"memo"_s);
    EXPECT_EQ(memoElement.attributeValue(u"fn"_s), u"me_1"_s);
    const XMLNode memoText = memoElement.firstChildElement(u"comment"_s);
    // "a", two line feeds and "b" are 4 characters. A memo's text is split at each line feed,
    // which gives three "p" elements, the middle one empty.
    EXPECT_EQ(memoText.attributeValue(u"size"_s), u"4"_s);
    EXPECT_EQ(memoText.childElements(u"p"_s).size(), 3);
    EXPECT_EQ(memoText.childElements(u"p"_s).at(1).stringValue(), QString());

    const XMLNode families = root.firstChildElement(u"families"_s);
    const XMLNode codeFamily
        = families.firstChildElement(u"codeFamilies"_s).firstChildElement(u"codeFamily"_s);
    EXPECT_EQ(codeFamily.attributeValue(u"id"_s), u"cf_1"_s);
    // Members by name; a smart code carries its own identifier.
    EXPECT_EQ(attributes(codeFamily.childElements(u"item"_s), u"id"_s),
              QStringList({ u"co_1"_s, u"co_2"_s, u"sco_1"_s }));
    const QString memoGroupID = families.firstChildElement(u"memoFamilies"_s)
                                    .firstChildElement(u"memoFamily"_s)
                                    .attributeValue(u"id"_s);
    EXPECT_EQ(memoGroupID, u"mf_1"_s);
    EXPECT_EQ(families.firstChildElement(u"superMemoFamilies"_s)
                  .firstChildElement(u"superMemoFamily"_s)
                  .attributeValue(u"id"_s),
              u"smf_1"_s);
    const QString networkGroupID = root.firstChildElement(u"networkFamilies"_s)
                                       .firstChildElement(u"networkFamily"_s)
                                       .attributeValue(u"id"_s);
    // The form of this identifier is left open; what matters is that it exists and doesn't collide
    // with that of the memo group, since both are first of their kind.
    EXPECT_FALSE(networkGroupID.isEmpty());
    EXPECT_NE(networkGroupID, memoGroupID);

    const XMLNode netView = root.firstChildElement(u"netViews"_s).firstChildElement(u"netView"_s);
    EXPECT_EQ(netView.attributeValue(u"id"_s), u"nw_1"_s);
    EXPECT_EQ(netView.attributeValue(u"size"_s), u"2"_s);
    // Each node is folded into one line of object, x, y, width and height. "-" stands for an
    // absent attribute, so leaving one out can be told from writing 0.
    QStringList nodes;
    for (const XMLNode &n : netView.childElements(u"node"_s))
        nodes.append(u"%1 %2 %3 %4 %5"_s.arg(
            n.attributeValue(u"obj"_s), n.attributeValue(u"x"_s), n.attributeValue(u"y"_s),
            n.attribute(u"width"_s).value_or(u"-"_s), n.attribute(u"height"_s).value_or(u"-"_s)));
    // Sorted so that this check doesn't depend on the order of the nodes in the document.
    nodes.sort();
    EXPECT_EQ(nodes, QStringList({ u"co_1 -15 7 - -"_s, u"me_1 0 0 0 20"_s }));

    const XMLNode links = root.firstChildElement(u"links"_s);
    const XMLNode coding = links.firstChildElement(u"objectSegmentLinks"_s)
                               .firstChildElement(u"codings"_s)
                               .firstChildElement(u"iLink"_s);
    EXPECT_EQ(coding.attributeValue(u"obj"_s), u"co_1"_s);
    EXPECT_EQ(coding.attributeValue(u"qRef"_s), u"q1_1_1"_s);
    const XMLNode memoing = links.firstChildElement(u"objectSegmentLinks"_s)
                                .firstChildElement(u"memoings"_s)
                                .firstChildElement(u"iLink"_s);
    EXPECT_EQ(memoing.firstChildElement(u"comment"_s).firstChildElement(u"p"_s).stringValue(),
              u"memoing"_s);
    // By name: "\u0001" (cleaned to a blank), "IS A", "is a"; then the hyperlink kind "Is A".
    const QList<XMLNode> protos
        = links.firstChildElement(u"codeLinkProtos"_s).childElements(u"codeLinkProto"_s);
    // Identifiers are the cleaned names in upper case. The first "IS A" is free; "is a" turns into
    // the same text and gets the suffix 1. A name cleaned to a blank is still a name and is kept
    // as it is.
    EXPECT_EQ(attributes(protos, u"id"_s), QStringList({ u" "_s, u"IS A"_s, u"IS A1"_s }));
    EXPECT_EQ(attributes(protos, u"formalProp"_s),
              QStringList({ u"asymmetric"_s, u"asymmetric"_s, u"transitive"_s }));
    EXPECT_EQ(links.firstChildElement(u"hyperLinkProtos"_s)
                  .firstChildElement(u"hyperLinkProto"_s)
                  .attributeValue(u"id"_s),
              u"IS A2"_s);
    const QList<XMLNode> codeLinks
        = links.firstChildElement(u"codeLinks"_s).childElements(u"codeLink"_s);
    // By source name, then target name: "Caf…" before "Other".
    EXPECT_EQ(attributes(codeLinks, u"rel"_s), QStringList({ u"IS A1"_s, QString() }));
    EXPECT_EQ(attributes(codeLinks, u"source"_s), QStringList({ u"co_1"_s, u"co_2"_s }));
    const XMLNode hyperLink
        = links.firstChildElement(u"hyperLinks"_s).firstChildElement(u"hyperLink"_s);
    // The link refers to its relation by the identifier given out above, not by the relation's
    // name "Is A".
    EXPECT_EQ(hyperLink.attributeValue(u"rel"_s), u"IS A2"_s);
    EXPECT_EQ(hyperLink.attributeValue(u"source"_s), u"q1_2_2"_s);
    EXPECT_EQ(links.firstChildElement(u"memoCodeLinks"_s)
                  .firstChildElement(u"memoCodeLink"_s)
                  .attributeValue(u"target"_s),
              u"co_1"_s);

    // Comments, members and nodes in a fixed order: the same project gives the same bytes.
    QList<ManagedObject *> added
        = { comment(quotation, u"another"_s), comment(quotation, u"third"_s) };
    // Brings in the comment made at the start of the test, so the list holds all three comments of
    // the quotation.
    added.prepend(quotation->toMany(u"comments"_s).first());
    // The expected order is worked out from the objects' own identifiers, as the text form of
    // their UUIDs compares, because those differ from run to run and no fixed list could be
    // written down.
    std::sort(added.begin(), added.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return QUuid::fromRfc4122(a->dataValue(u"uuidData"_s)).toString()
            < QUuid::fromRfc4122(b->dataValue(u"uuidData"_s)).toString();
    });
    QStringList byUUID;
    for (const ManagedObject *c : added)
        byUUID.append(c->stringValue(u"plainText"_s));
    // Exports over the same file again; the two comments added since the first export are pending
    // changes that exportProject() processes.
    const auto again = exportProject();
    const auto againXML = again->xmlDocument();
    QStringList written;
    for (const XMLNode &c : againXML->root()
                                .firstChildElement(u"primDocs"_s)
                                .firstChildElement(u"primDoc"_s)
                                .firstChildElement(u"quotations"_s)
                                .firstChildElement(u"q"_s)
                                .childElements(u"comment"_s))
        written.append(c.firstChildElement(u"p"_s).stringValue());
    EXPECT_EQ(written, byUUID);
    const QByteArray first = withoutLastSaved(again->writtenData());
    // Nothing changes in the project between these two exports, so apart from lastSaved every byte
    // has to agree.
    EXPECT_EQ(withoutLastSaved(exportProject()->writtenData()), first);
}

// Relations that clean to nothing and names alike get unique identifiers.
TEST_F(XMLExport, RelationIdentifiersAreUnique)
{
    // insert() skips a null name, so this relation has none set at all. Relations without a usable
    // name are numbered from REL1, while names that clash start without a suffix and count on: IS
    // A, IS A1, IS A2.
    relation(QString(), 1);
    relation(u""_s, 1);
    relation(u"IS A"_s, 1);
    relation(u"Is A"_s, 1);
    relation(u"is a"_s, 1);
    const auto action = exportProject();
    const auto xml = action->xmlDocument();
    ASSERT_TRUE(xml);
    const QList<XMLNode> protos = xml->root()
                                      .firstChildElement(u"links"_s)
                                      .firstChildElement(u"codeLinkProtos"_s)
                                      .childElements(u"codeLinkProto"_s);
    EXPECT_EQ(attributes(protos, u"id"_s),
              QStringList({ u"REL1"_s, u"REL2"_s, u"IS A"_s, u"IS A1"_s, u"IS A2"_s }));
}

TEST_F(XMLExport, OptionsLeaveOutTheirParts)
{
    // The memo has both a text and a comment of its own, which lets the cases tell the two apart:
    // the comments can be left out while the text has to stay.
    ManagedObject *memo = insert(u"Memo"_s, u"Note"_s);
    memo->setValue(u"plainText"_s, u"text"_s);
    comment(memo, u"own comment"_s);
    comment(project, u"project comment"_s);
    insert(u"Network"_s, u"Map"_s);
    group(u"Networks"_s, 12);
    // Gives each top-level element as "name:number of children", so a section that is missing can
    // be told from one that is present but empty.
    const auto children = [](const Platform::XMLDocument &xml) {
        QStringList names;
        for (const XMLNode &child : xml.root().childElements())
            names.append(u"%1:%2"_s.arg(child.localName()).arg(child.childElements().size()));
        return names;
    };
    // The options are bits and can be combined; 0 leaves nothing out. With 64 the families element
    // stays but is empty and both network family sections go; 32 removes memos and netViews
    // together; 2, 16 and 128 combined remove primDocs, codes, superCodes and links.
    const struct
    {
        quint64 options;
        QStringList children;
    } cases[] = {
        { 0,
          { u"dovaZode:1"_s, u"coAuthors:0"_s, u"dataSources:0"_s, u"primDocs:0"_s, u"codes:0"_s,
            u"superCodes:0"_s, u"memos:1"_s, u"families:6"_s, u"netViews:1"_s,
            u"networkFamilies:1"_s, u"superNetworkFamilies:0"_s, u"links:7"_s } },
        { 64,
          { u"dovaZode:1"_s, u"coAuthors:0"_s, u"dataSources:0"_s, u"primDocs:0"_s, u"codes:0"_s,
            u"superCodes:0"_s, u"memos:1"_s, u"families:0"_s, u"netViews:1"_s, u"links:7"_s } },
        { 32,
          { u"dovaZode:1"_s, u"coAuthors:0"_s, u"dataSources:0"_s, u"primDocs:0"_s, u"codes:0"_s,
            u"superCodes:0"_s, u"families:6"_s, u"networkFamilies:1"_s, u"superNetworkFamilies:0"_s,
            u"links:7"_s } },
        { 2 | 16 | 128,
          { u"dovaZode:1"_s, u"coAuthors:0"_s, u"dataSources:0"_s, u"memos:1"_s, u"families:6"_s,
            u"netViews:1"_s, u"networkFamilies:1"_s, u"superNetworkFamilies:0"_s } },
        // Without comments the project has none; the memo keeps its text.
        { 1,
          { u"dovaZode:0"_s, u"coAuthors:0"_s, u"dataSources:0"_s, u"primDocs:0"_s, u"codes:0"_s,
            u"superCodes:0"_s, u"memos:1"_s, u"families:6"_s, u"netViews:1"_s,
            u"networkFamilies:1"_s, u"superNetworkFamilies:0"_s, u"links:7"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        const auto action = exportProject(c.options);
        const auto xml = action->xmlDocument();
        ASSERT_TRUE(xml);
        EXPECT_EQ(children(*xml), c.children);
        const XMLNode memoText = xml->root()
                                     .firstChildElement(u"memos"_s)
                                     .firstChildElement(u"memo"_s)
                                     .firstChildElement(u"comment"_s);
        // With bit 32 there is no memos element, so memoText is a null node and has no text to
        // compare.
        if (!(c.options & 32)) {
            EXPECT_EQ(memoText.firstChildElement(u"p"_s).stringValue(), u"text"_s);
        }
    }
}

// Without a URL nothing is written beside anything, and the document is held.
TEST_F(XMLExport, WithoutAURLTheDocumentIsHeld)
{
    insert(u"Tag"_s, u"Code"_s);
    const auto action = exportProject(0, false);
    // The list must be empty, not just lack project.xml: no temporary file may be made in the
    // folder either.
    EXPECT_TRUE(folderFiles().isEmpty());
    const auto xml = action->xmlDocument();
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->root().localName(), u"ziziziRU"_s);
    EXPECT_EQ(xml->root().firstChildElement(u"codes"_s).attributeValue(u"size"_s), u"1"_s);
}

// The export's task gets one unit per written entry, the ones handed on together included, and
// the last one: 2 for the document, 400 quotations, 400 codes, a memo, a group and 1. Its total
// also counts the 800 links, which advance nothing. Inner tasks end full.
TEST_F(XMLExport, TheTaskGetsEachOfItsUnits)
{
    // Records tasks as a stack. beginTask() pushes the declared units, updateTask() credits the
    // innermost open task and endTask() moves it to "ended". Inner tasks therefore end before the
    // one around them, and the outermost is last in the list. The base class is called in each
    // method, so its own bookkeeping goes on.
    class UnitsMonitor : public VKTProgressMonitor
    {
    public:
        void beginTask(quint64 units) override
        {
            VKTProgressMonitor::beginTask(units);
            open.append({ units, 0 });
        }
        void updateTask(quint64 units) override
        {
            VKTProgressMonitor::updateTask(units);
            if (!open.isEmpty())
                open.last().second += units;
        }
        void endTask() override
        {
            // An endTask() without a matching beginTask() is ignored here, since takeLast() on an
            // empty list is not allowed.
            if (!open.isEmpty())
                ended.append(open.takeLast());
            VKTProgressMonitor::endTask();
        }
        QList<QPair<quint64, quint64>> open, ended; // declared, done
    };

    // The text is 18 characters long; the locators below start at 0 to 9 and cover 3, so they end
    // at 12 at the latest and stay inside it.
    const QString html = u"<html><body><p id=\"1\">one two three four</p></body></html>"_s;
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    ManagedObject *memo = insert(u"Memo"_s, u"Memo"_s);
    ManagedObject *codes = group(u"Codes"_s, 8);
    // Each round adds a code, a quotation and two links. Done units: 2 + 400 + 400 + 1 + 1 + 1 =
    // 805; with the 800 links the declared total is 1605. A change of the count here changes both
    // numbers.
    for (int index = 0; index < 400; ++index) {
        ManagedObject *code = insert(u"Tag"_s, u"Code %1"_s.arg(index));
        codes->addToMany(u"includedTags"_s, code);
        link(u"TagQuotationLink"_s, code, quotation(document, *textLocator(*table, index % 10, 3)));
        link(u"MemoTagLink"_s, memo, code);
    }
    stores.project()->processPendingChanges();

    UnitsMonitor monitor;
    VKTActionContext context;
    // Runs the action directly, because exportProject() takes no monitor; that is also why the
    // pending changes are processed by hand above.
    const VKTActionResultPtr result = LibraryTest::performAction(
        stores, std::make_shared<VKTXMLExportAction>(QUrl::fromLocalFile(path()), project), context,
        monitor);
    ASSERT_TRUE(result && result->hasCompleted());
    // An empty stack means every task that was begun has been ended. It has to hold before the
    // last ended entry can be taken for the outermost task.
    ASSERT_TRUE(monitor.open.isEmpty());
    ASSERT_FALSE(monitor.ended.isEmpty());
    // The export's task is the outermost one.
    EXPECT_EQ(monitor.ended.last(), qMakePair(quint64(1605), quint64(805)));
    monitor.ended.removeLast();
    for (const auto &[declared, done] : std::as_const(monitor.ended))
        EXPECT_EQ(done, declared);
}

// A Cancel leaves an older file as it was and nothing beside it; a failed write or rename is
// the file system's error, the older file again untouched.
TEST_F(XMLExport, CancelAndFailuresLeaveTheTarget)
{
    {
        // The block closes the file, and so flushes it, before the export looks at the target.
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // A target that can't be opened reads as empty bytes, so a deleted file fails the comparison
    // with "old" just as a changed one does.
    const auto read = [&] {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    VKTActionResultPtr result;
    exportProject(0, true, &result, true);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isCancelled());
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(folderFiles(), QStringList { u"project.xml"_s });

    using Platform::FileSystem::FaultStep;
    // One case for each step on the way to the target: making the temporary file, writing it,
    // syncing it and renaming it into place. The error numbers differ, so the code in the result
    // shows which step it came from.
    const struct
    {
        FaultStep step;
        int error;
    } cases[] = { { FaultStep::CreateTemporaryFile, EACCES },
                  { FaultStep::WriteData, ENOSPC },
                  { FaultStep::SyncFile, EIO },
                  { FaultStep::RenameIntoPlace, EXDEV } };
    for (const auto &c : cases) {
        SCOPED_TRACE(Platform::FileSystem::faultStepName(c.step).toStdString());
        // Returns the error number at the chosen step and 0, which lets the step go on, at the
        // others. The hook lives for one round of the loop, so no fault reaches the next case.
        const Platform::FileSystem::ScopedFaultHook hook(
            [&](FaultStep step, const QString &) { return step == c.step ? c.error : 0; });
        exportProject(0, true, &result);
        ASSERT_TRUE(result);
        // A failure is a third outcome: neither completed nor cancelled, with the error in the
        // result.
        EXPECT_FALSE(result->hasCompleted());
        EXPECT_FALSE(result->isCancelled());
        EXPECT_EQ(result->error().code(), c.error);
        EXPECT_EQ(read(), "old");
        // The rename fails after the temporary file has been written in full, so this also shows
        // that such a file is cleaned up.
        EXPECT_EQ(folderFiles(), QStringList { u"project.xml"_s });
    }

    // The file system refusing the document's last bytes (here a file size limit one byte short
    // of the document) is a failure with its error, not a shortened file in the target's place.
    const auto size = rlim_t(exportProject(0, false)->writtenData().size());
    ASSERT_GT(size, 1u);
    // The limits are read before they are changed, so that they can be put back afterwards.
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // write() return with EFBIG, the error checked below.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    limited.rlim_cur = size - 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    exportProject(0, true, &result);
    // The limit holds for every file the process writes, so it is lifted before any ASSERT below
    // could leave the function with it still in force. The signal handler follows last, once the
    // limit can no longer raise the signal.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasCompleted());
    EXPECT_EQ(result->error().code(), EFBIG);
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(folderFiles(), QStringList { u"project.xml"_s });
}

} // namespace
