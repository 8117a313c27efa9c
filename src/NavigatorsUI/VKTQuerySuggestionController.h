#pragma once

#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLineEdit;
class QTimer;
class VKTManagedObjectContext;
class VKTQuerySuggestionController;

class VKTQuerySuggestionControllerDelegate
{
public:
    virtual ~VKTQuerySuggestionControllerDelegate();
    // The term to preview now; none takes the preview back.
    virtual void didSelectQueryTerm(VKTQuerySuggestionController *controller,
                                    const VKTEphemeralQueryTermPointer &term)
        = 0;
    // The term the user chose.
    virtual void didCommitQueryTerm(VKTQuerySuggestionController *controller,
                                    const VKTEphemeralQueryTermPointer &term)
        = 0;
};

/*!
    \brief Turns what is typed into a manager window's search field into query terms of the
    window's result type, listed in a suggestions window under the field (the rules are
    VKTQuerySuggestions).

    Typing previews the term of the row under the cursor, or of the text itself (its name
    contains the text; for links its comment); Up and Down move through the rows and preview
    theirs. Return, or a click on a row, commits the chosen term, or the text's, and empties the
    field; Return in an empty field takes the preview back. Escape, F5 and Alt+Escape empty the
    field and take the preview back. The suggestions are built from the text before the caret.

    Keystrokes within one pass of the event loop make one update: its fetches run once.

    \note Main thread only. The delegate is held weakly and must be cleared before it goes.
*/
class VKTQuerySuggestionController : public QObject, public VKTSuggestionsWindowControllerDelegate
{
    Q_OBJECT

public:
    // Hard assertions: the field and the context are set; the result type is one the rules
    // support (a known kind, groups with their item type, links and relations with their type).
    VKTQuerySuggestionController(QLineEdit *searchField, const VKTResultType &resultType,
                                 const std::shared_ptr<VKTManagedObjectContext> &context);
    ~VKTQuerySuggestionController() override;

    QLineEdit *searchField() const { return m_searchField; }
    VKTResultType resultType() const { return m_resultType; }
    VKTQuerySuggestionControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTQuerySuggestionControllerDelegate *delegate) { m_delegate = delegate; }
    // The popup, made when editing first begins.
    VKTSuggestionsWindowController *suggestionsController() const
    {
        return m_suggestionsController.get();
    }
    QString defaultSuggestionText() const { return m_defaultSuggestionText; }
    VKTEphemeralQueryTermPointer defaultQueryTerm() const { return m_defaultQueryTerm; }
    std::shared_ptr<VKTSuggestionItem> selectedSuggestion() const { return m_selectedSuggestion; }

    // The field's action (Return, a click on a row): commits the chosen row's term or the text's.
    void search();
    void controlTextDidBeginEditing();
    // Typing: the update runs once the event loop's pass ends.
    void controlTextDidChange();
    void controlTextDidEndEditing();
    // "moveUp:", "moveDown:", "complete:" and "cancelOperation:"; false for any other command.
    bool doCommandBySelector(const QString &selector);
    void didSelectSuggestion(VKTSuggestionsWindowController *controller,
                             const std::shared_ptr<VKTSuggestionItem> &suggestion) override;
    // Empties the field, forgets the terms and closes the popup.
    void resetSuggestions();

    void updateDefaultQueryFromControl();
    void updateSuggestionsFromControl(bool changeText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString typedText() const;
    void textDidChange();
    static VKTEphemeralQueryTermPointer termOf(const std::shared_ptr<VKTSuggestionItem> &item);

    QPointer<QLineEdit> m_searchField;
    VKTResultType m_resultType;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    std::unique_ptr<VKTSuggestionsWindowController> m_suggestionsController;
    QString m_defaultSuggestionText;
    VKTEphemeralQueryTermPointer m_defaultQueryTerm;
    std::shared_ptr<VKTSuggestionItem> m_selectedSuggestion;
    VKTQuerySuggestionControllerDelegate *m_delegate = nullptr;
    QTimer *m_changeTimer = nullptr;
};
