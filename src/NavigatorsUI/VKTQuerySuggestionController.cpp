#include "NavigatorsUI/VKTQuerySuggestionController.h"

#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Navigators/VKTQuerySuggestions.h"
#include "Platform/Foundation/Assertions.h"
#include "Presentation/VKTTag+VKTView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

VKTQuerySuggestionControllerDelegate::~VKTQuerySuggestionControllerDelegate() = default;

VKTQuerySuggestionController::VKTQuerySuggestionController(
    QLineEdit *searchField, const VKTResultType &resultType,
    const std::shared_ptr<VKTManagedObjectContext> &context)
    : m_searchField(searchField)
    , m_resultType(resultType)
    , m_context(context)
{
    TAVREL_PARAMETER_ASSERT(searchField);
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(VKTQuerySuggestions::isSupportedResultType(resultType));
    m_changeTimer = new QTimer(this);
    m_changeTimer->setSingleShot(true);
    m_changeTimer->setInterval(0);
    QObject::connect(m_changeTimer, &QTimer::timeout, this, [this] { textDidChange(); });
    QObject::connect(searchField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    // A click on a row sends the field's action.
    QObject::connect(searchField, &QLineEdit::returnPressed, this, [this] { search(); });
    searchField->installEventFilter(this);
}

VKTQuerySuggestionController::~VKTQuerySuggestionController()
{
    if (m_searchField) {
        m_searchField->removeEventFilter(this);
        QObject::disconnect(m_searchField, nullptr, this, nullptr);
    }
    if (m_suggestionsController) {
        m_suggestionsController->setDelegate(nullptr);
        m_suggestionsController->cancelSuggestions();
    }
}

QString VKTQuerySuggestionController::typedText() const
{
    // The text before the caret.
    return m_searchField ? m_searchField->text().left(m_searchField->cursorPosition()) : QString();
}

VKTEphemeralQueryTermPointer
VKTQuerySuggestionController::termOf(const std::shared_ptr<VKTSuggestionItem> &item)
{
    return item ? item->representedObject.value<VKTEphemeralQueryTermPointer>() : nullptr;
}

void VKTQuerySuggestionController::updateDefaultQueryFromControl()
{
    if (!m_searchField)
        return;
    m_defaultQueryTerm = VKTQuerySuggestions::defaultQueryTerm(m_resultType, typedText());
}

void VKTQuerySuggestionController::updateSuggestionsFromControl(bool changeText)
{
    if (!m_searchField)
        return;
    const QString text = typedText();
    if (text.isEmpty()) {
        m_defaultQueryTerm.reset();
        m_selectedSuggestion.reset();
        if (m_suggestionsController)
            m_suggestionsController->cancelSuggestions();
        return;
    }
    m_defaultSuggestionText = text;
    updateDefaultQueryFromControl();

    const int width = m_searchField->width();
    QList<VKTSuggestion> rows;
    for (const VKTQuerySuggestionRow &row :
         VKTQuerySuggestions::suggestions(m_resultType, text, m_context.get())) {
        if (row.isGroup) {
            auto group = std::make_shared<VKTSuggestionGroup>();
            group->title = row.title;
            rows.append(group);
            continue;
        }
        auto item = std::make_shared<VKTSuggestionItem>();
        item->title = row.title;
        item->text = row.text;
        item->representedObject = QVariant::fromValue(row.term);
        if (row.code) {
            item->attributedTitle
                = VKTTagView::attributedTitleWithHighlightedString(*row.code, text, false, width);
            item->attributedSelectedTitle
                = VKTTagView::attributedTitleWithHighlightedString(*row.code, text, true, width);
        }
        rows.append(item);
    }
    if (rows.isEmpty()) {
        m_selectedSuggestion.reset();
        if (m_suggestionsController)
            m_suggestionsController->cancelSuggestions();
        return;
    }
    if (changeText && m_searchField->text() != m_defaultSuggestionText) {
        // What lay after the caret goes; the caret ends at the end.
        m_searchField->setText(m_defaultSuggestionText);
        m_searchField->setCursorPosition(int(m_defaultSuggestionText.size()));
    }
    if (!m_suggestionsController) {
        m_suggestionsController = std::make_unique<VKTSuggestionsWindowController>();
        m_suggestionsController->setDelegate(this);
    }
    // New rows leave the popup with no row selected: a row chosen among the old ones is gone.
    m_selectedSuggestion.reset();
    m_suggestionsController->setSuggestions(rows);
    if (!m_suggestionsController->isVisible())
        m_suggestionsController->beginForTextField(m_searchField);
}

void VKTQuerySuggestionController::controlTextDidBeginEditing()
{
    if (!m_suggestionsController) {
        m_suggestionsController = std::make_unique<VKTSuggestionsWindowController>();
        m_suggestionsController->setDelegate(this);
    }
    updateDefaultQueryFromControl();
    updateSuggestionsFromControl(false);
}

void VKTQuerySuggestionController::controlTextDidChange()
{
    m_changeTimer->start();
}

void VKTQuerySuggestionController::textDidChange()
{
    updateDefaultQueryFromControl();
    updateSuggestionsFromControl(true);
    const std::shared_ptr<VKTSuggestionItem> selected
        = m_suggestionsController ? m_suggestionsController->selectedSuggestion() : nullptr;
    if (m_delegate)
        m_delegate->didSelectQueryTerm(this, selected ? termOf(selected) : m_defaultQueryTerm);
}

void VKTQuerySuggestionController::controlTextDidEndEditing()
{
    if (m_suggestionsController)
        m_suggestionsController->cancelSuggestions();
}

bool VKTQuerySuggestionController::doCommandBySelector(const QString &selector)
{
    if (selector == u"moveUp:"_s || selector == u"moveDown:"_s) {
        if (m_suggestionsController) {
            if (selector == u"moveUp:"_s)
                m_suggestionsController->moveUp();
            else
                m_suggestionsController->moveDown();
        }
        return true;
    }
    if (selector == u"complete:"_s || selector == u"cancelOperation:"_s) {
        resetSuggestions();
        updateDefaultQueryFromControl();
        updateSuggestionsFromControl(false);
        if (m_delegate)
            m_delegate->didSelectQueryTerm(this, nullptr);
        return true;
    }
    return false;
}

void VKTQuerySuggestionController::didSelectSuggestion(
    VKTSuggestionsWindowController *, const std::shared_ptr<VKTSuggestionItem> &suggestion)
{
    m_selectedSuggestion = suggestion;
    if (m_delegate)
        m_delegate->didSelectQueryTerm(this, suggestion ? termOf(suggestion) : m_defaultQueryTerm);
}

void VKTQuerySuggestionController::search()
{
    // What was typed in this pass is read from the field itself.
    m_changeTimer->stop();
    if (const VKTEphemeralQueryTermPointer chosen = termOf(m_selectedSuggestion)) {
        if (m_delegate)
            m_delegate->didCommitQueryTerm(this, chosen);
    } else {
        updateDefaultQueryFromControl();
        if (m_delegate) {
            if (m_defaultQueryTerm)
                m_delegate->didCommitQueryTerm(this, m_defaultQueryTerm);
            else
                m_delegate->didSelectQueryTerm(this, nullptr);
        }
    }
    resetSuggestions();
}

void VKTQuerySuggestionController::resetSuggestions()
{
    m_changeTimer->stop();
    if (m_searchField)
        m_searchField->setText(QString());
    m_selectedSuggestion.reset();
    m_defaultQueryTerm.reset();
    if (m_suggestionsController)
        m_suggestionsController->cancelSuggestions();
}

bool VKTQuerySuggestionController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_searchField)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        controlTextDidBeginEditing();
        return false;
    case QEvent::FocusOut: {
        // The field keeps its edit while its window is inactive or a menu is open; the list
        // follows its window's activation itself.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            controlTextDidEndEditing();
        return false;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        QString selector;
        switch (key->key()) {
        case Qt::Key_Up:
            selector = u"moveUp:"_s;
            break;
        case Qt::Key_Down:
            selector = u"moveDown:"_s;
            break;
        case Qt::Key_F5:
            selector = u"complete:"_s;
            break;
        case Qt::Key_Escape:
            selector = alt ? u"complete:"_s : u"cancelOperation:"_s;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            search();
            return true;
        default:
            return false;
        }
        return doCommandBySelector(selector);
    }
    default:
        return false;
    }
}
