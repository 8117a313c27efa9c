#pragma once

#include <QPointer>
#include <QWidget>

class VKTOptionButtonCell;
class VKTReportOption;

/*!
    \brief The row of one report option in the report window's outlines: one check box
    (checkBox()) showing the option's title and whether it is ticked. It is enabled when the
    option is, drawn in the small system font, bold when the option is not enabled (a heading
    that cannot be ticked).

    Rows are made for the identifier "VKTReportOption" and filled anew for each option they
    show (setOption()).

    \note Main thread only.
*/
class VKTReportOptionTableCellView : public QWidget
{
    Q_OBJECT

public:
    static QString identifier(); // "VKTReportOption"

    explicit VKTReportOptionTableCellView(QWidget *parent = nullptr);
    ~VKTReportOptionTableCellView() override;

    VKTOptionButtonCell *checkBox() const { return m_checkBox; }

    // Shows \a option's title, state and enabled flag.
    void setOption(const VKTReportOption &option);

private:
    QPointer<VKTOptionButtonCell> m_checkBox;
};
