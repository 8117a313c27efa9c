// Documents: number checks asked outside a save and counted once inside one, order by number,
// the renderer type of a new document; medium metadata: their UUID backups and the bytes a
// medium reads through a metadatum's content handle.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

namespace {

// One row of the table: the value put to the check, the validation mode and the answer expected.
// The name becomes the end of the generated test's name, so it has to be unique and made of
// letters, digits or underscores.
struct ProposedNumberCase
{
    const char *name;
    bool extended;
    QVariant proposed;
    bool valid;
};

// The document under test carries 1 (stored); another stored document carries 2 and an unsaved
// one 3.
class ProposedNumber : public ::testing::TestWithParam<ProposedNumberCase>
{
};

// The save falls between the second and the third document on purpose: 2 is then found in the
// store, 3 only among the unsaved objects of the context. A check that asked the store alone would
// let 3 through.
TEST_P(ProposedNumber, IsCheckedAgainstTheOtherDocuments)
{
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *context = stores.project();
    VKTModel::setUseExtendedValidations(context, GetParam().extended);
    VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
    document->setName(u"Interview"_s);
    document->setNumberValue(1);
    VKTDocument::insertInManagedObjectContext(context)->setNumberValue(2);
    ASSERT_TRUE(context->save());
    VKTDocument::insertInManagedObjectContext(context)->setNumberValue(3);
    QVariant proposed = GetParam().proposed;
    Platform::Error error;
    // The number is only proposed, never set: the document keeps its 1 while 2, 3 or 4 is tried,
    // and the message names the document asked, not the one that holds the number.
    EXPECT_EQ(document->validateValue(u"number"_s, proposed, &error), GetParam().valid);
    if (!GetParam().valid) {
        EXPECT_EQ(error.code(), VKTModelErrorNonUniqueNumber);
        EXPECT_EQ(error.localizedDescription(),
                  u"Document \"Interview\" has a non unique number"_s);
    }
}

// The document's own 1 passes because it must not count as its own rival. The same 2 appears
// twice: refused with extended validations, accepted without them, so the switch alone makes the
// difference. An invalid QVariant stands for nil, which clashes with nothing.
INSTANTIATE_TEST_SUITE_P(
    Documents, ProposedNumber,
    ::testing::Values(ProposedNumberCase { "ItsOwnNumber", true, qint64(1), true },
                      ProposedNumberCase { "AFreeNumber", true, qint64(4), true },
                      ProposedNumberCase { "AStoredDocumentsNumber", true, qint64(2), false },
                      ProposedNumberCase { "AnUnsavedDocumentsNumber", true, qint64(3), false },
                      ProposedNumberCase { "TakenWithoutExtendedValidations", false, qint64(2),
                                           true },
                      ProposedNumberCase { "Nil", true, QVariant(), true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Documents, OneSaveChecksEveryNewDocumentAgainstTheOthers)
{
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *context = stores.project();
    VKTModel::setUseExtendedValidations(context, true);
    for (quint64 number = 1; number <= 50; ++number)
        VKTDocument::insertInManagedObjectContext(context)->setNumberValue(number);
    // The 51st document repeats the 17 of one from the loop, so exactly one number occurs twice
    // among objects that are all unsaved.
    VKTDocument *clash = VKTDocument::insertInManagedObjectContext(context);
    clash->setNumberValue(17);
    EXPECT_FALSE(context->save());
    // The loop used 1 to 50, so 51 is free. The refused save left all 51 documents pending in the
    // context, and this second save has to count them again with the new number.
    clash->setNumberValue(51);
    EXPECT_TRUE(context->save());
    // The counts of one save are not kept for the next one.
    clash->setNumberValue(3);
    EXPECT_FALSE(context->save());
    // 52 has not been used by any document so far, not even by this one, so the save can only fail
    // on a count left over from the attempt with 3.
    clash->setNumberValue(52);
    EXPECT_TRUE(context->save());
}

// The names run against the numbers, so an order by name would swap the signs. 2 and 10 also tell
// numbers from text: compared as strings, "10" would come before "2".
TEST(Documents, OrderByNumberAndStartUndefined)
{
    ModelKitTest::ModelStores stores;
    VKTDocument *low = VKTDocument::insertInManagedObjectContext(stores.project());
    VKTDocument *high = VKTDocument::insertInManagedObjectContext(stores.project());
    low->setNumberValue(2);
    high->setNumberValue(10);
    low->setName(u"Zebra"_s);
    high->setName(u"Aardvark"_s);
    EXPECT_EQ(low->compare(*high), -1);
    EXPECT_EQ(high->compare(*low), 1);
    EXPECT_EQ(low->compare(*low), 0);
    EXPECT_EQ(low->rendererType(), VKTRendererTypeUndefined);
    EXPECT_FALSE(low->isNewTextDocument());
    EXPECT_EQ(low->cachedLengthInUnits(), 0u);
}

// Emptying the data makes the UUID null here and leaves the backup alone. The getter does not
// throw, unlike that of a tag (EntityBaseTest).
TEST(MediumMetadata, KeepTheirLastUUID)
{
    ModelKitTest::ModelStores stores;
    VKTMediumMetadatum *metadatum
        = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    const QUuid uuid = metadatum->UUID();
    EXPECT_FALSE(uuid.isNull());
    EXPECT_EQ(metadatum->UUIDBackup(), uuid);
    metadatum->setUuidData(QByteArray());
    EXPECT_TRUE(metadatum->UUID().isNull());
    EXPECT_EQ(metadatum->UUIDBackup(), uuid);
    const QUuid handle = QUuid::createUuid();
    metadatum->setContentHandleUUID(handle);
    EXPECT_EQ(metadatum->contentHandleUUID(), handle);
    // The handle's UUID is stored as its 16 raw bytes in RFC 4122 order, not as text.
    EXPECT_EQ(metadatum->contentHandleUUIDData(), handle.toRfc4122());
}

TEST(MediumMetadata, MediumReadsTheBytesOfANamedMetadatum)
{
    ModelKitTest::ModelStores stores;
    VKTMedium *medium = VKTMedium::insertInManagedObjectContext(stores.project());
    VKTMediumMetadatum *table = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    table->setName(VKTMediumMetadatumNameTextLookupTable);
    table->setMedium(medium);
    // Belongs to the medium like the first metadatum but never gets a content handle, so it can be
    // found by name and still has no bytes to give.
    VKTMediumMetadatum *unlinked
        = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
    unlinked->setName(VKTMediumMetadatumNamePDFLookupTable);
    unlinked->setMedium(medium);
    table->setContentHandle(VKTContentHandle::contentHandleWithData(
        "table bytes", QString(), u"public.data"_s, stores.library()));
    EXPECT_EQ(medium->metadatumWithName(VKTMediumMetadatumNameTextLookupTable), table);
    EXPECT_EQ(medium->metadatumWithName(u"textlookuptable"_s), nullptr);
    EXPECT_EQ(medium->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable),
              QByteArray("table bytes"));
    // Two different ways to no data: no metadatum has this name, and below, one has the name but
    // no handle. Both give nullopt, which a caller can tell from a metadatum with empty content.
    EXPECT_EQ(medium->dataOfMetadatumWithName(VKTMediumMetadatumNameSearchLookupTable),
              std::nullopt);
    EXPECT_EQ(medium->dataOfMetadatumWithName(VKTMediumMetadatumNamePDFLookupTable), std::nullopt);
}

} // namespace
