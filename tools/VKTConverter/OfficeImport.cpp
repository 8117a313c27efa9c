#include "OfficeImport.h"

#include "ConverterArguments.h"
#include "OfficeDocument.h"
#include "ProgramSupport.h"
#include "ReplyWriter.h"
#include "WarmOffice.h"

#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <variant>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// The largest picture taken from the office's export.
constexpr qint64 pictureLimit = 256 * 1024 * 1024;
// The exit code of the UNO helper for a password the document does not open with.
constexpr int wrongPasswordExit = 3;

// Loads a protected document with the password from standard input and stores it with each
// filter given: the password never stands on a command line.
const char unoHelperScript[] = R"PY(
import os, subprocess, sys, time, uuid
import uno
from com.sun.star.beans import PropertyValue

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def main():
    soffice, profile, source = sys.argv[1:4]
    # Pairs of a target and its filter, a filter's options after its first colon.
    targets = list(zip(sys.argv[4::2], sys.argv[5::2]))
    password = sys.stdin.readline().rstrip('\r\n')
    # The office's pipe (named for all to see in the shared temporary folder) is this user's
    # alone: whoever connects to it reads the document and its password.
    os.umask(0o077)
    pipe = 'vkt' + uuid.uuid4().hex
    office = subprocess.Popen([soffice, '--headless', '--invisible', '--norestore', '--nologo',
                               '--nodefault', '-env:UserInstallation=' + profile,
                               '--accept=pipe,name=%s;urp;' % pipe],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        'com.sun.star.bridge.UnoUrlResolver', local)
    context = None
    for _ in range(1200):
        if office.poll() is not None:
            return 2
        try:
            context = resolver.resolve(
                'uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            break
        except Exception:
            time.sleep(0.05)
    if context is None:
        office.kill()
        return 2
    desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop',
                                                               context)
    code = 0
    try:
        document = desktop.loadComponentFromURL(
            source, '_blank', 0,
            (prop('Hidden', True), prop('ReadOnly', True), prop('Password', password)))
    except Exception:
        document = None
    password = None
    if document is None:
        code = 3
    else:
        for target, filter_text in targets:
            filter_name, _, options = filter_text.partition(':')
            properties = (prop('FilterName', filter_name),)
            if options:
                properties += (prop('FilterOptions', options),)
            try:
                document.storeToURL(target, properties)
            except Exception:
                code = 2
                break
        try:
            document.close(True)
        except Exception:
            pass
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        office.wait(timeout=30)
    except Exception:
        office.kill()
    return code

sys.exit(main())
)PY";

void logLine(const QString &text)
{
    const QByteArray line = "VKTConverter: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// The password line on standard input ("password=-").
QString readPassword()
{
    QByteArray line;
    int character;
    while ((character = std::fgetc(stdin)) != EOF && character != '\n')
        line.append(char(character));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool makePrivateFolder(const QString &path)
{
    return QDir().mkdir(path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString newName(const QString &extension)
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' + extension;
}

struct OfficeRun
{
    QString requestFolder;
    QString input;
    QString profile;
    QString exportFolder;
    bool presentation = false;
    std::optional<QString> password;
    // Opened with a password (kept after the password is gone).
    bool isProtected = false;
};

// The office's plain text filter, in UTF-8.
constexpr QStringView plainTextFilter = u"Text (encoded):UTF8";

QString exportPath(const OfficeRun &run, const QString &extension)
{
    return QDir(run.exportFolder)
        .filePath(QFileInfo(run.input).completeBaseName() + u'.' + extension);
}

// Runs the office's own conversion of the document into the export folder, \a format being
// "extension:filter[:options]"; answers the office's exit status.
int convertWithOffice(const QString &soffice, const OfficeRun &run, const QString &format)
{
    const QString profileURL = QUrl::fromLocalFile(run.profile).toString(QUrl::FullyEncoded);
    ChildOptions options;
    options.ownProcessGroup = true;
    return runChild(soffice,
                    { u"--headless"_s, u"--invisible"_s, u"--norestore"_s, u"--nologo"_s,
                      u"--nodefault"_s, u"-env:UserInstallation="_s + profileURL, u"--convert-to"_s,
                      format, u"--outdir"_s, run.exportFolder, run.input },
                    options);
}

// Runs the office over the document; answers the exported file, or an exception number. A
// protected text document is exported as plain text as well (exportPath(run, "txt")), in the
// same session, since the password is not kept for a second one.
std::variant<QString, int> runOffice(const OfficeRun &run)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) {
        logLine(u"The office (soffice) is not installed"_s);
        return 4;
    }
    const QString filter = run.presentation ? u"impress_pdf_Export"_s : u"HTML (StarWriter)"_s;
    const QString extension = run.presentation ? u"pdf"_s : u"html"_s;
    const QString profileURL = QUrl::fromLocalFile(run.profile).toString(QUrl::FullyEncoded);
    const QString exported = exportPath(run, extension);
    const auto fileURL = [](const QString &path) {
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    };
    // The warm office loads the document once for every file wanted of it.
    QList<WarmOfficeTarget> targets { { fileURL(exported), filter } };
    if (!run.presentation)
        targets.append({ fileURL(exportPath(run, u"txt"_s)), plainTextFilter.toString() });
    switch (convertWithWarmOffice(fileURL(run.input), targets, run.password)) {
    case WarmOfficeOutcome::Converted:
        if (QFileInfo(exported).isFile() && QFileInfo(exported).size() > 0)
            return exported;
        logLine(u"The warm office did not export the document"_s);
        return 2;
    case WarmOfficeOutcome::WrongPassword:
        return 8;
    case WarmOfficeOutcome::Failed:
        logLine(u"The warm office could not convert the document"_s);
        return 2;
    case WarmOfficeOutcome::Unavailable:
        break;
    }
    ChildOptions options;
    options.ownProcessGroup = true;
    int status = 0;
    if (!run.password) {
        status = convertWithOffice(soffice, run, extension + u':' + filter);
    } else {
        // The system's Python, for which the office's UNO bridge is installed (python3-uno),
        // before one that PATH may name first.
        QString python = QStandardPaths::findExecutable(u"python3"_s, { u"/usr/bin"_s });
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(u"python3"_s);
        const QString script = QDir(run.requestFolder).filePath(u"office-password.py"_s);
        QFile file(script);
        if (python.isEmpty() || !file.open(QIODevice::WriteOnly)
            || file.write(unoHelperScript) < 0) {
            logLine(u"The office's UNO helper cannot run"_s);
            return 4;
        }
        file.close();
        options.standardInput = run.password->toUtf8() + '\n';
        QStringList arguments { script,
                                soffice,
                                profileURL,
                                QUrl::fromLocalFile(run.input).toString(QUrl::FullyEncoded),
                                QUrl::fromLocalFile(exported).toString(QUrl::FullyEncoded),
                                filter };
        if (!run.presentation)
            arguments << QUrl::fromLocalFile(exportPath(run, u"txt"_s)).toString(QUrl::FullyEncoded)
                      << plainTextFilter.toString();
        status = runChild(python, arguments, options);
        options.standardInput.reset();
        if (status == wrongPasswordExit)
            return 8;
    }
    const QFileInfo info(exported);
    if (status != 0 || !info.isFile() || info.size() == 0) {
        logLine(u"The office did not export the document (status %1)"_s.arg(status));
        return 2;
    }
    return exported;
}

// The lines of the office's plain text of the document, each paragraph one line, beginning
// with the label its list or outline shows ("1.", "a)", none where it shows none); exported
// now unless the office's run made it already. None where the office cannot make it.
std::optional<QStringList> plainTextLines(const OfficeRun &run)
{
    const QString path = exportPath(run, u"txt"_s);
    if (!QFileInfo(path).isFile() && !run.isProtected) {
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        const int status
            = soffice.isEmpty() ? -1 : convertWithOffice(soffice, run, u"txt:"_s + plainTextFilter);
        if (status != 0)
            logLine(
                u"The office did not export the document's plain text (status %1)"_s.arg(status));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.split(QRegularExpression(u"\r\n|\n|\r"_s));
}

bool hasLocalName(const Platform::DOM::Node *node, std::initializer_list<QStringView> names)
{
    if (!node || !node->isElement())
        return false;
    const QString &name = static_cast<const Platform::DOM::Element *>(node)->localName();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isHeading(const Platform::DOM::Node *node)
{
    return hasLocalName(node, { u"h1", u"h2", u"h3", u"h4", u"h5", u"h6" });
}

bool isList(const Platform::DOM::Node *node)
{
    return hasLocalName(node, { u"ol", u"ul" });
}

// The headings the office exports as items of a list.
QList<Platform::DOM::Element *> listedHeadings(Platform::DOM::Document &document)
{
    QList<Platform::DOM::Element *> headings;
    Platform::DOM::Element *body = document.body();
    for (Platform::DOM::Node *node = body; node; node = node->nextInTree(body)) {
        if (isHeading(node) && hasLocalName(node->parentNode(), { u"li" }))
            headings << node->asElement();
    }
    return headings;
}

// Of the \a headings, in document order, those whose lines in the office's plain text begin
// with no label: each is found on the first line after the last one found that ends with its
// text behind at most a label's length.
QSet<const Platform::DOM::Element *>
unnumberedHeadings(const QList<Platform::DOM::Element *> &headings, const QStringList &lines)
{
    constexpr qsizetype longestLabel = 32;
    QSet<const Platform::DOM::Element *> unnumbered;
    qsizetype next = 0;
    for (const Platform::DOM::Element *heading : headings) {
        const QString text = heading->textContent().simplified();
        if (text.isEmpty())
            continue;
        for (qsizetype at = next; at < lines.size(); ++at) {
            const QString line = lines.at(at).simplified();
            if (!line.endsWith(text) || line.size() - text.size() > longestLabel)
                continue;
            if (line.size() == text.size())
                unnumbered.insert(heading);
            next = at + 1;
            break;
        }
    }
    return unnumbered;
}

// Whether \a container (a list, or an item of one) holds only items of one unnumbered heading
// each, or lists of such items; its headings are appended to \a headings.
bool holdsOnlyUnnumberedHeadings(const Platform::DOM::Node *container,
                                 const QSet<const Platform::DOM::Element *> &unnumbered,
                                 QList<Platform::DOM::Element *> &headings)
{
    const bool item = hasLocalName(container, { u"li" });
    int held = 0;
    for (Platform::DOM::Node *child : container->childNodes()) {
        if (child->isText() && child->asText()->data().trimmed().isEmpty())
            continue;
        if (isList(child) || (!item && hasLocalName(child, { u"li" }))) {
            if (!holdsOnlyUnnumberedHeadings(child, unnumbered, headings))
                return false;
            continue;
        }
        if (!item || !isHeading(child) || !unnumbered.contains(child->asElement()) || ++held > 1)
            return false;
        headings << child->asElement();
    }
    return true;
}

// A word processor's document often ties its heading styles to an outline list whose levels
// show no number (every DOCX and RTF the office writes does); the office's HTML still wraps
// those headings in <ol><li>, which would show numbers the document does not. A list that
// holds nothing but such headings gives way to them; a heading that shows a number keeps its
// list.
void unlistUnnumberedHeadings(Platform::DOM::Document &document, const OfficeRun &run)
{
    const QList<Platform::DOM::Element *> headings = listedHeadings(document);
    if (headings.isEmpty())
        return;
    const std::optional<QStringList> lines = plainTextLines(run);
    if (!lines)
        return;
    const QSet<const Platform::DOM::Element *> unnumbered = unnumberedHeadings(headings, *lines);
    if (unnumbered.isEmpty())
        return;
    QList<Platform::DOM::Node *> outermost;
    for (Platform::DOM::Element *heading : headings) {
        Platform::DOM::Node *list = nullptr;
        for (Platform::DOM::Node *up = heading->parentNode();
             up && (isList(up) || hasLocalName(up, { u"li" })); up = up->parentNode()) {
            if (isList(up))
                list = up;
        }
        if (list && !outermost.contains(list))
            outermost << list;
    }
    for (Platform::DOM::Node *list : std::as_const(outermost)) {
        QList<Platform::DOM::Element *> held;
        if (!list->parentNode() || !holdsOnlyUnnumberedHeadings(list, unnumbered, held))
            continue;
        for (Platform::DOM::Element *heading : std::as_const(held))
            list->parentNode()->insertBefore(heading, list);
        list->remove();
    }
}

struct Pictures
{
    int found = 0;
    int failed = 0;
    QStringList files;
};

// Writes the export's pictures under names of this program's into the request folder and points
// the image elements at them; an element without a picture goes.
Pictures takePictures(Platform::DOM::Document &document, const QString &exportFolder,
                      const QString &requestFolder)
{
    Pictures pictures;
    for (Platform::DOM::Element *image : document.getElementsByTagName(u"img"_s)) {
        ++pictures.found;
        const std::optional<QByteArray> bytes
            = pictureBytes(image->attribute(u"src"_s).trimmed(), exportFolder, pictureLimit);
        const QString extension = bytes ? pictureExtension(*bytes) : QString();
        if (extension.isEmpty()) {
            ++pictures.failed;
            image->remove();
            continue;
        }
        const QString name = newName(extension);
        QFile file(QDir(requestFolder).filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(*bytes) < 0) {
            ++pictures.failed;
            image->remove();
            continue;
        }
        image->setAttribute(u"src"_s, name);
        pictures.files << file.fileName();
    }
    return pictures;
}

bool isBlockElement(const Platform::DOM::Node *node)
{
    static const QStringList blocks {
        u"address"_s, u"article"_s, u"aside"_s,  u"blockquote"_s, u"body"_s, u"br"_s,
        u"caption"_s, u"center"_s,  u"col"_s,    u"colgroup"_s,   u"dd"_s,   u"div"_s,
        u"dl"_s,      u"dt"_s,      u"figure"_s, u"footer"_s,     u"form"_s, u"h1"_s,
        u"h2"_s,      u"h3"_s,      u"h4"_s,     u"h5"_s,         u"h6"_s,   u"header"_s,
        u"hr"_s,      u"li"_s,      u"main"_s,   u"nav"_s,        u"ol"_s,   u"p"_s,
        u"pre"_s,     u"section"_s, u"table"_s,  u"tbody"_s,      u"td"_s,   u"tfoot"_s,
        u"th"_s,      u"thead"_s,   u"tr"_s,     u"ul"_s,
    };
    return node && node->isElement()
        && blocks.contains(static_cast<const Platform::DOM::Element *>(node)->localName());
}

bool isInsidePreformatted(const Platform::DOM::Node *node)
{
    for (const Platform::DOM::Node *up = node->parentNode(); up; up = up->parentNode()) {
        if (up->isElement()) {
            const QString &name = static_cast<const Platform::DOM::Element *>(up)->localName();
            if (name == "pre"_L1 || name == "textarea"_L1)
                return true;
        }
    }
    return false;
}

// The office writes its page laid out over lines, which a browser shows as single spaces: the
// layout white space goes as it would be shown (runs of it one space, none at a block's edges),
// so that the stored text, which keeps its white space, reads as the document did.
void condenseLayoutWhitespace(Platform::DOM::Document &document)
{
    Platform::DOM::Element *body = document.body();
    if (!body)
        return;
    static const QRegularExpression run(u"[ \t\n\r\f]+"_s);
    QList<Platform::DOM::Text *> texts;
    for (Platform::DOM::Node *node = body; node; node = node->nextInTree(body)) {
        if (node->isText() && !isInsidePreformatted(node))
            texts << node->asText();
    }
    for (Platform::DOM::Text *text : std::as_const(texts)) {
        QString data = text->data();
        data.replace(run, u" "_s);
        const Platform::DOM::Node *previous = text->previousSibling();
        const Platform::DOM::Node *next = text->nextSibling();
        if (data.startsWith(u' ')
            && (previous ? isBlockElement(previous) : isBlockElement(text->parentNode())))
            data.remove(0, 1);
        if (data.endsWith(u' ')
            && (next ? isBlockElement(next) : isBlockElement(text->parentNode())))
            data.chop(1);
        if (data.isEmpty())
            text->remove();
        else if (data != text->data())
            text->setData(data);
    }
}

} // namespace

std::optional<OfficeImportResult> importOfficeDocument(const ConverterRequest &request,
                                                       ReplyWriter &replies)
{
    std::optional<QString> password;
    if (request.option(u"password"_s) == u"-"_s)
        password = readPassword();
    replies.max(3);
    const OfficeDocumentKind kind = classifyOfficeDocument(request.inputPath);
    switch (kind.kind) {
    case OfficeDocumentKind::Unreadable:
        replies.exception(2);
        return std::nullopt;
    case OfficeDocumentKind::Unknown:
        replies.exception(1);
        return std::nullopt;
    case OfficeDocumentKind::OldWord:
        replies.exception(0);
        return std::nullopt;
    case OfficeDocumentKind::Protected:
        if (!password) {
            replies.exception(8);
            return std::nullopt;
        }
        break;
    case OfficeDocumentKind::Text:
    case OfficeDocumentKind::Presentation:
        // A password for a document without one is of no use.
        password.reset();
        break;
    }
    replies.done();

    OfficeRun run;
    run.requestFolder = QFileInfo(request.requestFolder).absoluteFilePath();
    run.input = QFileInfo(request.inputPath).absoluteFilePath();
    run.presentation = kind.kind == OfficeDocumentKind::Presentation || kind.presentation;
    run.password = password;
    run.isProtected = password.has_value();
    password.reset();
    run.profile = QDir(run.requestFolder).filePath(u"office-profile"_s);
    run.exportFolder = QDir(run.requestFolder).filePath(u"office-export"_s);
    // A request run again (a password entered after a wrong one) finds the office's folders of
    // its earlier run: each run starts with fresh ones.
    QDir(run.profile).removeRecursively();
    QDir(run.exportFolder).removeRecursively();
    if (!makePrivateFolder(run.profile) || !makePrivateFolder(run.exportFolder)) {
        logLine(u"The office's folders cannot be made in the request folder"_s);
        replies.exception(4);
        return std::nullopt;
    }
    const std::variant<QString, int> exported = runOffice(run);
    run.password.reset();
    if (const int *number = std::get_if<int>(&exported)) {
        replies.exception(*number);
        return std::nullopt;
    }
    const QString exportedFile = std::get<QString>(exported);
    replies.done();

    OfficeImportResult result;
    if (run.presentation) {
        result.output = exportedFile;
        result.presentation = true;
        return result;
    }

    QFile file(exportedFile);
    if (!file.open(QIODevice::ReadOnly)) {
        replies.exception(2);
        return std::nullopt;
    }
    const std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(file.readAll());
    if (!document || !document->documentElement()) {
        replies.exception(2);
        return std::nullopt;
    }
    unlistUnnumberedHeadings(*document, run);
    condenseLayoutWhitespace(*document);
    const Pictures pictures = takePictures(*document, run.exportFolder, run.requestFolder);
    const QString page = u"<!DOCTYPE html>\n"_s
        + Platform::DOM::HTMLSerializer::outerHTML(document->documentElement());
    const std::optional<QString> output = writeQHTML2File(page, run.requestFolder);
    if (!output) {
        replies.exception(4);
        return std::nullopt;
    }
    result.output = *output;
    result.pictures = pictures.files;
    if (pictures.failed > 0)
        result.pictureException = pictures.failed == pictures.found ? 6 : 5;
    return result;
}

std::optional<QString> writeQHTML2File(const QString &page, const QString &requestFolder)
{
    VKTQHTML2Converter converter;
    bool valid = false;
    Platform::Error error;
    const QString qhtml2 = converter.QHTML2StringFromQHTML1String(page, &valid, nullptr, 0, &error);
    if (qhtml2.isEmpty() || !valid) {
        logLine(u"The document's text is no valid QHTML2: "_s + error.localizedDescription());
        return std::nullopt;
    }
    const QString output = QDir(requestFolder).filePath(newName(u"html"_s));
    QFile result(output);
    if (!result.open(QIODevice::WriteOnly | QIODevice::NewOnly) || result.write(qhtml2.toUtf8()) < 0
        || !result.flush()) {
        return std::nullopt;
    }
    result.close();
    VKTQHTML2Validator validator;
    if (!validator.validateHTMLDocumentAtURL(QUrl::fromLocalFile(output))) {
        logLine(u"The document's QHTML2 file does not validate"_s);
        QFile::remove(output);
        return std::nullopt;
    }
    return output;
}

int runOfficeImport(const ConverterRequest &request, ReplyWriter &replies)
{
    const std::optional<OfficeImportResult> result = importOfficeDocument(request, replies);
    if (!result)
        return 0;
    replies.url(result->output);
    for (const QString &picture : result->pictures)
        replies.image(picture);
    if (result->pictureException)
        replies.exception(result->pictureException);
    replies.done();
    replies.returnValue(0);
    return 0;
}

} // namespace VKTConverterProgram
