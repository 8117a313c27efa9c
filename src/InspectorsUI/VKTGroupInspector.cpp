#include "InspectorsUI/VKTGroupInspector.h"

#include "EditingActions/VKTChangeGroupNameAction.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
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
    bindNameField(
        m_nameTextField, u"selection.name"_s,
        [](const QList<Platform::Object *> &selected,
           const QString &name) -> std::shared_ptr<VKTAction> {
            QList<VKTEntityGroup *> entities;
            for (Platform::Object *object : selected) {
                if (auto *entity = dynamic_cast<VKTEntityGroup *>(object))
                    entities.append(entity);
            }
            if (entities.isEmpty())
                return nullptr;
            return std::make_shared<VKTChangeGroupNameAction>(entities, name);
        },
        u"VKTGroupInspector UVI"_s);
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
    if (auto *label = qobject_cast<QLabel *>(m_titleLabel.data())) {
        const QString title = inspectorTitle();
        if (label->text() != title)
            label->setText(title);
    }
    // Only one group is renamed at a time: a name several share is shown read-only.
    if (m_nameTextField) {
        const bool editable = inspectedObjectsController()->selectedObjects().size() <= 1;
        if (m_nameTextField->isEditable() != editable)
            m_nameTextField->setEditable(editable);
    }
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator);
}

VKTSelectedObject
VKTGroupInspector::inspectedObjectForProposedInspectedObject(const VKTSelectedObject &object) const
{
    if (auto *association = dynamic_cast<VKTEntityAssociation *>(object.object())) {
        if (auto *target = dynamic_cast<VKTEntity *>(association->target()))
            return VKTSelectedObject(static_cast<Platform::Object *>(target));
    }
    return object;
}

QString VKTGroupInspector::inspectorTitle() const
{
    return titleForItemEntityType(
        inspectedObjectsController()->valueForKeyPath(u"selection.itemEntityType"_s));
}

QString VKTGroupInspector::titleForItemEntityType(const QVariant &itemEntityType)
{
    if (Platform::isBindingMarker(itemEntityType))
        return tr("Groups");
    bool ok = false;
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
