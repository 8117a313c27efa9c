#include "Common/NSString+VKTExport.h"

#include "Common/NSString+VKTAdditions.h"

#include <QStringList>

namespace VKTExport {

QString vkt_stringByPreparingForXML(const QString &string)
{
    const QString prepared = VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
        VKTAdditions::vkt_stringByTruncatingToLength(string, preparedXMLLength));
    return prepared.isNull() ? QStringLiteral("") : prepared;
}

QString vkt_stringByPreparingForXMLKeepingTabs(const QString &string)
{
    // A tab is never half of a surrogate pair: the pieces between tabs are cleaned alone.
    QStringList pieces
        = VKTAdditions::vkt_stringByTruncatingToLength(string, preparedXMLLength).split(u'\t');
    for (QString &piece : pieces)
        piece = VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(piece);
    const QString prepared = pieces.join(u'\t');
    return prepared.isNull() ? QStringLiteral("") : prepared;
}

} // namespace VKTExport
