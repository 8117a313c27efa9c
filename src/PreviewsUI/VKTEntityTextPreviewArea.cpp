/*
 * Shows the text of one entity in a scrolling editor or a wrapping field, the form being settled
 * when loadView() builds the widgets. Installing the view, setting another entity while installed
 * and a change notification from the entity's context lead to checkUpdate(), which starts a load
 * when the cache key differs. A load hides the old text and the placeholder, reads the new text in
 * the worker's child context and ends in a completion that shows one or the other. The load relies
 * on the widgets and the worker made by loadView(), so it returns at once while no view is loaded.
 */
#include "PreviewsUI/VKTEntityTextPreviewArea.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "PreviewsUI/VKTPreviewContent.h"
#include "PreviewsUI/VKTPreviewSupport.h"
#include "PreviewsUI/VKTWrappingTextPreviewField.h"
#include "ProjectController/VKTProjectController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Lays the parts of a preview out over its container: the text and the placeholder fill it,
// the wrapping field inside 8 × 5, the indicator centred with its origin rounded up.
class TextPreviewLayoutFilter : public QObject
{
public:
    // The area is also the QObject parent, so the filter is deleted with it and can hold a plain
    // pointer.
    explicit TextPreviewLayoutFilter(VKTEntityTextPreviewArea *area)
        : QObject(area)
        , m_area(area)
    { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show counts as well as Resize, so the parts are also placed when the container appears
        // without a change of size.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            layOut(static_cast<QWidget *>(watched));
        // False lets the container go on to handle the event itself.
        return false;
    }
    // Only one of the text view and the field exists, so the null checks pick the form in use.
    void layOut(QWidget *container)
    {
        const QRect bounds = container->rect();
        if (QWidget *text = m_area->textView())
            text->setGeometry(bounds);
        // A container of 200 × 200 gives the field the origin (8, 5) and a size of 184 × 190.
        if (QWidget *field = m_area->textField())
            field->setGeometry(bounds.adjusted(8, 5, -8, -5));
        if (QWidget *placeholder = m_area->placeholderView())
            placeholder->setGeometry(bounds);
        VKTPreviewSupport::centreIndicator(m_area->progressIndicator(), bounds);
    }

private:
    VKTEntityTextPreviewArea *m_area;
};

// The text view with the inset of its text inside the scroll area.
class TextPreviewPlainTextEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    using QPlainTextEdit::setViewportMargins;
};

QFont textPreviewFont()
{
    return Platform::systemFontForControlSize(Platform::ControlSize::Small);
}

} // namespace

VKTEntityTextPreviewAreaDelegate::~VKTEntityTextPreviewAreaDelegate() = default;

const Platform::ObjectClass &VKTEntityTextPreviewArea::staticObjectClass()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityTextPreviewArea>(u"VKTEntityTextPreviewArea"_s)
              .build();
    return info;
}

// Only stores the settings; the widgets and the worker wait for loadView(). The project controller
// is held weakly, so the area does not keep a project alive.
VKTEntityTextPreviewArea::VKTEntityTextPreviewArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool scrollable,
    bool selectable, const QColor &backgroundColor, QObject *parent)
    : VKTArea({}, parent)
    , m_projectController(projectController)
    , m_scrollable(scrollable)
    , m_selectable(selectable)
    , m_backgroundColor(backgroundColor)
{ }

VKTEntityTextPreviewArea::~VKTEntityTextPreviewArea()
{
    // Covers an area destroyed while still installed; after viewWillUninstall() the token is
    // already 0. The worker is null if the view was never loaded.
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    if (m_worker)
        m_worker->cancel();
}

QPlainTextEdit *VKTEntityTextPreviewArea::textView() const
{
    // Null before loadView() and in the wrapping form; the QPointer also turns null when the
    // widget is deleted.
    return m_textView;
}

VKTWrappingTextPreviewField *VKTEntityTextPreviewArea::textField() const
{
    return m_textField;
}

VKTPlaceholderView *VKTEntityTextPreviewArea::placeholderView() const
{
    return m_placeholderView;
}

QProgressBar *VKTEntityTextPreviewArea::progressIndicator() const
{
    return m_progressIndicator;
}

void VKTEntityTextPreviewArea::setEntity(Platform::ManagedObject *entity)
{
    // Setting the same entity again does nothing, as changes inside it arrive through the context
    // observer. Before installation the entity is only remembered, and the check queued by
    // viewDidInstall() picks it up.
    if (m_entity.get() == entity)
        return;
    m_entity = entity;
    if (m_installed)
        checkUpdate();
}

void VKTEntityTextPreviewArea::loadView()
{
    auto *container = new WZView(Platform::Rect(0, 0, 200, 200));
    container->resize(200, 200);
    if (m_backgroundColor.isValid())
        container->setBackgroundColor(m_backgroundColor);
    // A valid colour with alpha 0 counts as no background: the editor's base is then transparent
    // and the container shows through.
    const bool drawsBackground = m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0;

    if (m_scrollable) {
        auto *text = new TextPreviewPlainTextEdit(container);
        text->setObjectName(u"previewTextView"_s);
        text->setReadOnly(true);
        text->setFrameShape(QFrame::NoFrame);
        text->setTextInteractionFlags(m_selectable
                                          ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                          : Qt::NoTextInteraction);
        text->setFont(textPreviewFont());
        // The document's own margin, 4 by default in Qt, would otherwise add to the viewport
        // margins and make the inset larger than 8 × 5.
        text->document()->setDocumentMargin(0);
        text->setViewportMargins(8, 5, 8, 5);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QPalette palette = text->palette();
        palette.setColor(QPalette::Text, VKTInterfaceColor::controlText());
        if (drawsBackground) {
            palette.setColor(QPalette::Base, m_backgroundColor);
            palette.setColor(QPalette::Window, m_backgroundColor);
        } else {
            palette.setColor(QPalette::Base, Qt::transparent);
        }
        text->setPalette(palette);
        text->setAutoFillBackground(drawsBackground);
        // With this policy Qt emits the signal below instead of opening the editor's standard
        // menu, which lets the delegate change the menu first.
        text->setContextMenuPolicy(Qt::CustomContextMenu);
        const QPointer<VKTEntityTextPreviewArea> self(this);
        connect(text, &QWidget::customContextMenuRequested, this, [self](const QPoint &position) {
            if (!self || !self->m_textView)
                return;
            if (QMenu *menu = self->menuForPosition(position)) {
                // popup() returns while the menu is still open, so the menu has to delete itself
                // when it closes.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                // For a scroll area Qt gives the position in viewport coordinates, so it is mapped
                // from the viewport and not from the editor.
                menu->popup(self->m_textView->viewport()->mapToGlobal(position));
            }
        });
        text->hide();
        m_textView = text;
    } else {
        auto *field = new VKTWrappingTextPreviewField(container);
        field->setObjectName(u"previewTextField"_s);
        field->setFont(textPreviewFont());
        QPalette palette = field->palette();
        palette.setColor(QPalette::WindowText, VKTInterfaceColor::controlText());
        field->setPalette(palette);
        field->hide();
        m_textField = field;
    }

    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), container);
    placeholder->setString(
        QCoreApplication::translate("VKTEntityTextPreviewArea", "No Preview Available"));
    m_placeholderView = placeholder;

    m_progressIndicator = VKTPreviewSupport::makeProgressIndicator(container);

    // Comes after the parts and the indicator are made, because layOut() places them all. The
    // direct call is needed since installing a filter sends no event.
    auto *layout = new TextPreviewLayoutFilter(this);
    container->installEventFilter(layout);
    layout->layOut(container);

    m_worker = VKTPreviewSupport::makeWorker(u"Entity Text Preview Area"_s, m_progressIndicator);
    // The weak pointer may already be empty here; loadTextContent() looks for a controller again
    // before each read.
    m_worker->setProjectController(m_projectController.lock());
    setView(container);
}

void VKTEntityTextPreviewArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    const QPointer<VKTEntityTextPreviewArea> self(this);
    // The handler compares the sender with the context of the entity held at that moment, so
    // setEntity() needs no new registration.
    m_contextObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [self](const Platform::Notification &notification) {
            if (!self)
                return;
            Platform::ManagedObject *entity = self->m_entity.get();
            if (entity && notification.object == entity->managedObjectContext())
                self->checkUpdate();
        },
        u"VKTEntityTextPreviewArea"_s);
    // The check runs later from the run loop, when the area may be gone or uninstalled again,
    // hence both tests. If setEntity() has already loaded the text by then, the keys are equal and
    // no second load starts.
    Platform::RunLoop::main().perform([self] {
        if (self && self->m_installed)
            self->checkUpdate();
    });
}

void VKTEntityTextPreviewArea::viewWillUninstall()
{
    // Cleared first, so a check still queued in the run loop does nothing.
    m_installed = false;
    // The exchange leaves 0 behind, so the destructor does not hand in the same token again.
    Platform::NotificationCenter::defaultCenter().removeObserver(
        std::exchange(m_contextObserver, 0));
    if (m_worker)
        m_worker->cancel();
    VKTArea::viewWillUninstall();
}

void VKTEntityTextPreviewArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    // Cuts the context menu connection, whose receiver is this area.
    if (m_textView)
        m_textView->disconnect(this);
}

void VKTEntityTextPreviewArea::checkUpdate()
{
    const QVariant key = VKTPreviewContent::textContentCacheKey(m_entity.get());
    if (VKTPreviewContent::keysEqual(key, m_observedCacheKey))
        return;
    // Stored before the load starts, so further notifications with the same key do not start
    // another while the first is running: two such notifications raise m_loads by one.
    m_observedCacheKey = key;
    loadTextContent();
}

// Called directly, this loads whatever the key; the comparison is made only in checkUpdate().
void VKTEntityTextPreviewArea::loadTextContent()
{
    if (!isViewLoaded())
        return;
    // Counted before the controller and the entity are looked at, so a load that ends with the
    // placeholder counts too.
    ++m_loads;
    if (m_textView) {
        m_textView->clear();
        m_textView->hide();
    }
    if (m_textField)
        m_textField->hide();
    m_placeholderView->hide();

    const std::shared_ptr<VKTProjectController> controller
        = VKTPreviewSupport::projectController(m_projectController, view());
    // The old text and the placeholder are hidden by now, so nothing outdated stays visible.
    if (!controller)
        return;
    if (m_worker->projectController() != controller)
        m_worker->setProjectController(controller);

    Platform::ManagedObject *entity = m_entity.get();
    if (!entity) {
        // Stops a read begun for the previous entity before the placeholder takes its place.
        m_worker->cancel();
        showPlaceholder();
        return;
    }
    // Only the ID goes to the worker. A managed object belongs to its own context, so the block
    // looks the entity up again in the child context.
    const Platform::ObjectID id = entity->objectID();
    // Written by the block and read by the completion. It stays without a value if the entity no
    // longer exists, which gives the placeholder; an empty string is a value and is shown as text.
    auto text = std::make_shared<std::optional<QString>>();
    const QPointer<VKTEntityTextPreviewArea> self(this);
    m_worker->performBlock(
        [id, text](Platform::ManagedObjectContext &projectChild, Platform::ManagedObjectContext &) {
            if (Platform::ManagedObject *object = projectChild.existingObjectWithID(id))
                *text = VKTPreviewContent::textContent(object);
        },
        [self, text](const std::shared_ptr<Platform::ManagedObjectContext> &,
                     const std::shared_ptr<Platform::ManagedObjectContext> &) {
            if (!self)
                return;
            if (text->has_value())
                self->showText(**text);
            else
                self->showPlaceholder();
        });
}

void VKTEntityTextPreviewArea::showText(const QString &text)
{
    if (m_textView) {
        m_textView->setPlainText(text);
        m_textView->moveCursor(QTextCursor::Start);
        m_textView->show();
    } else if (m_textField) {
        m_textField->setStringValue(text);
        m_textField->show();
    }
}

void VKTEntityTextPreviewArea::showPlaceholder()
{
    m_placeholderView->show();
}

QMenu *VKTEntityTextPreviewArea::menuForPosition(const QPoint &position)
{
    if (!m_textView)
        return nullptr;
    QMenu *proposed = m_textView->createStandardContextMenu(position);
    // Character position of the cursor nearest to the click, counted from the start of the
    // document.
    const qint64 index = m_textView->cursorForPosition(position).position();
    if (!m_delegate)
        return proposed;
    QMenu *menu = m_delegate->textPreviewAreaMenu(this, proposed, position, index);
    // The delegate may return the proposed menu, another one or null. Unless it is returned, the
    // proposed menu is deleted here, so a replacement must not be its child. The caller takes over
    // the result.
    if (menu != proposed)
        delete proposed;
    return menu;
}
