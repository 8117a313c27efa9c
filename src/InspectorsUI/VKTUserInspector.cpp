/*
 * Runs a pane with a title, a name field and a separator for the selected users. The constructor
 * registers buildView, viewDidLoad binds the name field and lays the form out, and viewWillUnload
 * releases the binding.
 */
#include "InspectorsUI/VKTUserInspector.h"

#include "EditingActions/VKTChangeUserNameAction.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTUserInspector::staticObjectClass()
{
    // Built on the first call; later calls return the same object.
    static const auto info
        = Platform::ObjectClass::Builder<VKTUserInspector>(u"VKTUserInspector"_s).build();
    return info;
}

VKTUserInspector::VKTUserInspector(QObject *parent)
    : VKTInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTUserInspector"_s, &VKTUserInspector::buildView);
}

VKTUserInspector::~VKTUserInspector() = default;

QString VKTUserInspector::inspectorCategory() const
{
    return VKTInspectorCategoryUser;
}

QWidget *VKTUserInspector::buildView(QObject *owner)
{
    // Unchecked cast: the owner must be a VKTUserInspector.
    auto *pane = static_cast<VKTUserInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 60));
    pane->m_titleLabel = makeTitleLabel(tr("User"), view);
    pane->m_nameTextField = makeNameField(view);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTUserInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    // The rename action comes from the shared renameSelected helper, instantiated for users, so no
    // factory is written here.
    bindNameField(m_nameTextField, u"selection.name"_s,
                  renameSelected<VKTUser, VKTChangeUserNameAction>(), u"VKTUserInspector UVI"_s);
    updateView();
}

void VKTUserInspector::viewWillUnload()
{
    VKTInspector::viewWillUnload();
    unbindNameField();
}

void VKTUserInspector::updateView()
{
    // No row callback is passed, as the form has nothing beyond the name.
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator);
}
