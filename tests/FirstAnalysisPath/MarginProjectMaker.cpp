// Makes the project the margin's run opens (margin_path.py), through the headless library and
// project controllers and the same actions the program performs: the project "Margin study" with
// one text document, "Interview 1", and three coded quotations — the first two overlapping, the
// second with three codes, the third alone further down — each code in its own colour.
//
//   MarginProjectMaker [long]
//     uses the library of the user it runs as (its home and XDG folders, as the program does);
//     prints "made <project>" and exits 0, or names the step that failed and exits 1.
//     With "long" the document is a long interview of many lines, and its passages lie far
//     apart: "Student engagement" on line 60, an uncoded passage on line 64, two consecutive
//     lines coded apart on lines 70 and 71, "Work" near the end.

#include "ProjectMaker.h"

#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Positions/VKTTextLocator.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString projectName = u"Margin study"_s;

// Two paragraphs; the passages below are UTF-16 ranges of this text.
const QString interview
    = u"Q1: How did you cope in the first week? A1: We met every morning at the cafe; my family "
      u"helped, and talking about it was the hardest part of the day.\n"
      u"Q2: What changed in the second month? A2: The mornings got calmer, and I could go back to "
      u"work for a few hours without calling home.\n"_s;

// A passage in one line of the document's page (the element of its line: the page holds each
// line in a span, the first with the element 2, each break between two lines one more) and in
// the whole text (each line ends with one separator), as the text editor's selection gives both.
struct Passage
{
    quint32 element;
    quint32 offset;
    quint64 location;
    quint32 length;
    QStringList codes;
    // The codes' colours, one for each.
    QStringList colours;
};

// The first two overlap ("A1: … at the cafe" and "at the cafe; … about it"), the second has
// three codes; the third is the second answer.
const QList<Passage> passages {
    { 2, 40, 40, 36, { u"Coping"_s }, { u"#D02020"_s } },
    { 2,
      65,
      65,
      51,
      { u"Family"_s, u"Routine"_s, u"Support"_s },
      { u"#20A020"_s, u"#2060E0"_s, u"#E08000"_s } },
    { 4, 38, 188, 94, { u"Work"_s }, { u"#9020C0"_s } },
};

// One line per paragraph, each a little different, long enough to read but never wrapped in the
// editor's first width.
QString longInterview(int lines)
{
    QString text;
    for (int line = 0; line < lines; ++line)
        text += u"Line %1: the students talked.\n"_s.arg(
            QString::number(line + 1).rightJustified(3, u'0'));
    return text;
}

// A passage of the whole line \a line (from 0) of longInterview().
Passage longPassage(int line, const QStringList &codes, const QStringList &colours)
{
    const quint32 length = quint32(longInterview(1).size() - 1);
    return { quint32(2 + 2 * line), 0, quint64(line) * (length + 1), length, codes, colours };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const bool isLong = argc > 1 && qstrcmp(argv[1], "long") == 0;
    const QString text = isLong ? longInterview(160) : interview;
    const QList<Passage> coded = isLong
        ? QList<Passage> { longPassage(60, { u"Student engagement"_s }, { u"#20A020"_s }),
                           longPassage(64, {}, {}),
                           longPassage(70, { u"Coping"_s }, { u"#D02020"_s }),
                           longPassage(71, { u"Routine"_s }, { u"#2060E0"_s }),
                           longPassage(150, { u"Work"_s }, { u"#9020C0"_s }) }
        : passages;
    return ProjectMaker::make(projectName, [&](const auto &controller, VKTProject *project) {
        const auto document
            = std::make_shared<VKTCreateTextDocumentAction>(project, u"Interview 1"_s, text);
        if (const auto result = VKTActions::performAction(controller, document); !result
            || !result->isSuccess() || !document->document()
            || document->document()->layers().isEmpty())
            return ProjectMaker::failed("creating the document", result);
        const auto context = controller->managedObjectContext();
        VKTLayer *layer = document->document()->layers().first();
        for (const Passage &passage : coded) {
            const QList<VKTLocatorPtr> locators { std::make_shared<VKTTextLocator>(
                VKTHTMLRangeMakeWithTextOffsetsInElement(passage.element, passage.offset,
                                                         passage.offset + passage.length),
                VKTNaturalRangeMake(passage.location, passage.length)) };
            // A passage without codes is a quotation alone.
            if (passage.codes.isEmpty()) {
                const auto quotation = std::make_shared<VKTCreateQuotationsAction>(layer, locators);
                if (const auto result = VKTActions::performAction(controller, quotation);
                    !result || !result->isSuccess())
                    return ProjectMaker::failed("making a quotation", result);
                continue;
            }
            const auto coding
                = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                    layer, locators, passage.codes);
            if (const auto result = VKTActions::performAction(controller, coding);
                !result || !result->isSuccess())
                return ProjectMaker::failed("coding a passage", result);
            const QList<VKTTag *> tags = coding->tags();
            for (qsizetype i = 0; i < tags.size() && i < passage.colours.size(); ++i)
                tags[i]->setColor(VKTColor::colorFromString(passage.colours[i], context.get()));
        }
        return 0;
    });
}
