// The transcript import: a plain-text transcript through the real converter (its document,
// medium, layer, synchro list and entries, the same text again), transcript XML of the test's
// own through a scripted converter (time codes against a 3-second recording and the question
// after a file, text positions the table cannot place, numbers after the highest, files that
// bring nothing, text files outside the request folder), and runs that are cancelled or fail,
// which leave the project, the library's files and the temporary folder as they were.

#include "DataImport/VKTImportTranscriptsAction.h"

#include "ImportRunFixture.h"

#include "EditingActions/VKTActionQuestion.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "TestSupport/MediaFixtures.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Runs transcript imports against a project whose document 1 is an audio recording, and checks
// what each run leaves in the project store, the library's files and the temporary folder. A test
// writes its transcript with writeFile or scripted, starts the action through importFiles and then
// asks lastAction for the document and synchro list it made. Tests that need exact transcript XML
// call useScriptedTranscripts before importing, and those that expect a question also call
// answerQuestions. Project content stays for the whole of a test, so looped cases compare with
// counts taken before the run and mostly use a fresh text each time.
class TranscriptImport : public DataImportTest::ImportRun
{
protected:
    void SetUp() override
    {
        DataImportTest::ImportRun::SetUp();
        // A recording of exactly three seconds.
        TavrelTest::AudioTrackSpec tone;
        // 8000 samples a second for 3.0 seconds is a whole number of samples, so the recording
        // ends exactly at 3000 ms. The cases at 3000 and 3001 rely on this.
        tone.sampleRate = 8000;
        tone.seconds = 3.0;
        const QString path = scratch.filePath(u"interview.wav"_s);
        ASSERT_EQ(TavrelTest::writeMediaFile(path, {}, { tone }), QString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        audio = mediaDocument(file.readAll());
        // The medium belongs to the project store and its bytes to the library store, so both are
        // saved before a test begins.
        ASSERT_TRUE(stores.project()->save());
        ASSERT_TRUE(stores.library()->save());
        answers.setPath(scratch.filePath(u"answers"_s));
        ASSERT_TRUE(QDir().mkpath(answers.path()));
    }
    void TearDown() override
    {
        // The question handler set by answerQuestions captures this fixture and is held outside
        // it. It has to go before the fixture does, or a later question would call into a
        // destroyed object.
        VKTActionQuestions::setQuestionHandler(nullptr);
        VKTActionContext::setUserInteractionHandler(nullptr);
        DataImportTest::ImportRun::TearDown();
    }

    // An audio document (number 1) holding \a bytes; none: a medium without content.
    VKTDocument *mediaDocument(const std::optional<QByteArray> &bytes)
    {
        // The new objects belong to the project store's context. Nothing is saved here; the caller
        // saves. The number is fixed at 1, so the first transcript imported next is expected to
        // become document 2.
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(1);
        document->setName(u"interview.wav"_s);
        document->setRendererType(VKTRendererTypeAudio);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setName(u"interview.wav"_s);
        // Without bytes the medium keeps no content handle, which is how a test gets a media
        // document whose duration can't be read.
        if (bytes)
            medium->setContentHandle(VKTContentHandle::contentHandleWithData(
                *bytes, QString(), u"public.data"_s, stores.library()));
        document->setMedium(medium);
        return document;
    }

    // The scripted converter: the transcript "<name>.txt" (holding its name) answers with the
    // page and the transcript XML the test wrote for it.
    void useScriptedTranscripts()
    {
        const QString script = scratch.filePath(u"transcripts.sh"_s);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script takes the transcript as its first argument and the output folder as its
        // second. A transcript holding "t1" makes it copy t1.html and t1.xml there and print one
        // url line for each, then the return line. The steps are joined by &&, so a missing answer
        // file ends the chain before the return line is printed. The two option calls exit early
        // because they bring no transcript to read. The answers path stands in single quotes, so
        // it may contain blanks but no single quote.
        file.write(("#!/bin/sh\n"
                    "case \"$1\" in -showVersion) echo 'VKTConverter 0'; exit 0;; "
                    "-buildfontcache) exit 0;; esac\n"
                    "b=$(cat \"$1\"); a='"
                    + answers.path().toUtf8()
                    + "'\n"
                      "cp \"$a/$b.html\" \"$2/$b.html\" && cp \"$a/$b.xml\" \"$2/$b.xml\" && "
                      "echo \"url:$2/$b.html\" && echo \"url:$2/$b.xml\" && echo 'return: 0'\n"));
        // Closing flushes the text and ends the write access; some systems refuse to execute a
        // file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(VKTConverterPathEnvironmentVariable, script.toLocal8Bit());
    }
    // The transcript \a name ("<name>.txt") whose text is \a text (one paragraph a line) and
    // whose transcript XML holds \a body after its text file ("%1" in \a body: the text file).
    QUrl scripted(const QString &name, const QString &text, const QString &body)
    {
        // The page comes from the importer's own text conversion, so its layout is what the action
        // expects. The checks here are EXPECT because ASSERT can't be used in a function that
        // returns a value; value_or keeps a failed conversion from being dereferenced.
        const std::optional<QString> page = VKTImportDataAction::convertText(text);
        EXPECT_TRUE(page);
        QFile html(answers.filePath(name + u".html"_s));
        EXPECT_TRUE(html.open(QIODevice::WriteOnly));
        html.write(page.value_or(QString()).toUtf8());
        QFile xml(answers.filePath(name + u".xml"_s));
        EXPECT_TRUE(xml.open(QIODevice::WriteOnly));
        // Uses replace rather than arg, so a body without the placeholder passes unchanged, as the
        // cases with no text file or a foreign path need. Both answer files are closed when this
        // function returns, which is before importFiles receives the URL.
        xml.write((u"<TranscriptDocument>"_s + QString(body).replace(u"%1"_s, name + u".html"_s)
                   + u"</TranscriptDocument>"_s)
                      .toUtf8());
        // The converter works on a copy of its own name: the file names its answers.
        return QUrl::fromLocalFile(writeFile(name + u".txt"_s, name.toUtf8()));
    }
    // The time is in milliseconds: timeCode(3000, "2") gives time="3000" and textposition="2"
    // around the text x. The position is a string so that tests can pass malformed numbers.
    // Nothing is escaped, so both strings must already be valid XML.
    static QString timeCode(qint64 time, const QString &position, const QString &text = u"x"_s)
    {
        return u"<timeCode time=\"%1\" textposition=\"%2\">%3</timeCode>"_s.arg(time).arg(position,
                                                                                          text);
    }

    VKTActionResultPtr importFiles(const QList<QUrl> &files, std::function<bool()> cancelWhen = {})
    {
        // Each run gets a new action, and lastAction keeps it alive so that its results can be
        // read afterwards. The current value of audio is used, so a test may replace that document
        // before calling this.
        lastAction = std::make_shared<VKTImportTranscriptsAction>(project, files, audio);
        return run(lastAction, std::move(cancelWhen));
    }
    // Questions are answered by \a button (counted), on the run's own thread.
    void answerQuestions(qsizetype button)
    {
        // The action runs off the main thread and the interaction handler calls ask directly, so
        // the question is answered at once without an event loop on the main thread. The button is
        // an index into the question's buttons: 0 is Yes and 1 is No for the duration question.
        performOffMainThread = true;
        VKTActionContext::setUserInteractionHandler(
            [](const std::function<void()> &ask) { ask(); });
        VKTActionQuestions::setQuestionHandler([this, button](const VKTActionQuestion &question) {
            ++questions;
            lastQuestion = question;
            return VKTActionQuestionAnswer { button, false };
        });
    }

    // Reads the whole project store, so lists from earlier imports of the same test are included.
    // The cast relies on the entity name selecting synchro lists only.
    QList<VKTSynchroList *> lists() const
    {
        QList<VKTSynchroList *> found;
        for (Platform::ManagedObject *object :
             Store::findAll(*stores.project(), VKTSynchroList::entityName()))
            found.append(static_cast<VKTSynchroList *>(object));
        return found;
    }
    QList<VKTDocument *> textDocuments() const
    {
        QList<VKTDocument *> found;
        for (VKTDocument *document : project->documents())
            if (document->rendererType() == VKTRendererTypeText)
                found.append(document);
        // Sorted by number so that expectations don't depend on the order in which the project
        // hands out its documents.
        std::sort(found.begin(), found.end(), [](VKTDocument *a, VKTDocument *b) {
            return a->numberValue() < b->numberValue();
        });
        return found;
    }
    static QList<qint64> entryTimes(const VKTSynchroList *list)
    {
        QList<qint64> times;
        for (const VKTSynchroListEntry *entry : list->entries()) {
            const auto time
                = std::dynamic_pointer_cast<const VKTTimeLocator>(entry->locator2Object());
            // Seconds are rounded, not cut, to milliseconds: a stored 1.9999999 still reads as
            // 2000 rather than 1999. An entry whose second locator isn't a time yields -1, which
            // no expected list contains.
            times.append(time ? qint64(std::llround(time->timeRange().start().seconds() * 1000))
                              : -1);
        }
        return times;
    }
    static QList<quint64> entryPositions(const VKTSynchroList *list)
    {
        QList<quint64> positions;
        for (const VKTSynchroListEntry *entry : list->entries()) {
            const auto text
                = std::dynamic_pointer_cast<const VKTTextLocator>(entry->locator1Object());
            // The first locator is the text side of an entry and the second the media side. An
            // entry without a text locator yields the largest quint64, so it can't be mistaken for
            // position 0.
            positions.append(text ? text->naturalRange().location : quint64(-1));
        }
        return positions;
    }
    // Tests take this list before a run and compare it afterwards, so a request folder left behind
    // shows up by name. The system's temporary folder is shared, so the comparison assumes that no
    // other process adds or removes such folders meanwhile.
    QStringList requestFolders() const
    {
        return QDir(QDir::tempPath()).entryList({ u"VKTConverter*"_s }, QDir::Dirs);
    }

    // Owned by the project store's context, not by the fixture.
    VKTDocument *audio = nullptr;
    QDir answers;
    std::shared_ptr<VKTImportTranscriptsAction> lastAction;
    // Counts up across runs; a test that loops over cases sets it back to zero for each one.
    qsizetype questions = 0;
    VKTActionQuestion lastQuestion;
};

TEST_F(TranscriptImport, MakesTheDocumentAndItsSynchroListThroughTheConverter)
{
    // The first line mixes a bare ampersand, angle brackets and a ready-made entity, so one escape
    // too few or too many would change the entry name checked below. Both time codes lie within
    // the three seconds, so no question comes up.
    const QUrl file = QUrl::fromLocalFile(
        writeFile(u"talk.txt"_s, "[00:00:01] Hello & <there> &lt;\n[00:00:02] Second line\n"));
    const QStringList folders = requestFolders();
    const VKTActionResultPtr result = importFiles({ file });
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(lastUndoName, u"Import Transcript"_s);
    const QList<VKTDocument *> texts = textDocuments();
    ASSERT_EQ(texts.size(), 1);
    VKTDocument *text = texts.first();
    EXPECT_EQ(text->name(), u"talk.txt"_s);
    EXPECT_EQ(text->numberValue(), 2u);
    ASSERT_EQ(text->layers().size(), 1);
    EXPECT_EQ(text->layers().first()->name(), u"Layer 1 for Document 2"_s);
    ASSERT_TRUE(text->medium());
    // Only the shape of the name is checked, "1 " and 40 lowercase hex digits, so the test doesn't
    // depend on the exact page the converter writes.
    EXPECT_TRUE(QRegularExpression(u"^1 [0-9a-f]{40}$"_s).match(text->medium()->name()).hasMatch())
        << text->medium()->name().toStdString();
    ASSERT_TRUE(text->medium()->contentHandle());
    EXPECT_EQ(text->medium()->contentHandle()->originalPath(), text->medium()->name());
    bool hasTable = false;
    for (VKTMediumMetadatum *metadatum : text->medium()->metadata())
        hasTable = hasTable || metadatum->name() == VKTMediumMetadatumNameTextLookupTable;
    EXPECT_TRUE(hasTable);

    // The list of the main context, for the editor to open.
    VKTSynchroList *list = lastAction->transcriptSynchroList();
    ASSERT_NE(list, nullptr);
    // The run works in a child context; the action must hand back the object of the main context,
    // not the child's.
    EXPECT_EQ(list->managedObjectContext(), stores.project());
    EXPECT_EQ(lastAction->transcriptDocument(), text);
    // The order matters: text first and audio second, matching the first and second locator of the
    // entries.
    EXPECT_EQ(list->documents(), (QList<VKTDocument *> { text, audio }));
    // Named after the chosen file, not after the converter's copy of it.
    EXPECT_EQ(list->name(), u"talk.html"_s);
    EXPECT_EQ(entryTimes(list), (QList<qint64> { 1000, 2000 }));
    ASSERT_EQ(list->entries().size(), 2);
    // The segment's text as written: the converter escapes it for the reader's second pass.
    EXPECT_EQ(list->entries().first()->name(), u"Hello & <there> &lt;"_s);
    EXPECT_EQ(requestFolders(), folders);

    // The same text again adds nothing.
    const VKTActionResultPtr again = importFiles({ file });
    // The counts of one document and one list below show that the refused second run added nothing
    // beside the first.
    ASSERT_TRUE(again->isFailure());
    EXPECT_EQ(again->error().code(), 261);
    EXPECT_EQ(again->error().localizedDescription(), u"Project already contains this transcript"_s);
    EXPECT_EQ(textDocuments().size(), 1);
    EXPECT_EQ(lists().size(), 1);
    EXPECT_EQ(requestFolders(), folders);
}

// The limit is inclusive: 3000 ms equals the duration and is kept, 3001 ms exceeds it and triggers
// the question. Yes drops just the codes beyond the end, No cancels the run, and with nobody to
// ask the run fails with the question's own message.
TEST_F(TranscriptImport, TimeCodesBeyondTheRecordingAreLeftOutAfterAsking)
{
    useScriptedTranscripts();
    const QString inside = timeCode(0, u"0"_s) + timeCode(3000, u"2"_s);
    struct Case
    {
        const char *name;
        std::optional<qsizetype> answer; // none: nobody to ask
        QStringList bodies;
        bool completes;
        // An inner empty list means that a synchro list is made but holds no entries, as for a
        // file whose time codes all exceed the recording.
        QList<QList<qint64>> times; // of each list made
        qsizetype questions;
    };
    const Case cases[] = {
        { "a time at the end and one a millisecond later, Yes",
          0,
          { u"<textFile>%1</textFile>"_s + inside + timeCode(3001, u"3"_s) },
          true,
          { { 0, 3000 } },
          1 },
        { "only the second file exceeds, Yes: asked once",
          0,
          { u"<textFile>%1</textFile>"_s + inside,
            u"<textFile>%1</textFile>"_s + timeCode(3001, u"1"_s) + timeCode(9000, u"2"_s) },
          true,
          { { 0, 3000 }, {} },
          1 },
        { "No",
          1,
          { u"<textFile>%1</textFile>"_s + inside + timeCode(3001, u"3"_s) },
          false,
          {},
          1 },
        { "nobody to ask",
          std::nullopt,
          { u"<textFile>%1</textFile>"_s + inside + timeCode(3001, u"3"_s) },
          false,
          {},
          0 },
    };
    // Counts on across the cases, so the five files are t1 to t5 with different texts. A repeated
    // text would be refused as already imported, which would hide the result being tested.
    int run = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QStringList filesBefore = libraryFiles();
        questions = 0;
        if (row.answer) {
            answerQuestions(*row.answer);
        } else {
            // The row before installed a handler that answers No. If it stayed, this run would be
            // cancelled instead of failing for want of an answer.
            VKTActionQuestions::setQuestionHandler(nullptr);
            performOffMainThread = false;
        }
        QList<QUrl> files;
        for (const QString &body : row.bodies) {
            const int n = ++run;
            files.append(scripted(u"t%1"_s.arg(n), u"Hello there\nmore %1"_s.arg(n), body));
        }
        const qsizetype listsBefore = lists().size();
        const VKTActionResultPtr result = importFiles(files);
        EXPECT_EQ(questions, row.questions);
        if (row.completes) {
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            EXPECT_EQ(lastQuestion.messageText, u"Timestamp exceeds media duration"_s);
            EXPECT_EQ(lastQuestion.informativeText, u"Do you want to import anyway?"_s);
            EXPECT_EQ(lastQuestion.buttons, (QStringList { u"Yes"_s, u"No"_s }));
            ASSERT_EQ(lists().size(), listsBefore + row.times.size());
            // The action reports the list of the last file, so only that one's times are compared.
            // In the two-file case this is the empty list of the second file; the first one's list
            // is covered by the count above.
            EXPECT_EQ(entryTimes(lastAction->transcriptSynchroList()), row.times.last());
        } else if (row.answer) {
            // Choosing No counts as the user cancelling, which is a different outcome from the
            // failure in the branch below.
            EXPECT_TRUE(result->isCancelled()) << result->error().debugDescription().toStdString();
        } else {
            ASSERT_TRUE(result->isFailure());
            EXPECT_EQ(result->error().code(), 128);
            EXPECT_EQ(result->error().localizedDescription(),
                      u"Timestamp exceeds media duration"_s);
        }
        if (!row.completes) {
            // A run that doesn't complete must leave no list in the project, no new file in the
            // library and no list on the action.
            EXPECT_EQ(lists().size(), listsBefore);
            EXPECT_EQ(libraryFiles(), filesBefore);
            EXPECT_EQ(lastAction->transcriptSynchroList(), nullptr);
        }
    }
}

TEST_F(TranscriptImport, AMediaDocumentWithoutFileLimitsNothing)
{
    useScriptedTranscripts();
    // Replaces the recording from the set-up, so importFiles now passes the document without
    // content.
    audio = mediaDocument(std::nullopt);
    ASSERT_TRUE(stores.project()->save());
    const VKTActionResultPtr result = importFiles({ scripted(
        u"free"_s, u"Hello"_s, u"<textFile>%1</textFile>"_s + timeCode(999999, u"0"_s)) });
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    // 999999 ms is far beyond three seconds, yet it is kept without a question: an invalid
    // duration means no limit, not a limit of zero.
    EXPECT_EQ(entryTimes(lastAction->transcriptSynchroList()), (QList<qint64> { 999999 }));
    EXPECT_EQ(lastAction->duration().isValid(), false);
}

// For a text of four characters, positions 0 to 4 stand as they are, 5 is pulled back to 4, and 6
// or a negative number fails the whole run. Numbers are read leniently first, so "  +3x" becomes 3
// before it is placed.
TEST_F(TranscriptImport, TextPositionsTheTableCannotPlace)
{
    useScriptedTranscripts();
    struct Case
    {
        const char *name;
        QString text;
        QString position;
        std::optional<quint64> placedAt; // none: the run fails
    };
    const Case cases[] = {
        { "within the text", u"Test"_s, u"2"_s, 2 },
        { "at its end", u"Test"_s, u"4"_s, 4 },
        { "one past its end", u"Test"_s, u"5"_s, 4 },
        { "blanks and a sign", u"Test"_s, u"  +3x"_s, 3 },
        { "far past its end", u"Test"_s, u"6"_s, std::nullopt },
        { "the mark of no position", u"Test"_s, u"9223372036854775807"_s, std::nullopt },
        { "negative", u"Test"_s, u"-1"_s, std::nullopt },
        { "the start of an empty text", QString(), u"0"_s, 0 },
    };
    int run = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const qsizetype listsBefore = lists().size();
        const QString name = u"p%1"_s.arg(++run);
        // Texts of one length, each its own content.
        const VKTActionResultPtr result = importFiles(
            { scripted(name, row.text.isNull() ? QString() : row.text.left(3) + QChar(u'a' + run),
                       u"<textFile>%1</textFile>"_s + timeCode(10, row.position)) });
        if (row.placedAt) {
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            EXPECT_EQ(entryPositions(lastAction->transcriptSynchroList()),
                      (QList<quint64> { *row.placedAt }));
        } else {
            ASSERT_TRUE(result->isFailure());
            EXPECT_EQ(result->error().code(), 262);
            // The message names the chosen .txt file, not the .html page in which the position was
            // looked up.
            EXPECT_EQ(result->error().localizedDescription(),
                      u"Project import could not be completed. Conversion of text position in "
                      "document \"%1.txt\" failed."_s.arg(name));
            EXPECT_EQ(lists().size(), listsBefore);
        }
    }
}

TEST_F(TranscriptImport, DocumentsAreNumberedAfterTheHighest)
{
    useScriptedTranscripts();
    // Document 7 is left of a project whose documents 2 to 6 were deleted.
    auto *kept = VKTDocument::insertInManagedObjectContext(stores.project());
    // With the audio as 1 and this one as 7 there are two documents. Numbering by count would give
    // 3, and filling the gap would give 2; the expected numbers are 8 and 9.
    kept->setNumberValue(7);
    kept->setName(u"seven"_s);
    kept->setProject(project);
    ASSERT_TRUE(stores.project()->save());
    // One body serves both files, because scripted puts each file's own page name in place of the
    // placeholder.
    const QString body = u"<textFile>%1</textFile>"_s + timeCode(5, u"0"_s);
    const VKTActionResultPtr result = importFiles(
        { scripted(u"one"_s, u"First"_s, body), scripted(u"two"_s, u"Second"_s, body) });
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    QStringList made;
    for (VKTDocument *document : textDocuments())
        if (document != kept)
            made.append(u"%1 %2 %3"_s.arg(document->numberValue())
                            .arg(document->name(), document->layers().value(0)->name()));
    EXPECT_EQ(made,
              (QStringList { u"8 one.txt Layer 1 for Document 8"_s,
                             u"9 two.txt Layer 1 for Document 9"_s }));
    EXPECT_EQ(lists().size(), 2);
    // After several files the action holds the document and list of the last one, although both
    // lists were made.
    EXPECT_EQ(lastAction->transcriptDocument()->name(), u"two.txt"_s);
    EXPECT_EQ(lastAction->transcriptSynchroList()->name(), u"two.html"_s);
}

TEST_F(TranscriptImport, FilesThatBringNothingAndFilesOutsideTheRun)
{
    useScriptedTranscripts();
    const QString code = timeCode(5, u"0"_s);
    struct Case
    {
        const char *name;
        QString body;
        // A positive value is the exact error code expected, -2 stands for a failure with any
        // code, and -1 for a run that succeeds.
        qint64 code;
        QString description; // empty: any
    };
    const Case cases[] = {
        { "no text file", code, 261, u"Project already contains this transcript"_s },
        { "a text file outside the request folder",
          u"<textFile>/etc/passwd</textFile>"_s + code,
          262,
          {} },
        { "a text file above it", u"<textFile>../x.html</textFile>"_s + code, 262, {} },
        { "not well-formed", u"<textFile>%1</textFile><timeCode"_s, -2, {} },
        // Last: it makes the text.
        { "a time code before the text file", code + u"<textFile>%1</textFile>"_s, -1, {} },
    };
    const QStringList filesBefore = libraryFiles();
    const QStringList folders = requestFolders();
    int run = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row imports the same text. That works because the failing rows must leave nothing
        // behind: if one had kept its document, the last row would be refused as a duplicate
        // instead of succeeding.
        const VKTActionResultPtr result
            = importFiles({ scripted(u"n%1"_s.arg(++run), u"Text"_s, row.body) });
        if (row.code == -1) {
            // The text is made, the time code before it is not.
            ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
            // Time codes are placed in the text file that precedes them. One that comes first has
            // no text to point into, so it is dropped while the document and its list are still
            // made.
            EXPECT_TRUE(lastAction->transcriptSynchroList()->entries().isEmpty());
            continue;
        }
        ASSERT_TRUE(result->isFailure());
        if (row.code > 0)
            EXPECT_EQ(result->error().code(), row.code);
        if (!row.description.isEmpty())
            EXPECT_EQ(result->error().localizedDescription(), row.description);
        // Zero rather than a count taken before the run, which holds because the one row that
        // makes a list comes last.
        EXPECT_EQ(lists().size(), 0);
        EXPECT_EQ(libraryFiles(), filesBefore);
    }
    EXPECT_EQ(requestFolders(), folders);
}

TEST_F(TranscriptImport, ACancelWhileReadingLeavesEverythingAsItWas)
{
    useScriptedTranscripts();
    // Six time codes from 0 to 500 ms at positions 0 to 5, all within the recording, so only the
    // cancel can end the run early.
    QString body = u"<textFile>%1</textFile>"_s;
    for (int number = 0; number < 6; ++number)
        body += timeCode(number * 100, QString::number(number));
    const QStringList filesBefore = libraryFiles();
    const QStringList folders = requestFolders();
    const VKTActionResultPtr result
        = importFiles({ scripted(u"c"_s, u"Hello there"_s, body) }, [&] {
              // Counts the entries inserted but not yet saved in the child context and cancels
              // once there are three of the six. The run is thus stopped with a document, a list
              // and some entries already made, which is the state that has to be thrown away.
              qsizetype entries = 0;
              for (Platform::ManagedObject *object : childProject->insertedObjects())
                  entries += dynamic_cast<VKTSynchroListEntry *>(object) ? 1 : 0;
              return entries >= 3;
          });
    EXPECT_TRUE(result->isCancelled()) << result->error().debugDescription().toStdString();
    EXPECT_TRUE(lists().isEmpty());
    EXPECT_EQ(textDocuments().size(), 0);
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(requestFolders(), folders);
    EXPECT_EQ(lastAction->transcriptSynchroList(), nullptr);
}

// Leading blanks and a sign are accepted, reading stops at the first character that isn't a digit,
// and text without a leading number gives 0. Values too large for 64 bits stop at the nearest
// limit instead of wrapping: twenty nines give the maximum, and with a minus sign the minimum. The
// function is static, so no project or fixture is needed.
TEST(TranscriptNumbers, AreReadLeniently)
{
    struct Case
    {
        QString text;
        qint64 value;
    };
    const Case cases[] = {
        { u"1500"_s, 1500 },
        { u"  42ms"_s, 42 },
        { u"-7"_s, -7 },
        { u"+8"_s, 8 },
        { u""_s, 0 },
        { u"x1"_s, 0 },
        { u"99999999999999999999"_s, std::numeric_limits<qint64>::max() },
        { u"-99999999999999999999"_s, std::numeric_limits<qint64>::min() },
    };
    for (const Case &row : cases)
        EXPECT_EQ(VKTImportTranscriptsAction::signedValue(row.text), row.value)
            << row.text.toStdString();
}

} // namespace
