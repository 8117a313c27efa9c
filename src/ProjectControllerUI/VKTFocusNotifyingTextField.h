#pragma once

#include "Platform/AppKit/TextField.h"

class VKTFocusNotifyingTextField;

// A text field delegate that also hears when its field takes the focus.
class VKTFocusNotifyingTextFieldDelegate : public Platform::TextFieldDelegate
{
public:
    ~VKTFocusNotifyingTextFieldDelegate() override;
    virtual void textFieldDidBecomeFirstResponder(VKTFocusNotifyingTextField &field) = 0;
};

/*!
    \brief A text field that tells its delegate when it takes the focus, and hands the
    delegate the editing commands of its keys before it acts on them.

    When the field gets the focus (not when its window comes back to the front or a menu hands
    the focus back) it calls textFieldDidBecomeFirstResponder(), provided its
    delegate is a VKTFocusNotifyingTextFieldDelegate. The keys below reach the delegate's
    doCommandBySelector() first; a command the delegate handles does nothing more:
    Tab "insertTab:", Shift-Tab "insertBacktab:", Up "moveUp:", Down "moveDown:", Return and
    Enter "insertNewline:", Backspace "deleteBackward:", Delete "deleteForward:", F5 and
    Alt-Escape "complete:", and Escape "cancelOperation:" (as for every text field). Tab and
    Shift-Tab that the delegate leaves move the focus as usual.

    \note Main thread only.
*/
class VKTFocusNotifyingTextField : public Platform::TextField
{
    Q_OBJECT

public:
    explicit VKTFocusNotifyingTextField(QWidget *parent = nullptr);
    ~VKTFocusNotifyingTextField() override;

    // The command \a event stands for in the list above; empty for any other key.
    static QString commandSelectorForKeyEvent(const QKeyEvent &event);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};
