// What the conversion run (conversion_path.py) asks of the program's own code besides the
// program:
//   ConversionPathHelper validate <file>…
//     validates each file as the stored text of a document, memo or comment (VKTQHTML2Validator);
//     prints "valid <file>" or "invalid <file>" with each message, exits 0 when all are valid.
//   ConversionPathHelper clipboard <file> <seconds>
//     puts the HTML of <file> (and its text) on the display's clipboard and answers for it until
//     another program takes the clipboard or <seconds> have passed; prints "ready" once it owns it.

#include "Conversion/VKTQHTML2Validator.h"
#include "Platform/Foundation/Error.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int validate(int argc, char **argv)
{
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const QString file = QString::fromLocal8Bit(argv[i]);
        VKTQHTML2Validator validator;
        Platform::Error error;
        const bool valid = validator.validateHTMLDocumentAtURL(QUrl::fromLocalFile(file), &error);
        std::printf("%s %s\n", valid ? "valid" : "invalid", argv[i]);
        if (!valid) {
            status = 1;
            if (!error.isNull())
                std::printf("  %s\n", qPrintable(error.localizedDescription()));
            for (const QString &message : validator.validationErrorMessages())
                std::printf("  %s\n", qPrintable(message));
        }
    }
    std::fflush(stdout);
    return status;
}

int serveClipboard(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const QString html = QString::fromUtf8(file.readAll());
    auto *data = new QMimeData;
    data->setHtml(html);
    data->setText(QTextDocumentFragment::fromHtml(html).toPlainText());
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    // Taken by another program: its owner answers from now on.
    QObject::connect(clipboard, &QClipboard::dataChanged, qApp, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(QString::fromLocal8Bit(argv[3]).toInt() * 1000, qApp,
                       &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "validate") == 0) {
        QCoreApplication application(argc, argv);
        return validate(argc, argv);
    }
    if (argc > 1 && qstrcmp(argv[1], "clipboard") == 0) {
        QGuiApplication application(argc, argv);
        return serveClipboard(argc, argv);
    }
    std::fprintf(stderr, "usage: %s validate <file>… | clipboard <file> <seconds>\n", argv[0]);
    return 2;
}
