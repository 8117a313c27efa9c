#pragma once

class VKTEntity;
class VKTProjectController;

/*!
    \brief What the comment pane needs of the comment editor it embeds: the entity whose comment
    it edits, and the project controller its saves go to. A null entity empties and disables the
    editor.
*/
class VKTCommentEditing
{
public:
    virtual ~VKTCommentEditing() = default;
    virtual VKTEntity *entity() const = 0;
    virtual void setEntity(VKTEntity *entity) = 0;
    // The controller of the embedder (held weakly); an editor that stores nothing ignores it.
    virtual void setProjectController(VKTProjectController *) { }
};
