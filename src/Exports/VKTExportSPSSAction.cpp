/*
 * Exports a project's quotations as SPSS syntax with fixed-width data records, one case per
 * quotation. performWithContext clears the state of a former run, createDataList gathers and
 * numbers codes, groups, documents and quotations, and createSPSSJob and createDataFile turn those
 * lists into commands and records. The two must agree to the column: both derive each variable's
 * place from the order and widths in m_variables and start a new record line after 255 variables.
 * Codes become the variables C1, C2 and so on, and documents the values of D. The output goes to
 * chosen files or to a text editor.
 */
#include "Exports/VKTExportSPSSAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTQuotation+VKTQueries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;

namespace {

QString spssLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTProgressMonitor *spssMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

void spssTaskName(const VKTActionProgressTask &task, const QString &name)
{
    if (task.monitor())
        task.monitor()->setTaskName(name);
}

// One slot for the whole process: setTextEditorOpener fills it and every action reads it. As a
// local static it is built on first use, whatever the order of static initialisation, and is empty
// until set.
VKTExportSPSSAction::TextEditorOpener &spssOpener()
{
    static VKTExportSPSSAction::TextEditorOpener opener;
    return opener;
}

QList<ManagedObject *> spssAll(Platform::ManagedObjectContext &context, const QString &entity)
{
    QList<ManagedObject *> objects = Platform::ObjectStoreConvenience::findAll(context, entity);
    objects.removeIf([](const ManagedObject *object) { return object->isDeleted(); });
    return objects;
}

// The order made here decides the numbers: C1, CG1, DG1 and D = 1 are the first of their kind by
// name. The sort is stable, so equal names keep the order of the fetch. Objects of another class
// are dropped.
template<typename T> QList<T *> spssByName(const QList<ManagedObject *> &objects)
{
    QList<T *> sorted;
    for (ManagedObject *object : objects)
        if (auto *typed = dynamic_cast<T *>(object))
            sorted.append(typed);
    std::stable_sort(sorted.begin(), sorted.end(), [](T *a, T *b) {
        return a->stringValue(u"name"_s) < b->stringValue(u"name"_s);
    });
    return sorted;
}

QList<VKTEntityGroup *> spssGroups(Platform::ManagedObjectContext &context, qint64 itemType)
{
    QList<VKTEntityGroup *> groups = spssByName<VKTEntityGroup>(spssAll(context, u"EntityGroup"_s));
    groups.removeIf([itemType](VKTEntityGroup *group) {
        return group->integerValue(u"itemEntityType"_s) != itemType;
    });
    return groups;
}

// The result is the position in the list plus one, so text is 1 and geo is 6; it must match the
// order of spssMediaLabels and the MediaType value labels in createSPSSJob. An unknown renderer
// gives 0, and createDataList then leaves the document without a media type.
int spssMediaType(const QString &rendererType)
{
    static const QString types[]
        = { VKTRendererTypeText,  VKTRendererTypePDF,   VKTRendererTypeImage,
            VKTRendererTypeAudio, VKTRendererTypeVideo, VKTRendererTypeGeo };
    for (int index = 0; index < 6; ++index)
        if (rendererType == types[index])
            return index + 1;
    return 0;
}

const char *const spssMediaLabels[] = { "text", "pdf", "graphic", "audio", "video", "geo" };

// Appends \a value to \a text in decimal, zero-padded to \a width (a longer number is not cut).
void spssAppendNumber(QString &text, quint64 value, int width)
{
    // Digits are filled from the end of the buffer; 24 places hold the 20 digits of the largest
    // quint64. With value 42 and width 6, start ends at 22 and four zeros go first: "000042". The
    // do loop writes a "0" even for zero.
    char16_t digits[24];
    int start = 24;
    do {
        digits[--start] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = width - (24 - start); pad > 0; --pad)
        text.append(u'0');
    text.append(reinterpret_cast<const QChar *>(digits + start), 24 - start);
}

// Writes \a value zero-padded to exactly \a width characters at \a at (the value has at most
// \a width digits: a variable is as wide as its largest value).
void spssWriteNumber(QChar *at, quint64 value, int width)
{
    for (int index = width - 1; index >= 0; --index) {
        at[index] = QChar(char16_t(u'0' + value % 10));
        value /= 10;
    }
}

// A coordinate cut to a whole number; 0 for one below zero or not representable.
quint64 spssWhole(double value)
{
    // The bound 1.8e19 lies just below 2^64, since converting a double beyond the target's range
    // is undefined; isfinite also rejects NaN, which would slip through both comparisons.
    if (!std::isfinite(value) || value < 0 || value >= 1.8e19)
        return 0;
    return quint64(std::trunc(value));
}

// value × 1000 / timescale in whole milliseconds; 0 for a negative, unscaled or too large time.
quint64 spssMilliseconds(const Platform::MediaTime &time)
{
    if (time.timescale() <= 0 || time.value() < 0)
        return 0;
    // Multiplying first keeps the fraction: value 1500 at timescale 600 gives 1500000 / 600 = 2500
    // ms, whereas dividing first would give 2000. The price is a larger product, hence the
    // overflow check.
    qint64 product = 0;
    if (__builtin_mul_overflow(time.value(), qint64(1000), &product))
        return 0;
    return quint64(product / time.timescale());
}

// Appends the four position fields of \a locator to \a text.
void spssAppendPositions(QString &text, const VKTLocator *locator)
{
    // The order of the arguments is that of the DATA LIST: SY, SX, EY, EX. Text and time have no
    // vertical part and leave y at 0; PDF text puts its page index there.
    const auto four = [&text](quint64 a, quint64 b, quint64 c, quint64 d) {
        for (const quint64 value : { a, b, c, d })
            spssAppendNumber(text, value, 8);
    };
    // A quotation without a position of a known kind gets zeros, as a geographic one does: the
    // data list declares the four fields on every record, and a shorter record would shift the
    // fields after them.
    if (!locator)
        return four(0, 0, 0, 0);
    // Inside this branch the name text means the locator, while four still writes to the string it
    // captured. Location 10 with length 5 gives 0, 10, 0, 15: the end is start plus length.
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(locator)) {
        const VKTNaturalRange range = text->naturalRange();
        return four(0, range.location, 0, range.location + range.length);
    }
    if (const auto *pdfText = dynamic_cast<const VKTPDFTextLocator *>(locator)) {
        const VKTPagedRange range = pdfText->pagedRange();
        return four(range.start.pageIndex, range.start.location, range.end.pageIndex,
                    range.end.location);
    }
    if (const auto *image = dynamic_cast<const VKTImageRectLocator *>(locator)) {
        // Vertical first: a rectangle at x 10, y 20, 30 wide and 40 high gives 20, 10, 60, 40. The
        // sums are made before the cut to whole numbers, so fractions of origin and size add up.
        const Platform::Rect rect = image->rect();
        return four(spssWhole(rect.origin.y), spssWhole(rect.origin.x),
                    spssWhole(rect.origin.y + rect.size.height),
                    spssWhole(rect.origin.x + rect.size.width));
    }
    if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator)) {
        const Platform::MediaTimeRange range = time->timeRange();
        const quint64 start = spssMilliseconds(range.start());
        const quint64 duration = spssMilliseconds(range.duration());
        return four(0, start, 0, start + duration);
    }
    if (dynamic_cast<const VKTGeoLocator *>(locator))
        return four(0, 0, 0, 0);
    if (const auto *pdfRect = dynamic_cast<const VKTPDFRectLocator *>(locator)) {
        const Platform::Rect rect = pdfRect->rect();
        return four(spssWhole(rect.origin.y), spssWhole(rect.origin.x),
                    spssWhole(rect.origin.y + rect.size.height),
                    spssWhole(rect.origin.x + rect.size.width));
    }
    return four(0, 0, 0, 0);
}

// A fresh folder only the user can enter, for the text editor's files.
QString spssTemporaryFolder(Platform::Error *error)
{
    QByteArray pattern = QFile::encodeName(
        Platform::FileSystem::userFolder(Platform::FileSystem::UserFolder::Temporary)
        + u"/Tavrel SPSS XXXXXX"_s);
    // mkdtemp replaces the six X in the buffer itself and creates the folder with access for the
    // owner only, so pattern holds the real path afterwards. On failure the error is set and an
    // empty string tells the caller.
    if (!::mkdtemp(pattern.data())) {
        *error = Platform::Error::posix(errno, QFile::decodeName(pattern));
        return {};
    }
    return QFile::decodeName(pattern);
}

bool spssWrite(const QString &text, const QString &path, bool ownerOnly, Platform::Error *error)
{
    if (!Platform::FileSystem::writeDataAtomically(text.toUtf8(), path, error))
        return false;
    if (ownerOnly && !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        *error = Platform::Error::posix(EPERM, path);
        return false;
    }
    return true;
}

} // namespace

VKTExportSPSSAction::VKTExportSPSSAction(std::shared_ptr<const VKTSPSSExportSettings> settings)
    : m_settings(std::move(settings))
{
    TAVREL_PARAMETER_ASSERT(m_settings);
}

VKTExportSPSSAction::~VKTExportSPSSAction() = default;

QString VKTExportSPSSAction::className() const
{
    return u"VKTExportSPSSAction"_s;
}

void VKTExportSPSSAction::setTextEditorOpener(TextEditorOpener opener)
{
    spssOpener() = std::move(opener);
}

const VKTExportSPSSAction::TextEditorOpener &VKTExportSPSSAction::textEditorOpener()
{
    return spssOpener();
}

// The first piece has a size of its own because other text may share its line. With 247 and 256, a
// text of 600 characters gives pieces of 247, 256 and 97. Both sizes must be at least 1, or start
// would not move on and the loop would not end. The sizes count UTF-16 units before quoting.
QStringList VKTExportSPSSAction::splitRow(const QString &text, qsizetype first, qsizetype limit)
{
    QStringList pieces;
    qsizetype start = 0;
    qsizetype size = first;
    while (start < text.size()) {
        qsizetype length = std::min(size, text.size() - start);
        // Never between the halves of a surrogate pair.
        if (start + length < text.size() && length > 1
            && text.at(start + length - 1).isHighSurrogate()
            && text.at(start + length).isLowSurrogate())
            --length;
        pieces.append(text.mid(start, length));
        start += length;
        size = limit;
    }
    if (pieces.isEmpty())
        pieces.append(QString());
    return pieces;
}

// An SPSS literal in single quotes writes a quote as two: it's becomes 'it''s'. Control characters
// and Unicode line separators become blanks, as a line break inside the literal would cut the
// command.
QString VKTExportSPSSAction::quoted(const QString &text)
{
    QString result;
    result.reserve(text.size() + 2);
    result.append(u'\'');
    for (const QChar c : text) {
        if (c == u'\'')
            result.append(u"''"_s);
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                 || c == QChar::ParagraphSeparator)
            result.append(u' ');
        else
            result.append(c);
    }
    result.append(u'\'');
    return result;
}

// Zero has no digits here, so digits(0) is 0 and callers that need a width take at least 1;
// digits(12) is 2.
int VKTExportSPSSAction::digits(quint64 number)
{
    int count = 0;
    for (; number > 0; number /= 10)
        ++count;
    return count;
}

// Yields exactly 16 bytes of UTF-8, the width declared for AUTHOR (A16). "Ana" gets 13 blanks in
// front. A longer name stops before the first character that would pass 16 bytes, so no multi-byte
// character is cut in half; surrogate pairs are converted together for the same reason. The bytes
// stay the same when createDataFile decodes them and spssWrite encodes them again.
QByteArray VKTExportSPSSAction::authorField(const QString &name)
{
    QString clean = name;
    for (QChar &c : clean)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    QByteArray bytes;
    for (qsizetype index = 0; index < clean.size();) {
        const qsizetype length
            = clean.at(index).isHighSurrogate() && index + 1 < clean.size() ? 2 : 1;
        const QByteArray character = clean.mid(index, length).toUtf8();
        if (bytes.size() + character.size() > 16)
            break;
        bytes.append(character);
        index += length;
    }
    return QByteArray(16 - bytes.size(), ' ') + bytes;
}

// Has to come first in each run, because createDataList appends to these lists: leftovers of a
// former run would double variables and records. The separator is read once here, so analyseCodes
// splits names and createDataFile joins them with the same text.
void VKTExportSPSSAction::initialize()
{
    m_separator = m_settings->valueSeparator();
    m_tags.clear();
    m_tagGroups.clear();
    m_documentGroups.clear();
    m_documents.clear();
    m_quotations.clear();
    m_checkCodeClash = false;
    m_codeToVariable.clear();
    m_groupMembers.clear();
    m_documentToNumber.clear();
    m_documentsOfType.clear();
    m_mediaTypes.clear();
    m_quotationCodes.clear();
    m_variables.clear();
    m_syntax.clear();
    m_records.clear();
    m_writtenSyntaxPath.clear();
    m_writtenDataPath.clear();
}

// Gives each code its variable. With the separator "::", the codes "Age::old", "Age::young" and
// "Sex" make C1 for Age with the values old = 1 and young = 2, and C2 for Sex with 1 for yes. An
// empty separator makes every code plain. Codes that compete for one variable, such as a repeated
// name or a plain "Age" beside "Age::old", are a clash; performWithContext learns of it from
// m_checkCodeClash.
bool VKTExportSPSSAction::analyseCodes(const QList<VKTTag *> &tags)
{
    // Every variable name once: a plain code, a stem, a full valued name.
    QHash<QString, qsizetype> variableOfName;
    QSet<QString> plainNames;
    QSet<QString> valuedNames;
    for (VKTTag *tag : tags) {
        const QString name = tag->stringValue(u"name"_s);
        const qsizetype at = m_separator.isEmpty() ? -1 : name.indexOf(m_separator);
        if (at < 0) {
            if (variableOfName.contains(name))
                return m_checkCodeClash = true;
            variableOfName.insert(name, m_variables.size());
            plainNames.insert(name);
            m_variables.append({ name, {}, false, 1 });
            // Taken after the append, so the size is the new variable's number counted from 1; 0
            // stays free to mean that a code has no variable.
            m_codeToVariable.insert(tag, quint64(m_variables.size()));
            continue;
        }
        const QString stem = name.left(at);
        if (valuedNames.contains(name) || plainNames.contains(stem))
            return m_checkCodeClash = true;
        valuedNames.insert(name);
        auto found = variableOfName.constFind(stem);
        if (found == variableOfName.constEnd()) {
            found = variableOfName.insert(stem, m_variables.size());
            m_variables.append({ stem, {}, true, 1 });
        }
        Variable &variable = m_variables[*found];
        variable.values.append(name.mid(at + m_separator.size()));
        m_codeToVariable.insert(tag, quint64(*found + 1));
    }
    // Widths can be set only when all values are known: a stem with 12 values needs two columns,
    // since its cell may hold 12.
    for (Variable &variable : m_variables)
        if (variable.valued)
            variable.width = std::max(1, digits(quint64(variable.values.size())));
    return true;
}

// Reads the whole project into lists whose positions the later steps rely on: the place in
// m_variables, in m_documents and in m_quotations. m_quotationCodes runs parallel to m_quotations.
// Order matters inside too: the codes come first because a quotation's codes are stored as
// positions in m_tags.
bool VKTExportSPSSAction::createDataList(VKTProject *project)
{
    Platform::ManagedObjectContext &objects = *project->managedObjectContext();
    VKTActionProgressTask task(spssMonitor(), 4);

    spssTaskName(task, spssLocalized("Gathering project information: Codes"));
    m_tags = spssByName<VKTTag>(spssAll(objects, u"Tag"_s));
    task.advance();
    if (!analyseCodes(m_tags))
        return false;

    spssTaskName(task, spssLocalized("Gathering project information: Code Groups"));
    m_tagGroups = spssGroups(objects, VKTEntityTypeTag);
    task.advance();

    spssTaskName(task, spssLocalized("Gathering project information: Document Groups"));
    m_documentGroups = spssGroups(objects, VKTEntityTypeDocument);
    // Every group's member term is made before the first is read: one pass for them all.
    for (VKTEntityGroup *group : std::as_const(m_tagGroups))
        VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group);
    for (VKTEntityGroup *group : std::as_const(m_documentGroups))
        VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group);
    for (VKTEntityGroup *group : std::as_const(m_tagGroups))
        m_groupMembers.insert(group, VKTEntityGroupQueries::validAllEntities(group));
    for (VKTEntityGroup *group : std::as_const(m_documentGroups))
        m_groupMembers.insert(group, VKTEntityGroupQueries::validAllEntities(group));

    spssTaskName(task, spssLocalized("Gathering project information: Documents"));
    m_documents = spssByName<VKTDocument>(spssAll(objects, u"Document"_s));
    for (qsizetype index = 0; index < m_documents.size(); ++index) {
        VKTDocument *document = m_documents.at(index);
        // D is the document's place in name order, from 1, and not its own "number" attribute; the
        // DG conditions, MediaType and the descriptives all use this value.
        const quint64 number = quint64(index + 1);
        m_documentToNumber.insert(document, number);
        const int type = spssMediaType(document->stringValue(u"rendererType"_s));
        if (type == 0)
            continue;
        // Numbers arrive in rising order, so each list is sorted already. The first document of a
        // type also adds its pair to m_mediaTypes, for example (1="text") with a trailing blank;
        // types no document has are thus missing from the RECODE.
        QList<quint64> &ofType = m_documentsOfType[type];
        if (ofType.isEmpty())
            m_mediaTypes
                += u"(%1=\"%2\") "_s.arg(type).arg(QString::fromLatin1(spssMediaLabels[type - 1]));
        ofType.append(number);
    }
    task.advance();

    spssTaskName(task, spssLocalized("Gathering project information: Quotations"));
    for (ManagedObject *object : spssAll(objects, u"Quotation"_s))
        if (auto *quotation = dynamic_cast<VKTQuotation *>(object))
            m_quotations.append(quotation);
    // By number, then creation date: each key read once, not in every comparison.
    {
        struct Keyed
        {
            qint64 number;
            QDateTime created;
            VKTQuotation *quotation;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(size_t(m_quotations.size()));
        for (VKTQuotation *quotation : std::as_const(m_quotations))
            keyed.push_back(
                { quotation->integerValue(u"number"_s), quotation->creationDate(), quotation });
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            if (a.number != b.number)
                return a.number < b.number;
            return a.created < b.created;
        });
        for (size_t index = 0; index < keyed.size(); ++index)
            m_quotations[qsizetype(index)] = keyed[index].quotation;
    }
    // All codings' terms first, validated once, then each result read: the codes by their IDs
    // (a code's result is one of the project's codes, found by its ID here).
    QList<VKTComputationQueryTermPointer> terms;
    terms.reserve(m_quotations.size());
    for (VKTQuotation *quotation : std::as_const(m_quotations))
        terms.append(VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quotation));
    QHash<Platform::ObjectID, qsizetype> tagAt;
    tagAt.reserve(m_tags.size());
    for (qsizetype index = 0; index < m_tags.size(); ++index)
        tagAt.insert(m_tags.at(index)->objectID(), index);
    m_quotationCodes.reserve(m_quotations.size());
    // Every quotation gets an entry, an empty one if it has no codes, since createDataFile reads
    // this list by the quotation's position. An ID without a match in m_tags is passed over.
    for (const VKTResultIDs &ids : VKTEntityQueries::validResultIDsOf(terms)) {
        QList<qsizetype> codes;
        for (const Platform::ObjectID &id : ids)
            if (const auto found = tagAt.constFind(id); found != tagAt.constEnd())
                codes.append(*found);
        m_quotationCodes.append(codes);
    }
    // What each record reads of its quotation, for all of them at once.
    QStringList keyPaths { u"layer.document"_s };
    if (m_settings->includeQuotationsAuthor())
        keyPaths << u"creatingUser"_s;
    Platform::RelationshipPrefetch::prefetch(
        objects, QList<ManagedObject *>(m_quotations.cbegin(), m_quotations.cend()), keyPaths);
    task.advance();
    return true;
}

// Writes the column specification of the code variables, joining neighbours of equal width. Widths
// 1, 1 and 2 give "C1 to C2 1-2 C3 3-4": the run of two takes columns 1 to 2, then C3 the next
// two. Records count from 2, as the first holds the position fields, and columns start at 1 again
// on each.
QString VKTExportSPSSAction::dataListRecords() const
{
    QString text;
    const qsizetype count = m_variables.size();
    for (qsizetype first = 0, record = 2; first < count; first += 255, ++record) {
        const qsizetype end = std::min(count, first + 255);
        QString line = u"\n      /%1"_s.arg(record);
        qsizetype column = 1;
        for (qsizetype run = first; run < end;) {
            const int width = m_variables.at(run).width;
            // The test against end keeps a run inside its record; C255 and C256 are never joined.
            qsizetype last = run;
            while (last + 1 < end && m_variables.at(last + 1).width == width)
                ++last;
            const qsizetype columns = (last - run + 1) * width;
            QString spec
                = last > run ? u"C%1 to C%2"_s.arg(run + 1).arg(last + 1) : u"C%1"_s.arg(run + 1);
            spec += columns == 1 ? u" %1"_s.arg(column)
                                 : u" %1-%2"_s.arg(column).arg(column + columns - 1);
            if (line.size() > 200) {
                text += line;
                line = u"\n         "_s;
            }
            line += u' ' + spec;
            column += columns;
            run = last + 1;
        }
        text += line;
    }
    return text;
}

// Assembles the commands in the order SPSS needs: DATA LIST declares the variables, then the
// labels, the computed CG and DG variables and the media type may refer to them. createDataList
// must have run, and the columns declared here must stay those createDataFile writes.
QString VKTExportSPSSAction::createSPSSJob(const QString &projectName) const
{
    QString job;
    const QStringList pieces = splitRow(projectName, 247, 256);
    QStringList quotedPieces;
    for (const QString &piece : pieces)
        quotedPieces.append(quoted(piece));
    job += u"TITLE "_s + quotedPieces.join(u"\n+ "_s) + u".\n\n"_s;
    job += u"* SPSS Syntax file generated by Tavrel %1.\n"_s.arg(
        Platform::Bundle::mainBundle().shortVersionString());
    job += u"* SPSS Generator Version 1.0\n"_s;
    job += u"* Date: %1.\n\n"_s.arg(
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd'T'HH:mm:ss"_s));

    QString labels;
    for (qsizetype index = 0; index < m_variables.size(); ++index)
        labels += u"VARIABLE LABELS C%1 %2.\n"_s.arg(index + 1).arg(
            quoted(m_variables.at(index).name));
    labels += u"\n"_s;
    QString ordinal;
    qsizetype runStart = -1;
    // Neighbouring plain variables share one VALUE LABELS command. With C1 and C2 plain and C3
    // valued, the loop reaches index 2, calls closeRun(1) and writes "C1 to C2". Without an open
    // run the call does nothing, which covers two valued variables in a row and a project without
    // codes.
    const auto closeRun = [&](qsizetype end) {
        if (runStart < 0)
            return;
        labels += end == runStart
            ? u"VALUE LABELS C%1 1 'YES' 0 'NO'.\n"_s.arg(runStart + 1)
            : u"VALUE LABELS C%1 to C%2 1 'YES' 0 'NO'.\n"_s.arg(runStart + 1).arg(end + 1);
        runStart = -1;
    };
    for (qsizetype index = 0; index < m_variables.size(); ++index) {
        const Variable &variable = m_variables.at(index);
        if (!variable.valued) {
            if (runStart < 0)
                runStart = index;
            continue;
        }
        closeRun(index - 1);
        labels += u"VALUE LABELS C%1 0 'NO'"_s.arg(index + 1);
        for (qsizetype value = 0; value < variable.values.size(); ++value)
            labels += u" %1 %2"_s.arg(value + 1).arg(quoted(variable.values.at(value)));
        labels += u".\n"_s;
        ordinal += (ordinal.isEmpty() ? u"C%1"_s : u", C%1"_s).arg(index + 1);
    }
    closeRun(m_variables.size() - 1);
    labels += u"\n"_s;
    if (!ordinal.isEmpty())
        labels += u"VARIABLE LEVEL %1 (ORDINAL).\n"_s.arg(ordinal);

    // Rounds up: 255 variables need one record, 256 give 510 / 255 = 2. At least one is declared
    // even without codes, which is why createDataFile then writes an empty second line for each
    // quotation.
    const qsizetype codeRecords = std::max<qsizetype>(1, (m_variables.size() + 254) / 255);
    job += u"DATA LIST RECORDS=%1\n"_s.arg(codeRecords + 1);
    job += u"      /1 CASENO (F6.0) D (F6.0) QU (F6.0) "_s;
    if (m_settings->includeQuotationsAuthor())
        job += u"AUTHOR (A%1) "_s.arg(16);
    job += u"SY (F8.0) SX (F8.0)\n"_s;
    job += u"         EY (F8.0) EX (F8.0) TI (F10.0)"_s;
    job += dataListRecords();
    job += u"\n\n.\n\n"_s;

    job += u"VARIABLE LABELS D 'Document'.\nVARIABLE LABELS QU 'Q-Index'.\n"
           u"VARIABLE LABELS SY 'Start y-Pos'.\nVARIABLE LABELS SX 'Start x-Pos'.\n"
           u"VARIABLE LABELS EY 'End y-Pos'.\nVARIABLE LABELS EX 'End x-Pos'.\n"
           u"VARIABLE LABELS TI 'Creation Date'.\n"_s;
    job += labels;

    if (!m_tagGroups.isEmpty()) {
        job += u"\n* Represent code groups as computed variables.\n\n"_s;
        QString formats = u"FORMATS "_s;
        QString groupLabels;
        for (qsizetype index = 0; index < m_tagGroups.size(); ++index) {
            VKTEntityGroup *group = m_tagGroups.at(index);
            // Each member's variable once, in variable order.
            QList<quint64> variables;
            for (VKTEntity *member : m_groupMembers.value(group))
                if (auto *tag = dynamic_cast<VKTTag *>(member))
                    if (const quint64 number = m_codeToVariable.value(tag))
                        variables.append(number);
            // Codes of one stem share a variable: a group with "Age::old" and "Age::young" must
            // add C1 once, not twice. unique drops only neighbours, so the sort has to come first.
            std::sort(variables.begin(), variables.end());
            variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
            if (variables.isEmpty())
                continue;
            // Numbered by place in the list, so a skipped empty group leaves a gap and the others
            // keep their number.
            const quint64 k = quint64(index + 1);
            QString line = u"COMPUTE CG%1 = "_s.arg(k);
            quint64 largest = 0;
            for (qsizetype member = 0; member < variables.size(); ++member) {
                if (member > 0)
                    line += u" + "_s;
                const quint64 number = variables.at(member);
                line += u"C%1"_s.arg(number);
                const Variable &variable = m_variables.at(qsizetype(number - 1));
                // The largest sum sets the width of the format: a plain code adds at most 1, a
                // stem with 12 values at most 12, together 13 and so F2.
                largest += variable.valued ? quint64(variable.values.size()) : 1;
                // Breaks only if a member follows. The next line then opens with the blank of " +
                // ", so it isn't read as a new command.
                if (line.size() >= 246 && member + 1 < variables.size()) {
                    job += line + u"\n"_s;
                    line.clear();
                }
            }
            job += line + u".\n"_s;
            formats += u"CG%1 (F%2) "_s.arg(k).arg(std::max(1, digits(largest)));
            groupLabels += u"VARIABLE LABELS CG%1 %2.\n"_s.arg(k).arg(
                quoted(u"CG_"_s + group->stringValue(u"name"_s)));
        }
        job += u"\n"_s + formats + u".\n\n"_s + groupLabels;
    }

    if (!m_documentGroups.isEmpty()) {
        job += u"\n* Represent document groups as IF variables.\n* Using ALL document groups.\n"_s;
        QString format = u"FORMAT "_s;
        QString groupLabels;
        for (qsizetype index = 0; index < m_documentGroups.size(); ++index) {
            VKTEntityGroup *group = m_documentGroups.at(index);
            const quint64 k = quint64(index + 1);
            const QString name = group->stringValue(u"name"_s);
            // A comment ends at its line: the name's line breaks are blanks there too.
            QString comment = name;
            for (QChar &c : comment)
                if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                    || c == QChar::ParagraphSeparator)
                    c = u' ';
            // DG starts at 0 for every case and the IF below raises it to 1, so a group without
            // documents still gives a variable, which the FORMAT line names. The name is filled in
            // by the last arg(), so a "%1" in it stays plain text.
            job += u"\n* DG%1 %2.\nCOMPUTE DG%1 = 0.\n"_s.arg(k).arg(comment);
            groupLabels += u"VARIABLE LABELS DG%1 %2.\n"_s.arg(k).arg(quoted(u"DG_"_s + name));
            format += (index > 0 ? u", DG%1"_s : u"DG%1"_s).arg(k);
            QList<quint64> numbers;
            for (VKTEntity *member : m_groupMembers.value(group))
                if (auto *document = dynamic_cast<VKTDocument *>(member))
                    numbers.append(m_documentToNumber.value(document));
            if (numbers.isEmpty())
                continue;
            std::sort(numbers.begin(), numbers.end());
            QString line = u"IF ("_s;
            for (qsizetype member = 0; member < numbers.size(); ++member) {
                if (member > 0) {
                    line += u" or "_s;
                    // A line flush left begins a new command in batch syntax: the
                    // continued condition is indented.
                    if (line.size() >= 61) {
                        job += line + u"\n"_s;
                        line = u" "_s;
                    }
                }
                line += u"D = %1"_s.arg(numbers.at(member));
            }
            job += line + u") DG%1 = 1.\n"_s.arg(k);
        }
        format += u" (F1).\n\n"_s;
        job += u"\n"_s + format + groupLabels;
    }

    job += u"\n* Document type declaration.\n\n"_s;
    for (int type = 1; type <= 6; ++type)
        job += createDocumentMediaForType(type);
    // Without a document of a media type no IF line makes the variable, and the labels and
    // the recode would name none: it is declared, and nothing is recoded.
    if (m_mediaTypes.isEmpty())
        job += u"NUMERIC MediaType (F1).\n"_s;
    job += u"\nSTRING Media (A8).\n"_s;
    if (!m_mediaTypes.isEmpty())
        job += u"RECODE MediaType %1into Media.\n\n"_s.arg(m_mediaTypes);
    job += u"VARIABLE LABELS MediaType 'Media Type (Numeric)'.\n"
           u"VALUE LABELS MediaType 1 'text' 2 'PDF' 3 'graphic' 4 'audio' 5 'video' 6 'geo'.\n"
           u"VARIABLE LABELS Media 'Media Type (String)'.\n\n"_s;
    return job;
}

// Makes one condition of all documents of the type: the documents 1 and 4 of type 1 give "IF (D =
// 1 OR D = 4) MediaType = 1.".
QString VKTExportSPSSAction::createDocumentMediaForType(int type) const
{
    const QList<quint64> numbers = m_documentsOfType.value(type);
    if (numbers.isEmpty())
        return {};
    QString condition;
    int counter = 0;
    // A full line breaks before the next " OR ", whose space continues the command: a break
    // after the last number would put the closing parenthesis at the start of a line, where
    // batch syntax begins a new command.
    bool lineFull = false;
    for (qsizetype index = 0; index < numbers.size(); ++index) {
        if (index > 0) {
            if (lineFull)
                condition += u"\n"_s;
            condition += u" OR "_s;
            counter += 4;
        }
        condition += u"D = %1"_s.arg(numbers.at(index));
        // The counter is an estimate, 6 for a comparison whatever its digits and 4 for " OR ": it
        // runs 6, 16, 26 and reaches 76 with the eighth comparison, so each full line holds eight.
        lineFull = counter + 6 >= 71;
        counter = lineFull ? 0 : counter + 6;
    }
    return u"IF (%1) MediaType = %2.\n"_s.arg(condition).arg(type);
}

// Every line starts with "*", so SPSS reads it as a comment until the user takes the star away;
// the numbers are the values of D.
QString VKTExportSPSSAction::createDescriptives() const
{
    QString text = u"* DESCRIPTIVES VARIABLES=ALL.\n\n"_s;
    for (qsizetype number = 1; number <= m_documents.size(); ++number)
        text += u"* SELECT IF (D EQ %1).\n* DESCRIPTIVES VARIABLES=ALL.\n"_s.arg(number);
    return text;
}

// Writes one case per quotation: the line of positions and then a line per 255 variables, each
// ending in a line break. What doesn't depend on the single quotation is worked out before the
// loop, so the loop mostly copies zeros and writes numbers.
QString VKTExportSPSSAction::createDataFile() const
{
    const QDateTime reference(QDate(1900, 1, 1), QTime(0, 0));
    // Where each code name sets a cell (its variable and value), each variable's column on its
    // record line, and each line all zeros: a record is then one copy and its codes' cells.
    QHash<QString, QList<QPair<qsizetype, quint64>>> cells;
    QList<qsizetype> offsets(m_variables.size(), 0);
    QStringList zeros;
    for (qsizetype number = 0; number < m_variables.size(); ++number) {
        const Variable &variable = m_variables.at(number);
        if (number % 255 == 0)
            zeros.append(QString());
        // Widths 1, 1 and 2 give the offsets 0, 1 and 2 and the line "0000"; an offset plus one is
        // the column dataListRecords declares.
        offsets[number] = zeros.last().size();
        zeros.last() += QString(variable.width, u'0');
        if (!variable.valued) {
            cells[variable.name].append({ number, 1 });
            continue;
        }
        // Stem, separator and value joined again give the full code name, because analyseCodes cut
        // at the first separator and kept the rest.
        for (qsizetype position = 0; position < variable.values.size(); ++position)
            cells[variable.name + m_separator + variable.values.at(position)].append(
                { number, quint64(position + 1) });
    }
    // Each code's cells (its names are unique: a repeated one is a clash, exported never).
    QList<QList<QPair<qsizetype, quint64>>> codeCells;
    codeCells.reserve(m_tags.size());
    for (VKTTag *tag : m_tags)
        codeCells.append(cells.value(tag->stringValue(u"name"_s)));
    // Written in place, field by field: a research project's records are tens of megabytes.
    QString text;
    // Each author's field once (a project has few authors).
    QHash<const VKTUser *, QString> authorFields;
    // The length of a record's code lines.
    qsizetype codeLinesLength = m_variables.isEmpty() ? 1 : 0;
    for (const QString &line : std::as_const(zeros))
        codeLinesLength += line.size() + 1;
    // The cells of the quotation at hand, and which of them it set.
    std::vector<quint64> values(size_t(m_variables.size()), 0);
    std::vector<qsizetype> set;
    for (qsizetype index = 0; index < m_quotations.size(); ++index) {
        VKTQuotation *quotation = m_quotations.at(index);
        VKTLayer *layer = quotation->layer();
        VKTDocument *document = layer ? layer->document() : nullptr;
        spssAppendNumber(text, quint64(index + 1), 6);
        spssAppendNumber(text, document ? m_documentToNumber.value(document) : 0, 6);
        spssAppendNumber(text, quint64(std::max<qint64>(0, quotation->integerValue(u"number"_s))),
                         6);
        if (m_settings->includeQuotationsAuthor()) {
            const VKTUser *user = quotation->creatingUser();
            auto field = authorFields.constFind(user);
            if (field == authorFields.cend())
                field = authorFields.insert(user,
                                            QString::fromUtf8(authorField(
                                                user ? user->stringValue(u"name"_s) : QString())));
            text += *field;
        }
        const VKTLocatorPtr locator = quotation->locatorObject();
        spssAppendPositions(text, locator.get());
        const QDateTime created = quotation->creationDate();
        // Seconds from the start of 1900 to the creation date, 0 for an invalid date. An earlier
        // date spends one of the ten places on the minus sign, so nine digits remain.
        const qint64 seconds = created.isValid() ? reference.secsTo(created) : 0;
        if (seconds < 0) {
            text += u'-';
            spssAppendNumber(text, quint64(-seconds), 9);
        } else {
            spssAppendNumber(text, quint64(seconds), 10);
        }
        text += u'\n';
        if (index == 0)
            // Every record is about as long as the first: room for them all at once.
            text.reserve(m_quotations.size() * (text.size() + codeLinesLength));

        if (m_variables.isEmpty()) {
            text += u'\n';
            continue;
        }
        // The lines of zeros with the cells of the quotation's codes set: a plain code's 1, a
        // valued code's position among its stem's values (the first one the quotation has).
        for (const qsizetype code : m_quotationCodes.at(index))
            for (const auto &[number, value] : codeCells.at(code)) {
                // Zero means unset, as real values start at 1; that lets a cell enter set once. If
                // a quotation has both "Age::old" (1) and "Age::young" (2), the cell keeps 1, in
                // whatever order its codes come.
                quint64 &cell = values[size_t(number)];
                if (cell == 0)
                    set.push_back(number);
                if (cell == 0 || value < cell)
                    cell = value;
            }
        std::sort(set.begin(), set.end());
        auto next = set.cbegin();
        for (qsizetype first = 0, line = 0; first < m_variables.size(); first += 255, ++line) {
            const qsizetype end = std::min(m_variables.size(), first + 255);
            const qsizetype base = text.size();
            text += zeros.at(line);
            // Fetched after the line is appended, because appending may move the string's buffer;
            // the writes below don't change its size.
            QChar *record = text.data() + base;
            for (; next != set.cend() && *next < end; ++next) {
                const int width = m_variables.at(*next).width;
                spssWriteNumber(record + offsets.at(*next), values[size_t(*next)], width);
            }
            text += u'\n';
        }
        // Only the cells this quotation used are cleared, which spares a pass over all variables
        // for each quotation. Without the reset its codes would show up in the next record.
        for (const qsizetype number : set)
            values[size_t(number)] = 0;
        set.clear();
    }
    return text;
}

// Runs in the order initialize, createDataList, syntax, records, files, editor. The target is
// tested before the project is read, and both cancel checks lie before the first export file is
// written.
VKTActionResultPtr VKTExportSPSSAction::performWithContext(VKTActionContext &context)
{
    initialize();
    VKTActionProgressTask task(spssMonitor(), 4, spssLocalized("Exporting SPSS data…"));
    const bool toEditor = m_settings->exportTarget() != 0;
    if (toEditor && !textEditorOpener())
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, 275, spssLocalized("No text editor is available.")));
    QString syntaxPath = m_settings->exportURL().toLocalFile();
    if (!toEditor && syntaxPath.isEmpty())
        return VKTActionResult::failureWithError(Platform::Error::posix(ENOENT));

    std::shared_ptr<Platform::ManagedObjectContext> objects = context.projectContext();
    VKTProject *project = nullptr;
    if (objects)
        for (ManagedObject *object : spssAll(*objects, u"Project"_s))
            if ((project = dynamic_cast<VKTProject *>(object)))
                break;
    if (!project)
        return VKTActionResult::failureWithError(Platform::Error::posix(ENOENT));

    if (!createDataList(project) || m_checkCodeClash)
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, 275, spssLocalized("Unable to export SPSS data - codes not unique")));
    task.advance();
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    const QString projectName = project->stringValue(u"name"_s);
    QString folder;
    if (toEditor) {
        Platform::Error error;
        folder = spssTemporaryFolder(&error);
        if (folder.isEmpty())
            return VKTActionResult::failureWithError(error);
        syntaxPath = folder + u'/'
            + VKTAdditions::vkt_filesystemCompatibleString(projectName.left(100)
                                                           + spssLocalized(" SPSS"))
            + u".sps"_s;
    }
    const QFileInfo syntaxFile(syntaxPath);
    // completeBaseName drops only the last suffix: "study.v2.sps" gives the stem "study.v2", from
    // which the .dat and .sav names are made.
    const QString stemPath = syntaxFile.dir().filePath(syntaxFile.completeBaseName());

    QString syntax = createSPSSJob(projectName);
    task.advance();
    m_records = createDataFile();
    task.advance();

    QString dataPath;
    // Three cases: records inside the syntax between BEGIN DATA and END DATA, a data file of its
    // own, or neither, in which case dataPath stays empty and no data file is written.
    if (!m_settings->useSeparateDataFilename()) {
        // Appended in place: the records are tens of megabytes, a joined copy as many again.
        syntax.reserve(syntax.size() + m_records.size() + 64);
        syntax += u"BEGIN DATA.\n"_s;
        syntax += m_records;
        syntax += u"END DATA."_s;
    } else if (m_settings->createFreshDataFile()) {
        const QString named = m_settings->dataFilename();
        // The editor form ignores a given name and keeps both files in its temporary folder.
        // Otherwise a relative name is resolved against the syntax file's folder and an absolute
        // one is used as it is.
        dataPath = toEditor || named.isEmpty() ? stemPath + u".dat"_s
                                               : syntaxFile.dir().absoluteFilePath(named);
    }
    if (m_settings->createTaskSection())
        syntax += u"\n\n\n"_s + createDescriptives();
    if (m_settings->createSaveOutfile()) {
        // "END DATA." ends without a line break, so one is added here unless the descriptives,
        // which end with their own, came between.
        if (!m_settings->useSeparateDataFilename() && !m_settings->createTaskSection())
            syntax += u"\n"_s;
        syntax += u"SAVE OUTFILE=%1\n /COMPRESSED."_s.arg(quoted(stemPath + u".sav"_s));
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    Platform::Error error;
    // Data goes first, so a syntax file is written only once its records are on disk; each path is
    // remembered only after its write succeeded.
    if (!dataPath.isEmpty()) {
        if (!spssWrite(m_records, dataPath, toEditor, &error))
            return VKTActionResult::failureWithError(error);
        m_writtenDataPath = dataPath;
    }
    if (!spssWrite(syntax, syntaxPath, toEditor, &error))
        return VKTActionResult::failureWithError(error);
    m_writtenSyntaxPath = syntaxPath;
    m_syntax = syntax;
    if (toEditor) {
        bool opened = false;
        const auto open = [&] { opened = textEditorOpener()(syntaxPath, &error); };
        if (Platform::isMainThread())
            open();
        else
            context.performUserInteraction(open);
        if (!opened)
            return VKTActionResult::failureWithError(error);
    }
    task.advance();
    context.setUndoActionName(spssLocalized("Export SPSS data"));
    return VKTActionResult::unchanged();
}
