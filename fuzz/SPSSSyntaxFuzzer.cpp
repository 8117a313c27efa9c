// The SPSS syntax export: arbitrary bytes, read as UTF-8 and split at NUL, give the separator
// (the first piece, at most three characters), the project's name (the second) and code names
// (the rest: codes, valued ones among them when a name holds the separator); the codes go onto
// three quotations of a text document in turn, every fifth name also names a code group of the
// codes before it, in a child context of a project that is dropped after the run. The export
// (data inline, with the quotations' author) must complete, and its syntax must close every
// quoted piece on the line it opens, and declare on every data record line the columns the
// records then hold (in bytes).

#include "DataImportFuzzRun.h"

#include "Exports/VKTExportSPSSAction.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The width in bytes each record line of a case must have, from the syntax's DATA LIST: the
// first record's fixed fields, then each "/k" line's last column.
QList<qsizetype> spssFuzzDeclaredWidths(const QString &syntax, bool author)
{
    const qsizetype start = syntax.indexOf(QStringLiteral("DATA LIST RECORDS="));
    if (start < 0)
        std::abort();
    const qsizetype end = syntax.indexOf(QStringLiteral("\n\n.\n\n"), start);
    if (end < 0)
        std::abort();
    const QString list = syntax.mid(start, end - start);
    const int records = list.mid(18, list.indexOf(u'\n') - 18).toInt();
    QList<qsizetype> widths { 6 * 3 + (author ? 16 : 0) + 8 * 4 + 10 };
    static const QRegularExpression record(QStringLiteral("/(\\d+)"));
    static const QRegularExpression column(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    QList<qsizetype> marks;
    for (auto match = record.globalMatch(list); match.hasNext();)
        marks.append(match.next().capturedStart());
    for (qsizetype m = 1; m < marks.size(); ++m) {
        const QString part = list.mid(
            marks.at(m), (m + 1 < marks.size() ? marks.at(m + 1) : list.size()) - marks.at(m));
        qsizetype last = 0;
        const QStringList tokens
            = part.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (qsizetype t = 1; t < tokens.size(); ++t) {
            const auto found = column.match(tokens.at(t));
            if (found.hasMatch())
                last = std::max<qsizetype>(
                    last,
                    (found.captured(2).isEmpty() ? found.captured(1) : found.captured(2))
                        .toLongLong());
        }
        widths.append(last);
    }
    // A syntax without code variables declares an empty second record.
    while (widths.size() < records)
        widths.append(0);
    if (widths.size() != records)
        std::abort();
    return widths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("SPSSSyntaxFuzzer");
    static DataImportFuzzRun stores;
    QStringList pieces = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                             .split(QChar(u'\0'));
    if (pieces.size() > 80)
        pieces = pieces.mid(0, 80);
    const QString separator = pieces.value(0).left(3);
    const QString projectName = pieces.value(1);

    VKTProject *project = nullptr;
    const auto projectChild = stores.childProjectContext(&project);
    project->setName(projectName);
    auto *document = VKTDocument::insertInManagedObjectContext(projectChild.get());
    document->setProject(project);
    document->setName(projectName);
    document->setNumberValue(1);
    document->setRendererType(VKTRendererTypeText);
    auto *layer = VKTLayer::insertInManagedObjectContext(projectChild.get());
    layer->setDocument(document);
    QList<VKTQuotation *> quotations;
    for (int q = 0; q < 3; ++q) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(projectChild.get());
        quotation->setLayer(layer);
        quotation->setNumberValue(quint64(q + 1));
        quotation->setCreatingUser(project->currentUser());
        quotations.append(quotation);
    }
    QList<VKTTag *> tags;
    for (qsizetype i = 2; i < pieces.size(); ++i) {
        auto *tag = VKTTag::insertInManagedObjectContext(projectChild.get());
        tag->setProject(project);
        tag->setName(pieces.at(i));
        Platform::ManagedObject *link
            = projectChild->insertNewObject(QStringLiteral("TagQuotationLink"));
        link->setToOne(QStringLiteral("source"), tag);
        link->setToOne(QStringLiteral("target"), quotations.at(i % 3));
        tags.append(tag);
        if (i % 5 == 0) {
            auto *group = VKTEntityGroup::insertInManagedObjectContext(projectChild.get());
            group->setProject(project);
            group->setName(pieces.at(i));
            group->setItemEntityTypeValue(8);
            group->setIncludedTags(tags);
        }
    }
    projectChild->processPendingChanges();

    auto settings = std::make_shared<VKTSPSSExportSettings>();
    settings->setValueSeparator(separator);
    settings->setIncludeQuotationsAuthor(true);
    settings->setExportTarget(0);
    const QString target = stores.folder.filePath(QStringLiteral("Export.sps"));
    settings->setExportURL(QUrl::fromLocalFile(target));
    auto action = std::make_shared<VKTExportSPSSAction>(settings);
    VKTActionContext context;
    const VKTActionResultPtr result
        = DataImportFuzzRun::perform(action, projectChild, stores.library, context);
    if (!result)
        std::abort();
    QFile::remove(target);
    // Two codes of one variable name are the one refusal the export may answer.
    if (result->isFailure()) {
        if (result->error().code() != 275)
            std::abort();
        return 0;
    }
    if (!result->hasCompleted())
        std::abort();

    for (const QString &line : action->syntax().split(u'\n'))
        if (line.count(u'\'') % 2 != 0)
            std::abort();
    const QList<qsizetype> widths = spssFuzzDeclaredWidths(action->syntax(), true);
    QStringList lines = action->records().split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != widths.size() * quotations.size())
        std::abort();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).toUtf8().size() != widths.at(i % widths.size()))
            std::abort();
    return 0;
}
