#pragma once

class VKTEntity;

/*!
    \brief What the comment pane needs of the comment editor it embeds: the entity whose comment
    it edits. A null entity empties and disables the editor.
*/
class VKTCommentEditing
{
public:
    virtual ~VKTCommentEditing() = default;
    virtual VKTEntity *entity() const = 0;
    virtual void setEntity(VKTEntity *entity) = 0;
};
