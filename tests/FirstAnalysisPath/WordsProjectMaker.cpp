// Makes the project the word frequencies run opens (word_frequencies_path.py), through the
// headless library and project controllers and the same actions the program performs: the
// project "Word study" with two text documents and one coded passage.
//
//   WordsProjectMaker
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//   WordsProjectMaker clipboard
//     prints the text of the display's clipboard (what the program copied) and exits 0.
//
// With case ignored the words of both texts count: "the" 3 (only the first text's "The the
// THE"), "a" 4, "interview" 3, "and" 2, "or" 2, the numbers "2019", "45" and "3" once each, the
// halves of the hyphenated "well-known" and "follow-up" (words break at a hyphen) and the
// accented "café" and "naïve" once each. The code "Places" codes "well-known café" in the
// second text.

#include "ProjectMaker.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Word study"_s;

// Each text one paragraph (one line of its page: element 2).
const QString firstText
    = u"The the THE interview began in 2019 and lasted 45 minutes, or a little more; "
      u"we planned a follow-up.\n"_s;
const QString secondText
    = u"A well-known caf\u00e9 and a na\u00efve interview: interview 3 or none.\n"_s;
const QString codedPassage = u"well-known caf\u00e9"_s;
const QString codeName = u"Places"_s;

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
    return ProjectMaker::make(projectName, [](const auto &controller, VKTProject *project) {
        VKTLayer *secondLayer = nullptr;
        for (const auto &[name, text] : { std::pair { u"Interview 1"_s, firstText },
                                          std::pair { u"Interview 2"_s, secondText } }) {
            secondLayer = ProjectMaker::textDocument(controller, project, name, text);
            if (!secondLayer)
                return 1;
        }
        const quint32 offset = quint32(secondText.indexOf(codedPassage));
        if (!ProjectMaker::codePassage(controller, secondLayer, 2, offset, offset,
                                       quint32(codedPassage.size()), { codeName }))
            return 1;
        return 0;
    });
}
