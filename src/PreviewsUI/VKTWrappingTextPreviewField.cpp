#include "PreviewsUI/VKTWrappingTextPreviewField.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace {

// The lines of \a text that fit \a width × \a height from the top, the last one elided when
// text is left over. Lays out one paragraph at a time and stops at the first line below.
QStringList wrappingPreviewLines(const QString &text, const QFont &font, double width,
                                 double height)
{
    QStringList lines;
    if (width <= 0 || height <= 0)
        return lines;
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.lineSpacing();
    const int fitting = std::max(1, int(height / lineHeight));
    qsizetype paragraphStart = 0;
    while (paragraphStart <= text.size() && lines.size() < fitting) {
        qsizetype paragraphEnd = text.indexOf(QLatin1Char('\n'), paragraphStart);
        if (paragraphEnd < 0)
            paragraphEnd = text.size();
        const QString paragraph = text.mid(paragraphStart, paragraphEnd - paragraphStart);
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        while (lines.size() < fitting) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
            if (lines.size() == fitting) {
                const bool more = line.textStart() + line.textLength() < paragraph.size()
                    || paragraphEnd < text.size();
                if (more) {
                    // The text goes on after the last line: cut it there with an ellipsis.
                    const QChar ellipsis(0x2026);
                    QString last = metrics.elidedText(paragraph.mid(line.textStart(), 4096),
                                                      Qt::ElideRight, width);
                    if (!last.endsWith(ellipsis))
                        last = metrics.elidedText(last.trimmed() + ellipsis, Qt::ElideRight, width);
                    lines.last() = last;
                }
                break;
            }
        }
        layout.endLayout();
        if (paragraphEnd >= text.size())
            break;
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

} // namespace

VKTWrappingTextPreviewField::VKTWrappingTextPreviewField(QWidget *parent)
    : QWidget(parent)
{ }

VKTWrappingTextPreviewField::~VKTWrappingTextPreviewField() = default;

void VKTWrappingTextPreviewField::setStringValue(const QString &string)
{
    m_string = string;
    update();
}

QStringList VKTWrappingTextPreviewField::visibleLines() const
{
    return wrappingPreviewLines(m_string, font(), width(), height());
}

void VKTWrappingTextPreviewField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    double y = metrics.ascent();
    for (const QString &line : visibleLines()) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}
