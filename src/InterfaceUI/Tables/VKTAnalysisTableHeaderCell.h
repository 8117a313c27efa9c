#pragma once

#include "Platform/AppKit/TableHeaderCell.h"

#include <memory>

namespace Platform {
class TableView;
}

/*!
    \brief The column header of the analysis tables: a flat background, 1-point lines at top and
    bottom, a 1-point separator at the right, the title near the top, an additional line near the
    bottom and, for the primary sort column, the sort indicator in a 7-point strip at the right.
    Right of the last column (column −1) it shows only the header background and its lines.

    Grid and separator colours left unset are the table's grid colour.
*/
class VKTAnalysisTableHeaderCell : public Platform::TableHeaderCell
{
public:
    VKTAnalysisTableHeaderCell();
    ~VKTAnalysisTableHeaderCell() override;

    Platform::TextFieldCell *vkt_textFieldCell() const { return m_textFieldCell.get(); }
    Platform::TextFieldCell *vkt_additionalTextFieldCell() const { return m_additionalCell.get(); }
    bool vkt_showSortIndicator() const { return showsSortIndicator(); }
    bool vkt_ascending() const { return sortAscending(); }
    qint64 vkt_priority() const { return sortPriority(); }
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &color) { m_gridColor = color; }
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor &color) { m_separatorColor = color; }

    void drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                       Platform::View *view) override;
    void highlight(bool flag, QPainter &painter, const Platform::Rect &frame,
                   Platform::View *view) override;
    void drawWithFrameHighlighted(QPainter &painter, const Platform::Rect &frame, bool highlighted,
                                  Platform::View *view);
    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;
    Platform::Rect additionalTitleRectForBounds(const Platform::Rect &bounds) const;
    Platform::Rect sortIndicatorRectForBounds(const Platform::Rect &bounds) const override;

private:
    bool showsPrimaryIndicator() const { return showsSortIndicator() && sortPriority() == 0; }

    std::unique_ptr<Platform::TextFieldCell> m_textFieldCell;
    std::unique_ptr<Platform::TextFieldCell> m_additionalCell;
    QColor m_gridColor;
    QColor m_separatorColor;
};

/*!
    \brief The data cell of the analysis tables' row-header column: the row title followed, at
    the right edge, by two suffix texts of given widths, each after a 2-point gap.
*/
class VKTSecondaryAnalysisTableHeaderCell : public Platform::TextFieldCell
{
public:
    VKTSecondaryAnalysisTableHeaderCell();
    ~VKTSecondaryAnalysisTableHeaderCell() override;

    Platform::TextFieldCell *suffix1TextFieldCell() const { return m_suffix1.get(); }
    Platform::TextFieldCell *suffix2TextFieldCell() const { return m_suffix2.get(); }
    double suffix1Width() const { return m_suffix1Width; }
    void setSuffix1Width(double width) { m_suffix1Width = width; }
    double suffix2Width() const { return m_suffix2Width; }
    void setSuffix2Width(double width) { m_suffix2Width = width; }

    void drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                       Platform::View *view) override;
    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;
    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;

    // The areas of the title and the two suffixes in \a frame, before centring.
    struct Areas
    {
        Platform::Rect title;
        Platform::Rect suffix1;
        Platform::Rect suffix2;
    };
    Areas areasForFrame(const Platform::Rect &frame) const;

private:
    std::unique_ptr<Platform::TextFieldCell> m_suffix1;
    std::unique_ptr<Platform::TextFieldCell> m_suffix2;
    double m_suffix1Width = 0;
    double m_suffix2Width = 0;
};

/*!
    \brief A header-like cell with a bottom separator fading in from the left, for interface
    layouts; its text is drawn 6 points from the left, centred vertically, truncated at the tail.
*/
class VKTVerticalTableHeaderCell : public Platform::TextFieldCell
{
public:
    explicit VKTVerticalTableHeaderCell(const QString &text = QString());
    ~VKTVerticalTableHeaderCell() override;

    Platform::TextFieldCell *textFieldCell() const { return m_textFieldCell.get(); }
    void drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                       Platform::View *view) override;

private:
    std::unique_ptr<Platform::TextFieldCell> m_textFieldCell;
};

namespace VKTAnalysisTableHeaderAdditions {
// Gives \a table's header \a height and an analysis header cell in every column that has none
// yet; \a backgroundColor, when valid, for the new cells. False when the height was already set.
bool updateAnalysisTableHeaderWithHeight(Platform::TableView &table, double height,
                                         const QColor &backgroundColor);
} // namespace VKTAnalysisTableHeaderAdditions
