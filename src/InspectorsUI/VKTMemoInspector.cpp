/*
 * Shows the name of the inspected memos in an editable field under a title. The constructor
 * registers buildView(), which creates the widgets; viewDidLoad() then binds the field to the
 * selection's name with a rename action, and updateView() places the widgets.
 */
#include "InspectorsUI/VKTMemoInspector.h"

#include "EditingActions/VKTChangeMemoNameAction.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMemoInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMemoInspector>(u"VKTMemoInspector"_s).build();
    return info;
}

VKTMemoInspector::VKTMemoInspector(QObject *parent)
    : VKTLinkedEntityInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    // buildView() is static and gets its pane as an argument, so it can be registered as a plain
    // function.
    registerLayout(u"VKTMemoInspector"_s, &VKTMemoInspector::buildView);
}

VKTMemoInspector::~VKTMemoInspector() = default;

QString VKTMemoInspector::inspectorCategory() const
{
    return VKTInspectorCategoryMemo;
}

QWidget *VKTMemoInspector::buildView(QObject *owner)
{
    // The cast is unchecked: this layout must be built with a VKTMemoInspector as owner.
    auto *pane = static_cast<VKTMemoInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 60));
    pane->m_titleLabel = makeTitleLabel(tr("Memo"), view);
    pane->m_nameTextField = makeNameField(view);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTMemoInspector::viewDidLoad()
{
    VKTLinkedEntityInspector::viewDidLoad();
    // Reading goes through the key path, writing through the action, so a typed name changes the
    // memo by way of VKTChangeMemoNameAction.
    bindNameField(m_nameTextField, u"selection.name"_s,
                  renameSelected<VKTMemo, VKTChangeMemoNameAction>(), u"VKTMemoInspector UVI"_s);
    updateView();
}

void VKTMemoInspector::viewWillUnload()
{
    // Undoes the binding made in viewDidLoad(); the two have to stay paired.
    VKTLinkedEntityInspector::viewWillUnload();
    unbindNameField();
}

void VKTMemoInspector::updateView()
{
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator);
}
