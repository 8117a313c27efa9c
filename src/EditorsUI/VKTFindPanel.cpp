/*
 * Builds the find bar and turns typing, Return, Escape and its buttons into calls on a delegate,
 * which does the matching and reports back through the status text. The current search is held in
 * m_searchString and mirrored to the find pasteboard, from which activate() picks up a search made
 * elsewhere. Closing disables the field and activate() enables it again, so a host has to call
 * activate() each time it shows the bar. The status label lies inside the field, and an event
 * filter keeps its place in step with the field's size and clear button.
 */
#include "EditorsUI/VKTFindPanel.h"

#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Shell/VKTApplicationState.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The English text is the source string, shown when no translation is found; the key serves as the
// disambiguation, so equal English texts can be translated apart.
QString panelString(const char *key, const char *english)
{
    return QCoreApplication::translate("VKTFindPanel", english, key);
}

QFont findPanelFont(const QWidget *widget)
{
    QFont font = widget->font();
    // Scales with the widget's own font: 13 points become 11, 26 become 22.
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

Platform::Pasteboard *findPasteboard()
{
    return Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
}

// An empty search is written too: a search cleared in one bar is the last one made.
void writeToFindPasteboard(const QString &string)
{
    // An equal string is not written again, so repeating a search leaves the pasteboard's content
    // alone. The type check comes first because a pasteboard without a string must not pass for
    // one holding an empty search.
    Platform::Pasteboard *pasteboard = findPasteboard();
    if (pasteboard->types().contains(Platform::PasteboardTypeString)
        && pasteboard->stringForType() == string)
        return;
    pasteboard->declareTypes({ Platform::PasteboardTypeString });
    pasteboard->setString(string);
}

} // namespace

VKTFindPanelDelegate::~VKTFindPanelDelegate() = default;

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
    label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(label->text()) + 8);
    row->addWidget(label);

    auto *field = new VKTNonAnimatedSearchField;
    field->setObjectName(u"findSearchField"_s);
    field->setFont(findPanelFont(this));
    field->setFrame(true);
    field->installEventFilter(this);
    if (QToolButton *clear = Platform::SearchField::clearButtonOf(*field))
        clear->installEventFilter(this);
    m_searchField = field;
    // textEdited fires for the user's edits only, not for setText(), so setSearchString() can fill
    // the field without starting a search.
    connect(field, &QLineEdit::textEdited, this, [this] { search(m_searchField); });
    row->addWidget(field, 1);

    // A child of the field, not of the row: it is drawn over the text area and placed by hand in
    // layoutStatus(). Being transparent for the mouse, it lets clicks through to the field
    // beneath.
    auto *status = new QLabel(field);
    status->setObjectName(u"findStatusLabel"_s);
    status->setFont(findPanelFont(this));
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::Text));
    status->setPalette(palette);
    status->hide();
    m_statusLabel = status;

    const auto arrow
        = [this, row](Qt::ArrowType type, const char *key, const char *tip, int segment) {
              auto *button = new QToolButton;
              button->setArrowType(type);
              button->setAutoRaise(true);
              button->setFixedSize(19, 20);
              button->setToolTip(panelString(key, tip));
              // Clicking an arrow leaves the focus in the search field, so typing and Return go on
              // working there.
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
    done->setFixedWidth(QFontMetrics(done->font()).horizontalAdvance(done->text()) + 14 + 8);
    connect(done, &QPushButton::clicked, this, [this, done] { cancelOperation(done); });
    m_doneButton = done;
    row->addWidget(done);
}

VKTFindPanel::~VKTFindPanel()
{
    // The field is a child widget and is deleted by the base class after this body; it stops
    // reporting to the panel before the panel's members go.
    if (m_searchField)
        m_searchField->removeEventFilter(this);
}

void VKTFindPanel::activate()
{
    // The search of another find bar comes along: every bar shares the find pasteboard.
    Platform::Pasteboard *pasteboard = findPasteboard();
    const QString shared = pasteboard->stringForType();
    // Only a differing search is taken over. If this bar holds "bar" and "foo" was searched
    // elsewhere, it now shows "foo" and the delegate searches again; with "foo" in both, the
    // matches already found stay as they are.
    if (pasteboard->types().contains(Platform::PasteboardTypeString) && shared != m_searchString) {
        setSearchString(shared);
        if (m_delegate)
            m_delegate->findPanelDidChange(this);
    }
    // cancelOperation() left the field disabled, and a disabled widget takes no focus, so enabling
    // comes first. With the whole text selected, the next key typed replaces the old search.
    m_searchField->setEnabled(true);
    m_searchField->setFocus(Qt::OtherFocusReason);
    m_searchField->selectAll();
}

void VKTFindPanel::findText(const QString &string)
{
    // The string is stored and shared before the delegate hears of it, so a delegate that reads
    // the search string gets the new one. The delegate is called even if the string is unchanged.
    setSearchString(string);
    m_searchField->selectAll();
    writeToFindPasteboard(string);
    if (m_delegate)
        m_delegate->findPanelDidChange(this);
}

void VKTFindPanel::setSearchString(const QString &string)
{
    // Sets the state alone: neither the pasteboard nor the delegate is told, which is left to the
    // callers. The comparison avoids a needless setText(), which would move the cursor and drop
    // the field's undo history.
    m_searchString = string;
    if (m_searchField->text() != string)
        m_searchField->setText(string);
}

bool VKTFindPanel::wrapAround() const
{
    // Kept in the shared application state, so the setting is common to all find panels and not a
    // property of this one.
    return VKTApplicationState::sharedInstance().findWrapAround();
}

void VKTFindPanel::setWrapAround(bool wrapAround)
{
    VKTApplicationState::sharedInstance().setFindWrapAround(wrapAround);
}

void VKTFindPanel::setStatusText(const QString &text)
{
    if (text == m_statusText)
        return;
    // Besides being shown, the stored text tells returnPressed() whether a result is on display;
    // an empty one hides the label and makes Return search afresh.
    m_statusText = text;
    m_statusLabel->setText(text);
    m_statusLabel->setVisible(!text.isEmpty());
    layoutStatus();
}

void VKTFindPanel::layoutStatus()
{
    // The status stands at the right end of the field's text area, before the clear button
    // the field shows while it holds text; the text ends 2 points before the status.
    const int width = m_statusText.isEmpty()
        ? 0
        : QFontMetrics(m_statusLabel->font()).horizontalAdvance(m_statusText) + 1;
    // For a text 40 wide, width is 41 and the margin 43. In a field 200 wide, right starts at 195;
    // a clear button at 180 pulls it to 178, so the label spans 137 to 177. Without a status the
    // margin goes back to 0.
    QMargins margins = m_searchField->textMargins();
    margins.setRight(width > 0 ? width + 2 : 0);
    m_searchField->setTextMargins(margins);
    const QRect field = m_searchField->rect();
    int right = field.right() - 4;
    if (QToolButton *clear = Platform::SearchField::clearButtonOf(*m_searchField);
        clear && clear->isVisibleTo(m_searchField))
        right = std::min(right, clear->geometry().left() - 2);
    m_statusLabel->setGeometry(right - width, 0, width, field.height());
}

void VKTFindPanel::search(QObject *)
{
    // The sender is ignored; the text is read from the field itself, so typing and returnPressed()
    // take the same path.
    m_searchString = m_searchField->text();
    writeToFindPasteboard(m_searchString);
    if (m_delegate)
        m_delegate->findPanelDidChange(this);
}

void VKTFindPanel::returnPressed(bool backwards)
{
    // Return steps on through the matches of the search shown; a search whose matches are gone
    // (the text took the focus) or not shown yet is made again, from its first match.
    if (m_searchField->text() != m_searchString || m_statusText.isEmpty())
        search(m_searchField);
    else
        selectPreviousNextResult(backwards ? 0 : 1);
}

void VKTFindPanel::selectPreviousNextResult(int segment)
{
    if (!m_delegate)
        return;
    // Segment 0 is the previous match, and any other value the next, matching the numbers given to
    // the two arrow buttons.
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
    m_searchField->setEnabled(false);
    if (m_delegate)
        m_delegate->findPanelDidCancel(this);
}

bool VKTFindPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField) {
        const auto type = event->type();
        // Accepting the ShortcutOverride claims Escape for the field, so it arrives as a key press
        // instead of triggering a window shortcut. The bar closes on that key press only, hence
        // once per stroke.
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
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Shift reverses the direction, but only when there are matches to step through; a
                // fresh search ignores it.
                returnPressed(key->modifiers().testFlag(Qt::ShiftModifier));
                return true;
            }
        }
        // Layout events are only observed: they fall through to the base call below, so the field
        // still handles them itself.
        if (type == QEvent::Resize)
            layoutStatus();
    } else if (m_searchField && watched == Platform::SearchField::clearButtonOf(*m_searchField)) {
        // The clear button comes and goes with the text and is placed by the field itself.
        const auto type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move)
            layoutStatus();
    }
    return WZView::eventFilter(watched, event);
}
