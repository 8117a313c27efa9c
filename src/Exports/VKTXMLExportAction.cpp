/*
 * Exports a project as one XML document, streamed through libxml2's text writer into a file
 * descriptor. A run first gathers and sorts the project's objects into lists, then writes the
 * sections in a fixed order, so that sizes are known before the entries and the same project is
 * numbered the same way each time. Identifiers are handed out on first request and remembered by
 * UUID, which lets links, groups and networks refer to entries written elsewhere. Write errors are
 * recorded and turned into a Stop exception at the next check, as is a cancelled task. The
 * finished file is synced and, when a target is given, renamed onto it, so a failed write leaves
 * the old target in place.
 */
#include "Exports/VKTXMLExportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/ExportsLogging.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/XMLDocument.h"
#include "Presentation/VKTLocator+VKTView.h"
#include "Presentation/VKTQuotation+VKTContent.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using Platform::FileSystem::FaultStep;

namespace {

QString xmlExportLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Guards namespaceBaseValue(). Both are function-local statics, made on first use, so they work
// even when called while other globals are still being initialised.
QMutex &namespaceLock()
{
    static QMutex lock;
    return lock;
}

// Returns a reference to shared state: hold namespaceLock() for as long as the reference is used.
QString &namespaceBaseValue()
{
    static QString base = u"http://www.tavrel.com"_s;
    return base;
}

const QString qhtml2Type = u"com.tavrel.qhtml2"_s;

QString nameOf(const ManagedObject *object)
{
    return object ? object->stringValue(u"name"_s) : QString();
}

// The null UUID stands for "no identity": a null object, an entity without the attribute, or
// stored data that is not exactly 16 bytes. identifierForObject() does not remember objects with a
// null UUID.
QUuid uuidOf(const ManagedObject *object)
{
    if (!object || !object->entity().hasAttribute(u"uuidData"_s))
        return {};
    const QByteArray data = object->dataValue(u"uuidData"_s);
    return data.size() == 16 ? QUuid::fromRfc4122(data) : QUuid();
}

// Fixed-width lower-case hex, so comparing the texts orders them like the UUID bytes. Objects
// without a UUID share the all-zero text, sort first, and keep their incoming order in a stable
// sort.
QString uuidKey(const ManagedObject *object)
{
    return uuidOf(object).toString(QUuid::WithoutBraces);
}

// The value is compared as unsigned: a stored -1 becomes the largest quint64 and sorts last. A
// null object counts as 0.
quint64 numberOf(const ManagedObject *object)
{
    return object ? quint64(object->integerValue(u"number"_s)) : 0;
}

// A set query term is what makes a tag or a group "smart". The object must not be null; the entity
// is asked first because not every entity has the relationship.
bool hasQueryTerm(const ManagedObject *object)
{
    return object->entity().hasRelationship(u"queryTerm"_s)
        && object->toOne(u"queryTerm"_s) != nullptr;
}

// The "size" and count attributes are taken from lists filtered here, so null and deleted objects
// neither appear nor count.
QList<ManagedObject *> liveObjects(const QList<ManagedObject *> &objects)
{
    QList<ManagedObject *> live;
    live.reserve(objects.size());
    for (ManagedObject *object : objects)
        if (object && !object->isDeleted())
            live.append(object);
    return live;
}

// QString's operator< compares UTF-16 code units, so "Z" comes before "a" and the user's locale
// has no influence on the file. The sort has to be stable: family() sorts by UUID first and relies
// on equal names keeping that order.
void sortByName(QList<ManagedObject *> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return nameOf(a) < nameOf(b);
    });
}

// Numbers compare as numbers, so 9 comes before 10; the name only decides between equal numbers.
void sortByNumberThenName(QList<ManagedObject *> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const ManagedObject *a, const ManagedObject *b) {
        if (numberOf(a) != numberOf(b))
            return numberOf(a) < numberOf(b);
        return nameOf(a) < nameOf(b);
    });
}

// Objects without an order of their own, in UUID order: the same project gives the same file.
void sortByUUID(QList<ManagedObject *> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return uuidKey(a) < uuidKey(b);
    });
}

// The key of a link's end for sorting: the name, or the number and then the name.
auto linkOrder(bool sourceNumbered, bool targetNumbered)
{
    // The two flags are captured by value, since the comparator outlives this call.
    return [=](const ManagedObject *a, const ManagedObject *b) {
        const auto key = [](const ManagedObject *end, bool numbered) {
            // An end without numbering gets 0 in the number slot, so its name alone decides. A
            // missing end gives 0 and an empty name and therefore sorts first.
            return std::make_pair(numbered ? numberOf(end) : 0, nameOf(end));
        };
        const ManagedObject *as = a->toOne(u"source"_s), *bs = b->toOne(u"source"_s);
        const ManagedObject *at = a->toOne(u"target"_s), *bt = b->toOne(u"target"_s);
        // The source is compared before the target. With codes as unnumbered sources and
        // quotations as numbered targets, ("Fear", 2) comes before ("Fear", 10), and both come
        // before ("Hope", 1).
        const auto ka = std::make_pair(key(as, sourceNumbered), key(at, targetNumbered));
        const auto kb = std::make_pair(key(bs, sourceNumbered), key(bt, targetNumbered));
        if (ka != kb)
            return ka < kb;
        // Parallel links between the same ends tie on names and numbers; the UUID keeps their
        // order from depending on the fetch.
        return uuidKey(a) < uuidKey(b);
    };
}

// The lines of \a text: split at LF, CR, CRLF, U+0085, U+2028 and U+2029; a terminator at the
// very end gives no further line.
QStringList linesOf(const QString &text)
{
    // CRLF has to be the first alternative. With the character class first, a CR and its LF would
    // match separately and give an extra empty line.
    static const QRegularExpression breaks(u"\r\n|[\n\r\u0085\u2028\u2029]"_s);
    QStringList lines = text.split(breaks);
    // Removes one empty line at most: "a\nb\n" splits into "a", "b" and "" and gives two lines,
    // while "a\n\n" still gives "a" and one empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The file the document streams into. Every block goes straight to the file and every write is
// checked: a buffered stream would write its last block only when closed, where its error would
// be lost and a shortened file taken for the document.
struct XMLOutputFile
{
    // -1 means that no file is open; closeXMLOutput() sets it back to -1.
    int descriptor = -1;
    // The errno of a failed write or close, 0 while all is well. It is the way the cause gets past
    // libxml2, whose own functions only report a negative result.
    int error = 0;
};

// The write callback of the libxml2 output buffer: it returns the length when everything was
// written, or -1.
int writeXMLOutput(void *context, const char *bytes, int length)
{
    auto *file = static_cast<XMLOutputFile *>(context);
    int done = 0;
    // write() may take fewer bytes than offered. If 1500 of 4000 are taken, the next turn offers
    // the remaining 2500 from offset 1500.
    while (done < length) {
        const ssize_t written = ::write(file->descriptor, bytes + done, size_t(length - done));
        if (written < 0) {
            // A signal interrupted the call before any byte was taken, so the same piece is tried
            // again.
            if (errno == EINTR)
                continue;
            file->error = errno;
            return -1;
        }
        done += int(written);
    }
    return length;
}

// The close callback, called by libxml2 when its buffer is closed and directly by
// performWithContext() when there is no buffer. An earlier write error is kept in preference to an
// error from close(), and a second call finds -1 and closes nothing.
int closeXMLOutput(void *context)
{
    auto *file = static_cast<XMLOutputFile *>(context);
    if (file->descriptor >= 0 && ::close(file->descriptor) != 0 && !file->error)
        file->error = errno;
    file->descriptor = -1;
    return file->error ? -1 : 0;
}

// The pointer is valid only while the byte array lives. A temporary passed here lasts to the end
// of the full expression, which covers a libxml2 call around it; do not store the result.
const xmlChar *xc(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

} // namespace

// --- The writer of one run ----------------------------------------------------------------------

struct VKTXMLExportWriter
{
    // Thrown to leave the nested section code at once. It carries nothing: whether "failed" is set
    // tells a failure from a cancellation, so code that stops for an error must set "failed" and
    // "error" first.
    struct Stop
    {
    };

    explicit VKTXMLExportWriter(VKTXMLExportAction &exporting)
        : action(exporting)
    { }

    VKTXMLExportAction &action;
    // Created and freed by performWithContext(), not by this struct.
    xmlTextWriterPtr writer = nullptr;
    // libxml2 holds a pointer to this member as the context of its callbacks, so this struct must
    // neither move nor go away before the writer is freed.
    XMLOutputFile output;
    // Null until the lists are gathered, because the task's total is computed from them.
    VKTActionProgressTask *task = nullptr;
    // Set once and never cleared during a run; "error" then holds the first failure.
    bool failed = false;
    Platform::Error error;

    // The gathered lists.
    QList<ManagedObject *> memos, documents, synchroLists, codes, smartCodes, networks;
    // Even indexes hold the ordinary groups and odd ones the smart groups. familySection() tells
    // them apart by that parity, and gather() fills the lists by the same index.
    QList<ManagedObject *> groups[8]; // code, smart code, memo, smart memo, document, smart
                                      // document, network, smart network
    QList<ManagedObject *> codeRelations, quotationRelations;
    QList<ManagedObject *> codeCodeLinks, quotationQuotationLinks, codeQuotationLinks,
        memoQuotationLinks, memoCodeLinks, memoMemoLinks;
    // Only used for the progress total; documentsSection() reads the quotations again from the
    // layers.
    quint64 quotationCount = 0;

    bool omits(quint64 option) const { return (action.m_options & option) != 0; }

    // The only place where a recorded write error or a cancelled task ends the run. It is called
    // from the section code and not from the libxml2 callbacks, so the exception does not pass
    // through C code.
    void check()
    {
        if (failed)
            throw Stop {};
        if (task && task->isCancelled())
            throw Stop {};
    }
    void setTaskName(const char *name)
    {
        if (VKTProgressMonitor::hasCurrentProgressMonitor())
            VKTProgressMonitor::currentProgressMonitor()->setTaskName(xmlExportLocalized(name));
    }
    // One unit per written entry: handed on together (each handed on at once went through the
    // main queue, a fifth of a large project's export).
    void advance()
    {
        if (task)
            task->advanceCoalesced();
    }

    // Records the first negative result of a libxml2 call and lets the caller go on to the next
    // check(). The output is buffered, so an error can show up in a later call than the one whose
    // text caused it. The errno comes from the callback, for example ENOSPC on a full disk; EIO
    // stands in when libxml2 failed without a failed write.
    void written(int result)
    {
        if (result < 0 && !failed) {
            failed = true;
            error = Platform::Error::posix(output.error ? output.error : EIO, action.m_writtenPath);
        }
    }
    void start(const char *name) { written(xmlTextWriterStartElement(writer, BAD_CAST name)); }
    void end() { written(xmlTextWriterEndElement(writer)); }
    // Allowed only between start() and the element's first text or child: once the start tag is
    // closed, libxml2 refuses the attribute and the export fails. A null string gives an attribute
    // with an empty value.
    void attribute(const char *name, const QString &value)
    {
        written(xmlTextWriterWriteAttribute(writer, BAD_CAST name, xc(value.toUtf8())));
    }
    void count(const char *name, qint64 value) { attribute(name, QString::number(value)); }
    void text(const QString &value)
    {
        written(xmlTextWriterWriteString(writer, xc(value.toUtf8())));
    }
    // An element holding only text.
    void textElement(const char *name, const QString &value)
    {
        start(name);
        text(value);
        end();
    }

    // Requesting an identifier may create it, so the order of the requests decides the numbers.
    QString id(const ManagedObject *object) { return action.identifierForObject(object); }
    // An entity without the relationship, or an object without a creator, gives an empty author.
    static QString user(const ManagedObject *object)
    {
        const ManagedObject *creator = object->entity().hasRelationship(u"creatingUser"_s)
            ? object->toOne(u"creatingUser"_s)
            : nullptr;
        return VKTXMLExportAction::validXMLString(nameOf(creator));
    }
    static QString clean(const ManagedObject *object)
    {
        return VKTXMLExportAction::validXMLString(nameOf(object));
    }
    static QString date(const ManagedObject *object, const char *key)
    {
        return VKTXMLExportAction::stringFromDate(object->dateValue(QString::fromUtf8(key)));
    }

    // --- Gathering ---

    QList<ManagedObject *> fetch(const char *taskName, const QString &entity)
    {
        // Fetches all objects of an entity in m_project's context, which performWithContext() has
        // exchanged for the action's own context by then. No order is asked for, so lists that are
        // written get sorted afterwards.
        setTaskName(taskName);
        Platform::ManagedObjectContext *context = action.m_project->managedObjectContext();
        return liveObjects(Platform::ObjectStoreConvenience::findAll(*context, entity));
    }

    void gather()
    {
        setTaskName("Gathering project information");
        memos = fetch("Gathering project information: Memos", u"Memo"_s);
        sortByName(memos);
        documents = fetch("Gathering project information: Documents", u"Document"_s);
        sortByNumberThenName(documents);
        setTaskName("Gathering project information: Quotations");
        // Only live quotations are counted, as documentsSection() writes only those.
        for (const ManagedObject *document : documents)
            for (const ManagedObject *layer : document->toMany(u"layers"_s))
                quotationCount += quint64(liveObjects(layer->toMany(u"quotations"_s)).size());
        synchroLists = fetch("Gathering project information: SynchroLists", u"SynchroList"_s);
        QList<ManagedObject *> tags = fetch("Gathering project information: Codes", u"Tag"_s);
        sortByName(tags);
        // The tags are sorted before they are split, so both lists are in name order without
        // another sort.
        for (ManagedObject *tag : tags)
            (hasQueryTerm(tag) ? smartCodes : codes).append(tag);
        setTaskName("Gathering project information: Smart Codes");
        networks = fetch("Gathering project information: Networks", u"Network"_s);
        sortByName(networks);
        // The rows must stay in the order of the indexes of "groups". The item types 8, 7, 3 and
        // 12 are the ones that identifierForObject() turns into the prefixes cf, mf, df and nf.
        const struct
        {
            const char *name;
            quint64 itemType;
            bool smart;
        } groupLists[8] = {
            { "Gathering project information: Code Groups", 8, false },
            { "Gathering project information: Code Smart Groups", 8, true },
            { "Gathering project information: Memo Groups", 7, false },
            { "Gathering project information: Memo Smart Groups", 7, true },
            { "Gathering project information: Document Groups", 3, false },
            { "Gathering project information: Document Smart Groups", 3, true },
            { "Gathering project information: Network Groups", 12, false },
            { "Gathering project information: Network Smart Groups", 12, true },
        };
        // Each turn fetches all groups and keeps those of one item type and one kind, so a group
        // lands in one list at most, and in none when its type is not in the table.
        for (int index = 0; index < 8; ++index) {
            for (ManagedObject *group : fetch(groupLists[index].name, u"EntityGroup"_s))
                if (quint64(group->integerValue(u"itemEntityType"_s)) == groupLists[index].itemType
                    && hasQueryTerm(group) == groupLists[index].smart)
                    groups[index].append(group);
            sortByName(groups[index]);
        }
        for (ManagedObject *relation :
             fetch("Gathering project information: Relations", u"Relation"_s)) {
            // Type 1 relates codes and type 2 relates quotations; a relation of another type goes
            // into neither list.
            const qint64 type = relation->integerValue(u"relationType"_s);
            if (type == 1)
                codeRelations.append(relation);
            else if (type == 2)
                quotationRelations.append(relation);
        }
        setTaskName("Gathering project information: Relations");
        sortByName(codeRelations);
        sortByName(quotationRelations);
        codeCodeLinks = fetch("Gathering project information: Code-Code Links", u"TagTagLink"_s);
        std::stable_sort(codeCodeLinks.begin(), codeCodeLinks.end(), linkOrder(false, false));
        quotationQuotationLinks = fetch("Gathering project information: Quotation-Quotation Links",
                                        u"QuotationQuotationLink"_s);
        // Quotations are ordered by number and then name on both ends; codes and memos have only
        // their name as a key.
        std::stable_sort(quotationQuotationLinks.begin(), quotationQuotationLinks.end(),
                         linkOrder(true, true));
        codeQuotationLinks
            = fetch("Gathering project information: Code-Quotation Links", u"TagQuotationLink"_s);
        std::stable_sort(codeQuotationLinks.begin(), codeQuotationLinks.end(),
                         linkOrder(false, true));
        memoQuotationLinks
            = fetch("Gathering project information: Memo-Quotation Links", u"MemoQuotationLink"_s);
        std::stable_sort(memoQuotationLinks.begin(), memoQuotationLinks.end(),
                         linkOrder(false, true));
        memoCodeLinks = fetch("Gathering project information: Memo-Code Links", u"MemoTagLink"_s);
        std::stable_sort(memoCodeLinks.begin(), memoCodeLinks.end(), linkOrder(false, false));
        memoMemoLinks = fetch("Gathering project information: Memo-Memo Links", u"MemoMemoLink"_s);
        std::stable_sort(memoMemoLinks.begin(), memoMemoLinks.end(), linkOrder(false, false));
    }

    quint64 progressTotal() const
    {
        // Documents count twice because dataSourcesSection() and documentsSection() each advance
        // once per document. The 1 at the end is the step that performWithContext() takes after
        // the file is in place.
        quint64 total = 2 * quint64(documents.size()) + quint64(synchroLists.size())
            + quint64(codes.size()) + quint64(smartCodes.size())
            + quint64(memos.size())
            // Each written network advances too: counted, so that the task never runs over.
            + quint64(networks.size());
        for (const auto &list : groups)
            total += quint64(list.size());
        total += quint64(codeRelations.size() + quotationRelations.size());
        total += quint64(codeCodeLinks.size() + quotationQuotationLinks.size()
                         + codeQuotationLinks.size() + memoQuotationLinks.size()
                         + memoCodeLinks.size() + memoMemoLinks.size());
        return total + quotationCount + 1;
    }

    // --- Shared parts ---

    void comments(const ManagedObject *object)
    {
        // Call this after the entry's last attribute. A "comment" child closes the start tag, so
        // an attribute written later would fail, but only for objects that have comments.
        if (omits(VKTXMLExportOptionOmitComments)
            || !object->entity().hasRelationship(u"comments"_s))
            return;
        QList<ManagedObject *> list = liveObjects(object->toMany(u"comments"_s));
        sortByUUID(list);
        for (const ManagedObject *comment : list) {
            const QString plain = comment->stringValue(u"plainText"_s);
            start("comment");
            attribute("type", u"text/html"_s);
            // Counts UTF-16 units of the uncleaned text. That equals the length of the written
            // text, since validXMLString() replaces characters one for one.
            count("size", plain.size());
            if (!plain.isEmpty())
                textElement("p", VKTXMLExportAction::validXMLString(plain));
            end();
            check();
        }
    }

    // A "content" or memo "comment" element: "size" and one "p" per line of the cleaned text.
    void lines(const char *name, const QString &plain, bool typed)
    {
        // The size covers the whole cleaned text with its line breaks, while the "p" elements hold
        // the lines without them: "ab\ncd" gives size 5 and two elements of two characters each.
        const QString cleaned = VKTXMLExportAction::validXMLString(plain);
        start(name);
        if (typed)
            attribute("type", u"text/html"_s);
        count("size", cleaned.size());
        if (!cleaned.isEmpty())
            for (const QString &line : linesOf(cleaned))
                textElement("p", line);
        end();
    }

    // An element holding the "size" of \a list and one entry per object of it.
    template<typename Entry>
    void listElement(const char *name, const QList<ManagedObject *> &list, Entry &&entry)
    {
        // "size" is an attribute and must be written before the entries, which is why the callers
        // pass complete, already filtered lists. An empty list still gives its element, with size
        // 0.
        start(name);
        count("size", list.size());
        for (const ManagedObject *object : list)
            entry(object);
        end();
    }

    // The opening of an entry: its element with the object's name and identifier; the identifier.
    QString startEntry(const char *element, const ManagedObject *object)
    {
        start(element);
        attribute("name", clean(object));
        // Requested even if an option has left out other sections, so entries are numbered in the
        // order in which they are first met.
        const QString identifier = id(object);
        attribute("id", identifier);
        return identifier;
    }
    // The closing of an entry, one step of the task.
    void endEntry()
    {
        // The check comes after the element is closed and the step is counted, so a cancelled run
        // stops between entries.
        end();
        advance();
        check();
    }
    // The author and the dates of an entry.
    void authorAndDates(const ManagedObject *object)
    {
        attribute("au", user(object));
        attribute("cDate", date(object, "creationDate"));
        attribute("mDate", date(object, "modificationDate"));
    }
    // Upper-case hex without braces, unlike the lower-case form that uuidKey() gives for sorting.
    static QString guid(const ManagedObject *object)
    {
        return uuidOf(object).toString(QUuid::WithoutBraces).toUpper();
    }

    // --- Sections of the entities ---

    void projectSection()
    {
        setTaskName("Writing project section");
        start("dovaZode");
        attribute("name", clean(action.m_project));
        authorAndDates(action.m_project);
        attribute("lastPD", QString());
        attribute("prot", u"private"_s);
        comments(action.m_project);
        end();
    }

    void coAuthorsSection()
    {
        setTaskName("Writing co-authors section");
        start("coAuthors");
        end();
    }

    // The content handle of a document's medium: its UUID and its main content's type.
    static std::pair<QUuid, QString> contentOf(const ManagedObject *document)
    {
        // Returns a null UUID when the document has no medium or the medium has no content handle;
        // both callers then leave out what refers to the data source. A handle without main
        // content keeps its UUID and gets an empty type.
        auto *medium = dynamic_cast<VKTMedium *>(document->toOne(u"medium"_s));
        if (!medium)
            return {};
        ManagedObject *handle = medium->contentHandle();
        if (!handle)
            return {};
        const ManagedObject *content = handle->toOne(u"mainContent"_s);
        return { uuidOf(handle), content ? content->stringValue(u"type"_s) : QString() };
    }

    void dataSourcesSection()
    {
        setTaskName("Writing data sources section");
        listElement("dataSources", documents, [this](const ManagedObject *document) {
            const auto [handle, type] = contentOf(document);
            if (!handle.isNull()) {
                const Platform::UniformType uniform = Platform::UniformType::fromIdentifier(type);
                QString mime;
                // The first matching branch decides, so the order of the tests matters for a type
                // that conforms to more than one of them. All image types are written as "bmp".
                if (uniform.conformsTo(Platform::kUTTypeImage)) {
                    mime = u"bmp"_s;
                } else if (uniform.conformsTo(Platform::kUTTypePlainText)) {
                    // Ends the whole export, not just this entry. "failed" must be set before the
                    // throw, or performWithContext() would take the Stop for a cancellation.
                    failed = true;
                    error = Platform::Error(
                        VKTErrorDomain, 262,
                        { { Platform::LocalizedDescriptionKey,
                            xmlExportLocalized(
                                "No renderer type for plain text documents available") } });
                    throw Stop {};
                } else if (uniform.conformsTo(Platform::kUTTypeHTML) || type == qhtml2Type) {
                    mime = u"text/qhtml"_s;
                } else if (uniform.conformsTo(Platform::kUTTypePDF)) {
                    mime = u"text/pdf"_s;
                } else if (uniform.conformsTo(Platform::kUTTypeMovie)
                           || uniform.conformsTo(Platform::kUTTypeVideo)) {
                    mime = u"vid"_s;
                } else if (uniform.conformsTo(Platform::kUTTypeAudio)) {
                    mime = u"snd"_s;
                } else {
                    // An unknown type does not stop the export: it is logged and its identifier
                    // written in place of a mime name.
                    TAVREL_LOG(lcExports, Warning).noquote()
                        << u"Unknown content type: %1"_s.arg(type);
                    mime = type;
                }
                start("dataSource");
                // The identifier belongs to the content handle, not to the document.
                // documentsSection() asks for it with the same handle and writes it as "loc",
                // which ties the two entries together.
                attribute("id", action.identifierForContentHandle(handle));
                attribute("loc", QString());
                attribute("mime", mime);
                attribute("renderer", QString());
                end();
            }
            // Outside the condition, so that a document without a content handle takes its step
            // too.
            advance();
            check();
        });
    }

    void quotation(const ManagedObject *object)
    {
        // An object that is not a VKTQuotation is still written, with its stored name, an empty
        // "loc" and no content.
        const auto *quotation = dynamic_cast<const VKTQuotation *>(object);
        start("q");
        attribute("name",
                  VKTXMLExportAction::validXMLString(quotation ? quotation->displayName()
                                                               : nameOf(object)));
        attribute("id", id(object));
        authorAndDates(object);
        QString loc;
        if (quotation) {
            if (const VKTLocatorPtr locator = quotation->locatorObject()) {
                loc = VKTLocatorView::asString(locator.get());
                // Tests for null, not for empty: a null string is taken as a locator that could
                // not be put into words and ends the export, while an empty string would be
                // written as it is. A quotation without a locator does not get here and has an
                // empty "loc".
                if (loc.isNull()) {
                    failed = true;
                    error = Platform::Error(
                        VKTErrorDomain, 262,
                        { { Platform::LocalizedDescriptionKey,
                            xmlExportLocalized("Unable to generate string from locator %@")
                                .replace(u"%@"_s, locator->className()) } });
                    throw Stop {};
                }
            }
        }
        attribute("loc", loc);
        // The content is a child element, so it has to follow "loc", the last attribute.
        if (quotation && VKTQuotationView::hasTextContent(*quotation))
            lines("content", VKTQuotationView::textContent(*quotation), false);
        comments(object);
        endEntry();
    }

    void documentsSection()
    {
        // Leaves out "primDocs" with its quotations. The data sources do not depend on this
        // option, and links or groups can still ask for document and quotation identifiers.
        if (omits(VKTXMLExportOptionOmitDocuments))
            return;
        setTaskName("Writing document section");
        listElement("primDocs", documents, [this](const ManagedObject *document) {
            startEntry("primDoc", document);
            if (const QUuid handle = contentOf(document).first; !handle.isNull())
                attribute("loc", action.identifierForContentHandle(handle));
            authorAndDates(document);
            attribute("qIndex", QString());
            comments(document);
            if (!omits(VKTXMLExportOptionOmitQuotations)) {
                // The quotations of all layers are merged and then sorted together, so the layers
                // do not show in the file.
                QList<ManagedObject *> quotations;
                for (const ManagedObject *layer : document->toMany(u"layers"_s))
                    quotations += liveObjects(layer->toMany(u"quotations"_s));
                sortByNumberThenName(quotations);
                listElement("quotations", quotations,
                            [this](const ManagedObject *q) { quotation(q); });
            }
            endEntry();
        });
    }

    // A code, or a smart code with its (unwritten) query instead of its link counts.
    void code(const ManagedObject *tag, bool smart)
    {
        startEntry(smart ? "superCode" : "code", tag);
        authorAndDates(tag);
        attribute("color", VKTXMLExportAction::stringFromColor(tag->toOne(u"color"_s)));
        attribute("guid", guid(tag));
        if (smart) {
            attribute("query", QString());
        } else {
            // Adds the code links in both directions: two live links on one side and one on the
            // other give 3. Deleted links do not count.
            count("cCount",
                  liveObjects(tag->toMany(u"linksToTags"_s)).size()
                      + liveObjects(tag->toMany(u"linksFromTags"_s)).size());
            count("qCount", liveObjects(tag->toMany(u"linksToQuotations"_s)).size());
        }
        comments(tag);
        endEntry();
    }

    void codesSection()
    {
        if (omits(VKTXMLExportOptionOmitCodes))
            return;
        setTaskName("Writing codes section");
        listElement("codes", codes, [this](const ManagedObject *tag) { code(tag, false); });
        setTaskName("Writing smart codes section");
        listElement("superCodes", smartCodes,
                    [this](const ManagedObject *tag) { code(tag, true); });
    }

    void memosSection()
    {
        if (omits(VKTXMLExportOptionOmitMemosAndNetworks))
            return;
        setTaskName("Writing memos section");
        listElement("memos", memos, [this](const ManagedObject *memo) {
            // The memo's identifier is written twice, as "id" by startEntry() and again as "fn",
            // hence the returned value.
            const QString identifier = startEntry("memo", memo);
            authorAndDates(memo);
            attribute("type", u"Memo"_s);
            attribute("mime", u"text/html"_s);
            attribute("guid", guid(memo));
            attribute("fn", identifier);
            lines("comment", memo->stringValue(u"plainText"_s), false);
            endEntry();
        });
    }

    // --- Groups and networks ---

    void family(const ManagedObject *group, const char *element, const char *membersKey, bool smart,
                bool membersNumbered)
    {
        startEntry(element, group);
        authorAndDates(group);
        attribute("guid", guid(group));
        // A smart group has no stored members to write: it gets an empty "query" and no items. Its
        // callers pass a null membersKey, which is read only for ordinary groups.
        if (smart)
            attribute("query", QString());
        comments(group);
        if (!smart) {
            QList<ManagedObject *> members
                = liveObjects(group->toMany(QString::fromUtf8(membersKey)));
            // The order of the two sorts matters: by UUID first, then stably by number or name, so
            // that members with equal keys end up in UUID order.
            sortByUUID(members);
            if (membersNumbered)
                sortByNumberThenName(members);
            else
                sortByName(members);
            for (const ManagedObject *member : members) {
                start("item");
                // Gives the identifier already written for the member, or a new one when an option
                // has left out the member's own section.
                attribute("id", id(member));
                end();
                check();
            }
        }
        endEntry();
    }

    void familySection(int list, const char *section, const char *entry, const char *taskName,
                       const char *membersKey, bool membersNumbered)
    {
        if (omits(VKTXMLExportOptionOmitGroups))
            return;
        setTaskName(taskName);
        // Capturing by reference works because listElement() calls the lambda before it returns
        // and keeps no copy.
        listElement(section, groups[list], [&](const ManagedObject *group) {
            family(group, entry, membersKey, list % 2 == 1, membersNumbered);
        });
    }

    void groupsSection()
    {
        setTaskName("Writing groups section");
        // Written even when the groups are omitted: each familySection() then returns at once and
        // "families" stays empty. The network groups are not part of it; document() writes them
        // after the networks.
        start("families");
        familySection(0, "codeFamilies", "codeFamily", "Writing code groups section",
                      "includedTags", false);
        check();
        familySection(1, "superCodeFamilies", "superCodeFamily", "Writing code groups section",
                      nullptr, false);
        check();
        familySection(2, "memoFamilies", "memoFamily", "Writing memo groups section",
                      "includedMemos", false);
        check();
        familySection(3, "superMemoFamilies", "superMemoFamily", "Writing memo groups section",
                      nullptr, false);
        check();
        familySection(4, "primDocFamilies", "primDocFamily", "Writing document groups section",
                      "includedDocuments", true);
        check();
        familySection(5, "superPrimDocFamilies", "superPrimDocFamily",
                      "Writing document groups section", nullptr, true);
        check();
        end();
    }

    void networksSection()
    {
        if (omits(VKTXMLExportOptionOmitMemosAndNetworks))
            return;
        setTaskName("Writing network section");
        static const char *const nodeKeys[]
            = { "documentNodes", "entityGroupNodes", "layerNodes", "memoNodes",
                "networkNodes",  "quotationNodes",   "tagNodes" };
        listElement("netViews", networks, [this](const ManagedObject *network) {
            QList<ManagedObject *> nodes;
            for (const char *key : nodeKeys)
                nodes += liveObjects(network->toMany(QString::fromUtf8(key)));
            // Nodes have no UUID of their own: by the shown entity's, then by place.
            std::stable_sort(
                nodes.begin(), nodes.end(), [](const ManagedObject *a, const ManagedObject *b) {
                    const auto key = [](const ManagedObject *node) {
                        // The coordinates separate several nodes that show the same entity. A node
                        // without an entity has the all-zero key and comes first.
                        return std::make_tuple(uuidKey(node->toOne(u"representedEntity"_s)),
                                               node->integerValue(u"frameX"_s),
                                               node->integerValue(u"frameY"_s));
                    };
                    return key(a) < key(b);
                });
            startEntry("netView", network);
            attribute("au", user(network));
            attribute("cDate", date(network, "creationDate"));
            count("size", nodes.size());
            comments(network);
            for (const ManagedObject *node : nodes) {
                start("node");
                // Empty for a node without an entity and for a kind of entity that
                // identifierForObject() does not number.
                attribute("obj", id(node->toOne(u"representedEntity"_s)));
                count("x", node->integerValue(u"frameX"_s));
                count("y", node->integerValue(u"frameY"_s));
                const qint64 width = node->integerValue(u"frameWidth"_s);
                const qint64 height = node->integerValue(u"frameHeight"_s);
                // The two sizes are written together or not at all: width 120 with height 0 gives
                // both attributes, 0 with 0 gives neither.
                if (width != 0 || height != 0) {
                    count("width", width);
                    count("height", height);
                }
                end();
                check();
            }
            endEntry();
        });
    }

    void networkGroupsSection(int list, const char *section, const char *entry)
    {
        if (omits(VKTXMLExportOptionOmitGroups))
            return;
        setTaskName("Writing network groups section");
        listElement(section, groups[list], [&](const ManagedObject *group) {
            // List 6 holds the ordinary network groups, whose members are read by key; list 7
            // holds the smart ones, which need no key.
            family(group, entry, list == 6 ? "includedNetworks" : nullptr, list == 7, false);
        });
    }

    // --- Links and relations ---

    void links(const char *section, const char *entry, const QList<ManagedObject *> &list,
               const char *sourceName, const char *targetName, bool related)
    {
        listElement(section, list, [&](const ManagedObject *link) {
            start(entry);
            // Links between two codes or two quotations name the relation they stand for and carry
            // author and creation date. The other links only name their two ends.
            if (related) {
                attribute("rel", id(link->toOne(u"relation"_s)));
                attribute(sourceName, id(link->toOne(u"source"_s)));
                attribute(targetName, id(link->toOne(u"target"_s)));
                attribute("au", user(link));
                attribute("cDate", date(link, "creationDate"));
            } else {
                attribute(sourceName, id(link->toOne(u"source"_s)));
                attribute(targetName, id(link->toOne(u"target"_s)));
            }
            comments(link);
            end();
        });
    }

    void relations(const char *section, const char *entry, const QList<ManagedObject *> &list)
    {
        listElement(section, list, [&](const ManagedObject *relation) {
            start(entry);
            attribute("id", id(relation));
            attribute("label1",
                      VKTXMLExportAction::validXMLString(relation->stringValue(u"symbolicName"_s)));
            attribute("label2",
                      VKTXMLExportAction::validXMLString(relation->stringValue(u"shortName"_s)));
            // Transitive wins when a relation is marked both transitive and symmetric; with
            // neither mark it is written as asymmetric.
            attribute("formalProp",
                      relation->boolValue(u"transitive"_s)      ? u"transitive"_s
                          : relation->boolValue(u"symmetric"_s) ? u"symmetric"_s
                                                                : u"asymmetric"_s);
            attribute("layout", u"U"_s);
            attribute("descr", clean(relation));
            attribute("au", user(relation));
            comments(relation);
            end();
        });
    }

    void linksSection()
    {
        if (omits(VKTXMLExportOptionOmitLinks))
            return;
        setTaskName("Writing links section");
        start("links");
        start("objectSegmentLinks");
        links("codings", "iLink", codeQuotationLinks, "obj", "qRef", false);
        links("memoings", "iLink", memoQuotationLinks, "obj", "qRef", false);
        end();
        // The relations come before the links that use them, so their identifiers are given in the
        // relations' name order and not in the order in which links happen to mention them.
        relations("codeLinkProtos", "codeLinkProto", codeRelations);
        links("codeLinks", "codeLink", codeCodeLinks, "source", "target", true);
        relations("hyperLinkProtos", "hyperLinkProto", quotationRelations);
        links("hyperLinks", "hyperLink", quotationQuotationLinks, "source", "target", true);
        links("memoMemoLinks", "memoMemoLink", memoMemoLinks, "source", "target", false);
        links("memoCodeLinks", "memoCodeLink", memoCodeLinks, "source", "target", false);
        end();
    }

    // --- The document ---

    void document()
    {
        written(xmlTextWriterSetIndent(writer, 1));
        written(xmlTextWriterSetIndentString(writer, BAD_CAST "  "));
        // With US-ASCII as the encoding, libxml2 writes other characters as numeric character
        // references, é as number 233. The file stays readable for programs that do not know
        // UTF-8.
        written(xmlTextWriterStartDocument(writer, "1.0", "US-ASCII", "yes"));
        start("ziziziRU");
        attribute("xmlns:trml", VKTXMLExportAction::namespaceBase() + u"/project/ns2003"_s);
        attribute("lastSaved", VKTXMLExportAction::stringFromDate(QDateTime::currentDateTime()));
        attribute("creator", u"Tavrel"_s);
        attribute("method", u"TRML (TAVREL Markup Language)"_s);
        attribute("version", u"7.1.5"_s);
        attribute("mode", u"complete"_s);
        // The first point where a failure set before document() was called ends the run.
        check();
        projectSection();
        check();
        coAuthorsSection();
        check();
        dataSourcesSection();
        check();
        documentsSection();
        check();
        codesSection();
        check();
        memosSection();
        check();
        groupsSection();
        check();
        networksSection();
        check();
        networkGroupsSection(6, "networkFamilies", "networkFamily");
        check();
        networkGroupsSection(7, "superNetworkFamilies", "superNetworkFamily");
        check();
        linksSection();
        check();
        end();
        written(xmlTextWriterEndDocument(writer));
        check();
    }
};

// --- The action -------------------------------------------------------------------------------

VKTXMLExportAction::VKTXMLExportAction(const QUrl &url, VKTProject *project, quint64 options)
    : m_url(url)
    , m_project(project)
    , m_options(options)
{
    // The run reads the project's context, name and object ID without testing the pointer.
    TAVREL_PARAMETER_ASSERT(project);
}

VKTXMLExportAction::~VKTXMLExportAction() = default;

QString VKTXMLExportAction::className() const
{
    return u"VKTXMLExportAction"_s;
}

QString VKTXMLExportAction::namespaceBase()
{
    // The string is copied into the result before the lock is released, so the caller holds no
    // reference to the shared value.
    QMutexLocker locker(&namespaceLock());
    return namespaceBaseValue();
}

void VKTXMLExportAction::setNamespaceBase(const QString &base)
{
    QMutexLocker locker(&namespaceLock());
    namespaceBaseValue() = base;
}

QString VKTXMLExportAction::stringFromDate(const QDateTime &date)
{
    // An invalid date gives a null string, which ends up as an empty attribute.
    if (!date.isValid())
        return QString();
    // Local time without an offset: 10:00 UTC is written as 12:00:00 on a machine two hours ahead,
    // so files made in different zones differ.
    return date.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
}

QString VKTXMLExportAction::stringFromColor(const ManagedObject *color)
{
    if (!color)
        return QString();
    // Stored components beyond a byte (imported data) are taken as full.
    const auto component
        = [&](const QString &key) { return std::clamp<qint64>(color->integerValue(key), 0, 255); };
    // Two upper-case hex digits each for red, green and blue: 255, 128 and 0 give FF8000. A stored
    // 300 becomes FF and a negative value 00.
    return QString::asprintf("%02X%02X%02X", unsigned(component(u"foregroundRed"_s)),
                             unsigned(component(u"foregroundGreen"_s)),
                             unsigned(component(u"foregroundBlue"_s)));
}

QString VKTXMLExportAction::validXMLString(const QString &text)
{
    // A null text also comes back as an empty string that is not null.
    if (text.isEmpty())
        return QString(u""_s);
    QString clean = text;
    // Replaces each character that XML 1.0 does not allow with one space, so the length and the
    // positions stay the same. Markup characters are left alone, because libxml2 escapes them when
    // writing.
    for (qsizetype index = 0; index < clean.size(); ++index) {
        const char16_t c = clean.at(index).unicode();
        if (QChar::isHighSurrogate(c) && index + 1 < clean.size()
            && clean.at(index + 1).isLowSurrogate()) {
            // A complete surrogate pair is kept; stepping over its second half keeps that from
            // being taken for a lone surrogate below.
            ++index;
            continue;
        }
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        // Tab, line feed and carriage return are the control characters below U+0020 that may
        // stay. A surrogate that gets here has no partner.
        if (control || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c))
            clean[index] = u' ';
    }
    return clean;
}

QString VKTXMLExportAction::uniqueRelationIdentifier(const QString &name, QStringList *given)
{
    // Names are compared after cleaning and in upper case, so "part of" and "Part Of" count as the
    // same name.
    const QString candidate = validXMLString(name).toUpper();
    QString identifier;
    // An empty name never gives an empty identifier: "REL" and a number.
    if (!candidate.isEmpty() && !given->contains(candidate)) {
        identifier = candidate;
    } else {
        const QString base = candidate.isEmpty() ? u"REL"_s : candidate;
        // Tries 1, 2, 3 and so on until the result is free, since a relation may already bear such
        // a name: "A1", "A" and "A" in this order give A1, A and A2. Unnamed relations become
        // REL1, REL2 and so on.
        for (qint64 suffix = 1;; ++suffix) {
            identifier = base + QString::number(suffix);
            if (!given->contains(identifier))
                break;
        }
    }
    given->append(identifier);
    return identifier;
}

QString VKTXMLExportAction::identifierForContentHandle(const QUuid &uuid)
{
    if (uuid.isNull())
        return QString();
    // Documents that share a content handle get the same identifier.
    if (const auto found = m_identifiers.constFind(uuid); found != m_identifiers.cend())
        return *found;
    const QString identifier = u"doc_%1"_s.arg(++m_counters[u"doc"_s]);
    m_identifiers.insert(uuid, identifier);
    return identifier;
}

QString VKTXMLExportAction::identifierForObject(const ManagedObject *object)
{
    if (!object)
        return QString();
    const QUuid uuid = uuidOf(object);
    // Only objects with a UUID can be found again; one without gets a new identifier on each call.
    if (!uuid.isNull())
        if (const auto found = m_identifiers.constFind(uuid); found != m_identifiers.cend())
            return *found;
    const QString entity = object->entityName();
    // Each kind has its own counter, increased before use, so numbering starts at 1.
    const auto next = [&](const QString &kind) { return ++m_counters[kind]; };
    QString identifier;
    if (entity == u"Document"_s) {
        // The document's number followed by the counter: document 4, if it is the third one asked
        // for, becomes pd_4_3. The counter keeps identifiers apart when numbers repeat.
        identifier = u"pd_%1_%2"_s.arg(numberOf(object)).arg(next(u"pd"_s));
    } else if (entity == u"Quotation"_s) {
        const ManagedObject *layer = object->toOne(u"layer"_s);
        const ManagedObject *document = layer ? layer->toOne(u"document"_s) : nullptr;
        // Document number, quotation number and a counter that runs across all documents, as in
        // q4_12_57. A quotation without a layer or document has 0 in the first place.
        identifier = u"q%1_%2_%3"_s.arg(numberOf(document)).arg(numberOf(object)).arg(next(u"q"_s));
    } else if (entity == u"Tag"_s) {
        const QString kind = hasQueryTerm(object) ? u"sco"_s : u"co"_s;
        identifier = u"%1_%2"_s.arg(kind).arg(next(kind));
    } else if (entity == u"Memo"_s) {
        identifier = u"me_%1"_s.arg(next(u"me"_s));
    } else if (entity == u"Network"_s) {
        identifier = u"nw_%1"_s.arg(next(u"nw"_s));
    } else if (entity == u"EntityGroup"_s) {
        // Smart groups get an "s" in front, so "scf" and "cf" count separately. A group of an
        // unlisted item type has no identifier and uses up no number.
        const bool smart = hasQueryTerm(object);
        QString kind;
        switch (object->integerValue(u"itemEntityType"_s)) {
        case 8:
            kind = u"cf"_s;
            break;
        case 7:
            kind = u"mf"_s;
            break;
        case 3:
            kind = u"df"_s;
            break;
        case 12:
            kind = u"nf"_s;
            break;
        default:
            return QString();
        }
        if (smart)
            kind.prepend(u's');
        identifier = u"%1_%2"_s.arg(kind).arg(next(kind));
    } else if (entity == u"Relation"_s) {
        identifier = uniqueRelationIdentifier(nameOf(object), &m_relationIdentifiers);
    } else {
        return QString();
    }
    // Remembered here so that later references find the same identifier. The early returns above
    // skip this, so a null identifier is never stored.
    if (!uuid.isNull())
        m_identifiers.insert(uuid, identifier);
    return identifier;
}

namespace {

// Syncs the file at \a path; false with the error.
bool syncFile(const QString &path, Platform::Error *error)
{
    int failure = Platform::FileSystem::injectedFault(FaultStep::SyncFile, path);
    if (!failure) {
        // Opened anew because the descriptor used for writing is already closed; fsync() works on
        // a read-only descriptor too.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // errno is saved before close() gets a chance to change it.
        if (fd < 0 || ::fsync(fd) != 0)
            failure = errno;
        if (fd >= 0)
            ::close(fd);
    }
    if (failure) {
        *error = Platform::Error::posix(failure, path);
        return false;
    }
    return true;
}

bool renameOnto(const QString &from, const QString &to, Platform::Error *error)
{
    // rename() replaces an existing target in one step: a reader sees either the old file or the
    // new one. Both paths have to be on the same file system.
    int failure = Platform::FileSystem::injectedFault(FaultStep::RenameIntoPlace, to);
    if (!failure
        && std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failure = errno;
    if (failure) {
        *error = Platform::Error::posix(failure, to);
        return false;
    }
    // Syncing the folder makes the new name itself last through a crash. Its result is not
    // reported, as the target has already been replaced by then.
    const int folder
        = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

// Runs the export in steps whose order matters: switch to the action's context, gather, choose a
// path, stream the document, close, sync, and only then rename. Up to the rename a failure or a
// cancellation leaves an existing target untouched.
VKTActionResultPtr VKTXMLExportAction::performWithContext(VKTActionContext &context)
{
    VKTXMLExportWriter run(*this);
    m_writtenPath.clear();
    m_keptFile.reset();

    // The project in the action's own context.
    std::shared_ptr<Platform::ManagedObjectContext> projectContext = context.projectContext();
    VKTProject *project = m_project;
    // Managed objects belong to their context, so the project is looked up by its ID in the
    // context of this action.
    if (projectContext && m_project->managedObjectContext() != projectContext.get()) {
        Platform::Error error;
        project = dynamic_cast<VKTProject *>(
            projectContext->existingObjectWithID(m_project->objectID(), &error));
        if (!project)
            return VKTActionResult::failureWithError(error);
    }
    VKTProject *given = m_project;
    m_project = project;
    // The writer reads m_project, which therefore points to the looked-up project during the run;
    // the guard puts the given one back on every way out.
    const auto restore = qScopeGuard([&] { m_project = given; });

    // Stands outside the try block below, so gathering must not call check(): nothing here would
    // catch the Stop.
    run.gather();
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, run.progressTotal(),
                               xmlExportLocalized("Exporting project ")
                                   + u"\"%1\""_s.arg(project->name()));
    run.task = &task;
    // Starts the numbering afresh, so a second run of the same action gives the same identifiers
    // as the first.
    m_identifiers.clear();
    m_counters.clear();
    m_relationIdentifiers.clear();

    // Where the document is written: beside the target, or in the temporary folder.
    std::shared_ptr<Platform::TemporaryFile> temporary;
    QString target;
    if (m_url.isEmpty()) {
        temporary = std::make_shared<Platform::TemporaryFile>();
        temporary->setPrefix(u"VKTXMLExport-"_s);
        temporary->setSuffix(u".xml"_s);
        if (temporary->path().isEmpty())
            return VKTActionResult::failureWithError(temporary->error());
        m_writtenPath = temporary->path();
    } else {
        target = m_url.toLocalFile();
        const QFileInfo info(target);
        // A hidden name with 12 random hex digits: Report.xml is first written as .Report.<12
        // digits>.xml. Being in the target's folder keeps the later rename on one file system. The
        // two-argument arg() fills both places at once, so a "%1" in the file's name does no harm.
        m_writtenPath = info.absoluteDir().filePath(u".%1.%2.xml"_s.arg(
            info.completeBaseName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
    }
    // Deletes the pending file, or leaves a temporary one to its own object. The path is emptied,
    // so writtenData() returns nothing after a failed run; build any error that names the path
    // before calling this.
    const auto removePending = [&] {
        if (!temporary)
            QFile::remove(m_writtenPath);
        m_writtenPath.clear();
    };

    int failure
        = Platform::FileSystem::injectedFault(FaultStep::CreateTemporaryFile, m_writtenPath);
    if (!failure) {
        // O_TRUNC empties the temporary file, which may exist already. The mode 0666, reduced by
        // the umask, applies only to a file created here.
        run.output.descriptor = ::open(QFile::encodeName(m_writtenPath).constData(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (run.output.descriptor < 0)
            failure = errno ? errno : EIO;
    }
    if (!failure) {
        // The writer owns the buffer, which closes the file when the writer is freed.
        xmlOutputBufferPtr buffer
            = xmlOutputBufferCreateIO(writeXMLOutput, closeXMLOutput, &run.output, nullptr);
        run.writer = buffer ? xmlNewTextWriter(buffer) : nullptr;
        if (!run.writer) {
            // xmlNewTextWriter() takes over the buffer only when it succeeds. Otherwise the buffer
            // is closed here, which closes the file as well.
            if (buffer)
                xmlOutputBufferClose(buffer);
            else
                closeXMLOutput(&run.output);
            failure = ENOMEM;
        }
    }
    if (failure) {
        // Built before removePending(), which empties the path that the error names.
        const Platform::Error error = Platform::Error::posix(failure, m_writtenPath);
        removePending();
        return VKTActionResult::failureWithError(error);
    }
    bool cancelled = false;
    try {
        if (const int injected
            = Platform::FileSystem::injectedFault(FaultStep::WriteData, m_writtenPath)) {
            // An injected write fault is only recorded; document() then stops at its first check,
            // the way a real write error would.
            run.failed = true;
            run.error = Platform::Error::posix(injected, m_writtenPath);
        }
        run.document();
    } catch (const VKTXMLExportWriter::Stop &) {
        // Stop without a recorded failure means that the user cancelled.
        cancelled = !run.failed;
    }
    // Writes what is still buffered and runs closeXMLOutput(). It has to come before the test of
    // output.error and before the file is synced, renamed or removed.
    xmlFreeTextWriter(run.writer);
    run.writer = nullptr;
    // The last block and the closing are only checked here.
    if (!run.failed && !cancelled && run.output.error) {
        run.failed = true;
        run.error = Platform::Error::posix(run.output.error, m_writtenPath);
    }
    if (cancelled || run.failed) {
        removePending();
        return cancelled ? VKTActionResult::cancelled()
                         : VKTActionResult::failureWithError(run.error);
    }
    Platform::Error error;
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // target's name on an incomplete file.
    if (!syncFile(m_writtenPath, &error)) {
        removePending();
        return VKTActionResult::failureWithError(error);
    }
    // The last point at which cancelling has an effect, since after the rename the previous target
    // is gone.
    if (task.isCancelled()) {
        removePending();
        return VKTActionResult::cancelled();
    }
    if (!temporary) {
        if (!renameOnto(m_writtenPath, target, &error)) {
            removePending();
            return VKTActionResult::failureWithError(error);
        }
        // From here on writtenData() reads the final file; the pending name no longer exists.
        m_writtenPath = target;
    } else {
        // Holds on to the temporary file so that it can still be read after the run; the next run
        // lets it go at its start.
        m_keptFile = temporary;
    }
    // The extra step counted by progressTotal(), taken only when the file is in place.
    task.advance();
    context.setUndoActionName(xmlExportLocalized("Export Project"));
    return VKTActionResult::unchanged();
}

QByteArray VKTXMLExportAction::writtenData() const
{
    // Empty before a run, after a failed one, and when the file cannot be opened; the caller
    // cannot tell these cases apart.
    if (m_writtenPath.isEmpty())
        return {};
    QFile file(m_writtenPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<Platform::XMLDocument> VKTXMLExportAction::xmlDocument() const
{
    const QByteArray data = writtenData();
    // No data gives a null pointer, so test the result before using it. The file is read and
    // parsed again on each call.
    if (data.isEmpty())
        return {};
    return Platform::XMLDocument::fromData(data);
}
