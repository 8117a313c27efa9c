/*
 * Provides two panes, one that shows and renames networks and one with four labelled fields for a
 * node. Both register a static buildView() in the constructor, which creates the widgets and
 * stores them in the pane, and both lay them out in updateView() once the view is loaded. The
 * network pane also binds its name field on load and unbinds it on unload. The node pane binds
 * nothing, so its fields stay plain widgets.
 */
#include "InspectorsUI/VKTNetworkInspector.h"

#include "EditingActions/VKTChangeNetworkNameAction.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QLabel>

using namespace Qt::StringLiterals;

// --- network -----------------------------------------------------------------------------------

const Platform::ObjectClass &VKTNetworkInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTNetworkInspector>(u"VKTNetworkInspector"_s).build();
    return info;
}

VKTNetworkInspector::VKTNetworkInspector(QObject *parent)
    : VKTInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTNetworkInspector"_s, &VKTNetworkInspector::buildView);
}

VKTNetworkInspector::~VKTNetworkInspector() = default;

QString VKTNetworkInspector::inspectorCategory() const
{
    return VKTInspectorCategoryNetwork;
}

VKTSelectedObject VKTNetworkInspector::inspectedObjectForProposedInspectedObject(
    const VKTSelectedObject &object) const
{
    // Lets a selected association be inspected as the network it points to; other objects pass
    // through as they are.
    return associationTargetOrObject(object);
}

QWidget *VKTNetworkInspector::buildView(QObject *owner)
{
    // Unchecked cast: the owner handed to this layout must be a VKTNetworkInspector.
    auto *pane = static_cast<VKTNetworkInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 60));
    pane->m_titleLabel = makeTitleLabel(tr("Network"), view);
    pane->m_nameTextField = makeNameField(view);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTNetworkInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    // The key path supplies the shown name; an edit goes out through VKTChangeNetworkNameAction.
    bindNameField(m_nameTextField, u"selection.name"_s,
                  renameSelected<VKTNetwork, VKTChangeNetworkNameAction>(),
                  u"VKTNetworkInspector UVI"_s);
    updateView();
}

void VKTNetworkInspector::viewWillUnload()
{
    VKTInspector::viewWillUnload();
    unbindNameField();
}

void VKTNetworkInspector::updateView()
{
    // Before loading, the widget pointers are still null, so there is nothing to lay out.
    if (!isViewLoaded())
        return;
    // Set again on each update, because the number of inspected objects can change while the view
    // stays loaded.
    setNameEditableForOneObjectOnly(m_nameTextField);
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator);
}

// --- node --------------------------------------------------------------------------------------

const Platform::ObjectClass &VKTNodeInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTNodeInspector>(u"VKTNodeInspector"_s).build();
    return info;
}

VKTNodeInspector::VKTNodeInspector(QObject *parent)
    : VKTInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTNodeInspector"_s, &VKTNodeInspector::buildView);
}

VKTNodeInspector::~VKTNodeInspector() = default;

QString VKTNodeInspector::inspectorCategory() const
{
    return VKTInspectorCategoryNode;
}

// Keeps the length and order of m_rowLabels; a label that was destroyed appears as null, so
// callers need to test the entries.
QList<QWidget *> VKTNodeInspector::rowLabels() const
{
    QList<QWidget *> labels;
    for (const QPointer<QWidget> &label : m_rowLabels)
        labels.append(label.data());
    return labels;
}

QList<Platform::TextField *> VKTNodeInspector::textFields() const
{
    QList<Platform::TextField *> fields;
    for (const QPointer<Platform::TextField> &field : m_textFields)
        fields.append(field.data());
    return fields;
}

QWidget *VKTNodeInspector::buildView(QObject *owner)
{
    auto *pane = static_cast<VKTNodeInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 140));
    pane->m_titleLabel = makeTitleLabel(tr("Node"), view);
    // This order fixes the meaning of each index, for example 2 for the width, in both rowLabels()
    // and textFields().
    for (const QString &text : { tr("X:"), tr("Y:"), tr("Width:"), tr("Height:") }) {
        auto *label = new QLabel(text, view);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Label and field are appended in the same pass. updateView() reads both lists with one
        // index, so they must stay equally long.
        pane->m_rowLabels.append(label);
        pane->m_textFields.append(new Platform::TextField(view));
    }
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTNodeInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    updateView();
}

void VKTNodeInspector::updateView()
{
    if (!isViewLoaded())
        return;
    // Marks the pass as running until the matching call at the end; a return added in between
    // would leave the mark set.
    setUpdatingView(true);
    const double width = viewWidth();
    double y = layoutTitle(m_titleLabel, width);
    for (qsizetype index = 0; index < m_textFields.size(); ++index) {
        QWidget *field = m_textFields.at(index);
        QWidget *label = m_rowLabels.at(index);
        // A destroyed field counts as height 0, so its row shrinks to the gap of 8.
        const double height = field ? field->sizeHint().height() : 0;
        // At a width of 260 the field starts at 109 and is 144 wide, ending at 253, 7 short of the
        // edge. The label covers 4 to 105, which leaves 4 between the two.
        setFrameIfChanged(field, Platform::Rect(109, y, width - 116, height));
        if (label)
            setFrameIfChanged(label, Platform::Rect(4, y, 101, label->sizeHint().height()));
        // With a field 22 high, the next row starts 30 further down.
        y += height + 8;
    }
    y = layoutSeparator(m_separator, y, width);
    finishLayout(width, y);
    setUpdatingView(false);
}
