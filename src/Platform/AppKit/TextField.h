#pragma once

#include "Platform/AppKit/Responder.h"

#include <QLineEdit>
#include <QPointer>
#include <QVariant>

namespace Platform {

class TextField;
class UndoManager;

/*!
    \brief What a text field tells about an edit session, and asks before it ends one.

    An edit session begins with the user's first change of the text (not with the focus) and
    ends when the field loses the focus, on Return, or with abortEditing(). Programmatic changes
    (setObjectValue()) neither begin a session nor report a change.
*/
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate();
    // The first change of a session, before textDidChange().
    virtual void textDidBeginEditing(TextField &field) { Q_UNUSED(field); }
    // Every change the user makes.
    virtual void textDidChange(TextField &field) { Q_UNUSED(field); }
    // Asked before a session ends by Return or by leaving the field: false keeps the field in
    // the session and, when it was leaving, keeps the focus.
    virtual bool textShouldEndEditing(TextField &field)
    {
        Q_UNUSED(field);
        return true;
    }
    // After a session has ended (not after abortEditing()).
    virtual void textDidEndEditing(TextField &field) { Q_UNUSED(field); }
    // A command of the field ("cancelOperation:" for Escape): true when the delegate handled it
    // and the field should do nothing more with it.
    virtual bool doCommandBySelector(TextField &field, const QString &selector)
    {
        Q_UNUSED(field);
        Q_UNUSED(selector);
        return false;
    }
};

/*!
    \brief A text field: a line edit with an object value, an action sent on Return, and a
    delegate told about edit sessions.

    The object value is what the owner set (a string, a number, or nil); the field shows its
    text form. Once the user changed the text, objectValue() answers the text as typed, until
    the next setObjectValue().

    Return ends the session (when the delegate allows) and then sends the action to the target
    (null: through the responder chain) with the field as sender; a refused end sends nothing.
    Leaving the field (a click elsewhere, Tab, the window's makeFirstResponder()) asks the
    delegate too; a refusal keeps the focus here. Escape is the command "cancelOperation:" for
    the delegate; one that does not take it leaves the key to the widgets around the field.

    With usesWindowUndo(), Undo and Redo (the keys and the window's menu items, which reach the
    field first as the first responder) go to the window's undo manager instead of the line
    edit's own undo stack, which the field then never uses.

    \note Main thread only. The delegate is not owned.
*/
class TextField : public QLineEdit, public Responder
{
    Q_OBJECT

public:
    explicit TextField(QWidget *parent = nullptr);
    ~TextField() override;

    QObject *responderObject() override { return this; }
    // The nearest responder among the ancestors.
    Responder *naturalNextResponder() const override;
    bool acceptsFirstResponder() const override;
    bool resignFirstResponder() override;

    QVariant objectValue() const;
    void setObjectValue(const QVariant &value);

    // Editable is the line edit's read-only flag reversed.
    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable) { setReadOnly(!editable); }

    TextFieldDelegate *delegate() const { return m_delegate; }
    void setDelegate(TextFieldDelegate *delegate) { m_delegate = delegate; }

    // The action sent on Return; empty sends nothing.
    QString action() const { return m_action; }
    void setAction(const QString &selector) { m_action = selector; }
    // Held weakly; null goes through the responder chain.
    Responder *target() const;
    void setTarget(Responder *target);
    // Sends the action as Return does (without ending a session).
    bool sendAction();

    // Whether an edit session runs.
    bool isEditing() const { return m_editing; }
    // Ends a session without asking the delegate and without telling it; the text goes back
    // to the object value.
    void abortEditing();

    bool usesWindowUndo() const { return m_usesWindowUndo; }
    void setUsesWindowUndo(bool uses) { m_usesWindowUndo = uses; }
    // The undo manager Undo and Redo act on: the window's with usesWindowUndo(), else null (the
    // line edit's own stack).
    UndoManager *undoManager() const;

    bool respondsToAction(const QString &selector) const override;
    bool performAction(const QString &selector, QObject *sender) override;
    bool validateUserInterfaceItem(UserInterfaceItem &item) override;

    // The text form a value is shown in: strings and numbers as text, everything else empty.
    static QString displayText(const QVariant &value);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void userEdited();
    // Puts a caret parked at the start after the end, where typing goes.
    void unparkCaret();
    // Asks the delegate and ends the session; false when it refused.
    bool endSession();
    bool isUndoKey(QKeyEvent *event, bool *redo) const;

    QVariant m_objectValue;
    bool m_userChanged = false;
    bool m_editing = false;
    bool m_settingValue = false;
    // The caret was put at the start to show a value set in code from there; once the user is in
    // the field (the focus, or the first key) it goes after the end again, as it did before.
    bool m_caretParked = false;
    bool m_usesWindowUndo = false;
    TextFieldDelegate *m_delegate = nullptr;
    QString m_action;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
};

} // namespace Platform
