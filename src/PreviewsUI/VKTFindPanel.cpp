/*
 * Keeps a search string and a case option in step between the search field, the find pasteboard
 * and a delegate that does the searching. Typing, Return, the case item and findText() write the
 * pasteboard and then report the change. Each write stores the pasteboard's change count and posts
 * a notification; a read returns early when the count is the stored one, so a panel does not take
 * in its own write. A search read from the pasteboard is only marked, and the next arrow reports
 * it before it steps. cancelOperation() leaves the field disabled until activate() is called.
 */
#include "PreviewsUI/VKTFindPanel.h"

#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "PreviewsUI/VKTFindSearchField.h"
#include "PreviewsUI/VKTFindSearchFieldCell.h"
#include "PreviewsUI/VKTFindTextView.h"
#include "Shell/VKTApplicationState.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QString selectIgnoreCaseSelector = u"selectIgnoreCase:"_s;
const QString selectWrapAroundSelector = u"selectWrapAround:"_s;

QString panelString(const char *key, const char *english)
{
    // The arguments change places: Qt looks the text up by the English string, which is also the
    // fallback, and takes the key as the disambiguation.
    return QCoreApplication::translate("VKTFindPanel", english, key);
}

QFont findPanelFont(const QWidget *widget)
{
    QFont font = widget->font();
    // Scales the widget's own size, so 13 points become 11 and 26 become 22.
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

} // namespace

VKTFindPanelDelegate::~VKTFindPanelDelegate() = default;

Platform::Pasteboard *VKTFindPanel::findPasteboard()
{
    return Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
}

// The search field has to exist before the first read of the pasteboard, which may put a string
// into it. The observers are added last, when the widgets they reach are in place.
VKTFindPanel::VKTFindPanel(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setObjectName(u"findPanel"_s);
    setFixedHeight(Height);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(4);
    column->addLayout(row, 1);
    auto *separator = new WZSeparator;
    separator->setLevel(2);
    separator->setFixedHeight(1);
    column->addWidget(separator);

    auto *label = new QLabel(panelString("initWithFrame.findLabel", "Find"));
    label->setFont(findPanelFont(this));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured from the translated text in the label's font plus 8 pixels, so a longer translation
    // widens the label instead of being cut.
    label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(label->text()) + 8);
    row->addWidget(label);

    auto *field = new VKTFindSearchField;
    field->setObjectName(u"findSearchField"_s);
    field->setFont(findPanelFont(this));
    field->statusTextField()->setFont(findPanelFont(this));
    field->setFrame(true);
    // Lets eventFilter() see Escape and Return before the field handles them.
    field->installEventFilter(this);
    m_searchField = field;
    // textEdited is emitted for the user's edits but not for setText(). With textChanged, a string
    // taken from the pasteboard would be written straight back to it.
    connect(field, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    row->addWidget(field, 1);

    // The search icon opens the options, checked as they stand.
    auto *menu = new Platform::Menu(QString(), this);
    for (const auto &[title, selector] :
         { std::pair { panelString("initWithFrame.ignoreCase", "Ignore Case"),
                       selectIgnoreCaseSelector },
           std::pair { panelString("initWithFrame.wrapAround", "Wrap Around"),
                       selectWrapAroundSelector } }) {
        auto *item = new Platform::MenuItem(title, selector, QString(), menu);
        item->setCheckable(true);
        // The panel is the target, so the items run the handlers added below and get their check
        // marks from validateUserInterfaceItem().
        item->setTarget(this);
        menu->addItem(item);
    }
    m_searchMenu = menu;
    addActionHandler(selectIgnoreCaseSelector,
                     [this](QObject *sender) { selectIgnoreCase(sender); });
    addActionHandler(selectWrapAroundSelector,
                     [this](QObject *sender) { selectWrapAround(sender); });
    connect(field->searchIconAction(), &QAction::triggered, this, [this] {
        // The point (0, height) is the field's lower left corner, so the menu opens directly below
        // the field.
        if (m_searchMenu && m_searchField)
            m_searchMenu->popUpContextMenu(
                m_searchField->mapToGlobal(QPoint(0, m_searchField->height())));
    });

    // Find commands given while the field is edited go on behind the bar.
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        addActionHandler(selector, [this, selector](QObject *sender) {
            // The field editor is asked for when the command arrives, not when the handler is
            // added.
            if (m_searchField)
                m_searchField->cell()
                    ->fieldEditorForView(m_searchField)
                    ->performAction(selector, sender);
        });

    // Makes one arrow and appends it to the row, so the order of the two calls below is the order
    // on screen. Its segment, 0 or 1, is what a click passes to selectPreviousNextResult().
    const auto arrow
        = [this, row](Qt::ArrowType type, const char *key, const char *tip, int segment) {
              auto *button = new QToolButton;
              button->setArrowType(type);
              button->setAutoRaise(true);
              button->setFixedSize(19, 20);
              button->setToolTip(panelString(key, tip));
              // A click leaves the focus in the search field, so the user can go on typing.
              button->setFocusPolicy(Qt::NoFocus);
              connect(button, &QToolButton::clicked, this,
                      [this, segment] { selectPreviousNextResult(segment); });
              row->addWidget(button);
              return button;
          };
    row->addSpacing(1);
    m_previousButton = arrow(Qt::LeftArrow, "initWithFrame.segmentedCell.toolTip.previous",
                             "Find the previous occurrence of the search text.", 0);
    m_nextButton = arrow(Qt::RightArrow, "initWithFrame.segmentedCell.toolTip.next",
                         "Find the next occurrence of the search text.", 1);

    auto *done = new QPushButton(panelString("initWithFrame.doneButton", "Done"));
    done->setFont(findPanelFont(this));
    done->setFocusPolicy(Qt::NoFocus);
    // The text's width plus 22 pixels in all: a text 30 pixels wide gives a button of 52.
    done->setFixedWidth(QFontMetrics(done->font()).horizontalAdvance(done->text()) + 14 + 8);
    connect(done, &QPushButton::clicked, this, [this, done] { cancelOperation(done); });
    m_doneButton = done;
    row->addWidget(done);

    // Nobody to tell yet: the delegate comes later.
    loadSearchStringFromPasteboard();

    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const QPointer<VKTFindPanel> self(this);
    // This handler also hears the panel's own posts; loadSearchStringFromPasteboard() then finds
    // the change count it has stored and returns.
    m_observers << center.addObserver(
        VKTFindPasteboardHasChangedNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self)
                self->loadSearchStringFromPasteboard();
        },
        u"VKTFindPanel"_s);
    // A search made in another program shows in the bar of the window worked in.
    m_observers << center.addObserver(
        Platform::WindowDidBecomeKeyNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self)
                self->loadFromPasteboardWhileKey();
        },
        u"VKTFindPanel"_s);
    m_applicationState = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                 [this](Qt::ApplicationState state) {
                                     if (state == Qt::ApplicationActive)
                                         loadFromPasteboardWhileKey();
                                 });
}

VKTFindPanel::~VKTFindPanel()
{
    // The tokens are given back one by one, as the notification center knows nothing of the
    // panel's lifetime.
    for (const Platform::NotificationCenter::ObserverToken token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Cut here because QObject would drop the connection only after the panel's members are
    // destroyed, while the handler uses them.
    disconnect(m_applicationState);
    // The field is a child widget and may outlast this destructor body, so its events must stop
    // coming here first.
    if (m_searchField)
        m_searchField->removeEventFilter(this);
}

void VKTFindPanel::loadFromPasteboardWhileKey()
{
    // Called when the application became active or a window key; Qt's application state is
    // not reported everywhere (offscreen it never turns active), so the key window decides.
    Platform::Window *key = Platform::Application::shared().keyWindow();
    // Every open panel hears of the change, but only the one in the key window reads. The others
    // keep their older change count and so still notice the difference when their own window
    // becomes key.
    if (key && key == window())
        loadSearchStringFromPasteboard();
}

void VKTFindPanel::activate()
{
    // Must come first: a disabled widget does not take the focus, and cancelOperation() leaves the
    // field disabled.
    m_searchField->setEnabled(true);
    m_searchField->setFocus(Qt::OtherFocusReason);
    m_searchField->selectAll();
}

void VKTFindPanel::findText(const QString &string)
{
    // The string is set before the pasteboard is written, because the write sends m_searchString.
    // The selection comes after it too, since setText() drops any selection.
    setSearchString(string);
    m_searchField->selectAll();
    loadSearchStringToPasteboard();
    // The change is reported on the next line, so an arrow need not report it again.
    m_searchModifiedByPasteboard = false;
    tellChange();
}

void VKTFindPanel::setSearchString(const QString &string)
{
    m_searchString = string;
    // setText() moves the cursor to the end and clears the undo history, so it is skipped when the
    // field already shows the string.
    if (m_searchField->text() != string)
        m_searchField->setText(string);
}

bool VKTFindPanel::wrapAround() const
{
    return VKTApplicationState::sharedInstance().findWrapAround();
}

void VKTFindPanel::setWrapAround(bool wrapAround)
{
    VKTApplicationState::sharedInstance().setFindWrapAround(wrapAround);
}

QString VKTFindPanel::statusText() const
{
    return m_searchField->statusString();
}

void VKTFindPanel::setStatusText(const QString &text)
{
    m_searchField->setStatusString(text);
}

VKTFindSearchField *VKTFindPanel::searchField() const
{
    return m_searchField;
}

QToolButton *VKTFindPanel::previousButton() const
{
    return m_previousButton;
}

QToolButton *VKTFindPanel::nextButton() const
{
    return m_nextButton;
}

QPushButton *VKTFindPanel::doneButton() const
{
    return m_doneButton;
}

Platform::Menu *VKTFindPanel::searchMenu() const
{
    return m_searchMenu;
}

QLabel *VKTFindPanel::statusLabel() const
{
    return m_searchField->statusTextField();
}

void VKTFindPanel::tellChange()
{
    if (m_delegate)
        m_delegate->findPanelDidChange(this);
}

void VKTFindPanel::search(QObject *)
{
    // The field's text is taken without comparing it to the old string, so an unchanged text is
    // written and reported again as well.
    m_searchString = m_searchField->text();
    loadSearchStringToPasteboard();
    m_searchModifiedByPasteboard = false;
    tellChange();
}

void VKTFindPanel::controlTextDidChange()
{
    search(m_searchField);
}

void VKTFindPanel::selectIgnoreCase(QObject *)
{
    m_ignoreCase = !m_ignoreCase;
    // The case option travels with the string, so the pasteboard is written although the string is
    // the same.
    loadSearchStringToPasteboard();
    m_searchModifiedByPasteboard = false;
    tellChange();
}

void VKTFindPanel::selectWrapAround(QObject *)
{
    // The application state holds the value, so there is no member to update and nothing to write
    // to the pasteboard.
    setWrapAround(!wrapAround());
    tellChange();
}

void VKTFindPanel::selectPreviousNextResult(int segment)
{
    // A search the pasteboard brought is searched before the bar moves through its matches.
    if (m_searchModifiedByPasteboard) {
        // After another program's search is taken over, the first click on the next arrow reports
        // findPanelDidChange() and then findPanelDidSelectNextMatch(); the second click reports
        // only the latter.
        m_searchModifiedByPasteboard = false;
        tellChange();
    }
    if (!m_delegate)
        return;
    if (segment != 0)
        m_delegate->findPanelDidSelectNextMatch(this);
    else
        m_delegate->findPanelDidSelectPreviousMatch(this);
}

void VKTFindPanel::cancelOperation(QObject *)
{
    // A focused field that is disabled passes the focus on to the next widget of the window's
    // chain, anywhere in it; given up first, the focus is left for the host to place.
    if (m_searchField->hasFocus())
        m_searchField->clearFocus();
    // Done before the delegate is told, so the host finds the field already without focus and
    // disabled.
    m_searchField->setEnabled(false);
    if (m_delegate)
        m_delegate->findPanelDidCancel(this);
}

bool VKTFindPanel::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // The states are worked out at each validation, because another panel may have switched wrap
    // around in the meantime. Find commands are judged by the same field editor that would carry
    // them out, and other actions count as enabled.
    const QString action = item.action();
    if (action == selectIgnoreCaseSelector)
        item.setState(m_ignoreCase ? Platform::ControlState::On : Platform::ControlState::Off);
    else if (action == selectWrapAroundSelector)
        item.setState(wrapAround() ? Platform::ControlState::On : Platform::ControlState::Off);
    else if (VKTFindTextView::isFindAction(action) && m_searchField)
        return m_searchField->cell()
            ->fieldEditorForView(m_searchField)
            ->validateUserInterfaceItem(item);
    return true;
}

void VKTFindPanel::loadSearchStringToPasteboard()
{
    Platform::Pasteboard *pasteboard = findPasteboard();
    // Both types are declared before their contents are set.
    pasteboard->declareTypes(
        { Platform::PasteboardTypeString, Platform::PasteboardTypeFindPanelSearchOptions });
    // Substring match is written for other readers; this panel reads back only the case option.
    pasteboard->setPropertyList(
        QVariantMap { { Platform::FindPanelCaseInsensitiveSearch, m_ignoreCase },
                      { Platform::FindPanelSubstringMatch, true } },
        Platform::PasteboardTypeFindPanelSearchOptions);
    pasteboard->setString(m_searchString);
    // Has to follow the last write and precede the post. If the count has gone from 7 to 8, this
    // panel stores 8 and its own handler returns, while a panel that still holds 7 reads the new
    // search.
    m_lastChangeCountOfPasteboard = pasteboard->changeCount();
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification,
                                                       this);
}

void VKTFindPanel::loadSearchStringFromPasteboard()
{
    Platform::Pasteboard *pasteboard = findPasteboard();
    if (m_lastChangeCountOfPasteboard == pasteboard->changeCount())
        return;
    const QVariantMap options
        = pasteboard->propertyListForType(Platform::PasteboardTypeFindPanelSearchOptions).toMap();
    // Without a case entry the current option stands. The mark is set only when the value differs,
    // so unchanged options do not make the next arrow repeat the search.
    if (const auto found = options.constFind(Platform::FindPanelCaseInsensitiveSearch);
        found != options.constEnd() && found->toBool() != m_ignoreCase) {
        m_ignoreCase = found->toBool();
        m_searchModifiedByPasteboard = true;
    }
    if (pasteboard->types().contains(Platform::PasteboardTypeString)) {
        const QString string = pasteboard->stringForType(Platform::PasteboardTypeString);
        // Qt treats a null and an empty string as equal, so the null test is what lets a panel
        // without a string yet take an empty one.
        if (m_searchString.isNull() || string != m_searchString) {
            setSearchString(string.isNull() ? u""_s : string);
            m_searchModifiedByPasteboard = true;
        }
    }
    // Stored even when neither string nor option differed, so the same contents are not read
    // twice. The delegate is told in that case too, since the count had changed.
    m_lastChangeCountOfPasteboard = pasteboard->changeCount();
    if (m_delegate)
        m_delegate->findPanelDidDeactivate(this);
}

bool VKTFindPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField) {
        const auto type = event->type();
        // Qt sends ShortcutOverride before the KeyPress of the same key. Accepting it keeps a
        // shortcut on Escape from taking the key, and only the KeyPress that follows cancels, so
        // the delegate is told once.
        if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape closes the bar; the search field never gets to clear its text with it.
            event->accept();
            if (type == QEvent::KeyPress)
                cancelOperation(m_searchField);
            return true;
        }
        if (type == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Modifiers are not looked at, so Shift with Return acts like Return. The event ends
            // here and QLineEdit does not emit returnPressed.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Return reports the field's text again; it never steps to a match.
                search(m_searchField);
                return true;
            }
        }
    }
    return WZView::eventFilter(watched, event);
}
