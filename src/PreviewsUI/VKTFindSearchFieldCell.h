#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

class QWidget;
class VKTFindTextView;

/*!
    \brief The find bar's search field's measuring part: it holds the status string (the
    host's match count), measures it in the status font, narrows the field's text area by it and
    supplies the field's own field editor, the command handler that passes find commands on.

    w and h are the status string's natural width and height in the status font, each rounded
    up to a whole point; an empty status has no width.

    \note Main thread only.
*/
class VKTFindSearchFieldCell
{
public:
    VKTFindSearchFieldCell();
    ~VKTFindSearchFieldCell();
    VKTFindSearchFieldCell(const VKTFindSearchFieldCell &) = delete;
    VKTFindSearchFieldCell &operator=(const VKTFindSearchFieldCell &) = delete;

    QString statusString() const { return m_statusString; }
    void setStatusString(const QString &string) { m_statusString = string; }
    QFont statusFont() const { return m_statusFont; }
    void setStatusFont(const QFont &font) { m_statusFont = font; }

    // The status string's natural size, rounded up; 0 × 0 while it is empty.
    QSize statusSize() const;
    // \a textRect (the field's own text area) less its right w + 2 points while there is a
    // status.
    QRect searchTextRectForBounds(const QRect &textRect) const;
    // The right-most w points of \a textRect, centred vertically on the status height.
    QRect statusRectForBounds(const QRect &textRect) const;

    // The field editor of \a controlView, made on the first call and the same from then on.
    VKTFindTextView *fieldEditorForView(QWidget *controlView);
    VKTFindTextView *textView() const { return m_textView.get(); }

private:
    QString m_statusString;
    QFont m_statusFont;
    std::unique_ptr<VKTFindTextView> m_textView;
};
