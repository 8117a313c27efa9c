/*
 * Builds the popover's view around an unparented comment editor area and ties their lifetimes
 * together. The factory hands the popover to its controller. loadView() stacks title, editor and
 * button, and viewDidInstall() then moves the focus into the text after a short delay. The project
 * controller is held weakly throughout, so each use has to cope with it being gone. The static
 * helpers for the title and for opening an entity need no popover instance.
 */
#include "EditorsUI/VKTCommentPopover.h"

#include "Areas/VKTAreaContainerView.h"
#include "EditorsUI/VKTCommentEditorArea.h"
#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr double CommentPopoverFocusDelay = 0.1;

} // namespace

const Platform::ObjectClass &VKTCommentPopover::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTCommentPopover>(u"VKTCommentPopover"_s).build();
    return info;
}

// The popover is created without a parent, and setParent() then ties it to the controller. The
// caller owns both through the returned pointer: dropping it deletes the popover as a child
// object.
std::unique_ptr<VKTPopoverController>
VKTCommentPopover::createPopoverControllerForEntity(VKTEntity *entity,
                                                    VKTProjectController *projectController)
{
    TAVREL_ASSERT(entity, u"entity != nil"_s);
    auto *popover = new VKTCommentPopover(entity, projectController);
    std::unique_ptr<VKTPopoverController> controller = VKTPopoverController::make(popover);
    // The popover controller owns its content.
    popover->setParent(controller.get());
    return controller;
}

VKTCommentPopover::VKTCommentPopover(VKTEntity *entity, VKTProjectController *projectController,
                                     QObject *parent)
    : VKTViewController(QString(), parent)
    , m_entity(entity)
{
    TAVREL_ASSERT(entity, u"entity != nil"_s);
    // A null controller leaves the weak pointer empty. The popover still shows the comment, but
    // openEntity() then does no more than close the window.
    if (projectController)
        m_projectController = projectController->weak_from_this();
}

// loadView() creates the area without a parent, so it has to be deleted here. isViewLoaded() is
// asked first so that a view is not created just to be detached. If the area is already gone, the
// QPointer is null and the delete does nothing.
VKTCommentPopover::~VKTCommentPopover()
{
    // The comment editor's view leaves the popover with it.
    if (m_commentEditorArea && m_commentEditorArea->isViewLoaded())
        m_commentEditorArea->view()->setParent(nullptr);
    delete m_commentEditorArea.data();
}

VKTCommentEditorArea *VKTCommentPopover::commentEditorArea() const
{
    return m_commentEditorArea;
}

QLabel *VKTCommentPopover::titleLabel() const
{
    return m_titleLabel;
}

QPushButton *VKTCommentPopover::openButton() const
{
    return m_openButton;
}

QString VKTCommentPopover::openButtonTitleForEntityType(int type)
{
    switch (type) {
    case VKTEntityTypeDocument:
    case VKTEntityTypeMemo:
    case VKTEntityTypeNetwork:
        return QCoreApplication::translate("VKTCommentPopover", "Open");
    case VKTEntityTypeUser:
    case VKTEntityTypeLink:
    case VKTEntityTypeRelation:
    case VKTEntityTypeGroup:
        return QCoreApplication::translate("VKTCommentPopover", "Open in Manager");
    case VKTEntityTypeQuotation:
        return QCoreApplication::translate("VKTCommentPopover", "Go to Quotation");
    case VKTEntityTypeTag:
        return QCoreApplication::translate("VKTCommentPopover_", "Show Quotations");
    default:
        return {};
    }
}

void VKTCommentPopover::loadView()
{
    auto *view = new WZView(Platform::Rect(0, 0, 320, 200));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);

    // 304 is the view's width of 320 less the layout margins of 8 on the left and right.
    m_titleLabel = titleLabelForEntity(m_entity, 304, view);
    layout->addWidget(m_titleLabel);

    auto *comments = new VKTAreaContainerView(Platform::Rect(0, 0, 304, 140), view);
    m_commentsView = comments;
    layout->addWidget(comments, 1);
    auto *area = new VKTCommentEditorArea();
    // Set before the entity, so that the area already knows its controller when the entity
    // arrives.
    area->setProjectController(m_projectController.lock().get());
    area->setEntity(m_entity);
    m_commentEditorArea = area;
    comments->setArea(area);

    auto *button = new QPushButton(view);
    const QString buttonTitle = openButtonTitleForEntityType(int(m_entity->entityType()));
    button->setText(buttonTitle);
    // A kind without a title, such as one that reaches the default case, gives an empty string and
    // so no visible button.
    button->setHidden(buttonTitle.isEmpty());
    // The keyboard stays with the comment: the button is for the mouse.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this] { openButtonAction(); });
    m_openButton = button;
    layout->addWidget(button, 0, Qt::AlignRight);
    setView(view);
}

void VKTCommentPopover::viewDidInstall()
{
    VKTViewController::viewDidInstall();
    // The popover can be closed before the delay is over, so the block holds a QPointer to the
    // area and not the popover itself.
    const QPointer<VKTCommentEditorArea> area = m_commentEditorArea;
    WZBlocks::performBlockOnMainThread(
        [area] {
            if (area)
                area->makeTextWebViewFirstResponder();
        },
        CommentPopoverFocusDelay);
}

void VKTCommentPopover::openButtonAction()
{
    openEntity(view(), m_entity, m_projectController);
}

QLabel *VKTCommentPopover::titleLabelForEntity(VKTEntity *entity, int width, QWidget *parent)
{
    auto *title = new QLabel(parent);
    const QString text
        = VKTEntityView::attributedTitleForEntity(entity, true, true, true, false, 0).string();
    // The text is measured with the label's own font. A title that fits into the width stays
    // whole; the tooltip carries the full text in either case.
    title->setText(title->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    title->setToolTip(text);
    return title;
}

void VKTCommentPopover::openEntity(QWidget *view, VKTEntity *entity,
                                   const std::weak_ptr<VKTProjectController> &projectController)
{
    if (view && view->window())
        view->window()->close();
    const std::shared_ptr<VKTProjectController> controller = projectController.lock();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    if (!windowed || !entity)
        return;
    const QList<Platform::ManagedObject *> entities { entity };
    // The browser is the fallback, used only when openEntities() answers false.
    if (!windowed->openEntities(entities, true))
        windowed->openEntitiesInBrowser(entities);
}
