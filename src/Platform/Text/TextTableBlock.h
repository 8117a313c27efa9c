#pragma once

#include "Platform/Text/TextTable.h"

namespace Platform {

/*!
    \brief A table cell: a block at a starting row and column of its table, spanning one or more
    rows and columns. Holds its table (shared with the other cells); rows and columns count from 0.
*/
class TextTableBlock : public TextBlock
{
public:
    // Spans below 1 become 1; negative rows and columns become 0.
    TextTableBlock(TextTablePointer table, qint64 startingRow, qint64 rowSpan,
                   qint64 startingColumn, qint64 columnSpan);

    const TextTablePointer &table() const { return m_table; }
    qint64 startingRow() const { return m_startingRow; }
    qint64 rowSpan() const { return m_rowSpan; }
    qint64 startingColumn() const { return m_startingColumn; }
    qint64 columnSpan() const { return m_columnSpan; }

    QString className() const override;

private:
    TextTablePointer m_table;
    qint64 m_startingRow;
    qint64 m_rowSpan;
    qint64 m_startingColumn;
    qint64 m_columnSpan;
};

using TextTableBlockPointer = std::shared_ptr<TextTableBlock>;

} // namespace Platform
