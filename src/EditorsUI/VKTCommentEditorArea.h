#pragma once

#include "Actions/VKTActionResult.h"
#include "Areas/VKTArea.h"
#include "InspectorsUI/VKTCommentEditing.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TextViewUI/VKTTextViewDelegate.h"

#include <QByteArray>
#include <QPointer>

#include <memory>

class VKTEntity;
class VKTPlaceholderView;
class VKTProjectController;
class VKTRichTextEdit;
class VKTTextActionBar;
class VKTTextView;

namespace Platform {
class UserInterfaceItem;
} // namespace Platform

/*!
    \brief The compact editor of one entity's comment (its current comment's QHTML2 text),
    embedded by the comment popover, the inspectors' comment panes and the project navigator
    (VKTEditorsUI::install() makes it their editor).

    Without an entity the text is disabled; an entity without a comment shows an empty editable
    text under the placeholder "No Comment" (until the text takes the focus); a comment that is
    not QHTML2 shows "Unable to display comment" and takes no typing. The text is loaded again
    only when the entity or the content of its current comment differs from what is shown
    (diplayedEntity(), diplayedCommentContentUUIDData()), so unrelated changes of the store do
    not reload it.

    An edit runs as in the memo editor (VKTRichTextEdit: one undo step, saved before other undo
    steps, undo and redo, when the window is deactivated, when the text gives up the focus and
    before the entity changes). Its save creates the comment ("Add Comment", named by the text's
    abstract) when the entity had none, changes it when it had one, and deletes it when the text
    was emptied (nothing but white space and line breaks); an empty text of an entity without a
    comment stores nothing. A failed save is "Cannot save comment." (512).

    The project controller is the one given by the embedder, else the one of the area's
    responder chain, else the one that owns the view's window.

    \note Main thread.
*/
class VKTCommentEditorArea : public VKTArea, public VKTTextViewDelegate, public VKTCommentEditing
{
    Q_OBJECT
    TAVREL_OBJECT(VKTCommentEditorArea, VKTArea)

public:
    explicit VKTCommentEditorArea(QObject *parent = nullptr);
    ~VKTCommentEditorArea() override;

    VKTEntity *entity() const override { return m_entity; }
    // A running edit is saved first, to the entity it was typed for.
    void setEntity(VKTEntity *entity) override;

    // The controller its embedder knows (the comment popover's); else the one of the responder
    // chain or of the view's window is used.
    void setProjectController(VKTProjectController *projectController) override;

    VKTTextView *textView() const;
    VKTTextActionBar *textActionBar() const;
    VKTPlaceholderView *placeholderView() const;
    VKTEntity *diplayedEntity() const { return m_diplayedEntity; }
    QByteArray diplayedCommentContentUUIDData() const { return m_diplayedCommentContentUUIDData; }

    bool isEdited() const;
    bool isLoadingText() const { return m_loadingText; }
    bool hasLoadedText() const { return m_loadedText; }

    void updateDisplayedCommentFromEntity();
    void updateViewFromModel();
    // Null while the view is being updated or without an entity (nothing is done).
    VKTActionResultPtr updateModelFromView();
    // While the text loads, once it is there.
    void makeTextWebViewFirstResponder();

    void undoOrRedo(const QString &selector, QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- The text view's delegate ---
    bool textViewShouldBecomeFirstResponder(VKTTextView *textView) override;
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
    std::shared_ptr<VKTProjectController> currentProjectController() const;
    void observeContextOfEntity();
    void contextDidChange(const Platform::Notification &notification);
    void showPlaceholder(const QString &string, bool shown);
    // The text holds the focus and takes typing: "No Comment" goes.
    void hidePlaceholderWhileTyping();
    void load(const QString &html, const QUrl &url, bool editable);

    VKTEntity *m_entity = nullptr;
    VKTEntity *m_diplayedEntity = nullptr;
    QByteArray m_diplayedCommentContentUUIDData;
    QPointer<VKTTextView> m_textView;
    QPointer<VKTTextActionBar> m_textActionBar;
    QPointer<VKTPlaceholderView> m_placeholderView;
    std::unique_ptr<VKTRichTextEdit> m_edit;
    // Held while an edit runs, so that its group closes on the controller it opened on.
    mutable std::weak_ptr<VKTProjectController> m_editProjectController;
    std::weak_ptr<VKTProjectController> m_projectController;
    Platform::NotificationCenter::ObserverToken m_contextObserver = 0;
    bool m_updatingModel = false;
    bool m_updatingView = false;
    bool m_loadingText = false;
    bool m_loadedText = false;
    bool m_focusAfterLoading = false;
};
