// The paged editor's navigation, zoom, action bar, commands, their validation and find.

#include "PagedEditorsUI/VKTPagedDocumentEditorArea.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/NSToolbar+WZValidation.h"
#include "Externals/WZFoundation/Views/WZMagnificationView.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZValidatedControl.h"
#include "InterfaceUI/NSView+VKTCenteredScroll.h"
#include "MarginUI/VKTOverlayView.h"
#include "PagedEditors/VKTPagedEditorRules.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/ValidatedAction.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "ProjectControllerUI/VKTGoToPageWindowController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTApplicationState.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace Rules = VKTPagedEditorRules;

namespace {

// Drives a paged editor's commands: action selectors, menu items and action bar controls all end
// in the same member functions that turn pages, scroll, zoom and step through matches. m_pageIndex
// is the shared state. goToPageWithIndex() sets it and moves the view, while updatePageIndex()
// derives it from the scroll position in continuous scrolling. Scrolling goes through
// performAfterLoading() where it may be asked for before the document is there. Find keeps a list
// of locators and an index into it, which updateFindLocators() fills and stepFind() walks. Several
// functions expect loadActionBar() to have run and otherwise return early or skip the controls.
constexpr int PagedActionBarHeight = 21;

// The zoom menu is a pop-up: the wheel over it scrolls what lies beneath instead of stepping
// through its items, which would show a magnification (or the custom item's placeholder) that
// nobody chose and the pages do not have.
class MagnificationMenu : public QComboBox
{
protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

void beep()
{
    Platform::Application::shared().beep();
}

// Scales the widget's own font by 11/13, so the bar keeps its proportion to the font in use: a 13
// point font gives 11 points, a 26 point font gives 22.
QFont pagedActionBarFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

// Makes a flat, icon-only button without a parent; the caller has to put it into a widget tree.
// When the bundle has no such icon the button is still returned, with its tool tip but no image.
QToolButton *pagedToolButton(const QString &name, const QString &icon, const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QString path = icon.isEmpty()
        ? QString()
        : Platform::Bundle::mainBundle().pathForResource(icon, u"svg"_s);
    if (!path.isEmpty())
        button->setIcon(QIcon(path));
    button->setIconSize(QSize(15, 15));
    button->setToolTip(toolTip);
    return button;
}

// Reads the tag that tells the find commands apart. The second cast is a dynamic_cast because it
// crosses from QObject to a control class by its run-time type. A null sender or one of another
// class gives 0, which performFindPanelAction() ignores.
qint64 pagedTagOf(QObject *sender)
{
    if (auto *action = qobject_cast<Platform::ValidatedAction *>(sender))
        return action->tag();
    if (auto *control = dynamic_cast<WZValidatedControl *>(sender))
        return control->tag();
    return 0;
}

} // namespace

// --- Commands ---

void VKTPagedDocumentEditorArea::registerPagedCommands()
{
    // Turns a member function into a handler closure over this editor, so that the table below can
    // stay a plain list of selector and member pairs.
    const auto command = [this](void (VKTPagedDocumentEditorArea::*member)(QObject *)) {
        return [this, member](QObject *sender) { (this->*member)(sender); };
    };
    const std::pair<const char16_t *, void (VKTPagedDocumentEditorArea::*)(QObject *)> commands[]
        = {
              { u"goToPreviousPage:", &VKTPagedDocumentEditorArea::goToPreviousPage },
              { u"goToNextPage:", &VKTPagedDocumentEditorArea::goToNextPage },
              { u"goToPage:", &VKTPagedDocumentEditorArea::goToPage },
              { u"scrollToBeginningOfDocument:",
                &VKTPagedDocumentEditorArea::scrollToBeginningOfDocument },
              { u"scrollToEndOfDocument:", &VKTPagedDocumentEditorArea::scrollToEndOfDocument },
              { u"toggleContinuousScrolling:",
                &VKTPagedDocumentEditorArea::toggleContinuousScrolling },
              { u"toggleShowAllQuotations:", &VKTPagedDocumentEditorArea::toggleShowAllQuotations },
              { u"centerSelectionInVisibleArea:",
                &VKTPagedDocumentEditorArea::centerSelectionInVisibleArea },
              { u"zoomIn:", &VKTPagedDocumentEditorArea::zoomIn },
              { u"zoomOut:", &VKTPagedDocumentEditorArea::zoomOut },
              { u"zoomToActualSize:", &VKTPagedDocumentEditorArea::zoomToActualSize },
              { u"zoomFitInSize:", &VKTPagedDocumentEditorArea::zoomFitInSize },
              { u"zoomFitInWidth:", &VKTPagedDocumentEditorArea::zoomFitInWidth },
              { u"performFindPanelAction:", &VKTPagedDocumentEditorArea::performFindPanelAction },
              { u"performTextFinderAction:", &VKTPagedDocumentEditorArea::performTextFinderAction },
          };
    for (const auto &[selector, member] : commands)
        addActionHandler(QString::fromUtf16(selector), command(member));
    // Builds handlers for the arrow commands. The offset is added to the clip view's origin, so a
    // positive dy moves further down the document and a negative dx moves to the left.
    const auto scrollBy = [this](double dx, double dy) {
        return [this, dx, dy](QObject *) { scrollRelative(Platform::Point(dx, dy), true); };
    };
    addActionHandler(u"moveLeft:"_s, scrollBy(-Rules::ArrowScrollStep, 0));
    addActionHandler(u"moveRight:"_s, scrollBy(Rules::ArrowScrollStep, 0));
    addActionHandler(u"moveUp:"_s, scrollBy(0, -Rules::ArrowScrollStep));
    addActionHandler(u"moveDown:"_s, scrollBy(0, Rules::ArrowScrollStep));

    setOwnToolbarItems({
        createToolbarItem(tr("Quotation from Selection"), u"newQuotationFromSelection:"_s,
                          u"QuotationFromSelection"_s),
        createToolbarItem(tr("Add Coding"), u"assignTags:"_s, u"AddCoding"_s),
        createToolbarItem(tr("Code In Vivo"), u"assignTagInVivo:"_s,
                          u"InVivoCodingFromSelection"_s),
        createToolbarItem(tr("Quick Coding"), u"assignTagsAgain:"_s, u"QuickCoding"_s),
    });
}

// Decides whether a menu item, toolbar item or bar button is enabled, and sets the check mark of
// those that show a state. The conditions mirror what the commands do, so a new command with
// limits needs its case here. Actions not listed go to the base class.
bool VKTPagedDocumentEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    const auto setState = [&item](bool on) {
        item.setState(on ? Platform::ControlState::On : Platform::ControlState::Off);
    };
    // Matches are counted from the list of the last search, so after updateFindLocators() has
    // dropped them stepping is disabled unless another bar's search is waiting.
    const bool matches = !m_findLocators.isEmpty();
    // Another bar's search, shown in this one: stepping searches it first.
    const bool otherBarsSearch = m_findPanelVisible && m_findPanel
        && m_findPanel->searchModifiedByPasteboard() && !m_findPanel->searchString().isEmpty();
    // Read where the bar reads it, without making the bar.
    const bool wraps
        = m_findPanelContainer && VKTApplicationState::sharedInstance().findWrapAround();
    // Answers for both find selectors, whose tags are those performFindPanelAction() and
    // performTextFinderAction() act on. Tag 11, hiding the bar, is known to the text finder action
    // alone, hence the flag.
    const auto findTag = [&](qint64 tag, bool textFinder) {
        switch (tag) {
        case 1:
            return true;
        case 11:
            return textFinder;
        case 2:
            // With 5 matches and m_findIndex 4, 4 + 1 < 5 is false, so Find Next stays enabled
            // only if the search wraps around or comes from another bar.
            return otherBarsSearch
                || (matches && (m_findIndex + 1 < m_findLocators.size() || wraps));
        case 3:
            return otherBarsSearch || (matches && (m_findIndex > 0 || wraps));
        case 7:
            // The selection is tested first, so that no locator is asked for without one. A
            // selection without text, such as an area of an image, cannot become the search
            // string.
            return hasTemporarySelection()
                && !VKTDocumentView::textContentForLocator(document(),
                                                           temporarySelectionLocator().get())
                        .isEmpty();
        default:
            return false;
        }
    };
    WZMagnificationView *zoom = m_magnificationView;
    if (action == u"performFindPanelAction:"_s)
        return findTag(item.tag(), false);
    if (action == u"performTextFinderAction:"_s)
        return findTag(item.tag(), true);
    if (action == u"centerSelectionInVisibleArea:"_s)
        return hasTemporarySelection() || !selectedQuotations().isEmpty();
    if (action == u"goToPreviousPage:"_s)
        return m_pageIndex != 0;
    // The addition stands on the left because the counts are unsigned: for a document of 0 pages,
    // 0 + 1 < 0 is false, whereas 0 - 1 would wrap to a huge number and enable the command.
    if (action == u"goToNextPage:"_s)
        return m_pageIndex + 1 < m_numberOfPages;
    if (action == u"goToPage:"_s)
        return m_numberOfPages > 1;
    if (action == u"zoomIn:"_s)
        return zoom && zoom->maxMagnification() > zoom->magnificationFactor();
    if (action == u"zoomOut:"_s)
        return zoom && zoom->magnificationFactor() > zoom->minMagnification();
    if (action == u"zoomToActualSize:"_s) {
        // The exact comparison works for the 100 % preset, as selectMagnificationTag() computes
        // 100 / 100.0, which is exactly 1.0. At that size the item is checked and disabled, since
        // choosing it would change nothing.
        const bool actual = zoom && zoom->magnificationFactor() == 1.0;
        setState(actual);
        return zoom && !actual;
    }
    if (action == u"zoomFitInSize:"_s) {
        // Each fit command counts as on only when its own flag is set and the other is not. If
        // both were set, neither item would be checked and both would stay enabled.
        const bool on = zoom && zoom->fitToSize() && !zoom->fitToWidth();
        setState(on);
        return zoom && !on;
    }
    if (action == u"zoomFitInWidth:"_s) {
        const bool on = zoom && zoom->fitToWidth() && !zoom->fitToSize();
        setState(on);
        return zoom && !on;
    }
    if (action == u"toggleShowAllQuotations:"_s) {
        // The command is worded as showing all quotations, while the member holds the opposite, so
        // the check mark is the negated value.
        setState(!m_showOnlySelectedQuotations);
        return true;
    }
    if (action == u"toggleContinuousScrolling:"_s) {
        setState(m_continuousScrolling);
        return continuousScrollingAllowed();
    }
    return VKTDocumentEditorArea::validateUserInterfaceItem(item);
}

// --- Action bar ---

void VKTPagedDocumentEditorArea::loadMenuItems()
{
    QList<Platform::MenuItem *> items;
    auto *previous = new Platform::MenuItem(tr("Go to previous page"), u"goToPreviousPage:"_s,
                                            QString(QChar(0xF700)), this);
    previous->setKeyEquivalentModifierMask(Platform::ModifierFlag::Option);
    auto *next = new Platform::MenuItem(tr("Go to next page"), u"goToNextPage:"_s,
                                        QString(QChar(0xF701)), this);
    next->setKeyEquivalentModifierMask(Platform::ModifierFlag::Option);
    auto *page = new Platform::MenuItem(tr("Go to page…"), u"goToPage:"_s, u"g"_s, this);
    page->setKeyEquivalentModifierMask(Platform::ModifierFlags(Platform::ModifierFlag::Option)
                                       | Platform::ModifierFlag::Command);
    items = { previous, next, page };
    // The item is left out altogether when the subclass does not allow continuous scrolling, just
    // as loadActionBar() leaves out the button.
    if (continuousScrollingAllowed())
        items.append(new Platform::MenuItem(tr("Continuous Scroll"),
                                            u"toggleContinuousScrolling:"_s, QString(), this));
    setMenuItems(items);
}

// Builds the bar below the editor's content and fills it from left to right. The controls are
// created first, then wrapped in bar items, and handed over in a single setItems() call. The order
// of the append calls is the order in which the items are handed to the bar.
void VKTPagedDocumentEditorArea::loadActionBar()
{
    // The separator and the bar are appended to the view's own layout, so the view must already
    // have a box layout when this runs.
    auto *layout = qobject_cast<QBoxLayout *>(view()->layout());
    TAVREL_ASSERT(layout, u"Expected the editor view's layout"_s);
    auto *separator = new WZSeparator;
    separator->setLevel(2);
    separator->setFixedHeight(1);
    layout->addWidget(separator);
    auto *bar
        = new WZActionBar(Platform::Rect(0, 0, view()->bounds().width(), PagedActionBarHeight));
    bar->setObjectName(u"pagedActionBar"_s);
    bar->setFixedHeight(PagedActionBarHeight);
    bar->setEdgeInsets({ 0, 6, 0, 6 });
    layout->addWidget(bar);
    m_actionBar = bar;

    // Page turns are the bar's own buttons, validated with the editor's commands; the style's
    // arrows stand for the system's go-left and go-right images.
    const auto pageTurnItem = [this, bar](QStyle::StandardPixmap arrow, const QString &action,
                                          const QString &toolTip) {
        auto item = std::make_shared<WZActionBarItem>();
        // Read from the style's files once for each style and arrow, not with every editor.
        QStyle *style = static_cast<QWidget *>(bar)->style();
        // The cache is shared by all editors and keyed by style name and arrow, so a change of
        // style gets its own images. It holds QImage values because a static QPixmap must not
        // outlive the application object, while an image may.
        static QHash<QPair<QString, int>, QImage> arrowImages;
        const QPair<QString, int> key(style->name(), int(arrow));
        auto cached = arrowImages.constFind(key);
        if (cached == arrowImages.constEnd())
            cached = arrowImages.insert(key, style->standardIcon(arrow).pixmap(15, 15).toImage());
        item->setImage(*cached);
        item->setTarget(this);
        item->setAction(action);
        item->setToolTip(toolTip);
        item->setMinSize({ 25, 21 });
        item->setMaxSize({ 25, 0 });
        return item;
    };
    const std::shared_ptr<WZActionBarItem> previous
        = pageTurnItem(QStyle::SP_ArrowLeft, u"goToPreviousPage:"_s, tr("Previous page"));
    const std::shared_ptr<WZActionBarItem> next
        = pageTurnItem(QStyle::SP_ArrowRight, u"goToNextPage:"_s, tr("Next page"));
    next->setKeyEquivalent(u"r"_s);

    auto *pages = new QToolButton;
    pages->setObjectName(u"pageButton"_s);
    pages->setFont(pagedActionBarFont(bar));
    pages->setAutoRaise(true);
    pages->setPopupMode(QToolButton::InstantPopup);
    pages->setMenu(new QMenu(pages));
    // Each action carries its zero-based page index as data, set in loadPageMenu(), so the handler
    // does not depend on the translated title.
    connect(pages->menu(), &QMenu::triggered, this,
            [this](QAction *action) { goToPageWithIndex(action->data().toULongLong()); });
    // The menu's items (one a page) are made when it is about to show, not with the editor.
    connect(pages->menu(), &QMenu::aboutToShow, this, [this] { updatePageMenu(); });
    m_pageButton = pages;

    auto *zoom = new MagnificationMenu;
    zoom->setObjectName(u"magnificationButton"_s);
    zoom->setFont(pagedActionBarFont(bar));
    // The tag is stored as item data, and both selectMagnificationTag() and
    // updateMagnificationMenu() find items by it. Row numbers can therefore shift without harm,
    // except for the custom item and its separator.
    zoom->addItem(tr("Fit to Size"), Rules::FitToSizeTag);
    zoom->addItem(tr("Fit to Width"), Rules::FitToWidthTag);
    zoom->insertSeparator(zoom->count());
    for (const int tag : Rules::PresetTags)
        zoom->addItem(u"%1 %"_s.arg(tag), tag);
    // This separator has to stay directly before the custom item: updateMagnificationMenu() hides
    // and shows the row just above the custom one together with it.
    zoom->insertSeparator(zoom->count());
    zoom->addItem(u"9999 %"_s, Rules::CustomTag);
    // QComboBox emits activated when the user picks an item and not when the index is set by code,
    // so updateMagnificationMenu() selecting an item does not start a zoom.
    connect(zoom, &QComboBox::activated, this, [this](int index) {
        if (m_magnificationButton)
            selectMagnificationTag(m_magnificationButton->itemData(index).toInt());
    });
    m_magnificationButton = zoom;

    QList<std::shared_ptr<WZActionBarItem>> items;
    items.append(previous);
    items.append(next);
    items.append(separatorActionBarItem());
    // The width of 86 is a starting value; updatePage() replaces it with one measured from the
    // current title.
    m_pageActionBarItem
        = actionBarViewItem(actionBarHolderOf(pages), { 86, 0 }, { 86, 0 }, { 4, 6, 4, 6 });
    items.append(m_pageActionBarItem);
    items.append(separatorActionBarItem());
    if (continuousScrollingAllowed()) {
        auto *continuous
            = pagedToolButton(u"continuousScrollingButton"_s,
                              u"Icons/VKTContinuousScrollingTemplate"_s, tr("Continuous Scroll"));
        continuous->setCheckable(true);
        // The initial state is set before the signal is connected, so building the bar does not
        // itself call setContinuousScrolling() and lay the pages out again.
        continuous->setChecked(m_continuousScrolling);
        connect(continuous, &QToolButton::toggled, this,
                [this](bool on) { setContinuousScrolling(on); });
        m_continuousScrollingButton = continuous;
        items.append(actionBarViewItem(actionBarHolderOf(continuous), { 23, 0 }, { 23, 0 }, {}));
        items.append(separatorActionBarItem());
    }
    m_zoomActionBarItem
        = actionBarViewItem(actionBarHolderOf(zoom), { 56, 0 }, { 56, 0 }, { 0, 0, 0, 4 });
    m_zoomActionBarItem->setAutovalidates(true);
    items.append(m_zoomActionBarItem);
    items.append(separatorActionBarItem());
    if (hasOutline()) {
        auto *outline = new QComboBox;
        outline->setObjectName(u"outlineButton"_s);
        outline->setFont(pagedActionBarFont(bar));
        items.append(
            actionBarViewItem(actionBarHolderOf(outline), { 30, 0 }, { 160, 0 }, { 0, 0, 0, 4 }));
        items.append(separatorActionBarItem());
    }
    const QString showAll = tr("Show All Quotations");
    auto *checkbox = new QCheckBox(showAll);
    checkbox->setObjectName(u"showOnlySelectedQuotationsButton"_s);
    checkbox->setToolTip(showAll);
    checkbox->setFont(pagedActionBarFont(bar));
    // The box says "show all" and the member says "only selected", so the value is negated here
    // and again in the handler. Both places must keep the negation, or the box would show the
    // reverse of what it does.
    checkbox->setChecked(!m_showOnlySelectedQuotations);
    connect(checkbox, &QCheckBox::toggled, this,
            [this](bool on) { setShowOnlySelectedQuotations(!on); });
    m_showOnlySelectedQuotationsButton = checkbox;
    const double checkboxWidth = QFontMetrics(checkbox->font()).horizontalAdvance(showAll) + 24.0;
    items.append(actionBarViewItem(actionBarHolderOf(checkbox), { checkboxWidth, 14 },
                                   { checkboxWidth, 0 }, { 0, 4, 0, 4 }));
    items.append(actionBarViewItem(actionBarHolderOf(new QWidget), {}, {}, {}));
    auto *margin = pagedToolButton(u"marginButton"_s, u"Icons/VKTToggleViewRightTemplate"_s,
                                   tr("Show/Hide Margin"));
    margin->setCheckable(true);
    margin->setChecked(true);
    // Uses clicked rather than toggled: a setChecked() call from code emits toggled but not
    // clicked, so bringing the button in line with the margin's state cannot toggle the margin a
    // second time.
    connect(margin, &QToolButton::clicked, this, [this] { toggleMargin(m_marginButton); });
    m_marginButton = margin;
    items.append(actionBarViewItem(actionBarHolderOf(margin), { 23, 0 }, { 23, 0 }, {}));
    // Views without a parent are remembered here because the bar does not delete its items' views.
    // They are held by QPointer, so one deleted elsewhere simply reads as null.
    for (const auto &item : std::as_const(items)) {
        if (item->view() && item->view()->parentWidget() == nullptr)
            m_actionBarViews.append(item->view());
    }
    bar->setItems(items);
    // Views that still have no parent after setItems() are made children of the bar. Otherwise
    // such a widget would belong to nobody, and would open as a window of its own if it were
    // shown.
    for (const QPointer<QWidget> &widget : std::as_const(m_actionBarViews)) {
        if (widget && !widget->parentWidget())
            widget->setParent(bar);
    }
}

// Rebuilds the menu from nothing, one checkable item per page. The title counts from 1 and the
// data from 0: the item for index 4 reads "Page 5". No item is checked here; updatePageMenu() does
// that afterwards.
void VKTPagedDocumentEditorArea::loadPageMenu()
{
    if (!m_pageButton)
        return;
    QMenu *menu = m_pageButton->menu();
    menu->clear();
    for (quint64 i = 0; i < m_numberOfPages; ++i) {
        QAction *item = menu->addAction(tr("Page %1   ").arg(i + 1));
        item->setData(QVariant::fromValue(i));
        item->setCheckable(true);
    }
}

// Rebuilds the items when their number no longer equals the page count, otherwise reuses them. The
// check marks are set on all items each time, because clicking a checkable action flips its own
// mark, whether or not the page then changes.
void VKTPagedDocumentEditorArea::updatePageMenu()
{
    if (!m_pageButton)
        return;
    if (quint64(m_pageButton->menu()->actions().size()) != m_numberOfPages)
        loadPageMenu();
    const QList<QAction *> items = m_pageButton->menu()->actions();
    for (qsizetype i = 0; i < items.size(); ++i)
        items.at(i)->setChecked(quint64(i) == m_pageIndex);
}

// Brings the page indicator in line with m_pageIndex and the page count: index 2 of 10 pages gives
// "Page 3 of 10". The title is kept even when there is no button yet; the rest is then skipped. It
// does not compute the index, which is done by updatePageIndex() or goToPageWithIndex()
// beforehand.
void VKTPagedDocumentEditorArea::updatePage()
{
    m_pageTitle = tr("Page %1 of %2").arg(m_pageIndex + 1).arg(m_numberOfPages);
    if (!m_pageButton)
        return;
    m_pageButton->setText(m_pageTitle);
    // A closed menu is left alone, since it is brought up to date whenever it is about to show. An
    // open one would otherwise keep the mark on the page just left.
    if (m_pageButton->menu()->isVisible())
        updatePageMenu();
    if (m_pageActionBarItem) {
        // Measured with the button's own font and rounded up, so that a fractional text width does
        // not cost the last letter; the 12 is room around the text.
        const double width
            = std::ceil(QFontMetrics(m_pageButton->font()).horizontalAdvance(m_pageTitle)) + 12.0;
        const double height = m_pageActionBarItem->minSize().height;
        m_pageActionBarItem->setMinSize(Platform::Size(width, height));
        // The tool button draws its menu arrow beside the title, wider than the platform's: it
        // may grow to its hint, so that the arrow does not cover the title's end.
        m_pageActionBarItem->setMaxSize(
            Platform::Size(std::max<double>(width, m_pageButton->sizeHint().width()), height));
    }
    // Whether the page turn buttons are enabled depends on the page index, so the controls are
    // asked to validate again once the page may have changed.
    Platform::NotificationCenter::defaultCenter().post(WZValidateItemsNotification);
}

// --- Page turns ---

double VKTPagedDocumentEditorArea::pageTurnTime() const
{
    // A clock that was set replaces the running one completely, which lets the caller decide how
    // far apart two page turns lie.
    if (m_pageTurnClock)
        return m_pageTurnClock();
    // One clock serves all editors and starts at the first turn in any of them. Only differences
    // between its readings matter, and each editor keeps its own last timestamp.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Past the first second, so that the first turn never counts as repeated.
    return 2.0 + clock.nsecsElapsed() / 1e9;
}

// Turns one page on from a start page that pageTurnStart() chooses between the current index and
// the previous turn's record. The record is needed in continuous scrolling, where
// updatePageIndex() may set m_pageIndex back to a page the animated scroll is still passing.
void VKTPagedDocumentEditorArea::turnPage(bool forward)
{
    const double now = pageTurnTime();
    const quint64 start
        = Rules::pageTurnStart(m_pageIndex, m_lastPageTurnTimestamp, m_lastPageTurnPageIndex, now);
    // No value means there is no page in that direction. The function then returns before touching
    // the record, so a turn that leads nowhere does not count as the last one.
    const std::optional<quint64> page = Rules::turnedPage(start, m_numberOfPages, forward);
    if (!page)
        return;
    goToPageWithIndex(*page);
    m_lastPageTurnTimestamp = now;
    m_lastPageTurnPageIndex = *page;
}

void VKTPagedDocumentEditorArea::goToPreviousPage(QObject *)
{
    turnPage(false);
}

void VKTPagedDocumentEditorArea::goToNextPage(QObject *)
{
    turnPage(true);
}

void VKTPagedDocumentEditorArea::goToPage(QObject *)
{
    if (!m_goToPageWindowController)
        m_goToPageWindowController = std::make_unique<VKTGoToPageWindowController>();
    // The sheet's answer comes later, when the editor may be gone, so the callback holds a guarded
    // pointer instead of this.
    const QPointer<VKTPagedDocumentEditorArea> self(this);
    Platform::Window *window = projectController()->windowForSheet();
    if (!window && view())
        window = qobject_cast<Platform::Window *>(view()->window());
    if (!window) {
        beep();
        return;
    }
    m_goToPageWindowController->showSheetWithNumberOfPages(
        m_numberOfPages, m_pageIndex, window, [self](quint64 index) {
            // The notFound value stands for no page and is dropped here. Any other index still
            // passes the range check in goToPageWithIndex().
            if (self && index != VKTGoToPageWindowController::notFound)
                self->goToPageWithIndex(index);
        });
}

// Makes a page the current one and brings it into view. The current page and an index past the end
// are ignored, so with 0 pages every call returns at once. Single-page display swaps the page
// shown, while continuous scrolling moves the clip view to a page already laid out.
void VKTPagedDocumentEditorArea::goToPageWithIndex(quint64 index)
{
    if (index == m_pageIndex || index >= m_numberOfPages)
        return;
    m_pageIndex = index;
    if (!m_continuousScrolling) {
        // The selection and the overlays belong to the page being left, so they go before the new
        // page is laid out; scheduleUpdateView() then has the new page's overlays built.
        m_selectionOverlay.reset();
        if (m_overlayView)
            m_overlayView->setOverlays({});
        updateDocumentView();
        scheduleUpdateView();
        m_updatePageInvocation->schedule();
        updateDocumentFrame();
        updateMagnificationMenu();
        // Comes after the layout, frame and magnification updates, because scrollToTop() compares
        // the clip view with the new page's height.
        scrollToTop();
        m_updateSelectedOutlineMenuItemInvocation->schedule();
    } else {
        scrollToPage(index, true);
    }
}

void VKTPagedDocumentEditorArea::scrollToBeginningOfDocument(QObject *)
{
    scrollToPage(0, true);
}

void VKTPagedDocumentEditorArea::scrollToEndOfDocument(QObject *)
{
    // Without this test a document of 0 pages would ask for index 0 - 1, which wraps to the
    // largest unsigned value.
    if (m_numberOfPages > 0)
        scrollToPage(m_numberOfPages - 1, true);
}

void VKTPagedDocumentEditorArea::toggleContinuousScrolling(QObject *)
{
    setContinuousScrolling(!m_continuousScrolling);
}

void VKTPagedDocumentEditorArea::toggleShowAllQuotations(QObject *)
{
    setShowOnlySelectedQuotations(!m_showOnlySelectedQuotations);
}

// A temporary selection goes before selected quotations. Of several quotations the first is used,
// as they may lie too far apart to be centred together.
void VKTPagedDocumentEditorArea::centerSelectionInVisibleArea(QObject *)
{
    if (hasTemporarySelection())
        scrollToLocator(temporarySelectionLocator(), true);
    else if (!selectedQuotations().isEmpty())
        scrollToQuotation(selectedQuotations().first(), true);
    else
        beep();
}

// --- Scrolling ---

void VKTPagedDocumentEditorArea::scrollClipViewTo(const Platform::Point &origin, bool animated)
{
    Platform::ClipView *clip = clipView();
    if (!clip)
        return;
    if (animated)
        clip->animateScrollToPoint(origin);
    else
        clip->scrollToPoint(origin);
    // Has the scroll view take over the clip view's new position, so that its scroll bars agree
    // with what is visible.
    if (m_scrollView)
        m_scrollView->reflectScrolledClipView(clip);
}

void VKTPagedDocumentEditorArea::scrollToTop()
{
    Platform::ClipView *clip = clipView();
    if (!clip || !m_magnificationView)
        return;
    // When the whole magnified document fits into the clip view there is nothing to scroll, and
    // its position is left as it is.
    if (clip->bounds().height() < m_magnificationView->frame().height())
        scrollClipViewTo(m_magnificationView->frame().origin, false);
}

// Puts the page's top edge at the top of the visible area and keeps the horizontal position. The
// work runs in a deferred block, so the frame is looked up when the layout exists and not when the
// call is made; the guarded pointer covers an editor deleted while the block waits.
void VKTPagedDocumentEditorArea::scrollToPage(quint64 index, bool animated)
{
    const QPointer<VKTPagedDocumentEditorArea> self(this);
    performAfterLoading([self, index, animated] {
        if (!self)
            return;
        Platform::ClipView *clip = self->clipView();
        if (!clip || !self->m_magnificationView || !self->pagedDocumentView())
            return;
        if (clip->bounds().height() >= self->m_magnificationView->frame().height())
            return;
        // Page frames are in unmagnified document coordinates, whereas the clip view scrolls in
        // its own. At 200 % a page starting at 800 in the column lies 1600 below the column's top
        // there, so the frame must be converted first.
        const Platform::Rect frame
            = clip->convertRectFromView(self->frameForPage(index), self->pagedDocumentView());
        self->scrollClipViewTo(Platform::Point(clip->bounds().minX(), frame.minY()), animated);
    });
}

void VKTPagedDocumentEditorArea::scrollToQuotation(VKTQuotation *quotation, bool animated)
{
    if (!quotation)
        return;
    scrollToLocator(locatorForQuotation(quotation), animated);
    VKTDocumentEditorArea::scrollToQuotation(quotation, animated);
}

void VKTPagedDocumentEditorArea::scrollToLocator(const VKTLocatorPtr &locator, bool animated)
{
    if (!locator)
        return;
    const QPointer<VKTPagedDocumentEditorArea> self(this);
    performAfterLoading([self, locator, animated] {
        if (!self)
            return;
        // In single-page display the page has to be turned before the bounds are taken, since they
        // depend on the layout. If the shown page is already among the locator's pages it stays: a
        // passage on pages 3 and 4 does not jump back to 3 while 4 is shown.
        if (!self->m_continuousScrolling) {
            const QList<quint64> pages = self->pageIndexesForLocator(locator);
            if (pages.isEmpty())
                return;
            if (!pages.contains(self->m_pageIndex))
                self->goToPageWithIndex(pages.first());
        }
        const Platform::Rect bounds = self->boundsForLocator(locator);
        // Bounds without width and height mean there is no place to go to. Bounds with just one of
        // them zero, such as a thin line, are still scrolled to.
        if (bounds.size.width == 0 && bounds.size.height == 0)
            return;
        if (VKTPagedDocumentView *container = self->pagedDocumentView())
            VKTCenteredScroll::scrollRectToVisibleCenteredOn(container, bounds, animated);
    });
}

void VKTPagedDocumentEditorArea::scrollToPageRect(quint64 index, const Platform::Rect &rect,
                                                  bool centered, bool animated)
{
    // Single-page display lays out the current page alone, so the page is turned before the
    // rectangle is converted. Unlike scrollToLocator() this does not wait for loading: without the
    // views it returns without scrolling.
    if (!m_continuousScrolling)
        goToPageWithIndex(index);
    VKTPagedDocumentView *container = pagedDocumentView();
    Platform::ClipView *clip = clipView();
    if (!container || !clip)
        return;
    const Platform::Rect inDocument = convertRectFromPage(rect, index);
    if (centered) {
        VKTCenteredScroll::scrollRectToVisibleCenteredOn(container, inDocument, animated);
        return;
    }
    const Platform::Rect inClip = clip->convertRectFromView(inDocument, container);
    scrollClipViewTo(Platform::Point(clip->bounds().minX(), inClip.maxY()), animated);
}

void VKTPagedDocumentEditorArea::scrollRelative(const Platform::Point &offset, bool animated)
{
    const QPointer<VKTPagedDocumentEditorArea> self(this);
    performAfterLoading([self, offset, animated] {
        if (!self || !self->clipView())
            return;
        // The origin is read when the block runs, so offsets asked for while the document loads
        // are each added to the position at that time.
        const Platform::Point origin = self->clipView()->bounds().origin;
        self->scrollClipViewTo(Platform::Point(origin.x + offset.x, origin.y + offset.y), animated);
    });
}

// Derives the current page from the scroll position in continuous scrolling, using the top edge of
// the visible area in document coordinates, the same coordinates as the page frames. In
// single-page display the index is left alone, because scrolling within one page does not change
// it.
void VKTPagedDocumentEditorArea::updatePageIndex()
{
    if (m_continuousScrolling) {
        QList<Platform::Rect> frames;
        for (quint64 i = 0; i < m_numberOfPages; ++i)
            frames.append(frameForPage(i));
        const quint64 page = Rules::pageAtTop(frames, visibleDocumentRect().minY());
        if (page != m_pageIndex)
            m_pageIndex = page;
    }
    // Scheduled even when the index stays the same, since the title also shows the page count.
    // Going through the invocation keeps a run of scroll events from rebuilding the title each
    // time.
    m_updatePageInvocation->schedule();
}

// --- Zoom ---

void VKTPagedDocumentEditorArea::zoomIn(QObject *)
{
    if (m_magnificationView)
        m_magnificationView->zoomIn();
}

void VKTPagedDocumentEditorArea::zoomOut(QObject *)
{
    if (m_magnificationView)
        m_magnificationView->zoomOut();
}

void VKTPagedDocumentEditorArea::zoomToActualSize(QObject *)
{
    if (m_magnificationView)
        m_magnificationView->zoomToActualSize();
}

void VKTPagedDocumentEditorArea::zoomFitInSize(QObject *)
{
    if (m_magnificationView)
        m_magnificationView->zoomFitInSize();
}

void VKTPagedDocumentEditorArea::zoomFitInWidth(QObject *)
{
    if (m_magnificationView)
        m_magnificationView->zoomFitInWidth();
}

// Preset tags are percentages, so tag 150 gives a factor of 1.5. Apart from the two fit tags,
// values outside 1 to 400 do nothing.
void VKTPagedDocumentEditorArea::selectMagnificationTag(int tag)
{
    if (tag == Rules::FitToWidthTag)
        zoomFitInWidth(nullptr);
    else if (tag == Rules::FitToSizeTag)
        zoomFitInSize(nullptr);
    else if (tag >= 1 && tag <= 400 && m_magnificationView) {
        // Both fit modes are switched off first; while one is on, the magnification follows the
        // size of the view and the chosen preset would not last.
        m_magnificationView->setFitToSize(false);
        m_magnificationView->setFitToWidth(false);
        m_magnificationView->magnifyVisibleRectWithFactor(tag / 100.0);
        updateMagnificationMenu();
    }
}

void VKTPagedDocumentEditorArea::updateMagnificationMenu()
{
    if (!m_magnificationButton || !m_magnificationView)
        return;
    QComboBox *menu = m_magnificationButton;
    const int custom = menu->findData(Rules::CustomTag);
    // The custom item must not be row 0, because the row before it is addressed below as custom -
    // 1. The assertion also catches a menu built without the fit items.
    TAVREL_ASSERT(custom > 0 && menu->findData(Rules::FitToSizeTag) >= 0
                      && menu->findData(Rules::FitToWidthTag) >= 0,
                  u"Missing outlet"_s);
    const Rules::MagnificationMenuState state = Rules::magnificationMenuState(
        m_magnificationView->magnificationFactor(), m_magnificationView->fitToSize(),
        m_magnificationView->fitToWidth());
    // Setting the index from code would otherwise emit the combo box's change signals, as if a
    // magnification had been picked.
    const QSignalBlocker blocker(menu);
    if (state.selectedTag == Rules::CustomTag)
        menu->setItemText(custom, state.customTitle);
    // The custom item and the separator before it show only while a magnification no preset
    // matches is selected.
    if (auto *view = qobject_cast<QListView *>(menu->view())) {
        view->setRowHidden(custom, !state.customShown);
        view->setRowHidden(custom - 1, !state.customShown);
    }
    menu->setCurrentIndex(menu->findData(state.selectedTag));
    if (m_zoomActionBarItem) {
        // Measured after the index is set, because currentText() is the newly selected title: "50
        // %" needs less room than a longer custom one.
        const double width
            = std::ceil(QFontMetrics(menu->font()).horizontalAdvance(menu->currentText())) + 16.0;
        m_zoomActionBarItem->setMinSize(
            Platform::Size(width, m_zoomActionBarItem->minSize().height));
        // The combo box draws its arrow and frame beside the title: it may grow to its hint.
        m_zoomActionBarItem->setMaxSize(
            Platform::Size(std::max<double>(width, menu->sizeHint().width()),
                           m_zoomActionBarItem->maxSize().height));
    }
}

// --- Find ---

void VKTPagedDocumentEditorArea::performFindPanelAction(QObject *sender)
{
    // The sender's tag selects the operation: 1 shows the bar, 2 and 3 step forwards and
    // backwards, 7 searches for the selected text. validateUserInterfaceItem() uses the same
    // numbers, so both must change together.
    const qint64 tag = pagedTagOf(sender);
    switch (tag) {
    case 1:
        showFindPanel(sender);
        break;
    case 2:
        nextMatch(sender);
        break;
    case 3:
        previousMatch(sender);
        break;
    case 7:
        setFindString(sender);
        break;
    default:
        break;
    }
}

void VKTPagedDocumentEditorArea::performTextFinderAction(QObject *sender)
{
    const qint64 tag = pagedTagOf(sender);
    if (tag == 11)
        hideFindPanel(sender);
    else
        performFindPanelAction(sender);
}

void VKTPagedDocumentEditorArea::showFindPanel(QObject *)
{
    // The flag is set before anything else because updateFindLocators() searches only while it is
    // true. The panel is made next, so that the frame update can already take it into account.
    m_findPanelVisible = true;
    VKTFindPanel *panel = findPanel();
    updateFramesAnimated(true);
    if (panel)
        panel->activate();
    updateFindLocators();
}

// Clearing the flag first makes updateFindLocators() take its removing branch, which empties the
// matches and the status text. The panel and m_findIndex are kept, so showing the bar again with
// the same search returns to the same match if it still exists.
void VKTPagedDocumentEditorArea::hideFindPanel(QObject *)
{
    m_findPanelVisible = false;
    updateFramesAnimated(true);
    updateFindLocators();
}

void VKTPagedDocumentEditorArea::setFindString(QObject *sender)
{
    showFindPanel(sender);
    if (!findPanel() || !hasTemporarySelection())
        return;
    const VKTLocatorPtr locator = temporarySelectionLocator();
    m_findPanel->findText(VKTDocumentView::textContentForLocator(document(), locator.get()));
}

// Either searches again or drops the matches. It searches when the bar is visible, exists and no
// removal was asked for; otherwise the list and the status text are emptied.
void VKTPagedDocumentEditorArea::updateFindLocators()
{
    if (m_findPanelVisible && !m_shouldRemoveFindLocatorsOnNextUpdate && m_findPanel) {
        m_findLocators
            = locatorsForText(m_findPanel->searchString(), m_findPanel->ignoreCase() ? 1 : 0);
        // A new search may find fewer matches than the last one. With index 7 and 3 matches the
        // index returns to 0, which keeps the at() call below in range.
        if (m_findIndex >= m_findLocators.size())
            m_findIndex = 0;
        // Invoked at once rather than scheduled, so the overlays for the new matches are up to
        // date before the view scrolls to one of them.
        m_updateViewInvocation->invoke();
        m_findPanel->setStatusText(
            Rules::findStatusText(m_findLocators.size(), m_findIndex, m_findPanel->searchString()));
        if (!m_findLocators.isEmpty())
            scrollToLocator(m_findLocators.at(m_findIndex), true);
        return;
    }
    m_findLocators.clear();
    if (m_findPanel)
        m_findPanel->setStatusText(QString());
    scheduleUpdateView();
    // The request to remove holds for one update. Left set, it would keep the next search from
    // finding anything.
    m_shouldRemoveFindLocatorsOnNextUpdate = false;
}

// Moves to the neighbouring match and scrolls to it. Without a next index it beeps and leaves
// index, view and status text as they were. The locators themselves stay the same, so no new
// search is made.
void VKTPagedDocumentEditorArea::stepFind(bool forward)
{
    const std::optional<qsizetype> index = Rules::steppedFindIndex(
        m_findIndex, m_findLocators.size(), forward, findPanel() && findPanel()->wrapAround());
    if (!index) {
        beep();
        return;
    }
    m_findIndex = *index;
    scrollToLocator(m_findLocators.at(m_findIndex), true);
    scheduleUpdateView();
    if (m_findPanel)
        m_findPanel->setStatusText(
            Rules::findStatusText(m_findLocators.size(), m_findIndex, m_findPanel->searchString()));
}

// Find Next and Find Previous of the menu and the keys step as the bar's arrows do: a search
// another bar made (which dropped the matches) is searched first.
void VKTPagedDocumentEditorArea::nextMatch(QObject *)
{
    if (findPanel() && findPanel()->searchModifiedByPasteboard())
        m_findPanel->selectPreviousNextResult(1);
    else
        stepFind(true);
}

void VKTPagedDocumentEditorArea::previousMatch(QObject *)
{
    if (findPanel() && findPanel()->searchModifiedByPasteboard())
        m_findPanel->selectPreviousNextResult(0);
    else
        stepFind(false);
}

// Losing the focus drops the matches while the bar itself stays visible, which is why a separate
// flag is used instead of m_findPanelVisible.
void VKTPagedDocumentEditorArea::findPanelDidDeactivate(VKTFindPanel *)
{
    m_shouldRemoveFindLocatorsOnNextUpdate = true;
    updateFindLocators();
}

// A changed search starts again at the first match, since the old index counted matches of another
// search.
void VKTPagedDocumentEditorArea::findPanelDidChange(VKTFindPanel *)
{
    m_findIndex = 0;
    updateFindLocators();
}

void VKTPagedDocumentEditorArea::findPanelDidSelectPreviousMatch(VKTFindPanel *)
{
    previousMatch(nullptr);
}

void VKTPagedDocumentEditorArea::findPanelDidSelectNextMatch(VKTFindPanel *)
{
    nextMatch(nullptr);
}

void VKTPagedDocumentEditorArea::findPanelDidCancel(VKTFindPanel *)
{
    hideFindPanel(nullptr);
}
