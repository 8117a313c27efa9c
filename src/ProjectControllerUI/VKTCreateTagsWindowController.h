#pragma once

#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTFocusNotifyingTextField.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class VKTManagedObjectContext;
class VKTProjectController;

namespace Platform {
class Alert;
} // namespace Platform

/*!
    \brief The sheet that asks for the names of one or more codes, one name per row.

        auto *sheet = new VKTCreateTagsWindowController(this);
        sheet->showSheetWithContext(context, window, VKTCreateTagsWindowController::ModeAddCoding,
                                    [](const std::optional<QStringList> &names) {
                                        if (names && !names->isEmpty())
                                            ...;
                                    });

    Rows: the sheet opens with two rows and the focus in the first. Tab (and Return while the
    list of suggestions is open) moves to the next row, Shift-Tab to the previous one (a beep in
    the first); focusing the last row adds an empty row below it, so the focused row is never
    the last. Each row (28 points apart) has a remove button, enabled while the row has text:
    with more than two rows it removes its row and the sheet shrinks by a row, with two it
    empties the row. The sheet's height follows its rows; the user cannot change it. An empty
    row that takes the focus receives the prefix (setPrefix()).

    Whenever a row's text changes or the focus moves, the enabled rows other than the focused one
    are cleaned by the name rule of codes; every row but the last is enabled, the last one once
    it or the row before it has text. Placeholders: "⇥ to enter next Code" in the enabled last
    row, "Enter Code name" in the other enabled rows.

    While typing, a list of at most 50 existing codes (not smart codes) whose names contain the
    text (ignoring case and diacritics) opens under the row, narrowed by the project's global
    filters; names that begin with the text (with case) first, then by the localized order. The
    arrows move the highlight, whose name replaces the row's text; F5 or Alt-Escape opens or
    closes the list; Escape closes it.

    Add (done(), also Return while the list is closed) hands the rows' names to the handler:
    empty rows and repeats of an earlier row (ignoring case) left out, the rest as typed. A name
    of a smart code (exactly) keeps the sheet open under the alert "The name \"%@\" is already
    used by a Smart Code." and hands nothing. Cancel (cancel(), also Escape in an empty row)
    hands nullopt; Escape in a filled row only empties it. Either way the handler runs once the
    sheet has gone; then the context and the names are forgotten. The sheet runs no action and
    changes nothing stored: the caller decides what the names are for (an existing code of a
    name is the caller's to reuse).

    Mode ModeAddCoding titles the sheet "Add Coding to Quotation(s)"; any other mode keeps the
    title of new codes, "New Code(s)".

    \note Main thread only. A null context or parent window fails the parameter assertion
    "context" or "parentWindow"; a sheet loaded without a context "No ManagedObjectContext". The
    sheet is window-modal on its parent.
*/
class VKTCreateTagsWindowController : public VKTWindowController,
                                      public VKTFocusNotifyingTextFieldDelegate,
                                      public VKTSuggestionsWindowControllerDelegate
{
    Q_OBJECT

public:
    enum Mode : qint64 { ModeCreateTags = 0, ModeAddCoding = 1 };
    using CompletionHandler = std::function<void(const std::optional<QStringList> &tagNames)>;
    // The vertical distance between rows.
    static constexpr int RowHeight = 28;

    explicit VKTCreateTagsWindowController(QObject *parent = nullptr);
    ~VKTCreateTagsWindowController() override;

    void showSheetWithContext(const std::shared_ptr<VKTManagedObjectContext> &context,
                              Platform::Window *parentWindow, qint64 mode,
                              CompletionHandler completionHandler);
    // Ends the sheet with the rows' names, unless one is a smart code's.
    void done(QObject *sender = nullptr);
    // Ends the sheet without names.
    void cancel(QObject *sender = nullptr);
    // The remove button \a sender's row: removed, or emptied when only two rows are left.
    void clearRow(QObject *sender);

    QString prefix() const { return m_prefix; }
    // Put into an empty row when it takes the focus.
    void setPrefix(const QString &prefix);

    // The rows' texts top to bottom, as typed, without the blank ones and without repeats
    // (ignoring case).
    QStringList currentTagNames() const;
    // The result while the sheet ends: the names after done(), nullopt after cancel().
    const std::optional<QStringList> &tagNames() const { return m_tagNames; }
    const std::shared_ptr<VKTManagedObjectContext> &managedObjectContext() const
    {
        return m_context;
    }

    QLabel *titleLabel() const;
    QPushButton *addButton() const;
    QPushButton *cancelButton() const;
    // The rows' fields and remove buttons, top to bottom; tag i is the property "tag".
    QList<VKTFocusNotifyingTextField *> textFields() const;
    QList<QPushButton *> clearButtons() const;
    // The field that took the focus last.
    VKTFocusNotifyingTextField *currentTextField() const { return m_currentTextField; }
    // Null until the first suggestions.
    VKTSuggestionsWindowController *suggestionsController() const
    {
        return m_suggestionsController.get();
    }

    // Refreshes the names and buttons (the rows' cleaning, enabling and placeholders).
    void validateFieldsAndButtons();
    // The suggestions for \a field's text.
    void updateSuggestionsFromControl(VKTFocusNotifyingTextField *field);

    // VKTFocusNotifyingTextFieldDelegate
    void textDidChange(Platform::TextField &field) override;
    bool doCommandBySelector(Platform::TextField &field, const QString &selector) override;
    void textFieldDidBecomeFirstResponder(VKTFocusNotifyingTextField &field) override;
    // VKTSuggestionsWindowControllerDelegate
    void didSelectSuggestion(VKTSuggestionsWindowController *controller,
                             const std::shared_ptr<VKTSuggestionItem> &suggestion) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    struct Row
    {
        QPointer<VKTFocusNotifyingTextField> field;
        QPointer<QPushButton> button;
    };

    void addRowAtIndex(qsizetype index);
    void removeRowAtIndex(qsizetype index);
    void setRowTags();
    void resizeWindowBy(int delta);
    void layoutButtons();
    void focusRow(qsizetype index);
    qsizetype indexOfField(const Platform::TextField *field) const;
    void observeSuggestionTriggers();
    void refreshSuggestionsForCurrentField();
    QList<VKTSuggestion> suggestionsForText(const QString &text, int width);
    // The project whose global filters narrow the suggestions: the library's project of the
    // sheet's window.
    std::shared_ptr<VKTProjectController> sheetProjectController();

    std::shared_ptr<VKTManagedObjectContext> m_context;
    std::optional<QStringList> m_tagNames;
    QString m_prefix;
    QPointer<QLabel> m_titleLabel;
    QPointer<QPushButton> m_addButton;
    QPointer<QPushButton> m_cancelButton;
    QList<Row> m_rows;
    QPointer<VKTFocusNotifyingTextField> m_currentTextField;
    std::unique_ptr<VKTSuggestionsWindowController> m_suggestionsController;
    std::unique_ptr<Platform::Alert> m_alert;
    QList<Platform::NotificationCenter::ObserverToken> m_observations;
};
