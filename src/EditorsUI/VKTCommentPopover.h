#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class VKTAreaContainerView;
class VKTCommentEditorArea;
class VKTEntity;
class VKTPopoverController;
class VKTProjectController;

/*!
    \brief The content of the popover that shows one entity's comment: the entity's title
    (colour, number and name, shortened in the middle), its comment editor, and a button that
    opens the entity ("Open" for documents, memos and networks, "Open in Manager" for users,
    links, relations and groups, "Go to Quotation", "Show Quotations" for codes; none for any
    other kind). Once the popover is shown the comment takes the keyboard focus (0.1 s later),
    so typing goes into it at once.

    The popover controller that the factory answers owns its comment popover; editing is saved
    by the comment editor itself.

    \note Main thread.
*/
class VKTCommentPopover : public VKTViewController
{
    Q_OBJECT
    TAVREL_OBJECT(VKTCommentPopover, VKTViewController)

public:
    // Hard assertion "entity != nil".
    [[nodiscard]] static std::unique_ptr<VKTPopoverController>
    createPopoverControllerForEntity(VKTEntity *entity, VKTProjectController *projectController);

    VKTCommentPopover(VKTEntity *entity, VKTProjectController *projectController,
                      QObject *parent = nullptr);
    ~VKTCommentPopover() override;

    VKTEntity *entity() const { return m_entity; }
    VKTCommentEditorArea *commentEditorArea() const;
    QLabel *titleLabel() const;
    QPushButton *openButton() const;
    // The open button's title for an entity of \a type; empty: no button.
    static QString openButtonTitleForEntityType(int type);

    // Closes the popover's window, then opens the entity in its editor, else in its browser.
    void openButtonAction();

    // What the entity popovers share: the title label of \a entity (colour, number and name,
    // shortened in the middle to \a width), and the open button's work: \a view's window
    // closes, then \a entity opens in its editor, else in its browser.
    static QLabel *titleLabelForEntity(VKTEntity *entity, int width, QWidget *parent);
    static void openEntity(QWidget *view, VKTEntity *entity,
                           const std::weak_ptr<VKTProjectController> &projectController);

protected:
    void loadView() override;
    void viewDidInstall() override;

private:
    VKTEntity *m_entity;
    std::weak_ptr<VKTProjectController> m_projectController;
    QPointer<VKTCommentEditorArea> m_commentEditorArea;
    QPointer<VKTAreaContainerView> m_commentsView;
    QPointer<QLabel> m_titleLabel;
    QPointer<QPushButton> m_openButton;
};
