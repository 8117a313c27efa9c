// The HPRX 2 reader's routing, over a reader whose every family operation records its call: the
// start and end tables, the pre-pass's counts, the project check, the order of the end-of-document
// work, the stop after the first failure or a cancel, progress, and the linked-media decision.

#include "ProjectImport/VKTHPRX2Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/XML/TextSpool.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Monitor that adds up what the reader reports, so a test can check the total units and the number
// of reports separately. It still forwards to the base class, and the hook lets a test act in the
// middle of a read, for example to cancel at a chosen report.
class RoutingMonitor : public VKTProgressMonitor
{
public:
    // Both counters keep growing over successive reads, since the monitor belongs to the fixture
    // and not to the reader. A test that reads more than once sets them back to 0 before it
    // measures again.
    quint64 done = 0;
    int updates = 0;
    // Empty means no hook. Once set, it stays in place for later reads until a test replaces it.
    std::function<void()> onUpdate;
    void updateTask(quint64 units) override
    {
        // The counters move before the hook runs, so the hook sees the current report included:
        // updates == 10 holds during the tenth call, not after it.
        done += units;
        ++updates;
        VKTProgressMonitor::updateTask(units);
        if (onUpdate)
            onUpdate();
    }
};

// Delegate of a plain file that is not a zip: entry reads give nothing, extraction answers false,
// and every creator is accepted. The reader therefore meets no obstacle from this side, and a
// failure in a test comes from the operation or check that the test chose.
class RoutingDelegate : public VKTHPRXParserDelegate
{
public:
    // Not owned. The fixture's read() points it at its monitor before it builds the reader; until
    // then monitor() returns null.
    RoutingMonitor *progress = nullptr;
    QUrl URL() const override { return QUrl::fromLocalFile(u"/tmp/Study.hprx"_s); }
    VKTProgressMonitor *monitor() const override { return progress; }
    int projectFormat() const override { return PlainFormat; }
    QList<VKTExchangeFileInfo> allFileInfos() const override { return {}; }
    std::optional<QByteArray> dataFromPathInZip(const QString &, Platform::Error *) override
    {
        return std::nullopt;
    }
    void dataFromPathsInZip(const QSet<QString> &, const EntryBlock &) override { }
    bool extractPathInZip(const QString &, const QString &, Platform::Error *) override
    {
        return false;
    }
    bool isCreatorCompatible(const VKTHPRXCreatorInfo &, Platform::Error *) const override
    {
        return true;
    }
    Platform::Error defaultErrorWithUnderlyingError(const Platform::Error &) const override
    {
        // The underlying error is dropped. The domain differs from the "Family" and "Project"
        // domains used below, so a test that compares domains can tell this error from the ones it
        // provoked.
        return Platform::Error(VKTErrorDomain, 262);
    }
    QString defaultErrorRecoverySuggestionForCreatorInfo(const VKTHPRXCreatorInfo *) const override
    {
        return {};
    }
};

// The operation's name is turned into a string, so the recorded text, the value of failing and the
// names in the expected lists are all the method's exact spelling. A renamed operation has to be
// renamed in those strings too, which the compiler doesn't check, while override does catch a
// changed signature.
#define RECORDS(operation)                                                                         \
    void operation(const Attributes &attributes) override                                          \
    {                                                                                              \
        record(#operation, attributes);                                                            \
    }
// For operations that hand their outcome back. The failure travels only in the return value here,
// which tests that the reader takes up a returned failure and doesn't rely on one being recorded
// for it.
#define RECORDS_RESULT(operation)                                                                  \
    VKTActionResultPtr operation(const Attributes &attributes) override                            \
    {                                                                                              \
        record(#operation, attributes);                                                            \
        return resultOf(#operation);                                                               \
    }
// The empty braces make an empty optional, so end work is recorded as the bare operation name with
// no id after it.
#define RECORDS_END(operation)                                                                     \
    void operation() override                                                                      \
    {                                                                                              \
        record(#operation, {});                                                                    \
    }

// Every family operation records "<operation> <id>"; an operation named in failing records (or,
// with a result, returns) a failure of code 7.
class RecordingReader : public VKTHPRX2Parser
{
public:
    using VKTHPRX2Parser::VKTHPRX2Parser;

    // One entry per call, in call order. Tests compare the whole list, so an extra, missing or
    // swapped call shows up. Each read builds a new reader, so the list starts empty every time.
    QStringList calls;
    // Name of the one operation that shall fail. Left empty it matches none, because no operation
    // has an empty name.
    QString failing;
    // The answer of checkProject(). False makes the first guarded element fail.
    bool projectThere = true;
    // Receives the attributes of each medium the pre-pass hands over for checking. Those calls are
    // left out of the calls list, so this hook is how a test observes them.
    std::function<void(const Attributes &)> onMedium;
    // Runs for operations that go through record(). The overrides that append to calls themselves,
    // such as checkProject() and the two linked-media questions, don't reach it.
    std::function<void(const QString &call)> onCall;

    static Platform::Error failure() { return Platform::Error(u"Family"_s, 7); }
    using VKTHPRX2Parser::setHasLinkedContents;
    // False means copy the linked media, true means link them, which leads on to the folder
    // question.
    bool answerLinked = false;
    // Empty stands for a folder panel closed without a choice. It also decides whether the
    // existing linked files can be initialized.
    QString folder;

protected:
    // The optional separates end work, which has no attributes, from a start whose element lacks
    // an id; both are recorded as the bare name. With an id the entry becomes, for example,
    // "createTagWithAttributes t2".
    void record(const char *operation, const std::optional<Attributes> &attributes)
    {
        QString call = QString::fromLatin1(operation);
        if (attributes && attributes->contains(u"id"))
            call += u' ' + attributes->value(u"id");
        calls.append(call);
        // The hook comes after the call is in the list and before the failure is recorded, so
        // whatever the hook does is already in place when the reader learns of the failure.
        if (onCall)
            onCall(call);
        // Operations that return a result are left out, since resultOf() delivers their failure.
        // Recording it here as well would hide a reader that ignores the returned value.
        if (failing == QLatin1StringView(operation) && !isResultOperation(operation))
            recordResult(VKTActionResult::failureWithError(failure()));
    }
    // Must name exactly the operations declared with RECORDS_RESULT below. One missing here would
    // have its failure both recorded and returned, and the test of the returned path would prove
    // nothing for it.
    static bool isResultOperation(const char *operation)
    {
        const QString name = QString::fromLatin1(operation);
        return name == u"createTextLocatorWithAttributes"_s
            || name == u"createPDFTextLocatorWithAttributes"_s
            || name == u"createTextPositionWithAttributes"_s;
    }
    // The counterpart of the failure branch in record(): the same error, but given back to the
    // reader instead of recorded on it.
    VKTActionResultPtr resultOf(const char *operation) const
    {
        return failing == QLatin1StringView(operation)
            ? VKTActionResult::failureWithError(failure())
            : VKTActionResult::success();
    }

    bool checkProject() override
    {
        // Noted without an id, so the expected lists hold a plain "checkProject" in front of each
        // guarded element's operation.
        calls.append(u"checkProject"_s);
        // The check records its own failure and then answers false. The routing tests expect the
        // element's operation to be left out and this error to be the import's result.
        if (!projectThere)
            recordResult(VKTActionResult::failureWithError(Platform::Error(u"Project"_s, 1)));
        return projectThere;
    }
    // Takes the document's id as a plain string and not the attributes, so the entry ends in the
    // value of docId and not in that of the element's id.
    void addDocumentToCurrentSynchroList(const QString &documentID) override
    {
        calls.append(u"addDocumentToCurrentSynchroList "_s + documentID);
    }
    void checkMediumXMLElementForLinkedContents(const Attributes &attributes) override
    {
        if (onMedium)
            onMedium(attributes);
    }
    bool askUserIfLinkedDocumentsShouldImportAsLinked() override
    {
        calls.append(u"askUserIfLinkedDocumentsShouldImportAsLinked"_s);
        return answerLinked;
    }
    QString showLinkedDocumentsFolderPicker() override
    {
        calls.append(u"showLinkedDocumentsFolderPicker"_s);
        return folder;
    }
    // Succeeds only when a folder was chosen and leaves the error untouched. With an empty folder
    // the tests expect the import to end at the picker, before this is called.
    bool initializeExistingLinkedContentFilesWithError(Platform::Error *) override
    {
        calls.append(u"initializeExistingLinkedContentFilesWithError"_s);
        return !folder.isEmpty();
    }

    // The macro follows the signature: RECORDS for operations that take attributes and return
    // nothing, RECORDS_RESULT for those that return a result, RECORDS_END for those without
    // parameters. The names are spelled as the base class has them, including
    // createWordListEntryAttributes, which has no "With", and the expected lists must follow that
    // spelling.
    RECORDS(checkStoredProjectWithAttributes)
    RECORDS(createProjectWithAttributes)
    RECORDS(createUserWithAttributes)
    RECORDS(createColorWithAttributes)
    RECORDS(createContentEntryWithAttributes)
    RECORDS(createSubContentEntryWithAttributes)
    RECORDS(createAttachmentEntryWithAttributes)
    RECORDS(createMediumWithAttributes)
    RECORDS(createMediaLinkWithAttributes)
    RECORDS(createDocumentWithAttributes)
    RECORDS(createGeoDocumentWithAttributes)
    RECORDS(createLayerWithAttributes)
    RECORDS(markCommentForCreationWithAttributes)
    RECORDS(createQuotationWithAttributes)
    RECORDS(createGeoLocatorWithAttributes)
    RECORDS(createGraphicLocatorWithAttributes)
    RECORDS_RESULT(createTextLocatorWithAttributes)
    RECORDS_RESULT(createPDFTextLocatorWithAttributes)
    RECORDS(createPDFGraphicLocatorWithAttributes)
    RECORDS(createMultimediaLocatorWithAttributes)
    RECORDS(createSynchroListWithAttributes)
    RECORDS(createSynchroListEntryWithAttributes)
    RECORDS(createWordListWithAttributes)
    RECORDS(createWordListEntryAttributes)
    RECORDS_RESULT(createTextPositionWithAttributes)
    RECORDS(createMultimediaPositionWithAttributes)
    RECORDS(registerMemoTypeWithAttributes)
    RECORDS(createMemoWithAttributes)
    RECORDS(createTagWithAttributes)
    RECORDS(createTagGroupWithAttributes)
    RECORDS(createDocumentGroupWithAttributes)
    RECORDS(createNetworkGroupWithAttributes)
    RECORDS(createMemoGroupWithAttributes)
    RECORDS(addItemToCurrentGroup)
    RECORDS(createTagTagRelationWithAttributes)
    RECORDS(createQuotationQuotationRelationWithAttributes)
    RECORDS(createTagTagLinkWithAttributes)
    RECORDS(createQuotationQuotationLinkWithAttributes)
    RECORDS(createTagQuotationLinkWithAttributes)
    RECORDS(createMemoQuotationLinkWithAttributes)
    RECORDS(createMemoTagLinkWithAttributes)
    RECORDS(createMemoMemoLinkWithAttributes)
    RECORDS(createNetworkWithAttributes)
    RECORDS(markNetworkNodeForCreationWithAttributes)
    RECORDS(createQueryTermWithAttributes)
    RECORDS(createQueryTermEmptyWithAttributes)
    RECORDS(createQueryTermIdentityWithAttributes)
    RECORDS(createQueryTermQuotationCooccurrenceWithAttributes)
    RECORDS(createQueryTermQuotationEnclosesWithAttributes)
    RECORDS(createQueryTermQuotationFollowsWithAttributes)
    RECORDS(createQueryTermQuotationIsEnclosedByWithAttributes)
    RECORDS(createQueryTermQuotationOverlapsAtEndWithAttributes)
    RECORDS(createQueryTermQuotationOverlapsAtStartWithAttributes)
    RECORDS(createQueryTermQuotationPrecedesWithAttributes)
    RECORDS(createQueryTermSemanticAllAncestorsWithAttributes)
    RECORDS(createQueryTermSemanticAllDescendantsWithAttributes)
    RECORDS(createQueryTermSemanticSiblingsWithAttributes)
    RECORDS(createQueryTermSetComplementWithAttributes)
    RECORDS(createQueryTermSetIntersectionWithAttributes)
    RECORDS(createQueryTermSetExactlyOneWithAttributes)
    RECORDS(createQueryTermSetUnionWithAttributes)
    RECORDS_END(finalizeImport)
    RECORDS_END(finalizeProject)
    RECORDS_END(finalizeMedia)
    RECORDS_END(finalizeMemos)
    RECORDS_END(finalizeQueries)
    RECORDS_END(clearCurrentDocument)
    RECORDS_END(clearCurrentLayer)
    RECORDS_END(clearCurrentSynchroList)
    RECORDS_END(clearCurrentSynchroListEntry)
    RECORDS_END(clearCurrentQuotation)
    RECORDS_END(clearCurrentTag)
    RECORDS_END(clearCurrentQueryTerm)
    RECORDS_END(popCurrentQueryTermStack)
    RECORDS_END(clearCurrentNetwork)
    RECORDS_END(clearCurrentWordList)
    RECORDS_END(validateProject)
};

#undef RECORDS
#undef RECORDS_RESULT
#undef RECORDS_END

// Keeps the spool, the monitor, the delegate and the last reader alive after a read, so a test can
// inspect calls, counts and progress once parsing is over. The test framework builds a new fixture
// for each test, so a cancel flag or a hook carries over between the reads of one test but not
// into the next test.
class HPRX2Routing : public ::testing::Test
{
protected:
    // A document of \a version whose root holds \a body.
    static QByteArray document(const QString &body, const QString &version = u"2.2"_s)
    {
        // Both placeholders are filled by one call with two arguments, so a percent sign and digit
        // inside the body isn't taken for a placeholder. The creator and its version match the
        // creator information that read() gives to the reader.
        return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ziziziRU version=\"%1\" "
                "creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n%2\n</ziziziRU>\n"_s
                    .arg(version, body))
            .toUtf8();
    }
    // Reads \a xml with a recording reader; its result.
    VKTActionResultPtr read(const QByteArray &xml, quint64 version = VKTHPRXDefinition::version22)
    {
        // A new spool is filled for each read, so lineCount() refers to the latest document. Tests
        // that compare progress with it do so before they read again.
        spool = std::make_unique<Platform::TextSpool>();
        Platform::Error error;
        // An EXPECT and not an ASSERT, because the asserting form returns without a value and
        // can't be used in a function that returns one.
        EXPECT_TRUE(spool->create(folder.path(), xml, {}, &error))
            << error.debugDescription().toStdString();
        delegate.progress = &monitor;
        // The version given here is separate from the one written in the document. A caller that
        // changes one has to change the other, as the 2.0 case does.
        reader
            = std::make_unique<RecordingReader>(version,
                                                VKTHPRXCreatorInfo::creatorOfFileWithPlatformString(
                                                    VKTHPRXCreatorPlatformStringMac, u"8.4.4"_s),
                                                *spool, false, &delegate);
        // The reader is created in here, so this is a test's chance to set its fields and hooks
        // between construction and parsing.
        if (configure)
            configure(*reader);
        // The task is announced as 105 percent of the lines, while the tests expect the reader to
        // report the line count and no more. The multiplication comes first because the arithmetic
        // is on integers: 44 lines give 46, whereas 105 / 100 taken first would be 1 and lose the
        // surplus.
        monitor.beginTask(quint64(spool->lineCount()) * 105 / 100);
        VKTActionContext context;
        const VKTActionResultPtr result = reader->parseInContext(context, QUuid::createUuid());
        monitor.endTask();
        return result;
    }

    QTemporaryDir folder;
    std::unique_ptr<Platform::TextSpool> spool;
    RoutingMonitor monitor;
    RoutingDelegate delegate;
    // Declared after the spool, the monitor and the delegate it was built on, so at the end of a
    // test it is destroyed before them.
    std::unique_ptr<RecordingReader> reader;
    // Stays set for later reads of the same test until it is replaced, and is applied to each new
    // reader.
    std::function<void(RecordingReader &)> configure;
};

// Every row of the start and end tables, once, each element empty: its start routes to its
// operation (the guarded ones after the project check), its end to its end's work. Names are
// matched in any case, except the ends of "media" and "dataSources".
TEST_F(HPRX2Routing, EveryElementReachesItsOperation)
{
    const struct
    {
        const char *element;
        // Whether a project check comes before the start. It is independent of the start
        // operation: unspecifiedPos is guarded but routes nowhere, so it leaves just the check in
        // the list.
        bool guarded;
        const char *start; // "": nothing at the start
        const char *end; // "": nothing at the end
    } rows[] = {
        { "dovaZode", false, "createProjectWithAttributes", "finalizeProject" },
        { "user", false, "createUserWithAttributes", "" },
        { "USER", false, "createUserWithAttributes", "" },
        { "color", true, "createColorWithAttributes", "" },
        { "memoType", true, "registerMemoTypeWithAttributes", "" },
        { "content", true, "createContentEntryWithAttributes", "" },
        { "subContent", true, "createSubContentEntryWithAttributes", "" },
        { "attachment", true, "createAttachmentEntryWithAttributes", "" },
        { "medium", true, "createMediumWithAttributes", "" },
        { "comment", false, "markCommentForCreationWithAttributes", "" },
        { "mediaLink", true, "createMediaLinkWithAttributes", "" },
        { "document", true, "createDocumentWithAttributes", "clearCurrentDocument" },
        { "geoDocument", true, "createGeoDocumentWithAttributes", "clearCurrentDocument" },
        { "layer", true, "createLayerWithAttributes", "clearCurrentLayer" },
        { "memo", true, "createMemoWithAttributes", "" },
        { "quotation", true, "createQuotationWithAttributes", "clearCurrentQuotation" },
        { "Quotation", true, "createQuotationWithAttributes", "clearCurrentQuotation" },
        { "geoLoc", true, "createGeoLocatorWithAttributes", "" },
        { "graphicLoc", true, "createGraphicLocatorWithAttributes", "" },
        { "segmentedTextLoc", true, "createTextLocatorWithAttributes", "" },
        { "pdfIndexLoc", true, "createPDFTextLocatorWithAttributes", "" },
        { "pdfGraphicLoc", true, "createPDFGraphicLocatorWithAttributes", "" },
        { "multimediaLoc", true, "createMultimediaLocatorWithAttributes", "" },
        { "synchroSequence", true, "createSynchroListWithAttributes", "clearCurrentSynchroList" },
        { "synchroDoc", true, "addDocumentToCurrentSynchroList", "" },
        { "synchronization", true, "createSynchroListEntryWithAttributes",
          "clearCurrentSynchroListEntry" },
        { "segmentedTextPos", true, "createTextPositionWithAttributes", "" },
        { "multimediaPos", true, "createMultimediaPositionWithAttributes", "" },
        { "unspecifiedPos", true, "", "" },
        { "tag", true, "createTagWithAttributes", "clearCurrentTag" },
        { "tagGroup", true, "createTagGroupWithAttributes", "" },
        { "documentGroup", true, "createDocumentGroupWithAttributes", "" },
        { "networkGroup", true, "createNetworkGroupWithAttributes", "" },
        { "memoGroup", true, "createMemoGroupWithAttributes", "" },
        { "smartMemoGroup", true, "createMemoGroupWithAttributes", "" },
        { "item", true, "addItemToCurrentGroup", "" },
        { "queryTerm", false, "createQueryTermWithAttributes", "clearCurrentQueryTerm" },
        { "qtEmpty", false, "createQueryTermEmptyWithAttributes", "popCurrentQueryTermStack" },
        { "qtAtomic", false, "createQueryTermIdentityWithAttributes", "" },
        { "qtCooccur", false, "createQueryTermQuotationCooccurrenceWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtEnclose", false, "createQueryTermQuotationEnclosesWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtFollows", false, "createQueryTermQuotationFollowsWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtWithin", false, "createQueryTermQuotationIsEnclosedByWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtOverlapped", false, "createQueryTermQuotationOverlapsAtEndWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtOverlaps", false, "createQueryTermQuotationOverlapsAtStartWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtPrecedes", false, "createQueryTermQuotationPrecedesWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtUp", false, "createQueryTermSemanticAllAncestorsWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtSub", false, "createQueryTermSemanticAllDescendantsWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtSib", false, "createQueryTermSemanticSiblingsWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtNot", false, "createQueryTermSetComplementWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtAnd", false, "createQueryTermSetIntersectionWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtXOr", false, "createQueryTermSetExactlyOneWithAttributes",
          "popCurrentQueryTermStack" },
        { "qtOr", false, "createQueryTermSetUnionWithAttributes", "popCurrentQueryTermStack" },
        { "tagTagRel", true, "createTagTagRelationWithAttributes", "" },
        { "quotQuotRel", true, "createQuotationQuotationRelationWithAttributes", "" },
        { "tagTagLink", true, "createTagTagLinkWithAttributes", "" },
        { "quotQuotLink", true, "createQuotationQuotationLinkWithAttributes", "" },
        { "tagQuotLink", true, "createTagQuotationLinkWithAttributes", "" },
        { "memoQuotLink", true, "createMemoQuotationLinkWithAttributes", "" },
        { "memoTagLink", true, "createMemoTagLinkWithAttributes", "" },
        { "memoMemoLink", true, "createMemoMemoLinkWithAttributes", "" },
        { "networkView", true, "createNetworkWithAttributes", "clearCurrentNetwork" },
        { "node", true, "markNetworkNodeForCreationWithAttributes", "" },
        { "wordList", true, "createWordListWithAttributes", "clearCurrentWordList" },
        { "wordListEntry", true, "createWordListEntryAttributes", "" },
        // Sections: only some ends do work, two of them only when written exactly.
        { "media", false, "", "finalizeMedia" },
        { "Media", false, "", "" },
        { "memos", false, "", "finalizeMemos" },
        { "Memos", false, "", "finalizeMemos" },
        { "queryTerms", false, "", "finalizeQueries" },
        { "dataSources", false, "", "" },
        { "relations", false, "", "" },
        { "colors", false, "", "" },
        { "somethingElse", false, "", "" },
    };
    QString body;
    // Recorded first, ahead of any element in the body, and without an id because the root element
    // carries none.
    QStringList expected { u"checkStoredProjectWithAttributes"_s };
    int n = 0;
    for (const auto &row : rows) {
        // The running number makes each row's id unique, so a call can be traced to its row even
        // where several elements share an operation. The fourth row becomes a color element with
        // id "e4" and docId "d4".
        const QString id = u"e%1"_s.arg(++n);
        // The first arg() fills the name and the id, the second the remaining placeholder with the
        // number. The elements are written empty and side by side, yet each still has a start and
        // an end, so one pass exercises both tables.
        body += u"<%1 id=\"%2\" docId=\"d%3\"/>\n"_s.arg(QLatin1StringView(row.element), id).arg(n);
        if (row.guarded)
            expected.append(u"checkProject"_s);
        const QString start = QString::fromLatin1(row.start);
        // The exception among the operations: it is recorded with the docId value. For synchroDoc,
        // the twenty-fifth row, that is "addDocumentToCurrentSynchroList d25", where the general
        // form would end in "e25".
        if (start == u"addDocumentToCurrentSynchroList"_s)
            expected.append(start + u" d"_s + QString::number(n));
        else if (!start.isEmpty())
            expected.append(start + u' ' + id);
        // Looks at the first character, which is the terminator for an empty string, so rows
        // without end work add nothing.
        if (*row.end)
            expected.append(QString::fromLatin1(row.end));
    }
    expected.append({ u"finalizeImport"_s, u"validateProject"_s });

    const auto result = read(document(body));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(reader->calls, expected);

    // 2.0 and 2.1 define no word lists: their elements pass by.
    const auto older = read(document(u"<wordList id=\"w\"/><wordListEntry id=\"x\"/>"_s, u"2.0"_s),
                            VKTHPRXDefinition::version20);
    ASSERT_TRUE(older->isSuccess());
    // read() has replaced the reader, so this list holds just the calls of the second document.
    // Neither a project check nor an operation is left by the two word list elements.
    EXPECT_EQ(reader->calls,
              QStringList({ u"checkStoredProjectWithAttributes"_s, u"finalizeImport"_s,
                            u"validateProject"_s }));
}

// The pre-pass counts exact names only, documents of both kinds together, and none of its
// elements reaches an operation.
TEST_F(HPRX2Routing, ThePrePassCountsExactNames)
{
    // Each counted kind that appears with a capital letter here is meant to be missed by the count
    // but still routed, which shows that the two passes match names differently.
    const auto result = read(document(
        u"<users><user id=\"u1\"/><User id=\"u2\"/></users>"
        "<documents><document id=\"d1\"/><geoDocument id=\"d2\"/><Document id=\"d3\"/></documents>"
        "<quotation id=\"q1\"/><quotation id=\"q2\"/><Quotation id=\"q3\"/>"
        "<tagQuotLink id=\"l1\"/><memoMemoLink id=\"l2\"/><node id=\"n1\"/>"_s));
    ASSERT_TRUE(result->isSuccess());
    const auto &counts = reader->elementCounts();
    // One and not two: "User" is not counted.
    EXPECT_EQ(counts.numUsers, 1);
    // document and geoDocument add up to two, and "Document" is left out.
    EXPECT_EQ(counts.numDocs, 2);
    EXPECT_EQ(counts.numQuotations, 2);
    EXPECT_EQ(counts.numTagQuotationLinks, 1);
    EXPECT_EQ(counts.numMemoMemoLinks, 1);
    EXPECT_EQ(counts.numNetworkNodes, 1);
    // A kind that doesn't occur in the document stays at zero.
    EXPECT_EQ(counts.numTags, 0);
    // The main pass routes every one of them once, whatever its case.
    EXPECT_EQ(reader->calls.count(u"createQuotationWithAttributes q3"_s), 1);
    // Three calls for q1, q2 and q3. If the pre-pass routed as well, the elements would appear
    // twice.
    EXPECT_EQ(reader->calls.filter(u"createQuotationWithAttributes"_s).size(), 3);
}

// The first failure ends the routing: a failing project check skips its element's operation, a
// failing located operation stops at once, a failure recorded at an element's end lets the next
// start through and nothing after; the end-of-document validation does not run.
TEST_F(HPRX2Routing, NothingIsRoutedAfterTheFirstFailure)
{
    // The order matters. dovaZode needs no check, so it succeeds even without a project, and c1 is
    // the first guarded element. t1 lies inside q1, so a failure there would show an end that
    // still ran. Two tags follow the media section: t2 may still start after a failure at that
    // section's end, t3 may not.
    const QString body = u"<dovaZode id=\"p\"/>\n<colors><color id=\"c1\"/></colors>\n"
                         "<quotation id=\"q1\"><segmentedTextLoc id=\"t1\"/></quotation>\n"
                         "<media></media>\n<tag id=\"t2\"/>\n"
                         "<tag id=\"t3\"/>"_s;
    const struct
    {
        const char *label;
        bool projectThere;
        QString failing;
        // Tells which failure was reported: "Project" comes from checkProject(), "Family" from the
        // operation named in failing.
        QString domain;
        QStringList calls;
    } cases[] = {
        { "project check",
          false,
          {},
          u"Project"_s,
          { u"checkStoredProjectWithAttributes"_s, u"createProjectWithAttributes p"_s,
            u"finalizeProject"_s, u"checkProject"_s } },
        { "at an element's start",
          true,
          u"createQuotationWithAttributes"_s,
          u"Family"_s,
          { u"checkStoredProjectWithAttributes"_s, u"createProjectWithAttributes p"_s,
            u"finalizeProject"_s, u"checkProject"_s, u"createColorWithAttributes c1"_s,
            u"checkProject"_s, u"createQuotationWithAttributes q1"_s } },
        { "located operation",
          true,
          u"createTextLocatorWithAttributes"_s,
          u"Family"_s,
          { u"checkStoredProjectWithAttributes"_s, u"createProjectWithAttributes p"_s,
            u"finalizeProject"_s, u"checkProject"_s, u"createColorWithAttributes c1"_s,
            u"checkProject"_s, u"createQuotationWithAttributes q1"_s, u"checkProject"_s,
            u"createTextLocatorWithAttributes t1"_s } },
        { "at an element's end",
          true,
          u"finalizeMedia"_s,
          u"Family"_s,
          { u"checkStoredProjectWithAttributes"_s, u"createProjectWithAttributes p"_s,
            u"finalizeProject"_s, u"checkProject"_s, u"createColorWithAttributes c1"_s,
            u"checkProject"_s, u"createQuotationWithAttributes q1"_s, u"checkProject"_s,
            u"createTextLocatorWithAttributes t1"_s, u"clearCurrentQuotation"_s, u"finalizeMedia"_s,
            u"checkProject"_s, u"createTagWithAttributes t2"_s } },
    };
    for (const auto &c : cases) {
        // The lambda refers to the current case, which is fine because read() applies it within
        // the same turn of the loop. Its parameter hides the fixture's reader, which still holds
        // the previous one at that moment.
        configure = [&](RecordingReader &reader) {
            reader.projectThere = c.projectThere;
            reader.failing = c.failing;
        };
        const auto result = read(document(body));
        EXPECT_TRUE(result->isFailure()) << c.label;
        EXPECT_EQ(result->error().domain(), c.domain) << c.label;
        // The lists also show what is absent. After a failing createQuotationWithAttributes there
        // is no clearCurrentQuotation, and none of the four lists has finalizeImport or
        // validateProject.
        EXPECT_EQ(reader->calls, c.calls) << c.label;
    }
}

// A file as the export writes it: the sections' finalizers run at their ends, in the file's
// order, the root's last, and the validation after the end of the document.
TEST_F(HPRX2Routing, TheEndOfDocumentWorkRunsInTheFilesOrder)
{
    // The comments section stands after the end of dovaZode, so finalizeProject runs before
    // comment k is met, and finalizeImport after it. The query is nested to show ends running from
    // the inside out: qtAnd pops the stack, then queryTerm is cleared, then the section is
    // finalized.
    const auto result = read(document(
        u"<users><user id=\"u\"/></users>\n<dovaZode id=\"p\">\n<colors/>\n<contents/>\n"
        "<media><medium id=\"m\"/></media>\n<documents/>\n<memos><memo id=\"o\"/></memos>\n"
        "<tags/>\n<groups/>\n<queryTerms><queryTerm id=\"q\"><qtAnd><qtAtomic id=\"a\"/>"
        "</qtAnd></queryTerm></queryTerms>\n</dovaZode>\n<comments><comment id=\"k\"/></comments>"_s));
    ASSERT_TRUE(result->isSuccess());
    QStringList order;
    for (const QString &call : std::as_const(reader->calls)) {
        // Keeps the end work this test is about and drops starts, project checks and the other
        // clear calls, so a change in those doesn't disturb the comparison.
        if (call.startsWith(u"finalize"_s) || call == u"validateProject"_s
            || call.startsWith(u"popCurrent"_s) || call.startsWith(u"clearCurrentQueryTerm"_s))
            order.append(call);
    }
    EXPECT_EQ(order,
              QStringList({ u"finalizeMedia"_s, u"finalizeMemos"_s, u"popCurrentQueryTermStack"_s,
                            u"clearCurrentQueryTerm"_s, u"finalizeQueries"_s, u"finalizeProject"_s,
                            u"finalizeImport"_s, u"validateProject"_s }));
}

// Progress counts the lines of the main pass's element ends, never past the file's lines; a
// large file advances in thousandths of its lines, the last lines reported at the end. A
// cancel during either pass stops the reading with nothing routed after it.
TEST_F(HPRX2Routing, ProgressFollowsTheLinesAndACancelStops)
{
    QString body;
    for (int i = 0; i < 40; ++i)
        body += u"<tag id=\"t%1\"/>\n"_s.arg(i);
    const QByteArray xml = document(body);
    const auto whole = read(xml);
    ASSERT_TRUE(whole->isSuccess());
    // The total equals all lines of the file, including those around the tags that end no element,
    // so the rest must be reported when the document ends.
    EXPECT_EQ(monitor.done, quint64(spool->lineCount()));

    QString large;
    // A number that doesn't divide evenly into thousandths. The file has a few lines more than
    // 25003, so a step of 25 lines gives 1000 full steps and a remainder, which makes one last
    // report and explains the limit of 1001 below.
    for (int i = 0; i < 25003; ++i)
        large += u"<tag id=\"t%1\"/>\n"_s.arg(i);
    monitor.done = 0;
    monitor.updates = 0;
    ASSERT_TRUE(read(document(large))->isSuccess());
    EXPECT_EQ(monitor.done, quint64(spool->lineCount()));
    EXPECT_LE(monitor.updates, 1001);
    // The lower limit catches a reader that reports in much coarser steps, just as the upper one
    // catches a report for every line.
    EXPECT_GE(monitor.updates, 900);

    monitor.done = 0;
    monitor.updates = 0;
    // In this small file each tag's end makes its own report, so the tenth one comes at the end of
    // t9.
    monitor.onUpdate = [&] {
        if (monitor.updates == 10)
            monitor.setCancelled(true);
    };
    const auto cancelled = read(xml);
    EXPECT_TRUE(cancelled->isCancelled());
    // The tags t0 to t9 and no more. The number also relies on the pre-pass making no reports, as
    // those would bring the tenth one forward.
    EXPECT_EQ(reader->calls.filter(u"createTagWithAttributes"_s).size(), 10);
    EXPECT_FALSE(reader->calls.contains(u"validateProject"_s));

    // Cancelled before the main pass (during the pre-pass): nothing is routed at all.
    monitor.onUpdate = {};
    // Set before read() begins its task, so the test also depends on the flag surviving
    // beginTask().
    monitor.setCancelled(true);
    const auto early = read(xml);
    EXPECT_TRUE(early->isCancelled());
    // Not even the check of the stored project may appear, which otherwise comes first.
    EXPECT_TRUE(reader->calls.isEmpty()) << reader->calls.join(u", "_s).toStdString();
    monitor.setCancelled(false);
}

// The pre-pass looks at media until the first linked one and counts on to the end; the user then
// decides. Copying reads the
// whole file; linking without a folder ends the import with the general error before the main
// pass. A failed import removes the linked files it wrote, a cancelled one keeps them.
TEST_F(HPRX2Routing, TheLinkedMediaDecisionComesBeforeTheMainPass)
{
    // m1 is plain and m2 is linked. m3 stands after the linked one to show that checking stops
    // there while counting and importing go on.
    const QByteArray xml = document(
        u"<media><medium id=\"m1\"/><medium id=\"m2\" linked=\"true\"/><medium id=\"m3\"/></media>"
        "\n<tag id=\"t\"/>"_s);
    // Lives outside the reader because a new reader is made for each read; linkedCheck empties it
    // each time.
    QStringList checked;
    const auto linkedCheck = [&checked](RecordingReader &reader) {
        checked.clear();
        // Does the family's part of the pre-pass: it tells the reader when a medium is linked. m1
        // has no such attribute and counts as not linked because of the default of false. The hook
        // belongs to the reader it refers to, so the reference can't outlive it.
        reader.onMedium = [&reader, &checked](const VKTHPRX2Parser::Attributes &attributes) {
            checked.append(attributes.value(u"id"));
            if (VKTHPRXParser::booleanFromString(attributes.value(u"linked"), false)) {
                reader.setHasLinkedContents(true);
            }
        };
    };
    configure = linkedCheck;
    const auto copied = read(xml);
    ASSERT_TRUE(copied->isSuccess()) << copied->error().debugDescription().toStdString();
    EXPECT_EQ(reader->elementCounts().numMedia, 3);
    // m3 is missing here although it is among the three counted above.
    EXPECT_EQ(checked, QStringList({ u"m1"_s, u"m2"_s }));
    // The question comes even before the stored project is checked, so the user has decided before
    // anything is created.
    EXPECT_EQ(reader->calls.first(), u"askUserIfLinkedDocumentsShouldImportAsLinked"_s);
    EXPECT_TRUE(reader->calls.contains(u"createMediumWithAttributes m3"_s));
    // The answer was no, so the media are copied and no folder is asked for.
    EXPECT_FALSE(reader->importLinkedAsLinked());

    // Linking is chosen but folder stays empty, as if the panel had been closed.
    configure = [&](RecordingReader &reader) {
        linkedCheck(reader);
        reader.answerLinked = true;
    };
    // A panel closed without a folder cancels the import before the main pass.
    const auto noFolder = read(xml);
    EXPECT_TRUE(noFolder->isCancelled());
    // The exact list shows that nothing of the main pass ran, not even the check of the stored
    // project.
    EXPECT_EQ(reader->calls,
              QStringList({ u"askUserIfLinkedDocumentsShouldImportAsLinked"_s,
                            u"showLinkedDocumentsFolderPicker"_s }));

    // A linked file written during the main pass is gone after a failure and after a cancel.
    const QString written = folder.filePath(u"linked.mp4"_s);
    // Sets up a run that gets as far as the main pass with linking on: a linked medium, the answer
    // to link, and a folder that exists. The failing argument decides how the run ends.
    const auto writeLinked = [&](RecordingReader &reader, const QString &failing) {
        linkedCheck(reader);
        reader.answerLinked = true;
        reader.folder = folder.path();
        reader.failing = failing;
        reader.onCall = [&reader, &written](const QString &call) {
            // Acts at the linked medium alone, so one file is written at a known point in the main
            // pass.
            if (call != u"createMediumWithAttributes m2"_s)
                return;
            QFile file(written);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The reader learns of the file through this set, which gives it the path to remove if
            // the import doesn't complete. The file itself closes when the local object goes out
            // of scope.
            reader.createdLinkedContentFiles().insert(written);
        };
    };
    // The tag stands after the media section, so the file is written and registered before the
    // failure occurs.
    configure = [&](RecordingReader &reader) { writeLinked(reader, u"createTagWithAttributes"_s); };
    EXPECT_TRUE(read(xml)->isFailure());
    EXPECT_FALSE(QFile::exists(written));
    configure = [&](RecordingReader &reader) {
        writeLinked(reader, {});
        // Replaces the hook that writeLinked has just installed with one that also cancels. No
        // operation is set to fail, so the cancel alone ends this run.
        reader.onCall = [&reader, &written, this](const QString &call) {
            if (call != u"createMediumWithAttributes m2"_s)
                return;
            QFile file(written);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            reader.createdLinkedContentFiles().insert(written);
            // Cancels from inside the operation, right after the file is registered, so the reader
            // notices it with the file already on disk.
            monitor.setCancelled(true);
        };
    };
    EXPECT_TRUE(read(xml)->isCancelled());
    // The earlier run used the same path and left no file there, so this one was written by the
    // cancelled run and removed again.
    EXPECT_FALSE(QFile::exists(written));
    monitor.onUpdate = {};
    monitor.setCancelled(false);
}

} // namespace
