#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class VKTManagedObjectContext;

/*!
    \brief The sheet that asks for the names of one or more new codes.

        auto *sheet = new VKTCreateTagsWindowController(this);
        sheet->showSheetWithContext(context, window, VKTCreateTagsWindowController::ModeAddCoding,
                                    [](const std::optional<QStringList> &names) {
                                        if (names && !names->isEmpty())
                                            ...;
                                    });

    The sheet is window-modal on its parent and has one field, a name on each line. Add
    (done()) hands the names of currentTagNames() to the handler: each line cleaned by the
    entity name rule (blanks trimmed, invisible and control characters dropped, at most 1,000
    characters), empty lines and repeats of an earlier name (ignoring case) dropped, in their
    order. Cancel (cancel(), also Escape) hands nullopt. Either way the handler
    runs once the sheet has gone; then the context and the names are forgotten. Add is enabled
    only while the field holds a name. The sheet runs no action and changes nothing stored: the
    caller decides what the names are for.

    Mode ModeAddCoding titles the sheet "Add Coding to Quotation(s)"; any other mode keeps the
    title of new codes, "New Code(s)".

    \note Main thread only. A null context or parent window fails the parameter assertion
    "context" or "parentWindow".
*/
class VKTCreateTagsWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    enum Mode : qint64 { ModeCreateTags = 0, ModeAddCoding = 1 };
    using CompletionHandler = std::function<void(const std::optional<QStringList> &tagNames)>;

    explicit VKTCreateTagsWindowController(QObject *parent = nullptr);
    ~VKTCreateTagsWindowController() override;

    void showSheetWithContext(const std::shared_ptr<VKTManagedObjectContext> &context,
                              Platform::Window *parentWindow, qint64 mode,
                              CompletionHandler completionHandler);
    // Ends the sheet with the field's names.
    void done(QObject *sender = nullptr);
    // Ends the sheet without names.
    void cancel(QObject *sender = nullptr);

    // The field's lines, cleaned, without the empty ones and without repeated names.
    QStringList currentTagNames() const;
    // The result while the sheet ends: the names after done(), nullopt after cancel().
    const std::optional<QStringList> &tagNames() const { return m_tagNames; }
    const std::shared_ptr<VKTManagedObjectContext> &managedObjectContext() const
    {
        return m_context;
    }

    QLabel *titleLabel() const;
    QPlainTextEdit *namesField() const;
    QPushButton *addButton() const;
    QPushButton *cancelButton() const;

protected:
    void loadWindow() override;

private:
    void validateFieldsAndButtons();

    std::shared_ptr<VKTManagedObjectContext> m_context;
    std::optional<QStringList> m_tagNames;
    QPointer<QLabel> m_titleLabel;
    QPointer<QPlainTextEdit> m_namesField;
    QPointer<QPushButton> m_addButton;
    QPointer<QPushButton> m_cancelButton;
};
