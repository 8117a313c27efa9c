// The editor rules that need no widget: the first division and restored divider positions, the
// layer an editor shows and the order of layers and quotations, what stays of a selection, and
// the shadow-locator map's answers with and without provisional positions.

#include "Editors/VKTDocumentEditorRules.h"
#include "Editors/VKTShadowLocatorMap.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"

#include <QTimeZone>

#include <limits>

using namespace Qt::StringLiterals;
using namespace VKTDocumentEditorRules;

namespace {

// Checks editor decisions as plain functions: tables of numbers for the layout, and a small object
// graph in the project context for layers, selections and locators. The model tests build
// documents from one HTML string and add layers and quotations through the fixture's helpers,
// which process pending changes before they return, so that relationships can be read at once. The
// shadow-locator test at the end is one sequence on a single map, in which each step relies on the
// state the previous one left.
TEST(DocumentEditorLayout, InitialDocumentWidth)
{
    // The rows fit a rule of the split width less 100, capped at 500: 450 gives 350, 600 just
    // reaches 500 and 1000 stays there. NaN gets the cap, so an unusable width still yields a
    // usable division.
    const struct
    {
        double splitWidth;
        double expected;
    } cases[] = {
        { 600, 500 }, { 1000, 500 }, { 450, 350 }, { std::numeric_limits<double>::quiet_NaN(), 500 }
    };
    for (const auto &row : cases)
        EXPECT_EQ(initialDocumentWidth(row.splitWidth), row.expected) << row.splitWidth;
}

TEST(DocumentEditorLayout, RestoredMarginPositionsOutsideTheViewAreIgnored)
{
    // The upper limit belongs to the range: 600 is accepted and 601 is not. The string row matters
    // because a QVariant holding "300" would convert to a number without complaint, so the rule
    // has to look at the stored type and not just try a conversion.
    const struct
    {
        const char *name;
        QVariant value;
        std::optional<double> expected;
    } cases[] = {
        { "within", QVariant(420.5), 420.5 },
        { "integer", QVariant(300), 300.0 },
        { "edge", QVariant(600.0), 600.0 },
        { "NaN", QVariant(std::numeric_limits<double>::quiet_NaN()), std::nullopt },
        { "infinite", QVariant(std::numeric_limits<double>::infinity()), std::nullopt },
        { "negative", QVariant(-1.0), std::nullopt },
        { "beyond", QVariant(601.0), std::nullopt },
        { "string", QVariant(u"300"_s), std::nullopt },
        { "missing", QVariant(), std::nullopt },
    };
    for (const auto &row : cases)
        EXPECT_EQ(restorableMarginPosition(row.value, 600.0), row.expected) << row.name;
}

// Adds layers with a chosen name and date, and quotations at a chosen location, to the project
// context of the library fixture.
class DocumentEditorModel : public LibraryTest::ContentActionFixture
{
protected:
    VKTLayer *layer(VKTDocument *document, const QString &name, const QDateTime &created)
    {
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setName(name);
        layer->setCreationDate(created);
        layer->setDocument(document);
        stores.project()->processPendingChanges();
        return layer;
    }
    // The locator is computed from the fixture's own HTML, not from the layer's document, so the
    // helper suits only documents that were made from that same string. Each quotation has length
    // 2.
    VKTQuotation *quotationIn(VKTLayer *layer, quint64 location)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
        quotation->setLayer(layer);
        const auto table = tableFor(html);
        quotation->setLocatorObject(textLocator(*table, location, 2).get());
        stores.project()->processPendingChanges();
        return quotation;
    }

    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    // A fixed moment lets two layers share exactly the same creation date, which the ordering by
    // name needs.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
};

TEST_F(DocumentEditorModel, SelectedLayer)
{
    VKTDocument *document = textDocument(html);
    // A new text document already has layers. They are removed so that the empty case can be
    // tested and the order below holds only the three layers made here.
    for (VKTLayer *existing : document->layers())
        stores.project()->deleteObject(existing);
    stores.project()->processPendingChanges();
    EXPECT_EQ(selectedLayer(nullptr, document->layers()), nullptr) << "no layers, none";

    VKTLayer *beta = layer(document, u"Beta"_s, moment);
    VKTLayer *alpha = layer(document, u"Alpha"_s, moment);
    // By name this layer would come first. Its date, 60 seconds later, puts it last, which shows
    // that the date outranks the name.
    VKTLayer *later = layer(document, u"Aardvark"_s, moment.addSecs(60));
    EXPECT_EQ(sortedLayers(document->layers()), (QList<VKTLayer *> { alpha, beta, later }))
        << "one moment: by name";
    EXPECT_EQ(selectedLayer(nullptr, document->layers()), alpha) << "none with quotations";

    // The only quotation goes to the layer that is last in order, so picking it cannot be confused
    // with picking the first layer.
    quotationIn(later, 0);
    EXPECT_EQ(selectedLayer(nullptr, document->layers()), later) << "the first with quotations";
    // Beta is neither first nor has quotations, so only its being selected already can explain the
    // answer.
    EXPECT_EQ(selectedLayer(beta, document->layers()), beta) << "a selected layer stays";

    // With the one layer that had quotations gone, the choice falls back to the first in order,
    // although the deleted layer is still passed as the selected one.
    stores.project()->deleteObject(later);
    stores.project()->processPendingChanges();
    EXPECT_EQ(selectedLayer(later, document->layers()), alpha) << "a deleted layer is not kept";
}

TEST_F(DocumentEditorModel, SelectionKeepsOnlyCurrentQuotationsOfTheDocument)
{
    VKTDocument *document = textDocument(html);
    VKTDocument *other = textDocument(html);
    VKTLayer *own = document->layers().first();
    VKTQuotation *first = quotationIn(own, 0);
    VKTQuotation *second = quotationIn(own, 4);
    VKTQuotation *foreign = quotationIn(other->layers().first(), 0);

    // The result follows the order of the selection, second before first, and not that of the
    // current quotations. The foreign one is dropped because it is missing from the second list.
    EXPECT_EQ(keptSelection({ second, foreign, first }, { first, second }),
              (QList<VKTQuotation *> { second, first }));
    EXPECT_EQ(quotationsOfDocument({ foreign, second }, document),
              QList<VKTQuotation *> { second });
    EXPECT_TRUE(quotationsOfDocument({ foreign }, document).isEmpty());
}

TEST_F(DocumentEditorModel, ShadowLocators)
{
    VKTDocument *document = textDocument(html);
    VKTDocument *partner = textDocument(html);
    VKTDocument *outsider = textDocument(html);
    VKTLayer *own = document->layers().first();
    VKTQuotation *quotation = quotationIn(own, 0);
    // This list is not extended later, so a quotation made further down stays unknown to the map
    // even when the map is created anew from it.
    const QList<VKTQuotation *> current { quotation };
    const auto table = tableFor(html);
    // Fetched before any provisional position is set, as the reference for the stored position in
    // the checks below.
    const VKTLocatorPtr stored = quotation->locatorObject();
    const auto moved = textLocator(*table, 6, 5);

    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    // The order decides which locator belongs to which document: the partner comes first and reads
    // locator1, this document comes second and reads locator2. The two locators differ in
    // location, so reading the wrong side would show.
    list->setDocuments({ partner, document });
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    entry->setLocator1Object(textLocator(*table, 1, 1).get());
    entry->setLocator2Object(textLocator(*table, 2, 1).get());
    entry->setSynchroList(list);
    stores.project()->processPendingChanges();

    VKTShadowLocatorMap map;
    ASSERT_TRUE(map.locatorForQuotation(quotation));
    EXPECT_TRUE(map.locatorForQuotation(quotation)->isEqual(stored.get())) << "no map: stored";
    ASSERT_TRUE(map.locatorForSynchroListEntry(entry, document));
    EXPECT_TRUE(
        map.locatorForSynchroListEntry(entry, document)->isEqual(textLocator(*table, 2, 1).get()))
        << "the second document reads locator2";
    EXPECT_FALSE(map.locatorForSynchroListEntry(entry, outsider)) << "a list without the document";

    // No map exists yet, so this first call also creates one from the given quotations and the
    // document, and then replaces the position of the one object.
    map.setLocatorForObject(quotation->objectID(), moved, current, document);
    ASSERT_TRUE(map.exists());
    EXPECT_TRUE(map.locatorForQuotation(quotation)->isEqual(moved.get()));
    EXPECT_TRUE(
        map.locatorForSynchroListEntry(entry, document)->isEqual(textLocator(*table, 2, 1).get()))
        << "the map was filled from the stored positions";

    // A null locator is remembered as an answer of its own. The lookup must not fall back to the
    // stored locator, which the quotation still has.
    map.setLocatorForObject(quotation->objectID(), nullptr, current, document);
    EXPECT_FALSE(map.locatorForQuotation(quotation)) << "the null marker: no position";
    VKTQuotation *added = quotationIn(own, 4);
    EXPECT_FALSE(map.locatorForQuotation(added)) << "made after the map: no position";

    // Creating the map again over an existing one discards both the moved position and the null
    // marker.
    map.create(current, document);
    EXPECT_TRUE(map.locatorForQuotation(quotation)->isEqual(stored.get())) << "create resets";

    map.remove();
    EXPECT_TRUE(map.locatorForQuotation(added)) << "without the map the stored locator counts";
}

} // namespace
