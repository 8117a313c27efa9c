// The convenience layer over contexts: finding by attribute or predicate (first is the oldest
// without a sort), counting and deleting what matches with pending changes seen, moving
// objects between contexts by ID (with the error for one the other context cannot see), and
// where fetch failures go.

#include "ContextFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

using namespace Platform;
using namespace Platform::ObjectStoreConvenience;
using namespace StoreTest;

namespace {

// Tag objects, told apart by their name attribute, are created in the fixture's context and then
// found, counted, deleted or looked up from another context through the convenience functions.
// Saves are placed deliberately, since several checks depend on whether an object or a deletion is
// still pending. The last test provokes fetch failures and records which handler receives them.
const QString Name = QStringLiteral("name");
const QString Tag = QStringLiteral("Tag");

class ConvenienceTest : public ::testing::Test, public ContextFixture
{
};

TEST_F(ConvenienceTest, FindCountAndDelete)
{
    // The order matters: b is created first but sorts after a, so the oldest and the first by name
    // are different objects. The repeated a gives the attribute search and the deletion two
    // matches.
    for (const char *name : { "b", "a", "c", "a" }) {
        ManagedObject *tag = createInContext(*context, Tag);
        ASSERT_TRUE(tag);
        tag->setValue(Name, QString::fromLatin1(name));
    }
    save(*context);
    ManagedObject *first = findFirst(*context, Tag);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stringValue(Name), QStringLiteral("b")); // the oldest
    EXPECT_EQ(findFirst(*context, Tag, {}, { SortDescriptor(Name) })->stringValue(Name),
              QStringLiteral("a"));
    EXPECT_EQ(findAllByAttribute(*context, Tag, Name, QStringLiteral("a")).size(), 2);
    EXPECT_EQ(findFirstByAttribute(*context, Tag, Name, QStringLiteral("none")), nullptr);

    EXPECT_EQ(deleteAllMatching(*context, Tag, Predicate::equal(Name, QStringLiteral("a"))), 2);
    // Four objects less the two pending deletions.
    EXPECT_EQ(countOf(*context, Tag), 2); // before the save
    save(*context);
    EXPECT_EQ(storedNames(Tag), (QStringList { QStringLiteral("b"), QStringLiteral("c") }));
}

TEST_F(ConvenienceTest, SameObjectInAnotherContext)
{
    ManagedObject *saved = createInContext(*context, Tag);
    saved->setValue(Name, QStringLiteral("saved"));
    save(*context);
    ManagedObject *unsaved = createInContext(*context, Tag);

    auto other = makeContext(ManagedObjectContext::ConcurrencyType::PrivateQueue);
    // The other context has a private queue, so its objects are used only inside this block.
    other->performAndWait([&] {
        ManagedObject *there = inContext(saved, *other);
        ASSERT_TRUE(there);
        EXPECT_EQ(there->managedObjectContext(), other.get());
        EXPECT_EQ(there->stringValue(Name), QStringLiteral("saved"));
        Error error;
        EXPECT_EQ(inContext(unsaved, *other, &error), nullptr);
        EXPECT_EQ(error.code(), ManagedObjectReferentialIntegrityError);
        // The list form gives all or nothing: saved resolves by itself, but unsaved beside it
        // empties the result.
        EXPECT_TRUE(inContext(QList<ManagedObject *> { saved, unsaved }, *other).isEmpty());
    });
    // A child sees the parent's unsaved objects.
    auto child = makeChild(context);
    child->performAndWait([&] { EXPECT_TRUE(inContext(unsaved, *child)); });
}

TEST_F(ConvenienceTest, FailuresGoToTheErrorHandlers)
{
    QStringList seen;
    setDefaultErrorHandler([&](const Error &error, ManagedObjectContext *) {
        seen.append(QStringLiteral("default %1").arg(error.code()));
    });
    const Predicate bad = Predicate::equal(QStringLiteral("noSuchKey"), 1);
    Error error;
    // The default handler is called even though the caller passes an Error; this call makes the
    // first entry in seen.
    EXPECT_TRUE(findAll(*context, Tag, bad, {}, &error).isEmpty());
    EXPECT_FALSE(error.isNull());
    context->setErrorHandler([&](const Error &) { seen.append(QStringLiteral("context")); });
    // A failed count is -1, distinct from 0 for no match. With a handler set on the context, the
    // default one is not called.
    EXPECT_EQ(countOf(*context, Tag, bad), -1);
    // Both handlers hold a reference to the local list, so they are removed before it goes out of
    // scope.
    setDefaultErrorHandler({});
    context->setErrorHandler({});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).startsWith(QStringLiteral("default")));
    EXPECT_EQ(seen.at(1), QStringLiteral("context"));
}

} // namespace
