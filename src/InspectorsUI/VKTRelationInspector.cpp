/*
 * Shows the values of the selected relations and turns an edit into an action on all of them.
 * viewDidLoad() binds the text fields and pop-ups to key paths and gives them update blocks; such
 * a block takes the selection, makes an action and runs performEdit(), which hands a failure back
 * to the control. Colour goes another way: the chooser's action opens a colour table with this
 * pane as its delegate, and didChooseColor() performs the change. updateView() reads none of the
 * relations' properties itself; it sets whether the name can be edited and places the controls.
 */
#include "InspectorsUI/VKTRelationInspector.h"

#include "Actions/VKTActionResult.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTChangeEntityColorAction.h"
#include "EditingActions/VKTChangeRelationNameAction.h"
#include "EditingActions/VKTChangeRelationShortNameAction.h"
#include "EditingActions/VKTChangeRelationSymbolicNameAction.h"
#include "EditingActions/VKTChangeRelationsAction.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InterfaceUI/Bindings/VKTPopUpButtonBinding.h"
#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"
#include "InterfaceUI/ColorChooser/VKTColorChooser.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Passed to bindColorChooser() and used again on unload and destruction to remove the observations
// made under it.
const void *const RelationColorContext = &RelationColorContext;
const QString RelationChooseColorSelector = u"chooseColor:"_s;

QWidget *relationRowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

Platform::TextField *relationValueField(QWidget *parent)
{
    auto *field = new Platform::TextField(parent);
    return field;
}

} // namespace

const Platform::ObjectClass &VKTRelationInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTRelationInspector>(u"VKTRelationInspector"_s).build();
    return info;
}

VKTRelationInspector::VKTRelationInspector(QObject *parent)
    : VKTInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTRelationInspector"_s, &VKTRelationInspector::buildView);
    addActionHandler(RelationChooseColorSelector, [this](QObject *sender) { chooseColor(sender); });
}

// The colour table can outlive the pane, so it must not keep a destroyed pane as its delegate. A
// table that has another delegate by now is left alone.
VKTRelationInspector::~VKTRelationInspector()
{
    // Only the table this pane opened.
    if (m_colorTable && m_colorTable->delegate() == this)
        m_colorTable->setDelegate(nullptr);
    WZObservations::removeAllObservationsForContext(this, RelationColorContext);
}

QString VKTRelationInspector::inspectorCategory() const
{
    return VKTInspectorCategoryRelation;
}

QWidget *VKTRelationInspector::buildView(QObject *owner)
{
    auto *pane = static_cast<VKTRelationInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 250));
    pane->m_titleLabel = makeTitleLabel(tr("Relation"), view);
    pane->m_nameTextField = makeNameField(view);
    pane->m_symbolLabel = relationRowLabel(tr("Symbol:"), view);
    pane->m_symbolTextField = relationValueField(view);
    pane->m_shortNameLabel = relationRowLabel(tr("Short Name:"), view);
    pane->m_shortNameTextField = relationValueField(view);
    pane->m_formalLabel = relationRowLabel(tr("Formal:"), view);
    pane->m_formalButton = new Platform::PopUpButton(view);
    pane->m_lineWidthLabel = relationRowLabel(tr("Line Width:"), view);
    pane->m_lineWidthTextField = relationValueField(view);
    pane->m_lineStyleLabel = relationRowLabel(tr("Line Style:"), view);
    pane->m_lineStyleButton = new Platform::PopUpButton(view);
    pane->m_directionLabel = relationRowLabel(tr("Direction:"), view);
    pane->m_directionButton = new Platform::PopUpButton(view);
    pane->m_colorLabel = relationRowLabel(tr("Color:"), view);
    auto *chooser = new VKTColorChooser(view);
    // The height of 18 matters beyond this line: updateView() reads it back from the frame and
    // replaces only the position and the width.
    chooser->setFrame(Platform::Rect(80, 0, 144, 18));
    chooser->setShowsLabel(true);
    // The pane is the target, and the selector is the one its constructor registered a handler
    // for, so a click ends in chooseColor().
    chooser->setTarget(pane);
    chooser->setAction(RelationChooseColorSelector);
    pane->m_colorChooser = chooser;
    pane->m_separator = new WZSeparator(view);
    return view;
}

// Accepts a whole number from 0 to MaximumLineWidth, with spaces around it allowed: " 0 " gives 0,
// while "-1", "2.5" and an empty text give no value.
std::optional<quint64> VKTRelationInspector::lineWidthForText(const QVariant &value)
{
    bool ok = false;
    const QString text = value.toString().trimmed();
    const qlonglong width = text.toLongLong(&ok);
    // The sign is tested before the cast, since a negative number turns into a huge one as
    // quint64. Digits beyond the range of qlonglong already fail through ok.
    if (!ok || width < 0 || quint64(width) > MaximumLineWidth)
        return std::nullopt;
    return quint64(width);
}

// Keeps the order of the selection and leaves out objects that are not relations. The list can be
// empty, which callers have to check before they make an action of it.
QList<VKTRelation *> VKTRelationInspector::selectedRelations() const
{
    QList<VKTRelation *> relations;
    for (Platform::Object *object : inspectedObjectsController()->selectedObjects()) {
        if (auto *relation = dynamic_cast<VKTRelation *>(object))
            relations.append(relation);
    }
    return relations;
}

// Returns false only if there is a result and it says the action has not completed; no result
// counts as success. The progress window, the HUD and the presentation of errors are turned off,
// because the error travels back through the update block to the control that was edited.
bool VKTRelationInspector::performEdit(const std::shared_ptr<VKTAction> &action,
                                       Platform::Error *error)
{
    VKTPerformOptions options;
    options.withProgressWindow = false;
    options.showHUD = false;
    options.presentError = false;
    options.sender = this;
    const VKTActionResultPtr result = VKTActions::performAction(this, action, options);
    if (result && result->hasNotCompleted()) {
        // A caller that wants only the outcome may pass null.
        if (error)
            *error = result->error();
        return false;
    }
    return true;
}

void VKTRelationInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    bindNameField(m_nameTextField, u"selection.name"_s,
                  renameSelected<VKTRelation, VKTChangeRelationNameAction>(),
                  u"VKTRelationshipInspector UVI"_s);
    Platform::ArrayController *controller = inspectedObjectsController();
    QPointer<VKTRelationInspector> weakSelf(this);
    using ActionMaker = std::function<std::shared_ptr<VKTAction>(
        const QList<VKTRelation *> &relations, const QVariant &value, Platform::Error *error)>;
    // The edit of one control: the action made of the selected relations (taken before the run,
    // which turns the run loop) and the value; none refuses the value with the maker's error.
    const auto editWith = [weakSelf](ActionMaker make) {
        // Both captures are by value, as the binding keeps this block after viewDidLoad() has
        // returned. The pane is held weakly, so the block does not read a pane that is gone.
        return [weakSelf, make](const QVariant &value, Platform::Error *error) {
            if (!weakSelf)
                return true;
            // An empty selection returns true like a pane that is gone: there is nothing to change
            // and no error to show.
            const QList<VKTRelation *> relations = weakSelf->selectedRelations();
            if (relations.isEmpty())
                return true;
            const std::shared_ptr<VKTAction> action = make(relations, value, error);
            // A maker that returns null has to fill in the error itself, as performEdit() is not
            // reached then.
            return action ? weakSelf->performEdit(action, error) : false;
        };
    };
    // Capturing by reference works because this helper is only called inside viewDidLoad(); the
    // block that outlives it comes from editWith, which captures by value.
    const auto bindField = [&](Platform::TextField *field, const QString &keyPath,
                               const QString &multiple, const QString &none, ActionMaker make) {
        if (!field)
            return;
        VKTTextFieldBinding &binding = vkt_binding(field);
        binding.configureWithObject(controller, keyPath, true);
        binding.setMultipleValuesPlaceholder(multiple);
        binding.setNoSelectionPlaceholder(none);
        binding.setNotApplicablePlaceholder(none);
        binding.setUpdateBlock(editWith(std::move(make)));
        // Comes after the placeholders are set, so that the first display can already use them.
        binding.updateView();
    };
    const auto bindPopUp
        = [&](Platform::PopUpButton *button, const QString &keyPath, const QString &multiple,
              const QString &none, const QStringList &titles, ActionMaker make) {
              if (!button)
                  return;
              VKTPopUpButtonBinding &binding = vkt_binding(button);
              binding.configureWithObject(controller, keyPath, true);
              binding.setMultipleValuesPlaceholder(multiple);
              binding.setNoSelectionPlaceholder(none);
              binding.setNotApplicablePlaceholder(none);
              QVariantList values;
              // A title's index is the value written to the relations: "Symmetric" is 0,
              // "Asymmetric" 1 and "Transitive" 2. The order of the titles therefore carries
              // meaning, and inserting one in the middle would give another name to values already
              // stored.
              for (qsizetype index = 0; index < titles.size(); ++index)
                  values.append(QVariant::fromValue<qulonglong>(quint64(index)));
              binding.setValues(values);
              binding.setValueNames(titles);
              binding.setUpdateBlock(editWith(std::move(make)));
              binding.updateView();
          };
    const QString noName = tr("No name");
    bindField(m_shortNameTextField, u"selection.shortName"_s, tr("Multiple names"), noName,
              [](const QList<VKTRelation *> &relations, const QVariant &value, Platform::Error *) {
                  return std::make_shared<VKTChangeRelationShortNameAction>(relations,
                                                                            value.toString());
              });
    bindField(m_symbolTextField, u"selection.symbolicName"_s, tr("Multiple symbols"),
              tr("No symbol"),
              [](const QList<VKTRelation *> &relations, const QVariant &value, Platform::Error *) {
                  return std::make_shared<VKTChangeRelationSymbolicNameAction>(relations,
                                                                               value.toString());
              });
    // This action takes a signed number, unlike those of line style and direction; the indexes 0
    // to 2 fit either type.
    bindPopUp(m_formalButton, u"selection.formalType"_s, tr("Multiple formal types"),
              tr("No formal type"), { tr("Symmetric"), tr("Asymmetric"), tr("Transitive") },
              [](const QList<VKTRelation *> &relations, const QVariant &value, Platform::Error *) {
                  return std::make_shared<VKTChangeRelationFormalTypeAction>(
                      relations, qint64(value.toULongLong()));
              });
    // The only maker here that can refuse a value, as the width is parsed from typed text; the
    // names are passed on as typed and the pop-ups offer fixed values. Its return type is spelled
    // out because the lambda returns both nullptr and a shared_ptr to a derived action, from which
    // no common type could be deduced.
    bindField(m_lineWidthTextField, u"selection.lineWidth"_s, tr("Multiple line widths"),
              tr("No line width"),
              [](const QList<VKTRelation *> &relations, const QVariant &value,
                 Platform::Error *error) -> std::shared_ptr<VKTAction> {
                  const std::optional<quint64> width = lineWidthForText(value);
                  if (!width) {
                      // A negative or huge width would reach the drawing of every edge.
                      if (error)
                          *error = Platform::Error::make(
                              Platform::CocoaErrorDomain, 2048,
                              tr("The line width must be a whole number from 0 to %1.")
                                  .arg(MaximumLineWidth));
                      return nullptr;
                  }
                  return std::make_shared<VKTChangeRelationLineWidthAction>(relations, *width);
              });
    bindPopUp(m_lineStyleButton, u"selection.lineStyle"_s, tr("Multiple line styles"),
              tr("No line stype"), { tr("Solid"), tr("Dashed") },
              [](const QList<VKTRelation *> &relations, const QVariant &value, Platform::Error *) {
                  return std::make_shared<VKTChangeRelationLineStyleAction>(relations,
                                                                            value.toULongLong());
              });
    // The translated titles never reach the action: choosing "Right → Left" passes 2, whatever the
    // language.
    bindPopUp(m_directionButton, u"selection.layoutDirection"_s, tr("Multiple layout directions"),
              tr("No layout direction"),
              { tr("None"), tr("Left → Right"), tr("Right → Left"), tr("Top → Bottom"),
                tr("Bottom → Top") },
              [](const QList<VKTRelation *> &relations, const QVariant &value, Platform::Error *) {
                  return std::make_shared<VKTChangeRelationLayoutDirectionAction>(
                      relations, value.toULongLong());
              });
    bindColorChooser(m_colorChooser, RelationColorContext);
    // The bindings have filled their controls by now; this pass gives them their places.
    updateView();
}

// Counterpart of viewDidLoad(). A text field or pop-up that gets a binding there also belongs in
// one of the two lists here, or its update block stays attached after the unload. Controls already
// destroyed read as null and are skipped.
void VKTRelationInspector::viewWillUnload()
{
    VKTInspector::viewWillUnload();
    unbindNameField();
    for (Platform::TextField *field :
         { m_shortNameTextField.data(), m_symbolTextField.data(), m_lineWidthTextField.data() }) {
        if (field)
            vkt_binding(field).cancel();
    }
    for (Platform::PopUpButton *button :
         { m_formalButton.data(), m_lineStyleButton.data(), m_directionButton.data() }) {
        if (button)
            vkt_binding(button).cancel();
    }
    WZObservations::removeAllObservationsForContext(this, RelationColorContext);
    cancelUpdateView();
}

void VKTRelationInspector::viewDidInstall()
{
    VKTInspector::viewDidInstall();
    const std::shared_ptr<VKTManagedObjectContext> context
        = VKTActions::projectManagedObjectContextForAction(this);
    // The chooser receives a bare pointer and no share in the ownership from here; without a
    // project context it is handed null.
    if (m_colorChooser)
        m_colorChooser->setManagedObjectContext(context.get());
}

void VKTRelationInspector::viewWillUninstall()
{
    // Cancelled before the base class goes on, so that no pass stays queued for a pane on its way
    // out.
    cancelUpdateView();
    VKTInspector::viewWillUninstall();
}

void VKTRelationInspector::updateView()
{
    if (!isViewLoaded())
        return;
    // Repeated on each pass, as the number of selected objects can change between passes.
    setNameEditableForOneObjectOnly(m_nameTextField);
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator, [this](double y, double width) {
        // 80 points on the left and 7 on the right: at a width of 260 the controls are 173 wide
        // and end at 253.
        const double fieldWidth = width - 87;
        const auto ownHeight
            = [](QWidget *widget) { return widget ? double(widget->sizeHint().height()) : 0.0; };
        // The label column runs from 4 to 76, which leaves 4 points before the controls at 80.
        const auto label = [&](QWidget *widget, double top) {
            setFrameIfChanged(widget, Platform::Rect(4, top, 72, ownHeight(widget)));
        };
        // Symbol 8 below the name, short name 4 below, then the pop-ups and the colour.
        double top = y + 8;
        // With y at 40, text fields 21 high and a chooser of 18, the tops are: symbol 48, short
        // name 73, formal type 98, line width 120, line style 145, direction 167 and colour 193.
        // The block then returns 219.
        setFrameIfChanged(m_symbolTextField,
                          Platform::Rect(80, top, fieldWidth, ownHeight(m_symbolTextField)));
        label(m_symbolLabel, top + 3);
        y = top + ownHeight(m_symbolTextField);
        top = y + 4;
        setFrameIfChanged(m_shortNameTextField,
                          Platform::Rect(80, top, fieldWidth, ownHeight(m_shortNameTextField)));
        label(m_shortNameLabel, top + 3);
        // From here y already includes the gap of 4, so the pop-up goes to y itself; after the
        // pop-up the gap is added in top instead.
        y = top + ownHeight(m_shortNameTextField) + 4;
        // Pop-ups get a fixed height and not their size hint. The 18 added to y below is the same
        // number, so the two must change together.
        setFrameIfChanged(m_formalButton, Platform::Rect(80, y, fieldWidth, 18));
        label(m_formalLabel, y + 3);
        y += 18;
        top = y + 4;
        setFrameIfChanged(m_lineWidthTextField,
                          Platform::Rect(80, top, fieldWidth, ownHeight(m_lineWidthTextField)));
        label(m_lineWidthLabel, top + 3);
        y = top + ownHeight(m_lineWidthTextField) + 4;
        setFrameIfChanged(m_lineStyleButton, Platform::Rect(80, y, fieldWidth, 18));
        label(m_lineStyleLabel, y + 3);
        y += 18 + 4;
        setFrameIfChanged(m_directionButton, Platform::Rect(80, y, fieldWidth, 18));
        label(m_directionLabel, y + 2);
        y += 18;
        top = y + 8;
        // Taken from the current frame, so the frame set next keeps the chooser's height and the
        // pass can be repeated without the height drifting.
        const double chooserHeight = m_colorChooser ? m_colorChooser->frame().size.height : 0;
        setFrameIfChanged(m_colorChooser, Platform::Rect(80, top, fieldWidth, chooserHeight));
        label(m_colorLabel, top);
        return top + chooserHeight + 8;
    });
}

// Falls back to the pane's own chooser if the sender is not a colour chooser. The table is
// remembered only if one was opened, so that the destructor can detach the pane from it; a null
// result leaves the earlier one in place.
void VKTRelationInspector::chooseColor(QObject *sender)
{
    auto *chooser = qobject_cast<VKTColorChooser *>(sender);
    const std::shared_ptr<VKTManagedObjectContext> context
        = VKTActions::projectManagedObjectContextForAction(this);
    // The relations' colours come without an entry for no colour.
    if (VKTColorTableController *table
        = openColorTable(chooser ? chooser : m_colorChooser.data(), context.get(), false, this))
        m_colorTable = table;
}

void VKTRelationInspector::didChooseColor(VKTColorTableController *, VKTColor *color)
{
    // Read when the colour is chosen, not when the table was opened: the colour goes to the
    // relations selected at that moment, and the selection may have become empty in between.
    const QList<VKTRelation *> relations = selectedRelations();
    if (relations.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    // No update block waits for an error here, so this does not go through performEdit(). The list
    // is rebuilt element by element because a QList of VKTRelation pointers does not convert to
    // one of VKTEntity pointers.
    VKTActions::performActionFromInterface(
        this,
        std::make_shared<VKTChangeEntityColorAction>(
            QList<VKTEntity *>(relations.begin(), relations.end()), color));
}
