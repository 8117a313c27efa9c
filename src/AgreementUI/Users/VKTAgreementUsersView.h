#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QWidget>

/*!
    \brief How the coders' chips and the add button flow: left to right in rows 24 points high,
    8 points between chips and between rows; a chip that does not fit starts the next row, and a
    chip wider than the row stands alone at the start of its row and overhangs.
*/
struct VKTAgreementUsersFlow
{
    static constexpr int RowHeight = 24;
    static constexpr int Gap = 8;

    // The frames (top-left coordinates) of views \a widths wide in a row \a width wide.
    QList<QRect> frames;
    int numberOfRows = 1;

    static VKTAgreementUsersFlow layOut(const QList<int> &widths, int width);
    static int heightForRows(int rows) { return RowHeight * rows + Gap * (rows - 1); }
};

// The flow of VKTAgreementUsersFlow as a layout: each view keeps its own width (its size hint)
// and gets the row's height; the height for a width counts the rows it needs.
class VKTAgreementUsersFlowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit VKTAgreementUsersFlowLayout(QWidget *parent = nullptr);
    ~VKTAgreementUsersFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    // The rows of the last layout.
    int numberOfRows() const { return m_rows; }

private:
    QList<int> widths() const;

    QList<QLayoutItem *> m_items;
    int m_rows = 1;
};

/*!
    \brief The view in which the coders' chips and the add button flow (VKTAgreementUsersFlow).

    \note Main thread only.
*/
class VKTAgreementUsersView : public QWidget
{
    Q_OBJECT

public:
    explicit VKTAgreementUsersView(QWidget *parent = nullptr);
    ~VKTAgreementUsersView() override;

    // The views in flow order.
    QList<QWidget *> views() const;
    void addView(QWidget *view);
    // Replaces the views; those that leave are hidden (their controllers own them).
    void setViews(const QList<QWidget *> &views);
    // \a view must be one of the views (hard assertion "View must be one of the receiver’s
    // subviews.").
    void removeView(QWidget *view);
    int numberOfRows() const { return m_layout->numberOfRows(); }

private:
    VKTAgreementUsersFlowLayout *m_layout;
};
