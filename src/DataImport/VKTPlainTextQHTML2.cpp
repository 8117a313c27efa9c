/*
 * Builds a QHTML2 page from plain text by appending to one string, and can pass the result through
 * the validator before handing it out. The page builder leaves a paragraph and span open after
 * each line; the next line or the page's tail closes them. One running counter supplies the ids,
 * so it must advance with each element written.
 */
#include "DataImport/VKTPlainTextQHTML2.h"

#include "Common/NSString+VKTAdditions.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "DataImport/DataImportLogging.h"
#include "Platform/Foundation/Log.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString &plainTextPageHead()
{
    static const QString head = u"<!DOCTYPE html>\n"
                                "<html>\n"
                                "<head>\n"
                                "    <meta http-equiv=\"Content-type\" content=\"text/html; "
                                "charset=utf-8\"/>\n"
                                "    <meta charset=\"utf-8\"/>\n"
                                "    <style type=\"text/css\">\n"
                                "        p {\n"
                                "            margin-top: 0;            margin-bottom: 0;\n"
                                "        }\n"
                                "    </style>\n"
                                "    <title></title>\n"
                                "</head>\n"
                                "<body id=\"0\" style=\"white-space:pre-wrap\"><p id=\"1\"><span "
                                "id=\"2\">"_s;
    return head;
}

bool plainTextLineIsEmpty(const QString &line)
{
    return line.isEmpty() || line == u"\r"_s;
}

} // namespace

QString VKTPlainTextQHTML2::pageForPlainText(const QString &text, Form form)
{
    // Splitting an empty text still yields one empty line, so the loop runs at least once.
    QStringList lines = text.split(u'\n');
    // Trimming comes before the emptiness test, so a line of blanks gets a line break here but
    // stays text in the import form.
    if (form == Form::EntityCreator) {
        for (QString &line : lines)
            line = VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(line);
    }
    const QString lineBreak
        = form == Form::EntityCreator ? u"<br id=\"%1\" />"_s : u"<br id=\"%1\"/>"_s;
    QString page = plainTextPageHead();
    // The head has already used ids 0, 1 and 2. For "a", an empty line and "b", "a" goes into span
    // 2, the empty line takes 3, 4 and 5 for its break, and "b" takes 6 and 7.
    quint64 nextID = 3;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString &line = lines.at(index);
        const bool empty = plainTextLineIsEmpty(line);
        if (index == 0 && !empty) {
            page += VKTAdditions::vkt_stringByAddingXMLEscapes(line);
            continue;
        }
        page += u"</span></p><p id=\"%1\"><span id=\"%2\">"_s.arg(nextID).arg(nextID + 1);
        nextID += 2;
        if (empty) {
            page += lineBreak.arg(nextID);
            ++nextID;
        } else {
            // Appended rather than passed through arg(), so a "%1" in the text stays literal.
            page += VKTAdditions::vkt_stringByAddingXMLEscapes(line);
        }
    }
    page += u"</span></p></body></html>"_s;
    return page;
}

std::optional<QString> VKTPlainTextQHTML2::validatedPageForPlainText(const QString &text, Form form,
                                                                     Platform::Error *error)
{
    QString page = pageForPlainText(text, form);
    VKTQHTML2Validator validator;
    Platform::Error validation;
    if (validator.validateHTMLString(page, &validation))
        return page;
    const QString line = form == Form::EntityCreator
        ? u"Plain text conversion produced invalid QHTML2: %1\n error: %2"_s
        : u"pure text conversion produced invalid QHTML2: %1\n error: %2"_s;
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the page is not
    // filled with the error.
    TAVREL_LOG(lcDataImport, Info).noquote() << line.arg(page, validation.debugDescription());
    if (error)
        *error = validation;
    return std::nullopt;
}
