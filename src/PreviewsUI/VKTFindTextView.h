#pragma once

#include "Platform/AppKit/Responder.h"

#include <QObject>
#include <QPointer>

class QWidget;

/*!
    \brief The command handler of the find bar's search field while it is edited: find commands
    ("performFindPanelAction:", "performTextFinderAction:") are not the field's own but go on to
    the first responder behind the bar that performs them, usually the document editor, so that
    the next and previous match, the search for the selection and hiding the bar work from the
    menu and the keys while typing in the bar. Nobody to take one: a beep. Their validation is
    that responder's (off without one); everything else is the field's own.

    \note Main thread only.
*/
class VKTFindTextView : public QObject, public Platform::Responder
{
    Q_OBJECT

public:
    explicit VKTFindTextView(QWidget *field);
    ~VKTFindTextView() override;

    QObject *responderObject() override { return this; }
    // The responder behind the bar holding the field.
    Platform::Responder *naturalNextResponder() const override;

    static bool isFindAction(const QString &selector);
    bool respondsToAction(const QString &selector) const override;
    bool performAction(const QString &selector, QObject *sender) override;
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void performFindPanelAction(QObject *sender);
    void performTextFinderAction(QObject *sender);

private:
    QPointer<QWidget> m_field;
};
