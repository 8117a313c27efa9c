/*
 * Runs a sheet with a growing column of name fields and hands its caller the names typed, or
 * nullopt when it ends without them. showSheetWithContext() stores the context, loads the window
 * on first use and focuses the first row; a row that takes the focus as the last one adds another
 * below it. An edit goes through textDidChange(), which enables and cleans the rows and then
 * renews the suggestion list. done() stores the names unless one belongs to a smart code, cancel()
 * drops them, and the sheet's handler then passes m_tagNames on and releases the context.
 */
#include "ProjectControllerUI/VKTCreateTagsWindowController.h"

#include "EntityActions/VKTEntityNameRule.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/Text/StringCompare.h"
#include "Presentation/VKTTag+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The rows hang from the top: row i's field 45 + 28 i points down, its remove button 2 lower.
constexpr int rowsTop = 45;
constexpr int rowFieldHeight = 22;
constexpr int removeButtonSize = 18;
constexpr int sheetWidth = 400;
// The title above the rows, the buttons below them.
constexpr int heightWithoutRows = 95;
constexpr int buttonsBottomMargin = 12;
constexpr int buttonsRightMargin = 20;
constexpr int buttonsGap = 12;
constexpr qsizetype maximumSuggestions = 50;

const char *const tagProperty = "tag";

// The sheet's content: tells the controller when its width changes.
class CreateTagsContentView : public Platform::View
{
public:
    std::function<void()> didResize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Platform::View::resizeEvent(event);
        if (didResize)
            didResize();
    }
};

// Fades a new row's widget in over a quarter of a second, starting fully transparent. The widget
// owns the effect, and clearing it at the end deletes it.
void fadeIn(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    // The row can be removed while it still fades, so the end of the animation checks that the
    // widget is there.
    const QPointer<QWidget> faded(widget);
    Platform::AnimationContext::runAnimationGroup(
        [&](Platform::AnimationContext &context) {
            context.setDuration(0.25);
            context.animate(effect, "opacity", 1.0);
        },
        // A line edit drawn through an effect loses its caret: fully shown, it draws itself.
        [faded] {
            if (faded)
                faded->setGraphicsEffect(nullptr);
        });
}

} // namespace

VKTCreateTagsWindowController::VKTCreateTagsWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"clearRow:"_s, [this](QObject *sender) { clearRow(sender); });
    // Escape outside the rows (a button has the focus).
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
    // Observes from construction on; the observers do nothing until a showing has set a context
    // and a row has had the focus.
    observeSuggestionTriggers();
}

VKTCreateTagsWindowController::~VKTCreateTagsWindowController()
{
    for (const Platform::NotificationCenter::ObserverToken token : std::as_const(m_observations))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The delegate goes first, so that closing the list cannot call back into an object being
    // destroyed.
    if (m_suggestionsController) {
        m_suggestionsController->setDelegate(nullptr);
        m_suggestionsController->cancelSuggestions();
    }
    // The rows' fields go with the window after this object's own part has gone.
    for (const Row &row : std::as_const(m_rows))
        if (row.field)
            row.field->setDelegate(nullptr);
}

void VKTCreateTagsWindowController::observeSuggestionTriggers()
{
    const QPointer<VKTCreateTagsWindowController> self(this);
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    // Filters in suggestionsForText() go through computation query terms, so the list is built
    // again when a computation ends. The observer is registered for no particular object and
    // therefore compares the sender with this sheet's own query context: the computation of
    // another context changes nothing here.
    m_observations.append(center.addObserver(
        VKTComputationQueryContextDidFinishComputation, nullptr,
        [self](const Platform::Notification &notification) {
            if (!self || !self->m_context || !self->m_currentTextField)
                return;
            if (notification.object
                != VKTComputationQueries::queryContext(self->m_context.get()).get())
                return;
            self->refreshSuggestionsForCurrentField();
        },
        u"VKTCreateTagsWindowController.suggestions"_s));
    m_observations.append(center.addObserver(
        VKTGlobalFiltersDidChangeNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self && self->m_context && self->m_currentTextField)
                self->refreshSuggestionsForCurrentField();
        },
        u"VKTCreateTagsWindowController.suggestions"_s));
}

void VKTCreateTagsWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    auto *content = new CreateTagsContentView;
    m_titleLabel = new QLabel(tr("New Code(s)"), content);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_titleLabel->setGeometry(20, 14, sheetWidth - 40, 17);
    m_cancelButton = new QPushButton(tr("Cancel"), content);
    // Without auto-default, Return in a row is left to doCommandBySelector(), which may have a
    // suggestion list to close first.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    m_addButton = new QPushButton(tr("Add"), content);
    m_addButton->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, [this] { done(m_addButton); });
    // Rows and buttons are placed by hand, not by a Qt layout, so a new width has to run
    // layoutButtons().
    content->didResize = [this] { layoutButtons(); };
    window->setContentView(content);
    window->resize(sheetWidth, heightWithoutRows);
    window->setFixedHeight(heightWithoutRows);
    setWindow(window);
}

void VKTCreateTagsWindowController::windowDidLoad()
{
    // validateFieldsAndButtons() builds its name rule from the context, so showSheetWithContext()
    // has to set it before the window loads.
    TAVREL_ASSERT(m_context != nullptr, u"No ManagedObjectContext"_s);
    // Two rows are the least the sheet shows: clearRow() empties a row instead of removing it when
    // only two are left.
    addRowAtIndex(0);
    addRowAtIndex(1);
    validateFieldsAndButtons();
    layoutButtons();
    focusRow(0);
}

void VKTCreateTagsWindowController::layoutButtons()
{
    if (!isWindowLoaded() || !m_addButton || !m_cancelButton)
        return;
    QWidget *content = m_addButton->parentWidget();
    const int width = content->width();
    const int height = content->height();
    // Each button as wide as its title needs; Add at the right edge, Cancel to its left.
    const QSize add = m_addButton->sizeHint();
    const QSize cancel = m_cancelButton->sizeHint();
    // At a width of 400 with Add 70 wide and Cancel 80 wide, Add starts at 400 - 20 - 70 = 310 and
    // Cancel at 310 - 12 - 80 = 218.
    const int addX = width - buttonsRightMargin - add.width();
    m_addButton->setGeometry(addX, height - buttonsBottomMargin - add.height(), add.width(),
                             add.height());
    m_cancelButton->setGeometry(addX - buttonsGap - cancel.width(),
                                height - buttonsBottomMargin - cancel.height(), cancel.width(),
                                cancel.height());
    m_titleLabel->setGeometry(20, 14, std::max(0, width - 40), 17);
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        // At a width of 400 a field runs from 20 to 354 and its remove button from 362 to 380,
        // which leaves the same margin of 20 on both sides.
        const int top = rowsTop + RowHeight * int(index);
        if (m_rows.at(index).field)
            m_rows.at(index).field->setGeometry(20, top, std::max(0, width - 66), rowFieldHeight);
        if (m_rows.at(index).button)
            m_rows.at(index).button->setGeometry(width - 38, top + 2, removeButtonSize,
                                                 removeButtonSize);
    }
}

// Numbers each row's widgets with its current index; an insertion or removal shifts the rows
// below, so both call this afterwards.
void VKTCreateTagsWindowController::setRowTags()
{
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        if (m_rows.at(index).field)
            m_rows.at(index).field->setProperty(tagProperty, qint64(index));
        if (m_rows.at(index).button)
            m_rows.at(index).button->setProperty(tagProperty, qint64(index));
    }
}

// Inserts an empty, disabled row, grows the sheet and fades the row in. validateFieldsAndButtons()
// or focusRow() enables the field later.
void VKTCreateTagsWindowController::addRowAtIndex(qsizetype index)
{
    Platform::Window *sheet = window();
    QWidget *content = sheet->contentView();
    index = std::clamp<qsizetype>(index, 0, m_rows.size());

    auto *field = new VKTFocusNotifyingTextField(content);
    field->setDelegate(this);
    field->setEnabled(false);
    auto *button = new QPushButton(content);
    button->setToolTip(tr("Remove"));
    button->setAccessibleName(tr("Remove"));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(removeButtonSize - 4, removeButtonSize - 4));
    const QString image = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/StopProgressFreestandingTemplate"_s, u"svg"_s);
    if (!image.isEmpty())
        button->setIcon(QIcon(image));
    else
        button->setText(u"\u2715"_s);
    button->setStyleSheet(u"QPushButton { border: none; padding: 0; }"_s);
    button->setEnabled(false);
    // The button itself is passed, not its index, which changes when rows above it go.
    connect(button, &QPushButton::clicked, this, [this, button] { clearRow(button); });

    m_rows.insert(index, Row { field, button });
    setRowTags();
    // Tab order: the rows top to bottom, then Cancel and Add.
    for (qsizetype each = 1; each < m_rows.size(); ++each)
        QWidget::setTabOrder(m_rows.at(each - 1).field, m_rows.at(each).field);
    resizeWindowBy(RowHeight);
    // A child added to a parent that is already visible stays hidden until shown; by now
    // resizeWindowBy() has placed it.
    field->show();
    button->show();
    fadeIn(field);
    fadeIn(button);
}

void VKTCreateTagsWindowController::removeRowAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // Out of the list first, so that indexOfField() no longer finds the field if it calls back
    // during the steps below.
    const Row row = m_rows.takeAt(index);
    if (m_currentTextField == row.field)
        m_currentTextField = nullptr;
    if (m_suggestionsController && m_suggestionsController->parentTextField() == row.field)
        m_suggestionsController->cancelSuggestions();
    if (row.field) {
        // The focus goes nowhere, as when a focused view leaves its window; Qt would hand it
        // to the next row (and focusing the last row adds one).
        if (row.field->hasFocus())
            row.field->clearFocus();
        row.field->setDelegate(nullptr);
        row.field->hide();
        row.field->deleteLater();
    }
    if (row.button) {
        row.button->hide();
        // Deleted later, since the click being handled may come from this very button through
        // clearRow().
        row.button->deleteLater();
    }
    setRowTags();
    resizeWindowBy(-RowHeight);
}

// Brings the sheet to the height its row count asks for. The target is computed from m_rows, so
// several calls in quick succession agree on it: with rows of 28, two give 95 + 56 = 151 and three
// give 179.
void VKTCreateTagsWindowController::resizeWindowBy(int delta)
{
    Platform::Window *sheet = window();
    const int target = heightWithoutRows + RowHeight * int(m_rows.size());
    Q_UNUSED(delta);
    // Places the rows at once, so a new one is in position before the height starts to move.
    layoutButtons();
    if (!sheet->isVisible()) {
        sheet->setFixedHeight(target);
        layoutButtons();
        return;
    }
    // The height animates, then is fixed at the latest target: the user cannot change it.
    sheet->setMinimumHeight(std::min(sheet->height(), target));
    // Limits that span both heights let the animation through: from 151 to 179 they are 151 and
    // 179.
    sheet->setMaximumHeight(std::max(sheet->height(), target));
    const QPointer<VKTCreateTagsWindowController> self(this);
    Platform::AnimationContext::runAnimationGroup(
        [&](Platform::AnimationContext &context) {
            context.setDuration(0.25);
            context.animate(sheet, "size", QSize(sheet->width(), target));
        },
        [self] {
            if (!self || !self->isWindowLoaded())
                return;
            // The row count is read again here, since rows may have come or gone while the height
            // moved.
            self->window()->setFixedHeight(heightWithoutRows
                                           + RowHeight * int(self->m_rows.size()));
            self->layoutButtons();
        });
}

// Moves the focus to a row with the caret at its end; an index out of range is ignored, so callers
// may pass index + 1 unchecked.
void VKTCreateTagsWindowController::focusRow(qsizetype index)
{
    if (index < 0 || index >= m_rows.size() || !m_rows.at(index).field)
        return;
    VKTFocusNotifyingTextField *field = m_rows.at(index).field;
    // A disabled field takes no focus: the row before it had text a moment ago.
    field->setEnabled(true);
    // Qt selects the whole text of a line edit focused by Tab; this reason, with the caret set at
    // the end, lets typing continue after a prefix.
    field->setFocus(Qt::OtherFocusReason);
    field->deselect();
    field->setCursorPosition(int(field->text().size()));
    // A window that is not active yet hands its focus over when it becomes active, and that
    // focus is not taken as a move to the row.
    if (!field->hasFocus())
        textFieldDidBecomeFirstResponder(*field);
}

// Returns -1 for a field that is not, or no longer, in a row; the focus and command callbacks use
// this to ignore it.
qsizetype VKTCreateTagsWindowController::indexOfField(const Platform::TextField *field) const
{
    for (qsizetype index = 0; index < m_rows.size(); ++index)
        if (m_rows.at(index).field == field)
            return index;
    return -1;
}

void VKTCreateTagsWindowController::showSheetWithContext(
    const std::shared_ptr<VKTManagedObjectContext> &context, Platform::Window *parentWindow,
    qint64 mode, CompletionHandler completionHandler)
{
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(parentWindow);
    m_context = context;
    // Cleared first, so a sheet that ends without done() gives its handler nullopt.
    m_tagNames.reset();
    if (isWindowLoaded()) {
        // Shown again: two empty rows, as the first time.
        while (m_rows.size() > 2)
            removeRowAtIndex(m_rows.size() - 1);
        for (const Row &row : std::as_const(m_rows))
            if (row.field)
                row.field->setObjectValue(QString());
        // With no current row, the validation below treats both rows alike: the first is enabled
        // and the second, with no text above it, is not.
        m_currentTextField = nullptr;
        validateFieldsAndButtons();
    }
    window();
    m_titleLabel->setText(mode == ModeAddCoding ? tr("Add Coding to Quotation(s)")
                                                : tr("New Code(s)"));
    QPointer<VKTCreateTagsWindowController> controller(this);
    WZBlocks::wz_beginSheetModalForWindow(
        *this, parentWindow,
        [controller, completionHandler = std::move(completionHandler)](Platform::ModalResponse) {
            // The completion handler is not called when the controller was destroyed while its
            // sheet was up.
            if (!controller)
                return;
            if (controller->m_suggestionsController)
                controller->m_suggestionsController->cancelSuggestions();
            // A copy, because the handler may delete the controller; the check after it is there
            // for the same reason.
            const std::optional<QStringList> names = controller->m_tagNames;
            if (completionHandler)
                completionHandler(names);
            if (controller) {
                controller->m_context.reset();
                controller->m_tagNames.reset();
            }
        });
    // windowDidLoad() runs once, so a later showing gets its first focus here, and with it the
    // prefix.
    focusRow(0);
}

// Takes effect when an empty row next gets the focus; text already in the rows stays.
void VKTCreateTagsWindowController::setPrefix(const QString &prefix)
{
    m_prefix = prefix;
}

// Collects the names top to bottom, without blank rows and without repeats that differ only in
// case: Anger, ANGER and Joy give Anger and Joy, the first spelling winning.
QStringList VKTCreateTagsWindowController::currentTagNames() const
{
    QStringList names;
    const QLocale locale;
    QSet<QString> taken;
    for (const Row &row : m_rows) {
        if (!row.field)
            continue;
        const QString name = row.field->text();
        // The focused row is taken as typed, but one of blanks alone is as empty as the others:
        // the opener's action would refuse it as an empty name.
        if (VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(name).isEmpty())
            continue;
        const QString key = locale.toLower(name);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        names.append(name);
    }
    return names;
}

// Ends the sheet with the collected names, or keeps it open with an alert when one belongs to a
// smart code. The name of an ordinary code passes, and with no name at all the handler gets an
// empty list, not nullopt.
void VKTCreateTagsWindowController::done(QObject *)
{
    if (!m_context)
        return;
    const QStringList names = currentTagNames();
    for (const QString &name : names) {
        Platform::FetchRequest request(
            VKTTag::entityName(), Platform::Predicate::equal(VKTEntityAttributes::name(), name));
        request.fetchLimit = 1;
        const std::optional<QList<Platform::ManagedObject *>> found
            = m_context->fetch(request, nullptr);
        if (!found || found->isEmpty())
            continue;
        const auto *tag = dynamic_cast<const VKTTag *>(found->first());
        if (!tag || !tag->isSmart())
            continue;
        // Held in a member, so the alert outlives this call.
        m_alert = std::make_unique<Platform::Alert>();
        m_alert->setAlertStyle(Platform::AlertStyle::Informational);
        m_alert->setMessageText(tr("The name \"%1\" is already used by a Smart Code.").arg(name));
        m_alert->setInformativeText(
            tr("Codes cannot be split into Smart Codes. Please choose a different name."));
        m_alert->addButton(tr("OK"));
        m_alert->beginSheetModalForWindow(window(), [](Platform::ModalResponse) {});
        return;
    }
    m_tagNames = names;
    WZBlocks::wz_endSheetWithReturnCode(*this, 1);
}

void VKTCreateTagsWindowController::cancel(QObject *)
{
    m_tagNames.reset();
    WZBlocks::wz_endSheetWithReturnCode(*this, 0);
}

void VKTCreateTagsWindowController::clearRow(QObject *sender)
{
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        if (m_rows.at(index).button != sender)
            continue;
        if (m_rows.size() > 2)
            removeRowAtIndex(index);
        else if (m_rows.at(index).field)
            m_rows.at(index).field->setObjectValue(QString());
        return;
    }
}

// Brings rows and remove buttons in line with the text. Rows above the last are enabled; the last
// one only when it or the row above it has text. With Anger, empty, empty the third row stays
// disabled until something is typed in the second.
void VKTCreateTagsWindowController::validateFieldsAndButtons()
{
    if (m_rows.isEmpty())
        return;
    const qsizetype last = m_rows.size() - 1;
    const auto hasText = [&](qsizetype index) {
        return m_rows.at(index).field && !m_rows.at(index).field->text().isEmpty();
    };
    const bool lastEnabled = hasText(last) || (last > 0 && hasText(last - 1));
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultType { VKTEntityTypeTag, 0, 0, 0 }, m_context.get());
    for (qsizetype index = 0; index <= last; ++index) {
        VKTFocusNotifyingTextField *field = m_rows.at(index).field;
        if (!field)
            continue;
        const bool enabled = index < last || lastEnabled;
        // The focused row may be disabled only as the last one, which it never is.
        if (field != m_currentTextField || !enabled)
            field->setEnabled(enabled);
        // The row being typed in is left alone, since cleaning would change the text under the
        // caret; it is cleaned once another row is current.
        if (enabled && field != m_currentTextField) {
            const QString cleaned = rule.cleanNameForName(field->text());
            if (cleaned != field->text())
                field->setObjectValue(cleaned.isNull() ? QString() : cleaned);
        }
        if (!enabled)
            field->setPlaceholderText(QString());
        else if (index == last)
            field->setPlaceholderText(tr("\u21E5 to enter next Code"));
        else
            field->setPlaceholderText(tr("Enter Code name"));
    }
    for (const Row &row : std::as_const(m_rows))
        if (row.button && row.field)
            row.button->setEnabled(!row.field->text().isEmpty());
}

void VKTCreateTagsWindowController::textDidChange(Platform::TextField &field)
{
    validateFieldsAndButtons();
    updateSuggestionsFromControl(qobject_cast<VKTFocusNotifyingTextField *>(&field));
}

void VKTCreateTagsWindowController::textFieldDidBecomeFirstResponder(
    VKTFocusNotifyingTextField &field)
{
    const qsizetype index = indexOfField(&field);
    if (index < 0)
        return;
    // Set before the validation at the end, which spares the current row from cleaning.
    m_currentTextField = &field;
    if (index == m_rows.size() - 1)
        addRowAtIndex(index + 1);
    // Filled in before the validation, which then finds text in this row and enables the one
    // below.
    if (field.text().isEmpty() && !m_prefix.isEmpty()) {
        field.setObjectValue(m_prefix);
        field.setCursorPosition(int(m_prefix.size()));
    }
    validateFieldsAndButtons();
}

// Maps the keyboard commands of a row to the sheet; true means the command has been dealt with
// here.
bool VKTCreateTagsWindowController::doCommandBySelector(Platform::TextField &field,
                                                        const QString &selector)
{
    auto *row = qobject_cast<VKTFocusNotifyingTextField *>(&field);
    const qsizetype index = indexOfField(&field);
    if (!row || index < 0)
        return false;
    const bool listOpen = m_suggestionsController && m_suggestionsController->isVisible();
    const auto closeList = [&] {
        if (m_suggestionsController)
            m_suggestionsController->cancelSuggestions();
    };
    if (selector == u"moveUp:"_s || selector == u"moveDown:"_s) {
        if (m_suggestionsController) {
            if (selector == u"moveUp:"_s)
                m_suggestionsController->moveUp();
            else
                m_suggestionsController->moveDown();
        }
        return true;
    }
    if (selector == u"deleteForward:"_s || selector == u"deleteBackward:"_s)
        return false;
    // Completion toggles: a second request closes the list.
    if (selector == u"complete:"_s) {
        if (listOpen)
            closeList();
        else
            updateSuggestionsFromControl(row);
        return true;
    }
    // Return first settles an open list and goes to the next row; without a list it confirms the
    // whole sheet.
    if (selector == u"insertNewline:"_s) {
        if (!listOpen) {
            done(&field);
            return false;
        }
        closeList();
        focusRow(index + 1);
        return true;
    }
    if (selector == u"insertTab:"_s) {
        closeList();
        focusRow(index + 1);
        return true;
    }
    if (selector == u"insertBacktab:"_s) {
        if (index == 0)
            Platform::Application::shared().beep();
        else
            focusRow(index - 1);
        return true;
    }
    // Escape works in steps: it closes the list, then empties the row, and with an empty row
    // cancels the sheet.
    if (selector == u"cancelOperation:"_s) {
        if (listOpen)
            closeList();
        else if (!row->text().isEmpty())
            row->setObjectValue(QString());
        else
            cancel(&field);
        return true;
    }
    return false;
}

void VKTCreateTagsWindowController::refreshSuggestionsForCurrentField()
{
    // Only while the sheet is up: an ended sheet keeps its context until its handler has run,
    // and the project may be closing its store meanwhile.
    if (!isWindowLoaded() || !window()->isSheet())
        return;
    updateSuggestionsFromControl(m_currentTextField);
}

// Rebuilds the list for a row, closing it when the text is empty or nothing matches. Does nothing
// without a context or for a field no longer in a row.
void VKTCreateTagsWindowController::updateSuggestionsFromControl(VKTFocusNotifyingTextField *field)
{
    if (!field || !m_context || indexOfField(field) < 0)
        return;
    const QString text = field->text();
    const QList<VKTSuggestion> suggestions
        = text.isEmpty() ? QList<VKTSuggestion>() : suggestionsForText(text, field->width());
    if (suggestions.isEmpty()) {
        if (m_suggestionsController)
            m_suggestionsController->cancelSuggestions();
        return;
    }
    if (!m_suggestionsController) {
        m_suggestionsController = std::make_unique<VKTSuggestionsWindowController>();
        m_suggestionsController->setDelegate(this);
    }
    m_suggestionsController->setSuggestions(suggestions);
    // A list already open on this field just gets its new contents; it is opened again only if
    // hidden or attached to another row.
    if (!m_suggestionsController->isVisible()
        || m_suggestionsController->parentTextField() != field)
        m_suggestionsController->beginForTextField(field);
}

// Builds the suggestions in three steps: fetch codes by name, narrow them by the project's
// filters, then sort the items. The [cd] in the predicate ignores case and accents, so cafe also
// finds Café. A failed parse or fetch gives an empty list, which closes the suggestions.
QList<VKTSuggestion> VKTCreateTagsWindowController::suggestionsForText(const QString &text,
                                                                       int width)
{
    // The typed text is a value of the predicate, never part of its text.
    const std::optional<Platform::Predicate> predicate = Platform::Predicate::parse(
        u"%K CONTAINS[cd] %@ AND queryTerm == nil"_s, { VKTEntityAttributes::name(), text });
    if (!predicate)
        return {};
    Platform::FetchRequest request(VKTTag::entityName(), *predicate,
                                   { Platform::SortDescriptor(VKTEntityAttributes::name(), true) });
    // Counted before the filters below, so they can leave fewer than 50.
    request.fetchLimit = maximumSuggestions;
    const std::optional<QList<Platform::ManagedObject *>> fetched
        = m_context->fetch(request, nullptr);
    if (!fetched)
        return {};
    QList<VKTEntity *> codes;
    codes.reserve(fetched->size());
    for (Platform::ManagedObject *object : *fetched)
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            codes.append(tag);

    // The project's global filters narrow the fetched codes; they never add any.
    const VKTResultType tagType { VKTEntityTypeTag, 0, 0, 0 };
    const std::shared_ptr<VKTProjectController> project = sheetProjectController();
    for (const VKTEntityFilterPointer &filter :
         project ? project->globalFilters() : QList<VKTEntityFilterPointer>()) {
        const VKTConcreteEntityFilterPointer concrete
            = filter ? filter->concreteEntityFilterForResultType(tagType) : nullptr;
        const VKTEphemeralQueryTermPointer term = concrete ? concrete->queryTerm() : nullptr;
        // Each filter works on what the one before it left over; one with no query term for codes
        // is skipped.
        if (!term)
            continue;
        codes = term->computationQueryTermForManagedObjectContext(m_context.get())
                    ->filterOrderedEntitiesByResult(codes);
    }

    QList<std::shared_ptr<VKTSuggestionItem>> items;
    items.reserve(codes.size());
    for (VKTEntity *entity : std::as_const(codes)) {
        // The cast holds because only objects that passed the VKTTag cast above went into the
        // list.
        auto *tag = static_cast<VKTTag *>(entity);
        auto item = std::make_shared<VKTSuggestionItem>();
        item->title = tag->name();
        item->text = tag->name();
        item->representedObject = QVariant::fromValue(tag);
        item->attributedTitle
            = VKTTagView::attributedTitleWithHighlightedString(*tag, text, false, width);
        item->attributedSelectedTitle
            = VKTTagView::attributedTitleWithHighlightedString(*tag, text, true, width);
        items.append(std::move(item));
    }
    // Names that begin with the text, as typed, first; then the localized order.
    std::stable_sort(items.begin(), items.end(), [&text](const auto &a, const auto &b) {
        // The prefix test is case-sensitive: for the text an, answer comes before Anger, which
        // sorting by name alone would put first.
        const bool aBegins = a->title.startsWith(text);
        const bool bBegins = b->title.startsWith(text);
        if (aBegins != bBegins)
            return aBegins;
        return Platform::localizedStandardCompare(a->title, b->title) < 0;
    });
    QList<VKTSuggestion> suggestions;
    suggestions.reserve(items.size());
    for (auto &item : items)
        suggestions.append(std::move(item));
    return suggestions;
}

// Finds the project through the library by the sheet's own window; without one,
// suggestionsForText() applies no filters.
std::shared_ptr<VKTProjectController> VKTCreateTagsWindowController::sheetProjectController()
{
    if (!isWindowLoaded())
        return nullptr;
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    return library ? std::dynamic_pointer_cast<VKTProjectController>(
               library->projectControllerForWindow(window()))
                   : nullptr;
}

// Puts the chosen name into the row that last had the focus, replacing what was typed, with the
// caret behind it.
void VKTCreateTagsWindowController::didSelectSuggestion(
    VKTSuggestionsWindowController *, const std::shared_ptr<VKTSuggestionItem> &suggestion)
{
    if (!suggestion || suggestion->text.isEmpty() || !m_currentTextField)
        return;
    m_currentTextField->setObjectValue(suggestion->text);
    m_currentTextField->setCursorPosition(int(suggestion->text.size()));
}

QLabel *VKTCreateTagsWindowController::titleLabel() const
{
    return m_titleLabel;
}

QPushButton *VKTCreateTagsWindowController::addButton() const
{
    return m_addButton;
}

QPushButton *VKTCreateTagsWindowController::cancelButton() const
{
    return m_cancelButton;
}

QList<VKTFocusNotifyingTextField *> VKTCreateTagsWindowController::textFields() const
{
    QList<VKTFocusNotifyingTextField *> fields;
    for (const Row &row : m_rows)
        if (row.field)
            fields.append(row.field);
    return fields;
}

QList<QPushButton *> VKTCreateTagsWindowController::clearButtons() const
{
    QList<QPushButton *> buttons;
    for (const Row &row : m_rows)
        if (row.button)
            buttons.append(row.button);
    return buttons;
}
