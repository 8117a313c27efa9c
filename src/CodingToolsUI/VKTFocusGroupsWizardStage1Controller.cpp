/*
 * Keeps the chosen pattern, scope, document and group as values of the controller and makes the
 * widgets follow them. A click on a radio button reaches choosePattern() or chooseScope(), which
 * read the button's tag, store the value through the setter and let showChoices() set the buttons
 * again. The two pop-ups are bound to the keys "document" and "documentGroup" and take their
 * entries from two fetched lists. loadView() builds the widgets, then viewDidLoad() makes the
 * lists and binds the pop-ups to them, in that order. Later changes of the project arrive through
 * controllerDidChangeContent().
 */
#include "CodingToolsUI/VKTFocusGroupsWizardStage1Controller.h"

#include "CodingToolsUI/CodingToolsUILogging.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Bindings/VKTPopUpButtonBinding.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "ProjectControllerUI/VKTWizardWindow.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// A free function has no tr() of its own, so the translation context, the class name, is passed
// explicitly.
QString focusGroupsStage1Text(const char *english)
{
    return QCoreApplication::translate("VKTFocusGroupsWizardStage1Controller", english);
}

} // namespace

// The key names here must stay equal to the strings that the setters pass to changeValueForKey()
// and that configurePopUp() binds to. The description is built on the first call and kept in a
// function static.
const Platform::ObjectClass &VKTFocusGroupsWizardStage1Controller::staticObjectClass()
{
    using S = VKTFocusGroupsWizardStage1Controller;
    static const auto info
        = Platform::ObjectClass::Builder<S>(u"VKTFocusGroupsWizardStage1Controller"_s)
              .property(u"customPattern"_s, &S::customPattern, &S::setCustomPattern)
              .property(u"document"_s, &S::document, &S::setDocument)
              .property(u"documentGroup"_s, &S::documentGroup, &S::setDocumentGroup)
              .build();
    return info;
}

// The context is held weakly, so the stage does not keep it alive. Widgets and lists are left to
// loadView() and viewDidLoad().
VKTFocusGroupsWizardStage1Controller::VKTFocusGroupsWizardStage1Controller(
    std::shared_ptr<VKTManagedObjectContext> context, FilteredDocuments globalFilteredDocuments,
    QObject *parent)
    : VKTViewController(QString(), parent)
    , m_context(context)
    , m_globalFilteredDocuments(std::move(globalFilteredDocuments))
{ }

VKTFocusGroupsWizardStage1Controller::~VKTFocusGroupsWizardStage1Controller()
{
    // The bindings were configured with this controller as their object, so they are cancelled
    // while it still exists. The buttons are null when the view was never loaded or is already
    // gone.
    for (Platform::PopUpButton *button : { m_documentsButton.data(), m_documentGroupButton.data() })
        if (button)
            vkt_binding(button).cancel();
    // The delegate is cleared before the lists are destroyed with the other members, so that no
    // list calls back into a controller that is being torn down.
    for (VKTFetchedResultsController *controller :
         { m_documentsController.get(), m_documentGroupsController.get() })
        if (controller)
            controller->setDelegate(nullptr);
}

// Null while nothing is chosen. The reference is weak, so callers must check the result each time
// instead of relying on an earlier choice.
VKTDocument *VKTFocusGroupsWizardStage1Controller::document() const
{
    return m_document.get();
}

VKTEntityGroup *VKTFocusGroupsWizardStage1Controller::documentGroup() const
{
    return m_documentGroup.get();
}

// value() yields a null pointer while the list is still empty, that is before loadView(), where
// operator[] would assert. Position and tag of a button are the same number.
QRadioButton *VKTFocusGroupsWizardStage1Controller::patternOption1Button() const
{
    return m_patternButtons.value(0);
}

QRadioButton *VKTFocusGroupsWizardStage1Controller::patternOption2Button() const
{
    return m_patternButtons.value(1);
}

QRadioButton *VKTFocusGroupsWizardStage1Controller::patternCustomButton() const
{
    return m_patternButtons.value(2);
}

QLineEdit *VKTFocusGroupsWizardStage1Controller::patternCustomTextField() const
{
    return m_patternCustomTextField;
}

QRadioButton *VKTFocusGroupsWizardStage1Controller::scopeDocumentButton() const
{
    return m_scopeButtons.value(0);
}

QRadioButton *VKTFocusGroupsWizardStage1Controller::scopeDocumentGroupButton() const
{
    return m_scopeButtons.value(1);
}

Platform::PopUpButton *VKTFocusGroupsWizardStage1Controller::documentsButton() const
{
    return m_documentsButton;
}

Platform::PopUpButton *VKTFocusGroupsWizardStage1Controller::documentGroupButton() const
{
    return m_documentGroupButton;
}

QString VKTFocusGroupsWizardStage1Controller::title() const
{
    return focusGroupsStage1Text("Choose the documents and the speaker pattern");
}

QString VKTFocusGroupsWizardStage1Controller::shortTitle() const
{
    return focusGroupsStage1Text("Pattern");
}

void VKTFocusGroupsWizardStage1Controller::setPatternType(VKTFocusGroupsPatternType type)
{
    m_patternType = type;
    // Needed even when the type stays the same: without auto-exclusivity, a click on the button
    // that is already on turns it off, and this turns it on again.
    showChoices();
}

// Field and value update each other without looping. Typing calls this through textChanged, and
// the field already holds the new text, so it is not written. A call from code writes the field,
// whose textChanged calls this again, and that nested call finds value and field equal and does
// nothing.
void VKTFocusGroupsWizardStage1Controller::setCustomPattern(const QString &pattern)
{
    if (pattern != m_customPattern)
        changeValueForKey(u"customPattern"_s, [&] { m_customPattern = pattern; });
    // Writing an equal text would still move the cursor to the end and drop the field's undo
    // history while the user types.
    if (m_patternCustomTextField && m_patternCustomTextField->text() != m_customPattern)
        m_patternCustomTextField->setText(m_customPattern);
}

void VKTFocusGroupsWizardStage1Controller::setScopeType(VKTFocusGroupsScopeType type)
{
    m_scopeType = type;
    showChoices();
}

// Observers are notified only of a real change, and null clears the choice. The document is not
// compared with offeredDocuments(), and the wizard's buttons are left alone: the pop-up's update
// block refreshes those itself.
void VKTFocusGroupsWizardStage1Controller::setDocument(VKTDocument *document)
{
    if (document != m_document.get())
        changeValueForKey(u"document"_s, [&] { m_document = document; });
}

void VKTFocusGroupsWizardStage1Controller::setDocumentGroup(VKTEntityGroup *group)
{
    if (group != m_documentGroup.get())
        changeValueForKey(u"documentGroup"_s, [&] { m_documentGroup = group; });
}

// Keeps the order of the fetched list and takes out what the filter does not contain: fetched A,
// B, C with a filter of C and A gives A, C. The filter is asked anew on each call, so the result
// must not be kept across a filter change.
QList<VKTDocument *> VKTFocusGroupsWizardStage1Controller::offeredDocuments() const
{
    QList<VKTDocument *> documents;
    if (!m_documentsController)
        return documents;
    // No value means that no filter applies and every document passes, whereas an empty set lets
    // none through. The two must not be confused.
    const std::optional<QSet<VKTEntity *>> filtered
        = m_globalFilteredDocuments ? m_globalFilteredDocuments() : std::nullopt;
    for (Platform::ManagedObject *object : m_documentsController->fetchedObjects()) {
        auto *document = dynamic_cast<VKTDocument *>(object);
        if (document && !document->isDeleted() && (!filtered || filtered->contains(document)))
            documents.append(document);
    }
    return documents;
}

// Unlike the documents, the groups are not narrowed by the global filters. The result is empty
// until viewDidLoad() has made the list.
QList<VKTEntityGroup *> VKTFocusGroupsWizardStage1Controller::offeredDocumentGroups() const
{
    QList<VKTEntityGroup *> groups;
    if (!m_documentGroupsController)
        return groups;
    for (Platform::ManagedObject *object : m_documentGroupsController->fetchedObjects())
        if (auto *group = dynamic_cast<VKTEntityGroup *>(object); group && !group->isDeleted())
            groups.append(group);
    return groups;
}

void VKTFocusGroupsWizardStage1Controller::choosePattern(QObject *sender)
{
    if (!sender)
        return;
    // A sender without a tag reads as 0. A number above the custom type is not cast to the
    // enumeration but replaced by the colon pattern.
    const quint64 tag = sender->property("tag").toULongLong();
    setPatternType(tag <= VKTFocusGroupsPatternTypeCustom ? VKTFocusGroupsPatternType(tag)
                                                          : VKTFocusGroupsPatternTypeColon);
    // Comes after the setter, so that the window judges its buttons by the new choice.
    updateWizardButtons();
}

void VKTFocusGroupsWizardStage1Controller::chooseScope(QObject *sender)
{
    if (!sender)
        return;
    // Only the group's tag, 1, selects the group scope; any other number, or a missing tag, means
    // the single document.
    setScopeType(sender->property("tag").toULongLong() == VKTFocusGroupsScopeTypeDocumentGroup
                     ? VKTFocusGroupsScopeTypeDocumentGroup
                     : VKTFocusGroupsScopeTypeDocument);
    updateWizardButtons();
}

// Empty because textChanged has already stored each edit by the time editingFinished arrives.
void VKTFocusGroupsWizardStage1Controller::changeCustomPattern(QObject *) { }

// The window is looked up through the view on each call and not stored. Before the view is loaded,
// or while it sits in a window of another kind, there is nothing to update.
void VKTFocusGroupsWizardStage1Controller::updateWizardButtons()
{
    if (!isViewLoaded())
        return;
    if (auto *window = dynamic_cast<VKTWizardWindow *>(view()->platformWindow()))
        window->updateButtons();
}

// Sets each button by comparing its tag with the stored value: type 1 leaves the pattern buttons
// off, on, off. The custom field is only disabled for the fixed patterns and keeps its text, so
// switching back restores it.
void VKTFocusGroupsWizardStage1Controller::showChoices()
{
    for (QRadioButton *button : std::as_const(m_patternButtons))
        if (button)
            button->setChecked(button->property("tag").toULongLong() == m_patternType);
    for (QRadioButton *button : std::as_const(m_scopeButtons))
        if (button)
            button->setChecked(button->property("tag").toULongLong() == m_scopeType);
    if (m_patternCustomTextField)
        m_patternCustomTextField->setEnabled(patternCustomTextFieldEnabled());
}

void VKTFocusGroupsWizardStage1Controller::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 460, 300));
    auto *layout = new QGridLayout(root);
    // The row advances only after its last widget, so a radio button and its field or pop-up share
    // one. The rows are 0 for the pattern label, 1 and 2 for the fixed patterns, 3 for the custom
    // one with its field, 4 for the scope label, 5 and 6 for the scopes, and 7 takes the spare
    // height.
    int row = 0;
    layout->addWidget(new QLabel(focusGroupsStage1Text("Speaker pattern:"), root), row++, 0, 1, 2);
    const auto radio = [&](const QString &text, quint64 tag, bool pattern) {
        auto *button = new QRadioButton(text, root);
        // The buttons follow the controller's values, so none turns on by itself.
        button->setAutoExclusive(false);
        button->setProperty("tag", tag);
        QPointer<VKTFocusGroupsWizardStage1Controller> weak(this);
        // clicked, unlike toggled, is not emitted by setChecked(), so showChoices() can set the
        // buttons without ending up here again.
        connect(button, &QRadioButton::clicked, this, [weak, button, pattern] {
            if (!weak)
                return;
            if (pattern)
                weak->choosePattern(button);
            else
                weak->chooseScope(button);
        });
        return button;
    };
    // The tags must match both the list positions used by the accessors and the enumeration values
    // that showChoices() compares them with.
    m_patternButtons = { radio(focusGroupsStage1Text("Name followed by a colon (Name:)"), 0, true),
                         radio(focusGroupsStage1Text("At sign, name and colon (@Name:)"), 1, true),
                         radio(focusGroupsStage1Text("Custom pattern:"), 2, true) };
    layout->addWidget(m_patternButtons[0], row++, 0, 1, 2);
    layout->addWidget(m_patternButtons[1], row++, 0, 1, 2);
    layout->addWidget(m_patternButtons[2], row, 0);
    m_patternCustomTextField = new QLineEdit(root);
    m_patternCustomTextField->setObjectName(u"patternCustomTextField"_s);
    // Filled before textChanged is connected, so showing the stored pattern does not count as an
    // edit.
    m_patternCustomTextField->setText(m_customPattern);
    connect(m_patternCustomTextField, &QLineEdit::textChanged, this,
            [this](const QString &text) { setCustomPattern(text); });
    connect(m_patternCustomTextField, &QLineEdit::editingFinished, this,
            [this] { changeCustomPattern(m_patternCustomTextField); });
    layout->addWidget(m_patternCustomTextField, row++, 1);

    layout->addWidget(new QLabel(focusGroupsStage1Text("Search in:"), root), row++, 0, 1, 2);
    m_scopeButtons = { radio(focusGroupsStage1Text("Document:"), 0, false),
                       radio(focusGroupsStage1Text("Document group:"), 1, false) };
    m_documentsButton = new Platform::PopUpButton(root);
    m_documentsButton->setObjectName(u"documentsButton"_s);
    m_documentGroupButton = new Platform::PopUpButton(root);
    m_documentGroupButton->setObjectName(u"documentGroupButton"_s);
    layout->addWidget(m_scopeButtons[0], row, 0);
    layout->addWidget(m_documentsButton, row++, 1);
    layout->addWidget(m_scopeButtons[1], row, 0);
    layout->addWidget(m_documentGroupButton, row++, 1);
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(1, 1);
    setView(root);
}

void VKTFocusGroupsWizardStage1Controller::viewDidLoad()
{
    VKTViewController::viewDidLoad();
    showChoices();
    // The lists must exist before the pop-ups are configured, because the values blocks read them
    // through offeredDocuments() and offeredDocumentGroups().
    m_documentsController = makeListController(VKTDocument::entityName(), false);
    m_documentGroupsController = makeListController(VKTEntityGroup::entityName(), true);
    configurePopUp(m_documentsButton, false);
    configurePopUp(m_documentGroupButton, true);
    updateWizardButtons();
}

// Only the bindings end here. The chosen values and both lists stay in the controller, so a view
// that is loaded again shows the earlier choices, and viewDidLoad() then replaces the lists.
void VKTFocusGroupsWizardStage1Controller::viewWillUnload()
{
    for (Platform::PopUpButton *button : { m_documentsButton.data(), m_documentGroupButton.data() })
        if (button)
            vkt_binding(button).cancel();
    VKTViewController::viewWillUnload();
}

// Returns null when the context is gone, which the offered lists treat as having no entries.
std::unique_ptr<VKTFetchedResultsController>
VKTFocusGroupsWizardStage1Controller::makeListController(const QString &entityName, bool groups)
{
    const std::shared_ptr<VKTManagedObjectContext> context = m_context.lock();
    if (!context)
        return nullptr;
    // Groups are limited to those that hold documents, and documents to those rendered as text.
    const Platform::Predicate predicate = groups
        ? Platform::Predicate::equal(u"itemEntityType"_s,
                                     QVariant::fromValue<qulonglong>(VKTEntityTypeDocument))
        : Platform::Predicate::equal(u"rendererType"_s, VKTRendererTypeText);
    auto list = std::make_unique<VKTFetchedResultsController>(
        Platform::FetchRequest(entityName, predicate),
        std::static_pointer_cast<Platform::ManagedObjectContext>(context));
    list->setSortDescriptors(VKTEntityGroupings::defaultSortDescriptorsForResultType(
        groups ? VKTResultTypeWithItemEntityType(VKTEntityTypeDocument)
               : VKTResultTypeWithEntityType(VKTEntityTypeDocument)));
    list->setDelegate(this);
    Platform::Error error;
    // A failed fetch is logged and the list is returned all the same, so the stage still opens.
    if (!list->performFetchWithError(&error))
        TAVREL_LOG(lcCodingToolsUI, Warning).noquote()
            << u"Could not fetch the focus-group wizard's %1 list: %2"_s.arg(
                   entityName, error.debugDescription());
    return list;
}

void VKTFocusGroupsWizardStage1Controller::configurePopUp(Platform::PopUpButton *button,
                                                          bool groups)
{
    if (!button)
        return;
    VKTPopUpButtonBinding &binding = vkt_binding(button);
    // The key must be one that staticObjectClass() registers, since the pop-up's selection is tied
    // to that property of the controller.
    binding.configureWithObject(this, groups ? u"documentGroup"_s : u"document"_s, true);
    binding.setMultipleValuesPlaceholder(
        focusGroupsStage1Text(groups ? "Multiple document groups" : "Multiple documents"));
    const QString none
        = focusGroupsStage1Text(groups ? "Select Document Group" : "Select Document");
    binding.setNoSelectionPlaceholder(none);
    binding.setNotApplicablePlaceholder(none);
    QPointer<VKTFocusGroupsWizardStage1Controller> weak(this);
    // The blocks are stored in the binding, so they hold a weak pointer and give no values once
    // the controller is gone.
    binding.setValuesBlock([weak, groups] {
        QVariantList values;
        if (!weak)
            return values;
        if (groups) {
            for (VKTEntityGroup *group : weak->offeredDocumentGroups())
                values.append(Platform::objectVariant(group));
        } else {
            for (VKTDocument *document : weak->offeredDocuments())
                values.append(Platform::objectVariant(document));
        }
        return values;
    });
    binding.setValueNameBlock([](const QVariant &value) {
        auto *entity = Platform::objectCast<VKTEntity>(value);
        return entity ? entity->name() : QString();
    });
    // Stores the choice before the wizard's buttons are updated, because they may depend on it.
    // Returning false reports that there was no controller left to take the value.
    binding.setUpdateBlock([weak, groups](const QVariant &value, Platform::Error *) {
        if (!weak)
            return false;
        if (groups)
            weak->setDocumentGroup(Platform::objectCast<VKTEntityGroup>(value));
        else
            weak->setDocument(Platform::objectCast<VKTDocument>(value));
        weak->updateWizardButtons();
        return true;
    });
    // Comes last, when the placeholders and all three blocks are in place.
    binding.refresh();
}

// Refreshes only the pop-up whose list changed. The button is checked as well, because the lists
// outlive an unloaded view. The chosen document or group is not touched here.
void VKTFocusGroupsWizardStage1Controller::controllerDidChangeContent(
    VKTFetchedResultsController *controller)
{
    if (controller == m_documentsController.get() && m_documentsButton)
        vkt_binding(m_documentsButton).refresh();
    else if (controller == m_documentGroupsController.get() && m_documentGroupButton)
        vkt_binding(m_documentGroupButton).refresh();
}
