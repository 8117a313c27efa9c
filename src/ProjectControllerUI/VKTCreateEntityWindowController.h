#pragma once

#include "EntityActions/VKTEntityNameRule.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class VKTManagedObjectContext;

/*!
    \brief The sheet that asks for the name of a new group, smart group or smart code.

        if (!sheet)
            sheet = new VKTCreateEntityWindowController(this);
        sheet->showSheetWithContext(context, window, VKTResultType { VKTEntityTypeTag }, true,
                                    [](const std::optional<QString> &name) {
                                        if (name)
                                            ...;
                                    });

    The sheet only collects and checks the name: the caller creates the entity. It is an
    application-modal sheet on its parent; the handler runs after the modal loop has ended, with
    the accepted name (cleaned by the entity name rule of the result type) or nullopt after
    Cancel (also Escape). OK (done()) is enabled only while the rule accepts the field's text:
    an empty name, or one another entity of the same kind has, cannot be confirmed, and Return
    or a forced done() on such a name only beeps. One controller serves many sheets: each
    showing starts with an empty field; showing it again while it shows hands the second caller
    no name and leaves the showing alone. Closing the controller while the sheet shows ends it
    without a name.

    Titles: "Create Group" (groups), "Create Smart Group" (smart groups), "Create Smart Code"
    (smart codes). Any other result type, and plain codes, fail the assertion "Type %@ is
    currently not supported".

    \note Main thread only. A null context or parent window fails the parameter assertion
    "context" or "parentWindow".
*/
class VKTCreateEntityWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(const std::optional<QString> &name)>;

    explicit VKTCreateEntityWindowController(QObject *parent = nullptr);
    ~VKTCreateEntityWindowController() override;

    void showSheetWithContext(const std::shared_ptr<VKTManagedObjectContext> &context,
                              Platform::Window *parentWindow, const VKTResultType &resultType,
                              bool smart, CompletionHandler completionHandler);
    // Ends the sheet with the field's name when the rule accepts it; a beep otherwise.
    void done(QObject *sender = nullptr);
    // Ends the sheet without a name.
    void cancel(QObject *sender = nullptr);
    // Also ends a showing sheet, without a name.
    void close() override;
    // Whether the field holds a name the rule accepts.
    bool validateName() const;
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // The accepted name while the sheet ends; nullopt before, after Cancel and after the handler.
    const std::optional<QString> &entityName() const { return m_entityName; }
    const VKTResultType &resultType() const { return m_resultType; }
    const std::shared_ptr<VKTManagedObjectContext> &managedObjectContext() const
    {
        return m_context;
    }

    QLabel *titleLabel() const;
    QLineEdit *nameField() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

protected:
    void loadWindow() override;

private:
    void validateButtons();

    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTResultType m_resultType;
    std::optional<VKTEntityNameRule> m_entityNameRule;
    std::optional<QString> m_entityName;
    // The result of the current showing, which its handler reads once the sheet has ended.
    std::shared_ptr<std::optional<QString>> m_result;
    quint64 m_showing = 0;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLineEdit> m_nameField;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
};
