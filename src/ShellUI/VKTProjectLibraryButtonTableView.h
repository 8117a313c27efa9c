#pragma once

#include <QListView>

/*!
    \brief The table of the library window's two large button rows. Below its real rows it draws
    faint separators spaced like further rows, the first one a full row height below the last
    row's end (the last row draws its own bottom separator).

    Rows have one height (rowHeight()), set by the window.

    \note Main thread only.
*/
class VKTProjectLibraryButtonTableView : public QListView
{
    Q_OBJECT

public:
    explicit VKTProjectLibraryButtonTableView(QWidget *parent = nullptr);
    ~VKTProjectLibraryButtonTableView() override;

    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    int numberOfRows() const;

    // 0 without rows, else the bottom of the last row (its y plus its height), in the viewport.
    double yPositionPastLastRow() const;
    // The separator lines drawn below the real rows within a viewport of \a height.
    QList<QRectF> gridSeparatorRects(double height) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rowHeight = 60;
};
