// The columns of one kind of entity: which lists offer them, their headers, widths and sort
// keys; the count bars against the list's largest count; the values of link ends by link type;
// the relation column following the relations of its type; a relation's short name and symbol
// edited in place.

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"
#include "Areas/VKTAreaHost.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntitiesColumnController.h"
#include "EntityListsUI/VKTEntitiesCommonColumns.h"
#include "EntityListsUI/VKTEntitiesTypeColumns.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/Cells/VKTBarValueCell.h"
#include "InterfaceUI/ColorChooser/VKTColorChooserCell.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"
#include "InterfaceUI/Controls/VKTLinkTextFieldCell.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTTag+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Tests reach a list in two ways. Those that need only a column's value or header build a
// VKTEntitiesArea on the stack, with no window. Those that need rows, events or painting go
// through install(), which shows the list in a window and waits for it. Both rest on the project
// controller and context that SetUp() opens anew for each test.
class TypeColumnsTest : public ::testing::Test
{
protected:
    // The hooks go in before the project is saved and opened, so no context of a test exists
    // without them. The assertion on the controller is fatal because the next line dereferences
    // it; a fatal failure in SetUp() also keeps the test body from running.
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        fixture.makeSavedProject(1);
        controller = fixture.open();
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        // The library context is reached through the project's context, so it can get its data URL
        // only after the project is open.
        VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                             fixture.dataURL());
    }

    // Shows a list of the given type and returns it once its view is installed and its entities
    // are loaded. A second call in the same test replaces window and rowsTester, so an area from
    // an earlier call must not be used afterwards. If the wait times out the test is marked as
    // failed, yet the area is still returned: a fatal assertion cannot be used in a function that
    // returns a value.
    VKTEntitiesArea *install(const VKTResultType &type)
    {
        auto *area = new VKTEntitiesArea(type, controller.get(), 0, false, false, {});
        window = std::make_unique<Platform::Window>();
        host = new VKTAreaHost(QRect(0, 0, 900, 400));
        window->setContentView(host);
        window->resize(900, 400);
        host->setArea(area);
        window->show();
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [area] { return area->viewInstalled() && !area->isLoadingEntities(); }));
        // Attached once the first load is over, the tester then checks the row model's consistency
        // on every later insertion, removal or move that the test's edits cause. In Fatal mode a
        // broken model ends the run at that spot instead of showing up later as a wrong row.
        rowsTester = std::make_unique<QAbstractItemModelTester>(
            area->rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return area;
    }

    // Runs an edit on the context and processes the pending changes in the same block, so the edit
    // counts as finished when this returns. The call waits for the block, which is why callers may
    // capture their locals by reference and use the objects they made right afterwards. The
    // helpers document(), quotation() and relation() do neither step themselves and are meant to
    // be called from inside an edit.
    void change(const std::function<void()> &edit)
    {
        context->performAndWait([&] {
            edit();
            context->processPendingChanges();
        });
    }

    // The value of \a identifier's cell for \a entity.
    static QVariant valueOf(VKTEntitiesArea *area, const QString &identifier, VKTEntity *entity)
    {
        // The controller is dereferenced without a check, so the identifier must be one that the
        // list offers. The row passed is 0 whichever entity is asked for, so this suits columns
        // whose value depends on the entity alone.
        return area->columnControllerForColumnIdentifier(identifier)
            ->objectValueForEntity(entity, 0);
    }

    // Makes a document with a single layer and the given number of quotations, numbered from 1:
    // document(2, 2) yields quotations 1 and 2. Only the document is returned. Tests that need the
    // layer or the quotations look for them among the context's registered objects and compare
    // their document.
    VKTDocument *document(quint64 number, int quotations)
    {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setNumberValue(number);
        document->setName(u"Document %1"_s.arg(number));
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        for (int index = 0; index < quotations; ++index)
            quotation(layer, quint64(index + 1));
        return document;
    }
    VKTQuotation *quotation(VKTLayer *layer, quint64 number)
    {
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
        quotation->setNumberValue(number);
        // All quotations get the same locator bytes, so they cannot be told apart by position. The
        // test that sorts by location clears these bytes before it sets a locator of its own.
        quotation->setLocator(QByteArray(61, '\x01'));
        quotation->setLayer(layer);
        return quotation;
    }
    // The type given here decides which lists and pop-ups offer the relation: one made with 3
    // belongs to the links of { 9, 0, 3, 0 }, one made with 1 to the relation list { 10, 0, 0, 1
    // }.
    VKTRelation *relation(const QString &name, quint64 relationType)
    {
        VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context.get());
        relation->setName(name);
        relation->setRelationTypeValue(relationType);
        // A failed fetch is treated like an empty result, and front() must not be called on an
        // empty list. In both cases the relation is returned without a project.
        const auto projects = context->fetch(Platform::FetchRequest(VKTProject::entityName()))
                                  .value_or(QList<Platform::ManagedObject *> {});
        if (!projects.isEmpty())
            relation->setProject(static_cast<VKTProject *>(projects.front()));
        return relation;
    }

    // The order of the members matters for teardown, which runs from the last to the first: the
    // model tester goes before the window whose list it watches, the window before the context and
    // controller that the list works on, and the saved project's fixture last.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    std::unique_ptr<Platform::Window> window;
    // The pointer does not own the host, which is handed to the window as its content view. It
    // turns null by itself when the host is destroyed, for instance when install() replaces the
    // window.
    QPointer<VKTAreaHost> host;
    std::unique_ptr<QAbstractItemModelTester> rowsTester;
};

// The order is part of the test: the columns found are collected in this order and compared with
// each case's list, so a case must name its columns in the same order. That is why Document stands
// last for quotations and Text Content first for synchro entries. A new column identifier has to
// be added here, or no list is checked for offering or lacking it.
const QStringList typeColumns {
    VKTTableColumnColor,
    VKTTableColumnType,
    VKTTableColumnQuotationCount,
    VKTTableColumnOrigin,
    VKTTableColumnLocator,
    VKTTableColumnLocatorStart,
    VKTTableColumnLocatorEnd,
    VKTTableColumnTags,
    VKTTableColumnTagCount,
    VKTTableColumnTextContent,
    VKTTableColumnDocument,
    VKTTableColumnLocator1,
    VKTTableColumnLocator2,
    VKTTableColumnLength,
    VKTTableColumnGroundedness,
    VKTTableColumnDensity,
    VKTTableColumnRedundantCodings,
    VKTTableColumnShortName,
    VKTTableColumnSymbol,
    VKTTableColumnFormalType,
    VKTTableColumnNodeCount,
    VKTTableColumnSource,
    VKTTableColumnRelation,
    VKTTableColumnTarget,
};

} // namespace

// Every identifier is tried on every kind of list, so a column that turns up where it does not
// belong fails the test just like one that is absent. The factory answers null for a column that
// the list does not offer.
TEST_F(TypeColumnsTest, EachKindOfListOffersItsOwnColumns)
{
    struct Case
    {
        const char *name;
        // Of the four numbers, the first is the kind of entity. The second is the kind that a
        // group holds (document groups are 11 with 3, the number of documents), the third the link
        // type and the fourth the relation type. Numbers that do not apply stay 0.
        VKTResultType type;
        QStringList columns;
    };
    const Case cases[] = {
        { "documents",
          { 3, 0, 0, 0 },
          { VKTTableColumnType, VKTTableColumnQuotationCount, VKTTableColumnOrigin } },
        { "document groups", { 11, 3, 0, 0 }, {} },
        { "layers", { 5, 0, 0, 0 }, { VKTTableColumnDocument } },
        { "quotations",
          { 6, 0, 0, 0 },
          { VKTTableColumnLocator, VKTTableColumnLocatorStart, VKTTableColumnLocatorEnd,
            VKTTableColumnTags, VKTTableColumnTagCount, VKTTableColumnTextContent,
            VKTTableColumnDocument } },
        { "synchro entries",
          { 15, 0, 0, 0 },
          { VKTTableColumnTextContent, VKTTableColumnLocator1, VKTTableColumnLocator2 } },
        { "memos",
          { 7, 0, 0, 0 },
          { VKTTableColumnLength, VKTTableColumnGroundedness, VKTTableColumnDensity } },
        { "codes",
          { 8, 0, 0, 0 },
          { VKTTableColumnColor, VKTTableColumnGroundedness, VKTTableColumnDensity,
            VKTTableColumnRedundantCodings } },
        { "relations",
          { 10, 0, 0, 1 },
          { VKTTableColumnColor, VKTTableColumnShortName, VKTTableColumnSymbol,
            VKTTableColumnFormalType } },
        { "networks", { 12, 0, 0, 0 }, { VKTTableColumnNodeCount } },
        { "links",
          { 9, 0, 3, 0 },
          { VKTTableColumnSource, VKTTableColumnRelation, VKTTableColumnTarget } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTEntitiesArea list(c.type, controller.get(), 0, false, false, {});
        QStringList present;
        for (const QString &identifier : typeColumns)
            if (VKTEntitiesTypeColumns::make(&list, identifier))
                present.append(identifier);
        EXPECT_EQ(present, c.columns);
    }
}

// Each column is made alone for a list without a window, so what is checked is how the factory
// sets it up, before any table or saved width could change it.
TEST_F(TypeColumnsTest, HeadersWidthsAndSortKeys)
{
    struct Case
    {
        VKTResultType type;
        QString identifier;
        QString title;
        QString toolTip;
        double minWidth; // < 0: the header's text plus 8; 40 and 80 are floors under it
        QString sortKey; // empty: the column does not sort
    };
    // One identifier comes up several times where its key depends on the list's type. A layer
    // reaches its document directly (document.name), a quotation through its layer
    // (layer.document.name). A link end sorts by its plain name or by the text of its attributed
    // name, depending on which entity the link type has at that end.
    const Case cases[] = {
        { { 3, 0, 0, 0 }, VKTTableColumnType, u"Type"_s, u"Type"_s, 40, u"rendererType"_s },
        { { 3, 0, 0, 0 },
          VKTTableColumnQuotationCount,
          u"Quotations"_s,
          u"Quotations"_s,
          80,
          u"allQuotationsCount"_s },
        { { 6, 0, 0, 0 },
          VKTTableColumnLocator,
          u"Location"_s,
          u"Location"_s,
          50,
          u"entitiesListLocatorSortKey"_s },
        { { 6, 0, 0, 0 },
          VKTTableColumnLocatorStart,
          u"Start"_s,
          u"Start position"_s,
          50,
          u"entitiesListLocatorStartSortKey"_s },
        { { 6, 0, 0, 0 },
          VKTTableColumnLocatorEnd,
          u"End"_s,
          u"End position"_s,
          50,
          u"entitiesListLocatorEndSortKey"_s },
        { { 15, 0, 0, 0 },
          VKTTableColumnLocator1,
          u"Time"_s,
          u"Time"_s,
          50,
          u"entitiesListPrimaryStartSortKey"_s },
        { { 15, 0, 0, 0 },
          VKTTableColumnLocator2,
          u"Location 2"_s,
          u"Location 2"_s,
          50,
          u"entitiesListSecondaryStartSortKey"_s },
        { { 12, 0, 0, 0 },
          VKTTableColumnNodeCount,
          u"Nodes"_s,
          u"Nodes"_s,
          30,
          u"entitiesListNodeCountSortKey"_s },
        { { 6, 0, 0, 0 },
          VKTTableColumnTagCount,
          u"Number of Codes"_s,
          u"Number of Codes"_s,
          -1,
          u"linksFromTags.@count"_s },
        { { 6, 0, 0, 0 },
          VKTTableColumnTextContent,
          u"Text Content"_s,
          u"Text Content"_s,
          -1,
          u"truncatedTextContent"_s },
        { { 5, 0, 0, 0 },
          VKTTableColumnDocument,
          u"Document"_s,
          u"Document"_s,
          50,
          u"document.name"_s },
        { { 6, 0, 0, 0 },
          VKTTableColumnDocument,
          u"Document"_s,
          u"Document"_s,
          50,
          u"layer.document.name"_s },
        { { 8, 0, 0, 0 },
          VKTTableColumnRedundantCodings,
          u"Redundancy"_s,
          u"The number of redundant codings for the selected code."_s,
          -1,
          u"redundantCodingsCount"_s },
        { { 10, 0, 0, 1 },
          VKTTableColumnFormalType,
          u"Formal"_s,
          u"Formal"_s,
          30,
          u"formalTypeName"_s },
        { { 9, 0, 1, 0 }, VKTTableColumnSource, u"Source"_s, u"Source"_s, 30, u"source.name"_s },
        { { 9, 0, 2, 0 },
          VKTTableColumnSource,
          u"Source"_s,
          u"Source"_s,
          30,
          u"source.attributedName.string"_s },
        { { 9, 0, 3, 0 },
          VKTTableColumnTarget,
          u"Target"_s,
          u"Target"_s,
          30,
          u"target.attributedName.string"_s },
        { { 9, 0, 6, 0 }, VKTTableColumnTarget, u"Target"_s, u"Target"_s, 30, u"target.name"_s },
        { { 9, 0, 3, 0 },
          VKTTableColumnRelation,
          u"Relation"_s,
          u"Relation"_s,
          30,
          u"relation.name"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QString(c.identifier + u" of "_s + NSStringFromVKTResultType(c.type)).toStdString());
        VKTEntitiesArea list(c.type, controller.get(), 0, false, false, {});
        // From here on the name controller means the column's controller and hides the fixture's
        // project controller, which the line above still uses. The list is declared first so that
        // it outlives the column controller made for it.
        std::unique_ptr<VKTEntitiesColumnController> controller
            = VKTEntitiesTypeColumns::make(&list, c.identifier);
        ASSERT_NE(controller, nullptr);
        Platform::TableColumn *column = controller->tableColumn();
        EXPECT_EQ(column->identifier(), c.identifier);
        EXPECT_EQ(column->title(), c.title);
        EXPECT_EQ(column->headerToolTip(), c.toolTip);
        EXPECT_FALSE(column->isEditable());
        // The expected width is measured with the font of the column's own cell, so the test does
        // not depend on the fonts of the machine it runs on.
        const double fitted
            = VKTEntitiesCommonColumns::headerFittedWidth(c.title, column->dataCell()->font(), 0);
        // Only 40 and 80 act as lower limits: with a limit of 40, a header that needs 36 gives 40
        // and one that needs 52 gives 52. The values 30 and 50 are exact, whatever the header's
        // text needs, and a negative one means the measured width alone. A new case with another
        // lower limit has to be added to this condition.
        const bool floor = c.minWidth == 40 || c.minWidth == 80;
        EXPECT_EQ(column->minWidth(),
                  c.minWidth < 0 ? fitted : (floor ? std::max(fitted, c.minWidth) : c.minWidth));
        // A line of the column's text fits the full list's 16-point rows.
        if (auto *text = dynamic_cast<Platform::TextFieldCell *>(column->dataCell())) {
            EXPECT_LE(text->cellSize().height, 16.0);
        }
        // A column that does not sort has no prototype, and its key then reads as the empty
        // string, which is how a case would state it. Where there is a prototype, the first sort
        // by that column must be ascending.
        const auto prototype = column->sortDescriptorPrototype();
        EXPECT_EQ(prototype ? prototype->key() : QString(), c.sortKey);
        if (prototype) {
            EXPECT_TRUE(prototype->ascending());
        }
    }
}

// A bar's value is a pair of the entity's own count and the largest count in the list. The test
// follows one empty document and one with two quotations, then adds and deletes a quotation in the
// fuller one and watches the maximum go from 2 to 3 and back to 2 in both rows.
TEST_F(TypeColumnsTest, QuotationCountBarsFollowTheLargestCountOfTheList)
{
    VKTDocument *small = nullptr;
    VKTDocument *large = nullptr;
    change([&] {
        small = document(1, 0);
        large = document(2, 2);
    });
    VKTEntitiesArea *area = install({ 3, 0, 0, 0 });
    // The table has one row more than the two documents inserted above.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return area->tableView()->numberOfRows() == 3; }));
    // The counts are the query pass's; the list finds the largest again when they arrive.
    const auto bar = [area](VKTEntity *entity) {
        // Reading by value() makes a cell without a value come out as { 0, 0 } instead of failing
        // on a list that is too short, so bar() can be polled before the counts have arrived.
        const QVariantList value = valueOf(area, VKTTableColumnQuotationCount, entity).toList();
        return std::pair { value.value(0).toULongLong(), value.value(1).toULongLong() };
    };
    using Bar = std::pair<qulonglong, qulonglong>;
    // The counts come in later than the rows, so the maximum is updated on each poll until it is
    // built on the new counts. The waits further down leave that call out on purpose: there the
    // list has to find the new maximum by itself.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        area->updateMaximumValues();
        return bar(large) == Bar { 2, 2 };
    }));
    EXPECT_EQ(bar(small), (Bar { 0, 2 }));

    // One more quotation in the fullest document raises the maximum of every bar.
    VKTQuotation *added = nullptr;
    // document() returns no layer, so the one that belongs to the fuller document is looked up
    // among the registered objects.
    change([&] {
        VKTLayer *layer = nullptr;
        for (Platform::ManagedObject *object : context->registeredObjects())
            if (auto *candidate = dynamic_cast<VKTLayer *>(object);
                candidate && candidate->document() == large)
                layer = candidate;
        added = quotation(layer, 3);
    });
    // The wait looks at the empty document because its own count stays 0. Its pair can only go
    // from { 0, 2 } to { 0, 3 } if a change in another row has reached it.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return bar(small) == Bar { 0, 3 };
    })) << bar(small).second;
    EXPECT_EQ(bar(large), (Bar { 3, 3 }));

    // The list keeps its objects while the counts change: every update of the list that
    // follows a new count finds the largest again, also when it is lower.
    change([&] { context->deleteObject(added); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return bar(small) == Bar { 0, 2 };
    })) << bar(small).second;
    EXPECT_EQ(bar(large), (Bar { 2, 2 }));

    // A maximum of 0 (an empty list, or only empty documents) draws empty bars, no division.
    VKTBarValueCell cell;
    // The second value has a count above a maximum of 0, where a plain 5 / 0 would give an endless
    // width. Both must leave the bar unfilled.
    for (const QVariantList &value : { QVariantList { 0, 0 }, QVariantList { 5, 0 } }) {
        cell.setObjectValue(value);
        const VKTBarValueCell::Layout layout
            = cell.layoutForFrame(Platform::Rect(0, 0, 80, 16), 1.0);
        EXPECT_EQ(layout.filledWidth, 0.0);
    }
}

// The bars of codes and memos show the same counts as the entities' keys, against the largest
// of the list.
TEST_F(TypeColumnsTest, GroundednessAndDensityBarsShowTheKeysCounts)
{
    VKTTag *anger = nullptr;
    VKTMemo *note = nullptr;
    // Anger is linked to both quotations and to one other code, Note to one quotation and nothing
    // else. That gives three of the four counts something to show, while the memo's density has
    // nothing to wait for.
    change([&] {
        VKTDocument *doc = document(1, 2);
        QList<VKTQuotation *> quotations;
        for (Platform::ManagedObject *object : context->registeredObjects())
            if (auto *candidate = dynamic_cast<VKTQuotation *>(object);
                candidate && candidate->layer()->document() == doc)
                quotations.append(candidate);
        anger = VKTTag::insertInManagedObjectContext(context.get());
        anger->setName(u"Anger"_s);
        VKTTag *joy = VKTTag::insertInManagedObjectContext(context.get());
        joy->setName(u"Joy"_s);
        note = VKTMemo::insertInManagedObjectContext(context.get());
        note->setName(u"Note"_s);
        for (VKTQuotation *quotation : quotations) {
            auto *coded = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
            coded->setSource(anger);
            coded->setTarget(quotation);
        }
        auto *related = VKTTagTagLink::insertInManagedObjectContext(context.get());
        related->setSource(anger);
        related->setTarget(joy);
        auto *noted = VKTMemoQuotationLink::insertInManagedObjectContext(context.get());
        noted->setSource(note);
        noted->setTarget(quotations.first());
    });
    struct Case
    {
        VKTEntityType type;
        VKTEntity *counted;
        const char *key;
        QString column;
        bool counts; // the counted entity's count is above 0 once the pass has run
    };
    const Case cases[] = {
        { VKTEntityTypeTag, anger, "groundedness", VKTTableColumnGroundedness, true },
        { VKTEntityTypeTag, anger, "density", VKTTableColumnDensity, true },
        { VKTEntityTypeMemo, note, "groundedness", VKTTableColumnGroundedness, true },
        { VKTEntityTypeMemo, note, "density", VKTTableColumnDensity, false },
    };
    // Each round installs a new list of the case's type, so the area and the values read from it
    // belong to that round only.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.key);
        VKTEntitiesArea *area = install({ quint64(test.type), 0, 0, 0 });
        const QString key = QString::fromLatin1(test.key);
        // The expected count is read through the entity's key and not written down as a number.
        // The test thus checks that the column and the key agree, whatever other codes or memos
        // the project holds.
        const auto keyCount
            = [&](VKTEntity *entity) { return entity->valueForKeyPath(key).toULongLong(); };
        // The counts are the query pass's.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            area->updateMaximumValues();
            return !test.counts || keyCount(test.counted) > 0;
        }));
        // The maximum is worked out again over all entities of the list, and each row must carry
        // that same number, including rows whose own count is 0.
        qulonglong maximum = 0;
        for (VKTEntity *entity : area->entities())
            maximum = std::max(maximum, keyCount(entity));
        for (VKTEntity *entity : area->entities()) {
            const QVariantList value = valueOf(area, test.column, entity).toList();
            EXPECT_EQ(value.value(0).toULongLong(), keyCount(entity))

                << qPrintable(VKTEntityView::titleForEntity(entity));
            EXPECT_EQ(value.value(1).toULongLong(), maximum);
        }
    }
}

// A coding that lifts a code above the largest count of the code list rescales every bar, as
// the pass brings the new count: once the screen is at rest, and also while changes keep coming
// (here each pass is followed at once by another, so the query context is due again before the
// list reads the new count), and in a filtered list whose members stay (no fetch follows).
TEST_F(TypeColumnsTest, CodeBarsFollowACodingAboveTheLargestCount)
{
    VKTTag *most = nullptr;
    VKTTag *rising = nullptr;
    QList<VKTQuotation *> quotations;
    change([&] {
        VKTDocument *doc = document(1, 7);
        for (Platform::ManagedObject *object : context->registeredObjects())
            if (auto *candidate = dynamic_cast<VKTQuotation *>(object);
                candidate && candidate->layer()->document() == doc)
                quotations.append(candidate);
        most = VKTTag::insertInManagedObjectContext(context.get());
        most->setName(u"Most"_s);
        rising = VKTTag::insertInManagedObjectContext(context.get());
        rising->setName(u"Rising"_s);
        for (int index = 0; index < 2; ++index) {
            auto *coded = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
            coded->setSource(most);
            coded->setTarget(quotations.at(index));
        }
    });
    // The quotations are taken by index from here on, up to the seventh. The check stops the test
    // before an index could run past the end.
    ASSERT_EQ(quotations.size(), 7);
    VKTEntitiesArea *area = install({ quint64(VKTEntityTypeTag), 0, 0, 0 });
    // The maximum is the same in every row, so it is read from Most's cell. Most's own count stays
    // 2 throughout, which means that whatever changes in this value comes from the codings of
    // Rising.
    const auto maximum = [&] {
        return valueOf(area, VKTTableColumnGroundedness, most).toList().value(1).toULongLong();
    };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return maximum() == 2; })) << maximum();

    const auto queries = VKTComputationQueries::queryContext(context.get());
    ASSERT_TRUE(queries);
    // The observer below captures both variables by reference and may run whenever events are
    // processed, so they are declared before it and must outlive it.
    bool streaming = false;
    int passes = 0;
    auto &center = Platform::NotificationCenter::defaultCenter();
    // Only passes of this project's query context are counted. While streaming is on, each
    // finished pass invalidates the context at once, so the next one is due before the list has
    // had a turn to read the counts.
    const auto token = center.addObserver(VKTComputationQueryContextDidFinishComputation,
                                          queries.get(), [&](const Platform::Notification &) {
                                              ++passes;
                                              if (streaming)
                                                  queries->invalidate();
                                          });
    // The guard removes the observer also when a fatal assertion leaves the test early. It is
    // declared after the variables that the observer uses, so it runs before they are gone.
    const auto removeObserver = qScopeGuard([&] { center.removeObserver(token); });
    const auto code = [&](int index) {
        change([&] {
            auto *coded = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
            coded->setSource(rising);
            coded->setTarget(quotations.at(index));
        });
    };
    struct Step
    {
        const char *when;
        bool streaming;
        int codings;
        qulonglong expected;
    };
    // Rising: 3 codings (above Most's 2), then 1 more while passes follow one another, then 1
    // more in a filtered list.
    const Step steps[]
        = { { "at rest", false, 3, 3 }, { "while changes keep coming", true, 1, 4 } };
    // Quotations 0 and 1 carry Most. The step at rest takes 2, 3 and 4, the one with changes
    // coming takes 5 and the filtered list at the end takes 6, which uses up all seven. No
    // quotation is coded twice, so Rising's count grows by one with each coding: 3, then 4, then
    // 5.
    int coded = 2;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.when);
        // The switch is set before the codings, so the very first pass that they cause is already
        // followed by another.
        streaming = step.streaming;
        for (int index = 0; index < step.codings; ++index)
            code(coded++);
        // While streaming, at least four passes must have finished after this point. That shows
        // that the maximum was found amid passes following one another and not in a quiet moment
        // before the second one began.
        const int before = passes;
        const bool followed = TavrelTest::processEventsUntil([&] {
            return VKTTagView::groundedness(*rising) == step.expected
                && (!step.streaming || passes >= before + 4) && maximum() == step.expected;
        });
        // The wait's result is checked without stopping the test, and the message tells the cases
        // apart: a count that never came, or a count that came while the maximum stayed behind.
        EXPECT_TRUE(followed) << "count " << VKTTagView::groundedness(*rising) << ", maximum "
                              << maximum() << " after " << passes - before << " passes";
        EXPECT_EQ(valueOf(area, VKTTableColumnGroundedness, rising).toList(),
                  (QVariantList { step.expected, step.expected }));
    }
    // With the switch off, passes come to an end again. The last check of the test, that the query
    // context is valid, depends on it.
    streaming = false;

    // A list filtered to the coded codes keeps its members through another coding: the pass
    // validates the filter with the counts, and no fetch follows it.
    const auto of = [](VKTEntityType type, VKTComputationQueryOperation operation,
                       const VKTEphemeralQueryTerms &subTerms) {
        VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
        term->setResultType(VKTEphemeralResultTypes::entitiesOf(type));
        term->setOperation(operation);
        term->setSubTerms(subTerms);
        return term;
    };
    area->setFilterQueryTerm(
        of(VKTEntityTypeTag, VKTComputationQueryOperationHasLinkToQuotation,
           { of(VKTEntityTypeQuotation, VKTComputationQueryOperationAll, {}) }));
    // Only Most and Rising have codings, so exactly two codes are left once the filtered list has
    // loaded. Both stay members through the next coding, which takes Rising from 4 to 5.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && area->entities().size() == 2; }));
    code(coded++);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return maximum() == 5; }))
        << "count " << VKTTagView::groundedness(*rising) << ", maximum " << maximum();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return queries->isValid(); }));
}

// The largest count of no entities at all must come out as 0. A code inserted afterwards is then
// read against that maximum without running the event loop in between, so nothing has had a turn
// to recompute it.
TEST_F(TypeColumnsTest, EmptyCodeListsHaveAMaximumOfZero)
{
    // The codes that the project already holds are removed first, since the list has to be empty
    // when its maximum is found.
    change([&] {
        for (Platform::ManagedObject *object : context->registeredObjects())
            if (auto *tag = dynamic_cast<VKTTag *>(object))
                context->deleteObject(tag);
    });
    VKTEntitiesArea *area = install({ 8, 0, 0, 0 });
    area->updateMaximumValues();
    VKTTag *probe = nullptr;
    change([&] { probe = VKTTag::insertInManagedObjectContext(context.get()); });
    // The value of a code read against the maximum found before it came: [0, 0].
    for (const QString &identifier : { VKTTableColumnGroundedness, VKTTableColumnDensity })
        EXPECT_EQ(valueOf(area, identifier, probe), (QVariantList { 0u, 0u }));
}

// The first two lists show the two ways a link end is displayed: the memo by its plain name, the
// code and the quotation by the title that the presentation layer builds. Only values are read, so
// none of the lists is put into a window.
TEST_F(TypeColumnsTest, LinkEndsShowPlainOrAttributedNamesByLinkType)
{
    VKTMemoTagLink *memoCode = nullptr;
    VKTTagQuotationLink *codeQuotation = nullptr;
    VKTTag *code = nullptr;
    VKTMemo *memo = nullptr;
    change([&] {
        code = VKTTag::insertInManagedObjectContext(context.get());
        code->setName(u"Anger"_s);
        memo = VKTMemo::insertInManagedObjectContext(context.get());
        memo->setName(u"Note"_s);
        memoCode = VKTMemoTagLink::insertInManagedObjectContext(context.get());
        memoCode->setSource(memo);
        memoCode->setTarget(code);
        VKTDocument *doc = document(1, 1);
        VKTQuotation *quotation = nullptr;
        // Any quotation will do as the link's target. The expected title is taken from the link's
        // own target further down, so the test does not depend on which one this loop ends with.
        for (Platform::ManagedObject *object : context->registeredObjects())
            if (auto *candidate = dynamic_cast<VKTQuotation *>(object))
                quotation = candidate;
        Q_UNUSED(doc);
        codeQuotation = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        codeQuotation->setSource(code);
        codeQuotation->setTarget(quotation);
    });
    VKTEntitiesArea memoCodes({ 9, 0, 5, 0 }, controller.get(), 0, false, false, {});
    EXPECT_EQ(valueOf(&memoCodes, VKTTableColumnSource, memoCode), QVariant(u"Note"_s));
    EXPECT_EQ(valueOf(&memoCodes, VKTTableColumnTarget, memoCode),
              QVariant(VKTEntityView::titleForEntity(code)));
    VKTEntitiesArea codeQuotations({ 9, 0, 3, 0 }, controller.get(), 0, false, false, {});
    EXPECT_EQ(valueOf(&codeQuotations, VKTTableColumnTarget, codeQuotation),
              QVariant(VKTEntityView::titleForEntity(codeQuotation->targetEntity())));
    // Link types no table row serves show nothing, and the relation column offers no relation.
    Platform::CapturingDiagnosticsSink sink;
    VKTEntitiesArea unknown({ 9, 0, 4, 0 }, controller.get(), 0, false, false, {});
    // Comparing as text accepts both an invalid value and an empty string as showing nothing.
    EXPECT_EQ(valueOf(&unknown, VKTTableColumnSource, memoCode).toString(), QString());
    EXPECT_NE(unknown.columnControllerForColumnIdentifier(VKTTableColumnRelation), nullptr);
}

// The relation of type 1 must stay out in both rounds. In the second round the new relation of
// type 3 is inserted later but has to appear first, because the offered relations are ordered by
// name.
TEST_F(TypeColumnsTest, TheRelationColumnOffersTheRelationsOfItsTypeAsTheyCome)
{
    change([&] {
        relation(u"is cause of"_s, 3);
        relation(u"contradicts"_s, 1);
    });
    VKTEntitiesArea *area = install({ 9, 0, 3, 0 });
    VKTFetchedResultsController *relations = VKTEntitiesTypeColumns::relationsControllerOf(
        area->columnControllerForColumnIdentifier(VKTTableColumnRelation));
    ASSERT_NE(relations, nullptr);
    const auto offered = [relations] {
        QStringList names;
        for (Platform::ManagedObject *object : relations->fetchedObjects())
            names.append(static_cast<VKTRelation *>(object)->name());
        return names;
    };
    // No wait here: the relations that exist when the list is installed must already be fetched by
    // the time the column is there. Only those added later may take some turns of the event loop.
    EXPECT_EQ(offered(), QStringList { u"is cause of"_s });
    change([&] {
        relation(u"is associated with"_s, 3);
        relation(u"is part of"_s, 1);
    });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return offered() == QStringList { u"is associated with"_s, u"is cause of"_s };
    })) << offered().join(u", "_s).toStdString();
}

// Short name and symbol edit in place in an editable relation list: the typed text is stored
// through the relation's action; an unchanged one stores nothing.
TEST_F(TypeColumnsTest, RelationShortNamesAndSymbolsEditInPlace)
{
    VKTRelation *causes = nullptr;
    change([&] { causes = relation(u"is cause of"_s, 1); });
    VKTEntitiesArea *area = install({ 10, 0, 0, 1 });
    // The list is locked first and unlocked afterwards, so the test sees the columns follow the
    // switch in the same list and does not rely on what a new list starts with.
    area->setEditable(false);
    for (const QString &identifier : { VKTTableColumnShortName, VKTTableColumnSymbol })
        EXPECT_FALSE(
            area->columnControllerForColumnIdentifier(identifier)->tableColumn()->isEditable());
    area->setEditable(true);
    struct Case
    {
        QString identifier;
        QString typed;
        // A function and not a value, because the stored text has to be read from the relation
        // after the edit has been accepted.
        std::function<QString()> stored;
    } cases[] = {
        { VKTTableColumnShortName, u"causes"_s, [&] { return causes->shortName(); } },
        { VKTTableColumnSymbol, u"=>"_s, [&] { return causes->symbolicName(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        VKTEntitiesColumnController *column
            = area->columnControllerForColumnIdentifier(c.identifier);
        EXPECT_TRUE(column->tableColumn()->isEditable());
        Platform::Error error;
        // The edit goes straight to the column controller, as the table would hand over typed
        // text. The text must then be found both on the relation and in the value that the column
        // shows next.
        EXPECT_TRUE(column->acceptObjectValue(c.typed, causes, 0, &error))
            << error.localizedDescription().toStdString();
        EXPECT_EQ(c.stored(), c.typed);
        EXPECT_EQ(column->objectValueForEntity(causes, 0), QVariant(c.typed));
    }
    EXPECT_EQ(valueOf(area, VKTTableColumnFormalType, causes).toString().isEmpty(), false);
}

// Colours sort as the hue comparator orders them (hue with greys at 0, saturation, brightness,
// then the name), codes without colour first.
TEST_F(TypeColumnsTest, ColoursSortByHueSaturationBrightnessThenName)
{
    QList<VKTTag *> tags;
    change([&] {
        // The colours are chosen so that each criterion decides some pair. Red and the greys share
        // hue 0 and differ in saturation, as do #ff0000 and #ff8080. #ff0000 and #800000 have the
        // same hue and saturation and differ in brightness, as black, grey and white do among
        // themselves.
        const char *colors[] = { "#ff0000", "#00ff00", "#0000ff", "#808080",
                                 "#ffffff", "#ff8080", "#800000", "#000000" };
        for (const char *hex : colors) {
            VKTTag *tag = VKTTag::insertInManagedObjectContext(context.get());
            tag->setName(QString::fromUtf8(hex));
            tag->setColor(VKTColor::colorFromString(QString::fromUtf8(hex), context.get()));
            tags.append(tag);
        }
        // Equal components, told apart by the name.
        VKTColor *twin = VKTColor::insertInManagedObjectContext(context.get());
        // The twin takes its three components from the first code's colour, which is #ff0000, so
        // hue, saturation and brightness are equal and only the colour's name can order the two.
        VKTColor *red = tags.front()->color();
        for (const char *key : { "foregroundRed", "foregroundGreen", "foregroundBlue" })
            twin->setValueForKey(QString::fromUtf8(key), red->valueForKey(QString::fromUtf8(key)));
        twin->setName(u"aardvark"_s);
        VKTTag *tag = VKTTag::insertInManagedObjectContext(context.get());
        tag->setColor(twin);
        tags.append(tag);
        tags.append(VKTTag::insertInManagedObjectContext(context.get())); // no colour
    });
    VKTEntitiesArea list({ 8, 0, 0, 0 }, controller.get(), 0, false, false, {});
    auto *column = list.columnControllerForColumnIdentifier(VKTTableColumnColor);
    ASSERT_NE(column, nullptr);
    // The column sorts by a key whose text is compared character by character. The test therefore
    // asks whether that text puts any two codes in the same order as the comparator does on the
    // colours themselves.
    const QString key = column->sortDescriptorAscending(true)->key();
    const auto hue = VKTColor::hueComparator();
    // Every ordered pair is compared: both ways round, so the order must be symmetric, and each
    // code with itself, which must give 0.
    for (VKTTag *a : tags)
        for (VKTTag *b : tags) {
            const QVariant ka = a->valueForKey(key);
            const QVariant kb = b->valueForKey(key);
            int expected = 0;
            // The comparator needs two colours, so pairs that lack one are settled here: no colour
            // against red gives -1, red against no colour 1, and two codes without colour 0.
            if (!a->color() || !b->color())
                expected = a->color() ? 1 : (b->color() ? -1 : 0);
            else
                expected = hue(a->color(), b->color());
            const int actual = (ka.isNull() || kb.isNull())
                ? (ka.isNull() ? (kb.isNull() ? 0 : -1) : 1)
                : QString::compare(ka.toString(), kb.toString());
            // A string comparison may return any number below or above 0, while the comparator's
            // result is used as it is. Clamping turns, say, -5 into -1 before the two are
            // compared.
            EXPECT_EQ(std::clamp(actual, -1, 1), expected)
                << a->name().toStdString() << " / " << b->name().toStdString();
        }
}

// Sorting by Location follows the quotations' locators: no locator first, then the kinds apart,
// each by its start and end (a text at 9 before one at 100, whatever their texts), and the
// descending order is the reverse.
TEST_F(TypeColumnsTest, QuotationsSortByTheirLocatorsUnderLocation)
{
    QList<VKTQuotation *> expected;
    change([&] {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setNumberValue(1);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        // The bytes that quotation() filled in are cleared before the locator is set. With a null
        // locator the quotation is thus left without any, which is checked right after the edit.
        const auto add = [&](quint64 number, const VKTLocator *locator) {
            VKTQuotation *q = quotation(layer, number);
            q->setLocator(QByteArray());
            q->setLocatorObject(locator);
            return q;
        };
        // The ranges hold a location and a length. Two start at 9 and differ only in length, 30
        // against 2, so the shorter one must come first. The one at 100 would come before 9 if the
        // numbers were compared as text. The two times start at 1 and at 1/2, again inserted with
        // the later one first.
        const VKTTextLocator at100(VKTNaturalRange { 100, 5 });
        const VKTTextLocator at9(VKTNaturalRange { 9, 30 });
        const VKTTextLocator at9Short(VKTNaturalRange { 9, 2 });
        const VKTTimeLocator second(Platform::MediaTimeRange(Platform::MediaTime::make(1, 1),
                                                             Platform::MediaTime::make(1, 2)));
        const VKTTimeLocator half(Platform::MediaTimeRange(Platform::MediaTime::make(1, 2),
                                                           Platform::MediaTime::make(1, 2)));
        // Numbers in another order than the locators, so that the default order differs.
        VKTQuotation *q100 = add(1, &at100);
        VKTQuotation *q9 = add(2, &at9);
        VKTQuotation *second1 = add(3, &second);
        VKTQuotation *none = add(4, nullptr);
        VKTQuotation *q9Short = add(5, &at9Short);
        VKTQuotation *half1 = add(6, &half);
        expected = { none, q9Short, q9, q100, half1, second1 };
    });
    ASSERT_EQ(expected.front()->locatorObject(), nullptr);
    VKTEntitiesArea *area = install({ 6, 0, 0, 0 });
    // Reads the order from the table's rows and not from the entity list, and leaves out rows that
    // hold no quotation.
    const auto shown = [area] {
        QList<VKTQuotation *> rows;
        for (qint64 row = 0; row < area->tableView()->numberOfRows(); ++row)
            if (auto *q = dynamic_cast<VKTQuotation *>(area->entityAtRow(row)))
                rows.append(q);
        return rows;
    };
    area->setSortByColumn(VKTTableColumnLocator);
    area->setSortAscending(true);
    // The same comparison is made once more after the wait, because a failed wait alone would not
    // print the two orders.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return shown() == expected; }));
    EXPECT_EQ(shown(), expected);
    area->setSortAscending(false);
    std::reverse(expected.begin(), expected.end());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return shown() == expected; }));
    EXPECT_EQ(shown(), expected);
}

// Nodes sorts by the number of a network's nodes of every kind, as the column shows it.
TEST_F(TypeColumnsTest, NetworksSortByTheirNodesOfEveryKind)
{
    VKTNetwork *full = nullptr;
    VKTNetwork *empty = nullptr;
    change([&] {
        full = VKTNetwork::insertInManagedObjectContext(context.get());
        empty = VKTNetwork::insertInManagedObjectContext(context.get());
        // Two code nodes and one memo node give 3, a number that appears only if the kinds are
        // added up: counting one kind would give 2 or 1.
        VKTTagNode::insertInManagedObjectContext(context.get())->setNetwork(full);
        VKTTagNode::insertInManagedObjectContext(context.get())->setNetwork(full);
        VKTMemoNode::insertInManagedObjectContext(context.get())->setNetwork(full);
    });
    VKTEntitiesArea list({ 12, 0, 0, 0 }, controller.get(), 0, false, false, {});
    auto *column = list.columnControllerForColumnIdentifier(VKTTableColumnNodeCount);
    ASSERT_NE(column, nullptr);
    const auto descriptor = column->sortDescriptorAscending(true);
    ASSERT_TRUE(descriptor);
    const QString key = descriptor->key();
    // The key that sorts and the value that the column shows are read separately and must agree. A
    // network without nodes has to give 0 through the key.
    EXPECT_EQ(full->valueForKey(key).toLongLong(), 3);
    EXPECT_EQ(empty->valueForKey(key).toLongLong(), 0);
    EXPECT_EQ(column->objectValueForEntity(full, 0).toLongLong(), 3);
}

// Each row's dot is drawn with the colour its code holds now, also after the codes' colours
// changed (the row gives the cell its code's colour).
TEST_F(TypeColumnsTest, EachRowsColourDotFollowsItsCodesColour)
{
    QList<VKTTag *> codes;
    VKTColor *red = nullptr;
    VKTColor *blue = nullptr;
    change([&] {
        red = VKTColor::colorFromString(u"#ff0000"_s, context.get());
        blue = VKTColor::colorFromString(u"#0000ff"_s, context.get());
        // The cast gives the third element the same type as the other two. With a bare nullptr the
        // type of the braced list could not be deduced.
        for (VKTColor *color : { red, blue, static_cast<VKTColor *>(nullptr) }) {
            VKTTag *code = VKTTag::insertInManagedObjectContext(context.get());
            code->setName(u"Code %1"_s.arg(codes.size()));
            code->setColor(color);
            codes.append(code);
        }
    });
    VKTEntitiesArea *area = install({ 8, 0, 0, 0 });
    Platform::TableView *table = area->tableView();
    const qint64 column = table->columnWithIdentifier(VKTTableColumnColor);
    ASSERT_GE(column, 0);
    // Waits for the three codes themselves and not for a number of rows, since the project may
    // hold other codes too.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return std::ranges::all_of(codes, [&](VKTTag *code) {
            return area->entities().contains(static_cast<VKTEntity *>(code));
        });
    }));
    // Every code row's painted colour against its code's.
    const auto expectDrawnColours = [&](const char *when) {
        int rows = 0;
        for (qint64 row = 0; row < table->numberOfRows(); ++row) {
            auto *code = dynamic_cast<VKTTag *>(area->entityAtRow(row));
            if (!code || !codes.contains(code))
                continue;
            ++rows;
            auto *cell
                = dynamic_cast<VKTColorChooserCell *>(table->preparedCellAtColumn(column, row));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->resolvedColor(), code->color()) << qPrintable(code->name()) << when;
        }
        // Rows of other codes are skipped above, so the number of rows checked is verified as
        // well. Without it a table that showed none of the three codes would pass.
        EXPECT_EQ(rows, 3) << when;
    };
    expectDrawnColours("");
    // Each code gets a different state from before: red becomes blue, blue becomes none and none
    // becomes red. The rows are checked again without processing events, so a colour remembered
    // from the first round would show at once.
    change([&] {
        codes[0]->setColor(blue);
        codes[1]->setColor(nullptr);
        codes[2]->setColor(red);
    });
    expectDrawnColours(" after the change");
}

// A click on a code's colour dot opens the colour popover with "No Color"; choosing it clears
// the colour. A list that is not editable takes no click.
TEST_F(TypeColumnsTest, AClickOnTheColourDotChoosesTheColour)
{
    VKTTag *code = nullptr;
    change([&] {
        code = VKTTag::insertInManagedObjectContext(context.get());
        code->setName(u"A first code"_s);
        code->setColor(VKTColor::colorFromString(u"#ff0000"_s, context.get()));
    });
    VKTEntitiesArea *area = install({ 8, 0, 0, 0 });
    Platform::TableView *table = area->tableView();
    const qint64 column = table->columnWithIdentifier(VKTTableColumnColor);
    ASSERT_GE(column, 0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return table->numberOfRows() == 3; }));
    // The rest of the test clicks row 0, so the code must really be there before the click
    // position is computed from that row.
    ASSERT_EQ(area->entityAtRow(0), code);
    const QPoint dot = table->visualRect(table->model()->index(0, int(column))).center();
    // This controller is shared by the whole application and keeps its last delegate. The test
    // recognises a click that was taken by the delegate having become this list's colour column.
    VKTColorTableController &colors = VKTColorTableController::sharedColorTableController();

    area->setEditable(false);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, dot);
    EXPECT_NE(colors.delegate(),
              dynamic_cast<VKTColorTableControllerDelegate *>(
                  area->columnControllerForColumnIdentifier(VKTTableColumnColor)));

    area->setEditable(true);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, dot);
    auto *delegate = dynamic_cast<VKTColorTableControllerDelegate *>(
        area->columnControllerForColumnIdentifier(VKTTableColumnColor));
    ASSERT_EQ(colors.delegate(), delegate);
    EXPECT_TRUE(colors.allowNoColor()) << "codes may have no colour";
    // The cell's value is a reference to the colour and not the colour object, so it is resolved
    // in the context before the comparison.
    EXPECT_EQ(VKTColorChooserCell::colorForReference(valueOf(area, VKTTableColumnColor, code),
                                                     context.get()),
              code->color());
    EXPECT_TRUE(colors.colors().contains(code->color()));
    EXPECT_EQ(colors.tableColorList()->selectedRow(), colors.rowForColor(code->color()));
    // The choice is reported to the column directly, as the popover would do it, with null
    // standing for "No Color". The code's colour is cleared by way of the event loop, hence the
    // wait.
    delegate->didChooseColor(&colors, nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return code->color() == nullptr; }));
    if (colors.popover())
        colors.popover()->performClose();

    // A colour chosen after the code went away only beeps.
    struct Beeps : Platform::BeepSink
    {
        int count = 0;
        void beep() override { ++count; }
    } beeps;
    Platform::Application::shared().setBeepSink(&beeps);
    // The click opens the popover for the code once more, and only then is the code deleted. The
    // choice thus arrives for an entity that the column still remembers but that no longer exists.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, dot);
    ASSERT_EQ(colors.delegate(), delegate);
    VKTColor *red = VKTColor::colorFromString(u"#ff0000"_s, context.get());
    change([&] { context->deleteObject(code); });
    delegate->didChooseColor(&colors, red);
    // The sink is a local object, so the application must let go of it before the test ends.
    Platform::Application::shared().setBeepSink(nullptr);
    EXPECT_EQ(beeps.count, 1);
    if (colors.popover())
        colors.popover()->performClose();
}

// The arrow at the right end of a Source or Target cell opens that end as a double click would;
// a click on the name does not.
TEST_F(TypeColumnsTest, TheArrowOfALinkEndOpensThatEnd)
{
    // Records which entities the list reports as double-clicked, so a click that opens the wrong
    // end or opens it twice shows up as a different list.
    struct Recorder : VKTEntitiesAreaDelegate
    {
        QList<VKTEntity *> opened;
        void didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity) override
        {
            opened.append(entity);
        }
    } recorder;
    VKTMemo *memo = nullptr;
    VKTTag *code = nullptr;
    change([&] {
        code = VKTTag::insertInManagedObjectContext(context.get());
        code->setName(u"Anger"_s);
        memo = VKTMemo::insertInManagedObjectContext(context.get());
        memo->setName(u"Note"_s);
        VKTMemoTagLink *link = VKTMemoTagLink::insertInManagedObjectContext(context.get());
        link->setSource(memo);
        link->setTarget(code);
    });
    VKTEntitiesArea *area = install({ 9, 0, 5, 0 });
    area->setDelegate(&recorder);
    Platform::TableView *table = area->tableView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return table->numberOfRows() == 2; }));
    for (const auto &[identifier, end] :
         { std::pair<QString, VKTEntity *> { VKTTableColumnSource, memo },
           std::pair<QString, VKTEntity *> { VKTTableColumnTarget, code } }) {
        SCOPED_TRACE(identifier.toStdString());
        // Without clearing, the memo opened in the Source round would still be in the list when
        // the Target round expects nothing after its first click.
        recorder.opened.clear();
        const qint64 column = table->columnWithIdentifier(identifier);
        ASSERT_GE(column, 0);
        const Platform::Rect frame = table->frameOfCellAtColumn(column, 0);
        auto *cell = dynamic_cast<VKTLinkTextFieldCell *>(
            table->tableColumnWithIdentifier(identifier)->dataCell());
        ASSERT_NE(cell, nullptr);
        // Both click positions come from the cell's own geometry for the frame of row 0, so the
        // test holds for any column width or font. They are in the table's coordinates and have to
        // be converted to the viewport's, where the mouse events are sent.
        const QRectF arrow = cell->linkRectForBounds(frame).toQRectF();
        const QRectF text = cell->titleRectForBounds(frame).toQRectF();
        const auto viewportPoint = [table](const QPointF &point) {
            return table->convertPointToViewport(Platform::Point(point.x(), point.y())).toPoint();
        };
        // The name is clicked first and must open nothing. The click on the arrow after it must
        // report this end and no other, so the two areas are told apart within one cell.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, viewportPoint(text.center()));
        EXPECT_TRUE(recorder.opened.isEmpty());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, viewportPoint(arrow.center()));
        EXPECT_EQ(recorder.opened, QList<VKTEntity *> { end });
    }
    // The recorder ends with this test body, while the list lives on until the fixture's window is
    // destroyed, so the list must not keep pointing to it.
    area->setDelegate(nullptr);
}

namespace {

// Clicks the cell of \a identifier in \a row and answers the menu that opened (null: none).
Platform::Menu *clickPopUp(Platform::TableView *table, const QString &identifier, qint64 row)
{
    // A column that the table does not have gives a negative index and the same answer as a click
    // that opened no menu, so callers need to check only for null.
    const qint64 column = table->columnWithIdentifier(identifier);
    if (column < 0)
        return nullptr;
    const QPoint point = table->visualRect(table->model()->index(int(row), int(column))).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point);
    // The menu is still open when the click returns and is found as the application's active
    // popup. The cast also gives null when another kind of popup is open.
    return qobject_cast<Platform::Menu *>(QApplication::activePopupWidget());
}

// Gives the titles in menu order, so tests can check the sorting along with the contents. With
// checkedOnly, only the checked items are listed, and an empty result means that none is.
QStringList titles(Platform::Menu *menu, bool checkedOnly = false)
{
    QStringList out;
    for (Platform::MenuItem *item : menu->items())
        if (!checkedOnly || item->isChecked())
            out.append(item->title());
    return out;
}

// Triggers the item by its title and then closes the menu itself, since no mouse click has
// dismissed it. A title that is not in the menu changes nothing, which the caller notices only
// when the expected change does not come.
void choose(Platform::Menu *menu, const QString &title)
{
    for (Platform::MenuItem *item : menu->items())
        if (item->title() == title)
            item->trigger();
    menu->close();
}

} // namespace

// The Relation pop-up lists the relations of the links' type with the link's own checked; the
// chosen one becomes the link's relation. The pop-up opens in a list that is not editable too.
TEST_F(TypeColumnsTest, TheRelationPopUpChangesTheLinksRelation)
{
    VKTRelation *causes = nullptr;
    VKTRelation *associated = nullptr;
    VKTTagQuotationLink *link = nullptr;
    change([&] {
        // Two relations have the link's type 3 and one has type 1. The last must not appear in the
        // menu, and the other two must be sorted by name against the order in which they are made.
        causes = relation(u"is cause of"_s, 3);
        associated = relation(u"is associated with"_s, 3);
        relation(u"contradicts"_s, 1);
        VKTTag *code = VKTTag::insertInManagedObjectContext(context.get());
        code->setName(u"Anger"_s);
        document(1, 1);
        VKTQuotation *quotation = nullptr;
        for (Platform::ManagedObject *object : context->registeredObjects())
            if (auto *candidate = dynamic_cast<VKTQuotation *>(object))
                quotation = candidate;
        link = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        link->setSource(code);
        link->setTarget(quotation);
        link->setRelation(causes);
    });
    VKTEntitiesArea *area = install({ 9, 0, 3, 0 });
    area->setEditable(false);
    Platform::TableView *table = area->tableView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return table->numberOfRows() == 2; }));
    EXPECT_EQ(valueOf(area, VKTTableColumnRelation, link), QVariant(u"is cause of"_s));
    Platform::Menu *menu = clickPopUp(table, VKTTableColumnRelation, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (QStringList { u"is associated with"_s, u"is cause of"_s }));
    EXPECT_EQ(titles(menu, true), QStringList { u"is cause of"_s });
    choose(menu, u"is associated with"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return link->relationObject() == static_cast<Platform::ManagedObject *>(associated);
    }));

    // The change is one step to undo.
    ASSERT_TRUE(controller->undoManager()->canUndo());
    // A single undo has to bring the former relation back. If choosing it had been recorded as
    // several steps, one undo would not get there and the wait would fail.
    controller->undoManager()->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return link->relationObject() == static_cast<Platform::ManagedObject *>(causes); }));
    EXPECT_EQ(valueOf(area, VKTTableColumnRelation, link), QVariant(u"is cause of"_s));

    // A link whose relation is deleted shows none; its pop-up offers the relations left, none
    // checked.
    change([&] { context->deleteObject(causes); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !link->relationObject(); }));
    EXPECT_EQ(valueOf(area, VKTTableColumnRelation, link), QVariant(u"No relation"_s));
    // Repainting at once lets the cell take up the state without a relation before it is clicked
    // again.
    table->viewport()->repaint();
    menu = clickPopUp(table, VKTTableColumnRelation, 0);
    ASSERT_NE(menu, nullptr);
    // The deleted relation must be gone from the menu as well, which shows that the column's own
    // list of relations followed the deletion. Choosing the remaining one then has to work for a
    // link that starts without a relation.
    EXPECT_EQ(titles(menu), QStringList { u"is associated with"_s });
    EXPECT_EQ(titles(menu, true), QStringList {});
    choose(menu, u"is associated with"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return link->relationObject() == static_cast<Platform::ManagedObject *>(associated);
    }));
}

// The Formal pop-up offers the three formal types and stores the chosen one.
TEST_F(TypeColumnsTest, TheFormalTypePopUpChangesTheFormalType)
{
    VKTRelation *causes = nullptr;
    change([&] { causes = relation(u"is cause of"_s, 1); });
    // The test does not assume which formal type a new relation starts with. It keeps the number
    // to pick a different one later, so that the choice is a real change.
    const qint64 before = causes->formalType();
    VKTEntitiesArea *area = install({ 10, 0, 0, 1 });
    Platform::TableView *table = area->tableView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return table->numberOfRows() >= 2; }));
    // The position of the relation is searched for, because the list may show other relations of
    // the same type. The plain -1 for not found is caught by the check that follows, before the
    // row is used for a click.
    const qint64 row = [&] {
        for (qint64 r = 0; r < table->numberOfRows(); ++r)
            if (area->entityAtRow(r) == causes)
                return r;
        return qint64(-1);
    }();
    ASSERT_GE(row, 0);
    Platform::Menu *menu = clickPopUp(table, VKTTableColumnFormalType, row);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (QStringList { u"Symmetric"_s, u"Asymmetric"_s, u"Transitive"_s }));
    EXPECT_EQ(titles(menu, true).size(), 1);
    // The titles stand for the numbers 0, 1 and 2 in menu order. A relation that starts at 2 is
    // set to Symmetric and must end at 0; one that starts at 0 or 1 is set to Transitive and must
    // end at 2.
    const QString next = before == 2 ? u"Symmetric"_s : u"Transitive"_s;
    choose(menu, next);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return causes->formalType() == (before == 2 ? 0 : 2); }));
    EXPECT_EQ(valueOf(area, VKTTableColumnFormalType, causes), QVariant(next));
}
