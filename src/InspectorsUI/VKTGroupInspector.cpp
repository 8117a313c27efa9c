/*
 * Shows a title, a name field and a separator for the selected groups and keeps them in step with
 * the selection. The constructor registers the layout, buildView() makes the widgets, and
 * viewDidLoad() binds the name and observes the selection. A change then runs updateView(), which
 * sets the title, settles whether the name can be edited and lays the pane out. viewWillUnload()
 * removes those ties again.
 */
#include "InspectorsUI/VKTGroupInspector.h"

#include "EditingActions/VKTChangeGroupNameAction.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/ObjectValue.h"

#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Holds its own address, a unique key that lets viewWillUnload() remove this observation without
// touching the name field's.
const void *const TitleContext = &TitleContext;

} // namespace

const Platform::ObjectClass &VKTGroupInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTGroupInspector>(u"VKTGroupInspector"_s).build();
    return info;
}

VKTGroupInspector::VKTGroupInspector(QObject *parent)
    : VKTInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTGroupInspector"_s, &VKTGroupInspector::buildView);
}

VKTGroupInspector::~VKTGroupInspector() = default;

QString VKTGroupInspector::inspectorCategory() const
{
    return VKTInspectorCategoryGroup;
}

// A plain function pointer is registered, so the pane arrives as owner; the cast is unchecked and
// needs a VKTGroupInspector.
QWidget *VKTGroupInspector::buildView(QObject *owner)
{
    auto *pane = static_cast<VKTGroupInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 60));
    pane->m_titleLabel = makeTitleLabel(tr("Groups"), view);
    pane->m_nameTextField = makeNameField(view);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTGroupInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    bindNameField(m_nameTextField, u"selection.name"_s,
                  renameSelected<VKTEntityGroup, VKTChangeGroupNameAction>(),
                  u"VKTGroupInspector UVI"_s);
    // The name's own observer isn't enough: a new selection can have the same name but another
    // count or kind.
    QPointer<VKTGroupInspector> weakSelf(this);
    WZObservations::addObservationWithObject(
        this, inspectedObjectsController(), u"selectedObjects"_s,
        Platform::KeyValueObservingOptions(),
        [weakSelf](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weakSelf)
                weakSelf->updateView();
        },
        TitleContext);
    updateView();
}

void VKTGroupInspector::viewWillUnload()
{
    VKTInspector::viewWillUnload();
    unbindNameField();
    WZObservations::removeAllObservationsForContext(this, TitleContext);
}

void VKTGroupInspector::updateView()
{
    if (!isViewLoaded())
        return;
    // The title is set before the layout, which takes its height from the label's size hint.
    if (auto *label = qobject_cast<QLabel *>(m_titleLabel.data())) {
        const QString title = inspectorTitle();
        if (label->text() != title)
            label->setText(title);
    }
    setNameEditableForOneObjectOnly(m_nameTextField);
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator);
}

VKTSelectedObject
VKTGroupInspector::inspectedObjectForProposedInspectedObject(const VKTSelectedObject &object) const
{
    return associationTargetOrObject(object);
}

QString VKTGroupInspector::inspectorTitle() const
{
    return titleForItemEntityType(
        inspectedObjectsController()->valueForKeyPath(u"selection.itemEntityType"_s));
}

QString VKTGroupInspector::titleForItemEntityType(const QVariant &itemEntityType)
{
    // Every binding marker gives the plural, not only the one for multiple values.
    if (Platform::isBindingMarker(itemEntityType))
        return tr("Groups");
    bool ok = false;
    // An invalid variant fails the conversion and reads "Group"; 7 gives "Memo Group", while 5
    // falls to the default.
    const qulonglong type = itemEntityType.toULongLong(&ok);
    if (!ok)
        return tr("Group");
    switch (type) {
    case 3:
        return tr("Document Group");
    case 4:
        return tr("User Group");
    case 7:
        return tr("Memo Group");
    case 8:
        return tr("Code Group");
    case 12:
        return tr("Network Group");
    default:
        return tr("Group");
    }
}
