#include "OfficeImport.h"

#include "ConverterArguments.h"
#include "OfficeDocument.h"
#include "ProgramSupport.h"
#include "ReplyWriter.h"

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
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <cstdio>
#include <variant>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// The largest picture taken from the office's export.
constexpr qint64 pictureLimit = 256 * 1024 * 1024;
// The exit code of the UNO helper for a password the document does not open with.
constexpr int wrongPasswordExit = 3;

// Loads a protected document with the password from standard input and stores it with a
// filter: the password never stands on a command line.
const char unoHelperScript[] = R"PY(
import subprocess, sys, time, uuid
import uno
from com.sun.star.beans import PropertyValue

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def main():
    soffice, profile, source, target, filter_name = sys.argv[1:6]
    password = sys.stdin.readline().rstrip('\r\n')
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
        try:
            document.storeToURL(target, (prop('FilterName', filter_name),))
        except Exception:
            code = 2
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

// The extension of a picture by its content, or empty when it is no image a text shows.
QString pictureExtension(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return u"png"_s;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return u"jpg"_s;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return u"gif"_s;
    if (bytes.startsWith("BM") && bytes.size() > 14)
        return u"bmp"_s;
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return u"webp"_s;
    return {};
}

// The bytes of the picture an image element of the export names: a file the office wrote
// beside the page (a plain name in \a exportFolder) or a data: address. Anything else (a link
// to another place) has none.
std::optional<QByteArray> pictureBytes(const QString &source, const QString &exportFolder)
{
    if (source.startsWith(u"data:"_s, Qt::CaseInsensitive)) {
        const qsizetype comma = source.indexOf(u',');
        if (comma < 0 || !source.left(comma).endsWith(u";base64"_s, Qt::CaseInsensitive))
            return std::nullopt;
        return QByteArray::fromBase64(source.mid(comma + 1).toLatin1());
    }
    const QString name = QUrl::fromPercentEncoding(source.toUtf8());
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u':')
        || name.startsWith(u'.'))
        return std::nullopt;
    const QString path = QDir(exportFolder).filePath(name);
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > pictureLimit
        || !liesInside(path, exportFolder))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

struct OfficeRun
{
    QString requestFolder;
    QString input;
    QString profile;
    QString exportFolder;
    bool presentation = false;
    std::optional<QString> password;
};

// Runs the office over the document; answers the exported file, or an exception number.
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
    const QString exported
        = QDir(run.exportFolder)
              .filePath(QFileInfo(run.input).completeBaseName() + u'.' + extension);
    ChildOptions options;
    options.ownProcessGroup = true;
    int status = 0;
    if (!run.password) {
        status = runChild(soffice,
                          { u"--headless"_s, u"--invisible"_s, u"--norestore"_s, u"--nologo"_s,
                            u"--nodefault"_s, u"-env:UserInstallation="_s + profileURL,
                            u"--convert-to"_s, extension + u':' + filter, u"--outdir"_s,
                            run.exportFolder, run.input },
                          options);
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
        status = runChild(python,
                          { script, soffice, profileURL,
                            QUrl::fromLocalFile(run.input).toString(QUrl::FullyEncoded),
                            QUrl::fromLocalFile(exported).toString(QUrl::FullyEncoded), filter },
                          options);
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
            = pictureBytes(image->attribute(u"src"_s).trimmed(), exportFolder);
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

int runOfficeImport(const ConverterRequest &request, ReplyWriter &replies)
{
    std::optional<QString> password;
    if (request.option(u"password"_s) == u"-"_s)
        password = readPassword();
    replies.max(3);
    const OfficeDocumentKind kind = classifyOfficeDocument(request.inputPath);
    switch (kind.kind) {
    case OfficeDocumentKind::Unreadable:
        replies.exception(2);
        return 0;
    case OfficeDocumentKind::Unknown:
        replies.exception(1);
        return 0;
    case OfficeDocumentKind::OldWord:
        replies.exception(0);
        return 0;
    case OfficeDocumentKind::Protected:
        if (!password) {
            replies.exception(8);
            return 0;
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
        return 0;
    }
    const std::variant<QString, int> exported = runOffice(run);
    run.password.reset();
    if (const int *number = std::get_if<int>(&exported)) {
        replies.exception(*number);
        return 0;
    }
    const QString exportedFile = std::get<QString>(exported);
    replies.done();

    if (run.presentation) {
        replies.url(exportedFile);
        replies.done();
        replies.returnValue(0);
        return 0;
    }

    QFile file(exportedFile);
    if (!file.open(QIODevice::ReadOnly)) {
        replies.exception(2);
        return 0;
    }
    const std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(file.readAll());
    if (!document || !document->documentElement()) {
        replies.exception(2);
        return 0;
    }
    condenseLayoutWhitespace(*document);
    const Pictures pictures = takePictures(*document, run.exportFolder, run.requestFolder);
    const QString page = u"<!DOCTYPE html>\n"_s
        + Platform::DOM::HTMLSerializer::outerHTML(document->documentElement());

    VKTQHTML2Converter converter;
    bool valid = false;
    Platform::Error error;
    const QString qhtml2 = converter.QHTML2StringFromQHTML1String(page, &valid, nullptr, 0, &error);
    if (qhtml2.isEmpty() || !valid) {
        logLine(u"The document's text is no valid QHTML2: "_s + error.localizedDescription());
        replies.exception(4);
        return 0;
    }
    const QString output = QDir(run.requestFolder).filePath(newName(u"html"_s));
    QFile result(output);
    if (!result.open(QIODevice::WriteOnly | QIODevice::NewOnly) || result.write(qhtml2.toUtf8()) < 0
        || !result.flush()) {
        replies.exception(4);
        return 0;
    }
    result.close();
    VKTQHTML2Validator validator;
    if (!validator.validateHTMLDocumentAtURL(QUrl::fromLocalFile(output))) {
        logLine(u"The document's QHTML2 file does not validate"_s);
        replies.exception(4);
        return 0;
    }
    replies.url(output);
    for (const QString &picture : pictures.files)
        replies.image(picture);
    if (pictures.failed > 0)
        replies.exception(pictures.failed == pictures.found ? 6 : 5);
    replies.done();
    replies.returnValue(0);
    return 0;
}

} // namespace VKTConverterProgram
