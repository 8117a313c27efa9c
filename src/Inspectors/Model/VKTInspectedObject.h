#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace Platform {
class Object;
} // namespace Platform
class VKTDirectedLink;
class VKTProject;

// The aspects of an object that inspector panes show; each constant's value is its own name.
// Compare them as strings.
inline const QString VKTInspectorCategoryProject = QStringLiteral("VKTInspectorCategoryProject");
inline const QString VKTInspectorCategoryDocument = QStringLiteral("VKTInspectorCategoryDocument");
inline const QString VKTInspectorCategoryQuotation
    = QStringLiteral("VKTInspectorCategoryQuotation");
inline const QString VKTInspectorCategoryTag = QStringLiteral("VKTInspectorCategoryTag");
inline const QString VKTInspectorCategoryMemo = QStringLiteral("VKTInspectorCategoryMemo");
inline const QString VKTInspectorCategoryNetwork = QStringLiteral("VKTInspectorCategoryNetwork");
inline const QString VKTInspectorCategoryUser = QStringLiteral("VKTInspectorCategoryUser");
inline const QString VKTInspectorCategoryGroup = QStringLiteral("VKTInspectorCategoryGroup");
inline const QString VKTInspectorCategoryMember = QStringLiteral("VKTInspectorCategoryMember");
inline const QString VKTInspectorCategoryNode = QStringLiteral("VKTInspectorCategoryNode");
// One link's own attributes (its relation).
inline const QString VKTInspectorCategoryLink = QStringLiteral("VKTInspectorCategoryLink");
// The links an entity takes part in.
inline const QString VKTInspectorCategoryLinks = QStringLiteral("VKTInspectorCategoryLinks");
inline const QString VKTInspectorCategoryRelation = QStringLiteral("VKTInspectorCategoryRelation");
inline const QString VKTInspectorCategoryDirectedLink
    = QStringLiteral("VKTInspectorCategoryDirectedLink");
inline const QString VKTInspectorCategoryOwnership
    = QStringLiteral("VKTInspectorCategoryOwnership");
inline const QString VKTInspectorCategoryGroupMembership
    = QStringLiteral("VKTInspectorCategoryGroupMembership");
inline const QString VKTInspectorCategoryComment = QStringLiteral("VKTInspectorCategoryComment");

/*!
    Which inspector categories apply to an object. The model classes are generated and cannot
    take an interface, so the lists live here, by class:

    | class | categories |
    |---|---|
    | project | Project, Comment |
    | document | Document, Ownership, GroupMembership, Comment |
    | quotation | Quotation, Ownership, Links, Comment |
    | code | Tag, Ownership, Links, GroupMembership, Comment |
    | memo | Memo, Ownership, Links, GroupMembership, Comment |
    | network | Network, Ownership, GroupMembership, Comment |
    | entity group | Group, Member, Ownership, Comment |
    | user | User, Ownership, Comment |
    | relation | Relation, Ownership, Comment |
    | coding (code-quotation link) | Link, Ownership |
    | any other link | Link, Ownership, Comment |
    | document, quotation, code, memo, network node | Node and the entity's list (a network node
   without GroupMembership) | | entity group node | Group, Member, Ownership, Comment |

    An entity association answers its target's categories (none when the target is not
    inspectable); a directed link answers DirectedLink when it is a coding of a project in
    intercoder agreement mode, together with its target's categories. Every other object
    (comments, layers, media, layer nodes, queries, words, plain values) is not inspectable.
    Main thread, or the queue of the object's context.
*/
namespace VKTInspectedObject {

// The categories of \a object; nullopt when it is not inspectable (null included).
std::optional<QSet<QString>> inspectorCategories(const Platform::Object *object);
// The project \a link belongs to, found from its source: the source's project for a code, a
// document or a memo, the project of the document of a quotation's layer; null for any other
// source (a layer, a network) and for a link whose ends are gone.
VKTProject *projectForDirectedLink(const VKTDirectedLink &link);

} // namespace VKTInspectedObject
