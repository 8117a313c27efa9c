/*
 * Runs a window that lists the codes with redundant codings, the quotation pairs of the chosen
 * code and previews of the chosen pair, with commands to unlink the code from one side or merge
 * the two quotations. Selection flows downwards: the code decides the pairs, the pair decides the
 * previews and enables the commands. Filter changes, finished query passes and the deletion of the
 * chosen code end in updateRedundantCodings, which renews both lists. The commands check the
 * chosen pair against the model again before they act.
 */
#include "CodingToolsUI/VKTRedundantCodingsAnalyzerWindowController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTBoxArea.h"
#include "Areas/VKTSplitArea.h"
#include "CodingTools/VKTRedundantCodingsRules.h"
#include "CodingToolsUI/VKTRedundantCodingsActionArea.h"
#include "CodingToolsUI/VKTRedundantCodingsTableArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTMergeQuotationsAction.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationCustomQueryTerm.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QBoxLayout>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

namespace Rules = VKTRedundantCodingsRules;

QString analyzerText(const char *english)
{
    return QCoreApplication::translate("VKTRedundantCodingsAnalyzerWindowController_", english);
}

void analyzerBeep()
{
    Platform::Application::shared().beep();
}

const VKTResultType tagResultType = VKTResultTypeWithEntityType(VKTEntityTypeTag);
const VKTResultType quotationResultType = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);

// A preview box can't be collapsed, while a list box keeps the setting it was created with.
VKTBoxArea *makeBox(const QString &title, bool preview)
{
    auto *box = new VKTBoxArea;
    box->setTitle(title);
    box->setMargin(Platform::EdgeInsets { 8, -1, -1, -1 });
    box->setBorderColor(VKTInterfaceColor::separatorColorForLevel(2, true).value_or(QColor()));
    box->setMinSize(QSizeF(200, 160));
    box->setCollapsible(!preview && box->isCollapsible());
    if (preview)
        box->setCollapsible(false);
    return box;
}

} // namespace

VKTRedundantCodingsAnalyzerWindowController::VKTRedundantCodingsAnalyzerWindowController(
    QObject *parent)
    : VKTWindowController(u"VKTRedundantCodingsAnalyzerWindowController"_s, parent)
{
    registerCommands();
}

VKTRedundantCodingsAnalyzerWindowController::~VKTRedundantCodingsAnalyzerWindowController()
{
    // Observers go first, so that no notification reaches the controller while its areas are taken
    // apart.
    for (const Platform::NotificationCenter::ObserverToken token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // This object is the delegate of the editors and lists, which still exist at this point;
    // clearing the delegate keeps them from calling back into a half-destroyed controller.
    for (VKTConcreteEntityFilterEditorArea *editor :
         { m_tagFilterEditor.data(), m_quotationFilterEditor.data() })
        if (editor)
            editor->setDelegate(nullptr);
    if (m_tagsArea)
        m_tagsArea->setDelegate(nullptr);
    if (m_redundantCodingsArea)
        m_redundantCodingsArea->setDelegate(nullptr);
    // The host lets go of the area tree before the tree is deleted, so it isn't left with a
    // pointer to a freed area.
    if (m_areaHost)
        m_areaHost->setArea(nullptr);
    // The controller deletes the tree and the menu itself. The menu goes last because the code
    // list in the tree was given it as its context menu.
    delete m_mainArea.data();
    delete m_tagsMenu;
}

void VKTRedundantCodingsAnalyzerWindowController::install()
{
    VKTProjectWindowKind kind;
    // The key is the same empty one for every window, so windows of this kind aren't told apart by
    // what they show. The factory below likewise ignores its arguments; the new controller has no
    // parent.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make
        = [](VKTWindowedProjectController &, const VKTWindowKindKey &) -> VKTWindowController * {
        return new VKTRedundantCodingsAnalyzerWindowController;
    };
    VKTProjectWindowKinds::registerKind("VKTRedundantCodingsAnalyzerWindowController",
                                        std::move(kind));
}

VKTEntitiesArea *VKTRedundantCodingsAnalyzerWindowController::tagsArea() const
{
    return m_tagsArea;
}

VKTRedundantCodingsTableArea *
VKTRedundantCodingsAnalyzerWindowController::redundantCodingsArea() const
{
    return m_redundantCodingsArea;
}

VKTRedundantCodingsActionArea *VKTRedundantCodingsAnalyzerWindowController::actionArea() const
{
    return m_actionArea;
}

VKTEntityPreviewArea *VKTRedundantCodingsAnalyzerWindowController::leftQuotationPreviewArea() const
{
    return m_leftPreview;
}

VKTEntityPreviewArea *VKTRedundantCodingsAnalyzerWindowController::rightQuotationPreviewArea() const
{
    return m_rightPreview;
}

VKTConcreteEntityFilterEditorArea *
VKTRedundantCodingsAnalyzerWindowController::tagGlobalFilterEditorArea() const
{
    return m_tagFilterEditor;
}

VKTConcreteEntityFilterEditorArea *
VKTRedundantCodingsAnalyzerWindowController::quotationGlobalFilterEditorArea() const
{
    return m_quotationFilterEditor;
}

VKTAreaHost *VKTRedundantCodingsAnalyzerWindowController::areaHost() const
{
    return m_areaHost;
}

// Ties the action names sent by the buttons to the methods that answer them. The names here, in
// the action area and in validateUserInterfaceItem have to match exactly: a name missing here has
// no handler from this table, and one missing there counts as enabled even without a chosen pair.
void VKTRedundantCodingsAnalyzerWindowController::registerCommands()
{
    using C = VKTRedundantCodingsAnalyzerWindowController;
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { u"removeLeftCoding:"_s, &C::removeLeftCoding },
        { u"removeRightCoding:"_s, &C::removeRightCoding },
        { u"mergeQuotations:"_s, &C::mergeQuotations },
    };
    // The handlers hold a weak pointer, so one that is called after the controller is gone does
    // nothing.
    const QPointer<C> weak(this);
    // The method is copied with an init capture, since a structured binding can't be captured
    // directly before C++20. The copy also outlives the local table.
    for (const auto &[selector, method] : commands)
        addActionHandler(selector, [weak, method = method](QObject *sender) {
            if (weak)
                (weak.data()->*method)(sender);
        });
}

// --- Window ------------------------------------------------------------------------------------

void VKTRedundantCodingsAnalyzerWindowController::loadWindow()
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(u"RedundantCodingsAnalyzerWindow"_s);
    window->setWindowTitle(analyzerText("Redundant Codings"));
    window->resize(640, 760);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The host starts out empty. Its areas are made in windowDidLoad, because they need the
    // project controller.
    m_areaHost = new VKTAreaHost(QRect(0, 0, 640, 760), window);
    m_areaHost->setObjectName(u"areaHost"_s);
    layout->addWidget(m_areaHost, 1);
    setWindow(window);
    window->awakeFromNib();
}

void VKTRedundantCodingsAnalyzerWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    // The order of these calls matters. The areas must exist before their minimum size is read or
    // filters are shown in them, and observe sets up the query term that updateTagsFilter asks for
    // the codes.
    buildAreas();
    observe();
    updateMinimumSize();
    updateConcreteEntityFilters();
    updateRedundantCodings();
}

// Builds the tree from top to bottom: the codes, the pairs, the action bar and the two previews.
// The first two are boxes holding a split, with a filter editor above the list it narrows. The
// host is given the tree once it is complete.
void VKTRedundantCodingsAnalyzerWindowController::buildAreas()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    TAVREL_PARAMETER_ASSERT(controller);
    const std::shared_ptr<VKTManagedObjectContext> context = controller->managedObjectContext();

    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);

    // The codes with redundant codings under their filter editor.
    m_tagsBoxArea = makeBox(analyzerText("Codes with redundant codings"), false);
    m_tagsBoxArea->setPriorityIndex(1);
    m_mainArea->addArea(m_tagsBoxArea);
    m_tagsSplit = new VKTSplitArea;
    m_tagsSplit->setVertical(false);
    m_tagsBoxArea->addArea(m_tagsSplit);
    m_tagFilterEditor = VKTGlobalFilterEditing::makeFilterEditor(context, false);
    m_tagFilterEditor->setObjectName(u"TagGlobalFilterEditor"_s);
    m_tagFilterEditor->setBackgroundColor(std::nullopt);
    m_tagFilterEditor->setDelegate(this);
    m_tagFilterEditor->setCollapsible(true);
    m_tagsSplit->addArea(m_tagFilterEditor);
    m_tagsArea = new VKTEntitiesArea(tagResultType, controller.get(), 4, false, false, QColor());
    m_tagsArea->setAreaIdentifier(u"VKTTagsArea"_s);
    // One code at a time is enough, as didChangeSelectedEntities reads just the first selected
    // entity.
    m_tagsArea->setAllowsMultipleSelectedEntities(false);
    m_tagsArea->setCollapsible(false);
    // Leaves out codes that have a query term of their own. The filter predicate from
    // updateTagsFilter and the filter term from updateQueries narrow the list further.
    m_tagsArea->setFetchPredicate(*Platform::Predicate::parse(u"queryTerm == nil"_s));
    m_tagsArea->setPlaceholderString(analyzerText("No codes with redundant codings"));
    m_tagsArea->setDelegate(this);
    m_tagsMenu = new Platform::Menu;
    const QPointer<VKTRedundantCodingsAnalyzerWindowController> self(this);
    // The items are made when the menu asks for an update, so they fit the selection at that
    // moment and not the one at the time the window was built.
    m_tagsMenu->setUpdateHandler([self](Platform::Menu &menu) {
        if (self)
            self->fillContextMenu(menu);
    });
    m_tagsArea->setContextMenu(m_tagsMenu);
    m_tagsSplit->addArea(m_tagsArea);

    // The pairs of the chosen code under the quotation filter editor.
    m_quotationsBoxArea = makeBox(analyzerText("Quotations with redundant codings"), false);
    m_quotationsBoxArea->setPriorityIndex(2);
    m_mainArea->addArea(m_quotationsBoxArea);
    m_quotationsSplit = new VKTSplitArea;
    m_quotationsSplit->setVertical(false);
    m_quotationsBoxArea->addArea(m_quotationsSplit);
    m_quotationFilterEditor = VKTGlobalFilterEditing::makeFilterEditor(context, false);
    m_quotationFilterEditor->setObjectName(u"QuotationGlobalFilterEditor"_s);
    m_quotationFilterEditor->setBackgroundColor(std::nullopt);
    m_quotationFilterEditor->setDelegate(this);
    m_quotationFilterEditor->setCollapsible(true);
    m_quotationsSplit->addArea(m_quotationFilterEditor);
    m_redundantCodingsArea = new VKTRedundantCodingsTableArea(controller);
    m_redundantCodingsArea->setAreaIdentifier(u"VKTRedundantCodingsArea"_s);
    m_redundantCodingsArea->setCollapsible(false);
    m_redundantCodingsArea->setDelegate(this);
    m_redundantCodingsArea->setPlaceholderString(
        analyzerText("No quotations with redundant codings"));
    m_redundantCodingsArea->setPlaceholderSecondaryString(
        analyzerText("Please select a code with redundant codings."));
    m_quotationsSplit->addArea(m_redundantCodingsArea);

    m_actionArea = new VKTRedundantCodingsActionArea;
    // The buttons ask this controller whether they are enabled, which validateUserInterfaceItem
    // answers, and send it their actions, which the handlers from registerCommands answer.
    m_actionArea->setCommandTarget(this);
    m_mainArea->addArea(m_actionArea);

    // The two quotations side by side.
    m_previewArea = new VKTSplitArea;
    m_previewArea->setVertical(true);
    m_previewArea->setCollapsible(false);
    m_previewArea->setPriorityIndex(3);
    m_mainArea->addArea(m_previewArea);
    // The entries hold the addresses of the two member pointers, so one loop can fill
    // m_leftPreview and m_rightPreview. The left entry comes first, since the areas are added to
    // the split in this order.
    const struct
    {
        const char *title;
        QPointer<VKTEntityPreviewArea> *preview;
    } previews[] = { { "Preview of left quotation", &m_leftPreview },
                     { "Preview of right quotation", &m_rightPreview } };
    for (const auto &spec : previews) {
        VKTBoxArea *box = makeBox(analyzerText(spec.title), true);
        m_previewArea->addArea(box);
        *spec.preview = new VKTEntityPreviewArea(controller, true, true, true, false, Qt::white);
        box->addArea(*spec.preview);
    }
    m_areaHost->setArea(m_mainArea);
}

// Subscribes to filter changes, finished query passes and object changes. The tokens are gathered
// in m_observers, from which the destructor removes them, so a new subscription has to be appended
// there too. The handlers hold a weak pointer to the controller.
void VKTRedundantCodingsAnalyzerWindowController::observe()
{
    const QPointer<VKTRedundantCodingsAnalyzerWindowController> self(this);
    VKTProjectController *controller = projectController().get();
    m_observers.append(VKTGlobalFilterEditing::observeGlobalFilters(controller, [self] {
        if (self)
            self->updateConcreteEntityFilters();
    }));
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const std::shared_ptr<VKTManagedObjectContext> context = controller->managedObjectContext();
    // The pairs and the filters' results are known once the query pass has run.
    if (const auto queries = VKTComputationQueries::queryContext(context.get())) {
        // The calculation uses the context handed to it by the pass and captures nothing, so it
        // doesn't depend on this controller or on the main context. The second function is there
        // to tell which changes can affect the result.
        m_tagsWithPairsTerm = queries->customQueryTermWithCalculationBlock(
            [](Platform::ManagedObjectContext *passContext) {
                return QVariant::fromValue(Rules::tagsWithRedundantCodings(passContext));
            },
            VKTTagQueries::changeMayAffectRedundantCodings);
        // Passing the query context as the sender limits this to passes of this project; other
        // open projects don't renew the lists here.
        m_observers.append(center.addObserver(
            VKTComputationQueryContextDidFinishComputation, queries.get(),
            [self](const Platform::Notification &) {
                if (self)
                    self->updateRedundantCodings();
            },
            u"VKTRedundantCodingsAnalyzerWindowController"_s));
    }
    m_observers.append(center.addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, context.get(),
        [self](const Platform::Notification &notification) {
            // With no chosen code there is nothing to clear. Changes other than the deletion of
            // that code are left to the next finished pass.
            if (!self || !self->m_selectedTag)
                return;
            const QList<Platform::ManagedObject *> deleted
                = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);
            if (deleted.contains(self->m_selectedTag) || self->m_selectedTag->isDeleted()) {
                // The pointer is cleared before the update, so that updateRedundantCodings doesn't
                // touch the deleted code and hands the table an empty list.
                self->m_selectedTag = nullptr;
                self->updateRedundantCodings();
            }
        },
        u"VKTRedundantCodingsAnalyzerWindowController"_s));
}

// Sets the minimum size from the areas and enlarges the window where it is too small, but doesn't
// shrink it. With a minimum of 400 by 800 and a window of 640 by 760, the wanted size is 640 by
// 800: the width stays and the height grows.
void VKTRedundantCodingsAnalyzerWindowController::updateMinimumSize()
{
    if (!isWindowLoaded() || !m_mainArea)
        return;
    const QSizeF minimum = m_mainArea->minSize();
    const QSize current = window()->size();
    const QSize wanted(qMax(current.width(), int(minimum.width())),
                       qMax(current.height(), int(minimum.height())));
    window()->setMinimumSize(int(minimum.width()), int(minimum.height()));
    if (wanted != current)
        window()->resize(wanted);
}

// --- Lists -------------------------------------------------------------------------------------

void VKTRedundantCodingsAnalyzerWindowController::setSelectedTag(VKTTag *tag)
{
    // Null is allowed and stands for no chosen code; the update then empties the pair table.
    m_selectedTag = tag;
    updateRedundantCodings();
}

// Limits the code list to codes that have pairs. It doesn't look at the chosen code or at the
// filter editors, whose term is set on the list by updateQueries.
void VKTRedundantCodingsAnalyzerWindowController::updateTagsFilter()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    if (!m_tagsArea || !controller)
        return;
    // The codes with pairs: those of the redundant-codings map, which the query pass after
    // each save renews. The pass's own term answers them without a second map on the main
    // thread; until its first pass has run they come from the map here (never from a pass run
    // and waited for on the main thread).
    const QVariant result = m_tagsWithPairsTerm ? m_tagsWithPairsTerm->result() : QVariant();
    // Validity is tested, not emptiness: a valid empty list is an answer, saying that no code has
    // pairs, and must not lead to the map being asked as well.
    const QList<Platform::ObjectID> tags = result.isValid()
        ? result.value<QList<Platform::ObjectID>>()
        : Rules::tagsWithRedundantCodings(controller->managedObjectContext().get());
    // With no codes the predicate is one that matches nothing, so the list shows its placeholder.
    // With two codes it lets through just the entities whose own id is one of those two.
    m_tagsArea->setFilterPredicate(
        tags.isEmpty()
            ? Platform::Predicate::falsePredicate()
            : *Platform::Predicate::parse(u"self IN %@"_s, { QVariant::fromValue(tags) }));
}

// Renews the code list first and then the pairs of the chosen code. Without a chosen code the
// table gets an empty list, and with one it gets that code's pairs, narrowed by the quotation
// filters if there are any.
void VKTRedundantCodingsAnalyzerWindowController::updateRedundantCodings()
{
    updateTagsFilter();
    if (!m_redundantCodingsArea)
        return;
    // A finished pass can lead here after the code was deleted, and a deleted code must not be
    // asked for its pairs.
    if (m_selectedTag && m_selectedTag->isDeleted())
        m_selectedTag = nullptr;
    QList<VKTRedundantCoding> codings;
    if (m_selectedTag) {
        // Unset means that no quotation filter applies, while an empty set means that a filter
        // applies and has no results. The difference has to be kept, or a filter without results
        // would look like no filter.
        std::optional<QSet<Platform::ObjectID>> allowed;
        if (m_quotationQueryTerm) {
            const std::shared_ptr<VKTProjectController> controller = projectController();
            const VKTComputationQueryTermPointer term = controller
                ? m_quotationQueryTerm->computationQueryTermForManagedObjectContext(
                    controller->managedObjectContext().get())
                : nullptr;
            // If the filter has no term for this context, the set is empty and not unset, so the
            // filter still counts and isn't silently dropped.
            allowed = term ? term->resultIDs().toSet() : QSet<Platform::ObjectID>();
        }
        codings = Rules::filteredRedundantCodings(VKTTagQueries::redundantCodings(m_selectedTag),
                                                  allowed);
    }
    // Called for an empty list too, so that the pairs of an earlier code don't stay in the table.
    m_redundantCodingsArea->setRedundantCodings(codings);
}

// Splits the project's global filters into those for codes and those for quotations and shows them
// in their editors. Without a project controller both lists are empty.
void VKTRedundantCodingsAnalyzerWindowController::updateConcreteEntityFilters()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const QList<VKTEntityFilterPointer> global
        = controller ? controller->globalFilters() : QList<VKTEntityFilterPointer>();
    m_tagFilters = VKTEntitiesFilterTerms::concreteEntityFilters(global, tagResultType);
    m_quotationFilters = VKTEntitiesFilterTerms::concreteEntityFilters(global, quotationResultType);
    if (m_tagFilterEditor)
        VKTGlobalFilterEditing::showFilters(m_tagFilterEditor, m_tagsSplit, m_tagFilters);
    if (m_quotationFilterEditor)
        VKTGlobalFilterEditing::showFilters(m_quotationFilterEditor, m_quotationsSplit,
                                            m_quotationFilters);
    // This has to come after the editors were given the new filters, because updateQueries asks
    // them which filters are enabled.
    updateQueries();
}

void VKTRedundantCodingsAnalyzerWindowController::updateQueries()
{
    // Joins the enabled filters of one kind into a single term. If the editor holds three filters
    // and one is switched off, the other two go into the term. Without an editor every filter
    // counts as enabled.
    const auto enabledTerm = [](VKTConcreteEntityFilterEditorArea *editor,
                                const QList<VKTConcreteEntityFilterPointer> &filters,
                                const VKTResultType &resultType) -> VKTEphemeralQueryTermPointer {
        const VKTEphemeralQueryTerms terms = VKTEntitiesFilterTerms::enabledFilterTerms(
            resultType, filters, [editor](const VKTConcreteEntityFilterPointer &filter) {
                return !editor || editor->isEnableOfConcreteEntityFilter(filter);
            });
        return VKTEntitiesFilterTerms::combinedTerm(resultType, terms, nullptr);
    };
    if (m_tagsArea)
        m_tagsArea->setFilterQueryTerm(enabledTerm(m_tagFilterEditor, m_tagFilters, tagResultType));
    // The code list applies its term itself, but the pair table takes a finished list of pairs.
    // The quotation term is therefore kept in a member, and updateRedundantCodings applies its
    // results to the pairs.
    m_quotationQueryTerm
        = enabledTerm(m_quotationFilterEditor, m_quotationFilters, quotationResultType);
    // Must follow the assignment above, since it reads m_quotationQueryTerm.
    updateRedundantCodings();
}

void VKTRedundantCodingsAnalyzerWindowController::fillContextMenu(Platform::Menu &menu)
{
    // The same menu is filled again at each update, so the items of the last time have to go
    // first. Every early return below then leaves the menu empty.
    menu.clear();
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    if (!windowed || !m_tagsArea)
        return;
    // The entities are copied one by one, because a list of pointers to a derived class doesn't
    // convert to a list of pointers to its base.
    QList<Platform::Object *> entities;
    for (VKTEntity *entity : m_tagsArea->selectedEntitiesForContextMenu())
        entities.append(entity);
    const QList<Platform::MenuItem *> items
        = windowed->contextMenuItemsForEntities(entities, 0, this);
    if (items.isEmpty())
        return;
    menu.addSeparatorItem();
    for (Platform::MenuItem *item : items)
        menu.addItem(item);
}

// --- Table -------------------------------------------------------------------------------------

void VKTRedundantCodingsAnalyzerWindowController::redundantCodingsTableAreaDidSelectRedundantCoding(
    VKTRedundantCodingsTableArea *, const VKTRedundantCoding *coding)
{
    // The pair is kept as a copy, so the commands don't depend on the table's pointer staying
    // valid. A null pointer means that nothing is selected and clears the copy.
    m_selectedRedundantCoding = coding ? std::optional(*coding) : std::nullopt;
    const std::shared_ptr<VKTProjectController> controller = projectController();
    Platform::ManagedObjectContext *context
        = controller ? controller->managedObjectContext().get() : nullptr;
    // A pair holds just the ids of its quotations, so they are looked up in the context. Without a
    // pair both previews are emptied.
    if (m_leftPreview)
        m_leftPreview->setEntity(coding ? Rules::existingQuotation(context, coding->quotationID1())
                                        : nullptr);
    if (m_rightPreview)
        m_rightPreview->setEntity(coding ? Rules::existingQuotation(context, coding->quotationID2())
                                         : nullptr);
    // Posted after the pair was stored, since validateUserInterfaceItem answers from it; any
    // earlier and the buttons would be judged by the previous selection.
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
}

void VKTRedundantCodingsAnalyzerWindowController::
    redundantCodingsTableAreaDidDoubleClickRedundantCoding(VKTRedundantCodingsTableArea *,
                                                           const VKTRedundantCoding &coding)
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    // A double click on a pair opens its first quotation, the one in the left preview. Without a
    // controller null is passed on, and openQuotation beeps.
    openQuotation(controller ? Rules::existingQuotation(controller->managedObjectContext().get(),
                                                        coding.quotationID1())
                             : nullptr);
}

void VKTRedundantCodingsAnalyzerWindowController::redundantCodingsTableAreaShouldOpenQuotation(
    VKTRedundantCodingsTableArea *, VKTQuotation *quotation)
{
    openQuotation(quotation);
}

void VKTRedundantCodingsAnalyzerWindowController::openQuotation(VKTQuotation *quotation)
{
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    // Callers may pass null, so this one test answers both a quotation that wasn't found and a
    // project without a windowed controller.
    if (!quotation || !windowed)
        return analyzerBeep();
    windowed->openQuotation(quotation, true);
}

void VKTRedundantCodingsAnalyzerWindowController::didChangeSelectedEntities(
    VKTEntitiesArea *area, const QList<VKTEntity *> &selectedEntities)
{
    if (area != m_tagsArea)
        return;
    // An empty selection gives null, and so does an entity that isn't a code. Both clear the
    // chosen code.
    setSelectedTag(dynamic_cast<VKTTag *>(selectedEntities.value(0)));
}

void VKTRedundantCodingsAnalyzerWindowController::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    // Switching a filter on or off leaves the set of filters as it was, so the terms are rebuilt
    // without loading the editors again.
    updateQueries();
}

void VKTRedundantCodingsAnalyzerWindowController::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTRedundantCodingsAnalyzerWindowController::didChangeConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTRedundantCodingsAnalyzerWindowController::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    // The filter is taken out of the project's global filters and not just out of this window. The
    // window itself catches up through the callback registered in observe.
    VKTGlobalFilterEditing::removeGlobalFilter(projectController().get(), filter);
}

// --- Commands ----------------------------------------------------------------------------------

bool VKTRedundantCodingsAnalyzerWindowController::validateUserInterfaceItem(
    Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    // Tests only whether a pair is chosen. Whether that pair still exists is left to currentPair
    // when the command runs, so an enabled button can still end in a beep. Other actions are
    // always allowed.
    if (action == u"removeLeftCoding:"_s || action == u"removeRightCoding:"_s
        || action == u"mergeQuotations:"_s)
        return m_selectedRedundantCoding.has_value();
    return true;
}

// Returns the chosen pair if the model still has it. Otherwise it beeps and returns nothing, so a
// caller just returns and doesn't beep a second time.
std::optional<VKTRedundantCoding> VKTRedundantCodingsAnalyzerWindowController::currentPair()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    // The list reads the stored state: the pair may be gone since the last save.
    if (!controller || !m_selectedTag || !m_selectedRedundantCoding
        || !Rules::isCurrentRedundantCoding(controller->managedObjectContext().get(), m_selectedTag,
                                            *m_selectedRedundantCoding)) {
        analyzerBeep();
        return std::nullopt;
    }
    return m_selectedRedundantCoding;
}

void VKTRedundantCodingsAnalyzerWindowController::removeLeftCoding(QObject *sender)
{
    removeCoding(true, sender);
}

void VKTRedundantCodingsAnalyzerWindowController::removeRightCoding(QObject *sender)
{
    removeCoding(false, sender);
}

// Unlinks the chosen code from one quotation of the pair and leaves the other quotation as it is.
// The side picks the id: the first is left, the second right.
void VKTRedundantCodingsAnalyzerWindowController::removeCoding(bool left, QObject *sender)
{
    const std::optional<VKTRedundantCoding> pair = currentPair();
    if (!pair)
        return;
    Platform::ManagedObjectContext *context = projectController()->managedObjectContext().get();
    VKTQuotation *quotation
        = Rules::existingQuotation(context, left ? pair->quotationID1() : pair->quotationID2());
    // Every coding of the code on that quotation: with duplicates allowed there are several.
    QList<VKTLink *> links;
    // Links from other codes on the same quotation are kept. If the quotation has two links from
    // the chosen code and one from another, the action gets two links.
    for (VKTTagQuotationLink *link : quotation->linksFromTags())
        if (link && !link->isDeleted() && link->source() == m_selectedTag)
            links.append(link);
    if (links.isEmpty())
        return analyzerBeep();
    VKTPerformOptions options;
    // The cast gives null for a sender that isn't a Platform::Object, and the action then runs
    // without a known sender.
    options.sender = dynamic_cast<const Platform::Object *>(sender);
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTUnlinkTagsFromQuotationsAction>(links, true), options);
}

void VKTRedundantCodingsAnalyzerWindowController::mergeQuotations(QObject *sender)
{
    const std::optional<VKTRedundantCoding> pair = currentPair();
    if (!pair)
        return;
    Platform::ManagedObjectContext *context = projectController()->managedObjectContext().get();
    VKTQuotation *left = Rules::existingQuotation(context, pair->quotationID1());
    VKTQuotation *right = Rules::existingQuotation(context, pair->quotationID2());
    // The rules settle the direction where they can, and just the Ask case goes on to the question
    // below. Note the argument order: the first quotation is absorbed, the second is kept.
    switch (Rules::mergeDirection(left, right)) {
    case Rules::MergeDirection::RightIntoLeft:
        return mergeQuotation(right, left, sender);
    case Rules::MergeDirection::LeftIntoRight:
        return mergeQuotation(left, right, sender);
    case Rules::MergeDirection::Ask:
        break;
    }
    // The alert is a member because the sheet is answered after this method has returned; a local
    // one would be destroyed while the question is still up.
    m_alert = std::make_unique<Platform::Alert>();
    m_alert->setAlertStyle(Platform::AlertStyle::Informational);
    m_alert->setMessageText(analyzerText("Complex Quotations"));
    m_alert->setInformativeText(analyzerText(
        "Both quotations have more codings than the selected coding. This may be unintended. "
        "Choose the quotation into which the other quotation should be merged."));
    // The order of the buttons gives the responses their meaning: the first keeps the right
    // quotation, the second the left one, the third cancels. Changing it means changing the tests
    // in the callback.
    m_alert->addButton(analyzerText("Keep Right Quotation"));
    m_alert->addButton(analyzerText("Keep Left Quotation"));
    m_alert->addButton(QCoreApplication::translate("Localizable", "Cancel"));
    const QPointer<VKTRedundantCodingsAnalyzerWindowController> self(this);
    const QPointer<QObject> from(sender);
    // The callback works with this copy and not with the selection, so the answer applies to the
    // pair that was asked about.
    const VKTRedundantCoding asked = *pair;
    m_alert->beginSheetModalForWindow(
        window(), [self, from, asked](Platform::ModalResponse response) {
            if (!self)
                return;
            // Releasing the alert is queued, so that it isn't destroyed while its own callback is
            // running. It comes before the response is looked at, so that Cancel releases the
            // alert too.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self)
                        self->m_alert.reset();
                },
                Qt::QueuedConnection);
            // The first button and the one after it go on to merge. Any other response, such as
            // Cancel, leaves both quotations unchanged.
            if (response != Platform::ModalResponseFirstButton
                && response != Platform::ModalResponseFirstButton + 1)
                return;
            // The pair is checked again: the model may have changed while the question was up.
            if (!self->m_selectedTag || !self->projectController()
                || !Rules::isCurrentRedundantCoding(
                    self->projectController()->managedObjectContext().get(), self->m_selectedTag,
                    asked))
                return analyzerBeep();
            Platform::ManagedObjectContext *now
                = self->projectController()->managedObjectContext().get();
            // Both quotations are looked up again by id, since the pointers from before the
            // question may no longer be valid.
            VKTQuotation *leftNow = Rules::existingQuotation(now, asked.quotationID1());
            VKTQuotation *rightNow = Rules::existingQuotation(now, asked.quotationID2());
            // Keeping the right quotation means that the left one is absorbed, and the other way
            // round.
            if (response == Platform::ModalResponseFirstButton)
                self->mergeQuotation(leftNow, rightNow, from);
            else
                self->mergeQuotation(rightNow, leftNow, from);
        });
}

// Carries out the merge for both the direct and the asked case. Either quotation may be null,
// which beeps and changes nothing, as does a missing project.
void VKTRedundantCodingsAnalyzerWindowController::mergeQuotation(VKTQuotation *absorbed,
                                                                 VKTQuotation *kept,
                                                                 QObject *sender)
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTProject *project = controller ? controller->project() : nullptr;
    if (!absorbed || !kept || !project)
        return analyzerBeep();
    VKTPerformOptions options;
    options.sender = dynamic_cast<const Platform::Object *>(sender);
    // The action takes the kept quotation first and the absorbed one second, the reverse of this
    // method's own order. Mixing them up would keep the wrong quotation.
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTMergeQuotationsAction>(kept, absorbed, true, project), options);
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap>
VKTRedundantCodingsAnalyzerWindowController::stateDataForRestoration() const
{
    auto *self = const_cast<VKTRedundantCodingsAnalyzerWindowController *>(this);
    // The window is asked for only if it is loaded. Otherwise the state holds an empty frame,
    // which restoreStateWithData skips, and "Pinned" is false.
    Platform::Window *window = isWindowLoaded() ? self->window() : nullptr;
    auto *pinnable = dynamic_cast<VKTPinnableWindow *>(window);
    QVariantMap state { { u"Frame"_s,
                          VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()) },
                        { u"Pinned"_s, pinnable && pinnable->isPinned() } };
    // The key is left out when the host has no state to give, and restoring then leaves the areas
    // as they were built.
    if (m_areaHost)
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    return state;
}

void VKTRedundantCodingsAnalyzerWindowController::restoreStateWithData(const QVariantMap &data)
{
    const QVariant frameValue = data.value(u"Frame"_s);
    // A missing frame, or one that isn't a string, is read from an empty string, so old or damaged
    // data doesn't stop the rest from being restored.
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    // Whole points: a size under one point rounds to an empty window.
    if (const QRect rect = frame.toRect(); !rect.isEmpty() && window())
        window()->setGeometry(rect);
    if (auto *pinnable = dynamic_cast<VKTPinnableWindow *>(window())) {
        const QVariant pinned = data.value(u"Pinned"_s);
        // A missing or non-boolean value unpins the window and doesn't keep its present setting.
        pinnable->setPinned(pinned.typeId() == QMetaType::Bool && pinned.toBool());
    }
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
}

void VKTRedundantCodingsAnalyzerWindowController::windowDidMove(Platform::Window *)
{
    // The frame is part of the saved state, so moving the window makes that state out of date; the
    // same goes for a resize.
    markRestorableStateInvalid(this);
}

void VKTRedundantCodingsAnalyzerWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid(this);
}

void VKTRedundantCodingsAnalyzerWindowController::didChangePinned(VKTPinnableWindow *, bool)
{
    // The pinned setting is saved along with the frame, so a change of it has to be noted as well.
    markRestorableStateInvalid(this);
}
