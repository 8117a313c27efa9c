/*
 * Turns model links into export elements and the comments on those links into notes of their own.
 * The session ties the two together: commentNotesOf stores a note's GUID under its link's GUID,
 * and the link element looks it up when asked for its children, so the notes have to be built
 * before the links are written. Writing also asks the session for the later parts of split
 * quotations, so these must be registered by then. An element stands either for the link itself or
 * for a copy that carries its own GUID and ends.
 */
#include "ProjectExchange/QDPX/VKTQDPXLinkElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTQDPXProjectElements.h"

#include <QCoreApplication>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The key is "source" or "target". An end that is unset or is no entity reaches GUIDString as a
// null pointer.
QString qdpxLinkEnd(const VKTLink *link, const QString &key)
{
    return VKTQDPXExportSession::GUIDString(dynamic_cast<const VKTEntity *>(link->toOne(key)));
}

// Null when the link has no relation, which both callers have to handle.
VKTRelation *qdpxLinkRelation(const VKTLink *link)
{
    return dynamic_cast<VKTRelation *>(link->toOne(u"relation"_s));
}

// The note of a link's comments: "Comment", a fresh GUID, their text.
class QDPXLinkCommentNote : public VKTQDPXExportable
{
public:
    QDPXLinkCommentNote(QString GUID, QString text)
        : m_GUID(std::move(GUID))
        , m_text(std::move(text))
    { }
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override
    {
        return session.definition().noteElement();
    }
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override
    {
        return { { session.definition().GUIDAttribute(), m_GUID },
                 { session.definition().nameAttribute(), u"Comment"_s } };
    }
    QList<VKTQDPXExportablePtr> QDPXChildrenForExportSession(VKTQDPXExportSession &) const override
    {
        QList<VKTQDPXExportablePtr> children;
        if (auto text = VKTQDPXPlainTextContent::make(m_text))
            children.append(text);
        return children;
    }

private:
    QString m_GUID;
    QString m_text;
};

} // namespace

VKTQDPXLinkElement::VKTQDPXLinkElement(VKTLink *link)
    : m_link(link)
{ }

VKTQDPXLinkElement::VKTQDPXLinkElement(VKTLink *link, QString GUID, QString origin, QString target)
    : m_link(link)
    , m_GUID(std::move(GUID))
    , m_origin(std::move(origin))
    , m_target(std::move(target))
{ }

QList<VKTQDPXExportablePtr>
VKTQDPXLinkElement::linksOf(const QList<Platform::ManagedObject *> &links,
                            VKTQDPXExportSession &session)
{
    QList<VKTQDPXExportablePtr> elements;
    // A set, because several links can share a relation: five links with one relation that has 2
    // comments add 2 to the count, not 10.
    QSet<const VKTRelation *> relations;
    for (Platform::ManagedObject *object : links) {
        if (auto *link = dynamic_cast<VKTLink *>(object)) {
            elements.append(std::make_shared<VKTQDPXLinkElement>(link));
            if (const VKTRelation *relation = qdpxLinkRelation(link))
                relations.insert(relation);
        }
    }
    // A link's relation becomes its name, direction and colour: its comments have no place.
    qsizetype comments = 0;
    for (const VKTRelation *relation : std::as_const(relations))
        comments += VKTQDPXDescription::commentCount(relation);
    session.countCommentsWithoutPlace(
        QCoreApplication::translate("VKTQDPXExportSession", "relations"), comments);
    return elements;
}

QList<VKTQDPXExportablePtr>
VKTQDPXLinkElement::commentNotesOf(const QList<Platform::ManagedObject *> &links,
                                   VKTQDPXExportSession &session)
{
    QList<VKTQDPXExportablePtr> notes;
    for (const Platform::ManagedObject *link : links) {
        const QString text = VKTQDPXDescription::commentText(link);
        // A link without comment text gets neither a note nor an entry in the session, so its
        // element writes no reference.
        if (text.isEmpty())
            continue;
        // The same GUID must go to the session and to the note, or the link's reference would
        // point at nothing.
        const QString guid = VKTQDPXExportSession::freshGUID();
        session.setCommentNoteOfLink(
            VKTQDPXExportSession::GUIDString(dynamic_cast<const VKTEntity *>(link)), guid);
        notes.append(std::make_shared<QDPXLinkCommentNote>(guid, text));
    }
    return notes;
}

QString VKTQDPXLinkElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().linkElement();
}

VKTQDPXAttributes
VKTQDPXLinkElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    const VKTRelation *relation = qdpxLinkRelation(m_link);
    const QString name = relation ? relation->name() : QString();
    const auto direction
        = names.QDPXStringForVKTRelationFormalType(relation ? relation->formalType() : 0);
    // A copy brings its own GUID and ends, while the link itself takes them from the model.
    // Unknown values stay null rather than empty, since a null text is what leaves an attribute
    // out. Without a relation, formal type 0 decides the direction.
    return {
        { names.GUIDAttribute(),
          m_GUID.isNull() ? VKTQDPXExportSession::GUIDString(m_link) : m_GUID },
        { names.nameAttribute(),
          name.isEmpty()
              ? QString()
              : VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(name) },
        { names.directionAttribute(), direction.value_or(QString()) },
        { names.originGUIDAttribute(),
          m_origin.isNull() ? qdpxLinkEnd(m_link, u"source"_s) : m_origin },
        { names.targetGUIDAttribute(),
          m_target.isNull() ? qdpxLinkEnd(m_link, u"target"_s) : m_target },
        { names.colorAttribute(),
          relation ? QDPXColorForVKTColor(relation->color()).value_or(QString()) : QString() },
    };
}

QList<VKTQDPXExportablePtr>
VKTQDPXLinkElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    QList<VKTQDPXExportablePtr> children;
    // Looked up by the model link's GUID even in a copy, because the note was registered under
    // that one. The link and its copies thus share one note.
    const QString note = session.commentNoteOfLink(VKTQDPXExportSession::GUIDString(m_link));
    if (!note.isEmpty())
        children.append(
            std::make_shared<VKTQDPXRefTypeGUID>(session.definition().noteRefElement(), note));
    return children;
}

void VKTQDPXLinkElement::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                     quint64 indentationLevel) const
{
    // Only the link itself makes copies; these go straight to the generic writer and make none of
    // their own. With origin O split into further parts P1 and P2, and target T into Q1, the
    // output is P1-T, P2-T, O-Q1 and last O-T. Parts of both ends are not combined, so there is no
    // P1-Q1.
    if (m_GUID.isNull()) {
        // The copies for the later page parts of split quotations, directly before the link.
        const QString origin = qdpxLinkEnd(m_link, u"source"_s);
        const QString target = qdpxLinkEnd(m_link, u"target"_s);
        for (const QString &part : session.splitPartsOf(origin))
            VKTQDPXLinkElement(m_link, VKTQDPXExportSession::freshGUID(), part, target)
                .writeGenericQDPXML(session, sink, indentationLevel, false);
        for (const QString &part : session.splitPartsOf(target))
            VKTQDPXLinkElement(m_link, VKTQDPXExportSession::freshGUID(), origin, part)
                .writeGenericQDPXML(session, sink, indentationLevel, false);
    }
    writeGenericQDPXML(session, sink, indentationLevel, false);
}
