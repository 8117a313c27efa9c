#pragma once

#include "Areas/VKTArea.h"
#include "InspectorsUI/VKTCommentEditing.h"
#include "Platform/Foundation/WeakRef.h"

#include <QPlainTextEdit>
#include <QPointer>

/*!
    \brief The comment pane's editor until the rich comment editor comes: shows the plain text of
    the entity's current comment, read-only, and is disabled without an entity. It follows the
    entity it was given (held weakly); a gone entity reads as none.

    \note Main thread only.
*/
class VKTPlainCommentEditorArea : public VKTArea, public VKTCommentEditing
{
    Q_OBJECT
    TAVREL_OBJECT(VKTPlainCommentEditorArea, VKTArea)

public:
    explicit VKTPlainCommentEditorArea(QObject *parent = nullptr);
    ~VKTPlainCommentEditorArea() override;

    VKTEntity *entity() const override;
    void setEntity(VKTEntity *entity) override;

    QPlainTextEdit *textView() const { return m_textView; }

protected:
    void loadView() override;

private:
    void updateText();

    Platform::WeakRef<Platform::Object> m_entity;
    QPointer<QPlainTextEdit> m_textView;
};
