#pragma once

#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "InspectorsUI/VKTLinkedEntityInspector.h"

#include <QPointer>

#include <functional>

class VKTArea;

/*!
    \brief The comment pane: the comment editor of the one inspected entity, framed by two
    separators. With several entities, or one that takes no comment, the editor is empty and
    disabled; the pane stays.

    The editor is made once, by the editor factory (an area that is also a VKTCommentEditing),
    when the loaded pane is first given objects (the area shows it then): a pane never shown makes
    no editor, so a window whose inspector shows no comment holds no web page for one. From then
    on it follows the inspected objects at once, also while the pane is hidden, and saves to the
    pane's project controller.
    The pane's own bold, italic and alignment controls only beep: the editor formats.

    \note Main thread only.
*/
class VKTCommentInspector : public VKTLinkedEntityInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTCommentInspector, VKTLinkedEntityInspector)

public:
    using EditorFactory = std::function<VKTArea *()>;

    explicit VKTCommentInspector(QObject *parent = nullptr);
    ~VKTCommentInspector() override;

    QString inspectorCategory() const override;
    void updateView() override;
    void inspectedObjectsDidChange();

    void toggleBold(QObject *sender);
    void toggleItalic(QObject *sender);
    void changeHorizontalAlignment(QObject *sender);

    // Null until the pane is first given objects.
    VKTArea *commentEditorArea() const { return m_commentEditorArea; }
    QWidget *titleLabel() const { return m_titleLabel; }
    QWidget *topBorderSeparator() const { return m_topBorderSeparator; }
    QWidget *bottomBorderSeparator() const { return m_bottomBorderSeparator; }
    WZContainerView *commentsEditContainerView() const { return m_commentsEditContainerView; }
    QWidget *separator() const { return m_separator; }
    QWidget *boldButton() const { return m_boldButton; }
    QWidget *italicButton() const { return m_italicButton; }
    QWidget *textAlignControl() const { return m_textAlignControl; }

    // The maker of the embedded editor (empty: the plain comment editor).
    static void setEditorFactory(EditorFactory factory);
    // A new comment editor (an area that is also a VKTCommentEditing) from the factory, or the
    // plain one; the caller owns it.
    static VKTArea *makeCommentEditorArea();

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);
    void makeEditorWhenShown();

    QPointer<QWidget> m_titleLabel;
    QPointer<QWidget> m_topBorderSeparator;
    QPointer<QWidget> m_bottomBorderSeparator;
    QPointer<WZContainerView> m_commentsEditContainerView;
    QPointer<QWidget> m_separator;
    QPointer<QWidget> m_boldButton;
    QPointer<QWidget> m_italicButton;
    QPointer<QWidget> m_textAlignControl;
    QPointer<VKTArea> m_commentEditorArea;
};
