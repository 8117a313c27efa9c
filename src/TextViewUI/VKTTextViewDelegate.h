#pragma once

#include "Platform/Foundation/NotificationCenter.h"

#include <QList>

#include <memory>

class VKTTextTransformation;
class VKTTextView;

/*!
    \brief What a text view tells its owner (the text document, memo and comment editors) about
    editing, the selection and changes. Every member is optional; the two questions answer yes
    by default.

    \note Main thread only.
*/
class VKTTextViewDelegate
{
public:
    virtual ~VKTTextViewDelegate();

    // The text input view is about to take the focus; false refuses.
    virtual bool textViewShouldBecomeFirstResponder(VKTTextView *) { return true; }
    // A selection change made not while still selecting and not by the overlay side. The
    // notification's object is the text view; its user info holds the previous natural range
    // under "NSOldSelectedCharacterRange".
    virtual void textViewDidChangeSelection(const Platform::Notification &) { }
    virtual void textViewDidChangeTypingAttributes(const Platform::Notification &) { }
    virtual void textViewDidBeginEditing(VKTTextView *) { }
    virtual void textViewDidChange(VKTTextView *) { }
    // Declared for owners; the text view reports transformations as a list.
    virtual void didChangeWithTransformation(VKTTextView *,
                                             const std::shared_ptr<VKTTextTransformation> &)
    { }
    virtual void didChangeWithTransformations(VKTTextView *,
                                              const QList<std::shared_ptr<VKTTextTransformation>> &)
    { }
    virtual void textViewDidApplyTypingAttributes(VKTTextView *) { }
    virtual void textViewDidEndEditing(VKTTextView *) { }
    // The text input view is about to give the focus up; false refuses.
    virtual bool textViewShouldResignFirstResponder(VKTTextView *) { return true; }
    virtual void textViewDidDeleteBackwardWithoutTextSelection(VKTTextView *) { }
    virtual void textViewDidDeleteForwardWithoutTextSelection(VKTTextView *) { }
};
