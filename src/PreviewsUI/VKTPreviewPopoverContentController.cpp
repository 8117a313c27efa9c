#include "PreviewsUI/VKTPreviewPopoverContentController.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "PreviewsUI/VKTPreviewContent.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double PopoverTextMaximumHeight = 600;

// The height of \a text laid out \a width wide in \a font, leading included; lines below
// \a limit are not laid out.
double popoverTextHeight(const QString &text, const QFont &font, double width, double limit)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    double height = 0;
    for (const QString &paragraph : text.split(QChar(u'\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height() + metrics.leading();
            if (height > limit)
                break;
        }
        layout.endLayout();
        if (height > limit)
            return std::ceil(height);
    }
    return std::ceil(height);
}

// Keeps the parts where they belong whenever the view changes its size.
class PopoverLayoutFilter : public QObject
{
public:
    PopoverLayoutFilter(QObject *parent, std::function<void()> layOut)
        : QObject(parent)
        , m_layOut(std::move(layOut))
    { }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_layOut();
        return false;
    }

private:
    std::function<void()> m_layOut;
};

} // namespace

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
    if (projectController)
        m_projectController = projectController->weak_from_this();
}

VKTPreviewPopoverContentController::~VKTPreviewPopoverContentController()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    // The preview's view lies in the container, which the view deletes: it goes first.
    if (m_containerView)
        m_containerView->setChildViewController(nullptr);
    if (m_previewArea && m_previewArea->isViewLoaded())
        m_previewArea->view()->setParent(nullptr);
}

VKTEntity *VKTPreviewPopoverContentController::entity() const
{
    return m_entity.get();
}

QLabel *VKTPreviewPopoverContentController::titleLabel() const
{
    return m_titleLabel;
}

QPushButton *VKTPreviewPopoverContentController::openButton() const
{
    return m_openButton;
}

VKTEntityPreviewArea *VKTPreviewPopoverContentController::previewArea() const
{
    return m_previewArea.get();
}

WZContainerView *VKTPreviewPopoverContentController::containerView() const
{
    return m_containerView;
}

QSizeF VKTPreviewPopoverContentController::contentSizeForEntity(VKTEntity *entity)
{
    if (!entity)
        return {};
    auto *quotation = entity->entityType() == 6 ? dynamic_cast<VKTQuotation *>(entity) : nullptr;
    if (entity->entityType() == 7 || (quotation && VKTQuotationView::hasTextContent(*quotation))) {
        const QFont font = Platform::systemFontForControlSize(Platform::ControlSize::Small);
        const double t
            = popoverTextHeight(VKTPreviewContent::textContent(entity).value_or(QString()), font,
                                PreviewWidth, PopoverTextMaximumHeight);
        return QSizeF(PreviewWidth, std::max(std::min(t + 28, PopoverTextMaximumHeight), 16.0));
    }
    if (!quotation)
        return {};
    const bool audio = VKTQuotationView::hasAudioContent(*quotation);
    const bool video = VKTQuotationView::hasVideoContent(*quotation);
    const bool geo = VKTQuotationView::hasGeoContent(*quotation);
    if ((VKTQuotationView::hasImageContent(*quotation) || geo) && !audio && !video) {
        if (geo)
            return QSizeF(280, 280);
        QSizeF size;
        const auto locator = quotation->locatorObject();
        if (locator && typeid(*locator) == typeid(VKTPDFRectLocator)) {
            const Platform::Rect rect = static_cast<const VKTPDFRectLocator &>(*locator).rect();
            size = QSizeF(std::abs(rect.size.width), std::abs(rect.size.height));
        } else if (locator && typeid(*locator) == typeid(VKTImageRectLocator)) {
            const Platform::Rect rect = static_cast<const VKTImageRectLocator &>(*locator).rect();
            size = QSizeF(std::abs(rect.size.width), std::abs(rect.size.height));
        }
        if (size.width() > PreviewWidth || size.height() > PopoverTextMaximumHeight)
            size = size.scaled(QSizeF(PreviewWidth, PopoverTextMaximumHeight), Qt::KeepAspectRatio);
        return QSizeF(std::trunc(std::max(PreviewWidth, size.width())),
                      std::max(112.0, size.height()));
    }
    if (audio && !video && !geo)
        return QSizeF(PreviewWidth, 40);
    if (video && !geo)
        return QSizeF(PreviewWidth, 135);
    return {};
}

void VKTPreviewPopoverContentController::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 0, 0));
    VKTEntity *entity = m_entity.get();

    auto *title = new QLabel(root);
    title->setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
    const QString text
        = VKTEntityView::attributedTitleForEntity(entity, true, true, true, false, 0).string();
    title->setToolTip(text);
    title->setText(text);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_titleLabel = title;

    auto *top = new WZSeparator(root);
    top->setLevel(2);
    m_topSeparator = top;

    m_previewArea = std::make_unique<VKTEntityPreviewArea>(m_projectController.lock(), true, true,
                                                           true, true, VKTInterfaceColor::white());
    m_previewArea->setEntity(entity);

    auto *bottom = new WZSeparator(root);
    bottom->setLevel(2);
    m_bottomSeparator = bottom;

    auto *container = new WZContainerView(root);
    container->setChildViewController(m_previewArea.get());
    m_containerView = container;

    auto *button = new QPushButton(
        entity && entity->entityType() == 6
            ? QCoreApplication::translate("VKTPreviewPopoverContentController", "Go to Quotation")
            : QCoreApplication::translate("VKTPreviewPopoverContentController", "Open Memo"),
        root);
    button->adjustSize();
    connect(button, &QPushButton::clicked, this, [this] { openEntity(); });
    m_openButton = button;

    m_contentSize = contentSizeForEntity(entity);
    const QSizeF box(std::max(m_contentSize.width(), PreviewWidth), m_contentSize.height());
    // From the top: 2, the title, -2, the separator, the preview, the separator, 4, the button, 4.
    const double height = 2 + TitleHeight - 2 + top->sizeHint().height() + box.height()
        + bottom->sizeHint().height() + 4 + button->height() + 4;
    // The frame, not only the widget's size: the popover takes its size from the frame before
    // the view is shown.
    root->setFrameSize(Platform::Size(int(box.width()), std::ceil(height)));
    root->installEventFilter(new PopoverLayoutFilter(this, [this] { layOut(); }));
    setView(root);
    layOut();
}

void VKTPreviewPopoverContentController::layOut()
{
    if (!isViewLoaded() || !m_titleLabel)
        return;
    const int width = view()->width();
    const int height = view()->height();
    m_titleLabel->setGeometry(4, 2, std::max(0, width - 8), int(TitleHeight));
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(
        m_titleLabel->toolTip(), Qt::ElideMiddle, std::max(0, width - 8)));
    const int separator = m_topSeparator->sizeHint().height();
    const int topSeparatorY = 2 + int(TitleHeight) - 2;
    m_topSeparator->setGeometry(0, topSeparatorY, width, separator);
    const int buttonY = height - 4 - m_openButton->height();
    m_openButton->move(width - 4 - m_openButton->width(), buttonY);
    const int bottomSeparatorY = buttonY - 4 - separator;
    m_bottomSeparator->setGeometry(0, bottomSeparatorY, width, separator);
    const int containerY = topSeparatorY + separator;
    m_containerView->setGeometry(0, containerY, width, std::max(0, bottomSeparatorY - containerY));
}

void VKTPreviewPopoverContentController::viewDidInstall()
{
    VKTViewController::viewDidInstall();
    const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
    const auto context = controller ? controller->managedObjectContext() : nullptr;
    TAVREL_SOFT_ASSERT_MSG(
        context, u"Missing managed object context, can't register for notifications from it."_s, );
    const QPointer<VKTPreviewPopoverContentController> self(this);
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    m_contextObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, context.get(),
        [self](const Platform::Notification &notification) {
            // Inserted objects alone leave the popover open.
            if (self
                && (!Platform::objectsInNotification(notification, Platform::NSUpdatedObjectsKey)
                         .isEmpty()
                    || !Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey)
                            .isEmpty()))
                self->closeWindow();
        },
        u"VKTPreviewPopoverContentController"_s);
}

void VKTPreviewPopoverContentController::viewWillUninstall()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(
        std::exchange(m_contextObserver, 0));
    VKTViewController::viewWillUninstall();
}

void VKTPreviewPopoverContentController::closeWindow()
{
    if (isViewLoaded() && view()->window() && view()->window() != view())
        view()->window()->close();
}

void VKTPreviewPopoverContentController::openEntity()
{
    closeWindow();
    // The entity is held weakly: one deleted meanwhile is not asked to open.
    VKTEntity *entity = m_entity.get();
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(m_projectController.lock().get());
    if (!windowed || !entity || entity->isDeleted() || !entity->managedObjectContext())
        return;
    const QList<Platform::ManagedObject *> entities { entity };
    if (!windowed->openEntities(entities, true))
        windowed->openEntitiesInBrowser(entities);
}
