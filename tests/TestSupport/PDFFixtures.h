#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace TavrelTest {

// A line of text drawn in 20-point Helvetica with its baseline starting at (x, y), page space.
struct PDFFixtureText
{
    double x = 0;
    double y = 0;
    QByteArray text; // Latin-1, one byte per glyph
    double size = 20;
};

// An annotation of \a subtype over \a rect (page space) whose appearance draws \a appearance,
// content operators in the annotation's own space (origin at the rectangle's lower left).
struct PDFFixtureAnnotation
{
    QByteArray subtype;
    QRectF rect;
    QByteArray appearance;
};

struct PDFFixturePage
{
    QRectF mediaBox { 0, 0, 612, 792 }; // x, y, width, height
    std::optional<QRectF> cropBox;
    int rotate = 0;
    QList<PDFFixtureText> texts;
    QByteArray drawing; // content operators drawn after the texts ("1 0 0 rg 10 10 20 20 re f")
    QList<PDFFixtureAnnotation> annotations;
};

// An outline entry: its title, the page it goes to (none for -1) with the top of the view there
// (page space), and its entries.
struct PDFFixtureOutline
{
    QByteArray title;
    int page = -1;
    double left = 0;
    double top = 0;
    QList<PDFFixtureOutline> children;
};

/*!
    \brief Writes a small uncompressed PDF file of \a pages (one content stream per page, a
    classic cross-reference table), so tests know every glyph's place without sample files.
*/
inline QByteArray pdfFixture(const QList<PDFFixturePage> &pages,
                             const QList<PDFFixtureOutline> &outline = {})
{
    QList<QByteArray> objects { QByteArray(), QByteArray(),
                                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    auto box = [](const QRectF &r) {
        QByteArray text("[");
        // Fixed notation: PDF numbers have no exponent, and large boxes keep every digit.
        for (double value : { r.x(), r.y(), r.x() + r.width(), r.y() + r.height() }) {
            text.append(QByteArray::number(value, 'f', 3));
            text.append(' ');
        }
        text.back() = ']';
        return text;
    };
    QByteArray kids;
    QList<qsizetype> pageNumbers;
    for (const PDFFixturePage &page : pages) {
        QByteArray content;
        for (const PDFFixtureText &text : page.texts) {
            QByteArray escaped;
            for (char c : text.text) {
                if (c == '(' || c == ')' || c == '\\')
                    escaped += '\\';
                escaped += c;
            }
            content += "BT /F1 " + QByteArray::number(text.size) + " Tf "
                + QByteArray::number(text.x) + " " + QByteArray::number(text.y) + " Td (" + escaped
                + ") Tj ET\n";
        }
        content += page.drawing;
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n"
                       + content + "endstream");
        const qsizetype contentNumber = objects.size();
        QByteArray annotations;
        for (const PDFFixtureAnnotation &annotation : page.annotations) {
            const QRectF bbox(0, 0, annotation.rect.width(), annotation.rect.height());
            objects.append("<< /Type /XObject /Subtype /Form /BBox " + box(bbox) + " /Length "
                           + QByteArray::number(annotation.appearance.size()) + " >>\nstream\n"
                           + annotation.appearance + "\nendstream");
            const qsizetype appearanceNumber = objects.size();
            objects.append("<< /Type /Annot /Subtype /" + annotation.subtype + " /Rect "
                           + box(annotation.rect) + " /F 4 /AP << /N "
                           + QByteArray::number(appearanceNumber) + " 0 R >> >>");
            annotations += QByteArray::number(objects.size()) + " 0 R ";
        }
        QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox " + box(page.mediaBox);
        if (page.cropBox)
            dictionary += " /CropBox " + box(*page.cropBox);
        if (page.rotate)
            dictionary += " /Rotate " + QByteArray::number(page.rotate);
        if (!annotations.isEmpty())
            dictionary += " /Annots [" + annotations + "]";
        dictionary += " /Resources << /Font << /F1 3 0 R >> >> /Contents "
            + QByteArray::number(contentNumber) + " 0 R >>";
        objects.append(dictionary);
        kids += QByteArray::number(objects.size()) + " 0 R ";
        pageNumbers.append(objects.size());
    }
    // The outline: each entry one object, linked to its parent and siblings.
    const auto ref
        = [](qsizetype number) -> QByteArray { return QByteArray::number(number) + " 0 R"; };
    std::function<QList<qsizetype>(const QList<PDFFixtureOutline> &, qsizetype)> addEntries
        = [&](const QList<PDFFixtureOutline> &entries, qsizetype parent) {
              QList<qsizetype> numbers;
              for (qsizetype i = 0; i < entries.size(); ++i) {
                  objects.append(QByteArray());
                  numbers.append(objects.size());
              }
              for (qsizetype i = 0; i < entries.size(); ++i) {
                  const PDFFixtureOutline &entry = entries.at(i);
                  const QList<qsizetype> kidsOf = addEntries(entry.children, numbers.at(i));
                  QByteArray item = "<< /Title (" + entry.title + ") /Parent " + ref(parent);
                  if (i > 0)
                      item += " /Prev " + ref(numbers.at(i - 1));
                  if (i + 1 < entries.size())
                      item += " /Next " + ref(numbers.at(i + 1));
                  if (!kidsOf.isEmpty())
                      item += " /First " + ref(kidsOf.first()) + " /Last " + ref(kidsOf.last())
                          + " /Count " + QByteArray::number(kidsOf.size());
                  if (entry.page >= 0 && entry.page < pageNumbers.size())
                      item += " /Dest [" + ref(pageNumbers.at(entry.page)) + " /XYZ "
                          + QByteArray::number(entry.left) + " " + QByteArray::number(entry.top)
                          + " 0]";
                  objects[numbers.at(i) - 1] = item + " >>";
              }
              return numbers;
          };
    QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (!outline.isEmpty()) {
        objects.append(QByteArray());
        const qsizetype root = objects.size();
        const QList<qsizetype> top = addEntries(outline, root);
        objects[root - 1] = "<< /Type /Outlines /First " + ref(top.first()) + " /Last "
            + ref(top.last()) + " /Count " + QByteArray::number(top.size()) + " >>";
        catalog += " /Outlines " + ref(root);
    }
    objects[0] = catalog + " >>";
    objects[1]
        = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace TavrelTest
