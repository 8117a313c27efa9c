/*
 * Shows a list of suggestion rows in a small window under a line edit and hands the choice back
 * through that field. beginForTextField() places and shows the window and registers a mouse
 * monitor and a resign-key observer; cancelSuggestions() undoes this, so the two work as a pair.
 * The list widget keeps no rows of its own: it asks the controller for counts, heights and values
 * as it paints, and sends pointer events back. selectRow() changes the selection, repaints the
 * list and tells the delegate while the window is visible, whereas setSuggestions() resets the
 * selection silently.
 */
#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/AttributedTextDocument.h"
#include "Platform/AppKit/EventMonitor.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/Window.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Doubles as the empty strip above and below the rows, which keeps them clear of the rounded
// corners; windowHeight() and layoutSuggestions() both count it twice.
constexpr double suggestionsCornerRadius = 5.0;
constexpr double suggestionsItemRowHeight = 20.0;
constexpr double suggestionsFirstGroupRowHeight = 18.0;
constexpr double suggestionsGroupRowHeight = 31.0;
// Zero, yet part of the running sums of row tops. rowAt(), rectOfRow(), paintEvent() and
// windowHeight() must add it alike, or a click would land on a different row than the one drawn.
constexpr double suggestionsIntercellSpacing = 0.0;

// Matches by prefix because Qt also has Wayland platform names with a suffix, such as wayland-egl.
bool suggestionsOnWayland()
{
    return QGuiApplication::platformName().startsWith(u"wayland"_s);
}

} // namespace

/*
    The list of the suggestions window: rows of the controller's heights, drawn in code (an item
    row as its title, a group row as a grey header), the selection as the selection colour,
    the pointer and clicks handed to the controller.
*/
class VKTSuggestionsListView : public QWidget
{
public:
    explicit VKTSuggestionsListView(VKTSuggestionsWindowController *controller, QWidget *parent)
        : QWidget(parent)
        , m_controller(controller)
    {
        // Without tracking, move events arrive only while a button is held, and the selection
        // could not follow a hovering pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }

    // The row at \a y (list coordinates), or -1.
    qint64 rowAt(double y) const
    {
        // Walks the rows from the top; a row owns its top edge but not its bottom one. With
        // heights 18, 20 and 31, y = 18 gives row 1, y = 38 gives row 2, and y = 69 is past the
        // end and gives -1.
        double top = 0;
        for (qint64 row = 0; row < m_controller->numberOfRows(); ++row) {
            const double height = m_controller->heightOfRow(row) + suggestionsIntercellSpacing;
            if (y >= top && y < top + height)
                return row;
            top += height;
        }
        return -1;
    }
    QRectF rectOfRow(qint64 row) const
    {
        // Heights differ by row, so the top has to be summed: with heights 18, 20 and 20, row 2
        // starts at 38.
        double top = 0;
        for (qint64 each = 0; each < row; ++each)
            top += m_controller->heightOfRow(each) + suggestionsIntercellSpacing;
        return QRectF(0, top, width(), m_controller->heightOfRow(row));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const QRectF dirty = event->rect();
        double top = 0;
        for (qint64 row = 0; row < m_controller->numberOfRows(); ++row) {
            const double height = m_controller->heightOfRow(row);
            const QRectF rect(0, top, width(), height);
            top += height + suggestionsIntercellSpacing;
            // Only the rows in the part being painted.
            if (rect.bottom() < dirty.top())
                continue;
            // Rows run downwards, so once one starts below the painted part, the later ones do
            // too.
            if (rect.top() > dirty.bottom())
                break;
            paintRow(painter, row, rect);
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        m_controller->mouseMoved(event->position());
    }
    void leaveEvent(QEvent *) override { m_controller->mouseExited(); }
    // Accepting the press keeps it from travelling on to the parent widget and makes this list the
    // receiver of the matching release, where the click is acted on.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_controller->selectTableRow(rowAt(event->position().y()));
    }

private:
    void paintRow(QPainter &painter, qint64 row, const QRectF &rect)
    {
        const bool group = m_controller->isGroupAtRow(row);
        const bool selected = row == m_controller->selectedRow();
        if (selected)
            painter.fillRect(rect, VKTInterfaceColor::alternateSelectedControl());
        QFont font = this->font();
        if (group) {
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() - 2);
        }
        const QColor text = selected ? VKTInterfaceColor::alternateSelectedControlText()
            : group                  ? VKTInterfaceColor::secondaryLabel()
                                     : VKTInterfaceColor::controlText();
        const double inset = group ? 6 : 12;
        const QVariant value = m_controller->objectValueForRow(row);
        // The type stored in the variant picks the drawing path: an AttributedString goes through
        // a text document, anything else is drawn as a plain string.
        if (value.metaType() != QMetaType::fromType<Platform::AttributedString>()) {
            // A plain title: one line at the bottom of the row.
            painter.setFont(font);
            painter.setPen(text);
            painter.drawText(rect.adjusted(inset, 0, -inset, -2), Qt::AlignLeft | Qt::AlignBottom,
                             value.toString());
            return;
        }
        QTextDocument document;
        // QTextDocument has a margin by default, which would shift styled titles against the plain
        // ones.
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        Platform::setAttributedString(document, value.value<Platform::AttributedString>());
        // The translation below must be undone, or the rows painted after this one would be
        // shifted.
        painter.save();
        // Ends the text 2 above the row's bottom, as for plain titles. In a row from 18 to 38, a
        // document 15 high starts at 21; one 24 high would start at 12, so the maximum holds it at
        // 18, out of the row above.
        const double y = rect.bottom() - document.size().height() - 2;
        painter.translate(rect.left() + inset, std::max(rect.top(), y));
        QAbstractTextDocumentLayout::PaintContext context;
        // This colour applies to text that brings no colour of its own.
        context.palette.setColor(QPalette::Text, text);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }

    // Not owned. The controller deletes the window, and this view with it, in its own destructor,
    // so the pointer outlasts the view.
    VKTSuggestionsWindowController *m_controller;
};

VKTSuggestionsWindowControllerDelegate::~VKTSuggestionsWindowControllerDelegate() = default;

VKTSuggestionsWindowController::VKTSuggestionsWindowController()
{
    buildWindow();
}

// Runs from the constructor, and again from beginForTextField() when the previous window was
// deleted along with its parent. It sets the window and both view pointers together, because the
// views die with their window.
void VKTSuggestionsWindowController::buildWindow()
{
    m_window = new Platform::Window;
    m_window->setObjectName(u"VKTSuggestionsWindow"_s);
    const Qt::WindowFlags kind = suggestionsOnWayland() ? Qt::ToolTip : Qt::Tool;
    m_window->setWindowFlags(kind | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                             | Qt::NoDropShadowWindowHint);
    // Lets what lies behind the window show at the rounded corners.
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    // Showing the list must leave the field's window active: when that window resigns key, the
    // observer set up in beginForTextField() cancels the list.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setCanBecomeKeyWindow(false);
    m_window->setCanBecomeMainWindow(false);
    m_window->setExcludedFromWindowsMenu(true);
    // A provisional size: beginForTextField() sets the width and layoutSuggestions() the height.
    m_window->resize(20, 20);

    m_contentView = new WZView;
    m_contentView->setCornerRadius(suggestionsCornerRadius);
    m_contentView->setBackgroundColor(VKTInterfaceColor::calibratedWhite_1_0_alpha_0_95());
    m_window->setContentView(m_contentView);

    m_listView = new VKTSuggestionsListView(this, m_contentView);
    m_listView->setObjectName(u"VKTTableColumnSuggestion"_s);
}

VKTSuggestionsWindowController::~VKTSuggestionsWindowController()
{
    // Leaves the parent window and drops the monitor and the observer before the window goes. If
    // the parent has already deleted the window, m_window is null and the delete does nothing.
    cancelSuggestions();
    delete m_window.data();
}

Platform::Window *VKTSuggestionsWindowController::window() const
{
    return m_window.data();
}

QLineEdit *VKTSuggestionsWindowController::parentTextField() const
{
    return m_parentTextField.data();
}

bool VKTSuggestionsWindowController::isVisible() const
{
    return m_window && m_window->isVisible();
}

void VKTSuggestionsWindowController::beginForTextField(QLineEdit *textField)
{
    if (!textField)
        return;
    if (!m_window)
        buildWindow();
    m_parentTextField = textField;
    const double below = textField->hasFrame() ? 3.0 : 2.0;
    // For a framed field 22 high with its top-left corner at global (100, 200), this is (100,
    // 222), and the window ends up at (100, 225).
    const QPoint corner = textField->mapToGlobal(QPoint(0, textField->height()));
    auto *fieldWindow = qobject_cast<Platform::Window *>(textField->window());
    // The width goes first, since layoutSuggestions() sizes the views from the window's current
    // width.
    m_window->resize(textField->width(), m_window->height());
    layoutSuggestions();
    if (fieldWindow && m_window->parentWindow() != fieldWindow)
        fieldWindow->addChildWindow(m_window);
    // A child window is placed in global coordinates.
    m_window->move(corner + QPoint(0, int(below)));
    m_window->show();
    m_window->raise();

    // A token already set means the monitor is running, so calling this again while the list is
    // open does not add a second one.
    if (!m_localMouseDownEventMonitor) {
        const QPointer<VKTSuggestionsWindowController> self(this);
        const Platform::EventMask mask
            = Platform::eventMaskForType(Platform::EventType::LeftMouseDown)
            | Platform::eventMaskForType(Platform::EventType::RightMouseDown)
            | Platform::eventMaskForType(Platform::EventType::RightMouseUp);
        m_localMouseDownEventMonitor = Platform::EventMonitor::shared().addLocalMonitorForEvents(
            mask, [self](QEvent &event, Platform::EventType) {
                if (!self)
                    return Platform::EventMonitorReply::pass();
                // The cast holds because the mask admits mouse button events only; widening the
                // mask would need a type check here.
                auto &mouse = static_cast<QMouseEvent &>(event);
                const QPointF global = mouse.globalPosition();
                QWidget *window = QApplication::topLevelAt(global.toPoint());
                if (self->cancelsForMouseDown(window, global))
                    self->cancelSuggestions();
                return Platform::EventMonitorReply::pass();
            });
    }
    if (!m_resignKeyObservation && fieldWindow) {
        const QPointer<VKTSuggestionsWindowController> self(this);
        m_resignKeyObservation = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::WindowDidResignKeyNotification,
            static_cast<const Platform::Window *>(fieldWindow),
            [self](const Platform::Notification &) {
                if (self)
                    self->cancelSuggestions();
            });
    }
}

// Decides in three steps: a press in the list's own window keeps the list; one in the field's
// window cancels only when the field has the focus and the press falls outside it; one in another
// window, or in none, cancels.
bool VKTSuggestionsWindowController::cancelsForMouseDown(QWidget *window,
                                                         const QPointF &globalPosition) const
{
    // topLevelAt() gives null where no window of the application lies, and a null m_window would
    // compare equal to that, hence the check.
    if (m_window && window == m_window)
        return false;
    QLineEdit *field = m_parentTextField.data();
    if (field && window == field->window()) {
        if (!field->hasFocus())
            return false;
        const QPoint local = field->mapFromGlobal(globalPosition.toPoint());
        return !field->rect().contains(local);
    }
    return true;
}

void VKTSuggestionsWindowController::cancelSuggestions()
{
    if (m_window) {
        // Also when it is hidden with its parent: the parent would show it again, or delete it.
        if (Platform::Window *parent = m_window->parentWindow())
            parent->removeChildWindow(m_window);
        if (m_window->isVisible())
            m_window->hide();
    }
    // Zero marks a token as not registered, so a repeated call finds nothing to remove and the
    // next beginForTextField() registers afresh.
    if (m_resignKeyObservation) {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_resignKeyObservation);
        m_resignKeyObservation = 0;
    }
    if (m_localMouseDownEventMonitor) {
        Platform::EventMonitor::shared().removeMonitor(m_localMouseDownEventMonitor);
        m_localMouseDownEventMonitor = 0;
    }
    // The window is hidden by now, so the delegate is not told of this deselection. Done before
    // hiding, it would send the delegate a null suggestion.
    selectRow(-1);
}

void VKTSuggestionsWindowController::setSuggestions(const QList<VKTSuggestion> &suggestions)
{
    m_suggestions = suggestions;
    // Written directly and not through selectRow(): the old row numbers mean nothing in the new
    // list, and the delegate gets no call.
    m_selectedRow = -1;
    m_previouslySelectedRow = -1;
    // A hidden window can wait, as beginForTextField() lays the rows out before showing it.
    if (isVisible())
        layoutSuggestions();
}

std::shared_ptr<VKTSuggestionItem> VKTSuggestionsWindowController::selectedSuggestion() const
{
    if (m_selectedRow < 0 || m_selectedRow >= m_suggestions.size())
        return nullptr;
    if (const auto *item
        = std::get_if<std::shared_ptr<VKTSuggestionItem>>(&m_suggestions.at(m_selectedRow)))
        return *item;
    return nullptr;
}

double VKTSuggestionsWindowController::windowHeight() const
{
    // Rows of group, item, item, group, item take 18 + 20 + 20 + 31 + 20 = 109, and the two corner
    // strips make the window 119 high.
    double height = 2 * suggestionsCornerRadius;
    for (qint64 row = 0; row < m_suggestions.size(); ++row)
        height += heightOfRow(row) + suggestionsIntercellSpacing;
    return height;
}

void VKTSuggestionsWindowController::layoutSuggestions()
{
    if (!m_window)
        return;
    const double height = windowHeight();
    // The top edge stays: a Qt window grows downwards from its position.
    m_window->resize(m_window->width(), int(height));
    m_contentView->setGeometry(0, 0, m_window->width(), int(height));
    m_listView->setGeometry(0, int(suggestionsCornerRadius), m_window->width(),
                            int(height - 2 * suggestionsCornerRadius));
    m_listView->update();
}

bool VKTSuggestionsWindowController::isGroupAtRow(qint64 row) const
{
    // An index outside the list counts as a group, which lets selectRow() turn it into a
    // deselection without a range check of its own.
    if (row < 0 || row >= m_suggestions.size())
        return true;
    return std::holds_alternative<std::shared_ptr<VKTSuggestionGroup>>(m_suggestions.at(row));
}

qint64 VKTSuggestionsWindowController::firstItemRow() const
{
    return nextItemRowForRow(-1);
}

qint64 VKTSuggestionsWindowController::nextItemRowForRow(qint64 row) const
{
    // -1 is allowed as the place before the first row; firstItemRow() relies on it.
    if (row < -1 || row >= m_suggestions.size())
        return -1;
    // In a list of group, item, group, item, row 1 leads to 3 and row 3 to -1.
    for (qint64 next = row + 1; next < m_suggestions.size(); ++next) {
        if (!isGroupAtRow(next))
            return next;
    }
    return -1;
}

qint64 VKTSuggestionsWindowController::previousItemRowForRow(qint64 row) const
{
    if (row < 0 || row >= m_suggestions.size())
        return -1;
    // In a list of group, item, group, item, row 3 leads back to 1 and row 1 to -1, which moveUp()
    // uses to clear the selection.
    for (qint64 previous = row - 1; previous >= 0; --previous) {
        if (!isGroupAtRow(previous))
            return previous;
    }
    return -1;
}

double VKTSuggestionsWindowController::heightOfRow(qint64 row) const
{
    if (!isGroupAtRow(row))
        return suggestionsItemRowHeight;
    return row == 0 ? suggestionsFirstGroupRowHeight : suggestionsGroupRowHeight;
}

QVariant VKTSuggestionsWindowController::objectValueForRow(qint64 row) const
{
    if (row < 0 || row >= m_suggestions.size())
        return {};
    const VKTSuggestion &suggestion = m_suggestions.at(row);
    if (const auto *item = std::get_if<std::shared_ptr<VKTSuggestionItem>>(&suggestion)) {
        // Falls back from the selected title to the styled one and then to the plain one. Since
        // the result depends on m_selectedRow, a change of selection needs a repaint, which
        // selectionDidChange() asks for.
        if (row == m_selectedRow && (*item)->attributedSelectedTitle)
            return QVariant::fromValue(*(*item)->attributedSelectedTitle);
        if ((*item)->attributedTitle)
            return QVariant::fromValue(*(*item)->attributedTitle);
        return (*item)->title;
    }
    const auto &group = std::get<std::shared_ptr<VKTSuggestionGroup>>(suggestion);
    if (group->attributedTitle)
        return QVariant::fromValue(*group->attributedTitle);
    return group->title;
}

void VKTSuggestionsWindowController::selectRow(qint64 row)
{
    // Group rows are never selected.
    if (isGroupAtRow(row))
        row = -1;
    if (row == m_selectedRow)
        return;
    const qint64 previous = m_selectedRow;
    // Stored before the notification, because selectedSuggestion() reads it to find the item
    // handed to the delegate.
    m_selectedRow = row;
    selectionDidChange(previous);
}

void VKTSuggestionsWindowController::selectionDidChange(qint64)
{
    // m_listView is a plain pointer that dies with the window, so m_window is the test for both.
    if (m_window)
        m_listView->update();
    const bool visible = isVisible();
    if (m_selectedRow >= 0) {
        // Deselecting leaves this value alone, so it still names the last selected row until
        // setSuggestions() resets it.
        m_previouslySelectedRow = m_selectedRow;
        if (visible && m_delegate)
            m_delegate->didSelectSuggestion(this, selectedSuggestion());
        return;
    }
    if (visible && m_delegate)
        m_delegate->didSelectSuggestion(this, nullptr);
}

// Starts at the first item when nothing is selected. On the last item the selection stays put and
// does not wrap round.
void VKTSuggestionsWindowController::moveDown()
{
    if (m_selectedRow < 0) {
        const qint64 first = firstItemRow();
        if (first >= 0)
            selectRow(first);
        return;
    }
    const qint64 next = nextItemRowForRow(m_selectedRow);
    if (next >= 0)
        selectRow(next);
}

// From the first item this clears the selection instead of wrapping, and the next moveDown()
// returns to that item.
void VKTSuggestionsWindowController::moveUp()
{
    if (m_selectedRow < 0)
        return;
    selectRow(previousItemRowForRow(m_selectedRow));
}

void VKTSuggestionsWindowController::mouseMoved(const QPointF &location)
{
    if (!m_window || !m_listView->rect().contains(location.toPoint()))
        return;
    const qint64 row = m_listView->rowAt(location.y());
    if (row < 0) {
        if (m_selectedRow >= 0)
            selectRow(-1);
        return;
    }
    // Over a header the last item stays selected, so crossing from one group to the next reports
    // no deselection in between.
    if (isGroupAtRow(row) || row == m_selectedRow)
        return;
    selectRow(row);
}

void VKTSuggestionsWindowController::mouseExited()
{
    if (isVisible())
        selectRow(-1);
}

void VKTSuggestionsWindowController::selectTableRow(qint64 row)
{
    // The row only separates a hit from a miss here; what is chosen comes from the selection the
    // pointer made earlier through mouseMoved().
    if (row < 0) {
        Platform::Application::shared().beep();
        return;
    }
    endWithFieldAction();
}

void VKTSuggestionsWindowController::mouseUp()
{
    endWithFieldAction();
}

void VKTSuggestionsWindowController::endWithFieldAction()
{
    QLineEdit *field = m_parentTextField.data();
    if (auto *textField = qobject_cast<Platform::TextField *>(field)) {
        // The typed text is taken as the field's value, the edit ends, and the action follows.
        textField->setObjectValue(textField->text());
        textField->abortEditing();
        textField->sendAction();
    } else if (field) {
        // A plain QLineEdit has no action to send, so its return signal takes that place.
        Q_EMIT field->returnPressed();
    }
    // Comes last so that selectedSuggestion() can still give the choice while the field's action
    // runs; cancelling clears the selection.
    cancelSuggestions();
}
