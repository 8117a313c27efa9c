#pragma once

#include "ShellUI/VKTUserChoiceWindowController.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

/*!
    \brief Chooses the current user of a project, asking for that user's password.

    OK checks the entry against the chosen user's stored password (a user without one accepts
    only an empty entry): a wrong entry is answered with the alert sheet "Invalid password" and
    the dialog stays up; the right one makes the chosen user the project's current user (a
    direct change in the project's main context, none when it already is) and ends the sheet
    with 1. The entry is wiped when the dialog ends and never logged.

    \note Main thread. The project controller keeps one and reuses it.
*/
class VKTChangeUserWindowController : public VKTUserChoiceWindowController
{
    Q_OBJECT

public:
    explicit VKTChangeUserWindowController(QObject *parent = nullptr);
    ~VKTChangeUserWindowController() override;

    // The password field's entry.
    QString password() const;
    void setPassword(const QString &password);

    void done(QObject *sender) override;

    QLineEdit *passwordTextField() const { return m_passwordTextField; }

protected:
    void addFields(QWidget *window, QVBoxLayout *layout) override;
    void prepareFields() override;
    void clearFields() override;

private:
    QPointer<QLineEdit> m_passwordTextField;
};
