#include "Common/NSString+VKTExport.h"

#include "Common/NSString+VKTAdditions.h"

namespace VKTExport {

QString vkt_stringByPreparingForXML(const QString &string)
{
    const QString prepared = VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
        VKTAdditions::vkt_stringByTruncatingToLength(string, preparedXMLLength));
    return prepared.isNull() ? QStringLiteral("") : prepared;
}

} // namespace VKTExport
