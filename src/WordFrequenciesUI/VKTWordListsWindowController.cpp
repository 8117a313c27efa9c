#include "WordFrequenciesUI/VKTWordListsWindowController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/VKTInterfaceColor.h"
#include "Exports/VKTExcelExport.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequencies/VKTWordListActions.h"
#include "WordFrequencies/VKTWordListTransferActions.h"
#include "WordFrequenciesUI/VKTWordListRows.h"
#include "WordFrequenciesUI/VKTWordWindowSupport_p.h"
#include "WordFrequenciesUI/WordFrequenciesUILogging.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const void *const ListsContext = &ListsContext;

QString listsText(const char *english)
{
    return VKTWordFrequenciesSupport::localized(english);
}

void soundBeep()
{
    Platform::Application::shared().beep();
}

const QString ListNameColumn = u"VKTWordListColumnName"_s;
const QString TextColumn = u"VKTWordColumnText"_s;
const QString RegularExpressionColumn = u"VKTWordColumnRegularExpression"_s;
const QString EnabledColumn = u"VKTWordColumnEnabled"_s;
const QString CommentColumn = u"VKTWordColumnComment"_s;

struct Exclusion
{
    QString pattern;
    const char *comment;
    const char *title;
};

const QList<Exclusion> &exclusions()
{
    static const QList<Exclusion> all {
        { VKTWordExludeSingleCharacter, "Excludes words consisting of a single character",
          "Single characters" },
        { VKTWordExludeNumbers, "Excludes numbers of any length (including e notation 0.234e25)",
          "Numbers" },
        { VKTWordExludeHyphens, "Excludes strings of hyphens of arbitrary size", "Hyphens" },
        { VKTWordExludeUnderscores, "Excludes strings of underscores", "Underscores" },
    };
    return all;
}

std::unique_ptr<Platform::TableColumn> listsColumn(const QString &identifier, const QString &title,
                                                   bool editable, double width)
{
    auto column = std::make_unique<Platform::TableColumn>(identifier);
    column->setTitle(title);
    column->setEditable(editable);
    column->setWidth(width);
    auto cell = std::make_unique<Platform::TextFieldCell>();
    cell->setEditable(editable);
    cell->setUsesSingleLineMode(true);
    cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    column->setDataCell(std::move(cell));
    return column;
}

template<class T> T *fetched(Platform::ManagedObjectContext *context, const Platform::ObjectID &id)
{
    return context ? dynamic_cast<T *>(context->existingObjectWithID(id)) : nullptr;
}

} // namespace

const Platform::ObjectClass &VKTWordListsWindowController::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTWordListsWindowController>(
              u"VKTWordListsWindowController"_s)
              .readOnly(u"selectedWordList"_s, &VKTWordListsWindowController::selectedWordList)
              .build();
    return info;
}

VKTWordListsWindowController::VKTWordListsWindowController(QObject *parent)
    : VKTWindowController(u"VKTWordListsWindowController"_s, parent)
{
    registerCommands();
}

VKTWordListsWindowController::~VKTWordListsWindowController()
{
    for (Platform::TextField *field : { m_nameField.data(), m_commentField.data() }) {
        if (field)
            vkt_binding(field).cancel();
    }
    WZObservations::removeAllObservationsForContext(this, ListsContext);
    for (VKTFetchedResultsController *controller :
         { m_listsController.get(), m_wordsController.get() }) {
        if (controller)
            controller->setDelegate(nullptr);
    }
    for (VKTTableView *table : { m_listsTable.data(), m_wordsTable.data() }) {
        if (table) {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
        }
    }
}

void VKTWordListsWindowController::install()
{
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        auto *controller = new VKTWordListsWindowController;
        controller->setManagedObjectContext(project.managedObjectContext());
        return controller;
    };
    VKTProjectWindowKinds::registerKind("VKTWordListsWindowController", std::move(kind));
}

// --- Window ------------------------------------------------------------------------------------

void VKTWordListsWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setObjectName(u"WordListsWindow"_s);
    window->setWindowTitle(listsText("Word Lists"));
    window->resize(820, 560);
    QPointer<VKTWordListsWindowController> weak(this);
    const auto makeButton = [&](const QString &selector, const char *title, QWidget *parent) {
        auto *button = new QPushButton(listsText(title), parent);
        button->setObjectName(selector);
        QObject::connect(button, &QPushButton::clicked, this, [weak, selector, button] {
            if (weak)
                weak->performAction(selector, button);
        });
        m_buttons.insert(selector, button);
        return button;
    };

    auto *layout = new QHBoxLayout(window);
    auto *left = new QVBoxLayout;
    m_listsTable = new VKTTableView(window);
    m_listsTable->setObjectName(u"WordListsTable"_s);
    m_listsTable->addTableColumn(listsColumn(ListNameColumn, listsText("Name"), true, 200));
    m_listsTable->setGroupRowHeight(20);
    left->addWidget(m_listsTable, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(makeButton(u"addWordList:"_s, "+", window));
    listButtons->addWidget(makeButton(u"deleteWordList:"_s, "−", window));
    listButtons->addWidget(makeButton(u"duplicateWordList:"_s, "Duplicate", window));
    listButtons->addWidget(makeButton(u"importWordList:"_s, "Import…", window));
    listButtons->addWidget(makeButton(u"exportWordList:"_s, "Export…", window));
    left->addLayout(listButtons);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(listsText("Name:"), window), 0, 0);
    m_nameField = new Platform::TextField(window);
    m_nameField->setObjectName(u"NameField"_s);
    fields->addWidget(m_nameField, 0, 1, 1, 3);
    fields->addWidget(new QLabel(listsText("Comment:"), window), 1, 0);
    m_commentField = new Platform::TextField(window);
    m_commentField->setObjectName(u"CommentField"_s);
    fields->addWidget(m_commentField, 1, 1, 1, 3);
    fields->addWidget(new QLabel(listsText("Type:"), window), 2, 0);
    m_stopListTypeButton = new QPushButton(listsText("Stop List"), window);
    m_goListTypeButton = new QPushButton(listsText("Go List"), window);
    for (auto [button, type] : { std::pair { m_stopListTypeButton.data(), 1 },
                                 std::pair { m_goListTypeButton.data(), 2 } }) {
        button->setCheckable(true);
        button->setProperty("tag", type);
        QObject::connect(button, &QPushButton::clicked, this, [weak, type, button] {
            if (weak)
                weak->changeWordListType(quint64(type), button);
        });
    }
    fields->addWidget(m_stopListTypeButton, 2, 1);
    fields->addWidget(m_goListTypeButton, 2, 2);
    right->addLayout(fields);

    m_excludeArea = new QWidget(window);
    auto *excludeLayout = new QGridLayout(m_excludeArea);
    excludeLayout->setContentsMargins(0, 4, 0, 4);
    m_excludeLabel = new QLabel(listsText("Exclude:"), m_excludeArea);
    excludeLayout->addWidget(m_excludeLabel, 0, 0);
    int place = 0;
    for (const Exclusion &exclusion : exclusions()) {
        auto *box = new QCheckBox(listsText(exclusion.title), m_excludeArea);
        box->setObjectName(exclusion.pattern);
        box->setToolTip(listsText(exclusion.comment));
        const QString pattern = exclusion.pattern;
        const char *comment = exclusion.comment;
        QObject::connect(box, &QCheckBox::clicked, this, [weak, pattern, comment, box](bool on) {
            if (weak)
                weak->changeSpecialPattern(pattern, listsText(comment), on, box);
        });
        m_excludeButtons.insert(pattern, box);
        excludeLayout->addWidget(box, place / 2, 1 + place % 2);
        ++place;
    }
    right->addWidget(m_excludeArea);

    m_wordsTable = new VKTTableView(window);
    m_wordsTable->setObjectName(u"WordsTable"_s);
    m_wordsTable->setAllowsMultipleSelection(true);
    m_wordsTable->addTableColumn(listsColumn(EnabledColumn, listsText("Enabled"), false, 60));
    m_wordsTable->addTableColumn(listsColumn(TextColumn, listsText("Word or Regex"), true, 200));
    m_wordsTable->addTableColumn(
        listsColumn(RegularExpressionColumn, listsText("Regex"), false, 60));
    m_wordsTable->addTableColumn(listsColumn(CommentColumn, listsText("Comment"), true, 200));
    m_wordsTable->tableColumnWithIdentifier(TextColumn)
        ->setSortDescriptorPrototype(Platform::SortDescriptor(
            u"text"_s, true,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive));
    right->addWidget(m_wordsTable, 1);
    auto *wordButtons = new QHBoxLayout;
    wordButtons->addWidget(makeButton(u"addWord:"_s, "+", window));
    wordButtons->addWidget(makeButton(u"deleteWord:"_s, "−", window));
    wordButtons->addStretch(1);
    right->addLayout(wordButtons);
    layout->addLayout(right, 2);

    for (VKTTableView *table : { m_listsTable.data(), m_wordsTable.data() })
        table->installEventFilter(this);
    setWindow(window);
}

void VKTWordListsWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    TAVREL_ASSERT(context != nullptr, u"Managed object context expected"_s);
    const auto main = std::static_pointer_cast<Platform::ManagedObjectContext>(context);

    m_listsController = std::make_unique<VKTFetchedResultsController>(
        Platform::FetchRequest(VKTWordList::entityName(), Platform::Predicate::truePredicate()),
        main);
    m_listsController->setSortDescriptors(
        QList<Platform::SortDescriptor> { Platform::SortDescriptor(
            u"name"_s, true,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) });
    m_listsController->setGroupsKeyPath(u"type"_s);
    m_listsController->setGroupSortDescriptors({ Platform::SortDescriptor(u"self"_s, false) });
    m_listsController->setDelegate(this);
    Platform::Error error;
    if (!m_listsController->performFetchWithError(&error))
        TAVREL_LOG(lcWordFrequenciesUI, Warning).noquote()
            << u"Could not fetch stop and go lists: %1"_s.arg(error.debugDescription());

    m_wordsController = std::make_unique<VKTFetchedResultsController>(
        Platform::FetchRequest(VKTWord::entityName(), wordsPredicate(nullptr)), main);
    m_wordsController->setSortDescriptors(
        QList<Platform::SortDescriptor> { Platform::SortDescriptor(
            u"text"_s, true,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) });
    m_wordsController->setDelegate(this);
    refetchWords();

    m_listsTable->setDataSource(this);
    m_listsTable->setDelegate(this);
    m_wordsTable->setDataSource(this);
    m_wordsTable->setDelegate(this);

    QPointer<VKTWordListsWindowController> weak(this);
    const auto bindField = [&](Platform::TextField *field, const QString &key, bool name) {
        VKTTextFieldBinding &binding = vkt_binding(field);
        binding.configureWithObject(this, key, true);
        binding.setMultipleValuesPlaceholder(
            listsText(name ? "Multiple names" : "Multiple comments"));
        binding.setNoSelectionPlaceholder(listsText(name ? "No name" : "No comment"));
        binding.setNotApplicablePlaceholder(listsText(name ? "No name" : "No comment"));
        binding.setFetchBlock([weak, name]() -> QVariant {
            VKTWordList *list = weak ? weak->selectedWordList() : nullptr;
            if (!list)
                return QVariant();
            return name ? list->name() : list->plainTextComment();
        });
        binding.setUpdateBlock([weak, name](const QVariant &value, Platform::Error *error) {
            VKTWordList *list = weak ? weak->selectedWordList() : nullptr;
            if (!list)
                return false;
            const VKTActionPtr action = name
                ? VKTActionPtr(
                    std::make_shared<VKTChangeWordListNameAction>(list, value.toString()))
                : VKTActionPtr(
                    std::make_shared<VKTChangeWordListCommentAction>(list, value.toString()));
            return weak->performEdit(action, error);
        });
    };
    bindField(m_nameField, u"selectedWordList.name"_s, true);
    bindField(m_commentField, u"selectedWordList.plainTextComment"_s, false);

    VKTWordWindowSupport::observeObjectChanges(
        this, *context,
        [weak] {
            if (weak)
                weak->updateView();
        },
        ListsContext);
    m_listsTable->reloadData();
    m_wordsTable->reloadData();
    m_loaded = true;
    updateView();
}

Platform::Predicate VKTWordListsWindowController::wordsPredicate(VKTWordList *list) const
{
    if (!list)
        return Platform::Predicate::falsePredicate();
    QList<Platform::Predicate> notExclusions;
    for (const Exclusion &exclusion : exclusions())
        notExclusions.append(Platform::Predicate::notPredicate(
            Platform::Predicate::equal(u"text"_s, exclusion.pattern)));
    return Platform::Predicate::andPredicate(
        { Platform::Predicate::equal(u"wordList"_s, Platform::objectVariant(list)),
          Platform::Predicate::orPredicate(
              { Platform::Predicate::equal(u"regularExpression"_s, false),
                Platform::Predicate::andPredicate(notExclusions) }) });
}

void VKTWordListsWindowController::refetchWords()
{
    if (!m_wordsController)
        return;
    Platform::FetchRequest request = m_wordsController->fetchRequest();
    request.predicate = wordsPredicate(selectedWordList());
    m_wordsController->setFetchRequest(request);
    Platform::Error error;
    if (!m_wordsController->performFetchWithError(&error))
        TAVREL_LOG(lcWordFrequenciesUI, Warning).noquote()
            << u"Could not fetch words: %1"_s.arg(error.debugDescription());
    if (m_wordsTable)
        m_wordsTable->reloadData();
}

QList<qint64> VKTWordListsWindowController::groupCounts() const
{
    QList<qint64> counts;
    if (m_listsController) {
        for (const VKTFetchedResultsGroup &group : m_listsController->groups())
            counts.append(qint64(group.numberOfObjects()));
    }
    return counts;
}

VKTWordList *VKTWordListsWindowController::wordListAtRow(qint64 row) const
{
    const auto path = VKTWordListRows::indexPathForRow(groupCounts(), row);
    if (!path || !m_listsController)
        return nullptr;
    return dynamic_cast<VKTWordList *>(
        m_listsController->objectAtIndexPath(VKTIndexPath { path->first, path->second }));
}

qint64 VKTWordListsWindowController::rowOfWordList(VKTWordList *list) const
{
    if (!list || !m_listsController)
        return -1;
    const std::optional<QList<VKTIndexPath>> paths = m_listsController->indexPathsForObject(list);
    if (!paths || paths->isEmpty() || paths->first().length() < 2)
        return -1;
    const QList<qint64> counts = groupCounts();
    const qint64 group = paths->first().indexAtPosition(0);
    if (group >= counts.size())
        return -1;
    return VKTWordListRows::rowForIndexPath(counts, group, paths->first().indexAtPosition(1));
}

QList<VKTWord *> VKTWordListsWindowController::selectedWords() const
{
    QList<VKTWord *> words;
    for (const Platform::WeakRef<VKTWord> &word : m_selectedWords) {
        if (VKTWord *alive = word.get())
            words.append(alive);
    }
    return words;
}

QPushButton *VKTWordListsWindowController::typeButton(quint64 type) const
{
    return type == 1 ? m_stopListTypeButton.data()
                     : (type == 2 ? m_goListTypeButton.data() : nullptr);
}

QPushButton *VKTWordListsWindowController::button(const QString &selector) const
{
    return m_buttons.value(selector).data();
}

QCheckBox *VKTWordListsWindowController::excludeButton(const QString &pattern) const
{
    return m_excludeButtons.value(pattern).data();
}

void VKTWordListsWindowController::updateView()
{
    // The first fetches report before the fields are bound: the end of the loading updates.
    if (!m_loaded || !m_listsTable || !m_wordsTable)
        return;
    VKTWordList *list = wordListAtRow(m_listsTable->selectedRow());
    if (list != selectedWordList()) {
        changeValueForKey(u"selectedWordList"_s, [&] { m_selectedWordList = list; });
        refetchWords();
    }
    m_selectedWords.clear();
    const QList<Platform::ManagedObject *> &words = m_wordsController
        ? m_wordsController->fetchedObjects()
        : QList<Platform::ManagedObject *>();
    m_wordsTable->selectedRowIndexes().enumerateIndexes([&](qint64 row, bool *) {
        if (auto *word = dynamic_cast<VKTWord *>(words.value(row)))
            m_selectedWords.append(word);
    });
    for (Platform::TextField *field : { m_nameField.data(), m_commentField.data() }) {
        vkt_binding(field).refresh();
        field->setEnabled(list != nullptr);
    }
    const quint64 type = list ? list->typeValue() : 0;
    m_stopListTypeButton->setChecked(type == 1);
    m_goListTypeButton->setChecked(type == 2);
    m_stopListTypeButton->setEnabled(list != nullptr);
    m_goListTypeButton->setEnabled(list != nullptr);
    for (const QString &selector :
         { u"deleteWordList:"_s, u"exportWordList:"_s, u"duplicateWordList:"_s, u"addWord:"_s })
        m_buttons.value(selector)->setEnabled(list != nullptr);
    m_buttons.value(u"deleteWord:"_s)->setEnabled(!m_selectedWords.isEmpty());
    const bool goList = type == 2;
    m_excludeLabel->setHidden(goList);
    for (const Exclusion &exclusion : exclusions()) {
        QCheckBox *box = m_excludeButtons.value(exclusion.pattern);
        bool on = false;
        if (list) {
            for (VKTWord *word : list->words())
                on = on
                    || (word->enabledValue() && word->regularExpressionValue()
                        && word->text() == exclusion.pattern);
        }
        box->setChecked(on);
        box->setEnabled(type == 1);
        box->setHidden(goList);
    }
    // Above 750 the exclusion area gives way.
    m_excludePriority = goList ? 751 : 749;
    m_excludeArea->setHidden(m_excludePriority > 750);
}

void VKTWordListsWindowController::selectWordList(Platform::ManagedObject *wordList)
{
    window();
    const qint64 row = rowOfWordList(dynamic_cast<VKTWordList *>(wordList));
    if (row < 0 || !m_listsTable)
        return;
    m_listsTable->selectRowIndexes(Platform::IndexSet(Platform::Range { row, 1 }), false);
    updateView();
}

// --- Commands ----------------------------------------------------------------------------------

void VKTWordListsWindowController::registerCommands()
{
    using C = VKTWordListsWindowController;
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { u"addWordList:"_s, &C::addWordList },
        { u"deleteWordList:"_s, &C::deleteWordList },
        { u"duplicateWordList:"_s, &C::duplicateWordList },
        { u"addWord:"_s, &C::addWord },
        { u"deleteWord:"_s, &C::deleteWord },
        { u"importWordList:"_s, &C::importWordList },
        { u"exportWordList:"_s, &C::exportWordList },
        { u"delete:"_s, &C::deleteSelection },
        { u"deleteBackward:"_s, &C::deleteSelection },
        { u"deleteForward:"_s, &C::deleteSelection },
    };
    VKTWordWindowSupport::addCommandHandlers(this, commands);
}

VKTActionResultPtr VKTWordListsWindowController::perform(const VKTActionPtr &action,
                                                         QObject *sender, bool quiet)
{
    VKTPerformOptions options;
    options.sender = dynamic_cast<Platform::Object *>(sender);
    if (quiet) {
        options.withProgressWindow = false;
        options.showHUD = false;
        options.presentError = false;
    }
    return VKTActions::performActionFromInterface(this, action, options);
}

bool VKTWordListsWindowController::performEdit(const VKTActionPtr &action, Platform::Error *error)
{
    const VKTActionResultPtr result = perform(action, nullptr, true);
    if (result && result->hasCompleted())
        return true;
    if (error && result)
        *error = result->error();
    return false;
}

void VKTWordListsWindowController::editLater(VKTTableView *table, qint64 column, qint64 row)
{
    QPointer<VKTTableView> guarded(table);
    QTimer::singleShot(0, this, [guarded, column, row] {
        if (guarded && row >= 0 && row < guarded->numberOfRows())
            guarded->editColumn(column, row, true);
    });
}

void VKTWordListsWindowController::addWordList(QObject *sender)
{
    auto action = std::make_shared<VKTCreateWordListAction>();
    const VKTActionResultPtr result = perform(action, sender, false);
    if (!result || !result->hasCompleted() || !action->wordList())
        return;
    selectWordList(action->wordList());
    editLater(m_listsTable, 0, rowOfWordList(action->wordList()));
}

void VKTWordListsWindowController::deleteWordList(QObject *sender)
{
    VKTWordList *list = selectedWordList();
    if (!list)
        return soundBeep();
    perform(std::make_shared<VKTDeleteWordListsAction>(QList<VKTWordList *> { list }), sender,
            false);
}

void VKTWordListsWindowController::duplicateWordList(QObject *sender)
{
    VKTWordList *list = selectedWordList();
    if (!list)
        return soundBeep();
    auto action = std::make_shared<VKTDuplicateWordListAction>(list);
    const VKTActionResultPtr result = perform(action, sender, false);
    if (!result || !result->hasCompleted() || !action->wordList())
        return;
    m_listsTable->reloadData();
    selectWordList(action->wordList());
    editLater(m_listsTable, 0, rowOfWordList(action->wordList()));
}

void VKTWordListsWindowController::changeWordListType(quint64 type, QObject *sender)
{
    VKTWordList *list = selectedWordList();
    if (!list) {
        updateView();
        return soundBeep();
    }
    if (list->typeValue() != type)
        perform(std::make_shared<VKTChangeWordListTypeAction>(list, type), sender, false);
    updateView();
}

void VKTWordListsWindowController::addWord(QObject *sender)
{
    VKTWordList *list = selectedWordList();
    if (!list)
        return soundBeep();
    auto action = std::make_shared<VKTCreateWordAction>(list, QString());
    const VKTActionResultPtr result = perform(action, sender, false);
    if (!result || !result->hasCompleted() || !action->word())
        return;
    const qint64 row = m_wordsController->fetchedObjects().indexOf(action->word());
    if (row < 0)
        return;
    m_wordsTable->selectRowIndexes(Platform::IndexSet(Platform::Range { row, 1 }), false);
    editLater(m_wordsTable, m_wordsTable->columnWithIdentifier(TextColumn), row);
}

void VKTWordListsWindowController::deleteWord(QObject *sender)
{
    const QList<VKTWord *> words = selectedWords();
    if (words.isEmpty())
        return soundBeep();
    perform(std::make_shared<VKTDeleteWordsAction>(words), sender, false);
}

void VKTWordListsWindowController::importWordList(QObject *sender)
{
    QUrl url;
    char separator = ',';
    quint64 encoding = 0;
    quint64 converterEncoding = 0;
    if (!VKTWindowedProjectController::openSpreadsheet(
            &url, &separator, &encoding, &converterEncoding, listsText("Import a stop and go list"),
            false, false, false))
        return;
    auto action = std::make_shared<VKTImportWordListAction>(url, QChar::fromLatin1(separator));
    VKTPerformOptions options;
    options.showHUD = false;
    options.sender = dynamic_cast<Platform::Object *>(sender);
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action, options);
    if (result && result->hasCompleted() && action->wordList())
        selectWordList(action->wordList());
}

void VKTWordListsWindowController::exportWordList(QObject *sender)
{
    VKTWordList *list = selectedWordList();
    if (!list)
        return soundBeep();
    auto action = std::make_shared<VKTExportWordListAction>(list);
    const VKTActionResultPtr result = perform(action, sender, false);
    if (!result || !result->hasCompleted() || !action->excelXML())
        return;
    const VKTWordListSheet::XML &xml = *action->excelXML();
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    if (!windowed || xml.xml.isEmpty())
        return soundBeep();
    windowed->exportExcel(
        VKTExcelExport::makeWithXMLString(xml.xml, quint64(std::max<qint64>(xml.rows, 1)),
                                          quint64(std::max<qint64>(xml.columns, 1))),
        sender, list->name(), window());
}

bool VKTWordListsWindowController::focusIsIn(QWidget *widget) const
{
    QWidget *focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

void VKTWordListsWindowController::deleteSelection(QObject *sender)
{
    if (focusIsIn(m_listsTable))
        return deleteWordList(sender);
    if (focusIsIn(m_wordsTable))
        return deleteWord(sender);
    soundBeep();
}

void VKTWordListsWindowController::changeSpecialPattern(const QString &pattern,
                                                        const QString &comment, bool enable,
                                                        QObject *sender)
{
    VKTWordList *list = selectedWordList();
    if (!list) {
        updateView();
        return soundBeep();
    }
    QList<VKTWord *> entries;
    for (VKTWord *word : list->words()) {
        if (word->regularExpressionValue() && word->text() == pattern)
            entries.append(word);
    }
    if (enable) {
        if (!entries.isEmpty())
            perform(std::make_shared<VKTChangeWordEnabledAction>(entries.first(), true), sender,
                    false);
        else
            perform(std::make_shared<VKTCreateWordAction>(list, pattern, true, true, comment),
                    sender, false);
    } else if (entries.isEmpty()) {
        soundBeep();
    } else {
        // Off removes the entries, enabled or not.
        perform(std::make_shared<VKTDeleteWordsAction>(entries), sender, false);
    }
    updateView();
}

void VKTWordListsWindowController::setWordEnabled(VKTWord *word, bool enabled)
{
    if (!word)
        return soundBeep();
    perform(std::make_shared<VKTChangeWordEnabledAction>(word, enabled), nullptr, true);
}

void VKTWordListsWindowController::setWordRegularExpression(VKTWord *word, bool regularExpression)
{
    if (!word)
        return soundBeep();
    perform(std::make_shared<VKTChangeWordRegularExpressionAction>(word, regularExpression),
            nullptr, true);
}

bool VKTWordListsWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"deleteWordList:"_s || action == u"duplicateWordList:"_s)
        return selectedWordList() != nullptr;
    if (action == u"deleteWord:"_s)
        return !selectedWords().isEmpty();
    if (action == u"delete:"_s)
        return (focusIsIn(m_listsTable) && selectedWordList())
            || (focusIsIn(m_wordsTable) && !selectedWords().isEmpty());
    if (action == u"exportWordList:"_s)
        return selectedWordList() && !selectedWordList()->words().isEmpty();
    return VKTWindowController::validateUserInterfaceItem(item);
}

bool VKTWordListsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Delete and Backspace in either table delete what is selected there.
    if (event->type() == QEvent::KeyPress
        && (watched == m_listsTable.data() || watched == m_wordsTable.data())) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool editing = static_cast<VKTTableView *>(watched)->currentEditor() != nullptr;
        if (!editing && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
            deleteSelection(nullptr);
            return true;
        }
    }
    return VKTWindowController::eventFilter(watched, event);
}

// --- Tables ------------------------------------------------------------------------------------

qint64 VKTWordListsWindowController::numberOfRowsInTableView(Platform::TableView *tableView)
{
    if (tableView == m_listsTable.data())
        return VKTWordListRows::rowCount(groupCounts());
    if (tableView == m_wordsTable.data() && m_wordsController)
        return m_wordsController->fetchedObjects().size();
    return 0;
}

QVariant VKTWordListsWindowController::objectValueForTableColumn(Platform::TableView *tableView,
                                                                 Platform::TableColumn *column,
                                                                 qint64 row)
{
    if (tableView == m_listsTable.data()) {
        if (const auto group = VKTWordListRows::groupOfGroupRow(groupCounts(), row)) {
            const QVariant type = m_listsController->groups().at(*group).object();
            return listsText(type.toULongLong() == 2 ? "Go List" : "Stop List");
        }
        VKTWordList *list = wordListAtRow(row);
        return list ? list->name() : QVariant();
    }
    auto *word = m_wordsController
        ? dynamic_cast<VKTWord *>(m_wordsController->fetchedObjects().value(row))
        : nullptr;
    if (!word || !column)
        return {};
    if (column->identifier() == TextColumn)
        return word->text();
    if (column->identifier() == CommentColumn)
        return word->plainTextComment();
    return {};
}

bool VKTWordListsWindowController::acceptObjectValueForTableColumn(Platform::TableView *tableView,
                                                                   const QVariant &value,
                                                                   Platform::TableColumn *column,
                                                                   qint64 row)
{
    VKTActionPtr action;
    if (tableView == m_listsTable.data()) {
        VKTWordList *list = wordListAtRow(row);
        if (!list)
            return true;
        action = std::make_shared<VKTChangeWordListNameAction>(list, value.toString());
    } else {
        auto *word = dynamic_cast<VKTWord *>(m_wordsController->fetchedObjects().value(row));
        if (!word || !column)
            return true;
        if (column->identifier() == TextColumn)
            action = std::make_shared<VKTChangeWordTextAction>(word, value.toString());
        else if (column->identifier() == CommentColumn)
            action = std::make_shared<VKTChangeWordCommentAction>(word, value.toString());
        else
            return true;
    }
    Platform::Error error;
    if (performEdit(action, &error))
        return true;
    // The typed text stays in the editor; the user reads why and edits on or gives up (Escape).
    presentError(error, window(), {});
    return false;
}

void VKTWordListsWindowController::sortDescriptorsDidChange(Platform::TableView *tableView,
                                                            const QList<Platform::SortDescriptor> &)
{
    if (tableView != m_wordsTable.data() || !m_wordsController)
        return;
    m_wordsController->setSortDescriptors(tableView->sortDescriptors());
    refetchWords();
    updateView();
}

bool VKTWordListsWindowController::isGroupRow(Platform::TableView *tableView, qint64 row)
{
    return tableView == m_listsTable.data()
        && VKTWordListRows::groupOfGroupRow(groupCounts(), row).has_value();
}

bool VKTWordListsWindowController::hasGroupRows(Platform::TableView *tableView) const
{
    return tableView == m_listsTable.data();
}

Platform::TextFieldCell *VKTWordListsWindowController::dataCellForGroupRow(Platform::TableView *,
                                                                           qint64)
{
    if (!m_groupCell) {
        m_groupCell = std::make_unique<Platform::TextFieldCell>();
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
        font.setBold(true);
        m_groupCell->setFont(font);
        m_groupCell->setTextColor(VKTInterfaceColor::disabledControlText());
        m_groupCell->setEditable(false);
    }
    return m_groupCell.get();
}

QWidget *VKTWordListsWindowController::viewForTableColumn(Platform::TableView *tableView,
                                                          Platform::TableColumn *column, qint64 row)
{
    if (tableView != m_wordsTable.data() || !column || !m_wordsController)
        return nullptr;
    const bool enabled = column->identifier() == EnabledColumn;
    if (!enabled && column->identifier() != RegularExpressionColumn)
        return nullptr;
    auto *word = dynamic_cast<VKTWord *>(m_wordsController->fetchedObjects().value(row));
    if (!word)
        return nullptr;
    auto *box = new QCheckBox;
    box->setChecked(enabled ? word->enabledValue() : word->regularExpressionValue());
    // The word by its ID: the row may hold another word by the time the box is clicked.
    const Platform::ObjectID id = word->objectID();
    QPointer<VKTWordListsWindowController> weak(this);
    QObject::connect(box, &QCheckBox::clicked, this, [weak, id, enabled](bool on) {
        if (!weak)
            return;
        const std::shared_ptr<VKTManagedObjectContext> context = weak->managedObjectContext();
        VKTWord *current = fetched<VKTWord>(context.get(), id);
        if (enabled)
            weak->setWordEnabled(current, on);
        else
            weak->setWordRegularExpression(current, on);
    });
    return box;
}

void VKTWordListsWindowController::selectionDidChange(Platform::TableView *)
{
    updateView();
}

void VKTWordListsWindowController::controllerDidChangeContent(
    VKTFetchedResultsController *controller)
{
    if (controller == m_listsController.get() && m_listsTable) {
        VKTWordList *previous = selectedWordList();
        m_listsTable->reloadData();
        const qint64 row = rowOfWordList(previous);
        if (row >= 0 && row < m_listsTable->numberOfRows())
            m_listsTable->selectRowIndexes(Platform::IndexSet(Platform::Range { row, 1 }), false);
    } else if (controller == m_wordsController.get() && m_wordsTable) {
        const QList<VKTWord *> previous = selectedWords();
        m_wordsTable->reloadData();
        Platform::IndexSet rows;
        for (VKTWord *word : previous) {
            const qint64 row = m_wordsController->fetchedObjects().indexOf(word);
            if (row >= 0 && row < m_wordsTable->numberOfRows())
                rows.addIndex(row);
        }
        m_wordsTable->selectRowIndexes(rows, false);
    }
    updateView();
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTWordListsWindowController::stateDataForRestoration() const
{
    auto *self = const_cast<VKTWordListsWindowController *>(this);
    Platform::Window *window = isWindowLoaded() ? self->window() : nullptr;
    return QVariantMap { { u"Frame"_s,
                           VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()) } };
}

void VKTWordListsWindowController::restoreStateWithData(const QVariantMap &data)
{
    VKTWordWindowSupport::restoreWindowFrame(window(), data);
}

void VKTWordListsWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTWordListsWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTWordListsWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}
