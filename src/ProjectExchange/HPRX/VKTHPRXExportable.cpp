/*
 * Turns a tree of exportables into indented element text, appended piece by piece to a sink. The
 * generic writer asks an element for its name, then its ID, then its attributes, and last for its
 * comments and children, which write themselves one level deeper. That order shows in the file,
 * because the session numbers things on first request: an element gets its own ID before those its
 * attributes refer to. Collections and other overrides of writeXML bypass these questions and
 * write their text directly.
 */
#include "ProjectExchange/HPRX/VKTHPRXExportable.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Exception.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"

using namespace Qt::StringLiterals;

VKTHPRXExportable::~VKTHPRXExportable() = default;

QString VKTHPRXExportable::elementNameForExportSession(VKTHPRXExportSession &) const
{
    throw Platform::Exception(Platform::Exception::genericName(), u"Method must be overridden"_s);
}

VKTHPRXAttributes VKTHPRXExportable::attributesForExportSession(VKTHPRXExportSession &) const
{
    throw Platform::Exception(Platform::Exception::genericName(), u"Method must be overridden"_s);
}

QList<VKTHPRXExportablePtr>
VKTHPRXExportable::childrenForExportSession(VKTHPRXExportSession &) const
{
    return {};
}

QString VKTHPRXExportable::HPRXIDForExportSession(VKTHPRXExportSession &) const
{
    return {};
}

QList<VKTHPRXExportablePtr>
VKTHPRXExportable::commentsForExportSession(VKTHPRXExportSession &) const
{
    return {};
}

QString VKTHPRXExportable::XMLStringForExportSession(VKTHPRXExportSession &session,
                                                     quint64 indentationLevel) const
{
    VKTHPRXTextSink sink;
    // The call is virtual, so a class with its own writeXML gives the same text here as in the
    // file.
    writeXML(session, sink, indentationLevel);
    return sink.text();
}

void VKTHPRXExportable::appendIndentation(VKTHPRXTextSink &sink, quint64 indentationLevel)
{
    static const QString blanks(64, u' ');
    // Two blanks per level, taken from a shared run of 64 so that no string is built per line.
    // Level 3 appends 6 blanks in one piece; level 40 needs 80 and appends 64, then 16. Level 0
    // appends nothing.
    quint64 left = indentationLevel * 2;
    while (left > 0) {
        const qsizetype piece = qsizetype(std::min<quint64>(left, quint64(blanks.size())));
        sink.append(QStringView(blanks).left(piece));
        left -= quint64(piece);
    }
}

void VKTHPRXExportable::writeXML(VKTHPRXExportSession &session, VKTHPRXTextSink &sink,
                                 quint64 indentationLevel) const
{
    const QString name = elementNameForExportSession(session);
    appendIndentation(sink, indentationLevel);
    sink.append(u"<");
    sink.append(name);
    const QString id = HPRXIDForExportSession(session);
    // Values go out unchanged between the quotes, so a raw quote or "<" in one would break the
    // markup; escaping has to happen before this point.
    const auto attribute = [&sink](QStringView key, QStringView value) {
        sink.append(u" ");
        sink.append(key);
        sink.append(u"=\"");
        sink.append(value);
        sink.append(u"\"");
    };
    if (!id.isEmpty())
        attribute(session.HPRXDefinition().attID(), id);
    for (const auto &[key, value] : attributesForExportSession(session))
        attribute(key, value);
    // The whole list is needed before the start tag can be finished, since an empty one decides
    // for "/>". Grandchildren are not built yet: each child makes its own list when its turn
    // comes.
    const QList<VKTHPRXExportablePtr> children
        = commentsForExportSession(session) + childrenForExportSession(session);
    if (children.isEmpty()) {
        sink.append(u"/>\n");
        return;
    }
    sink.append(u">\n");
    for (const VKTHPRXExportablePtr &child : children)
        child->writeXML(session, sink, indentationLevel + 1);
    appendIndentation(sink, indentationLevel);
    sink.append(u"</");
    sink.append(name);
    sink.append(u">\n");
}

VKTHPRXExportableCollection::VKTHPRXExportableCollection(const QString &elementName,
                                                         QList<VKTHPRXExportablePtr> items)
    : m_elementName(elementName)
    , m_items(std::move(items))
{
    // Both ways of writing the items call through the pointer without a test, so a null item has
    // to be stopped here.
    for (const VKTHPRXExportablePtr &item : std::as_const(m_items))
        TAVREL_ASSERT(item != nullptr, u"item does not conform to VKTHPRXExportable protocol"_s);
}

QString VKTHPRXExportableCollection::elementNameForExportSession(VKTHPRXExportSession &) const
{
    return m_elementName;
}

VKTHPRXAttributes
VKTHPRXExportableCollection::attributesForExportSession(VKTHPRXExportSession &) const
{
    return {};
}

QList<VKTHPRXExportablePtr>
VKTHPRXExportableCollection::childrenForExportSession(VKTHPRXExportSession &) const
{
    return m_items;
}

// Needed because the generic writer would shorten an empty collection to a single "/>" tag. Here
// no items still give an opening and a closing line, each at the collection's own depth.
void VKTHPRXExportableCollection::writeXML(VKTHPRXExportSession &session, VKTHPRXTextSink &sink,
                                           quint64 indentationLevel) const
{
    appendIndentation(sink, indentationLevel);
    sink.append(u"<");
    sink.append(m_elementName);
    sink.append(u">\n");
    for (const VKTHPRXExportablePtr &item : m_items)
        item->writeXML(session, sink, indentationLevel + 1);
    appendIndentation(sink, indentationLevel);
    sink.append(u"</");
    sink.append(m_elementName);
    sink.append(u">\n");
}
