// The pane of the project search: its controls from the top, their layout and the option
// headers' titles.

#include "PreviewsUI/VKTProjectSearchArea.h"

#include "Areas/NSView+VKTIdentifier.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/View.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Builds the controls of the search pane once, places them from the top down and keeps their
// checks and titles in step with the stored search options. Tables of titles and tags drive both
// sides: buildPane() makes one button per entry and stores its tag, and layOutPane() groups the
// same entries into rows. A click hands the tag to changeScope(), changeElements() or
// changeExtend(), while updateScopeButton() and its two siblings carry the stored values back to
// buttons and headers. The row counts both size an open pane and select its table, so a table and
// its count have to change together.
struct SearchPaneButton
{
    const char *title;
    unsigned tag;
    bool wholeRow;
};

// The rows of the option panes: a button with the whole row, or two side by side.
constexpr SearchPaneButton searchScopeButtons[] = {
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Document"), 1, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Quotations"), 2, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Memos"), 4, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Codes"), 8, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Networks"), 16, true },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Document Groups"), 32, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Memo Groups"), 64, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Code Groups"), 128, true },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Network Groups"), 256, true },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Code Links"), 512, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Hyperlinks"), 1024, false },
};
// The tags are bits of the elements mask, listed in display order rather than bit order: Comment
// is 4 and comes before Text Contents, which is 2.
constexpr SearchPaneButton searchElementsButtons[] = {
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Name"), 1, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Comment"), 4, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Text Contents"), 2, true },
};
// The tags are whole values that are compared for equality, not bits to be combined. Value 2 is
// left out: extendTitle() can name it, but no button stands for it.
constexpr SearchPaneButton searchExtendButtons[] = {
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "None"), 0, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Words"), 1, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Sentences"), 3, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Paragraphs"), 4, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Chapter"), 5, false },
    { QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Documents"), 6, false },
};
// Has to equal the number of rows searchPaneRows() makes of the scope table: three buttons alone
// and eight in pairs give 3 + 4 = 7. With a row added to the table but not here, the open pane
// would be shorter than its buttons need.
constexpr int searchScopeRows = 7;
constexpr int searchElementsRows = 2;
// The three counts must differ from one another, because searchPaneRowsOf() tells the tables apart
// by nothing else.
constexpr int searchExtendRows = 3;
// Used for the header and pane heights and for the step between button rows, so an open pane fits
// its contents: the 7 scope rows take 126.
constexpr double searchPaneRowHeight = 18;

// The rows of a pane: one or two buttons each, in the order of the table.
template<size_t N> QList<QList<int>> searchPaneRows(const SearchPaneButton (&buttons)[N])
{
    QList<QList<int>> rows;
    for (int i = 0; i < int(N); ++i) {
        // A button stands alone when it asks for the whole row, when it is the last one, or when
        // the next one asks for a whole row and so cannot share. In the elements table the first
        // two share a row and the third follows alone.
        if (buttons[i].wholeRow || i + 1 == int(N) || buttons[i + 1].wholeRow) {
            rows.append(QList<int> { i });
        } else {
            rows.append(QList<int> { i, i + 1 });
            // The partner was placed together with this button; without the extra step it would
            // come up again in the next row.
            ++i;
        }
    }
    return rows;
}

// Finds a button table by its row count. Any count other than those of the scope and elements
// tables ends at the expand table, so a further pane needs a distinct count and a branch of its
// own.
QList<QList<int>> searchPaneRowsOf(int rows)
{
    if (rows == searchScopeRows)
        return searchPaneRows(searchScopeButtons);
    if (rows == searchElementsRows)
        return searchPaneRows(searchElementsButtons);
    return searchPaneRows(searchExtendButtons);
}

// The small control size of the application font, as the entity rows' cells take it.
QFont searchPaneSmallFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    return font;
}

// Sets \a widget's frame (top-down, in its parent) when it differs; through the animation
// group when one is open. A view of the platform keeps its frame itself: Qt reports a hidden
// widget's new geometry only when it is shown, and a view laid out again before that would go
// back to the frame it kept.
void searchPaneSetFrame(QWidget *widget, const QRect &frame, bool animated)
{
    if (!widget)
        return;
    // Null for a plain Qt widget. For a platform view both geometry() and the frame it keeps must
    // match before the call may be skipped; with geometry() alone an outdated kept frame would
    // survive.
    auto *platformView = qobject_cast<Platform::View *>(widget);
    if (widget->geometry() == frame
        && (!platformView || platformView->frame() == Platform::Rect(QRectF(frame))))
        return;
    // A hidden widget gets its frame at once through the branches below, even in an animated
    // layout.
    if (animated && widget->isVisible()) {
        Platform::AnimationContext::animateProperty(widget, "geometry", frame);
        return;
    }
    if (platformView)
        platformView->setFrame(Platform::Rect(QRectF(frame)));
    else
        widget->setGeometry(frame);
}

} // namespace

// Builds the header title from the scope mask, with the names in bit order. Scope 5 is 1 + 4 and
// gives "Scope: Documents, Memos"; a mask without a known bit gives the bare "Scope".
QString VKTProjectSearchArea::scopeTitle(unsigned scope)
{
    // The position in this array is the bit number, so the order has to follow the tags of the
    // scope buttons: index 4 belongs to tag 16. The words are only marked for translation here and
    // looked up by tr() on use.
    static const char *const words[] = {
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Documents"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Quotations"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Memos"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Codes"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Networks"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Document Groups"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Memo Groups"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Code Groups"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Network Groups"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Code Links"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Hyperlinks"),
    };
    QString text;
    if (scope == VKTSearchScopeWholeProject) {
        text = tr("Whole Project");
    } else {
        QStringList parts;
        // The bound is the length of the words array; higher bits in the mask are ignored.
        for (int bit = 0; bit < 11; ++bit) {
            if (scope & (1u << bit))
                parts.append(tr(words[bit]));
        }
        text = parts.join(u", "_s);
    }
    return text.isEmpty() ? tr("Scope") : tr("Scope: ") + text;
}

// Elements 7 has all three bits and reads "All"; 5 is 1 + 4 and gives "Elements: Names, Comments".
// The text goes by bit order, which differs from the order of the buttons. With none of the three
// bits set the title is the bare "Elements".
QString VKTProjectSearchArea::elementsTitle(unsigned elements)
{
    QString text;
    if (elements == 7) {
        text = tr("All");
    } else {
        QStringList parts;
        if (elements & 1)
            parts.append(tr("Names"));
        if (elements & 2)
            parts.append(tr("Text Contents"));
        if (elements & 4)
            parts.append(tr("Comments"));
        text = parts.join(u", "_s);
    }
    return text.isEmpty() ? tr("Elements") : tr("Elements: ") + text;
}

// Here the value is an index into the words and not a mask, so exactly one word follows the
// prefix: 3 gives "Expand to: Sentences".
QString VKTProjectSearchArea::extendTitle(quint64 extend)
{
    static const char *const words[] = {
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "None"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Words"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Lines"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Sentences"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Paragraphs"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Chapters"),
        QT_TRANSLATE_NOOP("VKTProjectSearchArea", "Documents"),
    };
    // The array has entries 0 to 6. The check keeps a larger stored value from reading past its
    // end; the title then ends after the prefix.
    return tr("Expand to: ") + (extend <= 6 ? tr(words[extend]) : QString());
}

VKTNonAnimatedSearchField *VKTProjectSearchArea::searchField() const
{
    return m_searchField;
}

QCheckBox *VKTProjectSearchArea::ignoreCaseButton() const
{
    return m_ignoreCaseButton;
}

QCheckBox *VKTProjectSearchArea::useGrepButton() const
{
    return m_useGrepButton;
}

WZExpandableHeaderView *VKTProjectSearchArea::scopeHeaderView() const
{
    return m_scopeHeaderView;
}

WZView *VKTProjectSearchArea::scopeView() const
{
    return m_scopeView;
}

WZExpandableHeaderView *VKTProjectSearchArea::elementsHeaderView() const
{
    return m_elementsHeaderView;
}

WZView *VKTProjectSearchArea::elementsView() const
{
    return m_elementsView;
}

WZExpandableHeaderView *VKTProjectSearchArea::extendHeaderView() const
{
    return m_extendHeaderView;
}

WZView *VKTProjectSearchArea::extendView() const
{
    return m_extendView;
}

WZSeparator *VKTProjectSearchArea::separator() const
{
    return m_separator;
}

WZSeparator *VKTProjectSearchArea::filterSeparator() const
{
    return m_filterSeparator;
}

VKTConcreteEntityFilterEditorArea *VKTProjectSearchArea::globalFilterEditorArea() const
{
    return m_filterEditor;
}

VKTOutlineView *VKTProjectSearchArea::outlineView() const
{
    return m_outlineView;
}

VKTPlaceholderView *VKTProjectSearchArea::placeholderView() const
{
    return m_placeholderView;
}

// The buttons come in the order of the pane's table. A pane that buildPane() did not register, or
// null, gives an empty list.
QList<QAbstractButton *> VKTProjectSearchArea::buttonsOfPane(const QWidget *pane) const
{
    return m_paneButtons.value(pane);
}

QCheckBox *VKTProjectSearchArea::loadCheckboxButton(const QString &title, QWidget *parent)
{
    auto *button = new QCheckBox(title, parent);
    button->setToolTip(title);
    button->setFont(searchPaneSmallFont());
    // The box takes focus by tabbing but not by a click, so clicking an option leaves the keyboard
    // where it was, for example in the search field.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Creates the controls as children of the view and fills in the stored search text and the two
// check options. The frames given here are starting values that updateLayoutAnimated() replaces.
// Header titles and the checks of the option buttons are not set here; they come from
// updateScopeButton(), updateElementsButton() and updateExtendButton().
void VKTProjectSearchArea::buildPane(WZView *view)
{
    auto *field = new VKTNonAnimatedSearchField(view);
    m_searchField = field;
    VKTIdentifier::vkt_setIdentifier(field, u"SearchField"_s);
    field->setPlaceholderText(tr("Text"));
    field->setFont(searchPaneSmallFont());
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The delay below listens to textEdited, which setText() does not emit, so restoring the text
    // does not start a search.
    field->setText(m_searchString);
    // The field searches on Return and half a second after typing stops.
    m_searchDelay = new QTimer(field);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(500);
    connect(m_searchDelay, &QTimer::timeout, this, [this] { search(); });
    // Starting a running timer sets it back to the full interval: keys pressed at 0, 300 and 600
    // ms lead to one search at 1100 ms. The empty qOverload picks the start() without an argument.
    connect(field, &QLineEdit::textEdited, m_searchDelay, qOverload<>(&QTimer::start));
    connect(field, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(field, &Platform::SearchField::searchCleared, this, [this] { search(); });

    m_ignoreCaseButton = loadCheckboxButton(tr("Ignore Case"), view);
    m_ignoreCaseButton->setChecked(m_ignoreCase);
    // The signal is clicked and not toggled, so a setChecked() from code does not come back as a
    // change by the user.
    connect(m_ignoreCaseButton, &QCheckBox::clicked, this,
            [this](bool checked) { changeIgnoreCase(checked); });
    m_useGrepButton = loadCheckboxButton(tr("Use RegEx"), view);
    m_useGrepButton->setChecked(m_useGrep);
    connect(m_useGrepButton, &QCheckBox::clicked, this,
            [this](bool checked) { changeUseGrep(checked); });

    // Makes one header and the pane below it; kind is 0 for scope, 1 for elements and 2 for the
    // expand options. The table is taken by reference to keep its length for the loop.
    const auto makePane = [&](QPointer<WZExpandableHeaderView> &header, QPointer<WZView> &pane,
                              auto &buttons, int kind) {
        header = new WZExpandableHeaderView(Platform::Rect(0, 0, 250, searchPaneRowHeight), view);
        header->setDelegate(this);
        header->setExpanded(false);
        pane = new WZView(Platform::Rect(0, 0, 250, 0), view);
        pane->setFlipped(true);
        // Kept in table order, because layOutPane() matches buttons to rows by position.
        QList<QAbstractButton *> made;
        for (const SearchPaneButton &entry : buttons) {
            const QString title = tr(entry.title);
            QAbstractButton *button = nullptr;
            if (kind == 2) {
                auto *radio = new QRadioButton(title, pane);
                // Lines has no button: with it restored no button may be on.
                radio->setAutoExclusive(false);
                const quint64 value = entry.tag;
                // Without auto-exclusivity a click on a checked radio button switches it off, so
                // the handler checks it again. The other buttons do not go off by themselves;
                // updateExtendButton() sets each one from the stored value.
                connect(radio, &QRadioButton::clicked, this, [this, value, radio] {
                    radio->setChecked(true);
                    changeExtend(value);
                });
                button = radio;
            } else {
                auto *check = loadCheckboxButton(title, pane);
                const unsigned bit = entry.tag;
                // The handlers pass the bit and not the new state of the box. The stored mask is
                // what counts, and updateScopeButton() and updateElementsButton() set the boxes
                // from it.
                if (kind == 0)
                    connect(check, &QCheckBox::clicked, this, [this, bit] { changeScope(bit); });
                else
                    connect(check, &QCheckBox::clicked, this, [this, bit] { changeElements(bit); });
                button = check;
            }
            button->setToolTip(title);
            button->setFont(searchPaneSmallFont());
            // The update methods read the tag back from this property, so its name has to be the
            // same there.
            button->setProperty("tag", entry.tag);
            made.append(button);
        }
        // Keyed by the pane itself: the layout and the update methods find the buttons through the
        // pane pointer.
        m_paneButtons.insert(pane, made);
    };
    makePane(m_scopeHeaderView, m_scopeView, searchScopeButtons, 0);
    makePane(m_elementsHeaderView, m_elementsView, searchElementsButtons, 1);
    makePane(m_extendHeaderView, m_extendView, searchExtendButtons, 2);

    m_separator = new WZSeparator(Platform::Rect(0, 0, 250, 1), view);
    m_separator->setLevel(2);
    loadGlobalFilterEditorArea(view);
    m_filterSeparator = new WZSeparator(Platform::Rect(0, 0, 250, 1), view);
    m_filterSeparator->setLevel(2);
    setUpOutline(view);
}

// Creates the filter editor for the pane's context and puts its view among the controls. The area
// becomes the editor's parent, while the editor's view becomes a child of the pane.
void VKTProjectSearchArea::loadGlobalFilterEditorArea(WZView *view)
{
    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(m_context.get(), true);
    m_filterEditor->setParent(this);
    m_filterEditor->setBackgroundColor(std::nullopt);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);
    QWidget *editorView = m_filterEditor->view();
    editorView->setParent(view);
    editorView->setGeometry(0, 0, 250, 1);
    // Setting a new parent hides a Qt widget, so the view has to be shown explicitly.
    editorView->show();
}

// Places the controls by cutting slices from the top; whatever is left goes to the results. With
// the three option panes closed the controls end at 6 + 19 + 2 * 18 + 3 * 18 + 1 = 116, and
// opening the scope pane moves that to 242. The filter editor and its separator follow below.
void VKTProjectSearchArea::updateLayoutAnimated(bool animated)
{
    if (!isViewLoaded())
        return;
    const QWidget *pane = view();
    const int width = pane->width();
    int top = 0;
    // Cuts a slice of \a height from the top of what is left.
    const auto cut = [&](int height) {
        const QRect slice(0, top, width, height);
        top += height;
        return slice;
    };
    const auto inset = [](const QRect &rect, int dx) { return rect.adjusted(dx, 0, -dx, 0); };
    // Paired with endGrouping() at the end. A return added between the two would leave the group
    // open.
    if (animated)
        Platform::AnimationContext::beginGrouping();
    cut(6);
    searchPaneSetFrame(m_searchField, inset(cut(19), 6), false);
    searchPaneSetFrame(m_ignoreCaseButton, inset(cut(18), 14), animated);
    searchPaneSetFrame(m_useGrepButton, inset(cut(18), 14), animated);
    // A closed or missing header gives height 0, so its pane takes no space and the next header
    // moves up. This sizes the pane alone; the buttons inside it are placed by layOutPane().
    const auto paneHeight = [](const WZExpandableHeaderView *header, int rows) {
        return header && header->isExpanded() ? int(rows * searchPaneRowHeight) : 0;
    };
    searchPaneSetFrame(m_scopeHeaderView, cut(18), animated);
    searchPaneSetFrame(m_scopeView, cut(paneHeight(m_scopeHeaderView, searchScopeRows)), animated);
    searchPaneSetFrame(m_elementsHeaderView, cut(18), animated);
    searchPaneSetFrame(m_elementsView, cut(paneHeight(m_elementsHeaderView, searchElementsRows)),
                       animated);
    searchPaneSetFrame(m_extendHeaderView, cut(18), animated);
    searchPaneSetFrame(m_extendView, cut(paneHeight(m_extendHeaderView, searchExtendRows)),
                       animated);
    searchPaneSetFrame(m_separator, cut(1), animated);
    // Rounded up so that a fractional minimum is not cut off: 40.2 becomes 41. A missing editor or
    // a negative height counts as 0.
    const int editorHeight
        = m_filterEditor ? int(std::ceil(std::max(0.0, m_filterEditor->minSize().height()))) : 0;
    if (m_filterEditor && m_filterEditor->isViewLoaded())
        searchPaneSetFrame(m_filterEditor->view(), cut(editorHeight), animated);
    // The line belongs to the editor: with an empty editor it is hidden and takes no pixel, so the
    // results start directly below the upper separator.
    if (m_filterSeparator) {
        m_filterSeparator->setVisible(editorHeight > 0);
        if (editorHeight > 0)
            searchPaneSetFrame(m_filterSeparator, cut(1), animated);
    }
    // When the controls need more than the pane's height, the results shrink to 0 and not to a
    // negative height. Outline and placeholder share this rectangle.
    const QRect rest(0, top, width, std::max(0, pane->height() - top));
    searchPaneSetFrame(m_outlineView, rest, animated);
    searchPaneSetFrame(m_placeholderView, rest, animated);
    if (m_placeholderView) {
        // The text is centred on the pane's middle, kept inside the results: a view cannot draw
        // beyond its own rectangle, and above the results the text would vanish.
        const double textHeight = 22;
        const double height = rest.height();
        const double wanted = pane->height() / 2.0 - top;
        // The first case also protects std::clamp, whose lower bound must not exceed the upper
        // one: at height 10 the bounds would be 11 and -1.
        const double centre = height <= textHeight
            ? height / 2
            : std::clamp(wanted, textHeight / 2, height - textHeight / 2);
        // The insets leave a strip whose middle is the wanted centre. With a pane of 516 and top
        // at 116 the results are 400 high and the centre is 258 - 116 = 142; the bottom inset
        // becomes 400 - 284 = 116, and the text is centred in the upper 284.
        m_placeholderView->setEdgeInsets(Platform::EdgeInsets {
            std::max(0.0, 2 * centre - height), 0, std::max(0.0, height - 2 * centre), 0 });
    }
    if (animated)
        Platform::AnimationContext::endGrouping();
}

// Walks the rows of the matching table and the pane's buttons side by side. The row count serves
// to find the table, and the pane's current width decides the columns, so this has to run again
// when that width changes.
void VKTProjectSearchArea::layOutPane(QWidget *pane, int rows)
{
    if (!pane)
        return;
    const QList<QAbstractButton *> buttons = m_paneButtons.value(pane);
    const int width = pane->width();
    int top = 0;
    int index = 0;
    for (const QList<int> &row : searchPaneRowsOf(rows)) {
        const QRect slice = QRect(0, top, width, int(searchPaneRowHeight)).adjusted(14, 0, -14, 0);
        top += int(searchPaneRowHeight);
        if (row.size() == 1) {
            // The checks let a pane with fewer buttons than its table pass; the missing places are
            // skipped.
            if (index < buttons.size())
                searchPaneSetFrame(buttons[index], slice, false);
            ++index;
            continue;
        }
        // The left half is rounded down and the right one takes the rest, so no pixel is lost: a
        // pane of 251 leaves 223 inside the margins, split into 111 and 112.
        const int left = int(std::floor(slice.width() * 0.5));
        if (index < buttons.size())
            searchPaneSetFrame(buttons[index], QRect(slice.x(), slice.y(), left, slice.height()),
                               false);
        if (index + 1 < buttons.size())
            searchPaneSetFrame(
                buttons[index + 1],
                QRect(slice.x() + left, slice.y(), slice.width() - left, slice.height()), false);
        index += 2;
    }
}

// Places the buttons inside the pane, while updateLayoutAnimated() sets the frame of the pane
// itself. Nothing happens while there is no pane.
void VKTProjectSearchArea::updateScopeViewLayout()
{
    layOutPane(m_scopeView, searchScopeRows);
}

void VKTProjectSearchArea::updateElementsViewLayout()
{
    layOutPane(m_elementsView, searchElementsRows);
}

void VKTProjectSearchArea::updateExtendViewLayout()
{
    layOutPane(m_extendView, searchExtendRows);
}

// Carries m_searchScope to the header title and the boxes. Before the pane exists there is no
// header and no button list, so the call has no effect.
void VKTProjectSearchArea::updateScopeButton()
{
    if (m_scopeHeaderView)
        m_scopeHeaderView->setTitle(scopeTitle(m_searchScope));
    for (QAbstractButton *button : m_paneButtons.value(m_scopeView)) {
        const unsigned tag = button->property("tag").toUInt();
        button->setChecked((m_searchScope & tag) == tag);
    }
}

void VKTProjectSearchArea::updateElementsButton()
{
    if (m_elementsHeaderView)
        m_elementsHeaderView->setTitle(elementsTitle(m_searchElements));
    for (QAbstractButton *button : m_paneButtons.value(m_elementsView)) {
        const unsigned tag = button->property("tag").toUInt();
        button->setChecked((m_searchElements & tag) == tag);
    }
}

// Compares whole values, unlike the bit tests for scope and elements: None has tag 0, and a bit
// test would find it set in any value. For the stored value 2 no button matches and all of them go
// off.
void VKTProjectSearchArea::updateExtendButton()
{
    if (m_extendHeaderView)
        m_extendHeaderView->setTitle(extendTitle(m_searchExtend));
    for (QAbstractButton *button : m_paneButtons.value(m_extendView))
        button->setChecked(button->property("tag").toULongLong() == m_searchExtend);
}
