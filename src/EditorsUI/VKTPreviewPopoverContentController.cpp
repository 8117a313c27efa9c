/*
 * Assembles a titled preview of one entity and forwards its button to VKTCommentPopover. The
 * factory wraps a new preview in a popover controller and makes it that controller's child, so
 * both go together; loadView() creates the label and button that the accessors answer with. The
 * entity is held as a plain pointer and must outlive its use here, while the project controller is
 * held weakly and may go first.
 */
#include "EditorsUI/VKTPreviewPopoverContentController.h"

#include "EditorsUI/VKTCommentPopover.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPopoverController.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTPreviewPopoverContentController::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTPreviewPopoverContentController>(
                                 u"VKTPreviewPopoverContentController"_s)
                                 .build();
    return info;
}

std::unique_ptr<VKTPopoverController>
VKTPreviewPopoverContentController::createPopoverControllerForEntity(
    VKTEntity *entity, VKTProjectController *projectController)
{
    TAVREL_ASSERT(entity, u"entity != nil"_s);
    auto *preview = new VKTPreviewPopoverContentController(entity, projectController);
    std::unique_ptr<VKTPopoverController> controller = VKTPopoverController::make(preview);
    // The popover controller owns its content.
    preview->setParent(controller.get());
    return controller;
}

VKTPreviewPopoverContentController::VKTPreviewPopoverContentController(
    VKTEntity *entity, VKTProjectController *projectController, QObject *parent)
    : VKTViewController(QString(), parent)
    , m_entity(entity)
{
    TAVREL_ASSERT(entity, u"entity != nil"_s);
    // A null project controller leaves the weak pointer empty; weak_from_this() does the same for
    // a controller that no shared_ptr owns.
    if (projectController)
        m_projectController = projectController->weak_from_this();
}

VKTPreviewPopoverContentController::~VKTPreviewPopoverContentController() = default;

// Null until loadView() has run, and null again once the label is destroyed, because the member is
// a QPointer.
QLabel *VKTPreviewPopoverContentController::titleLabel() const
{
    return m_titleLabel;
}

QPushButton *VKTPreviewPopoverContentController::openButton() const
{
    return m_openButton;
}

void VKTPreviewPopoverContentController::loadView()
{
    auto *view = new WZView(Platform::Rect(0, 0, 320, 60));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    // The width passed for the title is 304: the view's 320 less the margins of 8 on the left and
    // 8 on the right. The three numbers have to change together.
    m_titleLabel = VKTCommentPopover::titleLabelForEntity(m_entity, 304, view);
    layout->addWidget(m_titleLabel);
    auto *button = new QPushButton(QCoreApplication::translate("VKTCommentPopover", "Open"), view);
    connect(button, &QPushButton::clicked, this, [this] { openButtonAction(); });
    m_openButton = button;
    layout->addWidget(button, 0, Qt::AlignRight);
    setView(view);
}

void VKTPreviewPopoverContentController::openButtonAction()
{
    VKTCommentPopover::openEntity(view(), m_entity, m_projectController);
}
