#pragma once

#include "AnalysisTables/VKTTagDocumentTableCellFormat.h"
#include "AnalysisTables/VKTTagDocumentTableCellValue.h"
#include "Platform/AppKit/TextFieldCell.h"

#include <QMetaType>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(VKTTagDocumentTableCellValue)

/*!
    \brief A value cell of the code-document table: up to four frequencies of its value at fixed
    places (the absolute and row-relative one in the first line, the column- and table-relative
    one in the second; with one line, the second line's take the first's places), or with
    presence only a centred dot (a total: its count). Its object value is a
    VKTTagDocumentTableCellValue; without one the cell draws its background only.

    Backgrounds: the selection's colour (the focused one while the focus is inside the table's
    scroll area in the active window), else the totals' colour for a total, the empty cells'
    for a value whose four frequencies are all 0 (which then shows no number), the cells'
    otherwise. Totals are drawn in semibold and show their numbers also when 0.

    One cell serves a whole column: the view sets the flags before each draw, and every draw sets
    its text cells anew.

    \note Main thread only.
*/
class VKTTagDocumentTableCell : public Platform::TextFieldCell
{
public:
    explicit VKTTagDocumentTableCell(const QString &text = QString());
    ~VKTTagDocumentTableCell() override;

    using Flags = VKTTagDocumentTableCellFormat::CellFlags;
    const Flags &flags() const { return m_flags; }
    void setFlags(const Flags &flags) { m_flags = flags; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isTotal() const { return m_total; }
    void setTotal(bool total) { m_total = total; }
    // The number format's locale (an ICU name); empty: the user's.
    void setLocale(const QString &locale) { m_locale = locale; }

    std::optional<VKTTagDocumentTableCellValue> value() const;
    // The quadrant's text cell (0 to 3); null for another number.
    Platform::TextFieldCell *textFieldCellForQuadrant(int quadrant) const;
    Platform::TextFieldCell *binaryTextFieldCell() const { return m_binary.get(); }
    // The background the cell fills itself with, as drawn.
    QColor backgroundColor() const;
    // What the last draw showed per quadrant (empty where nothing), and the binary text.
    QString drawnText(int quadrant) const;
    QString drawnBinaryText() const { return m_drawnBinary; }

    void drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                       Platform::View *view) override;

private:
    void drawFrequency(QPainter &painter, double frequency, int quadrant,
                       const QRectF &quadrantFrame, Platform::View *view);
    void drawSimpleFrequency(QPainter &painter, double frequency, bool showsDot,
                             const QRectF &cellFrame, Platform::View *view);
    void prepare(Platform::TextFieldCell &cell) const;

    Flags m_flags;
    bool m_selected = false;
    bool m_total = false;
    QString m_locale;
    std::unique_ptr<Platform::TextFieldCell> m_quadrants[4];
    std::unique_ptr<Platform::TextFieldCell> m_binary;
    QString m_drawn[4];
    QString m_drawnBinary;
};
