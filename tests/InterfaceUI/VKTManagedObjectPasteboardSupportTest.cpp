// Stored objects on a pasteboard as references. The cases follow what a paste or a drop may
// meet: the program's own archives (order, duplicates, nodes for their entities, the text for
// other programs), another program's data under the same type (no archive, another root type,
// elements that are no URLs, nesting past the decoder's limit) and references that no longer
// lead to an object of this project (deleted since the copy, another project's store, no object
// ID at all), each of which must read as nothing rather than as a wrong or deleted entity.

#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/TavrelTest.h"

#include <QUuid>

using namespace Qt::StringLiterals;
using Support = VKTManagedObjectPasteboardSupport;

namespace {

// Writes model objects to a pasteboard and reads them back through the project's context. Writing
// stores an archive of object URIs and, where there are names, plain text with one name per line;
// reading decodes the URIs, looks each one up and returns objects, entities or nodes. The fixture
// supplies the stores and a pasteboard of its own for each test. The table of foreign archives
// needs neither and checks the decoding step alone.
class PasteboardSupport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before every test of the fixture, so both install() calls have to bear being
        // repeated.
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
    }
    // The tag is inserted but not saved; tests that need it in the store save the context
    // themselves.
    VKTTag *tag(const QString &name)
    {
        auto *made = VKTTag::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    Platform::ManagedObjectContext *context() const { return stores.project(); }
    ModelKitTest::ModelStores stores;
    // A unique name keeps a test from seeing what another test or program has put on a shared
    // pasteboard.
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
};

TEST_F(PasteboardSupport, ObjectsReadBackInTheirOrder)
{
    VKTTag *a = tag(u"A"_s);
    VKTTag *b = tag(u"B"_s);
    // The object made second goes first, so a result in order of creation would fail the
    // comparison.
    Support::putManagedObjects(Support::ManagedObjectSet({ b, a }), pasteboard);
    EXPECT_EQ(Support::managedObjectsFromPasteboard(pasteboard, context()).values(),
              QList<Platform::ManagedObject *>({ b, a }));

    // The drag-source types carry one object in the same format.
    Support::putManagedObject(a, pasteboard, VKTPasteboardTypeDragSourceManagedObjects);
    EXPECT_EQ(Support::managedObjectsFromPasteboard(pasteboard, context(),
                                                    VKTPasteboardTypeDragSourceManagedObjects)
                  .values(),
              QList<Platform::ManagedObject *> { a });
}

TEST_F(PasteboardSupport, DuplicatesAreOneReferenceButEveryLineOfText)
{
    VKTTag *a = tag(u"A"_s);
    VKTTag *b = tag(u"B"_s);
    Support::putEntities({ a, b, a }, pasteboard);
    QList<QUrl> uris;
    // The archive itself is decoded here, because reading back a set of objects could hide a
    // duplicate reference.
    ASSERT_TRUE(
        Support::unarchivedURIs(pasteboard->dataForType(VKTPasteboardTypeManagedObjects), uris));
    EXPECT_EQ(
        uris,
        QList<QUrl>({ a->objectID().uriRepresentation(), b->objectID().uriRepresentation() }));
    // Three entities give three lines but two references: the text follows the list as given, the
    // archive keeps the first occurrence of each.
    EXPECT_EQ(pasteboard->stringForType(), u"A\nB\nA"_s);
}

TEST_F(PasteboardSupport, AQuotationIsWrittenAsItsDisplayName)
{
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setName(u"Opening"_s);
    Support::putEntities({ tag(u"A"_s), quotation }, pasteboard);
    EXPECT_EQ(pasteboard->stringForType(), u"A\nOpening"_s);
}

TEST_F(PasteboardSupport, NodeAndItsEntityReadAsTheEntityOnce)
{
    VKTTag *a = tag(u"A"_s);
    auto *network = VKTNetwork::insertInManagedObjectContext(context());
    auto *node = VKTTagNode::insertInManagedObjectContext(context());
    node->setRepresentedEntity(a);
    node->setNetwork(network);
    Support::putNodes({ node }, pasteboard);
    // A node has no text of its own here; it is written under the name of the entity it
    // represents.
    EXPECT_EQ(pasteboard->stringForType(), u"A"_s);
    // Replaces the earlier content with both the node and its entity.
    Support::putManagedObjects(Support::ManagedObjectSet({ node, a }), pasteboard);
    // The node leads to the tag and the tag is itself, so both references end at one entity, which
    // is listed once.
    EXPECT_EQ(Support::entitiesFromPasteboard(pasteboard, context()), QList<VKTEntity *> { a });
    // The other direction does not hold: an entity on the pasteboard is not turned into nodes that
    // represent it.
    EXPECT_EQ(Support::nodesFromPasteboard(pasteboard, context()), QList<VKTNode *> { node });
}

TEST_F(PasteboardSupport, PlainTextOnlyReadsAsNothing)
{
    // Only the text type is present. Names are never looked up, so text that happens to match an
    // entity still reads as nothing.
    pasteboard->setString(u"A\nB"_s);
    EXPECT_TRUE(Support::managedObjectsFromPasteboard(pasteboard, context()).isEmpty());
    EXPECT_TRUE(Support::entitiesFromPasteboard(pasteboard, context()).isEmpty());
    EXPECT_TRUE(Support::nodesFromPasteboard(pasteboard, context()).isEmpty());
}

TEST_F(PasteboardSupport, WithoutNamesNoTextIsWritten)
{
    VKTTag *unnamed = tag(QString());
    Support::putEntities({ unnamed }, pasteboard);
    // The reference is written even though the tag has no name; the text type is left out
    // altogether instead of holding an empty line.
    EXPECT_TRUE(pasteboard->types().contains(VKTPasteboardTypeManagedObjects));
    EXPECT_FALSE(pasteboard->types().contains(Platform::PasteboardTypeString));
}

TEST_F(PasteboardSupport, ReferencesOutsideThisProjectAreSkippedWithOneLine)
{
    VKTTag *kept = tag(u"Kept"_s);
    VKTTag *deleted = tag(u"Deleted"_s);
    Platform::Error error;
    ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
    // Taken while the object still exists, as a copy would have done.
    const QUrl deletedURI = deleted->objectID().uriRepresentation();
    QUrl foreign = kept->objectID().uriRepresentation();
    // Only the host, which tells stores apart, is replaced. The path still matches the kept tag,
    // so a lookup that ignored the host would wrongly find it.
    foreign.setHost(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    context()->deleteObject(deleted);
    // The second save carries the deletion into the store, unlike the test below, where it is
    // still pending.
    ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();

    // The archive is put together by hand because the foreign and the https reference belong to no
    // object that could be written. The good reference comes last, so reading has to go on past
    // three bad ones.
    pasteboard->setData(
        Support::archivedURIs({ deletedURI, foreign, QUrl(u"https://example.org/p1"_s),
                                kept->objectID().uriRepresentation() }),
        VKTPasteboardTypeManagedObjects);
    // Created only now, so that it captures the lines of the read and not those of the
    // preparation.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    EXPECT_EQ(Support::entitiesFromPasteboard(pasteboard, context()), QList<VKTEntity *> { kept });
    const auto lines = sink.lines();
    // One summary line for the whole read, not one for each skipped reference.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).message.contains(u"Skipped 3 of 4"_s))
        << lines.at(0).message.toStdString();
}

// The usual stale paste: copied, deleted, pasted before anything was saved.
TEST_F(PasteboardSupport, AnObjectDeletedBeforeTheSaveIsSkipped)
{
    VKTTag *kept = tag(u"Kept"_s);
    VKTTag *deleted = tag(u"Deleted"_s);
    Platform::Error error;
    ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
    Support::putEntities({ deleted, kept }, pasteboard);
    // Not saved afterwards: the store still holds the row, so the lookup has to notice the pending
    // deletion in the context.
    context()->deleteObject(deleted);
    EXPECT_EQ(Support::entitiesFromPasteboard(pasteboard, context()), QList<VKTEntity *> { kept });
}

// An archive nested \a depth arrays deep, past what the decoder follows.
QByteArray pasteboardTestNestedArchive(int depth)
{
    // Index 0 is taken by "$null", so the array of level n sits at index n.
    QVariantList objects { u"$null"_s };
    // The class entry follows all arrays and the leaf. For depth 400 the arrays take 1 to 400, the
    // leaf 401 and the class 402, so the order of the appends below must not change.
    const quint64 classIndex = quint64(depth) + 2;
    for (int level = 1; level <= depth; ++level) {
        // Each array holds one reference, to the next index; the array at 400 therefore points at
        // 401, the leaf.
        objects.append(QVariantMap {
            { u"$class"_s, QVariant::fromValue(Platform::PropertyListUID { classIndex }) },
            { u"NS.objects"_s,
              QVariantList {
                  QVariant::fromValue(Platform::PropertyListUID { quint64(level) + 1 }) } } });
    }
    objects.append(u"leaf"_s);
    // An ordered set is a root type the reader accepts, so the refusal comes from the depth and
    // not from the type.
    objects.append(
        QVariantMap { { u"$classname"_s, u"NSOrderedSet"_s },
                      { u"$classes"_s, QStringList { u"NSOrderedSet"_s, u"NSObject"_s } } });
    const QVariantMap archive {
        { u"$archiver"_s, u"NSKeyedArchiver"_s },
        { u"$version"_s, 100000 },
        { u"$top"_s,
          QVariantMap { { u"root"_s, QVariant::fromValue(Platform::PropertyListUID { 1 }) } } },
        { u"$objects"_s, objects },
    };
    return Platform::PropertyList::toData(archive, Platform::PropertyList::Format::Binary);
}

// Archives a root of any type, which archivedURIs() with its list of URLs cannot do.
QByteArray pasteboardTestArchive(const QVariant &root)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(root, false);
}

struct ForeignArchiveCase
{
    const char *name;
    QByteArray data;
    bool readable; // an ordered set or array was found
    // Only elements that are URLs count; others are dropped without making the archive unreadable.
    qsizetype urls;
    QString logged; // the text of the one line it logs, if any
};

class ForeignArchive : public ::testing::TestWithParam<ForeignArchiveCase>
{
};

TEST_P(ForeignArchive, ReadsOnlyURLsOfAnOrderedSetOrArray)
{
    const ForeignArchiveCase &c = GetParam();
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    QList<QUrl> uris;
    // ArrayRoot holds a URL, a text and the number 5: the call answers true with one URL, yet logs
    // a line, because an array is accepted but is not the program's own format.
    EXPECT_EQ(Support::unarchivedURIs(c.data, uris), c.readable);
    EXPECT_EQ(uris.size(), c.urls);
    const auto lines = sink.lines();
    if (c.logged.isEmpty()) {
        EXPECT_TRUE(lines.isEmpty());
    } else {
        // Stops before at(0) when the number of lines is wrong.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.at(0).message.contains(c.logged)) << lines.at(0).message.toStdString();
    }
}

// StringRoot holds the same URL as OwnFormat, but as text: the type of the root decides, not what
// the text looks like. The two archives that cannot be decoded, by content or by depth, log the
// same line instead of throwing at the caller.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignArchive,
    ::testing::Values(
        ForeignArchiveCase { "OwnFormat",
                             Support::archivedURIs({ QUrl(u"x-tavrel-store://A/Tag/p1"_s) }),
                             true,
                             1,
                             {} },
        ForeignArchiveCase { "NotAnArchive", QByteArray("plain bytes, no list"), false, 0,
                             u"Exception occurred during deserialization"_s },
        ForeignArchiveCase { "ArrayRoot",
                             pasteboardTestArchive(QVariantList {
                                 QUrl(u"x-tavrel-store://A/Tag/p1"_s), u"text"_s, 5 }),
                             true, 1, u"Invalid type of identifiers: NSArray"_s },
        ForeignArchiveCase { "StringRoot", pasteboardTestArchive(u"x-tavrel-store://A/Tag/p1"_s),
                             false, 0, u"Invalid type of identifiers: NSString"_s },
        ForeignArchiveCase {
            "DictionaryRoot",
            pasteboardTestArchive(QVariantMap { { u"a"_s, QUrl(u"https://a"_s) } }), false, 0,
            u"Invalid type of identifiers: NSDictionary"_s },
        ForeignArchiveCase { "DeepNesting", pasteboardTestNestedArchive(400), false, 0,
                             u"Exception occurred during deserialization"_s }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
