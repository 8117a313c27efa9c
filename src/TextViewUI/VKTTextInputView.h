#pragma once

#include "Platform/Foundation/Point.h"

#include <QWidget>

class VKTTextView;

/*!
    \brief The transparent top layer of a text view that holds the keyboard focus. Mouse events
    pass through it to the overlay view below; the text view records each press here
    (lastMouseDownLocation(), window coordinates), which decides the affinity of a click at a
    line wrap.

    Taking and giving up the focus asks the text view's delegate first
    (textViewShouldBecomeFirstResponder, textViewShouldResignFirstResponder); a refusal hands
    the focus back in a queued call. A popup or another window taking the focus is not a
    resignation.

    \note Main thread only.
*/
class VKTTextInputView : public QWidget
{
    Q_OBJECT

public:
    explicit VKTTextInputView(VKTTextView *textView, QWidget *parent = nullptr);
    ~VKTTextInputView() override;

    VKTTextView *textView() const { return m_textView; }
    // The text view is going away: nothing is told to it again.
    void clearTextView() { m_textView = nullptr; }
    Platform::Point lastMouseDownLocation() const { return m_lastMouseDownLocation; }
    void setLastMouseDownLocation(const Platform::Point &location)
    {
        m_lastMouseDownLocation = location;
    }
    // Whether the view holds the focus, as its focus events last said.
    bool isFirstResponder() const { return m_firstResponder; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    VKTTextView *m_textView;
    Platform::Point m_lastMouseDownLocation;
    bool m_firstResponder = false;
};
