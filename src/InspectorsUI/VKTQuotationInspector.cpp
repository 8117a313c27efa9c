/*
 * Shows the name of the inspected quotations and that of their document, and opens the first
 * selected quotation from the button in the document field. The two names take different ways: the
 * quotation's name is bound by bindNameField() with a rename action, while the document's name is
 * read in updateView(), which an observation of the same key path calls. viewDidLoad() sets up
 * both and viewWillUnload() takes both down.
 */
#include "InspectorsUI/VKTQuotationInspector.h"

#include "EditingActions/VKTChangeQuotationNameAction.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InterfaceUI/Controls/VKTButtonTextField.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

const void *const DocumentContext = &DocumentContext;
const QString OpenQuotationSelector = u"openQuotation:"_s;
// Used both to observe and to read the name, so what triggers a pass is also what the pass shows.
const QString DocumentNameKeyPath = u"selection.layer.document.name"_s;

} // namespace

const Platform::ObjectClass &VKTQuotationInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQuotationInspector>(u"VKTQuotationInspector"_s).build();
    return info;
}

VKTQuotationInspector::VKTQuotationInspector(VKTProjectController *projectController,
                                             QObject *parent)
    : VKTLinkedEntityInspector(projectController, parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTQuotationInspector"_s, &VKTQuotationInspector::buildView);
    // The document button reaches this handler by its selector: buildView() makes the pane the
    // target and sets the same string as the action.
    addActionHandler(OpenQuotationSelector, [this](QObject *sender) { openQuotation(sender); });
}

VKTQuotationInspector::~VKTQuotationInspector()
{
    // Needed here too, for a pane destroyed without its view being unloaded.
    WZObservations::removeAllObservationsForContext(this, DocumentContext);
}

QString VKTQuotationInspector::inspectorCategory() const
{
    return VKTInspectorCategoryQuotation;
}

QWidget *VKTQuotationInspector::buildView(QObject *owner)
{
    auto *pane = static_cast<VKTQuotationInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 100));
    pane->m_titleLabel = makeTitleLabel(tr("Quotation"), view);
    pane->m_nameTextField = makeNameField(view);
    pane->m_documentLabel = new QLabel(tr("Document:"), view);
    auto *document = new VKTButtonTextField(view);
    document->setButtonImage(templateImage(u"FollowLinkFreestandingTemplate"_s, 10));
    document->setTarget(pane);
    document->setAction(OpenQuotationSelector);
    pane->m_documentTextField = document;
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTQuotationInspector::viewDidLoad()
{
    VKTLinkedEntityInspector::viewDidLoad();
    bindNameField(m_nameTextField, u"selection.displayName"_s,
                  renameSelected<VKTQuotation, VKTChangeQuotationNameAction>(),
                  u"VKTQuotationInspector UVI"_s);
    QPointer<VKTQuotationInspector> weakSelf(this);
    // No options are asked for, as the block ignores the change record and updateView() reads the
    // value itself. No initial call is requested either, hence the explicit updateView() at the
    // end.
    WZObservations::addObservationWithObject(
        this, inspectedObjectsController(), DocumentNameKeyPath,
        Platform::KeyValueObservingOptions(),
        [weakSelf](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weakSelf)
                weakSelf->updateView();
        },
        DocumentContext);
    updateView();
}

void VKTQuotationInspector::viewWillUnload()
{
    VKTLinkedEntityInspector::viewWillUnload();
    unbindNameField();
    WZObservations::removeAllObservationsForContext(this, DocumentContext);
}

void VKTQuotationInspector::updateView()
{
    // At a width of 260, label and field both run from 4 to 253, which leaves 7 points at the
    // right edge.
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator, [this](double y, double width) {
        y += 8;
        if (m_documentLabel) {
            setFrameIfChanged(
                m_documentLabel,
                Platform::Rect(4, y, width - 11, m_documentLabel->sizeHint().height()));
            y += m_documentLabel->sizeHint().height() + 4;
        }
        if (m_documentTextField) {
            const QVariant name
                = inspectedObjectsController()->valueForKeyPath(DocumentNameKeyPath);
            // Markers stand for states such as several different names or no selection. They and
            // nil show as an empty field, not as text.
            const QVariant shown = Platform::isBindingMarker(name) || Platform::isNil(name)
                ? QVariant(QString())
                : QVariant(name.toString());
            if (m_documentTextField->objectValue() != shown)
                m_documentTextField->setObjectValue(shown);
            // The new width goes in first, with the old height, so that a size hint that depends
            // on the width is read for the right one; the second call then sets the height.
            setFrameIfChanged(
                m_documentTextField,
                Platform::Rect(4, y, width - 11, m_documentTextField->frame().size.height));
            const double height = m_documentTextField->sizeHint().height();
            setFrameIfChanged(m_documentTextField, Platform::Rect(4, y, width - 11, height));
            y += height + 8;
        }
        return y;
    });
}

void VKTQuotationInspector::openQuotation(QObject *)
{
    // With several quotations selected only the first is opened. An empty selection, or a first
    // object of another type, ends here without a beep.
    const Platform::ObjectList selected = inspectedObjectsController()->selectedObjects();
    auto *quotation = selected.isEmpty() ? nullptr : dynamic_cast<VKTQuotation *>(selected.first());
    if (!quotation)
        return;
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed
        = controller ? VKTWindowedProjectController::from(controller.get()) : nullptr;
    // A project without windows opens nothing.
    if (!windowed || !windowed->openQuotation(quotation, true))
        Platform::Application::shared().beep();
}
