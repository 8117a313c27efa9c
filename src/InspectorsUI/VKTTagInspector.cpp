/*
 * Builds and runs the pane for selected tags: a name field bound to the selection, and a colour
 * chooser. buildView creates the widgets, viewDidLoad binds them, viewDidInstall gives the chooser
 * its context, and the uninstall and unload hooks undo the work. A click on the chooser reaches
 * chooseColor, which opens a colour table with this pane as its delegate; the table answers
 * through didChooseColor, which turns the colour into one action.
 */
#include "InspectorsUI/VKTTagInspector.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTChangeEntityColorAction.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InterfaceUI/ColorChooser/VKTColorChooser.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "ProjectController/VKTProjectController.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Holds its own address, which makes it a distinct token. The colour observations are bound and
// removed by this same value.
const void *const ColorContext = &ColorContext;
// Shared by the handler registration and the chooser's action, which must match for a click to
// arrive.
const QString ChooseColorSelector = u"chooseColor:"_s;

// The result is borrowed: the local shared pointer ends with the call, so it does not keep the
// controller alive. Null when the pane has no controller.
VKTManagedObjectContext *mainContextOf(const VKTLinkedEntityInspector &pane)
{
    const std::shared_ptr<VKTProjectController> controller = pane.projectController();
    return controller ? controller->managedObjectContext().get() : nullptr;
}

} // namespace

const Platform::ObjectClass &VKTTagInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTagInspector>(u"VKTTagInspector"_s).build();
    return info;
}

VKTTagInspector::VKTTagInspector(VKTProjectController *projectController, QObject *parent)
    : VKTLinkedEntityInspector(projectController, parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTTagInspector"_s, &VKTTagInspector::buildView);
    addActionHandler(ChooseColorSelector, [this](QObject *sender) { chooseColor(sender); });
}

// Another owner may have become the table's delegate since this pane opened it, hence the
// comparison before clearing.
VKTTagInspector::~VKTTagInspector()
{
    // Only the table this pane opened: the shared one is not made again here.
    if (m_colorTable && m_colorTable->delegate() == this)
        m_colorTable->setDelegate(nullptr);
    // Repeats the removal in viewWillUnload, because the base destructor can no longer reach this
    // class's override.
    WZObservations::removeAllObservationsForContext(this, ColorContext);
}

QString VKTTagInspector::inspectorCategory() const
{
    return VKTInspectorCategoryTag;
}

QWidget *VKTTagInspector::buildView(QObject *owner)
{
    // The cast is unchecked, so the layout must only be built with a VKTTagInspector as owner.
    auto *pane = static_cast<VKTTagInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 100));
    pane->m_titleLabel = makeTitleLabel(tr("Code"), view);
    pane->m_nameTextField = makeNameField(view);
    auto *label = new QLabel(tr("Color:"), view);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pane->m_colorLabel = label;
    auto *chooser = new VKTColorChooser(view);
    // Matches what updateView computes for a width of 260: 260 - 116 = 144. Later passes keep only
    // the height of 18.
    chooser->setFrame(Platform::Rect(50, 0, 144, 18));
    chooser->setShowsLabel(true);
    chooser->setTarget(pane);
    chooser->setAction(ChooseColorSelector);
    pane->m_colorChooser = chooser;
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTTagInspector::viewDidLoad()
{
    VKTLinkedEntityInspector::viewDidLoad();
    bindNameField(
        m_nameTextField, u"selection.name"_s,
        [](const QList<Platform::Object *> &selected,
           const QString &name) -> std::shared_ptr<VKTAction> {
            // Only the first selected object is renamed; an empty selection or a first object that
            // is no tag yields no action.
            auto *tag = selected.isEmpty() ? nullptr : dynamic_cast<VKTTag *>(selected.first());
            if (!tag)
                return nullptr;
            return std::make_shared<VKTChangeTagNameAction>(tag, name);
        },
        u"VKTTagInspector UVI"_s);
    bindColorChooser(m_colorChooser, ColorContext);
    updateView();
}

void VKTTagInspector::viewDidInstall()
{
    VKTLinkedEntityInspector::viewDidInstall();
    // Without a main context (a controller gone or never opened) the chooser resolves no colour;
    // choosing one reports the missing context.
    VKTManagedObjectContext *context = mainContextOf(*this);
    if (m_colorChooser)
        m_colorChooser->setManagedObjectContext(context);
}

// A pending layout pass is dropped before the base class takes the pane down.
void VKTTagInspector::viewWillUninstall()
{
    cancelUpdateView();
    VKTLinkedEntityInspector::viewWillUninstall();
}

// Undoes both bindings made in viewDidLoad, the name field and the colour observations.
void VKTTagInspector::viewWillUnload()
{
    VKTLinkedEntityInspector::viewWillUnload();
    unbindNameField();
    WZObservations::removeAllObservationsForContext(this, ColorContext);
    cancelUpdateView();
}

void VKTTagInspector::updateView()
{
    // Places the colour row below the name and returns the y beneath it, with 8 points of padding
    // on either side. With y 40, width 260 and height 18, the row sits at 48, the chooser spans 50
    // to 194, and 74 is returned.
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator, [this](double y, double width) {
        y += 8;
        const double height = m_colorChooser ? m_colorChooser->frame().size.height : 0;
        // The chooser ends 66 points before the right edge.
        setFrameIfChanged(m_colorChooser, Platform::Rect(50, y, width - 116, height));
        if (m_colorLabel)
            setFrameIfChanged(m_colorLabel,
                              Platform::Rect(4, y, 42, m_colorLabel->sizeHint().height()));
        return y + height + 8;
    });
}

void VKTTagInspector::chooseColor(QObject *sender)
{
    // A sender of another type, or null, falls back to the pane's own chooser.
    auto *chooser = qobject_cast<VKTColorChooser *>(sender);
    if (VKTColorTableController *table = openColorTable(chooser ? chooser : m_colorChooser.data(),
                                                        mainContextOf(*this), true, this))
        m_colorTable = table;
}

void VKTTagInspector::didChooseColor(VKTColorTableController *, VKTColor *color)
{
    // The selection is read when the colour arrives, not when the table opened, so a selection
    // changed in between receives it.
    const Platform::ObjectList selected = inspectedObjectsController()->selectedObjects();
    QList<VKTEntity *> codes;
    for (Platform::Object *object : selected) {
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            codes.append(tag);
    }
    // Objects that are not tags were skipped above; if none remain, a beep replaces an empty
    // action.
    if (codes.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTChangeEntityColorAction>(codes, color));
}
