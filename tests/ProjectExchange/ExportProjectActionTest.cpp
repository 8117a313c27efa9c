// The HPRX project export over real stores: the document's frame, its IDs and cost, the archive
// it packs (one zip with "project.vrqx" and each content file) and where the archive goes: an
// older file is replaced only by a complete archive, never on a failure or a cancel.

#include "ProjectExchange/VKTExportProjectAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Library/VKTContent+VKTAction.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXXMLGenerator.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"
#include "TestSupport/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Expected text for a project of one user and nothing else, compared character for character, so
// indents and line order count, even the deeper indent of wordLists. Two words are placeholders:
// SAVED is what frame() puts in for the date, and FLAGS follows version="2.2" without a space. A
// replacement for FLAGS must therefore bring its own leading space, or be empty when no flag is
// set.
const QString exportFrameOfNothing
    = QString::fromUtf16(uR"frame(<?xml version="1.0" encoding="utf-8" ?>
<ziziziRU xmlns:trml="http://tavrel.org/trml/2.2" saved="SAVED" creator="Tavrel for Mac OS X" creatorVersion="8.4.4" method="TRML (TAVREL Markup Language)" version="2.2"FLAGS mode="complete">
  <users>
    <user id="usr_1" name="Editor" guid="0E4F5C1A-7A5B-4C3D-9E8F-112233445566"/>
  </users>
  <dovaZode name="Project" guid="5A6B7C8D-1E2F-4A3B-8C4D-665544332211"/>
  <coAuthors>
  </coAuthors>
  <colors>
  </colors>
  <memoTypes>
  </memoTypes>
  <contents>
  </contents>
  <media>
  </media>
  <documents>
  </documents>
  <synchroSequences>
  </synchroSequences>
  <tags>
  </tags>
  <memos>
  </memos>
  <networkViews>
  </networkViews>
  <relations>
  </relations>
  <links>
  </links>
  <groups>
    <tagGroups>
    </tagGroups>
    <memoGroups>
    </memoGroups>
    <documentGroups>
    </documentGroups>
    <networkGroups>
    </networkGroups>
  </groups>
  <queryTerms>
  </queryTerms>
    <wordLists>
    </wordLists>
</ziziziRU>)frame");

// Tests reach the export by two routes. frame() builds a session and a generator directly and
// keeps the document in memory, which suits checks of its text. exportProject() runs the whole
// action and leaves an archive in the temporary folder, which suits checks of files. The stores,
// the project and the user come from the base fixture.
class ExportProject : public LibraryTest::ContentActionFixture
{
protected:
    // Sessions are given the address of this object, so it is a member and outlives every session
    // a test creates. Its platform and version show up in the frame as creator and creatorVersion.
    const VKTHPRXDefinition definition { VKTHPRXDefinition::version22,
                                         VKTHPRXCreatorInfo::creatorWithPlatformString(
                                             VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s) };
    QTemporaryDir folder;
    // The last document frame() generated, with its real date. Schema checks need this one,
    // because the text frame() returns holds the word SAVED where a date belongs.
    QString lastText;

    QString destination() const { return folder.filePath(u"Study.vrqproj"_s); }
    // A failed ASSERT leaves only this function: the calling test is marked as failed but runs on
    // with whatever was saved.
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    // Returns the result unchecked, since callers expect failures and cancels as well as
    // successes. A partSize of 0 leaves the action's own part size in force.
    VKTActionResultPtr exportProject(bool cancelled = false, qint64 partSize = 0)
    {
        auto action
            = std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(destination()), project,
                                                       VKTExportProjectAction::containerFormatHPRX);
        if (partSize > 0)
            action->setPartSize(partSize);
        return perform(action, cancelled);
    }
    // Each call gathers into a new session, so a test can change the project and call again to see
    // the effect.
    QString frame()
    {
        VKTHPRXExportSession session(project, &definition);
        session.gatherEntities();
        VKTHPRXXMLGenerator generator(session);
        Platform::Error error;
        QString text = generator.generateXMLWithError(&error);
        EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
        // Copied before the replacement below, which edits text in place.
        lastText = text;
        // Accepts whole seconds and a closing Z only: 2019-03-04T05:06:07Z matches, while a
        // fraction of a second or an offset such as +01:00 does not.
        static const QRegularExpression saved(
            u"saved=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\""_s);
        // Checked on its own because replacing a pattern that is not found changes nothing, and
        // the caller would then see only a long text mismatch.
        EXPECT_TRUE(saved.match(text).hasMatch());
        return text.replace(saved, u"saved=\"SAVED\""_s);
    }
    // Hidden entries are listed too, so that a temporary left behind under a dot name is noticed.
    // Sorting by name keeps comparisons steady.
    QStringList folderEntries() const
    {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A file that is missing or cannot be opened reads as empty bytes, which differ from the older
    // file's text, so such a loss fails the caller's comparison.
    QByteArray destinationBytes() const
    {
        QFile file(destination());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Opening for writing truncates, so this also resets the destination after an earlier run has
    // placed a real archive there.
    void putOldFile()
    {
        QFile file(destination());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the older archive");
    }
};

TEST_F(ExportProject, AProjectOfOneUserHasEveryEmptySectionInItsFrame)
{
    // The expected text spells out these two guids in upper case, so the user and the project must
    // carry them before frame() runs.
    user->setUUID(QUuid(u"0E4F5C1A-7A5B-4C3D-9E8F-112233445566"_s));
    project->setUUID(QUuid(u"5A6B7C8D-1E2F-4A3B-8C4D-665544332211"_s));
    save();
    const QString text = frame();
    // The constant is copied first because replace() edits the string it is called on. Comparing
    // as std::string lets a mismatch print as readable text.
    EXPECT_EQ(text.toStdString(),
              QString(exportFrameOfNothing).replace(u"FLAGS"_s, QString()).toStdString());
    const auto schema = Platform::XMLSchema::forResource(
        VKTHPRXSchemaResourceFolder + u'/' + VKTHPRXSchemaResourceName, VKTHPRXSchemaResourceType);
    ASSERT_TRUE(schema);
    Platform::Error error;
    EXPECT_TRUE(schema->validateData(lastText.toUtf8(), u"frame"_s, &error))
        << error.debugDescription().toStdString();

    // The duplicate-codings flag, written only as "true".
    project->setAllowsDuplicateTagQuotationLinksValue(true);
    // Nothing is saved between setting the flag and this call: the new session reads the project
    // object as it stands.
    EXPECT_EQ(
        frame(),
        QString(exportFrameOfNothing).replace(u"FLAGS"_s, u" allowDuplicateCodings=\"true\""_s));

    // A legacy (QHTML1) text sets its flag, written before the duplicate-codings one.
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setProject(project);
    memo->setContentHandle(handleFor("<html><body><p>Old</p></body></html>", u"public.html"_s));
    save();
    const QString root = frame().section(u'\n', 1, 1);
    EXPECT_TRUE(root.endsWith(u" version=\"2.2\" hasQHtml1Content=\"true\""
                              u" allowDuplicateCodings=\"true\" mode=\"complete\">"_s))
        << root.toStdString();
}

// Starts from a document the exporter really wrote and spoils one thing at a time, so each refusal
// can be put down to that one change.
TEST_F(ExportProject, TheSchemaRefusesFramesThisVersionDoesNotWrite)
{
    save();
    frame();
    const QString written = lastText;
    const auto schema = Platform::XMLSchema::forResource(
        VKTHPRXSchemaResourceFolder + u'/' + VKTHPRXSchemaResourceName, VKTHPRXSchemaResourceType);
    ASSERT_TRUE(schema);
    // Looser than the pattern in frame(): it takes any value between the quotes, so the whole date
    // can be swapped for another.
    const QRegularExpression saved(u"saved=\"[^\"]*\""_s);
    // The cases go beyond the shape of the elements. cUser="usr_9" is well placed but points to a
    // user that is not there, as only usr_1 exists, and a second usr_1 has the right form but
    // repeats an ID. The schema has to check references and uniqueness to refuse these two.
    const struct
    {
        const char *what;
        QString text;
    } refused[] = {
        { "another version",
          QString(written).replace(u" version=\"2.2\""_s, u" version=\"2.1\""_s) },
        { "another mode", QString(written).replace(u"mode=\"complete\""_s, u"mode=\"partial\""_s) },
        { "another method", QString(written).replace(u"TRML (TAVREL"_s, u"XML (TAVREL"_s) },
        { "a date without its zone",
          QString(written).replace(saved, u"saved=\"2019-03-04T05:06:07\""_s) },
        { "a flag other than true",
          QString(written).replace(u" mode="_s, u" hasLinkedMedia=\"false\" mode="_s) },
        { "text in a section", QString(written).replace(u"<users>\n"_s, u"<users>someone\n"_s) },
        { "an element in a section not written yet",
          QString(written).replace(u"<tags>\n"_s, u"<tags>\n<tag/>\n"_s) },
        { "a user the file does not hold",
          QString(written).replace(u"<dovaZode "_s, u"<dovaZode cUser=\"usr_9\" "_s) },
        { "one user ID twice",
          QString(written).replace(u"  </users>"_s,
                                   u"<user id=\"usr_1\" name=\"Again\"/>\n  </users>"_s) },
        { "a user without its ID",
          QString(written).replace(u"<user id=\"usr_1\" "_s, u"<user "_s) },
        { "a colour in lower case",
          QString(written).replace(
              u"<colors>\n"_s,
              u"<colors>\n<color id=\"col_1\" rgb=\"ff8000\" rgbBG=\"000000\"/>\n"_s) },
    };
    for (const auto &c : refused) {
        // Guards the cases themselves: if the exporter's wording changes and a search text is no
        // longer found, the replacement leaves a valid document, and the case would test nothing.
        ASSERT_NE(c.text, written) << c.what;
        Platform::Error error;
        EXPECT_FALSE(schema->validateData(c.text.toUtf8(), u"frame"_s, &error)) << c.what;
        // The refusal has to be the schema's verdict; an error of another domain or code does not
        // pass.
        EXPECT_TRUE(
            error.hasDomainAndCode(Platform::XMLErrorDomain, Platform::XMLSchemaInvalidError))
            << c.what << ": " << error.debugDescription().toStdString();
    }
    Platform::Error error;
    // The counterpart to the refused date: a date far in the past is accepted as long as it has
    // its zone, so the rule concerns the form and not the year.
    EXPECT_TRUE(schema->validateData(
        QString(written).replace(saved, u"saved=\"0001-12-30T00:00:00Z\""_s).toUtf8(), u"frame"_s,
        &error))
        << error.debugDescription().toStdString();
}

TEST_F(ExportProject, IDsFollowNumbersAndTheOrderOfFirstRequest)
{
    // No gathering takes place here. IDs are worked out when an element is asked for, even for
    // objects inserted after the session was made.
    VKTHPRXExportSession session(project, &definition);
    QList<VKTDocument *> documents;
    // The gap between 2 and 5 tells numbers from positions: the third document must become doc_5,
    // where counting would give doc_3.
    for (const quint64 number : { 1, 2, 5 }) {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(number);
        document->setProject(project);
        // A quotation hangs on a layer and has no direct link to its document here, so the 5 in
        // q_5_1 is reached through the layer.
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        documents << document;
    }
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setLayer(documents.at(2)->layers().first());
    quotation->setNumberValue(1);
    auto *first = VKTTag::insertInManagedObjectContext(stores.project());
    auto *second = VKTTag::insertInManagedObjectContext(stores.project());
    auto *codeCodeRelation = VKTRelation::insertInManagedObjectContext(stores.project());
    // The ID depends on the relation type: the relation of type 1 gets ttr_1 below, and the one of
    // type 3 gets none.
    codeCodeRelation->setRelationTypeValue(1);
    auto *codingRelation = VKTRelation::insertInManagedObjectContext(stores.project());
    codingRelation->setRelationTypeValue(3);
    stores.project()->processPendingChanges();

    EXPECT_EQ(session.HPRXIDForElement(documents.at(0)), u"doc_1"_s);
    EXPECT_EQ(session.HPRXIDForElement(documents.at(2)), u"doc_5"_s);
    EXPECT_EQ(session.HPRXIDForElement(quotation), u"q_5_1"_s);
    // The second tag is asked for first and so takes t_1. Asking again returns the same ID without
    // moving the counter, which is why the tag made first then gets t_2 and not t_3.
    EXPECT_EQ(session.HPRXIDForElement(second), u"t_1"_s);
    EXPECT_EQ(session.HPRXIDForElement(second), u"t_1"_s);
    EXPECT_EQ(session.HPRXIDForElement(first), u"t_2"_s);
    EXPECT_EQ(session.HPRXIDForElement(codeCodeRelation), u"ttr_1"_s);
    // An element without an ID yields an empty string rather than an error; a null QString and an
    // empty one compare equal here.
    EXPECT_EQ(session.HPRXIDForElement(codingRelation), QString());
    EXPECT_EQ(session.HPRXIDForElement(documents.at(0)->layers().first()), QString());
    EXPECT_EQ(session.HPRXIDForElement(user), u"usr_1"_s);
}

TEST_F(ExportProject, IDsOfLargeNumbersAndOfObjectsSharingAUUIDStayAsGiven)
{
    // One session serves the whole test on purpose: the later steps rely on the IDs and counters
    // it has kept from the earlier ones.
    VKTHPRXExportSession session(project, &definition);
    // Gives each document one layer, because quotationNumbered() takes the first layer and needs
    // the list to hold one.
    const auto documentNumbered = [&](quint64 number) {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(number);
        document->setProject(project);
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        return document;
    };
    const auto quotationNumbered = [&](VKTDocument *document, quint64 number) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
        quotation->setLayer(document->layers().first());
        quotation->setNumberValue(number);
        return quotation;
    };
    // 2^28 is 268435456, the first number that needs a 29th bit. The cases use it and the number
    // just below, 268435455, to cover both sides of that edge.
    const quint64 wide = quint64(1) << 28;
    VKTDocument *five = documentNumbered(5);
    VKTDocument *wideDocument = documentNumbered(wide);
    // Numbers are stored in 32 bits.
    VKTDocument *largest = documentNumbered(std::numeric_limits<quint32>::max());
    // Large numbers are tried in the document, in the quotation and in both. The last case needs
    // 32 bits for each number, 64 for the pair, and neither may be cut short or run into the
    // other.
    const struct
    {
        const char *what;
        Platform::Object *object;
        QString id;
    } cases[] = {
        { "a document past 28 bits", wideDocument, u"doc_268435456"_s },
        { "the largest number", largest, u"doc_4294967295"_s },
        { "a quotation of a wide document", quotationNumbered(wideDocument, 3),
          u"q_268435456_3"_s },
        { "a wide quotation number", quotationNumbered(five, wide), u"q_5_268435456"_s },
        { "both below 28 bits", quotationNumbered(five, wide - 1), u"q_5_268435455"_s },
        { "of the largest document", quotationNumbered(largest, 7), u"q_4294967295_7"_s },
        { "the largest of both", quotationNumbered(largest, std::numeric_limits<quint32>::max()),
          u"q_4294967295_4294967295"_s },
    };
    stores.project()->processPendingChanges();
    // The first pass creates the IDs and the second reads them back, so an ID that is made
    // correctly but remembered wrongly shows up in the second.
    for (const auto &c : cases)
        EXPECT_EQ(session.HPRXIDForElement(c.object), c.id) << c.what;
    for (const auto &c : cases)
        EXPECT_EQ(session.HPRXIDForElement(c.object), c.id) << c.what << ", asked again";

    // Damaged data: an object carrying another's UUID is given the ID that UUID already has,
    // whatever their kinds, and no counter moves for it.
    VKTQuotation *quotation = quotationNumbered(five, 2);
    VKTQuotation *wideQuotation = quotationNumbered(wideDocument, 4);
    auto *code = VKTTag::insertInManagedObjectContext(stores.project());
    auto *twin = VKTTag::insertInManagedObjectContext(stores.project());
    auto *other = VKTTag::insertInManagedObjectContext(stores.project());
    twin->setUuidData(quotation->uuidData());
    other->setUuidData(wideQuotation->uuidData());
    // By its number this document would be doc_9. Carrying the tag's UUID, it has to come out as
    // t_1.
    VKTDocument *copy = documentNumbered(9);
    copy->setUuidData(code->uuidData());
    stores.project()->processPendingChanges();
    // The order of these requests matters: the first object asked for settles the ID of its UUID,
    // so each owner comes before the object that shares its UUID.
    EXPECT_EQ(session.HPRXIDForElement(quotation), u"q_5_2"_s);
    EXPECT_EQ(session.HPRXIDForElement(twin), u"q_5_2"_s);
    EXPECT_EQ(session.HPRXIDForElement(wideQuotation), u"q_268435456_4"_s);
    EXPECT_EQ(session.HPRXIDForElement(other), u"q_268435456_4"_s);
    EXPECT_EQ(session.HPRXIDForElement(code), u"t_1"_s);
    EXPECT_EQ(session.HPRXIDForElement(copy), u"t_1"_s);
    // Proves that the counter stood still: two tags, twin and other, were asked for since t_1 was
    // given, yet the next new tag gets t_2 and not t_4.
    EXPECT_EQ(session.HPRXIDForElement(VKTTag::insertInManagedObjectContext(stores.project())),
              u"t_2"_s);
}

TEST_F(ExportProject, GatheredListsComeByUUIDAndEqualUUIDsInTheFetchsOrder)
{
    // Each kind's objects are made in this order; the list must come by UUID bytes, data
    // that is no UUID counting as zeros, and equal keys in the order the store gives them.
    const QList<QByteArray> uuids {
        QByteArray::fromHex("ff000000000000000000000000000000"),
        QByteArray::fromHex("55000000000000000000000000000001"),
        QByteArray("abc"),
        QByteArray::fromHex("00000000000000000000000000000002"),
        QByteArray::fromHex("7fffffffffffffffffffffffffffffff"),
        QByteArray::fromHex("55000000000000000000000000000001"),
        QByteArray::fromHex("80000000000000000000000000000000"),
        QByteArray::fromHex("00000000000000000000000000000000"),
        QByteArray::fromHex("00000000000000010000000000000000"),
    };
    // The UUIDs are picked for their order. 7f, 80 and ff at the front sort in that way only when
    // bytes count as unsigned. The one ending in 02 comes before the one with 01 in its eighth
    // byte, because the earlier byte decides. Two pairs tie: the repeated 55 value, and "abc" with
    // the all-zero one.
    QList<Platform::ManagedObject *> links, codes;
    for (const QByteArray &uuid : uuids) {
        auto *link = VKTTagTagLink::insertInManagedObjectContext(stores.project());
        link->setUuidData(uuid);
        links << link;
        auto *code = VKTTag::insertInManagedObjectContext(stores.project());
        code->setUuidData(uuid);
        codes << code;
    }
    save();
    // Builds the reference order from the store's own fetch. The sort must be stable, since
    // objects with equal keys have to keep the fetch's order; an ordinary sort could swap them.
    const auto expected = [&](const QString &entityName) {
        QList<Platform::ManagedObject *> fetched
            = Platform::ObjectStoreConvenience::findAll(*stores.project(), entityName);
        // Anything that is not 16 bytes long counts as 16 zero bytes, so "abc" ranks level with
        // the all-zero UUID instead of being sorted by its letters.
        const auto key = [](const Platform::ManagedObject *object) {
            const QByteArray data = object->valueForKey(u"uuidData"_s).toByteArray();
            return data.size() == 16 ? data : QByteArray(16, '\0');
        };
        std::stable_sort(fetched.begin(), fetched.end(),
                         [&](const Platform::ManagedObject *a, const Platform::ManagedObject *b) {
                             return key(a) < key(b);
                         });
        return fetched;
    };
    VKTHPRXExportSession session(project, &definition);
    session.gatherEntities();
    const QList<Platform::ManagedObject *> gatheredLinks = session.tagTagLinks();
    // tags() gives a list of the concrete type, which is copied into a list of the base type so
    // that it can be compared with the fetched objects.
    QList<Platform::ManagedObject *> gatheredCodes;
    for (VKTTag *code : session.tags())
        gatheredCodes << code;
    // All nine must be there, repeated and malformed UUIDs included: sorting by UUID must not
    // merge or drop objects.
    ASSERT_EQ(gatheredLinks.size(), uuids.size());
    EXPECT_EQ(gatheredLinks, expected(VKTTagTagLink::entityName()));
    EXPECT_EQ(gatheredCodes, expected(VKTTag::entityName()));
    // A check that does not lean on expected(): the objects made first carry the ff UUID, the
    // greatest key, and so must come last.
    EXPECT_EQ(gatheredLinks.last(), links.at(0));
    EXPECT_EQ(gatheredCodes.last(), codes.at(0));
}

TEST_F(ExportProject, MemosOfOneTypeShareItAndTheCostCountsEveryItem)
{
    for (int i = 0; i < 2; ++i) {
        auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
        memo->setType(u"Theory"_s);
        memo->setProject(project);
    }
    save();
    VKTHPRXExportSession session(project, &definition);
    session.gatherEntities();
    ASSERT_EQ(session.memoTypes().size(), 1);
    EXPECT_EQ(session.HPRXIDForMemoType(session.memoTypes().first()), u"mt_1"_s);
    // Looking the type up by its text has to lead to the gathered one, so both memos refer to
    // mt_1.
    EXPECT_EQ(session.memoTypeForTypeString(u"Theory"_s), session.memoTypes().first());
    // One user, two memos, one memo type; 200 for the project element and the file.
    EXPECT_EQ(session.calculateCost(), (1 + 2 + 1) * 100 + 200u);
}

TEST_F(ExportProject, TheCostCountsTheQuotationsOfEveryDocument)
{
    // All quotations use this same place in the text, so the count has to go by quotation and not
    // by distinct location.
    const VKTTextLocator at(VKTHTMLRange { VKTHTMLLocationMakeWithTextOffset(1, 0),
                                           VKTHTMLLocationMakeWithTextOffset(1, 2) });
    const QString html = u"<html><body><p id=\"1\">Hello</p></body></html>"_s;
    VKTDocument *two = textDocument(html);
    VKTDocument *none = textDocument(html);
    VKTDocument *three = textDocument(html);
    // Listing a document several times gives it that many quotations: two for the first, three for
    // the last and none for the middle one, five in all.
    for (VKTDocument *document : { two, two, three, three, three })
        quotation(document, at);
    save();
    // Uses a new session for each count, because the numbers belong to what a session has
    // gathered. The tuple's order is two, none, three.
    const auto counted = [&](quint64 expectedTotal) {
        VKTHPRXExportSession session(project, &definition);
        session.gatherEntities();
        EXPECT_EQ(session.numberOfQuotations(), expectedTotal);
        return std::tuple { session.numberOfQuotationsOfDocument(two),
                            session.numberOfQuotationsOfDocument(none),
                            session.numberOfQuotationsOfDocument(three) };
    };
    EXPECT_EQ(counted(5), std::tuple(quint64(2), quint64(0), quint64(3)));
    // The documents' terms are valid from the first export on; a quotation made since counts.
    quotation(none, at);
    save();
    // One more quotation moves the total from 5 to 6 and the middle document from 0 to 1, while
    // the others stay. A count kept from the first export would still say 0.
    EXPECT_EQ(counted(6), std::tuple(quint64(2), quint64(1), quint64(3)));
}

TEST_F(ExportProject, TheArchiveHoldsTheDocumentAndEveryContentFile)
{
    VKTDocument *interview = textDocument(u"<html><body><p id=\"1\">Hello</p></body></html>"_s);
    save();
    const QByteArray html = fileBytes(interview->medium()->contentHandle());
    // Entry paths hold the UUID in upper case and without braces; any other spelling would not
    // find the content's parts.
    const QString handle
        = interview->medium()->contentHandle()->UUID().toString(QUuid::WithoutBraces).toUpper();

    // The tiny part size forces even this short content to be split: 45 bytes, for example, would
    // be stored as 20, 20 and 5.
    const VKTActionResultPtr result = exportProject(false, 20);
    // Unchanged is how a finished export reports success, since it writes a file but alters
    // nothing in the stores.
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    const auto entries = TavrelTest::readZipArchive(destination());
    ASSERT_TRUE(entries);
    QMap<QString, QByteArray> byName;
    for (const auto &entry : *entries)
        byName.insert(entry.name, entry.bytes);
    ASSERT_TRUE(byName.contains(u"project.vrqx"_s));
    // The content in parts of 20 bytes, joined back in order.
    QByteArray joined;
    // Parts are numbered from 0 and the loop ends at the first name not found. A missing part
    // therefore cuts the joined bytes short, and the comparison with the original fails.
    for (qint64 k = 0;
         byName.contains(VKTExchangeEntryWriter::partName(u"contents/%1/content"_s.arg(handle), k));
         ++k)
        joined += byName.value(
            VKTExchangeEntryWriter::partName(u"contents/%1/content"_s.arg(handle), k));
    EXPECT_EQ(joined, html);
    const auto schema = Platform::XMLSchema::forResource(
        VKTHPRXSchemaResourceFolder + u'/' + VKTHPRXSchemaResourceName, VKTHPRXSchemaResourceType);
    ASSERT_TRUE(schema);
    // The document is split in the same way, and a piece of 20 bytes is not valid XML by itself,
    // so it is joined before the schema sees it.
    QByteArray document;
    for (qint64 k = 0; byName.contains(VKTExchangeEntryWriter::partName(u"project.vrqx"_s, k)); ++k)
        document += byName.value(VKTExchangeEntryWriter::partName(u"project.vrqx"_s, k));
    Platform::Error error;
    EXPECT_TRUE(schema->validateData(document, u"project.vrqx"_s, &error))
        << error.debugDescription().toStdString();
    EXPECT_FALSE(document.contains("schemaLocation"));
    EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });
    // The export must leave the project store without unsaved edits.
    EXPECT_FALSE(stores.project()->hasChanges());

    // Exporting again replaces the archive.
    const QByteArray first = destinationBytes();
    // This run uses the action's own part size instead of 20, which helps the bytes differ from
    // the first archive and show that the file was replaced.
    ASSERT_EQ(exportProject()->type(), VKTActionResult::Unchanged);
    EXPECT_NE(destinationBytes(), first);
    EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });
}

TEST_F(ExportProject, AFailureOrACancelLeavesTheOlderFileAndNoTemporary)
{
    VKTDocument *interview = textDocument(u"<html><body><p id=\"1\">Hello</p></body></html>"_s);
    save();
    putOldFile();
    using Platform::FileSystem::FaultStep;
    for (const FaultStep step :
         { FaultStep::WriteData, FaultStep::RenameIntoPlace, FaultStep::CreateReplacementFolder }) {
        SCOPED_TRACE(Platform::FileSystem::faultStepName(step).toStdString());
        // Returns ENOSPC at the step under test, as if the disk were full, and 0 at the others to
        // let them go on. The hook lasts for one round of the loop, so faults do not add up.
        const Platform::FileSystem::ScopedFaultHook hook(
            [step](FaultStep at, const QString &) { return at == step ? ENOSPC : 0; });
        const VKTActionResultPtr result = exportProject();
        EXPECT_EQ(result->type(), VKTActionResult::Failure);
        EXPECT_EQ(destinationBytes(), "the older archive");
        // One entry in the folder means that the failed run also cleared away its partial archive.
        EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });
    }

    // A cancel has to be told apart from a failure in the result, though both leave the folder in
    // the same state.
    EXPECT_EQ(exportProject(true)->type(), VKTActionResult::Cancelled);
    EXPECT_EQ(destinationBytes(), "the older archive");
    EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });

    // A content file that cannot be read fails, naming what shows it and the file: a document
    // by its number and name, a memo by its name (the packing reads both once the document is
    // written).
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"Field notes"_s);
    memo->setProject(project);
    memo->setContentHandle(
        handleFor("<html><body><p>Notes</p></body></html>", u"com.tavrel.qhtml2"_s));
    save();
    const struct
    {
        VKTContentHandle *handle;
        QString name;
    } unreadableCases[] = { { interview->medium()->contentHandle(), u"1: Interview 1"_s },
                            { memo->contentHandle(), u"Field notes"_s } };
    for (const auto &c : unreadableCases) {
        SCOPED_TRACE(c.name.toStdString());
        // Noted before the file is moved, because the error has to name the path where the content
        // was expected.
        const QString content = c.handle->mainContent()->currentURL().toLocalFile();
        ASSERT_TRUE(QFile::rename(content, content + u".moved"_s));
        const VKTActionResultPtr unreadable = exportProject();
        ASSERT_EQ(unreadable->type(), VKTActionResult::Failure);
        const QString description = unreadable->error().localizedDescription();
        EXPECT_TRUE(description.contains(c.name)) << description.toStdString();
        EXPECT_TRUE(description.contains(content)) << description.toStdString();
        EXPECT_EQ(destinationBytes(), "the older archive");
        EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });
        // Put back before the next round: with the interview still missing, the memo's round could
        // fail on the interview and name the wrong item.
        ASSERT_TRUE(QFile::rename(content + u".moved"_s, content));
    }

    // A folder in the destination's place stays.
    ASSERT_TRUE(QFile::remove(destination()));
    // The content files are all back in place by now, so the folder standing at the destination is
    // what makes this export fail.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"Study.vrqproj"_s));
    EXPECT_EQ(exportProject()->type(), VKTActionResult::Failure);
    EXPECT_TRUE(QFileInfo(destination()).isDir());
    EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });
}

// Cancelled from its n-th question on: whichever step asks then (the gathering, the writing,
// the check, the packing) ends the export Cancelled with the older file as it was.
class CancelFromPollMonitor : public VKTProgressMonitor
{
public:
    explicit CancelFromPollMonitor(int from)
        : m_from(from)
    { }
    // Counts first and compares second, so from = 1 cancels at the very first question, and from =
    // 3 answers no twice and then yes from there on.
    bool isCancelled() const override { return ++m_polls >= m_from; }
    int polls() const { return m_polls; }

private:
    const int m_from;
    // Mutable because isCancelled() is const yet has to count; atomic so that the count stays
    // right if questions come from more than one thread.
    mutable std::atomic<int> m_polls { 0 };
};

TEST_F(ExportProject, ACancelAtAnyStepLeavesTheOlderFileAndNoTemporary)
{
    textDocument(u"<html><body><p id=\"1\">Hello</p></body></html>"_s);
    // A content that stays large once compressed: the archive is still being written behind
    // the export when a Cancel comes during its packing.
    QString noise;
    // A fixed seed gives the same text on every run, so a failure can be repeated.
    quint32 state = 7;
    for (int i = 0; i < 3 * 1024 * 1024; ++i) {
        state = state * 1103515245u + 12345u;
        // Bits 24 to 31 modulo 64 give 0 to 63, which are the characters '0' to 'o'. With 64
        // equally likely characters, each carries about 6 of its 8 bits, so compression can save
        // only about a quarter.
        noise += QChar(u'0' + int((state >> 24) % 64));
    }
    // The noise needs escaping because its range includes '<' and '>'. The very first step shows
    // it: state becomes 3429651764, its top byte is 204, 204 % 64 is 12, and '0' + 12 is '<'.
    textDocument(u"<html><body><p id=\"1\">"_s + noise.toHtmlEscaped() + u"</p></body></html>"_s);
    VKTTag *code = VKTTag::insertInManagedObjectContext(stores.project());
    code->setName(u"Code"_s);
    save();
    putOldFile();
    // Takes the monitor as an argument, which exportProject() does not offer, and gives each run a
    // new action and context.
    const auto run = [this](VKTProgressMonitor &monitor) {
        VKTActionContext context;
        return LibraryTest::performAction(
            stores,
            std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(destination()), project,
                                                     VKTExportProjectAction::containerFormatHPRX),
            context, monitor);
    };
    // A run with a limit out of reach counts the questions of a complete export, and that number
    // sets the range of the loop below.
    CancelFromPollMonitor never(std::numeric_limits<int>::max());
    ASSERT_EQ(run(never)->type(), VKTActionResult::Unchanged);
    const int polls = never.polls();
    // The gathering asks between its steps, so there are many questions before the writing.
    ASSERT_GT(polls, 20);
    for (int from = 1; from <= polls; ++from) {
        SCOPED_TRACE(from);
        // Needed in each round: the counting run, and any round that finishes before its cancel,
        // leaves a real archive in place of the older file.
        putOldFile();
        CancelFromPollMonitor monitor(from);
        const VKTActionResultPtr result = run(monitor);
        // The check asks at least once and then as long as it runs: a quicker run may ask
        // less often than the first and end before its n-th question.
        if (monitor.polls() < from) {
            // This run was not told to cancel, so it must have finished normally. The checks below
            // do not apply to it, since the older file has been rightly replaced.
            EXPECT_EQ(result->type(), VKTActionResult::Unchanged);
            continue;
        }
        EXPECT_EQ(result->type(), VKTActionResult::Cancelled);
        EXPECT_EQ(destinationBytes(), "the older archive");
        EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });
        // Cancelled at its first question, the gathering takes no further step.
        if (from == 1)
            EXPECT_EQ(monitor.taskName(), u"Gathering project information"_s);
    }
}

// Every task name the export gives, each once where it is told again.
class TaskNameMonitor : public VKTProgressMonitor
{
public:
    TaskNameMonitor()
    {
        addObserver([this](Property property) {
            if (property != Property::TaskName)
                return;
            const QString name = taskName();
            // Drops empty names and immediate repeats only. Told A, A, B, A, the list becomes A,
            // B, A, so a name that comes back after another is kept again.
            if (!name.isEmpty() && (m_names.isEmpty() || m_names.last() != name))
                m_names.append(name);
        });
    }
    QStringList names() const
    {
        (void)taskName();
        return m_names;
    }

private:
    QStringList m_names;
};

TEST_F(ExportProject, TheProgressNamesTheProjectThenEachStageInTurn)
{
    textDocument(u"<html><body><p id=\"1\">Hello</p></body></html>"_s);
    save();
    TaskNameMonitor monitor;
    VKTActionContext context;
    const VKTActionResultPtr result = LibraryTest::performAction(
        stores,
        std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(destination()), project,
                                                 VKTExportProjectAction::containerFormatHPRX),
        context, monitor);
    ASSERT_EQ(result->type(), VKTActionResult::Unchanged) << result->description().toStdString();
    const QStringList names = monitor.names();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), u"Exporting Project "_s + project->name());
    // The stages come in this order; the sections' and steps' own names lie between them.
    const QStringList stages { u"Gathering project information"_s, u"Writing users section"_s,
                               u"Exporting content"_s, u"Finalizing export"_s };
    // Where the next search begins. With the stages at 1 and 3 in the list, it goes from 0 to 2
    // and then to 4, so a stage that appears only before its predecessor is not found.
    qsizetype from = 0;
    for (const QString &stage : stages) {
        const qsizetype at = names.indexOf(stage, from);
        // indexOf() gives -1 for a stage that is missing or out of order, and that is below any
        // value of from.
        EXPECT_GE(at, from) << stage.toStdString() << " in " << names.join(u" | "_s).toStdString();
        // After a miss the position stays where it was, so the remaining stages are still checked
        // and reported.
        if (at >= 0)
            from = at + 1;
    }
}

TEST_F(ExportProject, AMissingLinkedFileStopsTheExportWith147)
{
    const QString external = folder.filePath(u"Interview.pdf"_s);
    {
        // The inner block closes the file, so its bytes are on disk before the content is created
        // from it.
        QFile file(external);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 linked");
    }
    Platform::Error error;
    VKTContent *content = VKTContentAction::createContentWithURL(
        QUrl::fromLocalFile(external), u"com.adobe.pdf"_s, false, true, stores.library(), &error);
    // Checked here because the whole test depends on the content pointing to the outside file. The
    // null check comes first, as isLinked() is called on the result.
    ASSERT_TRUE(content && content->isLinked()) << error.debugDescription().toStdString();
    VKTContentHandle *handle = VKTContentAction::contentHandleForImportedFile(
        content, {}, external, 1, "hash", false, true, {}, stores.library());
    ASSERT_TRUE(handle);
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setNumberValue(3);
    // A name holding "%@" keeps it: the path goes where the message has it.
    document->setName(u"Linked paper %@"_s);
    document->setProject(project);
    auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
    medium->setContentHandle(handle);
    document->setMedium(medium);
    save();

    // Present: written like any content, and the root says so.
    VKTHPRXExportSession session(project, &definition);
    session.gatherEntities();
    EXPECT_TRUE(session.hasLinkedContent());
    EXPECT_TRUE(VKTHPRXXMLGenerator(session).generateXMLWithError().contains(
        u" hasLinkedMedia=\"true\""_s));
    ASSERT_EQ(exportProject()->type(), VKTActionResult::Unchanged);
    // This good archive now plays the part of the older file that the failing export below must
    // leave alone.
    const QByteArray exported = destinationBytes();

    // Gone (the bookmark finds a file moved beside it, so it is removed): 147 with the
    // document's number and name and the last known path; nothing placed.
    ASSERT_TRUE(QFile::remove(external));
    const VKTActionResultPtr result = exportProject();
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 147));
    EXPECT_EQ(result->error().localizedDescription(), u"Error exporting project"_s);
    // The general description stays short, and the details that help a user find the file are in
    // the recovery suggestion.
    const QString suggestion = result->error().localizedRecoverySuggestion();
    // The name's own "%@" tests the order of filling in: if the path were put into the first "%@"
    // found after the name was inserted, it would end up inside the name. Only the start is
    // compared, so text may follow the path.
    EXPECT_TRUE(suggestion.startsWith(
        u"Content for linked document 3: \"Linked paper %@\" was not found at "_s + external
        + u"."_s))
        << suggestion.toStdString();
    EXPECT_EQ(destinationBytes(), exported);
    EXPECT_EQ(folderEntries(), QStringList { u"Study.vrqproj"_s });
}

} // namespace
