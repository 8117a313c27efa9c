#pragma once

#include "Platform/Text/AttributedString.h"

#include <QWidget>

class QLabel;
class QTextDocument;

/*!
    \brief The cell of a hit in the project search's results: the kind's icon at the left and
    the highlighted snippet, wrapped, beside it. It shows selectedResult() on the emphasized
    background style (1) and result() otherwise.

    heightForText() measures a snippet as the cell lays it out, at a width, with the lines'
    leading: one measuring document serves every search pane.

    \note Main thread only.
*/
class VKTProjectSearchTableCellView : public QWidget
{
    Q_OBJECT

public:
    explicit VKTProjectSearchTableCellView(QWidget *parent = nullptr);
    ~VKTProjectSearchTableCellView() override;

    Platform::AttributedString result() const { return m_result; }
    void setResult(const Platform::AttributedString &result);
    Platform::AttributedString selectedResult() const { return m_selectedResult; }
    void setSelectedResult(const Platform::AttributedString &result);
    int backgroundStyle() const { return m_backgroundStyle; }
    void setBackgroundStyle(int style);
    QLabel *imageView() const { return m_imageView; }
    // The text shown now.
    QString shownText() const;
    void updateResult();

    // The height of \a text laid out in lines \a width points wide, in the cell's font.
    static double heightForText(const Platform::AttributedString &text, double width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_imageView = nullptr;
    QTextDocument *m_document = nullptr;
    Platform::AttributedString m_result;
    Platform::AttributedString m_selectedResult;
    int m_backgroundStyle = 0;
};
