/*
 * Runs the window in which one code is split into several new ones. Edits from the create-codes
 * sheet, the table, the two checkboxes and saved state end up in m_assignments and two flags, and
 * updateView() then copies these into the widgets. The table area works on the same m_assignments
 * object through a pointer. Widget signals and registered selectors lead to the same command
 * methods, and done() ends in performSplit(), which builds the action. Meanwhile an observer on
 * the code's context follows renames and deletion; after a deletion m_originalTag is null, so
 * methods have to check it first.
 */
#include "CodingToolsUI/VKTSplitTagWindowController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTBoxArea.h"
#include "Areas/VKTSplitArea.h"
#include "CodingToolsUI/CodingToolsUILogging.h"
#include "CodingToolsUI/VKTSplitTagTableArea.h"
#include "EditingActions/VKTSplitTagAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTCreateTagsWindowController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace {

// The translator returns the key itself when it has no translation, so an equal result means the
// English text is needed: an untranslated "window.title" gives "Split Code". The English is read
// as UTF-8 because a title such as "Add Codes…" is not plain ASCII.
QString splitWindowText(const char *key, const char *english)
{
    const QString text = QCoreApplication::translate("VKTSplitTagWindowController_", key);
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

// Here the English text is itself the lookup key, so a missing translation already yields readable
// text and needs no second argument.
QString sharedText(const char *english)
{
    return QCoreApplication::translate("Localizable", english);
}

void splitWindowBeep()
{
    Platform::Application::shared().beep();
}

// Gives object IDs, not pointers, so the assignments can outlive a deleted quotation;
// performSplit() looks the objects up again. The list comes from the table area's own helper,
// which keeps both on the same idea of what is coded.
QList<Platform::ObjectID> codedQuotationIDs(VKTTag *tag)
{
    QList<Platform::ObjectID> ids;
    for (VKTQuotation *quotation : VKTSplitTagTableArea::codedQuotations(tag))
        ids.append(quotation->objectID());
    return ids;
}

} // namespace

VKTSplitTagWindowController::VKTSplitTagWindowController(VKTTag *originalTag, QObject *parent)
    : VKTWindowController(u"VKTSplitTagWindowController"_s, parent)
    , m_originalTag(originalTag)
{
    TAVREL_PARAMETER_ASSERT(originalTag);
    // The starting point is the set of quotations that carry the code now, with no new names yet.
    m_assignments = VKTSplitTagAssignments(codedQuotationIDs(originalTag));
    registerCommands();
    if (Platform::ManagedObjectContext *context = originalTag->managedObjectContext()) {
        const QPointer<VKTSplitTagWindowController> self(this);
        // The centre matches senders by address: once the project's context is gone (its window
        // may outlive it until the event loop deletes it), a later context at the same address
        // must not reach a window whose code went with the old one.
        const std::weak_ptr<Platform::ManagedObjectContext> observed = context->weak_from_this();
        // A context that no shared pointer owns gives a weak pointer that is expired from the
        // start. Without this flag the check below would then drop every notification; with it,
        // expiry counts only for a context that was alive under shared ownership here.
        const bool tracked = !observed.expired();
        m_contextObservation = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, context,
            [self, observed, tracked](const Platform::Notification &notification) {
                if (self && !(tracked && observed.expired()))
                    self->contextDidChange(notification);
            },
            u"VKTSplitTagWindowController"_s);
    }
}

VKTSplitTagWindowController::~VKTSplitTagWindowController()
{
    // The token stays 0 when the code had no context at construction, and then there is nothing to
    // remove.
    if (m_contextObservation)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObservation);
    // The delegate is cleared before the area tree is deleted, so the table cannot call back
    // through it into a controller that is being destroyed.
    if (m_tableArea)
        m_tableArea->setDelegate(nullptr);
    // The window owns its area tree: a root the host lets go would only be freed at a later
    // turn of the event loop.
    if (m_areaHost)
        m_areaHost->setArea(nullptr);
    // The guarded pointer is null if the root area was never made or is already gone, and the
    // delete then does nothing. This runs before the members are destroyed, so m_assignments is
    // still there while the table that points to it goes.
    delete m_rootArea.data();
}

VKTSplitTagTableArea *VKTSplitTagWindowController::tableArea() const
{
    return m_tableArea;
}

// Can be null even after the window loaded: windowDidLoad() makes the preview only when there is a
// project controller.
VKTEntityPreviewArea *VKTSplitTagWindowController::previewArea() const
{
    return m_previewArea;
}

QLabel *VKTSplitTagWindowController::tagNameLabel() const
{
    return m_tagNameLabel;
}

QCheckBox *VKTSplitTagWindowController::commentsButton() const
{
    return m_commentsButton;
}

QCheckBox *VKTSplitTagWindowController::mutuallyExclusiveButton() const
{
    return m_mutuallyExclusiveButton;
}

QPushButton *VKTSplitTagWindowController::doneButton() const
{
    return m_doneButton;
}

VKTCreateTagsWindowController *VKTSplitTagWindowController::createTagsWindowController() const
{
    return m_createTagsWindowController;
}

void VKTSplitTagWindowController::install()
{
    // The four callbacks share one key, the original code: keyOf reads it from a controller, make
    // builds a controller from it, writeKeys stores it as a UUID and readKey finds the code again
    // from that. A change to one has to be matched in the others.
    VKTProjectWindowKind kind;
    // The cast is unchecked, here and in writeKeys, so both callbacks rely on being given a
    // controller of this kind.
    kind.keyOf = [](const VKTWindowController *controller) {
        VKTWindowKindKey key;
        key.originalTag
            = static_cast<const VKTSplitTagWindowController *>(controller)->originalTag();
        return key;
    };
    kind.make
        = [](VKTWindowedProjectController &, const VKTWindowKindKey &key) -> VKTWindowController * {
        // The key holds a const pointer that may be null or something other than a code; both make
        // the cast null. Such keys, like deleted and smart codes, get no window, and this test
        // also keeps null away from the constructor's assertion.
        auto *tag = const_cast<VKTTag *>(dynamic_cast<const VKTTag *>(key.originalTag));
        if (!tag || tag->isDeleted() || tag->isSmart())
            return nullptr;
        return new VKTSplitTagWindowController(tag);
    };
    kind.writeKeys = [](const VKTWindowController *controller) {
        QVariantMap keys;
        // After the original was deleted the pointer is null and the map stays empty. Otherwise
        // the UUID is written without braces and in upper case, so {ab12…} becomes AB12….
        if (VKTTag *tag
            = static_cast<const VKTSplitTagWindowController *>(controller)->originalTag())
            keys.insert(u"TagID"_s, tag->UUID().toString(QUuid::WithoutBraces).toUpper());
        return keys;
    };
    kind.readKey = [](VKTWindowedProjectController &project,
                      const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
        auto *tag = dynamic_cast<VKTTag *>(
            VKTProjectWindowKinds::entityForStateValue(project, u"Tag"_s, entry.value(u"TagID"_s)));
        // Refuses smart codes just as make does, so a code that was turned into a smart one or
        // removed since the state was saved brings no window back.
        if (!tag || tag->isSmart()) {
            TAVREL_LOG(lcCodingToolsUI, Warning).noquote()
                << u"Not restoring a split window: no code for %1"_s.arg(
                       entry.value(u"TagID"_s).toString());
            return std::nullopt;
        }
        VKTWindowKindKey key;
        key.originalTag = tag;
        return key;
    };
    VKTProjectWindowKinds::registerKind("VKTSplitTagWindowController", std::move(kind));
}

void VKTSplitTagWindowController::registerCommands()
{
    using C = VKTSplitTagWindowController;
    // Each selector is paired with the member function that carries it out. A new command needs an
    // entry here, and a rule in validateUserInterfaceItem() if it is not available at all times.
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { u"addTags:"_s, &C::addTags },
        { u"done:"_s, &C::done },
        { u"toggleCopyComments:"_s, &C::toggleCopyComments },
        { u"toggleMutuallyExclusive:"_s, &C::toggleMutuallyExclusive },
        { u"cancelOperation:"_s, &C::cancelOperation },
    };
    const QPointer<C> weak(this);
    // The init capture copies the member pointer out of the structured binding, so the stored
    // handler does not depend on the local array. The guarded pointer turns a handler called after
    // the controller is gone into a no-op.
    for (const auto &[selector, method] : commands)
        addActionHandler(selector, [weak, method = method](QObject *sender) {
            if (weak)
                (weak.data()->*method)(sender);
        });
}

// --- Window ------------------------------------------------------------------------------------

void VKTSplitTagWindowController::loadWindow()
{
    // The widgets are created with the window as parent and are destroyed with it. The members
    // that refer to them are guarded pointers, which become null at that moment.
    auto *window = new Platform::Window;
    window->setObjectName(u"SplitTagWindow"_s);
    window->setWindowTitle(splitWindowText("window.title", "Split Code"));
    window->resize(560, 460);
    auto *layout = new QVBoxLayout(window);

    auto *top = new QHBoxLayout;
    m_tagNameLabel = new QLabel(window);
    m_tagNameLabel->setObjectName(u"tagNameLabel"_s);
    QFont bold = m_tagNameLabel->font();
    bold.setBold(true);
    m_tagNameLabel->setFont(bold);
    top->addWidget(m_tagNameLabel, 1);
    m_addButton
        = new QPushButton(splitWindowText("window.addTagsButton.title", "Add Codes…"), window);
    m_addButton->setObjectName(u"addTagsButton"_s);
    top->addWidget(m_addButton);
    layout->addLayout(top);

    // The rectangle is just a starting size. With the only stretch factor in the column, the host
    // takes the height that the top and bottom rows leave over.
    m_areaHost = new VKTAreaHost(QRect(0, 0, 540, 340), window);
    m_areaHost->setObjectName(u"areaHost"_s);
    layout->addWidget(m_areaHost, 1);

    auto *bottom = new QHBoxLayout;
    m_commentsButton = new QCheckBox(
        splitWindowText("window.commentsButton.title", "Copy comments to the new codes"), window);
    m_commentsButton->setObjectName(u"commentsButton"_s);
    m_mutuallyExclusiveButton = new QCheckBox(
        splitWindowText("window.mutuallyExclusiveButton.title", "Mutually exclusive"), window);
    m_mutuallyExclusiveButton->setObjectName(u"mutuallyExclusiveButton"_s);
    bottom->addWidget(m_commentsButton);
    bottom->addWidget(m_mutuallyExclusiveButton);
    bottom->addStretch(1);
    auto *cancel = new QPushButton(sharedText("Cancel"), window);
    cancel->setObjectName(u"cancelButton"_s);
    m_doneButton = new QPushButton(splitWindowText("window.doneButton.title", "Done"), window);
    m_doneButton->setObjectName(u"doneButton"_s);
    m_doneButton->setDefault(true);
    bottom->addWidget(cancel);
    bottom->addWidget(m_doneButton);
    layout->addLayout(bottom);

    const QPointer<VKTSplitTagWindowController> self(this);
    // Commands receive the widget as sender: the toggles read the new state from the checkbox, and
    // done() hands its sender on to the split.
    const auto send
        = [self](void (VKTSplitTagWindowController::*method)(QObject *), QObject *sender) {
              if (self)
                  (self.data()->*method)(sender);
          };
    QObject::connect(m_addButton, &QPushButton::clicked, this,
                     [send, this] { send(&VKTSplitTagWindowController::addTags, m_addButton); });
    QObject::connect(m_doneButton, &QPushButton::clicked, this,
                     [send, this] { send(&VKTSplitTagWindowController::done, m_doneButton); });
    QObject::connect(cancel, &QPushButton::clicked, this, [send, cancel] {
        send(&VKTSplitTagWindowController::cancelOperation, cancel);
    });
    // clicked is used, not toggled, because setChecked() does not emit it. updateView() can
    // therefore set both boxes without starting the toggle commands again.
    QObject::connect(m_commentsButton, &QCheckBox::clicked, this, [send, this] {
        send(&VKTSplitTagWindowController::toggleCopyComments, m_commentsButton);
    });
    QObject::connect(m_mutuallyExclusiveButton, &QCheckBox::clicked, this, [send, this] {
        send(&VKTSplitTagWindowController::toggleMutuallyExclusive, m_mutuallyExclusiveButton);
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, this, [send, window] {
        send(&VKTSplitTagWindowController::cancelOperation, window);
    });
    setWindow(window);
}

void VKTSplitTagWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    // The table gets the address of m_assignments, so a tick made there is seen here without
    // copying. The member must stay in place for as long as the table exists.
    m_tableArea = new VKTSplitTagTableArea(m_originalTag, &m_assignments);
    m_tableArea->setCollapsible(false);
    m_tableArea->setAreaIdentifier(u"VKTSplitTagTableArea"_s);
    m_tableArea->setPriorityIndex(1);
    m_tableArea->setDelegate(this);

    auto *split = new VKTSplitArea;
    split->setVertical(false);
    split->addArea(m_tableArea);
    // Without a project controller the split holds the table alone, and selecting a quotation then
    // has no preview to fill.
    if (const std::shared_ptr<VKTProjectController> controller = projectController()) {
        m_previewArea = new VKTEntityPreviewArea(controller, true, true, true, false, Qt::white);
        m_previewArea->setCollapsible(false);
        split->addArea(m_previewArea);
    }
    m_rootArea = new VKTBoxArea;
    m_rootArea->setBorderColor(QColor(u"lightgray"_s));
    m_rootArea->addArea(split);
    m_areaHost->setArea(m_rootArea);
    // Shows what was set before the window loaded, such as the two flags, since updateView()
    // returns early until then.
    updateView();
}

// With a context the name goes through the rule for codes in that context; once the original or
// its context is gone, the general cleaning is used instead. The result can be empty, which
// callers must treat as no name.
QString VKTSplitTagWindowController::cleanedName(const QString &name) const
{
    Platform::ManagedObjectContext *context
        = m_originalTag ? m_originalTag->managedObjectContext() : nullptr;
    if (!context)
        return VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(name);
    return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeTag),
                                                 context)
        .cleanNameForName(name);
}

// Every change to the names or flags ends here, so it must cope with any state: it returns before
// the window has loaded, when the labels and boxes are still null, and shows an empty name once
// the original was deleted.
void VKTSplitTagWindowController::updateView()
{
    if (!isWindowLoaded())
        return;
    m_tagNameLabel->setText(m_originalTag ? m_originalTag->name() : QString());
    m_commentsButton->setChecked(m_copyComments);
    m_mutuallyExclusiveButton->setChecked(m_mutuallyExclusive);
    m_doneButton->setEnabled(!m_assignments.tagNames().isEmpty());
    if (m_tableArea) {
        m_tableArea->setMutuallyExclusive(m_mutuallyExclusive);
        m_tableArea->updateView();
    }
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
}

bool VKTSplitTagWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // The same condition enables the Done button in updateView(). Keep the two alike, or the
    // button and other items for this command would disagree.
    if (item.action() == u"done:"_s)
        return !m_assignments.tagNames().isEmpty();
    return true;
}

// --- Commands ----------------------------------------------------------------------------------

void VKTSplitTagWindowController::addTags(QObject *)
{
    // Returning the call is a short way to beep and leave, as both return void.
    if (!m_originalTag || !isWindowLoaded())
        return splitWindowBeep();
    Platform::ManagedObjectContext *context = m_originalTag->managedObjectContext();
    auto *managed = dynamic_cast<VKTManagedObjectContext *>(context);
    // The sheet needs a VKTManagedObjectContext. A null context and one of another class both fail
    // the cast and end in a beep.
    if (!managed)
        return splitWindowBeep();
    // The earlier sheet controller goes at a later turn of the event loop, so a call still running
    // in it can finish first.
    if (m_createTagsWindowController)
        m_createTagsWindowController->deleteLater();
    m_createTagsWindowController = new VKTCreateTagsWindowController(this);
    // For a code named Mood the prefix is "Mood: ", taken from its name at this moment.
    m_createTagsWindowController->setPrefix(m_originalTag->name() + u": "_s);
    const QPointer<VKTSplitTagWindowController> self(this);
    m_createTagsWindowController->showSheetWithContext(
        std::static_pointer_cast<VKTManagedObjectContext>(managed->shared_from_this()), window(),
        VKTCreateTagsWindowController::ModeAddCoding,
        [self](const std::optional<QStringList> &names) {
            // An absent or empty result leaves the assignments untouched, and so does an answer
            // that arrives after this controller was destroyed.
            if (self && names && !names->isEmpty())
                self->addTagNames(*names);
        });
}

void VKTSplitTagWindowController::addTagNames(const QStringList &names)
{
    // Cleaning comes before the comparison with existing names and with the original's name, so
    // two inputs that clean to the same text count as one name.
    QStringList cleaned;
    for (const QString &name : names)
        if (const QString clean = cleanedName(name); !clean.isEmpty())
            cleaned.append(clean);
    const QString original = m_originalTag ? m_originalTag->name() : QString();
    // True means the list changed. Only then is the saved state out of date, while the view is
    // refreshed in either case.
    if (m_assignments.addTagNames(cleaned, original))
        markRestorableStateInvalid(this);
    updateView();
    if (m_tableArea)
        m_tableArea->makeActive();
}

void VKTSplitTagWindowController::toggleCopyComments(QObject *sender)
{
    // A clicked checkbox has already changed, so its state is taken as it is. Any other sender,
    // null included, flips the flag: with comments being copied, a call without a checkbox turns
    // copying off.
    auto *box = qobject_cast<QCheckBox *>(sender);
    setCopyComments(box ? box->isChecked() : !m_copyComments);
}

void VKTSplitTagWindowController::toggleMutuallyExclusive(QObject *sender)
{
    auto *box = qobject_cast<QCheckBox *>(sender);
    setMutuallyExclusive(box ? box->isChecked() : !m_mutuallyExclusive);
}

void VKTSplitTagWindowController::setCopyComments(bool copy)
{
    m_copyComments = copy;
    markRestorableStateInvalid(this);
    updateView();
}

// This flag acts through the table, which receives it in updateView(). performSplit() does not
// read it and works from the assignments as they stand.
void VKTSplitTagWindowController::setMutuallyExclusive(bool exclusive)
{
    m_mutuallyExclusive = exclusive;
    markRestorableStateInvalid(this);
    updateView();
}

void VKTSplitTagWindowController::cancelOperation(QObject *)
{
    close();
}

void VKTSplitTagWindowController::done(QObject *sender)
{
    // The button is disabled without names, but the command can also arrive by selector or after
    // the original was deleted, so the conditions are tested again.
    if (!m_originalTag || m_originalTag->isDeleted() || m_assignments.tagNames().isEmpty())
        return splitWindowBeep();
    // If one of five quotations is still ticked for the original code, the split runs at once and
    // keeps the code. With none left the user is asked first, which also happens for a code that
    // had no quotations to begin with.
    if (!m_assignments.originalQuotations().isEmpty())
        return performSplit(false, sender);

    // The sheet answers later, through the handler below, so the alert is kept in a member beyond
    // the end of this method.
    m_alert = std::make_unique<Platform::Alert>();
    m_alert->setAlertStyle(Platform::AlertStyle::Informational);
    m_alert->setMessageText(
        splitWindowText("done.noRemainingQuotationsAlert.messageText", "Delete original code?"));
    m_alert->setInformativeText(
        splitWindowText("done.noRemainingQuotationsAlert.informativeText",
                        "The original code is no longer assigned to any quotations."));
    m_alert->addButton(
        splitWindowText("done.noRemainingQuotationsAlert.deleteCodeButtonTitle", "Delete"));
    m_alert->addButton(
        splitWindowText("done.noRemainingQuotationsAlert.keepCodeButtonTitle", "Keep"));
    m_alert->addButton(sharedText("Cancel"));
    const QPointer<VKTSplitTagWindowController> self(this);
    // The sender can be destroyed while the alert is up; the guarded pointer then passes null on
    // to performSplit().
    const QPointer<QObject> from(sender);
    m_alert->beginSheetModalForWindow(window(), [self, from](Platform::ModalResponse response) {
        if (!self)
            return;
        // The alert is let go after its handler: the presenter may still read it.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->m_alert.reset();
            },
            Qt::QueuedConnection);
        // Buttons are numbered in the order they were added: Delete is the first, Keep the first
        // plus 1. Cancel, the first plus 2, matches neither test and leaves the window open with
        // its assignments. Reordering the addButton() calls would change what each answer does.
        if (response == Platform::ModalResponseFirstButton)
            self->performSplit(true, from);
        else if (response == Platform::ModalResponseFirstButton + 1)
            self->performSplit(false, from);
    });
}

void VKTSplitTagWindowController::performSplit(bool deleteOriginalTag, QObject *sender)
{
    // Checked again although done() did so, because the code may have been deleted while the alert
    // was showing.
    if (!m_originalTag || m_originalTag->isDeleted())
        return splitWindowBeep();
    Platform::ManagedObjectContext *context = m_originalTag->managedObjectContext();
    // The stored IDs become objects only now, as quotations can be deleted while the window is
    // open. An ID that finds no object, a deleted one or something that is no quotation resolves
    // to null.
    const QMap<QString, QList<VKTQuotation *>> argument = m_assignments.splitArgument<VKTQuotation>(
        m_originalTag->name(), [context](const Platform::ObjectID &id) -> VKTQuotation * {
            auto *quotation = context
                ? dynamic_cast<VKTQuotation *>(context->existingObjectWithID(id))
                : nullptr;
            return quotation && !quotation->isDeleted() ? quotation : nullptr;
        });
    const auto action = std::make_shared<VKTSplitTagAction>(
        m_originalTag, argument, deleteOriginalTag, false, m_copyComments);
    VKTPerformOptions options;
    // A sender that is not a Platform::Object, such as a plain QPushButton, is passed as null.
    options.sender = dynamic_cast<const Platform::Object *>(sender);
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action, options);
    // A null or uncompleted result keeps the window open, so the names and ticks remain for
    // another attempt.
    if (result && result->hasCompleted())
        close();
}

void VKTSplitTagWindowController::contextDidChange(const Platform::Notification &notification)
{
    if (!m_originalTag)
        return;
    const QList<Platform::ManagedObject *> deleted
        = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);
    // Two tests, because the original may be listed in this notification or already be marked as
    // deleted from before. Clearing the pointer is final: later notifications return at the top,
    // and adding names or finishing just beeps.
    if (deleted.contains(m_originalTag) || m_originalTag->isDeleted()) {
        if (isWindowLoaded())
            window()->hide();
        m_originalTag = nullptr;
        // The deleted code may go once the deletion is saved: nothing keeps pointing at it.
        if (m_tableArea)
            m_tableArea->forgetOriginalTag();
        return;
    }
    const QString original = m_originalTag->name();
    Platform::ManagedObjectContext *context = m_originalTag->managedObjectContext();
    bool changed = false;
    // Walks a copy of the list, since removeTagName() changes the original list during the loop.
    for (const QString &name : QStringList(m_assignments.tagNames())) {
        // Catches a rename: if Joy is among the new names and the original code is now called Joy,
        // that entry goes. An ordinary existing code of the same name is left in the list; only a
        // smart one is dropped by the lookup below.
        bool drop = name == original;
        if (!drop && context) {
            auto *same
                = dynamic_cast<VKTTag *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
                    *context, VKTTag::entityName(), u"name"_s, name));
            drop = same && same->isSmart();
        }
        if (drop && m_assignments.removeTagName(name))
            changed = true;
    }
    if (changed)
        markRestorableStateInvalid(this);
    // Runs even when no name was dropped, because a rename of the original has to reach the label.
    updateView();
}

// --- Table -------------------------------------------------------------------------------------

void VKTSplitTagWindowController::splitTagTableAreaDidSelectQuotation(VKTSplitTagTableArea *,
                                                                      VKTQuotation *quotation)
{
    if (m_previewArea)
        m_previewArea->setEntity(quotation);
}

void VKTSplitTagWindowController::splitTagTableAreaDidRemoveTagName(VKTSplitTagTableArea *,
                                                                    const QString &name)
{
    // A false result means the list did not change, so the saved state stays valid and just the
    // view is refreshed.
    if (m_assignments.removeTagName(name))
        markRestorableStateInvalid(this);
    updateView();
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTSplitTagWindowController::stateDataForRestoration() const
{
    // window() cannot be called on a const object, hence the cast; the window is only read. While
    // it is not loaded an empty rectangle is stored, and restoring ignores an empty frame.
    auto *self = const_cast<VKTSplitTagWindowController *>(this);
    Platform::Window *window = isWindowLoaded() ? self->window() : nullptr;
    QVariantMap state { { u"Frame"_s,
                          VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()) },
                        { u"MutuallyExclusive"_s, m_mutuallyExclusive },
                        { u"CopyComments"_s, m_copyComments } };
    if (m_areaHost)
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    // Leaving the key out matters on the way back: restoreStateWithData() touches the names only
    // when the key is present.
    if (!m_assignments.tagNames().isEmpty())
        state.insert(u"TagNames"_s, m_assignments.tagNames());
    return state;
}

void VKTSplitTagWindowController::restoreStateWithData(const QVariantMap &data)
{
    // Saved state is outside input: values of the wrong type count as absent.
    const QVariant frameValue = data.value(u"Frame"_s);
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    // Whole points: a size under one point rounds to an empty window.
    if (const QRect rect = frame.toRect(); !rect.isEmpty() && window())
        window()->setGeometry(rect);
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
    const QVariant names = data.value(u"TagNames"_s);
    // A value that is present but not a list still replaces the names, with an empty list, whereas
    // an absent key leaves them alone.
    if (names.isValid()) {
        QStringList restored;
        // Saving puts in a QStringList, but a generic variant list is accepted as well; toList()
        // reads both.
        if (names.typeId() == QMetaType::QVariantList || names.typeId() == QMetaType::QStringList) {
            for (const QVariant &name : names.toList()) {
                // Entries are judged one by one, so a bad one does not cost the rest. From Joy,
                // the number 7 and an empty string, Joy is kept if the rule leaves it unchanged,
                // and the number is logged and dropped without being converted to text.
                const QString clean = name.typeId() == QMetaType::QString
                    ? cleanedName(name.toString())
                    : QString();
                if (clean.isEmpty())
                    TAVREL_LOG(lcCodingToolsUI, Warning).noquote()
                        << u"Split window: dropping a saved code name that is no name"_s;
                else
                    restored.append(clean);
            }
        } else {
            TAVREL_LOG(lcCodingToolsUI, Warning).noquote()
                << u"Split window: the saved code names are not a list"_s;
        }
        m_assignments.restoreTagNames(restored, m_originalTag ? m_originalTag->name() : QString());
    }
    // The assignments are not saved: the original code holds all its quotations again.
    if (m_originalTag) {
        // Reads the quotations afresh instead of keeping the constructor's set, whether or not any
        // names were restored, so quotations coded in between are included.
        const QList<Platform::ObjectID> coded = codedQuotationIDs(m_originalTag);
        m_assignments.mutableOriginalQuotations()
            = QSet<Platform::ObjectID>(coded.cbegin(), coded.cend());
    }
    // A value that is not a bool leaves the member as it was, by default off for exclusive and on
    // for comments. The members are set directly, not through the setters, so restoring does not
    // mark the state as changed and the view is updated once at the end.
    for (const char *key : { "MutuallyExclusive", "CopyComments" }) {
        const QVariant value = data.value(QLatin1String(key));
        if (value.typeId() == QMetaType::Bool)
            (qstrcmp(key, "CopyComments") == 0 ? m_copyComments : m_mutuallyExclusive)
                = value.toBool();
    }
    updateView();
}

// The window's geometry is part of the saved state, so moving it, like resizing it below, makes
// that state out of date.
void VKTSplitTagWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid(this);
}

void VKTSplitTagWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid(this);
}
