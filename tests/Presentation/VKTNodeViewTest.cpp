// Node layout attributes and node titles. The equality is checked field by field (a table with one
// differing field each, so that no field is left out of the comparison); boxing must give back
// every field, including values beyond 32 bits; a node in a real store must read back what it
// wrote and announce only attributes that changed; titles and prefixes per kind of represented
// entity, with a quotation whose layer has no document.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/KeyPathRecorder.h"
#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "Presentation/VKTEntity+VKTNodeView.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTNode+VKTView.h"
#include "Presentation/VKTNodeLayoutAttributes.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

VKTNodeLayoutAttributes nodeViewTestAttributes()
{
    VKTNodeLayoutAttributes attributes;
    attributes.height = 40;
    attributes.width = 120;
    attributes.x = -15;
    attributes.y = 300;
    attributes.positionedManually = true;
    attributes.resizedManually = false;
    attributes.zIndex = 7;
    attributes.showsComment = true;
    attributes.showsPreview = false;
    return attributes;
}

struct NodeLayoutDifferenceCase
{
    const char *name;
    std::function<void(VKTNodeLayoutAttributes &)> change;
};

class NodeLayoutDifference : public ::testing::TestWithParam<NodeLayoutDifferenceCase>
{
};

TEST_P(NodeLayoutDifference, OneDifferingFieldMakesThemUnequal)
{
    const VKTNodeLayoutAttributes a = nodeViewTestAttributes();
    VKTNodeLayoutAttributes b = a;
    EXPECT_TRUE(VKTNodeLayoutAttributesEquals(a, b));
    GetParam().change(b);
    EXPECT_FALSE(VKTNodeLayoutAttributesEquals(a, b));
    EXPECT_FALSE(VKTNodeLayoutAttributesEquals(b, a));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NodeLayoutDifference,
    ::testing::Values(
        NodeLayoutDifferenceCase { "Height", [](auto &v) { v.height += 1; } },
        NodeLayoutDifferenceCase { "Width", [](auto &v) { v.width += 1; } },
        NodeLayoutDifferenceCase { "X", [](auto &v) { v.x += 1; } },
        NodeLayoutDifferenceCase { "Y", [](auto &v) { v.y += 1; } },
        NodeLayoutDifferenceCase { "PositionedManually",
                                   [](auto &v) { v.positionedManually = false; } },
        NodeLayoutDifferenceCase { "ResizedManually", [](auto &v) { v.resizedManually = true; } },
        NodeLayoutDifferenceCase { "ZIndex", [](auto &v) { v.zIndex += 1; } },
        NodeLayoutDifferenceCase { "ShowsComment", [](auto &v) { v.showsComment = false; } },
        NodeLayoutDifferenceCase { "ShowsPreview", [](auto &v) { v.showsPreview = true; } }),
    [](const ::testing::TestParamInfo<NodeLayoutDifferenceCase> &info) { return info.param.name; });

TEST(NodeLayoutAttributes, BoxingGivesBackEveryField)
{
    VKTNodeLayoutAttributes attributes = nodeViewTestAttributes();
    attributes.height = std::numeric_limits<qint64>::min();
    attributes.zIndex = std::numeric_limits<quint64>::max();
    const QVariant boxed = VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(attributes);
    EXPECT_TRUE(VKTNodeLayoutAttributesEquals(
        VKTNodeLayoutAttributesBoxing::nodeLayoutAttributesValue(boxed), attributes));
}

TEST(NodeLayoutAttributes, AValueOfAnotherTypeUnboxesAsZero)
{
    EXPECT_TRUE(VKTNodeLayoutAttributesEquals(
        VKTNodeLayoutAttributesBoxing::nodeLayoutAttributesValue(QVariant(42)),
        VKTNodeLayoutAttributes {}));
}

class NodeViewStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
    }

    VKTManagedObjectContext *project() const { return stores.project(); }

    VKTDocument *document(quint64 number, const QString &name)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(project());
        document->setNumberValue(number);
        document->setName(name);
        return document;
    }

    VKTQuotation *quotation(VKTDocument *document, quint64 number)
    {
        auto *layer = VKTLayer::insertInManagedObjectContext(project());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(layer);
        quotation->setNumberValue(number);
        return quotation;
    }

    ModelKitTest::ModelStores stores;
};

TEST_F(NodeViewStore, LayoutAttributesReadBackWhatWasWritten)
{
    auto *node = VKTTagNode::insertInManagedObjectContext(project());
    EXPECT_TRUE(VKTNodeLayoutAttributesEquals(VKTNodeView::layoutAttributes(*node),
                                              VKTNodeLayoutAttributes {}));

    const VKTNodeLayoutAttributes attributes = nodeViewTestAttributes();
    VKTNodeView::setLayoutAttributes(*node, attributes);
    EXPECT_EQ(node->frameXValue(), -15);
    EXPECT_EQ(node->zIndexValue(), 7u);
    EXPECT_TRUE(node->showsCommentValue());
    EXPECT_TRUE(VKTNodeLayoutAttributesEquals(VKTNodeView::layoutAttributes(*node), attributes));
}

// A layer node declares no comment or preview flag: they read as off and are not written.
TEST_F(NodeViewStore, ALayerNodeHasNoCommentOrPreviewFlag)
{
    auto *node = VKTLayerNode::insertInManagedObjectContext(project());
    const VKTNodeLayoutAttributes attributes = nodeViewTestAttributes();
    VKTNodeView::setLayoutAttributes(*node, attributes);
    const VKTNodeLayoutAttributes read = VKTNodeView::layoutAttributes(*node);
    EXPECT_EQ(read.x, attributes.x);
    EXPECT_EQ(read.zIndex, attributes.zIndex);
    EXPECT_FALSE(read.showsComment);
    EXPECT_FALSE(read.showsPreview);
}

TEST_F(NodeViewStore, WritingAnnouncesOnlyTheChangedAttributes)
{
    auto *node = VKTTagNode::insertInManagedObjectContext(project());
    VKTNodeLayoutAttributes attributes = nodeViewTestAttributes();
    VKTNodeView::setLayoutAttributes(*node, attributes);

    ModelKitTest::KeyPathRecorder recorder;
    const QStringList keys { u"frameY"_s, u"frameX"_s, u"showsPreview"_s };
    for (const QString &key : keys)
        node->addObserver(&recorder, key, Platform::KeyValueObservingOptionNew, nullptr);
    attributes.y = 301;
    attributes.showsPreview = true;
    VKTNodeView::setLayoutAttributes(*node, attributes);
    for (const QString &key : keys)
        node->removeObserver(&recorder, key);
    EXPECT_EQ(recorder.paths, (QStringList { u"frameY"_s, u"showsPreview"_s }));
}

TEST_F(NodeViewStore, QuotationNodeHasTheNumbersAsPrefixAndTheDisplayNameAsTitle)
{
    VKTQuotation *quotation = this->quotation(document(2, u"Interview"_s), 4);
    quotation->setName(u"A remark"_s);
    auto *node = VKTQuotationNode::insertInManagedObjectContext(project());
    node->setRepresentedEntity(quotation);
    EXPECT_EQ(VKTNodeView::titlePrefix(*node), u"2:4"_s);
    EXPECT_EQ(VKTNodeView::title(*node), quotation->displayName());
}

TEST_F(NodeViewStore, DocumentNodeHasItsNumberAsPrefix)
{
    auto *node = VKTDocumentNode::insertInManagedObjectContext(project());
    node->setRepresentedEntity(document(12, u"Field notes"_s));
    EXPECT_EQ(VKTNodeView::titlePrefix(*node), u"12"_s);
    EXPECT_EQ(VKTNodeView::title(*node), u"Field notes"_s);
}

TEST_F(NodeViewStore, CodeNodeHasNoPrefix)
{
    auto *code = VKTTag::insertInManagedObjectContext(project());
    code->setName(u"Anger"_s);
    auto *node = VKTTagNode::insertInManagedObjectContext(project());
    node->setRepresentedEntity(code);
    EXPECT_TRUE(VKTNodeView::titlePrefix(*node).isNull());
    EXPECT_EQ(VKTNodeView::title(*node), u"Anger"_s);
    EXPECT_FALSE(VKTNodeView::iconImage(*node).isNull());
}

TEST_F(NodeViewStore, QuotationWithoutDocumentCountsItsDocumentAsZero)
{
    VKTQuotation *quotation = this->quotation(nullptr, 3);
    EXPECT_EQ(VKTEntityNodeView::nodeTitlePrefix(quotation), u"0:3"_s);
}

TEST_F(NodeViewStore, NodeWithoutEntityHasNoTitle)
{
    auto *node = VKTTagNode::insertInManagedObjectContext(project());
    EXPECT_TRUE(VKTNodeView::title(*node).isNull());
    EXPECT_TRUE(VKTNodeView::titlePrefix(*node).isNull());
    EXPECT_TRUE(VKTNodeView::iconImage(*node).isNull());
}

} // namespace
