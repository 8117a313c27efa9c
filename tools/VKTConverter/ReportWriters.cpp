#include "ReportWriters.h"

#include "ConverterArguments.h"
#include "ProgramSupport.h"
#include "ReplyWriter.h"
#include "WarmOffice.h"

#include "Conversion/VKTActiveContent.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// The largest report page read, and the largest picture it takes along.
constexpr qint64 reportPageLimit = 256 * 1024 * 1024;
constexpr qint64 reportPictureLimit = 64 * 1024 * 1024;

struct ReportFormat
{
    const char *key;
    // The office's output extension and filter; none for the HTML copy.
    const char *extension;
    const char *filter;
};

constexpr ReportFormat reportFormats[] = {
    { "exportDOC", "doc", "MS Word 97" },        { "exportDOCX", "docx", "MS Word 2007 XML" },
    { "exportPDF", "pdf", "writer_pdf_Export" }, { "exportOpenOffice", "odt", "writer8" },
    { "exportHTML", nullptr, nullptr },          { "convertHTMLTo", "docx", "MS Word 2007 XML" },
};

const ReportFormat *reportFormat(const QString &key)
{
    for (const ReportFormat &format : reportFormats) {
        if (key == QLatin1StringView(format.key))
            return &format;
    }
    return nullptr;
}

void logReportProblem(const QString &text)
{
    const QByteArray line = "VKTConverter: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

int failReport(ReplyWriter &replies, const QString &problem)
{
    replies.warning(problem);
    replies.exceptionInfo(problem);
    return 1;
}

QString mimeTypeOfPicture(const QString &extension)
{
    return extension == u"jpg"_s ? u"image/jpeg"_s : u"image/"_s + extension;
}

// The pictures a page names beside it go into it as data: addresses (the office links, rather
// than embeds, pictures of a page it imports); one whose content is no picture goes.
void embedPictures(Platform::DOM::Document &document, const QString &pictureFolder)
{
    for (Platform::DOM::Element *image : document.getElementsByTagName(u"img"_s)) {
        const QString source = image->attribute(u"src"_s).trimmed();
        const bool isData = source.startsWith(u"data:"_s, Qt::CaseInsensitive);
        const std::optional<QByteArray> bytes
            = pictureBytes(source, pictureFolder, reportPictureLimit);
        const QString extension = bytes ? pictureExtension(*bytes) : QString();
        if (extension.isEmpty()) {
            // An address elsewhere stays as the page has it; a picture that is none goes.
            if (bytes || isData)
                image->remove();
            continue;
        }
        if (!isData)
            image->setAttribute(u"src"_s,
                                u"data:%1;base64,%2"_s.arg(mimeTypeOfPicture(extension),
                                                           QString::fromLatin1(bytes->toBase64())));
    }
}

bool isActiveAttribute(const Platform::DOM::Element &element,
                       const Platform::DOM::Element::Attribute &attribute)
{
    const QString name = attribute.name.toLower();
    if (name.startsWith(u"on"_s))
        return true;
    if (name == u"style"_s)
        return VKTActiveContent::isActiveStyle(attribute.value);
    static const QStringList addresses { u"href"_s,       u"src"_s,        u"action"_s,
                                         u"formaction"_s, u"xlink:href"_s, u"srcset"_s,
                                         u"background"_s, u"poster"_s,     u"data"_s };
    if (!addresses.contains(name) || !VKTActiveContent::isActiveURL(attribute.value))
        return false;
    // The pictures embedded above.
    return !(element.localName() == u"img"_s && name == u"src"_s
             && attribute.value.startsWith(u"data:image/"_s));
}

// Removes what would run or load something when the page is shown. An element with such an
// attribute is replaced by a copy without it (an attribute name with capitals outside ASCII
// cannot be removed by its name).
void removeActiveContent(Platform::DOM::Document &document)
{
    Platform::DOM::Element *root = document.documentElement();
    static const QStringList removed { u"script"_s, u"iframe"_s, u"frame"_s,  u"frameset"_s,
                                       u"object"_s, u"embed"_s,  u"applet"_s, u"base"_s,
                                       u"link"_s,   u"meta"_s,   u"portal"_s };
    QList<Platform::DOM::Element *> gone;
    QList<Platform::DOM::Element *> copied;
    for (Platform::DOM::Node *node = root; node; node = node->nextInTree(root)) {
        if (!node->isElement())
            continue;
        auto *element = static_cast<Platform::DOM::Element *>(node);
        if (removed.contains(element->localName())
            || (element->localName() == u"style"_s
                && VKTActiveContent::isActiveStyle(element->textContent()))) {
            gone << element;
            continue;
        }
        for (const Platform::DOM::Element::Attribute &attribute : element->attributes()) {
            if (isActiveAttribute(*element, attribute)) {
                copied << element;
                break;
            }
        }
    }
    for (Platform::DOM::Element *element : std::as_const(copied)) {
        Platform::DOM::Element *copy
            = document.createElement(element->localName(), element->elementNamespace());
        for (const Platform::DOM::Element::Attribute &attribute : element->attributes()) {
            if (!isActiveAttribute(*element, attribute))
                copy->setAttribute(attribute.name, attribute.value);
        }
        while (Platform::DOM::Node *child = element->firstChild())
            copy->appendChild(child);
        if (Platform::DOM::Node *parent = element->parentNode()) {
            // Out first: a document holds one element.
            Platform::DOM::Node *next = element->nextSibling();
            element->remove();
            parent->insertBefore(copy, next);
        }
    }
    // Inner ones first is no matter: a removed element takes its subtree along.
    for (Platform::DOM::Element *element : std::as_const(gone)) {
        if (element->parentNode())
            element->remove();
    }
}

// The page as UTF-8 with its charset declared first in its head (the office's HTML import reads
// a page without one in another code page) and no other meta element: the office makes a note
// in the document of each one it cannot read as a property (a text's "created" of "00:00:00"),
// and a property of each name it does not know.
QByteArray serializedPage(Platform::DOM::Document &document)
{
    if (Platform::DOM::Element *root = document.documentElement()) {
        for (Platform::DOM::Element *meta : root->getElementsByTagName(u"meta"_s))
            meta->remove();
    }
    Platform::DOM::Element *head = document.head();
    if (head) {
        Platform::DOM::Element *charset = document.createElement(u"meta"_s);
        charset->setAttribute(u"http-equiv"_s, u"Content-Type"_s);
        charset->setAttribute(u"content"_s, u"text/html; charset=utf-8"_s);
        head->insertBefore(charset, head->firstChild());
    }
    return "<!DOCTYPE html>\n"
        + Platform::DOM::HTMLSerializer::outerHTML(document.documentElement()).toUtf8();
}

std::unique_ptr<Platform::DOM::Document> parsedPage(const QByteArray &page)
{
    std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(page);
    if (!document || !document->documentElement())
        return nullptr;
    return document;
}

bool freshPrivateFolder(const QString &path)
{
    QDir(path).removeRecursively();
    return QDir().mkdir(path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Converts the page at \a page into \a format's document through the office; answers the
// written file, or empty.
QString convertWithOffice(const QString &page, const ReportFormat &format,
                          const QString &requestFolder)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) {
        logReportProblem(u"The office (soffice) is not installed"_s);
        return {};
    }
    const QString profile = QDir(requestFolder).filePath(u"office-profile"_s);
    const QString exportFolder = QDir(requestFolder).filePath(u"office-export"_s);
    if (!freshPrivateFolder(profile) || !freshPrivateFolder(exportFolder)) {
        logReportProblem(u"The office's folders cannot be made in the request folder"_s);
        return {};
    }
    const QString extension = QLatin1StringView(format.extension).toString();
    const QString exported
        = QDir(exportFolder).filePath(QFileInfo(page).completeBaseName() + u'.' + extension);
    const auto fileURL = [](const QString &path) {
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    };
    switch (convertWithWarmOffice(
        fileURL(page), { { fileURL(exported), QLatin1StringView(format.filter).toString() } },
        std::nullopt, u"HTML (StarWriter)"_s)) {
    case WarmOfficeOutcome::Converted:
        if (QFileInfo(exported).isFile() && QFileInfo(exported).size() > 0)
            return exported;
        logReportProblem(u"The warm office did not export the report"_s);
        return {};
    case WarmOfficeOutcome::WrongPassword:
    case WarmOfficeOutcome::Failed:
        logReportProblem(u"The warm office could not export the report"_s);
        return {};
    case WarmOfficeOutcome::Unavailable:
        break;
    }
    ChildOptions options;
    options.ownProcessGroup = true;
    const int status = runChild(
        soffice,
        { u"--headless"_s, u"--invisible"_s, u"--norestore"_s, u"--nologo"_s, u"--nodefault"_s,
          u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
          u"--infilter=HTML (StarWriter)"_s, u"--convert-to"_s,
          extension + u':' + QLatin1StringView(format.filter), u"--outdir"_s, exportFolder, page },
        options);
    const QFileInfo info(exported);
    if (status != 0 || !info.isFile() || info.size() == 0) {
        logReportProblem(u"The office did not export the report (status %1)"_s.arg(status));
        return {};
    }
    return exported;
}

} // namespace

bool isReportRequest(const ConverterRequest &request)
{
    return reportFormat(request.targetKey()) != nullptr;
}

QByteArray cleanedReportPage(const QByteArray &page, const QString &pictureFolder)
{
    const std::unique_ptr<Platform::DOM::Document> document = parsedPage(page);
    if (!document)
        return {};
    embedPictures(*document, pictureFolder);
    removeActiveContent(*document);
    return serializedPage(*document);
}

int runReportWriter(const ConverterRequest &request, ReplyWriter &replies)
{
    const QString key = request.targetKey();
    const ReportFormat *format = reportFormat(key);
    const QString given = request.option(key).value_or(QString());
    // The HTML-to-DOCX target comes as it is, the reports' percent-encoded.
    const QString target = key == u"convertHTMLTo"_s
        ? given
        : QString::fromUtf8(QByteArray::fromPercentEncoding(given.toUtf8()));
    if (!format || target.isEmpty() || !QDir::isAbsolutePath(target) || target.contains(QChar(0)))
        return failReport(replies, u"The report's file is no absolute path."_s);
    replies.max(3);

    const QFileInfo input(request.inputPath);
    QFile file(request.inputPath);
    if (input.isFile() && input.size() > reportPageLimit) {
        replies.exception(12);
        return 1;
    }
    if (!input.isFile() || !file.open(QIODevice::ReadOnly)) {
        replies.exception(2);
        return 1;
    }
    const QByteArray bytes = file.read(reportPageLimit + 1);
    file.close();
    // A page is text: a NUL byte says another kind of file.
    if (bytes.contains('\0')) {
        replies.exception(1);
        return 1;
    }
    const std::unique_ptr<Platform::DOM::Document> document = parsedPage(bytes);
    if (!document) {
        replies.exception(2);
        return 1;
    }
    embedPictures(*document, input.absolutePath());
    const bool isHTMLCopy = !format->extension;
    if (isHTMLCopy)
        removeActiveContent(*document);
    const QByteArray page = serializedPage(*document);
    const QString requestFolder = QFileInfo(request.requestFolder).absoluteFilePath();
    const QString pagePath
        = QDir(requestFolder)
              .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".html"_s);
    QFile pageFile(pagePath);
    if (!pageFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || pageFile.write(page) != page.size() || !pageFile.flush()) {
        replies.exception(4);
        return 1;
    }
    pageFile.close();
    replies.done();

    const QString written
        = isHTMLCopy ? pagePath : convertWithOffice(pagePath, *format, requestFolder);
    if (written.isEmpty()) {
        replies.exception(4);
        return 1;
    }
    replies.done();
    QString problem;
    if (!installFile(written, target, u"report"_s, &problem))
        return failReport(replies, problem);
    replies.done();
    replies.url(target);
    replies.returnValue(0);
    return 0;
}

} // namespace VKTConverterProgram
