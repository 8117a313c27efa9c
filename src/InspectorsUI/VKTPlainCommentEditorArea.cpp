/*
 * Shows the plain text of an entity's current comment in a read-only text view. setEntity() may
 * come before or after the view is loaded: it stores the entity and refreshes, and loadView()
 * refreshes again once the text view exists, so either order ends with the same text.
 */
#include "InspectorsUI/VKTPlainCommentEditorArea.h"

#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace {

// Keeps the text view filling the area's view.
class EditorView final : public WZView
{
public:
    EditorView()
        : WZView(Platform::Rect(0, 0, 230, 120))
    {
        setFlipped(true);
    }
    QPointer<QWidget> filling;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        WZView::resizeEvent(event);
        // Null until loadView() sets it, and null again once the text view is destroyed.
        if (filling)
            filling->setGeometry(0, 0, event->size().width(), event->size().height());
    }
};

} // namespace

const Platform::ObjectClass &VKTPlainCommentEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTPlainCommentEditorArea>(u"VKTPlainCommentEditorArea"_s)
              .build();
    return info;
}

VKTPlainCommentEditorArea::VKTPlainCommentEditorArea(QObject *parent)
    : VKTArea({}, parent)
{ }

VKTPlainCommentEditorArea::~VKTPlainCommentEditorArea() = default;

VKTEntity *VKTPlainCommentEditorArea::entity() const
{
    // The downcast holds because setEntity() is the only writer of m_entity and takes a VKTEntity.
    return static_cast<VKTEntity *>(m_entity.get());
}

void VKTPlainCommentEditorArea::setEntity(VKTEntity *entity)
{
    m_entity = entity;
    updateText();
}

void VKTPlainCommentEditorArea::loadView()
{
    auto *view = new EditorView;
    auto *text = new QPlainTextEdit(view);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setGeometry(0, 0, 230, 120);
    view->filling = text;
    m_textView = text;
    setView(view);
    updateText();
}

void VKTPlainCommentEditorArea::updateText()
{
    if (!m_textView)
        return;
    VKTEntity *shown = entity();
    QString text;
    if (shown) {
        if (Platform::ManagedObject *comment = shown->currentComment())
            text = comment->valueForKey(u"plainText"_s).toString();
    }
    // Setting the text resets the cursor and the undo history of a QPlainTextEdit, so equal text
    // is left alone.
    if (m_textView->toPlainText() != text)
        m_textView->setPlainText(text);
    // An entity without a comment gives an empty but enabled view.
    m_textView->setEnabled(shown != nullptr);
}
