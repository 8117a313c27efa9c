#pragma once

#include "Platform/Foundation/Rect.h"
#include "Positions/VKTNaturalRange.h"

#include <QString>

class VKTTextWebView;

/*!
    \brief The host of a text web view (the text view, the memo and comment editors). Every
    member is optional: the defaults are what a host without the member gets.
*/
class VKTTextWebViewDelegate
{
public:
    virtual ~VKTTextWebViewDelegate();

    virtual void didChangeViewPortBounds(VKTTextWebView *, const Platform::Rect &) { }
    virtual void didChangeDocumentFrame(VKTTextWebView *, const Platform::Rect &) { }
    virtual bool isHostViewContentEditableForTextWebView(VKTTextWebView *) { return false; }
    virtual void nativeDraggingOperationIsActiveInTextWebView(VKTTextWebView *) { }
    virtual void wantsHostViewToInsertText(VKTTextWebView *, const QString &, VKTNaturalRange) { }
    virtual bool textWebViewShouldBecomeFirstResponder(VKTTextWebView *) { return true; }
    virtual bool textWebViewShouldResignFirstResponder(VKTTextWebView *) { return true; }
    // Told at the end of editing, before the notification is posted.
    virtual void webViewDidEndEditing(VKTTextWebView *) { }
    // The page discarded with its closed window has been served again (or its reload failed).
    virtual void textWebViewDidReloadDiscardedPage(VKTTextWebView *) { }
};
