/*
 * Names the class for code that holds a table as a TextBlock.
 */
#include "Platform/Text/TextTable.h"

using namespace Qt::StringLiterals;

namespace Platform {

QString TextTable::className() const
{
    return u"TextTable"_s;
}

} // namespace Platform
