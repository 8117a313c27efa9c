#include "ProjectExchange/QDPX/VKTQDPXGraphElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTQDPXProjectElements.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString qdpxGraphClean(const QString &text)
{
    return text.isEmpty()
        ? QString()
        : VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(text);
}

QString qdpxGraphKey(const Platform::ManagedObject *object)
{
    return VKTQDPXExportSession::GUIDString(dynamic_cast<const VKTEntity *>(object));
}

// One vertex: a node of the network with its fresh GUID.
class QDPXVertex : public VKTQDPXExportable
{
public:
    QDPXVertex(const VKTQDPXGraphElement *graph, VKTNode *node, QString GUID)
        : m_graph(graph)
        , m_node(node)
        , m_GUID(std::move(GUID))
    { }
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override
    {
        return session.definition().vertexElement();
    }
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override
    {
        return attributes(session, m_GUID, VKTQDPXExportSession::GUIDString(entity()));
    }
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override
    {
        // A vertex of a split quotation again for every later page part, before itself.
        const QStringList parts = session.splitPartsOf(VKTQDPXExportSession::GUIDString(entity()));
        QStringList copies;
        for (const QString &part : parts) {
            const QString guid = VKTQDPXExportSession::freshGUID();
            copies.append(guid);
            QDPXVertexCopy(this, guid, part)
                .writeGenericQDPXML(session, sink, indentationLevel, true);
        }
        if (!copies.isEmpty())
            m_graph->vertexCopies().insert(m_GUID, copies);
        writeGenericQDPXML(session, sink, indentationLevel, true);
    }
    VKTQDPXAttributes attributes(VKTQDPXExportSession &session, const QString &guid,
                                 const QString &represented) const
    {
        const VKTQDPXDefinition &names = session.definition();
        const VKTEntity *shown = entity();
        QString name;
        if (const auto *quotation = dynamic_cast<const VKTQuotation *>(shown))
            name = quotation->displayName();
        else if (shown)
            name = shown->name();
        const auto value = [this](const char16_t *key) {
            return m_node->valueForKey(QString::fromUtf16(key)).toLongLong();
        };
        const qint64 x = value(u"frameX"), y = value(u"frameY");
        VKTQDPXAttributes list = {
            { names.GUIDAttribute(), guid },
            { names.nameAttribute(), qdpxGraphClean(name) },
            { names.representedGUIDAttribute(), represented },
            { names.firstXAttribute(), QString::number(x) },
            { names.firstYAttribute(), QString::number(y) },
            { names.secondXAttribute(), QString::number(x + value(u"frameWidth")) },
            { names.secondYAttribute(), QString::number(y + value(u"frameHeight")) },
            { names.shapeAttribute(), names.shapeRectangleEnumeration() },
        };
        if (const auto *tag = dynamic_cast<const VKTTag *>(shown))
            if (const auto color = QDPXColorForVKTColor(tag->color()))
                list.append({ names.colorAttribute(), *color });
        return list;
    }
    const VKTEntity *entity() const
    {
        return dynamic_cast<const VKTEntity *>(m_node->representedEntity());
    }

private:
    class QDPXVertexCopy : public VKTQDPXExportable
    {
    public:
        QDPXVertexCopy(const QDPXVertex *original, QString guid, QString represented)
            : m_original(original)
            , m_guid(std::move(guid))
            , m_represented(std::move(represented))
        { }
        QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override
        {
            return session.definition().vertexElement();
        }
        VKTQDPXAttributes
        QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override
        {
            return m_original->attributes(session, m_guid, m_represented);
        }

    private:
        const QDPXVertex *m_original;
        QString m_guid;
        QString m_represented;
    };

    const VKTQDPXGraphElement *m_graph;
    VKTNode *m_node;
    QString m_GUID;
};

// One edge: of a model link, or of a membership (link null).
class VKTQDPXGraphEdge : public VKTQDPXExportable
{
public:
    VKTQDPXGraphEdge(const VKTQDPXGraphElement *graph, VKTLink *link, QString source,
                     QString target)
        : m_graph(graph)
        , m_link(link)
        , m_source(std::move(source))
        , m_target(std::move(target))
    { }
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override
    {
        return session.definition().edgeElement();
    }
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override
    {
        return attributes(session, m_source, m_target);
    }
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override
    {
        const QHash<QString, QStringList> &copies = m_graph->vertexCopies();
        for (const QString &copy : copies.value(m_source))
            QDPXEdgeCopy(this, copy, m_target)
                .writeGenericQDPXML(session, sink, indentationLevel, true);
        for (const QString &copy : copies.value(m_target))
            QDPXEdgeCopy(this, m_source, copy)
                .writeGenericQDPXML(session, sink, indentationLevel, true);
        writeGenericQDPXML(session, sink, indentationLevel, true);
    }
    VKTQDPXAttributes attributes(VKTQDPXExportSession &session, const QString &source,
                                 const QString &target) const
    {
        const VKTQDPXDefinition &names = session.definition();
        if (!m_link)
            return { { names.GUIDAttribute(), VKTQDPXExportSession::freshGUID() },
                     { names.sourceVertexAttribute(), source },
                     { names.targetVertexAttribute(), target },
                     { names.directionAttribute(), names.directionAssociativeEnumeration() },
                     { names.lineStyleAttribute(), names.lineStyleDashedEnumeration() } };
        VKTQDPXAttributes list = {
            { names.GUIDAttribute(), VKTQDPXExportSession::freshGUID() },
            { names.representedGUIDAttribute(), VKTQDPXExportSession::GUIDString(m_link) },
            { names.nameAttribute(), qdpxGraphClean(m_link->name()) },
            { names.sourceVertexAttribute(), source },
            { names.targetVertexAttribute(), target },
        };
        if (const auto *relation
            = dynamic_cast<const VKTRelation *>(m_link->toOne(u"relation"_s))) {
            list.append({ names.directionAttribute(),
                          names.QDPXStringForVKTRelationFormalType(relation->formalType())
                              .value_or(QString()) });
            const QVariant style = relation->lineStyle();
            list.append({ names.lineStyleAttribute(),
                          names
                              .QDPXLineStyleForVKTLineStyle(
                                  style.isValid() ? std::optional<qint64>(style.toLongLong())
                                                  : std::nullopt)
                              .value_or(QString()) });
            list.append({ names.colorAttribute(),
                          QDPXColorForVKTColor(relation->color()).value_or(QString()) });
        }
        return list;
    }

private:
    class QDPXEdgeCopy : public VKTQDPXExportable
    {
    public:
        QDPXEdgeCopy(const VKTQDPXGraphEdge *original, QString source, QString target)
            : m_original(original)
            , m_source(std::move(source))
            , m_target(std::move(target))
        { }
        QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override
        {
            return session.definition().edgeElement();
        }
        VKTQDPXAttributes
        QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override
        {
            return m_original->attributes(session, m_source, m_target);
        }

    private:
        const VKTQDPXGraphEdge *m_original;
        QString m_source;
        QString m_target;
    };

    const VKTQDPXGraphElement *m_graph;
    VKTLink *m_link;
    QString m_source;
    QString m_target;
};

} // namespace

VKTQDPXGraphElement::VKTQDPXGraphElement(VKTNetwork *network)
    : m_network(network)
{ }

QString VKTQDPXGraphElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().graphElement();
}

VKTQDPXAttributes
VKTQDPXGraphElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    return { { names.GUIDAttribute(), VKTQDPXExportSession::GUIDString(m_network) },
             { names.nameAttribute(), qdpxGraphClean(m_network->name()) } };
}

QList<VKTQDPXExportablePtr>
VKTQDPXGraphElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    m_vertexCopies.clear();
    // A graph has no description in the format.
    session.countCommentsWithoutPlace(
        QCoreApplication::translate("VKTQDPXExportSession", "networks"),
        VKTQDPXDescription::commentCount(m_network));
    QList<VKTNode *> nodes;
    for (VKTNode *node : m_network->allNodes())
        if (node && !node->isDeleted() && dynamic_cast<VKTEntity *>(node->representedEntity()))
            nodes.append(node);
    std::sort(nodes.begin(), nodes.end(), [](const VKTNode *a, const VKTNode *b) {
        return qdpxGraphKey(a->representedEntity()) < qdpxGraphKey(b->representedEntity());
    });

    // The vertices, and the GUIDs of what they show in this graph.
    QList<VKTQDPXExportablePtr> children;
    QHash<QString, QString> vertexOf;
    QList<std::pair<VKTNode *, QString>> vertices;
    for (VKTNode *node : std::as_const(nodes)) {
        Platform::ManagedObject *shown = node->representedEntity();
        if (dynamic_cast<VKTLayer *>(shown))
            continue;
        if (const auto *document = dynamic_cast<const VKTDocument *>(shown);
            document && !session.isExported(document))
            continue;
        if (const auto *quotation = dynamic_cast<const VKTQuotation *>(shown)) {
            const VKTLayer *layer = quotation->layer();
            if (!layer || !session.isExported(layer->document()))
                continue;
        }
        if (const auto *group = dynamic_cast<const VKTEntityGroup *>(shown);
            group && !group->includedNetworks().isEmpty()) {
            session.addNote(
                3, m_network->name(),
                QCoreApplication::translate("VKTQDPXExportSession",
                                            "Network group node cannot be exported. Node name: %@.")
                    .replace(u"%@"_s, group->name()));
            continue;
        }
        const QString guid = VKTQDPXExportSession::freshGUID();
        vertexOf.insert(qdpxGraphKey(shown), guid);
        vertices.append({ node, guid });
        children.append(std::make_shared<QDPXVertex>(this, node, guid));
    }

    // The edges, from each vertex.
    const auto edge = [&](VKTLink *link, const QString &source, const Platform::ManagedObject *to) {
        const QString target = vertexOf.value(qdpxGraphKey(to));
        if (!target.isEmpty() && !source.isEmpty())
            children.append(std::make_shared<VKTQDPXGraphEdge>(this, link, source, target));
    };
    const auto sortedLinks = [](auto links) {
        QList<VKTLink *> sorted;
        for (auto *link : links)
            if (link && !link->isDeleted())
                sorted.append(link);
        std::sort(sorted.begin(), sorted.end(), [](const VKTLink *a, const VKTLink *b) {
            return a->UUID().toString() < b->UUID().toString();
        });
        return sorted;
    };
    for (const auto &[node, source] : std::as_const(vertices)) {
        Platform::ManagedObject *shown = node->representedEntity();
        if (auto *tag = dynamic_cast<VKTTag *>(shown)) {
            for (VKTLink *link : sortedLinks(tag->linksToQuotations()))
                edge(link, source, link->toOne(u"target"_s));
            for (VKTLink *link : sortedLinks(tag->linksToTags()))
                edge(link, source, link->toOne(u"target"_s));
        } else if (auto *memo = dynamic_cast<VKTMemo *>(shown)) {
            for (VKTLink *link : sortedLinks(memo->linksToQuotations()))
                edge(link, source, link->toOne(u"target"_s));
            for (VKTLink *link : sortedLinks(memo->linksToTags()))
                edge(link, source, link->toOne(u"target"_s));
            for (VKTLink *link : sortedLinks(memo->linksToMemos()))
                edge(link, source, link->toOne(u"target"_s));
        } else if (auto *quotation = dynamic_cast<VKTQuotation *>(shown)) {
            for (VKTLink *link : sortedLinks(quotation->linksToQuotations()))
                edge(link, source, link->toOne(u"target"_s));
        } else if (auto *group = dynamic_cast<VKTEntityGroup *>(shown)) {
            QList<Platform::ManagedObject *> members
                = group->includedEntities().value_or(QList<Platform::ManagedObject *>());
            std::sort(members.begin(), members.end(),
                      [](const Platform::ManagedObject *a, const Platform::ManagedObject *b) {
                          return qdpxGraphKey(a) < qdpxGraphKey(b);
                      });
            for (const Platform::ManagedObject *member : std::as_const(members))
                edge(nullptr, source, member);
        } else if (auto *document = dynamic_cast<VKTDocument *>(shown)) {
            QList<VKTQuotation *> quotations;
            for (VKTLayer *layer : document->layers())
                if (layer)
                    quotations.append(layer->quotations());
            std::sort(quotations.begin(), quotations.end(),
                      [](const VKTQuotation *a, const VKTQuotation *b) {
                          return a->UUID().toString() < b->UUID().toString();
                      });
            for (const VKTQuotation *quotation : std::as_const(quotations))
                edge(nullptr, source, quotation);
        }
    }
    return children;
}
