/*
 * Gives inspector panes their common base: it holds the inspected objects, mirrors them into an
 * array controller, binds fields to that controller and stacks widgets from top to bottom.
 * setInspectedObjects() fills the controller, whose observers refresh bound fields or call
 * updateView(), the hook for subclasses. A name typed by the user goes the other way, through the
 * field's binding into an action. Layout passes end in finishLayout(), which resizes the root view
 * and posts a notification; m_updatingView and m_laidOutWidth keep that resize from starting
 * another pass.
 */
#include "InspectorsUI/VKTInspector.h"

#include "Actions/VKTAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"
#include "InterfaceUI/ColorChooser/VKTColorChooser.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FrameChangeNotifications.h"
#include "Platform/AppKit/Nib.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QDateTime>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QResizeEvent>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {
// Two separate keys, so that unbindTexts() and unbindNameField() each remove their own
// observations and leave the other's in place.
const void *const BoundTextsContext = &BoundTextsContext;
const void *const NameFieldContext = &NameFieldContext;
} // namespace

// The pane's root view: flipped, and it tells its pane when its width changed.
class VKTInspectorView final : public WZView
{
public:
    explicit VKTInspectorView(VKTInspector *owner)
        : m_owner(owner)
    {
        // The layout methods count y downwards from the top edge, which needs flipped coordinates.
        setFlipped(true);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        WZView::resizeEvent(event);
        // Height is left out on purpose: finishLayout() sets it as the result of a pass, so
        // reacting to it would feed the layout its own output.
        if (m_owner && event->size().width() != event->oldSize().width())
            m_owner->viewWidthDidChange();
    }

private:
    QPointer<VKTInspector> m_owner;
};

const Platform::ObjectClass &VKTInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTInspector>(u"VKTInspector"_s)
              .add(
                  u"inspectedObjects"_s,
                  [](const Platform::Object &object) -> QVariant {
                      QVariantList values;
                      for (const VKTSelectedObject &element :
                           static_cast<const VKTInspector &>(object).inspectedObjects())
                          values.append(element.value());
                      return values;
                  },
                  {}, false)
              .manual(u"inspectedObjects"_s)
              .build();
    return info;
}

VKTInspector::VKTInspector(const QString &nibName, QObject *parent)
    : VKTViewController(nibName, parent)
    , m_inspectedObjectsController(std::make_unique<Platform::ArrayController>())
{ }

VKTInspector::~VKTInspector()
{
    // Done in the destructor's body because the observations refer to the controller, a member
    // that is destroyed only after the body has run.
    cancelUpdateView();
    unbindTexts();
    WZObservations::removeAllObservationsForContext(this, NameFieldContext);
}

QString VKTInspector::inspectorCategory() const
{
    // Concrete panes override this; the empty category is returned only if execution continues
    // past the assertion.
    TAVREL_ASSERT(false, u"Abstract"_s);
    return {};
}

VKTSelectedObject
VKTInspector::inspectedObjectForProposedInspectedObject(const VKTSelectedObject &object) const
{
    return object;
}

void VKTInspector::setInspectedObjects(const VKTSelectionList &objects)
{
    // The key is declared manual in staticObjectClass(), so the change is announced by hand around
    // the assignment.
    willChangeValueForKey(u"inspectedObjects"_s);
    m_inspectedObjects = objects;
    didChangeValueForKey(u"inspectedObjects"_s);
    QList<Platform::ArrayController::Element> content;
    content.reserve(objects.size());
    // A shared object is preferred, so the content holds it by shared pointer; otherwise the plain
    // pointer goes in. Elements with neither are skipped: of three elements with one gone,
    // m_inspectedObjects keeps three and the controller gets two.
    for (const VKTSelectedObject &element : objects) {
        if (element.sharedObject())
            content.append(element.sharedObject());
        else if (Platform::Object *object = element.object())
            content.append(object);
    }
    // Comes after the change notice, so an observer of "inspectedObjects" still finds the previous
    // content in the controller.
    m_inspectedObjectsController->setContent(content);
}

// Leaves out elements whose object is null, so the result can be shorter than the inspected list
// and its indexes need not match.
QList<Platform::Object *> VKTInspector::liveInspectedObjects() const
{
    QList<Platform::Object *> objects;
    objects.reserve(m_inspectedObjects.size());
    for (const VKTSelectedObject &element : m_inspectedObjects) {
        if (Platform::Object *object = element.object())
            objects.append(object);
    }
    return objects;
}

void VKTInspector::updateView() { }

void VKTInspector::viewDidLoad()
{
    VKTViewController::viewDidLoad();
    // Covers root views that were not made by makePaneView(), as the layout counts from the top.
    if (auto *view = dynamic_cast<WZView *>(this->view()))
        view->setFlipped(true);
}

void VKTInspector::viewWidthDidChange()
{
    // A resize made by the running pass is ignored, as is a width that is already laid out. After
    // a pass at width 260, a change to 300 runs updateView(), while another report of 260 does
    // nothing.
    if (m_updatingView || !isViewLoaded())
        return;
    const double width = view()->bounds().size.width;
    if (width == m_laidOutWidth)
        return;
    updateView();
}

double VKTInspector::viewWidth()
{
    return view()->bounds().size.width;
}

// Returns the y at which the next widget starts. With width 260 and a hint height of 16 the label
// gets the frame (4, 8, 249, 16) and the result is 8 + 16 + 8 = 32; a hidden or absent title
// leaves just the top margin of 8.
double VKTInspector::layoutTitle(QWidget *titleLabel, double width) const
{
    if (!titleLabel)
        return 8;
    const double height = titleLabel->sizeHint().height();
    setFrameIfChanged(titleLabel, Platform::Rect(4, 8, width - 11, height));
    // isHidden() equals the show flag exactly when the two disagree, so visibility is touched only
    // when it has to change.
    if (titleLabel->isHidden() == m_showTitle)
        titleLabel->setHidden(!m_showTitle);
    return m_showTitle ? 8 + height + 8 : 8;
}

// The line takes one unit of height when shown; hidden or absent, it returns y unchanged and the
// pane ends there.
double VKTInspector::layoutSeparator(QWidget *separator, double y, double width) const
{
    if (!separator)
        return y;
    setFrameIfChanged(separator, Platform::Rect(0, y, width, 1));
    if (separator->isHidden() == m_showSeparator)
        separator->setHidden(!m_showSeparator);
    return m_showSeparator ? y + 1 : y;
}

void VKTInspector::finishLayout(double width, double height)
{
    // Recorded before the frame changes, because viewWidthDidChange() compares against it when the
    // resize arrives.
    m_laidOutWidth = width;
    Platform::View *view = this->view();
    const Platform::Size size(width, height);
    if (view->frame().size == size)
        return;
    ++m_frameSizeChanges;
    view->setFrameSize(size);
    // Posted after the new size is set, and not at all when the size stayed the same, so observers
    // can read the final frame. The pane's address identifies the sender.
    Platform::NotificationCenter::defaultCenter().post(VKTInspectorDidResize,
                                                       static_cast<const void *>(this));
}

void VKTInspector::setFrameIfChanged(QWidget *widget, const Platform::Rect &frame)
{
    if (!widget)
        return;
    if (auto *view = dynamic_cast<Platform::View *>(widget)) {
        if (view->frame() != frame)
            view->setFrame(frame);
        return;
    }
    // Ordinary widgets have integer geometry. Rounding before the comparison keeps a fractional
    // frame from looking different on every pass.
    const QRect geometry = frame.toQRectF().toRect();
    if (widget->geometry() != geometry)
        widget->setGeometry(geometry);
}

QWidget *VKTInspector::makeTitleLabel(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, VKTInterfaceColor::titleLabel());
    label->setPalette(palette);
    return label;
}

// The view comes back without a parent; it knows its pane only weakly, so a resize after the pane
// is gone does nothing.
Platform::View *VKTInspector::makePaneView(VKTInspector *owner)
{
    return new VKTInspectorView(owner);
}

// Panes call this from their constructors, so the same name arrives once per instance. The set
// lasts for the whole process and the first builder given for a name stays.
void VKTInspector::registerLayout(const QString &className, QWidget *(*build)(QObject *owner))
{
    static QSet<QString> registered;
    if (registered.contains(className))
        return;
    registered.insert(className);
    Platform::Nib::registerBuilder(className, build);
}

// One-way binding: the field shows the formatted value and nothing is written back. A null field
// is ignored.
void VKTInspector::bindText(QLineEdit *field, const QString &keyPath, TextFormatter format)
{
    if (!field)
        return;
    QPointer<QLineEdit> weakField(field);
    Platform::ArrayController *controller = m_inspectedObjectsController.get();
    const auto show = [weakField, controller, keyPath, format] {
        if (!weakField)
            return;
        const QVariant value = controller->valueForKeyPath(keyPath);
        const bool multiple = Platform::isBindingMarker(value)
            && Platform::bindingMarker(value) == Platform::BindingMarker::MultipleValues;
        // Markers never reach the formatter. Several differing values give empty text with the
        // "Multiple values" placeholder; other markers leave both empty.
        const QString text = Platform::isBindingMarker(value) ? QString() : format(value);
        const QString placeholder = multiple ? tr("Multiple values") : QString();
        if (weakField->placeholderText() != placeholder)
            weakField->setPlaceholderText(placeholder);
        // QLineEdit::setText() resets the cursor and the undo history, so equal text is not set
        // again.
        if (weakField->text() != text)
            weakField->setText(text);
    };
    WZObservations::addObservationWithObject(
        this, controller, keyPath, Platform::KeyValueObservingOptions(),
        [show](WZBlockObservation &, const Platform::KeyValueChangeRecord &) { show(); },
        BoundTextsContext);
    // The observation is registered without options, so the first value is shown by hand.
    show();
}

void VKTInspector::unbindTexts()
{
    WZObservations::removeAllObservationsForContext(this, BoundTextsContext);
}

// Null, unconvertible and invalid values all give an empty text; valid dates are shown in local
// time and the locale's short format.
QString VKTInspector::dateText(const QVariant &value)
{
    if (Platform::isNil(value) || !value.canConvert<QDateTime>())
        return {};
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return {};
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

QString VKTInspector::plainText(const QVariant &value)
{
    // A model object has no text of its own to show here, so it reads as empty, like null.
    if (Platform::isNil(value) || Platform::objectFromVariant(value))
        return {};
    return value.toString();
}

Platform::TextField *VKTInspector::makeNameField(QWidget *parent)
{
    auto *field = new Platform::TextField(parent);
    field->setFrame(false);
    return field;
}

// Ties the name both ways: the controller's value goes into the field, and an edit is turned into
// an action by the rename maker. Two observers keep the layout current, one on the value and one
// on the field's frame.
void VKTInspector::bindNameField(Platform::TextField *field, const QString &keyPath,
                                 RenameMaker rename, const QString &invocationName)
{
    if (!field)
        return;
    // Drops an earlier binding first, so that binding again after a reload doesn't leave two sets
    // of observers.
    unbindNameField();
    m_nameField = field;
    // Created once and reused by later calls, so the name given with the first call is the one
    // that stays.
    if (!m_updateViewInvocation) {
        QPointer<VKTInspector> weakSelf(this);
        m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
            [weakSelf] {
                // The pass comes due later, when the pane may be gone or its view unloaded.
                if (weakSelf && weakSelf->isViewLoaded())
                    weakSelf->updateView();
            },
            invocationName);
    }
    Platform::ArrayController *controller = m_inspectedObjectsController.get();
    VKTTextFieldBinding &binding = vkt_binding(field);
    binding.configureWithObject(controller, keyPath, true);
    binding.setMultipleValuesPlaceholder(
        VKTLocalization::VKTLocalizedString("VKTInspector.multipleNames", u"Multiple names"_s));
    binding.setNoSelectionPlaceholder(
        VKTLocalization::VKTLocalizedString("VKTInspector.noName", u"No name"_s));
    binding.setNotApplicablePlaceholder(
        VKTLocalization::VKTLocalizedString("VKTInspector.noName", u"No name"_s));
    QPointer<VKTInspector> weakSelf(this);
    binding.setUpdateBlock([weakSelf, controller, rename = std::move(rename)](
                               const QVariant &value, Platform::Error *error) {
        if (!weakSelf)
            return true;
        // The objects are taken before the run: it turns the run loop.
        const QList<Platform::Object *> selected = controller->selectedObjects();
        const std::shared_ptr<VKTAction> action
            = rename ? rename(selected, value.toString()) : nullptr;
        // No rename maker, or one that returns no action, means there is nothing to do; the edit
        // counts as accepted.
        if (!action)
            return true;
        VKTPerformOptions options;
        options.withProgressWindow = false;
        options.showHUD = false;
        // The action stays silent about a failure because its error is handed back through the
        // binding below.
        options.presentError = false;
        options.sender = weakSelf.data();
        const VKTActionResultPtr result
            = VKTActions::performAction(weakSelf.data(), action, options);
        // The pane may have gone while the action ran, so from here on only the result and the
        // error pointer are used.
        if (result && result->hasNotCompleted()) {
            if (error)
                *error = result->error();
            return false;
        }
        return true;
    });
    binding.updateView();
    WZObservations::addObservationWithObject(
        this, controller, keyPath, Platform::KeyValueObservingOptions(),
        [weakSelf](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weakSelf && weakSelf->isViewLoaded())
                weakSelf->updateView();
        },
        NameFieldContext);
    // Has to be on for the observation below to hear of the field's frame changes.
    Platform::setPostsFrameChangedNotifications(field, true);
    WZObservations::addObservationWithCenter(
        this, &Platform::NotificationCenter::defaultCenter(),
        Platform::ViewFrameDidChangeNotification, nullptr,
        [weakSelf, weakField = QPointer<Platform::TextField>(field)](
            WZNotificationObservation &, const Platform::Notification &notification) {
            // The observation takes notices from every sender, hence the test for this field.
            // Frames set by the pane's own layout pass are ignored, otherwise each pass would
            // schedule the next.
            if (!weakSelf || !weakField || notification.object != weakField.data()
                || weakSelf->isUpdatingView())
                return;
            weakSelf->m_updateViewInvocation->schedule();
        },
        NameFieldContext);
}

void VKTInspector::unbindNameField()
{
    // Observers go first, so nothing that happens to the field while its binding is cancelled can
    // schedule a pass; one already pending is cancelled last. Also works when no field is bound.
    WZObservations::removeAllObservationsForContext(this, NameFieldContext);
    if (m_nameField)
        vkt_binding(m_nameField).cancel();
    m_nameField = nullptr;
    cancelUpdateView();
}

double VKTInspector::layoutNameField(QWidget *field, double y, double width) const
{
    if (!field)
        return y;
    const double height = field->sizeHint().height();
    setFrameIfChanged(field, Platform::Rect(4, y, width - 11, height));
    return y + height;
}

void VKTInspector::cancelUpdateView()
{
    // Drops only the pending pass; the invocation itself is kept and can be scheduled again.
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
}

// Stacks title, name, optional rows and separator. With a title hint of 16 and a field hint of 21,
// the name starts at 32 and ends at 53; without rows the separator sits at 61 and the pane is 62
// high, or 61 with the separator hidden.
void VKTInspector::layoutNameForm(QWidget *titleLabel, QWidget *nameField, QWidget *separator,
                                  const RowsLayout &rows)
{
    if (!isViewLoaded())
        return;
    // The previous value is restored at the end, so a pass nested in another doesn't clear the
    // outer one's flag.
    const bool wasUpdating = m_updatingView;
    m_updatingView = true;
    const double width = viewWidth();
    double y = layoutNameField(nameField, layoutTitle(titleLabel, width), width);
    // A rows callback gets the y directly below the name field, without a gap, and returns the y
    // for the separator; the spacing is its own business.
    y = rows ? rows(y, width) : y + 8;
    y = layoutSeparator(separator, y, width);
    finishLayout(width, y);
    // Cleared only after finishLayout(), whose resize must still count as part of this pass.
    m_updatingView = wasUpdating;
}

QImage VKTInspector::templateImage(const QString &name, int size)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    // An icon that is not in the bundle gives a null image.
    if (path.isEmpty())
        return {};
    return QIcon(path).pixmap(size, size).toImage();
}

void VKTInspector::setNameEditableForOneObjectOnly(Platform::TextField *field) const
{
    if (!field)
        return;
    // An empty selection leaves the field editable as well; two or more objects make it read-only.
    const bool editable = m_inspectedObjectsController->selectedObjects().size() <= 1;
    if (field->isEditable() != editable)
        field->setEditable(editable);
}

// Follows one step, from an association to its target. A null object, an object of another class,
// or an association whose target is no VKTEntity comes back unchanged.
VKTSelectedObject VKTInspector::associationTargetOrObject(const VKTSelectedObject &object)
{
    if (auto *association = dynamic_cast<VKTEntityAssociation *>(object.object())) {
        if (auto *target = dynamic_cast<VKTEntity *>(association->target()))
            return VKTSelectedObject(static_cast<Platform::Object *>(target));
    }
    return object;
}

// The observation is filed under the caller's key, which unbindTexts() and unbindNameField() don't
// cover; the caller removes it with that key.
void VKTInspector::bindColorChooser(VKTColorChooser *chooser, const void *context)
{
    if (!chooser)
        return;
    chooser->setControlSize(Platform::ControlSize::Small);
    QPointer<VKTColorChooser> weakChooser(chooser);
    Platform::ArrayController *controller = m_inspectedObjectsController.get();
    const auto show = [weakChooser, controller] {
        // The value is passed on as it comes, so the chooser also receives binding markers.
        if (weakChooser)
            weakChooser->setObjectValue(controller->valueForKeyPath(u"selection.colorByUUID"_s));
    };
    WZObservations::addObservationWithObject(
        this, controller, u"selection.colorByUUID"_s, Platform::KeyValueObservingOptions(),
        [show](WZBlockObservation &, const Platform::KeyValueChangeRecord &) { show(); }, context);
    show();
}

// Returns null when there is no chooser, when the window's editing can't be ended or when the
// context is missing; the last two beep.
VKTColorTableController *VKTInspector::openColorTable(VKTColorChooser *chooser,
                                                      VKTManagedObjectContext *context,
                                                      bool allowNoColor,
                                                      VKTColorTableControllerDelegate *delegate)
{
    if (!chooser)
        return nullptr;
    // Ends the window's editing: a pending name is committed (or refused) first.
    if (auto *window = qobject_cast<Platform::Window *>(chooser->window())) {
        if (!window->makeFirstResponder(nullptr)) {
            Platform::Application::shared().beep();
            return nullptr;
        }
    }
    TAVREL_SOFT_ASSERT_MSG(context != nullptr, u"Missing managed object context"_s, {
        Platform::Application::shared().beep();
        return nullptr;
    });
    // The chooser's cell holds a reference, which is looked up in the context to get the color to
    // edit.
    VKTColor *current
        = VKTColorChooserCell::colorForReference(chooser->cell().objectValue(), context);
    const Platform::Rect frame = chooser->cell().popoverRectForBounds(chooser->bounds());
    // One controller serves all callers, so context, no-color choice and delegate are set anew
    // before each opening; otherwise the previous caller's would still apply. The returned pointer
    // is to this shared object and is not the caller's to delete.
    VKTColorTableController &table = VKTColorTableController::sharedColorTableController();
    table.setManagedObjectContext(context);
    table.setAllowNoColor(allowNoColor);
    table.setDelegate(delegate);
    table.editColor(current, chooser, frame);
    return &table;
}
