#pragma once

#include "TextView/VKTVerticalExtent.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;

namespace Platform::DOM {
class Document;
}

/*!
    \brief A text laid out for print: a QTextDocument whose positions are the code units of the
    text's canonical string (the string of its lookup table), so that quotations and margin
    labels find their passages in it, drawn as vector text.

    setDocument() takes the styles the text view shows from the text's DOM: font family, size,
    weight, italics, underline and colour of every text (the cascade the formatting bar reads),
    the alignment of paragraphs, the larger sizes and spacing of headings, the spacing of
    paragraphs, lists with their bullets or numbers and indented quotations. Sizes are the
    page's pixels, one view unit each (a point at 100 % zoom). Pictures and rules keep their
    place (one code unit each) and print as nothing.

    Lengths are view units, top-down from the text's top.

    \note Main thread (fonts).
*/
class VKTPrintedText
{
public:
    VKTPrintedText();
    ~VKTPrintedText();
    VKTPrintedText(const VKTPrintedText &) = delete;
    VKTPrintedText &operator=(const VKTPrintedText &) = delete;

    // The default size and family of a text: the text view's, "Times" at 12 pixels.
    static constexpr int DefaultPixelSize = 12;

    // \a text in the default style, one paragraph a line.
    void setPlainText(const QString &text);
    // The canonical text of \a document with its styles. When \a canonicalString is not null it
    // must be the document's canonical text (the positions of the caller's lookup table):
    // otherwise, and for a document that has no canonical text (elements without numbers),
    // \a canonicalString, or without one the document's words as a page shows them, is set
    // plain and the answer is false.
    bool setDocument(const Platform::DOM::Document &document,
                     const QString &canonicalString = QString());

    QTextDocument &textDocument() { return *m_text; }
    const QTextDocument &textDocument() const { return *m_text; }

    // Lays the text out at \a width; the height of the laid-out text.
    double layOut(double width);
    double height() const;

    // The lines, top-down, as laid out.
    QList<VKTVerticalExtent> lineExtents() const;
    // The rectangles of the lines that code units [start, end) cover.
    QList<QRectF> lineRects(qint64 start, qint64 end) const;
    // The rectangle of the caret before code unit \a position (zero width); null outside the
    // text.
    QRectF caretRect(qint64 position) const;
    // Draws the lines that reach into \a clip (lines that only touch it stay out: pages end
    // where lines meet, and a line hidden by the clip would still be in a printed file's text).
    void drawLines(QPainter &painter, const QRectF &clip) const;

private:
    std::unique_ptr<QTextDocument> m_text;
};
