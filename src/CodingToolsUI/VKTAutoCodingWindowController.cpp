/*
 * Builds the auto-coding window in code and keeps its controls, a VKTAutoCodingSession and the
 * find pasteboard in step. loadWindow creates the widgets; windowDidLoad then creates the session
 * with its searcher and hooks, fills the controls and only afterwards connects signals and
 * notifications. User input goes control to session to updateUI, while showSettings and the
 * refresh methods go the other way, with m_showing raised so that toggled handlers don't take a
 * programmatic change for a user's. Buttons send selectors that the handlers from registerCommands
 * receive. The session exists only once the window has loaded, so methods reachable earlier test
 * it first.
 */
#include "CodingToolsUI/VKTAutoCodingWindowController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "CodingTools/VKTAutoCodingHistory.h"
#include "CodingTools/VKTAutoCodingSession.h"
#include "CodingTools/VKTAutoCodingSettings.h"
#include "CodingToolsUI/VKTAutoCodingWorkerSearcher.h"
#include "Common/VKTProgressMonitor.h"
#include "InterfaceUI/Search/VKTSearchWorker.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// Name of the dynamic QObject property that carries the recent searches on the project controller.
// The getter and the setter below must use the same name, or the stored list reads back as empty.
const char *const autoCodingHistoryProperty = "VKTAutoCodingHistory";

// Looks the English text up in one fixed translation context, so the free functions and lambdas
// here share the class's translations. Text without a translation comes back as it is.
QString autoCodingText(const char *english)
{
    return QCoreApplication::translate("VKTAutoCodingWindowController", english);
}

// A command asked about by its selector alone.
class AutoCodingCommandItem : public Platform::UserInterfaceItem
{
public:
    explicit AutoCodingCommandItem(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }

private:
    QString m_action;
};

// Selectors whose validation the session decides. "changeIgnoreCase:" is registered as a command
// but is not in this list, so validateUserInterfaceItem passes it to the base class.
const QStringList autoCodingCommands { u"previous:"_s, u"next:"_s, u"code:"_s, u"codeAll:"_s };

} // namespace

// The history exists from construction on, which is why history() can dereference it at any time.
// The session has to wait for windowDidLoad, where the context and the project are at hand.
VKTAutoCodingWindowController::VKTAutoCodingWindowController(QObject *parent)
    : VKTWindowController(u"VKTAutoCodingWindowController"_s, parent)
    , m_history(std::make_unique<VKTAutoCodingHistory>())
{
    registerCommands();
}

VKTAutoCodingWindowController::~VKTAutoCodingWindowController()
{
    // Observers go first. The QPointers their callbacks hold are cleared only in the QObject
    // destructor, which runs after this body, so a notification arriving in between would still
    // find a non-null controller.
    for (const Platform::NotificationCenter::ObserverToken token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_session.reset();
    if (m_worker)
        m_worker->cancel();
}

void VKTAutoCodingWindowController::install()
{
    VKTProjectWindowKind kind;
    // Each controller gets the same empty key, so the key doesn't tell one window of this kind
    // from another.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        auto *controller = new VKTAutoCodingWindowController;
        // The context has to be set before the window loads, since windowDidLoad asserts that
        // there is one. The controller keeps it weakly, so it doesn't extend the context's life.
        controller->setManagedObjectContext(project.managedObjectContext());
        return controller;
    };
    VKTProjectWindowKinds::registerKind("VKTAutoCodingWindowController", std::move(kind));
}

QList<VKTAutoCodingSettings>
VKTAutoCodingWindowController::projectHistory(QObject *projectController)
{
    if (!projectController)
        return {};
    // A controller that was never given the property returns an invalid QVariant, which converts
    // to an empty list, so a first use needs no special case.
    return projectController->property(autoCodingHistoryProperty)
        .value<QList<VKTAutoCodingSettings>>();
}

void VKTAutoCodingWindowController::setProjectHistory(QObject *projectController,
                                                      const QList<VKTAutoCodingSettings> &history)
{
    if (projectController)
        projectController->setProperty(autoCodingHistoryProperty, QVariant::fromValue(history));
}

QObject *VKTAutoCodingWindowController::windowedProjectController() const
{
    // Null both for a window without a project and for a project controller that isn't a windowed
    // one. Callers get a borrowed pointer and must test it.
    return dynamic_cast<VKTWindowedProjectController *>(projectController().get());
}

void VKTAutoCodingWindowController::registerCommands()
{
    using C = VKTAutoCodingWindowController;
    // Maps each selector to its method. A new command needs a row here to be performed, and also
    // an entry in autoCodingCommands with a branch in validateUserInterfaceItem if the session is
    // to enable it.
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { u"previous:"_s, &C::previous },
        { u"next:"_s, &C::next },
        { u"code:"_s, &C::code },
        { u"codeAll:"_s, &C::codeAll },
        { u"changeIgnoreCase:"_s, &C::changeIgnoreCase },
    };
    const QPointer<C> weak(this);
    // The table is local to this call, so each handler copies its method pointer. The QPointer
    // makes a handler called after the controller is gone do nothing.
    for (const auto &[selector, method] : commands)
        addActionHandler(selector, [weak, method = method](QObject *sender) {
            if (weak)
                (weak.data()->*method)(sender);
        });
}

// --- Window ------------------------------------------------------------------------------------

void VKTAutoCodingWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setObjectName(u"AutoCodingWindow"_s);
    window->setWindowTitle(autoCodingText("Auto Coding"));
    window->resize(460, 300);
    auto *layout = new QVBoxLayout(window);

    m_searchBox = new QComboBox(window);
    m_searchBox->setEditable(true);
    // Pressing Return in the field must not add the typed text to the list: the items come from
    // the history alone, through refreshSearchBoxList.
    m_searchBox->setInsertPolicy(QComboBox::NoInsert);
    m_searchBox->setObjectName(u"searchBox"_s);
    layout->addWidget(m_searchBox);

    auto *options = new QHBoxLayout;
    m_ignoreCase = new QCheckBox(autoCodingText("Ignore Case"), window);
    m_useGrep = new QCheckBox(autoCodingText("Regular Expression"), window);
    options->addWidget(m_ignoreCase);
    options->addWidget(m_useGrep);
    options->addStretch(1);
    layout->addLayout(options);

    auto *form = new QFormLayout;
    auto *scopes = new QVBoxLayout;
    // The position in this list is the scope number: the toggled handlers pass the index to
    // setScopeType, and scopeButton looks a button up by it. Reordering the titles would change
    // what each button selects. The "%@" is filled in by updateUI.
    for (const char *title : { "Document: %@", "All Documents", "Document Group" }) {
        auto *radio = new QRadioButton(autoCodingText(title), window);
        m_scopeButtons.append(radio);
        scopes->addWidget(radio);
    }
    m_documentGroupButton = new QComboBox(window);
    scopes->addWidget(m_documentGroupButton);
    form->addRow(autoCodingText("Scope:"), scopes);
    m_extendButton = new QComboBox(window);
    // The item index is stored as the extend type, so the order matters here too: choosing
    // "Sentence" passes 2 to setExtendType, and showSettings selects item 2 for a stored 2.
    for (const char *title :
         { "No Extension", "Word", "Sentence", "Paragraph", "Chapter", "Document" })
        m_extendButton->addItem(autoCodingText(title));
    form->addRow(autoCodingText("Extend to:"), m_extendButton);
    m_tagButton = new QComboBox(window);
    form->addRow(autoCodingText("Code:"), m_tagButton);
    layout->addLayout(form);

    m_progress = new QProgressBar(window);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->hide();
    layout->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    // The selector serves three purposes: it is the button's object name, the action sent on a
    // click, and the key by which button() and updateUI find the button again.
    const std::pair<QString, const char *> titles[] = {
        { u"previous:"_s, "Previous" },
        { u"next:"_s, "Next" },
        { u"code:"_s, "Code" },
        { u"codeAll:"_s, "Code All" },
    };
    const QPointer<VKTAutoCodingWindowController> weak(this);
    for (const auto &[selector, title] : titles) {
        auto *button = new QPushButton(autoCodingText(title), window);
        button->setObjectName(selector);
        const QString action = selector;
        // A click goes through tryToPerform instead of calling the method directly, so buttons
        // reach the same handlers as any other sender of the selector.
        connect(button, &QPushButton::clicked, this, [weak, action, button] {
            if (weak)
                weak->tryToPerform(action, button);
        });
        m_buttons.append({ selector, button });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    setWindow(window);
}

void VKTAutoCodingWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    // Tags, groups and the session all work on this context, so loading a window without one is a
    // programming error, not a state to recover from.
    TAVREL_ASSERT(context != nullptr, u"Managed object context expected"_s);
    const auto main = std::static_pointer_cast<Platform::ManagedObjectContext>(context);

    const std::shared_ptr<VKTProjectController> project = projectController();
    std::shared_ptr<VKTAutoCodingSearcher> searcher;
    if (project) {
        m_worker = std::make_shared<VKTSearchWorker>(project);
        // The worker is shared with the searcher and its callbacks may run after the bar is
        // deleted. They hold a QPointer to the bar alone and test it, so they need nothing from
        // the controller.
        const QPointer<QProgressBar> progress = m_progress;
        m_worker->setOnStart([progress] {
            if (!progress)
                return;
            // A range of 0 to 0 makes QProgressBar show a busy indicator, for the time before the
            // first progress report.
            progress->setRange(0, 0);
            progress->show();
        });
        m_worker->setOnProgress([progress](VKTProgressMonitor &monitor) {
            if (!progress)
                return;
            // The first report ends the busy state, as a maximum of 0 can only stem from the start
            // callback. The real range must be back before a value is set.
            if (progress->maximum() == 0)
                progress->setRange(0, 100);
            // The monitor's figure is taken as a fraction: 0.5 becomes 50 on the 0 to 100 range.
            // Decimals are cut off, and an unchanged whole number skips the call to the bar.
            const int value = int(monitor.progressPercent() * 100);
            if (progress->value() != value)
                progress->setValue(value);
        });
        m_worker->setOnFinish([progress] {
            if (progress)
                progress->hide();
        });
        searcher = std::make_shared<VKTAutoCodingWorkerSearcher>(m_worker);
    } else {
        // A window of no project (headless use): the search runs at once.
        searcher = std::make_shared<VKTAutoCodingDirectSearcher>();
    }

    VKTAutoCodingSession::Hooks hooks;
    // The hooks are stored in the session and called later, so they hold the controller weakly and
    // give an empty answer once it is gone.
    const QPointer<VKTAutoCodingWindowController> weak(this);
    hooks.activeDocument = [weak]() -> VKTDocument * {
        auto *windowed = weak
            ? dynamic_cast<VKTWindowedProjectController *>(weak->projectController().get())
            : nullptr;
        if (!windowed)
            return nullptr;
        // The project window's, whichever window is key (this one, while it is used).
        QList<VKTDocument *> documents;
        if (VKTProjectWindowControlling *main = windowed->activeProjectWindowController())
            documents = VKTActions::activeDocuments(main);
        else
            documents = windowed->activeDocuments();
        // With several active documents only the first one counts. The same answer names the
        // document in the scope's title, through updateUI.
        return documents.isEmpty() ? nullptr : documents.first();
    };
    hooks.globalFilteredDocuments = [weak]() -> std::optional<QSet<Platform::ManagedObject *>> {
        const auto controller = weak ? weak->projectController() : nullptr;
        if (!controller)
            return std::nullopt;
        // No value means there is no filter to apply, which differs from an empty set, where the
        // filters let no document through. The two must not be merged.
        const auto entities = controller->globalFilteredEntitiesWithResultType(
            VKTResultTypeWithEntityType(VKTEntityTypeDocument));
        if (!entities)
            return std::nullopt;
        // Copies the entities into a set of base class pointers, the element type the hook has to
        // return.
        return QSet<Platform::ManagedObject *>(entities->begin(), entities->end());
    };
    hooks.openDocument = [weak](VKTDocument *document, const VKTLocatorPtr &locator) {
        if (auto *windowed = weak
                ? dynamic_cast<VKTWindowedProjectController *>(weak->projectController().get())
                : nullptr)
            windowed->openDocumentWithLocator(document, locator, false);
    };
    hooks.performAction = [weak](const VKTActionPtr &action, const Platform::Object *sender) {
        if (!weak)
            return VKTActionResultPtr();
        VKTPerformOptions options;
        options.sender = sender;
        return VKTActions::performActionFromInterface(weak.data(), action, options);
    };
    hooks.beep = [] { Platform::Application::shared().beep(); };
    hooks.updateUI = [weak] {
        if (weak)
            weak->updateUI();
    };
    hooks.storeSettingsInHistory = [weak] {
        if (!weak)
            return;
        // Storing comes first, because the list is rebuilt from the history. The rebuild leaves
        // the text in the field as it was.
        weak->m_history->store(weak->m_session->settings());
        weak->refreshSearchBoxList();
    };
    m_session = std::make_unique<VKTAutoCodingSession>(main, std::move(searcher), hooks);
    m_session->setMetricsSender(this);

    // The order counts. The session must exist before refreshTags and refreshDocumentGroups, which
    // read its tag and group, and history, tags and groups must be filled before showSettings,
    // which selects entries in their pop-ups. Signals are connected after that, so this first
    // filling triggers no handler.
    m_history->retrieve(projectHistory(windowedProjectController()));
    refreshTags();
    refreshDocumentGroups();
    showSettings();

    // textEdited fires for the user's typing only, not for setEditText, so this handler needs no
    // m_showing test. The session gets the string first because the pasteboard is written from the
    // session, not from the field.
    connect(m_searchBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        m_session->setSearchString(text);
        loadSearchStringToPasteboard();
        m_session->clearResults();
        updateUI();
    });
    connect(m_searchBox, &QComboBox::activated, this, [this](int index) {
        const QString string = m_searchBox->itemText(index);
        m_session->setSearchString(string);
        // If the history knows the string, its whole set of settings replaces the current one.
        // Otherwise just the string set above changes and the other settings stay. showSettings
        // then brings the remaining controls into line.
        if (const auto settings = m_history->settingsForSearchString(string))
            m_session->applySettings(*settings);
        m_session->clearResults();
        showSettings();
        updateUI();
    });
    // Unlike activated, toggled also fires when code calls setChecked. Without the m_showing test,
    // showing stored settings would run the command and write to the pasteboard.
    connect(m_ignoreCase, &QCheckBox::toggled, this, [this] {
        if (!m_showing)
            changeIgnoreCase(m_ignoreCase);
    });
    connect(m_useGrep, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        m_session->setUseGrep(on);
        m_searchBox->lineEdit()->setPlaceholderText(
            autoCodingText(on ? "Regular Expression" : "String Matching"));
        updateUI();
    });
    for (qsizetype scope = 0; scope < m_scopeButtons.size(); ++scope) {
        connect(m_scopeButtons[scope], &QRadioButton::toggled, this, [this, scope](bool on) {
            // Choosing another scope fires toggled twice, once for the button switched off and
            // once for the one switched on. Acting on the second alone sets the scope once.
            if (on && !m_showing) {
                m_session->setScopeType(quint64(scope));
                updateUI();
            }
        });
    }
    connect(m_extendButton, &QComboBox::activated, this, [this](int index) {
        m_session->setExtendType(quint64(std::max(0, index)));
        updateUI();
    });
    connect(m_tagButton, &QComboBox::activated, this, [this](int index) {
        // The pop-up's index is also the index in m_tags, whose first entry is null: choosing the
        // placeholder at 0 clears the tag, and 2 picks the second real tag. An index outside the
        // list clears it as well.
        m_session->setTag(index >= 0 && index < m_tags.size() ? m_tags[index] : nullptr);
        updateUI();
    });
    connect(m_documentGroupButton, &QComboBox::activated, this, [this](int index) {
        m_session->setDocumentGroup(index >= 0 && index < m_groups.size() ? m_groups[index]
                                                                          : nullptr);
        updateUI();
    });

    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    // Any change to the context's objects may add, rename or delete a tag or group, so both
    // pop-ups are rebuilt. m_tags and m_groups hold raw pointers, and refilling them here keeps
    // deleted objects from staying on offer.
    m_observers << center.addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, main.get(),
        [weak](const Platform::Notification &) {
            if (!weak)
                return;
            weak->refreshTags();
            weak->refreshDocumentGroups();
            weak->updateUI();
        },
        u"VKTAutoCodingWindowController"_s);
    m_observers << center.addObserver(
        VKTGlobalFiltersDidChangeNotification, nullptr,
        [weak](const Platform::Notification &notification) {
            // The observer is registered for any sender, so the sender is compared here: filters
            // changed in another open project must not clear this window's results.
            if (!weak || !weak->projectController()
                || notification.object
                    != static_cast<const void *>(weak->projectController().get()))
                return;
            weak->refreshTags();
            // The document filter feeds the search through globalFilteredDocuments, so hits found
            // under the old filters no longer match. Tags are read again because their list is
            // filtered too; the groups are not filtered.
            weak->m_session->clearResults();
            weak->updateUI();
        },
        u"VKTAutoCodingWindowController"_s);
    // Runs after showSettings, so a string on the find pasteboard replaces the session's initial
    // one in the field.
    loadSearchStringFromPasteboard();
    m_observers << center.addObserver(
        VKTFindPasteboardHasChangedNotification, nullptr,
        [weak](const Platform::Notification &) {
            if (weak)
                weak->loadSearchStringFromPasteboard();
        },
        u"VKTAutoCodingWindowController"_s);
    // The application becoming active: a search another program wrote, read while this window
    // is the key window.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isWindowLoaded()
                    && Platform::Application::shared().keyWindow() == window())
                    loadSearchStringFromPasteboard();
            });
    // Observed for any window, with the test on the key window inside. Frequent calls cost little,
    // since an unchanged pasteboard is recognised by its change count.
    m_observers << center.addObserver(
        Platform::WindowDidBecomeKeyNotification, nullptr,
        [weak](const Platform::Notification &) {
            if (weak && weak->isWindowLoaded()
                && Platform::Application::shared().keyWindow() == weak->window())
                weak->loadSearchStringFromPasteboard();
        },
        u"VKTAutoCodingWindowController"_s);
    // The load from the pasteboard can return early without touching the buttons, so their first
    // state is set here in any case.
    updateUI();
}

QComboBox *VKTAutoCodingWindowController::searchBox() const
{
    return m_searchBox;
}

QCheckBox *VKTAutoCodingWindowController::ignoreCaseButton() const
{
    return m_ignoreCase;
}

QCheckBox *VKTAutoCodingWindowController::regularExpressionButton() const
{
    return m_useGrep;
}

QComboBox *VKTAutoCodingWindowController::documentGroupButton() const
{
    return m_documentGroupButton;
}

QComboBox *VKTAutoCodingWindowController::extendButton() const
{
    return m_extendButton;
}

QComboBox *VKTAutoCodingWindowController::tagButton() const
{
    return m_tagButton;
}

QProgressBar *VKTAutoCodingWindowController::progressIndicator() const
{
    return m_progress;
}

// Null for a number without a button: with the three scopes built in loadWindow, 0 to 2 give a
// button and 3 gives null. A scope read from stored settings can therefore be passed in unchecked.
QRadioButton *VKTAutoCodingWindowController::scopeButton(quint64 scope) const
{
    return scope < quint64(m_scopeButtons.size()) ? m_scopeButtons[qsizetype(scope)].data()
                                                  : nullptr;
}

QPushButton *VKTAutoCodingWindowController::button(const QString &selector) const
{
    for (const auto &[name, button] : m_buttons)
        if (name == selector)
            return button;
    return nullptr;
}

// Rebuilds m_tags and its pop-up together, so that an index means the same tag in both. Needs the
// session, whose tag is selected again at the end.
void VKTAutoCodingWindowController::refreshTags()
{
    const auto context = managedObjectContext();
    m_tags.clear();
    // The null entry stands for the placeholder. Without a context it is the only entry, so the
    // pop-up is never empty.
    m_tags.append(nullptr);
    if (context) {
        const auto order = VKTEntityGroupings::defaultSortDescriptorsForResultType(
                               VKTResultTypeWithEntityType(VKTEntityTypeTag))
                               .value_or(QList<Platform::SortDescriptor>());
        std::optional<QSet<VKTEntity *>> filtered;
        if (const auto project = projectController())
            filtered = project->globalFilteredEntitiesWithResultType(
                VKTResultTypeWithEntityType(VKTEntityTypeTag));
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName(), {}, order)) {
            auto *tag = dynamic_cast<VKTTag *>(object);
            // Smart tags are not offered. The filter test applies only if there is a filter; an
            // empty filter set leaves just the placeholder.
            if (tag && !tag->isSmart() && (!filtered || filtered->contains(tag)))
                m_tags.append(tag);
        }
    }
    // The old value is kept and put back instead of simply setting false at the end, because these
    // methods nest: showSettings calls refreshSearchBoxList, and a plain false there would end the
    // outer protection too early.
    const bool showing = std::exchange(m_showing, true);
    m_tagButton->clear();
    for (VKTTag *tag : std::as_const(m_tags))
        m_tagButton->addItem(tag ? tag->name() : autoCodingText("No codes"));
    showOfferedTag();
    m_showing = showing;
}

void VKTAutoCodingWindowController::showOfferedTag()
{
    // Only a code the pop-up shows is coded: one the global filters of codes now hide (also one
    // a recent search brings back) is let go.
    if (VKTTag *tag = m_session->tag(); tag && !m_tags.contains(tag))
        m_session->setTag(nullptr);
    // The null entry makes indexOf return 0 when no tag is set, which selects the placeholder. The
    // max turns a -1 into 0 too, as -1 would leave the pop-up blank.
    m_tagButton->setCurrentIndex(std::max<qsizetype>(0, m_tags.indexOf(m_session->tag())));
}

// Works like refreshTags, with the null placeholder first and one index for list and pop-up, but
// without the global filters.
void VKTAutoCodingWindowController::refreshDocumentGroups()
{
    const auto context = managedObjectContext();
    m_groups.clear();
    m_groups.append(nullptr);
    if (context) {
        const auto order = VKTEntityGroupings::defaultSortDescriptorsForResultType(
                               VKTResultTypeWithItemEntityType(VKTEntityTypeDocument))
                               .value_or(QList<Platform::SortDescriptor>());
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *context, VKTEntityGroup::entityName(), {}, order)) {
            auto *group = dynamic_cast<VKTEntityGroup *>(object);
            // Groups can hold other kinds of entities. Just those whose items are documents can
            // serve as a search scope.
            if (group && group->itemEntityTypeValue() == VKTEntityTypeDocument)
                m_groups.append(group);
        }
    }
    const bool showing = std::exchange(m_showing, true);
    m_documentGroupButton->clear();
    for (VKTEntityGroup *group : std::as_const(m_groups))
        m_documentGroupButton->addItem(group ? group->name()
                                             : autoCodingText("No document groups"));
    m_documentGroupButton->setCurrentIndex(
        std::max<qsizetype>(0, m_groups.indexOf(m_session->documentGroup())));
    m_showing = showing;
}

void VKTAutoCodingWindowController::refreshSearchBoxList()
{
    const bool showing = std::exchange(m_showing, true);
    // Clearing an editable combo box and filling it again changes its text, so the text is saved
    // before and put back after. Otherwise a search stored while the user works would replace what
    // is in the field.
    const QString text = m_searchBox->currentText();
    m_searchBox->clear();
    m_searchBox->addItems(m_history->searchStrings());
    m_searchBox->setEditText(text);
    m_showing = showing;
}

// Copies the session's settings into the controls and changes the session in one case only:
// showOfferedTag may drop a tag that is not on offer. m_tags and m_groups must be up to date.
void VKTAutoCodingWindowController::showSettings()
{
    const bool showing = std::exchange(m_showing, true);
    refreshSearchBoxList();
    // Has to follow refreshSearchBoxList, which puts the field's old text back.
    m_searchBox->setEditText(m_session->searchString());
    m_ignoreCase->setChecked(m_session->ignoreCase());
    m_useGrep->setChecked(m_session->useGrep());
    m_searchBox->lineEdit()->setPlaceholderText(
        autoCodingText(m_session->useGrep() ? "Regular Expression" : "String Matching"));
    if (QRadioButton *scope = scopeButton(m_session->scopeType()))
        scope->setChecked(true);
    m_extendButton->setCurrentIndex(int(m_session->extendType()));
    showOfferedTag();
    m_documentGroupButton->setCurrentIndex(
        std::max<qsizetype>(0, m_groups.indexOf(m_session->documentGroup())));
    m_showing = showing;
}

void VKTAutoCodingWindowController::updateUI()
{
    // Reachable before the window has loaded, as the commands are registered in the constructor.
    // There are no buttons or titles to renew then.
    if (!m_session)
        return;
    VKTDocument *active
        = m_session->hooks().activeDocument ? m_session->hooks().activeDocument() : nullptr;
    // The placeholder is replaced in the translated title, so a translation can move "%@" to where
    // its grammar wants it. With an active document named "Interview" the English title reads
    // "Document: Interview".
    if (QRadioButton *scope = scopeButton(VKTAutoCodingScopeTypeDocument))
        scope->setText(autoCodingText("Document: %@")
                           .replace(u"%@"_s, active ? active->name() : autoCodingText("None")));
    for (const auto &[selector, button] : std::as_const(m_buttons)) {
        if (!button)
            continue;
        AutoCodingCommandItem item(selector);
        // Asks the same validation as any other interface item with this selector, so a button and
        // a menu item for one command agree.
        button->setEnabled(validateUserInterfaceItem(item));
    }
}

bool VKTAutoCodingWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (!autoCodingCommands.contains(action))
        return VKTWindowController::validateUserInterfaceItem(item);
    if (!m_session)
        return false;
    // The last branch takes whatever is left, which is right only because the list test above let
    // four selectors through. A selector added to autoCodingCommands without its own branch would
    // be validated as CodeAll.
    const VKTAutoCodingCommand command = action == u"previous:"_s ? VKTAutoCodingCommand::Previous
        : action == u"next:"_s                                    ? VKTAutoCodingCommand::Next
        : action == u"code:"_s                                    ? VKTAutoCodingCommand::Code
                                                                  : VKTAutoCodingCommand::CodeAll;
    return m_session->validateCommand(command);
}

// --- Commands ----------------------------------------------------------------------------------

void VKTAutoCodingWindowController::previous(QObject *)
{
    if (m_session)
        m_session->previous();
    // Stepping can change which commands are possible, so the buttons are validated again after
    // each command.
    updateUI();
}

void VKTAutoCodingWindowController::next(QObject *)
{
    if (m_session)
        m_session->next();
    updateUI();
}

void VKTAutoCodingWindowController::code(QObject *sender)
{
    if (m_session)
        m_session->code(dynamic_cast<Platform::Object *>(sender));
    updateUI();
}

void VKTAutoCodingWindowController::codeAll(QObject *sender)
{
    if (m_session)
        m_session->codeAll(dynamic_cast<Platform::Object *>(sender));
    updateUI();
}

void VKTAutoCodingWindowController::changeIgnoreCase(QObject *)
{
    if (!m_session)
        return;
    // The check box decides, not the sender, so the command doesn't flip the option: it passes on
    // the box's present state. The box exists whenever the session does.
    m_session->setIgnoreCase(m_ignoreCase->isChecked());
    loadSearchStringToPasteboard();
    m_session->clearResults();
    updateUI();
}

// --- Find pasteboard ---------------------------------------------------------------------------

void VKTAutoCodingWindowController::loadSearchStringFromPasteboard()
{
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    // The change count tells whether anything was written since this window last read or wrote. It
    // starts at -1, so the first call normally goes on to read.
    if (!pasteboard || !m_session || pasteboard->changeCount() == m_lastChangeCountOfPasteboard)
        return;
    const QVariantMap options
        = pasteboard->propertyListForType(Platform::PasteboardTypeFindPanelSearchOptions).toMap();
    const bool showing = std::exchange(m_showing, true);
    // A pasteboard without the option leaves ignore case as it is; a missing entry is not read as
    // false.
    if (const auto found = options.constFind(Platform::FindPanelCaseInsensitiveSearch);
        found != options.constEnd() && found->toBool() != m_session->ignoreCase()) {
        m_session->setIgnoreCase(found->toBool());
        // m_showing is raised at this point, so the toggled handler doesn't run changeIgnoreCase
        // and write back to the pasteboard being read.
        m_ignoreCase->setChecked(found->toBool());
    }
    if (pasteboard->types().contains(Platform::PasteboardTypeString)) {
        const QString string = pasteboard->stringForType(Platform::PasteboardTypeString);
        // A null string means no text could be had and keeps the current search, whereas an empty
        // one is accepted and empties it.
        if (!string.isNull() && string != m_session->searchString())
            m_session->setSearchString(string);
        if (m_searchBox->currentText() != m_session->searchString())
            m_searchBox->setEditText(m_session->searchString());
    }
    m_showing = showing;
    m_lastChangeCountOfPasteboard = pasteboard->changeCount();
    m_session->clearResults();
    updateUI();
}

void VKTAutoCodingWindowController::loadSearchStringToPasteboard()
{
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    if (!pasteboard || !m_session)
        return;
    // Declaring the types starts new pasteboard contents, so it must come before the options and
    // the string are set.
    pasteboard->declareTypes(
        { Platform::PasteboardTypeString, Platform::PasteboardTypeFindPanelSearchOptions });
    pasteboard->setPropertyList(
        QVariantMap { { Platform::FindPanelCaseInsensitiveSearch, m_session->ignoreCase() },
                      { Platform::FindPanelSubstringMatch, true } },
        Platform::PasteboardTypeFindPanelSearchOptions);
    pasteboard->setString(m_session->searchString());
    // The count is noted before the notification goes out, because this window observes it as
    // well. If the write brings the count to 7, 7 is stored, and loadSearchStringFromPasteboard
    // finds 7 and returns without clearing anything.
    m_lastChangeCountOfPasteboard = pasteboard->changeCount();
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification,
                                                       this);
}

// --- State -------------------------------------------------------------------------------------

void VKTAutoCodingWindowController::storeHistory()
{
    QObject *project = windowedProjectController();
    // Without a history to give back, the list the project already holds is left alone instead of
    // being replaced by an empty one.
    if (const auto history = m_history->projectHistory(); history && project)
        setProjectHistory(project, *history);
}

std::optional<QVariantMap> VKTAutoCodingWindowController::stateDataForRestoration() const
{
    auto *self = const_cast<VKTAutoCodingWindowController *>(this);
    // A window that was never loaded is not asked for. Its frame is saved as an empty rectangle,
    // which restoreStateWithData ignores, so the window then keeps its default size.
    Platform::Window *window = isWindowLoaded() ? self->window() : nullptr;
    return QVariantMap { { u"Frame"_s,
                           VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()) } };
}

void VKTAutoCodingWindowController::restoreStateWithData(const QVariantMap &data)
{
    const QVariant value = data.value(u"Frame"_s);
    // Saved data may hold any type under this key. Anything but a string is treated as a null
    // string instead of being converted.
    const QRectF frame
        = VKTRectFromString(value.typeId() == QMetaType::QString ? value.toString() : QString());
    // Whole points: a size under one point rounds to an empty window.
    if (const QRect rect = frame.toRect(); !rect.isEmpty())
        window()->setGeometry(rect);
}

void VKTAutoCodingWindowController::windowDidMove(Platform::Window *)
{
    // The frame is part of the saved state, so moving the window makes the last saved state out of
    // date; resizing does the same.
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTAutoCodingWindowController::windowDidResize(Platform::Window *)
{
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTAutoCodingWindowController::windowWillClose(Platform::Window *window)
{
    // A search still running is cancelled, as its hits would have no window to appear in. The
    // history is handed over before the base class handles the close, while the project controller
    // can still be reached.
    if (m_worker)
        m_worker->cancel();
    storeHistory();
    VKTWindowController::windowWillClose(window);
}
