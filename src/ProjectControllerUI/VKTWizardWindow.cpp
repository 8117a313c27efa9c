/*
 * Shows a row of view controllers as the stages of a wizard, one at a time in a content box, with
 * a list of short titles at the left and Cancel, Back and Continue below. Buttons, keys and named
 * actions end up in next, back or finish; the first two ask the delegate and then go through
 * shiftBy, which swaps the views, with or without a slide, and refreshes titles and buttons.
 * m_currentStage is the shared position: below zero before the first stage, otherwise the index of
 * the shown one. Moving on from the last stage ends the wizard with true, cancelling ends it with
 * false, and finish reports this to the completion handler once. The controllers are held by
 * QPointer, so one destroyed elsewhere becomes null and does not dangle.
 */
#include "ProjectControllerUI/VKTWizardWindow.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Spacing of the layout: the standard space between siblings and to the content's edges.
constexpr int wizardSiblingSpacing = 8;
constexpr int wizardEdgeSpacing = 20;
// Shared left edge of the title, the content box and the Cancel button. The column to its left
// holds the short titles, which layoutShortTitleLabels fits in by the box's position.
constexpr int wizardStageLeft = 148;
// The content box's margins around the stage's view.
constexpr double wizardBoxMargin = 5;

// The box that holds the stage: white at alpha 0.6, no title, no border.
class VKTWizardContentBox : public Platform::View
{
public:
    // The translucent background lets the faint image behind the box show through the partly
    // transparent white.
    VKTWizardContentBox()
    {
        setFlipped(true);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    // Fills the whole bounds whatever part is asked for.
    void drawRect(QPainter &painter, const Platform::Rect &) override
    {
        const Platform::Rect box = bounds();
        painter.fillRect(QRectF(box.origin.x, box.origin.y, box.size.width, box.size.height),
                         VKTInterfaceColor::calibratedWhite_1_0_alpha_0_6());
    }
};

// Runs a move or an end started by a button or a key. A failed hard assertion in a stage or in
// the delegate is logged and stops here: it never reaches the event loop.
template<typename Entry> void runWizardEntryPoint(const char *what, Entry &&entry)
{
    // Only std::exception and its descendants are caught here.
    try {
        entry();
    } catch (const std::exception &exception) {
        TAVREL_LOG(lcProjectControllerUI, Error).noquote() << u"Wizard %1 failed: %2"_s.arg(
            QString::fromUtf8(what), QString::fromUtf8(exception.what()));
    }
}

// Makes the top title as well as the short titles. The placeholder text gives the label a proper
// height hint, which layoutContent reads before the first stage has set a title.
QLabel *makeWizardTitleLabel(QWidget *parent)
{
    auto *label = new QLabel(u"Title"_s, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false);
    return label;
}

// The label shows its text truncated at the tail to the label's width.
void setWizardLabelText(QLabel *label, const QString &text)
{
    // The full text is kept as a property because the label itself holds only the shortened one.
    // The cut depends on the width at this moment, so the label must have its geometry before its
    // text is set.
    label->setProperty("fullText", text);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
}

QString wizardStageTitle(const Platform::ViewController *controller)
{
    return controller ? controller->property("title").toString() : QString();
}

// Falls back to the title only when "shortTitle" is not set at all. One that is set but empty
// stays empty.
QString wizardStageShortTitle(const Platform::ViewController *controller)
{
    if (!controller)
        return {};
    const QVariant shortTitle = controller->property("shortTitle");
    return shortTitle.isValid() ? shortTitle.toString() : wizardStageTitle(controller);
}

} // namespace

VKTWizardWindowDelegate::~VKTWizardWindowDelegate() = default;

// A missing screen is a failed assertion, while an empty list or a missing handler gives null,
// which the caller must check.
VKTWizardWindow *
VKTWizardWindow::makeWithViewControllers(const QList<Platform::ViewController *> &viewControllers,
                                         QScreen *screen, CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(screen);
    if (viewControllers.isEmpty() || !completionHandler)
        return nullptr;
    return new VKTWizardWindow(viewControllers, screen, std::move(completionHandler));
}

// The order counts: the controllers and widgets must exist before the layout, and the box needs
// its frame before the first stage is fitted into it.
VKTWizardWindow::VKTWizardWindow(const QList<Platform::ViewController *> &viewControllers,
                                 QScreen *screen, CompletionHandler completionHandler)
    : m_completionHandler(std::move(completionHandler))
{
    setViewControllers(viewControllers);
    // CustomizeWindowHint switches off the default decorations, leaving the title and the close
    // button without minimise or maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setScreen(screen);

    QRect rect(0, 0, contentWidth, contentHeight);
    if (QScreen *mainScreen = QGuiApplication::primaryScreen()) {
        const QRect area = mainScreen->geometry();
        // Centres the window by taking half its size from half the screen's: on a screen 1920 wide
        // the middle is 960, and the left edge lies half the content width before it.
        rect.moveTopLeft(QPoint(qRound(area.width() * 0.5) - contentWidth / 2,
                                qRound(area.height() * 0.5) - contentHeight / 2));
    } else {
        rect.moveTopLeft(QPoint(-contentWidth / 2, -contentHeight / 2));
    }
    setGeometry(rect);
    // With a fixed size, the frames worked out once in layoutContent stay right, and no resize
    // handling is needed.
    setFixedSize(contentWidth, contentHeight);

    addActionHandler(u"next:"_s, [this](QObject *sender) { next(sender); });
    addActionHandler(u"back:"_s, [this](QObject *sender) { back(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });

    initializeContentViewForRect(QRect(0, 0, contentWidth, contentHeight));
    layoutContent();
    // Shows the first stage by the ordinary way forward. The caller cannot have set a delegate
    // yet, so setDelegate refreshes the buttons again later.
    next(nullptr);
    updateButtons();
}

VKTWizardWindow::~VKTWizardWindow() = default;

// Creates the widgets without placing them; layoutContent does that. They are children of the root
// view, which becomes the window's content.
void VKTWizardWindow::initializeContentViewForRect(const QRect &rect)
{
    auto *root = new Platform::View;
    root->setFlipped(true);
    root->resize(rect.size());
    m_rootView = root;

    m_imageView = new QLabel(root);
    // At an opacity of 0.1 the image is only a faint backdrop to the short titles.
    auto *opacity = new QGraphicsOpacityEffect(m_imageView);
    opacity->setOpacity(0.1);
    m_imageView->setGraphicsEffect(opacity);
    m_imageView->setScaledContents(true);
    // The application's icon stands in until setBackgroundImage supplies a picture.
    m_imageView->setPixmap(QApplication::windowIcon().pixmap(320, 320));

    m_titleLabel = makeWizardTitleLabel(root);

    auto *box = new VKTWizardContentBox;
    box->moveToParentWidget(root);
    m_contentBox = box;

    m_cancelButton = new QPushButton(tr("Cancel"), root);
    // Autodefault is off on all three buttons, so the default does not wander with the focus and
    // stays with Continue.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { runWizardEntryPoint("cancel", [this] { cancel(m_cancelButton); }); });
    m_backButton = new QPushButton(tr("Back"), root);
    m_backButton->setAutoDefault(false);
    connect(m_backButton, &QPushButton::clicked, this,
            [this] { runWizardEntryPoint("back", [this] { back(m_backButton); }); });
    m_nextButton = new QPushButton(tr("Continue"), root);
    m_nextButton->setAutoDefault(false);
    m_nextButton->setDefault(true);
    connect(m_nextButton, &QPushButton::clicked, this,
            [this] { runWizardEntryPoint("next", [this] { next(m_nextButton); }); });

    setContentView(root);
    // Puts the image behind its siblings, so it covers neither the titles nor the box.
    m_imageView->lower();
}

void VKTWizardWindow::layoutContent()
{
    const int width = contentWidth;
    const int height = contentHeight;
    // Starts 40 to the left of the window, so 280 of its 320 units of width are visible.
    m_imageView->setGeometry(-40, 40, 320, 320);

    const int titleHeight = m_titleLabel->sizeHint().height();
    m_titleLabel->setGeometry(wizardStageLeft, wizardSiblingSpacing,
                              width - wizardEdgeSpacing - wizardStageLeft, titleHeight);

    // Gives each button at least 96 in width: a hint of 70 becomes 96, one of 130 stays.
    const auto buttonSize = [](QPushButton *button) {
        QSize size = button->sizeHint();
        size.setWidth(qMax(size.width(), 96));
        return size;
    };
    const QSize nextSize = buttonSize(m_nextButton);
    const QSize backSize = buttonSize(m_backButton);
    const QSize cancelSize = buttonSize(m_cancelButton);
    // Continue is placed first, from the bottom right corner. Back is measured from its left edge
    // and the content box ends above its top, so this frame must be known before both.
    const QRect nextFrame(width - wizardEdgeSpacing - nextSize.width(),
                          height - wizardEdgeSpacing - nextSize.height(), nextSize.width(),
                          nextSize.height());
    m_nextButton->setGeometry(nextFrame);
    m_backButton->setGeometry(nextFrame.left() - wizardSiblingSpacing - backSize.width(),
                              height - wizardEdgeSpacing - backSize.height(), backSize.width(),
                              backSize.height());
    m_cancelButton->setGeometry(wizardStageLeft, height - wizardEdgeSpacing - cancelSize.height(),
                                cancelSize.width(), cancelSize.height());

    // QRect::bottom() is the last row inside the rectangle, hence the 1: a title at 8 with height
    // 16 has its bottom at 23, and the box starts at 23 + 1 + 8 = 32.
    const int boxTop = m_titleLabel->geometry().bottom() + 1 + wizardSiblingSpacing;
    m_contentBox->setFrame(Platform::Rect(wizardStageLeft, boxTop,
                                          width - wizardEdgeSpacing - wizardStageLeft,
                                          nextFrame.top() - wizardSiblingSpacing - boxTop));
    // Must follow the box's frame, from which the labels take their right edge.
    layoutShortTitleLabels();
}

// Stacks the labels from 100 downwards. The box starts at 148, so they reach from 10 to 138; with
// a height of 16 and a gap of 8 their tops lie at 100, 124 and 148.
void VKTWizardWindow::layoutShortTitleLabels()
{
    const int left = 10;
    const int right = qRound(m_contentBox->frame().origin.x) - 10;
    int top = 100;
    for (const QPointer<QLabel> &label : std::as_const(m_shortTitleLabels)) {
        if (!label)
            continue;
        const int labelHeight = label->sizeHint().height();
        label->setGeometry(left, top, right - left, labelHeight);
        top += labelHeight + wizardSiblingSpacing;
    }
}

// Can contain null where a controller has been destroyed. The gaps are kept so that positions
// still match the stage indexes.
QList<Platform::ViewController *> VKTWizardWindow::viewControllers() const
{
    QList<Platform::ViewController *> controllers;
    for (const QPointer<Platform::ViewController> &controller : m_viewControllers)
        controllers.append(controller.data());
    return controllers;
}

// Replaces the list only: neither the shown view nor m_currentStage is touched, and the
// controllers are not owned.
void VKTWizardWindow::setViewControllers(const QList<Platform::ViewController *> &viewControllers)
{
    m_viewControllers.clear();
    for (Platform::ViewController *controller : viewControllers)
        m_viewControllers.append(controller);
}

// Null before the first stage, beyond the last one, and when the stage's controller has been
// destroyed.
Platform::ViewController *VKTWizardWindow::currentViewController() const
{
    if (m_currentStage < 0 || m_currentStage >= m_viewControllers.size())
        return nullptr;
    return m_viewControllers.at(m_currentStage);
}

void VKTWizardWindow::setBackgroundImage(const QImage &image)
{
    m_backgroundImage = image;
    if (m_imageView)
        m_imageView->setPixmap(QPixmap::fromImage(image));
}

QList<QLabel *> VKTWizardWindow::shortTitleLabels() const
{
    QList<QLabel *> labels;
    for (const QPointer<QLabel> &label : m_shortTitleLabels)
        labels.append(label.data());
    return labels;
}

// A delegate that is only a plain WindowDelegate gives null. The wizard then acts as if it had
// none: moves are not questioned and the buttons keep their standard titles.
VKTWizardWindowDelegate *VKTWizardWindow::wizardDelegate() const
{
    return dynamic_cast<VKTWizardWindowDelegate *>(delegate());
}

// The base class must take the delegate first, since updateButtons reads it back to get the
// buttons' titles and states.
void VKTWizardWindow::setDelegate(Platform::WindowDelegate *delegate)
{
    VKTNonMainWindow::setDelegate(delegate);
    updateButtons();
}

void VKTWizardWindow::next(QObject *)
{
    if (m_currentStage == m_viewControllers.size())
        return;
    // Focus leaves the stage before the delegate is asked, so the delegate does not judge a field
    // that is still being edited.
    makeFirstResponder(nullptr);
    if (VKTWizardWindowDelegate *wizard = wizardDelegate()) {
        if (!wizard->windowShouldProgressToNextStage(this))
            return;
    }
    shiftBy(+1);
}

// On the first stage, or before it, this does nothing. As in next, the delegate can refuse before
// anything has changed.
void VKTWizardWindow::back(QObject *)
{
    if (m_currentStage <= 0)
        return;
    makeFirstResponder(nullptr);
    if (VKTWizardWindowDelegate *wizard = wizardDelegate()) {
        if (!wizard->windowShouldRevertToPreviousStage(this))
            return;
    }
    shiftBy(-1);
}

void VKTWizardWindow::cancel(QObject *)
{
    finish(false);
}

void VKTWizardWindow::cancelOperation(QObject *)
{
    finish(false);
}

// Moves on without asking the delegate for permission, unlike next. The "will" and "did" notices
// still come, and on the last stage the wizard ends.
void VKTWizardWindow::progressToNextStage()
{
    shiftBy(+1);
}

// The counterpart for going back, also without the question to the delegate; shiftBy ignores it on
// the first stage.
void VKTWizardWindow::revertToPreviousStage()
{
    shiftBy(-1);
}

// A held Shift key has precedence over the current animation context, and the default applies only
// without such a context.
double VKTWizardWindow::stageChangeDuration()
{
    if (Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Shift))
        return shiftSlideDuration;
    if (Platform::AnimationContext *context = Platform::AnimationContext::currentContext())
        return context->duration();
    return Platform::AnimationContext::DefaultDuration;
}

// The stage's frame in the box's own coordinates, with a margin of 5 on each side: a box of 400 by
// 300 gives a frame of 390 by 290 at 5, 5.
Platform::Rect VKTWizardWindow::stageFrame() const
{
    return m_contentBox->bounds().insetBy(wizardBoxMargin, wizardBoxMargin);
}

// The common path of moves by one stage; delta is +1 or -1, and its sign also sets the direction
// of the slide. Permission has been dealt with by the callers.
void VKTWizardWindow::shiftBy(int delta)
{
    const int count = int(m_viewControllers.size());
    if ((delta > 0 && m_currentStage == count) || (delta < 0 && m_currentStage <= 0))
        return;
    VKTWizardWindowDelegate *wizard = wizardDelegate();
    if (wizard) {
        if (delta > 0)
            wizard->windowWillProgressToNextStage(this);
        else
            wizard->windowWillRevertToPreviousStage(this);
    }
    const int newStage = m_currentStage + delta;
    // With three stages, moving on from index 2 gives 3, which is the count: the wizard ends, and
    // m_currentStage stays at 2, so the last stage remains the current one.
    if (newStage == count) {
        finish(true);
        return;
    }

    Platform::ViewController *oldController = currentViewController();
    Platform::ViewController *newController = m_viewControllers.value(newStage);
    // Comes before any view or the index changes, so if a controller is gone, the old stage
    // remains shown and current.
    TAVREL_ASSERT(newController != nullptr, u"The stage's view controller has gone"_s);
    // Hands the represented object from stage to stage, backwards as well as forwards, and before
    // the new view is asked for.
    if (m_funnelsRepresentedObjects && oldController)
        newController->setProperty("representedObject",
                                   oldController->property("representedObject"));
    Platform::View *newView = newController->view();
    QPointer<Platform::View> oldView = oldController ? oldController->view() : nullptr;
    const Platform::Rect target = stageFrame();

    // Swaps at once when there is no old view, as on the first stage, when animation is off, or
    // when both stages share one view. In the last case the view must not be removed.
    if (!oldView || !m_animates || oldView == newView) {
        newView->setFrame(target);
        if (oldView && oldView != newView)
            oldView->removeFromSuperview();
        if (newView->superview() != m_contentBox)
            m_contentBox->addSubview(newView);
        newView->show();
        sendDidNotice(delta);
    } else {
        // The views travel side by side. With width 390 and target 5, going forward the new view
        // starts at 395 and the old one leaves to -385; going back, the signs are reversed.
        const double width = target.size.width;
        Platform::Rect start = target;
        start.origin.x += delta * width;
        newView->setFrame(start);
        m_contentBox->addSubview(newView);
        newView->show();
        // The completion may run after the window has been destroyed, so it holds a guarded
        // pointer instead of this.
        QPointer<VKTWizardWindow> window(this);
        const double duration = stageChangeDuration();
        Platform::AnimationContext::runAnimationGroup(
            [&](Platform::AnimationContext &context) {
                context.setDuration(duration);
                context.animate(newView, "pos",
                                QPoint(qRound(target.origin.x), qRound(target.origin.y)));
                context.animate(
                    oldView, "pos",
                    QPoint(qRound(target.origin.x - delta * width), qRound(target.origin.y)));
            },
            [window, oldView, delta] {
                if (!window)
                    return;
                // The old view leaves unless a later change has shown it again meanwhile.
                if (oldView && oldView->superview()
                    && !(window->currentViewController()
                         && window->currentViewController()->view() == oldView))
                    oldView->removeFromSuperview();
                window->sendDidNotice(delta);
            });
    }

    // Set without waiting for the slide's completion, so titles and buttons match the new stage
    // and a further move counts from it.
    m_currentStage = newStage;
    updateTopTitle();
    updateShortTitles();
    updateButtons();
}

void VKTWizardWindow::sendDidNotice(int delta)
{
    VKTWizardWindowDelegate *wizard = wizardDelegate();
    if (!wizard)
        return;
    if (delta > 0)
        wizard->windowDidProgressToNextStage(this);
    else
        wizard->windowDidRevertToPreviousStage(this);
}

// Jumps back to the first stage without a slide and without asking the delegate. It does nothing
// if that stage is already shown or none is shown yet.
void VKTWizardWindow::resetToZeroStage()
{
    if (m_currentStage <= 0 || m_currentStage > m_viewControllers.size())
        return;
    // Fetched before the index changes, because currentViewController reads m_currentStage.
    Platform::ViewController *previous = currentViewController();
    m_currentStage = 0;
    Platform::View *stageView = m_viewControllers.value(0)->view();
    stageView->setFrame(Platform::Rect(0, 0, 400, 330));
    // isViewLoaded keeps a view from being created just to be removed. The comparison keeps a view
    // that both stages share.
    if (previous && previous->isViewLoaded() && previous->view() != stageView)
        previous->view()->removeFromSuperview();
    if (stageView->superview() != m_contentBox)
        m_contentBox->addSubview(stageView);
    stageView->show();
    // A delegate hears of the reset as progress, not as going back, and finds the index already at
    // 0.
    if (VKTWizardWindowDelegate *wizard = wizardDelegate())
        wizard->windowDidProgressToNextStage(this);
    updateTopTitle();
    updateShortTitles();
    updateButtons();
}

// Inserts directly after the shown stage: with index 1 of four stages the new one goes to 2.
// Before the first stage, -1 + 1 gives 0. The short titles take it up at the next
// updateShortTitles.
void VKTWizardWindow::addNextViewController(Platform::ViewController *controller)
{
    TAVREL_PARAMETER_ASSERT(controller);
    m_viewControllers.insert(qBound(0, m_currentStage + 1, int(m_viewControllers.size())),
                             controller);
}

void VKTWizardWindow::addFinalViewController(Platform::ViewController *controller)
{
    TAVREL_PARAMETER_ASSERT(controller);
    m_viewControllers.append(controller);
}

// The shown stage cannot be removed, since its view is in the box. Null and unknown controllers
// are ignored.
void VKTWizardWindow::removeViewController(Platform::ViewController *controller)
{
    if (!controller || controller == currentViewController())
        return;
    const qsizetype index = m_viewControllers.indexOf(controller);
    if (index < 0)
        return;
    // With stages A, B and C and C shown at index 2, removing A moves C to index 1, so
    // m_currentStage must follow.
    m_viewControllers.removeAt(index);
    // The shown stage keeps its index among the remaining ones.
    if (index < m_currentStage)
        --m_currentStage;
}

// The single end of the wizard, for completion and cancelling alike. Calls after the first have no
// effect.
void VKTWizardWindow::finish(bool finished)
{
    if (m_ended)
        return;
    // Set before the window closes, so a further call made during the close returns at once and
    // the handler runs only once.
    m_ended = true;
    // The sheet ends with the same response in both cases; whether the wizard was completed is
    // told only by the handler's argument.
    if (isSheet())
        sheetParent()->endSheet(this, Platform::ModalResponseCancel);
    else
        closeWindow();
    if (m_completionHandler)
        m_completionHandler(finished);
}

// Takes titles and states from the delegate, with all buttons enabled and standard titles without
// one. Back stays disabled on the first stage, whatever the delegate says.
void VKTWizardWindow::updateButtons()
{
    VKTWizardWindowDelegate *wizard = wizardDelegate();
    m_nextButton->setEnabled(wizard ? wizard->windowCanContinue(this) : true);
    m_backButton->setEnabled((wizard ? wizard->windowCanGoBack(this) : true)
                             && m_currentStage != 0);
    m_cancelButton->setEnabled(wizard ? wizard->windowCanCancel(this) : true);

    // Only a null string asks for the standard title. An empty string that is not null is used as
    // it is and leaves the button blank.
    const auto titleOr = [](const QString &title, const QString &fallback) {
        return title.isNull() ? fallback : title;
    };
    m_nextButton->setText(
        titleOr(wizard ? wizard->windowTitleForContinueButton(this) : QString(), tr("Continue")));
    m_cancelButton->setText(
        titleOr(wizard ? wizard->windowTitleForCancelButton(this) : QString(), tr("Cancel")));
    m_backButton->setText(
        titleOr(wizard ? wizard->windowTitleForBackButton(this) : QString(), tr("Back")));
}

void VKTWizardWindow::updateTopTitle()
{
    setWizardLabelText(m_titleLabel, wizardStageTitle(currentViewController()));
}

// Brings the number of labels in line with the stages, which may have been added or removed since
// the last move, then sets each label's colour, font and text.
void VKTWizardWindow::updateShortTitles()
{
    const int count = int(m_viewControllers.size());
    // Labels destroyed elsewhere are dropped first, so the loop below can use each remaining one
    // without a check.
    m_shortTitleLabels.removeAll(nullptr);
    if (m_shortTitleLabels.size() != count) {
        while (m_shortTitleLabels.size() > count) {
            QPointer<QLabel> label = m_shortTitleLabels.takeLast();
            delete label.data();
        }
        while (m_shortTitleLabels.size() < count) {
            QLabel *label = makeWizardTitleLabel(m_rootView);
            label->show();
            m_shortTitleLabels.append(label);
        }
        // Must run before the texts are set, because the cut in setWizardLabelText depends on the
        // label's width.
        layoutShortTitleLabels();
    }

    QFont regular = m_titleLabel->font();
    regular.setBold(false);
    QFont bold = regular;
    bold.setBold(true);
    for (int stage = 0; stage < count; ++stage) {
        QLabel *label = m_shortTitleLabels.at(stage);
        Platform::ViewController *controller = m_viewControllers.at(stage);
        if (controller)
            controller->view();
        QPalette palette = label->palette();
        // Stages up to the current one get the normal colour, later ones the disabled colour. At
        // index 1 of four, 0 and 1 are normal, 2 and 3 dimmed, and only 1 is bold.
        palette.setColor(QPalette::WindowText,
                         stage <= m_currentStage ? VKTInterfaceColor::controlText()
                                                 : VKTInterfaceColor::disabledControlText());
        label->setPalette(palette);
        label->setFont(stage == m_currentStage ? bold : regular);
        setWizardLabelText(label, u"\u2022 "_s + wizardStageShortTitle(controller));
    }
}

void VKTWizardWindow::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is ignored so that the keypad's Enter counts as a plain key. Return with
    // Shift or another modifier goes on to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // With Continue disabled the key does nothing, but it is still accepted and so not passed
        // on.
        if (m_nextButton->isEnabled())
            runWizardEntryPoint("next", [this] { next(m_nextButton); });
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        runWizardEntryPoint("cancel", [this] { cancelOperation(nullptr); });
        event->accept();
        return;
    }
    VKTNonMainWindow::keyPressEvent(event);
}

// The base class decides first; if it refuses the close, the stage stays in place.
void VKTWizardWindow::closeEvent(QCloseEvent *event)
{
    VKTNonMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The view is taken out of the box because Qt destroys child widgets with their parent, and
    // the view belongs to its controller, which may outlive the window.
    if (Platform::ViewController *controller = currentViewController()) {
        if (controller->isViewLoaded())
            controller->view()->removeFromSuperview();
    }
}
