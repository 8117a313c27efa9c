// The project search pane over a real headless project (memos, documents and quotations): the
// options with their header titles and saved state (restored values of the wrong kind), the
// find pasteboard, the entities of a scope, literal and pattern searches, a search superseded,
// the pane's layout (the placeholder's text inside the results with every pane open), the
// outline's rows and heights, one snippet per hit however often a row is asked for, opening on
// selection, copying, dragging, dropping and the context menu's entities.

#include "PreviewsUI/VKTProjectSearchArea.h"

#include "../ActionsUI/PipelineFixture.h"

#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "PreviewsUI/VKTProjectSearchTableCellView.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/QueueBlocker.h"
#include "TestSupport/TavrelTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class SearchBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// The pane with what selecting a row opens recorded instead of opened.
class RecordingSearchArea : public VKTProjectSearchArea
{
public:
    using VKTProjectSearchArea::VKTProjectSearchArea;
    QStringList opened;

protected:
    void openEntity(Platform::ManagedObject *entity) override
    {
        const auto *named = dynamic_cast<const VKTEntity *>(entity);
        opened.append(u"open "_s + (named ? named->name() : u"?"_s));
    }
    void openDocumentAtLocator(VKTDocument *document,
                               const std::shared_ptr<const VKTLocator> &locator) override
    {
        opened.append(u"at "_s + document->name() + (locator ? u" hit"_s : u""_s));
    }
};

class SearchPane : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        Platform::AnimationContext::setDurationScale(0);
        Platform::Application::shared().setBeepSink(&beeps);
        // Every pane starts from the same find pasteboard.
        writeFindPasteboard(u""_s, true);
    }
    void TearDown() override
    {
        Platform::Application::shared().setBeepSink(nullptr);
        controller->setGlobalFilters({});
        delete area;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        Platform::AnimationContext::setDurationScale(1);
    }

    // What another program's find field would leave: no notification follows.
    static void writeFindPasteboard(const QString &string, bool ignoreCase)
    {
        Platform::Pasteboard *find
            = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
        find->declareTypes(
            { Platform::PasteboardTypeString, Platform::PasteboardTypeFindPanelSearchOptions });
        find->setPropertyList(
            QVariantMap { { Platform::FindPanelCaseInsensitiveSearch, ignoreCase },
                          { Platform::FindPanelSubstringMatch, true } },
            Platform::PasteboardTypeFindPanelSearchOptions);
        find->setString(string);
    }

    // A pane shown in a window of its own, \a width × \a height.
    void show(int width = 250, int height = 600)
    {
        area = new RecordingSearchArea(controller.get());
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, width, height));
        window->setContentView(content);
        window->resize(width, height);
        QWidget *view = area->view();
        view->setParent(content);
        view->setGeometry(0, 0, width, height);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return view->isVisible(); }));
        area->updateLayoutAnimated(false);
    }
    VKTMemo *memo(const QString &name, const QString &text = {})
    {
        auto *made = VKTMemo::insertInManagedObjectContext(projectContext().get());
        made->setName(name);
        made->setPlainText(text);
        projectContext()->processPendingChanges();
        return made;
    }
    VKTDocument *document(const QString &name)
    {
        auto *made = VKTDocument::insertInManagedObjectContext(projectContext().get());
        made->setName(name);
        made->setNumberValue(++documents);
        made->setRendererType(VKTRendererTypeText);
        auto *layer = VKTLayer::insertInManagedObjectContext(projectContext().get());
        layer->setDocument(made);
        return made;
    }
    VKTQuotation *quotation(VKTDocument *of, const QString &name)
    {
        auto *made = VKTQuotation::insertInManagedObjectContext(projectContext().get());
        made->setNumberValue(1);
        const auto locator = VKTTextLocator::locatorWithHTMLRange(
            VKTHTMLRangeMakeWithTextOffsetsInElement(1, 0, 3), VKTNaturalRangeMake(0, 3));
        made->setLocatorObject(locator.get());
        made->setLayer(of->layers().first());
        made->setName(name);
        return made;
    }
    // Searches memos (only) for \a string and waits for the results.
    bool searchMemos(const QString &string)
    {
        if (area->searchScope() != VKTSearchScopeMemos)
            area->changeScope(area->searchScope() ^ VKTSearchScopeMemos);
        area->searchField()->setText(string);
        area->search();
        return TavrelTest::processEventsUntil([&] { return area->results().has_value(); });
    }
    QStringList resultNames() const
    {
        QStringList names;
        for (const VKTSearchResult &result : *area->results()) {
            const auto *entity = dynamic_cast<const VKTEntity *>(result.entity());
            names.append(entity ? entity->name() : u"?"_s);
        }
        return names;
    }
    static QStringList names(const QList<Platform::ManagedObject *> &objects)
    {
        QStringList list;
        for (Platform::ManagedObject *object : objects) {
            const auto *entity = dynamic_cast<const VKTEntity *>(object);
            list.append(entity ? entity->name() : u"?"_s);
        }
        return list;
    }

    RecordingSearchArea *area = nullptr;
    std::unique_ptr<Platform::Window> window;
    SearchBeeps beeps;
    quint64 documents = 0;
};

} // namespace

// A new pane: the find pasteboard's string, the defaults, the three headers collapsed with their
// titles, no search run ("No Results"), and the controls from the top at the pane's cuts.
TEST_F(SearchPane, ANewPaneShowsTheDefaultsAndThePasteboardsString)
{
    writeFindPasteboard(u"coping"_s, true);
    show();
    EXPECT_EQ(area->searchField()->text(), u"coping"_s);
    EXPECT_EQ(area->searchField()->placeholderText(), u"Text"_s);
    EXPECT_FALSE(area->results().has_value() && !area->results()->isEmpty());
    EXPECT_EQ(area->placeholderView()->string(), u"No Results"_s);
    EXPECT_EQ(area->searchScope(), 1u);
    EXPECT_EQ(area->searchElements(), 2u);
    EXPECT_EQ(area->searchExtend(), 1u);
    EXPECT_TRUE(area->ignoreCaseButton()->isChecked());
    EXPECT_FALSE(area->useGrepButton()->isChecked());
    EXPECT_EQ(area->scopeHeaderView()->title(), u"Scope: Documents"_s);
    EXPECT_EQ(area->elementsHeaderView()->title(), u"Elements: Text Contents"_s);
    EXPECT_EQ(area->extendHeaderView()->title(), u"Expand to: Words"_s);
    EXPECT_EQ(area->title(), u"Search"_s);
    EXPECT_EQ(area->areaIdentifier(), u"Project Search"_s);
    EXPECT_EQ(area->minSize(), QSizeF(200, 500));

    EXPECT_EQ(area->searchField()->geometry(), QRect(6, 6, 238, 19));
    EXPECT_EQ(area->ignoreCaseButton()->geometry(), QRect(14, 25, 222, 18));
    EXPECT_EQ(area->scopeHeaderView()->geometry().top(), 61);
    EXPECT_EQ(area->scopeView()->height(), 0);
    EXPECT_EQ(area->separator()->geometry().top(), 115);
    // No global filters: the editor has no height and its separator is hidden.
    EXPECT_FALSE(area->filterSeparator()->isVisible());
    EXPECT_EQ(area->outlineView()->geometry(), QRect(0, 116, 250, 484));
    EXPECT_EQ(area->placeholderView()->geometry(), area->outlineView()->geometry());

    // Find leads into the pane's field; activating the pane focuses it unless the keyboard is
    // in the pane already.
    area->outlineView()->setFocus();
    area->activate();
    EXPECT_EQ(window->focusWidget(), area->outlineView()) << "the keyboard stays in the results";
    ASSERT_TRUE(area->performAction(u"performFindPanelAction:"_s, nullptr));
    EXPECT_EQ(window->focusWidget(), area->searchField());
    area->outlineView()->setFocus();
    area->outlineView()->clearFocus();
    area->activate();
    EXPECT_EQ(window->focusWidget(), area->searchField()) << "from outside the pane";
}

TEST(SearchPaneTitles, HeadersSummariseTheOptions)
{
    struct Case
    {
        QString title;
        QString expected;
    };
    const Case cases[] = {
        { VKTProjectSearchArea::scopeTitle(2047), u"Scope: Whole Project"_s },
        { VKTProjectSearchArea::scopeTitle(0), u"Scope"_s },
        { VKTProjectSearchArea::scopeTitle(1 | 2 | 1024),
          u"Scope: Documents, Quotations, Hyperlinks"_s },
        { VKTProjectSearchArea::scopeTitle(32 | 256), u"Scope: Document Groups, Network Groups"_s },
        { VKTProjectSearchArea::elementsTitle(7), u"Elements: All"_s },
        { VKTProjectSearchArea::elementsTitle(0), u"Elements"_s },
        { VKTProjectSearchArea::elementsTitle(1 | 4), u"Elements: Names, Comments"_s },
        { VKTProjectSearchArea::extendTitle(2), u"Expand to: Lines"_s },
        { VKTProjectSearchArea::extendTitle(5), u"Expand to: Chapters"_s },
        { VKTProjectSearchArea::extendTitle(6), u"Expand to: Documents"_s },
        { VKTProjectSearchArea::extendTitle(7), u"Expand to: "_s },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.title, c.expected);
}

// Restored state is read from a file: whole numbers in range only, the scope and elements keep
// their own bits, anything else leaves the default. Lines (2) is restored although no radio
// button shows it.
TEST_F(SearchPane, RestoredStateTakesOnlyWholeNumbersInRange)
{
    show();
    struct Case
    {
        const char *name;
        QVariantMap data;
        bool useGrep;
        quint64 extend;
        unsigned elements;
        unsigned scope;
    };
    const Case cases[] = {
        { "saved",
          { { u"UseGrep"_s, true },
            { u"SearchExtend"_s, 4 },
            { u"SearchElements"_s, 5 },
            { u"SearchScope"_s, 2047 } },
          true,
          4,
          5,
          2047 },
        { "lines", { { u"SearchExtend"_s, 2 } }, false, 2, 2, 1 },
        { "strings",
          { { u"UseGrep"_s, u"yes"_s },
            { u"SearchExtend"_s, u"3"_s },
            { u"SearchElements"_s, u"7"_s },
            { u"SearchScope"_s, u"4"_s } },
          false,
          1,
          2,
          1 },
        { "negative and fractions",
          { { u"SearchExtend"_s, -1 }, { u"SearchElements"_s, 2.5 }, { u"SearchScope"_s, -4 } },
          false,
          1,
          2,
          1 },
        { "out of range",
          { { u"UseGrep"_s, 7 },
            { u"SearchExtend"_s, 9 },
            { u"SearchElements"_s, 15 },
            { u"SearchScope"_s, 4096 + 4 } },
          false,
          1,
          7,
          4 },
        { "huge",
          { { u"SearchScope"_s, 1e300 }, { u"SearchExtend"_s, qulonglong(-1) } },
          false,
          1,
          2,
          1 },
        { "lists", { { u"SearchScope"_s, QVariantList { 1 } } }, false, 1, 2, 1 },
    };
    for (const Case &c : cases) {
        area->restoreStateWithData({ { u"UseGrep"_s, false },
                                     { u"SearchExtend"_s, 1 },
                                     { u"SearchElements"_s, 2 },
                                     { u"SearchScope"_s, 1 } });
        area->restoreStateWithData(c.data);
        EXPECT_EQ(area->useGrep(), c.useGrep) << c.name;
        EXPECT_EQ(area->searchExtend(), c.extend) << c.name;
        EXPECT_EQ(area->searchElements(), c.elements) << c.name;
        EXPECT_EQ(area->searchScope(), c.scope) << c.name;
    }
    area->restoreStateWithData({ { u"SearchExtend"_s, 2 } });
    EXPECT_EQ(area->extendHeaderView()->title(), u"Expand to: Lines"_s);
    for (QAbstractButton *radio : area->buttonsOfPane(area->extendView()))
        EXPECT_FALSE(radio->isChecked()) << radio->text().toStdString();
    EXPECT_FALSE(area->results().has_value()) << "restoring searches nothing";

    area->restoreStateWithData({ { u"SearchScope"_s, 6 },
                                 { u"SearchElements"_s, 4 },
                                 { u"UseGrep"_s, true },
                                 { u"SearchExtend"_s, 3 } });
    EXPECT_EQ(area->stateDataForRestoration(),
              (QVariantMap { { u"UseGrep"_s, true },
                             { u"SearchExtend"_s, 3ull },
                             { u"SearchElements"_s, 4u },
                             { u"SearchScope"_s, 6u } }));
}

// The field's search writes the string and the case option to the find pasteboard for the
// find bars; a string another program leaves there shows in the pane without a search.
TEST_F(SearchPane, TheSearchStringAndCaseGoThroughTheFindPasteboard)
{
    show();
    VKTFindPanel bar;
    memo(u"Note"_s, u"an abc here"_s);
    ASSERT_TRUE(searchMemos(u"abc"_s));
    Platform::Pasteboard *find
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    EXPECT_EQ(find->stringForType(Platform::PasteboardTypeString), u"abc"_s);
    EXPECT_EQ(find->propertyListForType(Platform::PasteboardTypeFindPanelSearchOptions)
                  .toMap()
                  .value(Platform::FindPanelCaseInsensitiveSearch),
              QVariant(true));
    EXPECT_EQ(bar.searchString(), u"abc"_s);
    EXPECT_TRUE(bar.ignoreCase());

    area->changeIgnoreCase(false);
    EXPECT_FALSE(bar.ignoreCase());

    writeFindPasteboard(u"elsewhere"_s, true);
    EXPECT_EQ(area->searchField()->text(), u"abc"_s) << "not read before it is told";
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification,
                                                       &bar);
    EXPECT_EQ(area->searchField()->text(), u"elsewhere"_s);
    EXPECT_TRUE(area->ignoreCase());
    EXPECT_TRUE(area->ignoreCaseButton()->isChecked());
    EXPECT_EQ(resultNames(), QStringList { u"Note"_s }) << "reading starts no search";
}

// Literal strings match literally, patterns with "Use RegEx"; a pattern that does not compile
// ends with "No Results"; searchWord() turns the pattern off; the elements searched.
TEST_F(SearchPane, LiteralAndPatternSearches)
{
    show();
    memo(u"Dots"_s, u"a.b"_s);
    memo(u"Cross"_s, u"axb"_s);
    ASSERT_TRUE(searchMemos(u"a.b"_s));
    EXPECT_EQ(resultNames(), QStringList { u"Dots"_s });
    area->changeUseGrep(true);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    EXPECT_EQ(resultNames(), (QStringList { u"Cross"_s, u"Dots"_s }));

    area->searchField()->setText(u"("_s);
    area->search();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    EXPECT_TRUE(area->results()->isEmpty());
    EXPECT_TRUE(area->placeholderView()->isVisible());
    EXPECT_EQ(area->placeholderView()->string(), u"No Results"_s);

    area->searchWord(u"a.b"_s);
    EXPECT_FALSE(area->useGrep());
    EXPECT_FALSE(area->useGrepButton()->isChecked());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    EXPECT_EQ(resultNames(), QStringList { u"Dots"_s });
    EXPECT_FALSE(area->placeholderView()->isVisible());

    // Names only, then no elements at all.
    area->changeElements(2 ^ 1);
    area->searchWord(u"Cross"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    EXPECT_EQ(resultNames(), QStringList { u"Cross"_s });
    EXPECT_EQ(area->results()->first().locations().first().type(),
              quint64(VKTSearchResultLocationTypeName));
    area->changeElements(1);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    EXPECT_TRUE(area->results()->isEmpty());
    EXPECT_EQ(area->elementsHeaderView()->title(), u"Elements"_s);
}

// The scope's kinds in bit order, each in its default order; the enabled global filters narrow
// their kind; a filter switched off no longer does, and removing one removes it from the project.
TEST_F(SearchPane, TheEntitiesOfAScope)
{
    VKTDocument *second = document(u"B"_s);
    VKTDocument *first = document(u"A"_s);
    quotation(first, u"Q"_s);
    VKTMemo *kept = memo(u"Kept"_s);
    memo(u"Other"_s);
    show();
    EXPECT_EQ(names(area->entitiesForSearchScope(1 | 2)), (QStringList { u"B"_s, u"A"_s, u"Q"_s }))
        << "documents by number, then quotations";
    EXPECT_EQ(names(area->entitiesForSearchScope(2)), QStringList { u"Q"_s });
    EXPECT_EQ(names(area->entitiesForSearchScope(4 | 1)),
              (QStringList { u"B"_s, u"A"_s, u"Kept"_s, u"Other"_s }));
    EXPECT_TRUE(area->entitiesForSearchScope(0).isEmpty());
    Q_UNUSED(second);

    auto *group = VKTEntityGroup::insertInManagedObjectContext(projectContext().get());
    group->setName(u"Group"_s);
    group->setItemEntityTypeValue(7);
    group->setIncludedMemos({ kept });
    projectContext()->processPendingChanges();
    controller->setGlobalFilters({ VKTEntityFilter::make(
        { group }, VKTResultTypeWithItemEntityType(7), VKTEntityFilterModeAny) });
    VKTConcreteEntityFilterPointer filter;
    for (const VKTConcreteEntityFilterPointer &concrete : area->concreteEntityFilters())
        if (concrete->resultType() == VKTResultTypeWithEntityType(7))
            filter = concrete;
    ASSERT_TRUE(filter) << "the pane follows the project's filters";
    EXPECT_EQ(names(area->entitiesForSearchScope(4)), QStringList { u"Kept"_s });

    area->globalFilterEditorArea()->setEnable(false, filter);
    area->didDisableConcreteEntityFilter(area->globalFilterEditorArea(), filter);
    EXPECT_EQ(names(area->entitiesForSearchScope(4)), (QStringList { u"Kept"_s, u"Other"_s }));

    area->didRemoveConcreteEntityFilter(area->globalFilterEditorArea(), filter);
    EXPECT_TRUE(controller->globalFilters().isEmpty());
    EXPECT_TRUE(area->concreteEntityFilters().isEmpty());
}

// The order of a scope is, kind by kind, the kind's default sort descriptors applied through
// the generic key-value path to one fetch of the kind: pending inserts, saved objects, objects
// that are faults again, unsaved renumberings and deletions. Quotations order by their
// document's number, then their own, both as numbers; equal keys keep the fetch's order.
TEST_F(SearchPane, TheOrderOfAScopeIsEachKindsDefaultOrder)
{
    Platform::ManagedObjectContext &context = *projectContext();
    // The order the scope must give: what sorting every kind through the key-value path gives.
    const auto reference = [&context](unsigned scope) {
        static const QList<std::pair<unsigned, VKTResultType>> kinds {
            { 1, VKTResultTypeWithEntityType(VKTEntityType(3)) },
            { 2, VKTResultTypeWithEntityType(VKTEntityType(6)) },
            { 4, VKTResultTypeWithEntityType(VKTEntityType(7)) },
            { 8, VKTResultTypeWithEntityType(VKTEntityType(8)) },
            { 16, VKTResultTypeWithEntityType(VKTEntityType(12)) },
            { 32, VKTResultTypeWithItemEntityType(VKTEntityType(3)) },
            { 64, VKTResultTypeWithItemEntityType(VKTEntityType(7)) },
            { 128, VKTResultTypeWithItemEntityType(VKTEntityType(8)) },
            { 256, VKTResultTypeWithItemEntityType(VKTEntityType(12)) },
            { 512, VKTResultTypeWithLinkType(VKTLinkType(1)) },
            { 1024, VKTResultTypeWithLinkType(VKTLinkType(2)) },
        };
        const Platform::FunctionKeyValueAccess access(
            [](const QVariant &object, const QString &key) {
                Platform::Object *target = Platform::objectFromVariant(object);
                return target ? target->valueForKey(key) : QVariant();
            });
        QList<Platform::ManagedObject *> entities;
        for (const auto &[bit, resultType] : kinds) {
            if (!(scope & bit))
                continue;
            QVariantList values;
            for (Platform::ManagedObject *object :
                 VKTEntity::allWithResultType(resultType, &context))
                values.append(Platform::objectVariant(object));
            Platform::SortDescriptor::sortObjects(
                values,
                VKTEntityGroupings::defaultSortDescriptorsForResultType(resultType)
                    .value_or(QList<Platform::SortDescriptor>()),
                access);
            for (const QVariant &value : std::as_const(values))
                entities.append(Platform::objectCast<Platform::ManagedObject>(value));
        }
        return entities;
    };

    VKTDocument *b = document(u"B"_s);
    VKTDocument *a = document(u"A"_s);
    VKTDocument *j = document(u"J"_s);
    b->setNumberValue(2);
    a->setNumberValue(1);
    j->setNumberValue(10);
    const auto numbered = [&](VKTDocument *of, const QString &name, quint64 number) {
        VKTQuotation *made = quotation(of, name);
        made->setNumberValue(number);
        return made;
    };
    VKTQuotation *j2 = numbered(j, u"J2"_s, 2);
    VKTQuotation *a10 = numbered(a, u"A10"_s, 10);
    VKTQuotation *a2a = numbered(a, u"A2a"_s, 2);
    VKTQuotation *b1 = numbered(b, u"B1"_s, 1);
    VKTQuotation *a2b = numbered(a, u"A2b"_s, 2);
    VKTQuotation *loose = numbered(a, u"Loose"_s, 5);
    loose->setLayer(nullptr);
    memo(u"Memo 10"_s);
    memo(u"memo 9"_s);
    auto *code = VKTTag::insertInManagedObjectContext(&context);
    code->setName(u"Code"_s);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(&context);
    group->setName(u"Codes"_s);
    group->setItemEntityTypeValue(8);
    group->setIncludedTags({ code });
    context.processPendingChanges();
    show();

    struct Case
    {
        const char *state;
        std::function<void()> change;
        QStringList quotations;
    };
    const QList<Case> cases {
        { "pending inserts",
          [] {},
          { u"Loose"_s, u"A2a"_s, u"A2b"_s, u"A10"_s, u"B1"_s, u"J2"_s } },
        // A store takes neither a quotation without document nor two of one number (in the
        // whole project).
        { "saved",
          [&] {
              a2b->setNumberValue(3);
              j2->setNumberValue(7);
              context.deleteObject(loose);
              Platform::Error error;
              const bool saved = context.save(&error);
              QStringList errors { error.localizedDescription() };
              for (const Platform::Error &detail : error.detailedErrors())
                  errors.append(detail.localizedDescription());
              ASSERT_TRUE(saved) << errors.join(u"; "_s).toStdString();
          },
          { u"A2a"_s, u"A2b"_s, u"A10"_s, u"B1"_s, u"J2"_s } },
        { "faults again",
          [&] {
              for (Platform::ManagedObject *object : context.registeredObjects())
                  context.refreshObject(object, false);
          },
          { u"A2a"_s, u"A2b"_s, u"A10"_s, u"B1"_s, u"J2"_s } },
        { "renumbered, unsaved",
          [&] {
              a10->setNumberValue(1);
              j->setNumberValue(0);
              context.processPendingChanges();
          },
          { u"J2"_s, u"A10"_s, u"A2a"_s, u"A2b"_s, u"B1"_s } },
        { "deleted, unsaved",
          [&] {
              context.deleteObject(b1);
              context.processPendingChanges();
          },
          { u"J2"_s, u"A10"_s, u"A2a"_s, u"A2b"_s } },
        // A child's saved changes are the project context's pending ones; a sibling's unsaved
        // deletion is not seen.
        { "changed in a child context",
          [&] {
              using Concurrency = Platform::ManagedObjectContext::ConcurrencyType;
              const auto child = VKTManagedObjectContext::make(Concurrency::PrivateQueue);
              child->setParentContext(context.shared_from_this());
              const auto sibling = VKTManagedObjectContext::make(Concurrency::PrivateQueue);
              sibling->setParentContext(context.shared_from_this());
              child->performAndWait([&] {
                  auto *renumbered
                      = dynamic_cast<VKTQuotation *>(child->existingObjectWithID(a10->objectID()));
                  auto *layer = dynamic_cast<VKTLayer *>(
                      child->existingObjectWithID(b->layers().first()->objectID()));
                  ASSERT_TRUE(renumbered && layer);
                  renumbered->setNumberValue(4);
                  child->deleteObject(child->existingObjectWithID(a2a->objectID()));
                  auto *made = VKTQuotation::insertInManagedObjectContext(child.get());
                  made->setNumberValue(9);
                  const auto locator = VKTTextLocator::locatorWithHTMLRange(
                      VKTHTMLRangeMakeWithTextOffsetsInElement(1, 0, 3), VKTNaturalRangeMake(0, 3));
                  made->setLocatorObject(locator.get());
                  made->setLayer(layer);
                  made->setName(u"B9"_s);
                  Platform::Error error;
                  ASSERT_TRUE(child->save(&error)) << error.localizedDescription().toStdString();
              });
              sibling->performAndWait(
                  [&] { sibling->deleteObject(sibling->existingObjectWithID(a2b->objectID())); });
              context.processPendingChanges();
          },
          { u"J2"_s, u"A2b"_s, u"A10"_s, u"B9"_s } },
    };
    for (const Case &step : cases) {
        SCOPED_TRACE(step.state);
        step.change();
        EXPECT_EQ(names(area->entitiesForSearchScope(2)), step.quotations);
        EXPECT_EQ(area->entitiesForSearchScope(2047), reference(2047));
        EXPECT_EQ(area->entitiesForSearchScope(2 | 4 | 128), reference(2 | 4 | 128));
    }
}

// A search started while another runs: only the later one reports. A memo deleted while the
// search waits on the queue is left out.
TEST_F(SearchPane, ASecondSearchSupersedesAndDeletedEntitiesAreLeftOut)
{
    show();
    memo(u"First"_s, u"alpha"_s);
    VKTMemo *gone = memo(u"Gone"_s, u"beta"_s);
    memo(u"Second"_s, u"beta"_s);
    area->changeScope(1 | 4); // memos only
    ASSERT_EQ(area->searchScope(), 4u);
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        area->searchWord(u"alpha"_s);
        area->searchWord(u"beta"_s);
        EXPECT_FALSE(area->results().has_value());
        EXPECT_EQ(area->placeholderView()->string(), u"Searching…"_s);
        projectContext()->deleteObject(gone);
        projectContext()->processPendingChanges();
    }
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    EXPECT_EQ(resultNames(), QStringList { u"Second"_s });
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(resultNames(), QStringList { u"Second"_s }) << "the first search never reports";
}

// The outline: every result expanded, hit rows 10 points in, rows 18 high until their snippet is
// measured, then the measured height + 4 (a long snippet wraps); one snippet computation per hit
// however often its row is asked for; a newer search drops the snippets still computing.
TEST_F(SearchPane, RowsAndTheirSnippets)
{
    show();
    QString text;
    for (int i = 0; i < 50; ++i)
        text += u"coping "_s;
    memo(u"Many"_s, text);
    memo(u"Long"_s,
         u"A long paragraph about coping with change that goes on and on, well beyond one line "
         u"of the narrow pane, so that its snippet wraps."_s);
    ASSERT_TRUE(searchMemos(u"coping"_s));
    ASSERT_EQ(resultNames(), (QStringList { u"Long"_s, u"Many"_s }));
    VKTOutlineView *outline = area->outlineView();
    ASSERT_EQ(outline->numberOfRows(), 1 + 1 + 1 + 50);
    EXPECT_TRUE(outline->isItemExpanded(outline->itemAtRow(0)));
    EXPECT_TRUE(outline->isItemExpanded(outline->itemAtRow(2)));
    EXPECT_EQ(outline->frameOfCellAtColumn(0, 0).minX(), 0);
    EXPECT_EQ(outline->frameOfCellAtColumn(0, 1).minX(), 10);
    EXPECT_EQ(outline->rectOfRow(0).height(), 18);

    // Every hit asked three times (drawn, measured, drawn again) before any snippet returns.
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        for (int pass = 0; pass < 3; ++pass) {
            outline->viewport()->grab();
            for (const VKTSearchResult &result : *area->results())
                for (const VKTSearchResultLocation &location : result.locations())
                    area->ensurePreviewForItem(&location);
        }
        EXPECT_EQ(area->snippetComputations(), 51u);
    }
    const VKTSearchResultLocation *longHit = &area->results()->first().locations().first();
    const VKTSearchResultLocation *lastHit = &area->results()->last().locations().last();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->resultPreviewHeight(lastHit) && area->resultPreviewHeight(longHit); }));
    outline->viewport()->grab();
    EXPECT_EQ(area->snippetComputations(), 51u) << "computed snippets are kept";

    const Platform::AttributedString snippet = *area->resultPreview(longHit, false);
    EXPECT_TRUE(snippet.string().contains(u"coping"_s));
    const double width = outline->viewport()->width() - 43.0;
    const double measured = VKTProjectSearchTableCellView::heightForText(snippet, width) + 4;
    EXPECT_EQ(*area->resultPreviewHeight(longHit), measured);
    EXPECT_GT(measured, 18 + 4) << "the long snippet wraps";
    EXPECT_EQ(outline->rectOfRow(1).height(), std::ceil(measured));
    EXPECT_EQ(outline->rectOfRow(2).minY(), 18 + std::ceil(measured));
    auto *cell = qobject_cast<VKTProjectSearchTableCellView *>(outline->viewAtColumn(0, 1, true));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->shownText(), snippet.string());

    // A newer search while snippets compute: they are dropped, the new rows compute their own.
    area->searchWord(u"coping"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    const quint64 computed = area->snippetComputations();
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        for (const VKTSearchResultLocation &location : area->results()->last().locations())
            area->ensurePreviewForItem(&location);
        area->performSearch();
    }
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    const VKTSearchResultLocation *fresh = &area->results()->last().locations().last();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(area->resultPreviewHeight(fresh)) << "nothing of the earlier search";
    area->ensurePreviewForItem(fresh);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->resultPreviewHeight(fresh).has_value(); }));
    EXPECT_GT(area->snippetComputations(), computed + 50);
}

// Selecting one row opens what it names, once; the same row again opens nothing, another row and
// back opens it again. Only result rows are copied and dragged (each entity once); a drop counts
// only onto a result row; the context menu is for the clicked row's entity, none for a hit row.
TEST_F(SearchPane, SelectionCopyDragDropAndTheMenusEntities)
{
    show();
    VKTMemo *note = memo(u"Note"_s, u"coping"_s);
    auto *comment = VKTComment::insertInManagedObjectContext(projectContext().get());
    comment->setPlainText(u"also coping"_s);
    comment->setMemo(note);
    VKTMemo *other = memo(u"Other coping"_s);
    area->changeElements(1 | 4); // all three
    ASSERT_TRUE(searchMemos(u"coping"_s));
    ASSERT_EQ(resultNames(), (QStringList { u"Note"_s, u"Other coping"_s }));
    VKTOutlineView *outline = area->outlineView();
    // Note, its content hit, its comment hit, Other coping, its name hit.
    ASSERT_EQ(outline->numberOfRows(), 5);

    struct Step
    {
        qint64 row;
        QStringList opened;
    };
    const Step steps[] = {
        { 0, { u"open Note"_s } },         { 0, {} },
        { 1, { u"open Note"_s } },         { 2, { u"open Note"_s } },
        { 4, { u"open Other coping"_s } }, { 0, { u"open Note"_s } },
    };
    for (const Step &step : steps) {
        area->opened.clear();
        outline->selectRowIndexes(Platform::IndexSet(step.row), false);
        area->selectionDidChange(outline);
        EXPECT_EQ(area->opened, step.opened) << step.row;
    }

    outline->selectRowIndexes(Platform::IndexSet(1), false);
    ASSERT_TRUE(area->performAction(u"copy:"_s, nullptr)) << "Copy reaches the pane";
    EXPECT_EQ(beeps.count, 1) << "a hit row alone copies nothing";
    outline->selectRowIndexes(Platform::IndexSet(3), false);
    area->copy();
    EXPECT_EQ(beeps.count, 1);
    const auto copied = VKTManagedObjectPasteboardSupport::managedObjectsFromPasteboard(
        Platform::Pasteboard::generalPasteboard(), projectContext().get());
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(*copied.begin(), other);

    Platform::Pasteboard *drag = Platform::Pasteboard::pasteboardWithName(u"search drag"_s);
    EXPECT_FALSE(area->writeItems(outline, { outline->itemAtRow(1), outline->itemAtRow(2) }, drag));
    ASSERT_TRUE(area->writeItems(
        outline, { outline->itemAtRow(0), outline->itemAtRow(1), outline->itemAtRow(0) }, drag));
    const auto dragged = VKTManagedObjectPasteboardSupport::managedObjectsFromPasteboard(
        drag, projectContext().get());
    ASSERT_EQ(dragged.count(), 1);
    EXPECT_EQ(*dragged.begin(), note);

    // The drag of Other coping dropped back: onto Note's row the drop action decides, between
    // rows and onto a hit row nothing happens.
    ASSERT_TRUE(area->writeItems(outline, { outline->itemAtRow(3) }, drag));
    EXPECT_EQ(area->validateDrop(drag, 0, true),
              VKTDropAction::dragOperationWithDestinationEntity(
                  note, vkt_dropPasteboardFromPasteboard(drag), *projectContext()));
    EXPECT_EQ(area->validateDrop(drag, 0, false), quint64(VKTDragOperationNone));
    EXPECT_EQ(area->validateDrop(drag, 1, true), quint64(VKTDragOperationNone));
    EXPECT_FALSE(area->acceptDrop(drag, 2, true, QPointF(10, 10)));

    outline->selectRowIndexes(Platform::IndexSet(0), false);
    const auto rowCentre = [&](qint64 row) {
        return outline->convertRectToViewport(outline->rectOfRow(row)).center().toPoint();
    };
    const auto menus = [] {
        QSet<Platform::Menu *> all;
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *menu = qobject_cast<Platform::Menu *>(widget))
                all.insert(menu);
        return all;
    };
    const QSet<Platform::Menu *> menusBefore = menus();
    area->menuForContextMenuAt(rowCentre(3));
    EXPECT_EQ(names(area->selectedEntitiesForContextMenu()), QStringList { u"Other coping"_s })
        << "a row outside the selection: that row alone";
    area->menuForContextMenuAt(rowCentre(0));
    EXPECT_EQ(names(area->selectedEntitiesForContextMenu()), QStringList { u"Note"_s });
    area->menuForContextMenuAt(rowCentre(4));
    EXPECT_TRUE(area->selectedEntitiesForContextMenu().isEmpty()) << "a hit row has no entity";

    // The context menu stays a pop-up of its own, the one menu however often it is asked for: no
    // menus pile up over a session. It goes with the pane.
    const qsizetype widgets = QApplication::allWidgets().size();
    for (int i = 0; i < 20; ++i)
        area->menuForContextMenuAt(rowCentre(i % 2 == 0 ? 0 : 3));
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    QList<QPointer<Platform::Menu>> made;
    for (Platform::Menu *menu : menus() - menusBefore)
        made.append(menu);
    ASSERT_EQ(made.size(), 1) << "one menu, reused for every request";
    EXPECT_TRUE(made.first()->isWindow());
    EXPECT_EQ(made.first()->windowType(), Qt::Popup);
    delete area;
    area = nullptr;
    window.reset();
    for (const QPointer<Platform::Menu> &menu : made)
        EXPECT_TRUE(menu.isNull());
}

// The option panes open and close the pane's layout: expanding the scope moves everything below
// it 126 points down; with every pane open "No Results" still lies inside the results, where the
// placeholder can draw it. The buttons hang in two columns of floor(½ row) and the rest.
TEST_F(SearchPane, TheOptionPanesLayout)
{
    show();
    const int outlineTop = area->outlineView()->geometry().top();
    area->scopeHeaderView()->setExpanded(true);
    area->didExpand(area->scopeHeaderView(), true);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->outlineView()->geometry().top() == outlineTop + 126; }));
    EXPECT_EQ(area->scopeView()->height(), 126);
    area->elementsHeaderView()->setExpanded(true);
    area->extendHeaderView()->setExpanded(true);
    area->didExpand(area->extendHeaderView(), true);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->outlineView()->geometry().top() == outlineTop + 126 + 36 + 54; }));

    VKTPlaceholderView *placeholder = area->placeholderView();
    placeholder->resizeSubviews();
    const QRect label = placeholder->label()->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), placeholder->size()).contains(label))
        << "label " << label.y() << " in a placeholder " << placeholder->height() << " high";

    area->scopeHeaderView()->setExpanded(false);
    area->didExpand(area->scopeHeaderView(), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->outlineView()->geometry().top() == outlineTop + 36 + 54; }));

    // Columns of the scope pane at 250 and at 320 points.
    for (const int paneWidth : { 250, 320 }) {
        area->view()->resize(paneWidth, 600);
        area->scopeView()->resize(paneWidth, 126);
        area->updateScopeViewLayout();
        const QList<QAbstractButton *> buttons = area->buttonsOfPane(area->scopeView());
        ASSERT_EQ(buttons.size(), 11);
        const int row = paneWidth - 28;
        EXPECT_EQ(buttons[0]->geometry(), QRect(14, 0, row / 2, 18)) << paneWidth;
        EXPECT_EQ(buttons[1]->geometry(), QRect(14 + row / 2, 0, row - row / 2, 18)) << paneWidth;
        EXPECT_EQ(buttons[4]->geometry(), QRect(14, 36, row, 18)) << "Networks spans its row";
        EXPECT_EQ(buttons[10]->geometry().top(), 108);
    }
}

// A memo deleted while its hit's snippet waits on the queue: the snippet is empty, the row keeps
// the height of an empty text and is not computed again.
TEST_F(SearchPane, ASnippetOfADeletedEntityIsEmpty)
{
    show();
    // No row is drawn, so no snippet is asked for before the one below.
    window->hide();
    VKTMemo *gone = memo(u"Gone"_s, u"coping"_s);
    ASSERT_TRUE(searchMemos(u"coping"_s));
    ASSERT_EQ(resultNames(), QStringList { u"Gone"_s });
    const VKTSearchResultLocation *hit = &area->results()->first().locations().first();
    ASSERT_EQ(area->snippetComputations(), 0u);
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        area->ensurePreviewForItem(hit);
        projectContext()->deleteObject(gone);
        projectContext()->processPendingChanges();
    }
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return area->resultPreviewHeight(hit).has_value(); }));
    EXPECT_TRUE(area->resultPreview(hit, false)->string().isEmpty());
    EXPECT_TRUE(area->resultPreview(hit, true)->string().isEmpty());
    area->ensurePreviewForItem(hit);
    area->outlineView()->viewport()->grab();
    EXPECT_EQ(area->snippetComputations(), 1u);
}

// A result row shows its entity's count (a document's quotations) as last computed: a row first
// drawn before the count's computation ran is drawn again with the count once it has.
TEST_F(SearchPane, AResultRowsCountFollowsItsComputation)
{
    show();
    VKTDocument *interview = document(u"Interview coping"_s);
    quotation(interview, u"Q1"_s)->setNumberValue(1);
    quotation(interview, u"Q2"_s)->setNumberValue(2);
    projectContext()->processPendingChanges();
    area->changeElements(1); // names too
    area->searchField()->setText(u"coping"_s);
    area->search();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->results().has_value(); }));
    ASSERT_EQ(resultNames(), QStringList { u"Interview coping"_s });
    // The result rows' cell, as it was last drawn.
    auto *drawn = dynamic_cast<VKTCompactEntityTableCellView *>(
        area->outlineView()->tableColumns().first()->dataCell());
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return drawn->suffixObject().toULongLong() == 2; }, std::chrono::seconds(5)))
        << "drawn with " << drawn->suffixObject().toULongLong() << " quotations";
}
