/*
 * Turns each edit of a line edit into a lookup of places and hands the chosen place to a delegate.
 * An edit runs startSearch, which keeps the typed part in m_originalSearch and passes the places
 * found to showSuggestions; that fills the list and files the places by title in m_mapResults. A
 * choice comes back through didSelectSuggestion as an item with a title, which m_mapResults turns
 * into a place again. Keys take another path: eventFilter offers them to doCommand before the
 * field sees them.
 */
#include "PagedEditorsUI/VKTMapSuggestionController.h"

#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Map/MapData.h"
#include "Platform/Text/AttributedString.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

VKTMapSuggestionControllerDelegate::~VKTMapSuggestionControllerDelegate() = default;

VKTMapSuggestionController::VKTMapSuggestionController(QLineEdit *searchField, QObject *parent)
    : QObject(parent)
    , m_searchField(searchField)
{
    TAVREL_PARAMETER_ASSERT(searchField);
    // QLineEdit emits textEdited for the user's edits but not for setText, so the completions
    // written by updateToSuggested start no new search.
    connect(searchField, &QLineEdit::textEdited, this, [this] { startSearch(); });
    searchField->installEventFilter(this);
}

VKTMapSuggestionController::~VKTMapSuggestionController()
{
    // The field is not owned and may be gone first; the QPointer is null then.
    if (m_searchField)
        m_searchField->removeEventFilter(this);
    m_mapResults.clear();
    endSearch();
    if (m_suggestionsController) {
        // Detached before the list is cancelled, so that cancelling cannot call back into an
        // object being destroyed.
        m_suggestionsController->setDelegate(nullptr);
        m_suggestionsController->cancelSuggestions();
    }
}

QString VKTMapSuggestionController::offlineNote()
{
    return tr("Only countries and coordinates can be found offline.");
}

QStringList VKTMapSuggestionController::offlineNoteLines(const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString line;
    for (const QString &word : offlineNote().split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // A word is put on an empty line without measuring, so a word that is too wide leaves no
        // blank line before it. With 5 points a character and a width of 100, "Only countries and"
        // (90) stands, as "coordinates" would make it 150; "coordinates can be" and "found
        // offline." follow.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

void VKTMapSuggestionController::ensureSuggestionsController()
{
    if (!m_suggestionsController) {
        m_suggestionsController = std::make_unique<VKTSuggestionsWindowController>();
        m_suggestionsController->setDelegate(this);
    }
}

void VKTMapSuggestionController::startSearch()
{
    endSearch();
    if (!m_searchField)
        return;
    // The typed part: an inline completion stands selected after it.
    const QString text = m_searchField->text();
    // With "France" in the field and "ance" selected, the selection starts at 2 and "Fr" is
    // searched.
    const QString typed
        = m_searchField->hasSelectedText() ? text.left(m_searchField->selectionStart()) : text;
    if (typed.isEmpty())
        return;
    m_originalSearch = typed;
    // Places of the search before are dropped here, including titles that didSelectSuggestion
    // resolved and added.
    m_mapResults.clear();
    showSuggestions(VKTMapRules::placesForText(*Platform::MapData::shared(), typed));
}

void VKTMapSuggestionController::showSuggestions(const QList<VKTMapRules::Place> &places)
{
    ensureSuggestionsController();
    if (places.isEmpty()) {
        m_selectedSuggestion.reset();
        m_suggestionsController->cancelSuggestions();
        return;
    }
    QList<VKTSuggestion> suggestions;
    for (const VKTMapRules::Place &place : places) {
        auto item = std::make_shared<VKTSuggestionItem>();
        item->title = place.name;
        m_mapResults.insert(place.name, place);
        suggestions.append(item);
    }
    // Appended after the places, and only when there are some: an empty result has closed the list
    // above.
    auto note = std::make_shared<VKTSuggestionGroup>();
    note->title = offlineNote();
    suggestions.append(note);
    // Started before the note is measured, since the width and font below are taken from the
    // list's window, or from the field and the application when there is none.
    if (!m_suggestionsController->isVisible())
        m_suggestionsController->beginForTextField(m_searchField);
    // The list is as wide as the field, and the note wider than one line of it: it is shown in
    // lines that fit, as a group row draws its title (in bold, two points smaller, 6 in from
    // either side), within the row's height.
    const QWidget *list = m_suggestionsController->window();
    QFont font = list ? list->font() : QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() - 2);
    const double width = (list ? list->width() : m_searchField->width()) - 12.0;
    note->attributedTitle = Platform::AttributedString(offlineNoteLines(font, width).join(u'\n'));
    m_suggestionsController->setSuggestions(suggestions);
}

// Writes the highlighted title into the field and selects the part that was not typed, so that
// further typing replaces it. For "fr" and "France" the selection starts at 2 and is 4 long. The
// comparison ignores case, and the field takes the title's spelling. A title that does not begin
// with the typed text is selected whole.
void VKTMapSuggestionController::updateToSuggested()
{
    if (!m_suggestionsController || !m_searchField)
        return;
    const std::shared_ptr<VKTSuggestionItem> selected
        = m_suggestionsController->selectedSuggestion();
    if (!selected)
        return;
    const QString title = selected->title;
    m_searchField->setText(title);
    if (title.toLower().startsWith(m_originalSearch.toLower()))
        m_searchField->setSelection(int(m_originalSearch.size()),
                                    int(title.size() - m_originalSearch.size()));
    else
        m_searchField->selectAll();
}

void VKTMapSuggestionController::resetSuggestions()
{
    // An empty field is not filled from the highlighted row; Backspace in doCommand relies on this
    // when it closes the list.
    if (m_searchField && !m_searchField->text().isEmpty() && m_suggestionsController) {
        if (const auto selected = m_suggestionsController->selectedSuggestion();
            selected && !selected->title.isEmpty())
            updateToSuggested();
    }
    // Moving the cursor to the end also drops the selection, which makes the inline completion
    // ordinary text.
    if (m_searchField)
        m_searchField->setCursorPosition(int(m_searchField->text().size()));
    m_selectedSuggestion.reset();
    if (m_suggestionsController)
        m_suggestionsController->cancelSuggestions();
}

void VKTMapSuggestionController::didSelectSuggestion(
    VKTSuggestionsWindowController *, const std::shared_ptr<VKTSuggestionItem> &suggestion)
{
    m_selectedSuggestion = suggestion;
    if (!suggestion)
        return;
    updateToSuggested();
    // Places from the current search are handed over as they are, without another lookup.
    const auto known = m_mapResults.constFind(suggestion->title);
    if (known != m_mapResults.constEnd()) {
        if (m_delegate)
            m_delegate->mapSuggestionControllerDidSelectMapItem(this, *known);
        return;
    }
    // A title typed whole: resolved once, remembered for the next time.
    ++m_resolvedSearches;
    const QList<VKTMapRules::Place> found
        = VKTMapRules::placesForText(*Platform::MapData::shared(), suggestion->title, 1);
    if (found.isEmpty())
        return;
    m_mapResults.insert(suggestion->title, found.first());
    if (m_delegate)
        m_delegate->mapSuggestionControllerDidSelectMapItem(this, found.first());
}

// True makes eventFilter swallow the key. Up and Down are swallowed even with the list closed, and
// Tab does not move the focus.
bool VKTMapSuggestionController::doCommand(int key)
{
    const bool visible = m_suggestionsController && m_suggestionsController->isVisible();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (visible) {
            if (key == Qt::Key_Up)
                m_suggestionsController->moveUp();
            else
                m_suggestionsController->moveDown();
            updateToSuggested();
        }
        return true;
    case Qt::Key_Tab:
        resetSuggestions();
        return true;
    case Qt::Key_Escape:
        resetSuggestions();
        // Must follow resetSuggestions, which may just have written the highlighted title into the
        // field.
        if (m_searchField)
            m_searchField->setText(m_originalSearch);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the list open, Return fills in the title and closes the list without telling the
        // delegate; a Return with the list closed goes through didSelectSuggestion, which does.
        if (visible) {
            if (const auto selected = m_suggestionsController->selectedSuggestion()) {
                m_selectedSuggestion = selected;
                if (m_searchField)
                    m_searchField->setText(selected->title);
                resetSuggestions();
            }
        } else if (m_searchField) {
            auto item = std::make_shared<VKTSuggestionItem>();
            item->title = m_searchField->text();
            didSelectSuggestion(m_suggestionsController.get(), item);
        }
        return true;
    case Qt::Key_Backspace:
        if (m_searchField && m_searchField->text().isEmpty()) {
            endSearch();
            m_originalSearch.clear();
            resetSuggestions();
            return true;
        }
        // The field deletes the character itself, and its textEdited signal starts the next
        // search.
        return false;
    default:
        return false;
    }
}

bool VKTMapSuggestionController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Key presses with Control or Alt go to the field untouched; Shift is not tested, so
            // Shift+Return acts as Return.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            return doCommand(key->key());
        }
        if (event->type() == QEvent::FocusIn)
            ensureSuggestionsController();
        // Leaving the field closes the list but keeps the text, with any completion in it.
        if (event->type() == QEvent::FocusOut && m_suggestionsController)
            m_suggestionsController->cancelSuggestions();
    }
    return QObject::eventFilter(watched, event);
}
