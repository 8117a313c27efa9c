#pragma once

#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"
#include "Platform/AppKit/TextFieldCell.h"

#include <QMetaType>

#include <memory>

class VKTTagCooccurrenceTableOptions;

Q_DECLARE_METATYPE(VKTTagCooccurrenceTableResultPointer)

/*!
    \brief A cell of the code co-occurrence table: its pair count and/or coefficient on the heat
    colour, an imbalance ring beside the coefficient, the selection's colours when it is the
    area's selected cell. Its object value is the cell's result (none is a cell without pairs).
    All text is drawn by the inner text cell; a diagonal cell draws a black line instead.

    \note Main thread only.
*/
class VKTTagCooccurrenceTableCell : public Platform::TextFieldCell
{
public:
    explicit VKTTagCooccurrenceTableCell(const QString &text = QString());
    ~VKTTagCooccurrenceTableCell() override;

    bool isDiagonal() const { return m_diagonal; }
    void setDiagonal(bool diagonal) { m_diagonal = diagonal; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options() const { return m_options; }
    void setOptions(const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options)
    {
        m_options = options;
    }
    Platform::TextFieldCell *textFieldCell() const { return m_textFieldCell.get(); }

    VKTTagCooccurrenceTableResultPointer result() const;
    // The ring's colour for the cell's result, invalid for none (as drawn).
    QColor ringColor() const;

    void drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                       Platform::View *view) override;

private:
    bool m_diagonal = false;
    bool m_selected = false;
    std::shared_ptr<VKTTagCooccurrenceTableOptions> m_options;
    std::unique_ptr<Platform::TextFieldCell> m_textFieldCell;
};
