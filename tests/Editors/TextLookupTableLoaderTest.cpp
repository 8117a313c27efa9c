// The table a text editor loads with: a stored table used only while it is the table of the
// text; a missing or unfitting one rebuilt (when allowed), stored without an undo step and
// saved; damaged archives, other content types and unreadable or non-UTF-8 content refused with
// the errors the editor shows.

#include "Editors/VKTTextLookupTableLoader.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Foundation/UndoManager.h"

#include <QFile>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Both texts sit in one paragraph with id 1, so the markup matches and only the characters differ:
// 21 code units here, 23 in the other.
const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
const QString otherHTML = u"<html><body><p id=\"1\">Something else entirely</p></body></html>"_s;

// Warning lines logged while it lives.
class LoggedWarnings
{
public:
    // The handler is a plain function pointer, so its lambda can capture nothing and the lines
    // live in statics. Two objects alive at once would share and clear the same list.
    LoggedWarnings()
    {
        std::lock_guard lock(mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                // Messages of other types are dropped, not passed on to the previous handler,
                // until the destructor puts that one back.
                if (type == QtWarningMsg) {
                    std::lock_guard lock(mutex());
                    lines().append(message);
                }
            });
    }
    ~LoggedWarnings() { qInstallMessageHandler(m_previous); }
    bool contains(const QString &text) const
    {
        // The mutex is not recursive, and the handler takes it for each warning, so nothing may
        // log a warning while this lock is held.
        std::lock_guard lock(mutex());
        for (const QString &line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static QStringList &lines()
    {
        static QStringList list;
        return list;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    QtMessageHandler m_previous = nullptr;
};

// What the test does to the stored table before loading. Fitting leaves the one that came with the
// document, None deletes it, and the others overwrite its bytes.
enum class Stored { Fitting, None, Damaged, OtherText, NotATable };
enum class Content { Fitting, Unreadable, NotUTF8, OtherType };

struct LoadCase
{
    const char *name;
    Stored stored;
    Content content;
    // Passed to the loader as its permission to rebuild. It helps only a missing table or one of
    // another text: the damaged and wrong-class rows set it and still expect an error.
    bool recreate;
    // Empty: the table is loaded.
    QString error;
    // Compared only when error is set; the successful rows carry 0.
    qint64 code;
    // A part of the expected line, with %1 for the document's name. Empty means that warnings go
    // unchecked, not that none may be logged.
    QString warning;
    bool tableStored; // a new table is stored (and saved)
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const LoadCase &row, std::ostream *os)
{
    *os << row.name;
}

// Serves the TEST_P rows and a plain TEST_F alike. GetParam() has a value only in the former, so
// the shared helpers must not call it.
class TableLoading : public LibraryTest::ContentActionFixture,
                     public ::testing::WithParamInterface<LoadCase>
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        stores.project()->setUndoManager(&undo);
        stores.project()->processPendingChanges();
        stores.library()->save();
        stores.project()->save();
    }
    // The undo manager is a member of this class and is destroyed before the base that holds the
    // stores, so the project must let go of it first.
    void TearDown() override { stores.project()->setUndoManager(nullptr); }

    // Makes a new loader for each call, so a table that is kept between two loads has to outlive
    // the loader that read it.
    VKTTextLookupTableLoader loader()
    {
        return VKTTextLookupTableLoader({ project,
                                          LibraryTest::unowned(stores.project()),
                                          LibraryTest::unowned(stores.library()),
                                          {} });
    }
    void replaceStoredTable(VKTDocument *document, const QByteArray &bytes)
    {
        VKTMediumMetadatum *metadatum
            = document->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable);
        // Null and empty differ here: QByteArray() deletes the table, while an empty but non-null
        // array would be stored as its content. The metadatum must exist, so no replacement can
        // follow a deletion.
        if (bytes.isNull()) {
            stores.project()->deleteObject(metadatum);
        } else {
            metadatum->setContentHandle(handleFor(bytes, u"public.data"_s));
        }
        stores.project()->processPendingChanges();
    }
    static QString contentPath(VKTDocument *document)
    {
        return document->medium()->contentHandle()->mainContent()->currentURL().toLocalFile();
    }

    Platform::UndoManager undo;
};

TEST_P(TableLoading, Case)
{
    const LoadCase &row = GetParam();
    VKTDocument *document = textDocument(html);
    switch (row.stored) {
    case Stored::Fitting:
        break;
    case Stored::None:
        replaceStoredTable(document, QByteArray());
        break;
    case Stored::Damaged:
        // Starts with the signature of a binary property list, but no valid list follows it.
        replaceStoredTable(document, QByteArray("bplist00 not an archive"));
        break;
    case Stored::OtherText:
        replaceStoredTable(document, archived(tableFor(otherHTML)));
        break;
    case Stored::NotATable:
        // A sound archive that holds a string, so decoding works and it is the class of the result
        // that must be refused.
        replaceStoredTable(document,
                           Platform::KeyedArchiver::archivedDataWithRootObject(
                               QVariant(u"just a string"_s), false));
        break;
    }
    switch (row.content) {
    case Content::Fitting:
        break;
    case Content::Unreadable:
        QFile::remove(contentPath(document));
        break;
    case Content::NotUTF8: {
        QFile file(contentPath(document));
        // Without the owner's write permission, opening the file for writing would fail if it is
        // kept read-only.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The byte e9 is é in Latin-1. In UTF-8 it opens a three-byte sequence, and the "<" after
        // it cannot continue one, so decoding must fail.
        file.write("<html><body><p id=\"1\">caf\xe9</p></body></html>");
        break;
    }
    case Content::OtherType:
        document->medium()->contentHandle()->mainContent()->setType(u"public.plain-text"_s);
        break;
    }
    stores.library()->save();
    stores.project()->save();
    // Cleared after the set-up is saved, so that the checks for unsaved changes and undo steps at
    // the end speak of the load alone.
    undo.removeAllActions();
    LoggedWarnings warnings;

    // Nothing is loaded for this row. It checks the test of the content type and the error offered
    // for it, then returns before the row's other fields are read.
    if (row.content == Content::OtherType) {
        EXPECT_FALSE(VKTTextLookupTableLoader::isQHTML2Document(document));
        const Platform::Error error = VKTTextLookupTableLoader::unableToOpenDocumentError();
        EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 141));
        EXPECT_EQ(error.localizedDescription(), u"Unable to open document."_s);
        EXPECT_TRUE(error.localizedRecoverySuggestion().startsWith(
            u"This document needs to be migrated"_s));
        return;
    }
    EXPECT_TRUE(VKTTextLookupTableLoader::isQHTML2Document(document));

    Platform::Error error;
    const auto table = loader().loadTextLookupTable(document, row.recreate, &error);

    if (row.error.isEmpty()) {
        ASSERT_TRUE(table) << error.debugDescription().toStdString();
        EXPECT_EQ(table->string(), tableFor(html)->string());
    } else {
        EXPECT_FALSE(table);
        EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, row.code))
            << error.debugDescription().toStdString();
        EXPECT_EQ(error.localizedDescription(), row.error.arg(document->name()));
    }
    if (!row.warning.isEmpty())
        EXPECT_TRUE(warnings.contains(row.warning.arg(document->name())));

    // Read again after the load, so a rebuilt table is checked by decoding the archive that was
    // stored, not by the object returned.
    const std::optional<QByteArray> stored
        = document->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable);
    if (row.tableStored) {
        ASSERT_TRUE(stored);
        EXPECT_EQ(VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(*stored),
                  tableFor(html)->string());
        EXPECT_FALSE(stores.project()->hasChanges()) << "the rebuilt table is saved";
        EXPECT_FALSE(stores.library()->hasChanges());
    }
    EXPECT_FALSE(undo.canUndo()) << "no \"Update Data\" on the user's undo stack";
}

// Six rows share this message, from unreadable content to a table of another text. Where a row
// names a warning, that line tells the cause.
const QString unableToLoad = u"Unable to load text lookup table for document \"%1\""_s;

// A table found to fit is kept: the same archive and content give it again without reading
// them a second time (a quarter of a second at 5,000,000 characters). A change of either is
// read and checked again, so a kept table never stands for another text or a damaged archive.
TEST_F(TableLoading, AFittingTableIsReadOnceAndKept)
{
    VKTDocument *document = textDocument(html);
    Platform::Error error;
    const auto first = loader().loadTextLookupTable(document, false, &error);
    ASSERT_TRUE(first) << error.debugDescription().toStdString();
    // The second loader must return the very same table, not an equal one read again.
    EXPECT_EQ(loader().loadTextLookupTable(document, false, &error), first);

    // The content changed behind the stored table: it no longer fits.
    const QByteArray content = [&] {
        QFile file(contentPath(document));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // A failed read gives an empty array, which would later be written back as the original
    // content, so the test stops here.
    ASSERT_FALSE(content.isEmpty());
    const auto writeContent = [&](const QByteArray &bytes) {
        QFile file(contentPath(document));
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        // ASSERT_TRUE needs a function returning void and leaves only this lambda. The file closes
        // at its end, so the bytes are on disk before the next load.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    writeContent(otherHTML.toUtf8());
    error = Platform::Error();
    EXPECT_FALSE(loader().loadTextLookupTable(document, false, &error));
    EXPECT_EQ(error.localizedDescription(), unableToLoad.arg(document->name()));

    // The content back, the archive damaged: refused as before.
    writeContent(content);
    replaceStoredTable(document, QByteArray("bplist00 not an archive"));
    // The refusal above left its error here. Without a reset, the check of the code could pass on
    // that old error.
    error = Platform::Error();
    EXPECT_FALSE(loader().loadTextLookupTable(document, false, &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 141));
}

// The last argument turns each row's name into the test's name, as in
// Cases/TableLoading.Case/MissingRebuilt, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableLoading,
    ::testing::Values(
        LoadCase { "StoredAndFitting", Stored::Fitting, Content::Fitting, false, {}, 0, {}, false },
        LoadCase { "NotQHTML2", Stored::Fitting, Content::OtherType, false, {}, 0, {}, false },
        LoadCase { "MissingRebuilt", Stored::None, Content::Fitting, true, {}, 0, {}, true },
        LoadCase { "MissingNotAllowed",
                   Stored::None,
                   Content::Fitting,
                   false,
                   u"No text lookup table exists for document \"%1\""_s,
                   141,
                   {},
                   false },
        LoadCase { "MissingUnreadableContent", Stored::None, Content::Unreadable, true,
                   unableToLoad, 141,
                   u"Tried recreating text lookup table but could not read content data for "
                   u"document \"%1\"."_s,
                   false },
        LoadCase { "MissingContentNotUTF8", Stored::None, Content::NotUTF8, true, unableToLoad, 141,
                   u"Could not initialize lookup table for document \"%1\"."_s, false },
        LoadCase { "DamagedArchive", Stored::Damaged, Content::Fitting, true, unableToLoad, 141,
                   u"Exception occurred during deserialization"_s, false },
        LoadCase { "ArchiveOfAnotherClass",
                   Stored::NotATable,
                   Content::Fitting,
                   true,
                   unableToLoad,
                   141,
                   {},
                   false },
        LoadCase { "OtherTextRebuilt",
                   Stored::OtherText,
                   Content::Fitting,
                   true,
                   {},
                   0,
                   u"does not fit the text of document \"%1\""_s,
                   true },
        LoadCase { "OtherTextNotAllowed",
                   Stored::OtherText,
                   Content::Fitting,
                   false,
                   unableToLoad,
                   141,
                   {},
                   false },
        LoadCase { "FittingButContentUnreadable",
                   Stored::Fitting,
                   Content::Unreadable,
                   true,
                   unableToLoad,
                   141,
                   {},
                   false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
