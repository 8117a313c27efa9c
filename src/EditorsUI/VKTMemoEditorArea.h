#pragma once

#include "Actions/VKTActionResult.h"
#include "Areas/VKTArea.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "TextViewUI/VKTTextViewDelegate.h"

#include <QByteArray>
#include <QPointer>

#include <memory>

class VKTMemo;
class VKTRichTextEdit;
class VKTTextActionBar;
class VKTTextView;
class VKTWindowedProjectController;

namespace Platform {
class Error;
class PrintInfo;
class PrintOperation;
class PrintingView;
class UserInterfaceItem;
} // namespace Platform

/*!
    \brief The editor of one memo's rich text (QHTML2) in a tab of the project window: an
    editable text view, no quotations and no margin.

    make() refuses a memo whose content is not QHTML2 (VKTErrorDomain 141 "Unable to open
    memo."). The title follows the memo's name; deleting the memo closes the editor; a new
    stored content of the memo (a save, an undo, a change elsewhere) loads the text again.

    An edit runs from the first change of the text (or of its style) to its save, which stores
    the text and its plain form with one VKTUpdateMemoAction inside the edit's undo group: the
    whole edit is one undo step (VKTRichTextEdit). It is saved before any other undo step opens
    or closes, before undo and redo, when the window is deactivated and when the text gives up
    the focus (refused while it cannot be saved). A failed save ("Cannot save memo.") keeps the
    edit open until it is saved or discarded; "Discard" brings the stored text back and leaves
    no undo step.

    "printDocument:" prints the text as it is shown, styles included (VKTPrintedText), laid out
    at the width of the page and cut into pages between its lines; it works on a copy of the
    shared print info (initialPrintInfo()), so no print leaves its settings to the next one.

    \note Main thread.
*/
class VKTMemoEditorArea : public VKTArea, public VKTMemoEditor, public VKTTextViewDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTMemoEditorArea, VKTArea)

public:
    // Null with the reason in \a error when the memo's text cannot be edited here.
    static VKTMemoEditorArea *make(VKTMemo *memo, VKTWindowedProjectController *projectController,
                                   Platform::Error *error);
    ~VKTMemoEditorArea() override;

    VKTMemo *memo() const override { return m_memo; }
    VKTWindowedProjectController *projectController() const { return m_projectController; }
    VKTTextView *textView() const { return m_textView; }
    VKTTextActionBar *textActionBar() const;

    bool isEdited() const;
    bool isUpdatingModel() const { return m_updatingModel; }
    bool isUpdatingView() const { return m_updatingView; }
    // A load of the stored text is under way.
    bool isLoadingText() const { return m_loadingText; }
    bool hasLoadedText() const { return m_loadedText; }

    // Loads the stored text (nothing while the text is being stored).
    void updateViewFromModel();
    // Stores the text; null while the view is being updated (nothing is done).
    VKTActionResultPtr updateModelFromView();
    void makeTextWebViewFirstResponder();

    // "undo:" and "redo:": a pending edit is committed first (nothing happens when it cannot
    // be), then the action goes on up the responder chain, which also validates it.
    void undoOrRedo(const QString &selector, QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // "printDocument:": the print panel as a sheet on the project's window, job title
    // "<project> - <memo>".
    void printDocument(QObject *sender);
    // The end of the print: the operation and what it printed go.
    void cleanUpAfterPrintOperationDidRun(Platform::PrintOperation *operation, bool success);
    // A copy of the shared print info set up for a memo: pagination "fit" both ways, not
    // centred, margins equal to the printer's unprintable border.
    static Platform::PrintInfo initialPrintInfo();
    // The running print's operation, else null.
    Platform::PrintOperation *printOperation() const { return m_printOperation.get(); }

    // --- The text view's delegate ---
    bool textViewShouldResignFirstResponder(VKTTextView *textView) override;
    void textViewDidBeginEditing(VKTTextView *textView) override;
    void textViewDidChange(VKTTextView *textView) override;
    void textViewDidApplyTypingAttributes(VKTTextView *textView) override;
    void textViewDidEndEditing(VKTTextView *textView) override;

Q_SIGNALS:
    void textDidLoad();

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

private:
    VKTMemoEditorArea(VKTMemo *memo, VKTWindowedProjectController *projectController);
    void contextDidChange(const Platform::Notification &notification);
    VKTWindowedProjectController *currentProjectController() const;
    void startEditing();

    VKTMemo *m_memo;
    VKTWindowedProjectController *m_projectController;
    QPointer<VKTTextView> m_textView;
    QPointer<VKTTextActionBar> m_textActionBar;
    std::unique_ptr<VKTRichTextEdit> m_edit;
    Platform::NotificationCenter::ObserverToken m_contextObserver = 0;
    QByteArray m_shownContentHandleUUIDData;
    bool m_updatingModel = false;
    bool m_updatingView = false;
    bool m_loadingText = false;
    bool m_loadedText = false;
    // Keys typed while the text loads wait for it (a VKTTextView::InputHold).
    std::shared_ptr<void> m_loadingInputHold;
    std::unique_ptr<Platform::PrintingView> m_printingView;
    std::unique_ptr<Platform::PrintOperation> m_printOperation;
};
