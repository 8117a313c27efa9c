#pragma once

#include "Platform/Text/TextBlock.h"

namespace Platform {

/*!
    \brief A table: the block that encloses its cells (TextTableBlock), with its number of
    columns and how it draws borders and empty cells. Shared by its cells.
*/
class TextTable : public TextBlock
{
public:
    TextTable() = default;

    // At least 0.
    qint64 numberOfColumns() const { return m_numberOfColumns; }
    void setNumberOfColumns(qint64 count) { m_numberOfColumns = count < 0 ? 0 : count; }
    bool collapsesBorders() const { return m_collapsesBorders; }
    void setCollapsesBorders(bool collapses) { m_collapsesBorders = collapses; }
    bool hidesEmptyCells() const { return m_hidesEmptyCells; }
    void setHidesEmptyCells(bool hides) { m_hidesEmptyCells = hides; }

    QString className() const override;

private:
    qint64 m_numberOfColumns = 0;
    bool m_collapsesBorders = false;
    bool m_hidesEmptyCells = false;
};

using TextTablePointer = std::shared_ptr<TextTable>;

} // namespace Platform
