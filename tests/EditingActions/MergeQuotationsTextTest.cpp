// Merging two quotations of a text document with widened boundaries: the surviving quotation's
// short text is read again over the widened range, and the absorbed quotation goes.

#include "EditingActions/VKTMergeQuotationsAction.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTRelation.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

using namespace Qt::StringLiterals;

namespace {

class MergingQuotationTexts : public LibraryTest::ContentActionFixture
{
};

TEST_F(MergingQuotationTexts, TheWidenedQuotationTakesTheTextOfItsNewRange)
{
    VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    VKTQuotation *target = quotation(document, *textLocator(*table, 0, 5));
    VKTQuotation *absorbed = quotation(document, *textLocator(*table, 12, 3));
    target->setTruncatedTextContent(u"Hello"_s);
    absorbed->setTruncatedTextContent(u"new"_s);
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    VKTActionContext context;
    const VKTActionResultPtr result = perform(
        std::make_shared<VKTMergeQuotationsAction>(target, absorbed, true, project), context);
    context.finishSuccessfully(result->hasCompleted());

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    const auto locator = target->locatorObject();
    const auto *widened = dynamic_cast<const VKTTextLocator *>(locator.get());
    ASSERT_TRUE(widened);
    EXPECT_EQ(widened->naturalRange().location, 0u);
    EXPECT_EQ(widened->naturalRange().length, 15u);
    EXPECT_EQ(target->truncatedTextContent(), u"Hello brave new"_s);
    EXPECT_EQ(
        Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTQuotation::entityName()),
        1);
    EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
}

} // namespace
