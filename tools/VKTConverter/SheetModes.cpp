#include "SheetModes.h"

#include "ConverterArguments.h"
#include "ReplyWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QUrl>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// The characters XML 1.0 can hold; others (C0 controls, lone surrogates, U+FFFE, U+FFFF) go.
QString xmlCharactersOnly(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF
                   || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')) {
            continue;
        } else {
            result += c;
        }
    }
    return result;
}

// Text as element content or attribute value; line ends and tabs of attributes and carriage
// returns of content as references, so that a reader gets them back as they were.
QString escaped(const QString &text, bool attribute)
{
    // Most cells need nothing done: they are given back as they are.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != u'&' && u != u'<' && u != u'>' && u != u'"' && u < 0xD800;
    });
    if (plain)
        return text;
    QString result;
    const QString clean = xmlCharactersOnly(text);
    result.reserve(clean.size() + 16);
    for (const QChar c : clean) {
        switch (c.unicode()) {
        case u'&':
            result += u"&amp;"_s;
            break;
        case u'<':
            result += u"&lt;"_s;
            break;
        case u'>':
            result += u"&gt;"_s;
            break;
        case u'"':
            result += attribute ? u"&quot;"_s : u"\""_s;
            break;
        case u'\r':
            result += u"&#13;"_s;
            break;
        case u'\n':
            result += attribute ? u"&#10;"_s : u"\n"_s;
            break;
        case u'\t':
            result += attribute ? u"&#9;"_s : u"\t"_s;
            break;
        default:
            result += c;
        }
    }
    return result;
}

// The code-list and document-group imports replace the five entities once more after the XML
// is read; escaping them once before the XML's own escaping gives them the cell's text back.
QString escapedForUnescapingReader(const QString &text, bool attribute)
{
    QString once = xmlCharactersOnly(text);
    once.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'\'', u"&apos;"_s)
        .replace(u'"', u"&quot;"_s);
    return escaped(once, attribute);
}

QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(xmlCharactersOnly(text)));
}

const QString xmlDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;

QString cell(const QStringList &row, qsizetype column)
{
    return column < row.size() ? row.at(column) : QString();
}

bool hasCell(const QStringList &row)
{
    return std::any_of(row.begin(), row.end(),
                       [](const QString &text) { return !text.trimmed().isEmpty(); });
}

// The names a cell lists, separated by semicolons or line breaks.
QStringList listedNames(const QString &text)
{
    QStringList names;
    for (const QString &piece : text.split(QRegularExpression(u"[;\\r\\n]"_s))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace

bool isSheetMode(const QString &mode)
{
    return mode == u"importExcel"_s || mode == u"importCodeBook"_s
        || mode == u"importDocumentGroups"_s || mode == u"survey"_s;
}

QByteArray rowXML(const Sheet &sheet)
{
    // Written as UTF-8 as it goes: the row file of a large sheet is never held twice.
    QByteArray xml;
    QStringEncoder encoder(QStringConverter::Utf8);
    const auto append = [&](QStringView text) {
        const qsizetype needed = xml.size() + encoder.requiredSpace(text.size());
        if (xml.capacity() < needed)
            xml.reserve(qMax(needed, xml.capacity() * 2));
        const qsizetype at = xml.size();
        xml.resize(needed);
        char *end = encoder.appendToBuffer(xml.data() + at, text);
        xml.resize(end - xml.constData());
    };
    append(xmlDeclaration);
    xml += "<root>";
    bool first = true;
    for (const QStringList &row : sheet.rows) {
        xml += first ? "<row freeze=\"true\">" : "<row>";
        first = false;
        for (const QString &text : row) {
            xml += "<col>";
            append(escaped(text, false));
            xml += "</col>";
        }
        xml += "</row>";
    }
    xml += "</root>";
    return xml;
}

QByteArray codeListXML(const Sheet &sheet, qint64 *records)
{
    QString xml = xmlDeclaration + u"<codes>"_s;
    qint64 count = 0;
    bool first = true;
    for (const QStringList &row : sheet.rows) {
        // The first row is a record even when it is empty: the import's header option leaves
        // out the first record, which must then not be the first code.
        if (!hasCell(row) && !first)
            continue;
        first = false;
        ++count;
        xml += u"<code><name>"_s + escapedForUnescapingReader(cell(row, 0), false) + u"</name>"_s;
        const QString colour = cell(row, 1).trimmed();
        if (!colour.isEmpty())
            xml += u"<color>"_s + escaped(colour, false) + u"</color>"_s;
        for (const QString &group : listedNames(cell(row, 2)))
            xml += u"<group>"_s + escapedForUnescapingReader(group, false) + u"</group>"_s;
        const QString comment = cell(row, 3);
        if (!comment.trimmed().isEmpty())
            xml += u"<comment>"_s + escapedForUnescapingReader(comment, false) + u"</comment>"_s;
        xml += u"</code>"_s;
    }
    xml += u"</codes>"_s;
    if (records)
        *records = count;
    return xml.toUtf8();
}

QByteArray documentGroupsXML(const Sheet &sheet, qint64 *documents)
{
    QString xml = xmlDeclaration + u"<documentGroups>"_s;
    qint64 count = 0;
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const QStringList &row = sheet.rows.at(r);
        const QString name = cell(row, 0).trimmed();
        if (name.isEmpty())
            continue;
        ++count;
        xml += u"<document name=\""_s + escapedForUnescapingReader(name, true) + u"\">"_s;
        for (qsizetype c = 1; c < row.size(); ++c) {
            for (const QString &group : listedNames(row.at(c)))
                xml += u"<group>"_s + escapedForUnescapingReader(group, false) + u"</group>"_s;
        }
        xml += u"</document>"_s;
    }
    xml += u"</documentGroups>"_s;
    if (documents)
        *documents = count;
    return xml.toUtf8();
}

QList<SurveyCase> surveyCases(const Sheet &sheet, const QString &folder)
{
    enum class Kind { Ignored, Name, Groups, Attribute, Question };
    QList<std::pair<Kind, QString>> columns;
    const QStringList header = sheet.rows.isEmpty() ? QStringList() : sheet.rows.first();
    for (const QString &title : header) {
        const QString text = title.trimmed();
        if (text.isEmpty())
            columns.append({ Kind::Ignored, {} });
        else if (text.compare(u"#name"_s, Qt::CaseInsensitive) == 0)
            columns.append({ Kind::Name, {} });
        else if (text.compare(u"#groups"_s, Qt::CaseInsensitive) == 0)
            columns.append({ Kind::Groups, {} });
        else if (text.startsWith(u'!') && !text.mid(1).trimmed().isEmpty())
            columns.append({ Kind::Attribute, text.mid(1).trimmed() });
        else // in the case's text and as its code: one composed spelling for both
            columns.append({ Kind::Question, text.normalized(QString::NormalizationForm_C) });
    }

    QList<SurveyCase> cases;
    const QString prefix = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head>"
                           "<body id=\"0\" style=\"white-space: pre-wrap;\">"_s;
    qint64 position = 0;
    const int digits = qMax(4, int(QString::number(sheet.rows.size()).size()));
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const QStringList &row = sheet.rows.at(r);
        if (!hasCell(row))
            continue;
        SurveyCase survey;
        survey.position = ++position;
        const QString base = u"case-%1"_s.arg(position, digits, 10, QChar(u'0'));
        survey.contentName = base + u".html"_s;
        survey.caseName = base + u".xml"_s;

        QString name;
        QStringList groups;
        QString body;
        QString quotations;
        QString codes;
        QString links;
        quint64 id = 1;
        const QString dataSource = u"content%1"_s.arg(position);
        const QString documentKey = u"document%1_%2"_s.arg(position).arg(
            QUuid::createUuid().toString(QUuid::WithoutBraces));
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QString value = cell(row, c);
            const auto &[kind, title] = columns.at(c);
            switch (kind) {
            case Kind::Ignored:
                break;
            case Kind::Name:
                if (name.isEmpty())
                    name = value.trimmed();
                break;
            case Kind::Groups:
                groups << listedNames(value);
                break;
            case Kind::Attribute:
                if (!value.trimmed().isEmpty())
                    groups << title + u": "_s + value.trimmed();
                break;
            case Kind::Question: {
                // Stored text is in composed form; offsets count the characters as stored.
                const QString answer
                    = xmlCharactersOnly(value.trimmed()).normalized(QString::NormalizationForm_C);
                if (answer.isEmpty())
                    break;
                const quint64 answerID = id + 2;
                body += u"<p id=\"%1\"><b id=\"%2\">%3</b></p><p id=\"%4\">%5</p>"_s.arg(id)
                            .arg(id + 1)
                            .arg(escaped(title, false))
                            .arg(answerID)
                            .arg(escaped(answer, false));
                id += 3;
                const QString quotation = u"q%1-%2_%3"_s.arg(position).arg(answerID).arg(
                    QUuid::createUuid().toString(QUuid::WithoutBraces));
                quotations += u"<q id=\""_s + quotation + u"\" name=\"\" truncatedTextContent=\""_s
                    + percentEncoded(answer.left(100))
                    + u"\" startID=\"%1\" startIndex=\"0\" endID=\"%1\" "
                      "endIndex=\"%2\"/>"_s.arg(answerID)
                          .arg(answer.size());
                codes += u"<code name=\""_s + percentEncoded(title) + u"\"/>"_s;
                links += u"<iLink codeName=\""_s + percentEncoded(title) + u"\" target=\""_s
                    + quotation + u"\"/>"_s;
                break;
            }
            }
        }
        if (name.isEmpty())
            name = u"Case %1"_s.arg(position);
        if (body.isEmpty())
            body = u"<p id=\"1\"></p>"_s;
        survey.content = (prefix + body + u"</body></html>"_s).toUtf8();

        QString xml = xmlDeclaration + u"<survey><dataSources><dataSource id=\""_s + dataSource
            + u"\" loc=\""_s + escaped(QDir(folder).filePath(survey.contentName), true)
            + u"\" mime=\"text/qhtml\"/></dataSources><documents><primDoc id=\""_s + documentKey
            + u"\" name=\""_s + percentEncoded(name) + u"\" loc=\""_s + dataSource
            + u"\"/></documents><quotations>"_s + quotations + u"</quotations><codes>"_s + codes
            + u"</codes><links>"_s + links + u"</links><documentGroups>"_s;
        groups.removeDuplicates();
        for (const QString &group : std::as_const(groups))
            xml += u"<documentGroup name=\""_s + percentEncoded(group) + u"\"><item id=\""_s
                + documentKey + u"\"/></documentGroup>"_s;
        xml += u"</documentGroups></survey>"_s;
        survey.caseXML = xml.toUtf8();
        cases << survey;
    }
    return cases;
}

namespace {

// A new file of the request folder (never one that is there, nor through a link). A file that
// could not be written whole is removed; none is listed before all of them are complete.
bool writeFile(const QString &path, const QByteArray &bytes, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *problem = u"The result file cannot be written: %1"_s.arg(file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *problem = u"The result file cannot be written: %1"_s.arg(file.errorString());
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

int fail(ReplyWriter &replies, const QString &problem)
{
    replies.warning(problem);
    replies.exceptionInfo(problem);
    return 1;
}

} // namespace

int runSheetMode(const ConverterRequest &request, ReplyWriter &replies)
{
    SheetReadOptions options;
    options.separator = request.separator();
    if (const std::optional<QString> encoding = request.option(u"encoding"_s)) {
        bool ok = false;
        const uint codePage = encoding->toUInt(&ok);
        if (!ok || codePage == 0)
            return fail(replies, u"The text encoding \"%1\" is no code page."_s.arg(*encoding));
        options.codePage = codePage;
    }
    Sheet sheet;
    QString problem;
    if (!readSheet(request.inputPath, options, &sheet, &problem))
        return fail(replies, problem);

    const QDir folder(request.requestFolder);
    const QString mode = request.mode();
    if (mode == u"survey"_s) {
        const QList<SurveyCase> cases = surveyCases(sheet, folder.absolutePath());
        if (!cases.isEmpty())
            replies.max(cases.size());
        QStringList written;
        for (const SurveyCase &survey : cases) {
            const QString content = folder.absoluteFilePath(survey.contentName);
            const QString caseFile = folder.absoluteFilePath(survey.caseName);
            if (!writeFile(content, survey.content, &problem)
                || !writeFile(caseFile, survey.caseXML, &problem)) {
                for (const QString &path : std::as_const(written))
                    QFile::remove(path);
                QFile::remove(content);
                return fail(replies, problem);
            }
            written << content << caseFile;
            replies.done();
        }
        // The import keys a case by the bytes of the file listed, so the case's text is listed
        // (the same for the same row) and its case file lies beside it under the same name.
        for (const SurveyCase &survey : cases)
            replies.url(folder.absoluteFilePath(survey.contentName));
        replies.returnValue(0);
        return 0;
    }

    QByteArray xml;
    qint64 items = sheet.rows.size();
    QString name;
    if (mode == u"importExcel"_s) {
        xml = rowXML(sheet);
        name = u"sheet.xml"_s;
    } else if (mode == u"importCodeBook"_s) {
        xml = codeListXML(sheet, &items);
        name = u"codelist.xml"_s;
    } else {
        xml = documentGroupsXML(sheet, &items);
        name = u"documentgroups.xml"_s;
    }
    if (items > 0)
        replies.max(items);
    const QString path = folder.absoluteFilePath(name);
    if (!writeFile(path, xml, &problem))
        return fail(replies, problem);
    replies.doneEach(items);
    replies.url(path);
    replies.returnValue(0);
    return 0;
}

} // namespace VKTConverterProgram
