/*
 * Builds table cells with their position and spans forced into range, and names their class. The
 * position has no setter, so these limits hold for the cell's whole life.
 */
#include "Platform/Text/TextTableBlock.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Platform {

TextTableBlock::TextTableBlock(TextTablePointer table, qint64 startingRow, qint64 rowSpan,
                               qint64 startingColumn, qint64 columnSpan)
    : m_table(std::move(table))
    , m_startingRow(std::max<qint64>(0, startingRow))
    , m_rowSpan(std::max<qint64>(1, rowSpan))
    , m_startingColumn(std::max<qint64>(0, startingColumn))
    , m_columnSpan(std::max<qint64>(1, columnSpan))
{ }

QString TextTableBlock::className() const
{
    return u"TextTableBlock"_s;
}

} // namespace Platform
