// Makes the project the query tool's run opens (query_path.py), through the headless library and
// project controllers and the same actions the program performs: the project "Query study" with
// one text of eight passages, each a coded quotation: the first five coded "Coping", the last
// five "Family", so passages four and five carry both.
//
//   QueryProjectMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//   QueryProjectMaker clipboard
//     prints the text of the display's clipboard (what the program copied) and exits 0.

#include "ProjectMaker.h"

#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "Positions/VKTTextLocator.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Query study"_s;
// One paragraph (element 2 of its page) of eight passages of eight letters each.
const QString passages[] = { u"passage1"_s, u"passage2"_s, u"passage3"_s, u"passage4"_s,
                             u"passage5"_s, u"passage6"_s, u"passage7"_s, u"passage8"_s };

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "clipboard") == 0) {
        // The owner of the selection answers through the event loop: asked until it does.
        QElapsedTimer waited;
        waited.start();
        QString text;
        while (text.isEmpty() && waited.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            text = QGuiApplication::clipboard()->text();
        }
        std::printf("%s\n", text.toUtf8().constData());
        // Out before the leak checker of a sanitizer build ends the process without flushing.
        std::fflush(stdout);
        return 0;
    }
    QStringList words;
    for (const QString &passage : passages)
        words.append(passage);
    const QString text = words.join(u' ') + u"\n"_s;
    return ProjectMaker::make(projectName, [text](const auto &controller, VKTProject *project) {
        const auto document
            = std::make_shared<VKTCreateTextDocumentAction>(project, u"Interview"_s, text);
        if (const auto result = VKTActions::performAction(controller, document); !result
            || !result->isSuccess() || !document->document()
            || document->document()->layers().isEmpty())
            return ProjectMaker::failed("creating the document", result);
        VKTLayer *layer = document->document()->layers().first();
        const auto locatorsOf = [](int from, int to) {
            QList<VKTLocatorPtr> locators;
            for (int i = from; i <= to; ++i) {
                const quint32 offset = quint32(i * 9);
                locators.append(std::make_shared<VKTTextLocator>(
                    VKTHTMLRangeMakeWithTextOffsetsInElement(2, offset, offset + 8),
                    VKTNaturalRangeMake(offset, 8)));
            }
            return locators;
        };
        const struct
        {
            int from;
            int to;
            QStringList codes;
        } codings[] = { { 0, 2, { u"Coping"_s } },
                        { 3, 4, { u"Coping"_s, u"Family"_s } },
                        { 5, 7, { u"Family"_s } } };
        for (const auto &coding : codings) {
            const auto action
                = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                    layer, locatorsOf(coding.from, coding.to), coding.codes);
            if (const auto result = VKTActions::performAction(controller, action);
                !result || !result->isSuccess())
                return ProjectMaker::failed("coding the passages", result);
        }
        return 0;
    });
}
