// Pasteboards. Cases were chosen where a reader would get the wrong data: type preference (the
// reader's order wins over the writer's), promised data asked for once and only when read, the
// change count (raised by clearing and by other programs, not by writing or by our own
// publishing), MIME mapping in both directions including the program's own types and the
// shared uri-list of URLs and file URLs (each file once), and hostile MIME data from a drop.

#include "Platform/AppKit/Pasteboard.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Tests the pasteboard from three sides: the registry that maps types to MIME names and back,
// pasteboards written and read directly, and pasteboards built over a QMimeData or tied to the
// system clipboard. ObjectsType is the program's own type and has no standard MIME name, so it
// travels under its own name. Most direct cases clear or declare first, then write, then read,
// because clearing starts a new change count and writing adds to what is there. The MIME cases
// also check that data is fetched late, from a source that may have gone by then.
const QString ObjectsType = u"com.tavrel.VKTPasteboardTypeManagedObjects"_s;

struct MimeCase
{
    const char *name;
    QString type;
    QString mime;
};

class PasteboardTypeMapping : public ::testing::TestWithParam<MimeCase>
{
};

// The way back is checked with contains rather than equality because several types share one MIME
// name. PasteboardTypeURL and PasteboardTypeFileURL both map to text/uri-list, so typesForMIMEType
// must list both of them.
TEST_P(PasteboardTypeMapping, MapsTypeToMimeAndBack)
{
    const MimeCase &c = GetParam();
    EXPECT_EQ(PasteboardTypeRegistry::mimeTypeForType(c.type), c.mime);
    EXPECT_TRUE(PasteboardTypeRegistry::typesForMIMEType(c.mime).contains(c.type));
}

// The lambda at the end names each test after MimeCase::name. GoogleTest accepts only letters,
// digits and underscores there and needs the names to be unique, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteboardTypeMapping,
    ::testing::Values(MimeCase { "PlainText", PasteboardTypeString, u"text/plain"_s },
                      MimeCase { "PlainTextAlias", u"public.plain-text"_s, u"text/plain"_s },
                      MimeCase { "URL", PasteboardTypeURL, u"text/uri-list"_s },
                      MimeCase { "FileURL", PasteboardTypeFileURL, u"text/uri-list"_s },
                      MimeCase { "HTML", PasteboardTypeHTML, u"text/html"_s },
                      MimeCase { "PNG", PasteboardTypePNG, u"image/png"_s },
                      MimeCase { "ProgramType", ObjectsType, ObjectsType }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PasteboardTypeRegistryTest, MimeParametersAreIgnoredAndMainTypeComesFirst)
{
    const QStringList types
        = PasteboardTypeRegistry::typesForMIMEType(u"text/plain;charset=utf-8"_s);
    ASSERT_FALSE(types.isEmpty());
    EXPECT_EQ(types.first(), PasteboardTypeString);
}

class PasteboardTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so this initializer gives every test a
    // pasteboard of its own and no contents carry over.
    Pasteboard *pasteboard = Pasteboard::pasteboardWithUniqueName();
};

TEST_F(PasteboardTest, NamedPasteboardsAreSharedByName)
{
    // Pointers are compared, so this asks for the same object on both calls, not for two
    // pasteboards with equal contents.
    EXPECT_EQ(Pasteboard::pasteboardWithName(u"VKTNetwork EdgeDragPasteboard"_s),
              Pasteboard::pasteboardWithName(u"VKTNetwork EdgeDragPasteboard"_s));
    EXPECT_NE(Pasteboard::pasteboardWithUniqueName(), pasteboard);
    EXPECT_EQ(Pasteboard::pasteboardWithName(PasteboardNameGeneral),
              Pasteboard::generalPasteboard());
}

TEST_F(PasteboardTest, ReaderPreferenceDecidesNotWriterOrder)
{
    pasteboard->clearContents();
    pasteboard->setString(u"title"_s);
    pasteboard->setData("ids", ObjectsType);
    EXPECT_EQ(pasteboard->types(), (QStringList { PasteboardTypeString, ObjectsType }));
    // Both types are present and the string was written first, yet ObjectsType is returned because
    // the reader lists it first.
    EXPECT_EQ(pasteboard->availableTypeFromArray({ ObjectsType, PasteboardTypeString }),
              ObjectsType);
    // HTML was never written, so the search passes over it and settles on the next type in the
    // reader's list.
    EXPECT_EQ(pasteboard->availableTypeFromArray({ PasteboardTypeHTML, PasteboardTypeString }),
              PasteboardTypeString);
    EXPECT_TRUE(pasteboard->availableTypeFromArray({ PasteboardTypeHTML }).isNull());
}

// With a starting count of n, clearContents returns n + 1, the two writes leave it there,
// declareTypes returns n + 2, and addTypes returns n + 2 again because it keeps the contents.
TEST_F(PasteboardTest, ChangeCountRisesOnClearingOnly)
{
    const qint64 start = pasteboard->changeCount();
    EXPECT_EQ(pasteboard->clearContents(), start + 1);
    pasteboard->setString(u"a"_s);
    pasteboard->setPropertyList(QVariantMap { { FindPanelCaseInsensitiveSearch, true } },
                                PasteboardTypeFindPanelSearchOptions);
    EXPECT_EQ(pasteboard->changeCount(), start + 1);
    EXPECT_EQ(pasteboard->declareTypes({ PasteboardTypeString }), start + 2);
    EXPECT_EQ(pasteboard->addTypes({ ObjectsType }), start + 2);
}

TEST_F(PasteboardTest, DeclaredTypesReadEmptyUntilWritten)
{
    pasteboard->setString(u"old"_s);
    // There is no clearContents before this call: declaring has to discard "old" by itself. The
    // types are then listed although no data stands behind them yet.
    pasteboard->declareTypes({ PasteboardTypeString, PasteboardTypeFindPanelSearchOptions });
    EXPECT_EQ(pasteboard->types(),
              (QStringList { PasteboardTypeString, PasteboardTypeFindPanelSearchOptions }));
    EXPECT_TRUE(pasteboard->dataForType(PasteboardTypeString).isEmpty());
    pasteboard->setPropertyList(
        QVariantMap { { FindPanelCaseInsensitiveSearch, true }, { FindPanelSubstringMatch, true } },
        PasteboardTypeFindPanelSearchOptions);
    pasteboard->setString(u"needle"_s);
    EXPECT_EQ(pasteboard->stringForType(), u"needle"_s);
    EXPECT_EQ(pasteboard->propertyListForType(PasteboardTypeFindPanelSearchOptions)
                  .toMap()
                  .value(FindPanelCaseInsensitiveSearch),
              QVariant(true));
}

TEST_F(PasteboardTest, RefusesValuesThatAreNoPropertyList)
{
    pasteboard->clearContents();
    EXPECT_FALSE(pasteboard->setPropertyList(QVariant::fromValue(static_cast<QObject *>(nullptr)),
                                             ObjectsType));
    // The refused write must leave no trace. A type listed without data would be offered to a
    // reader by availableTypeFromArray.
    EXPECT_TRUE(pasteboard->types().isEmpty());
}

TEST_F(PasteboardTest, PromisedDataIsProvidedOnceWhenFirstRead)
{
    int asked = 0;
    pasteboard->clearContents();
    PasteboardItem item;
    // The provider answers by writing into the target item it is handed. It does so for
    // ObjectsType alone, which leaves the promise of a string unfulfilled for the checks further
    // down.
    item.setDataProvider(
        [&](Pasteboard *from, PasteboardItem &target, const QString &type) {
            ++asked;
            EXPECT_EQ(from, pasteboard);
            if (type == ObjectsType)
                target.setData("uri", type);
        },
        { PasteboardTypeString, ObjectsType });
    ASSERT_TRUE(pasteboard->writeItems({ item }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(pasteboard->dataForType(ObjectsType), "uri");
    EXPECT_EQ(pasteboard->dataForType(ObjectsType), "uri");
    EXPECT_EQ(asked, 1);
    // A provider that writes nothing leaves the type empty and is not asked again.
    EXPECT_TRUE(pasteboard->stringForType().isEmpty());
    EXPECT_TRUE(pasteboard->stringForType().isEmpty());
    // Two promised types were read twice each, four reads in all, and the provider was asked once
    // a type.
    EXPECT_EQ(asked, 2);
}

TEST_F(PasteboardTest, WritesObjectsAsItemsAndReadsURLsInOrder)
{
    pasteboard->clearContents();
    const QUrl file = QUrl::fromLocalFile(u"/tmp/a b.txt"_s);
    const QUrl web(u"https://example.org/x"_s);
    ASSERT_TRUE(pasteboard->writeObjects({ u"text"_s, QVariant(file), QVariant(web) }));
    EXPECT_EQ(pasteboard->pasteboardItems().size(), 3);
    EXPECT_EQ(pasteboard->stringForType(), u"text"_s);
    // The three objects became three items, and readURLs collects over all of them. The text item
    // adds nothing, and passing true keeps file URLs only, which drops the web address.
    EXPECT_EQ(pasteboard->readURLs(), (QList<QUrl> { file, web }));
    EXPECT_EQ(pasteboard->readURLs(true), (QList<QUrl> { file }));
}

TEST_F(PasteboardTest, WriteObjectsRefusesUnknownObjectsAndWritesNothing)
{
    pasteboard->clearContents();
    // The valid string stands before the refused number on purpose. An implementation that wrote
    // while it checked would leave one item behind, so the list has to be checked before anything
    // is written.
    EXPECT_FALSE(pasteboard->writeObjects({ u"text"_s, QVariant(42) }));
    EXPECT_TRUE(pasteboard->pasteboardItems().isEmpty());
}

TEST_F(PasteboardTest, MimeDataRoundTripKeepsTypesAndJoinsURLs)
{
    pasteboard->clearContents();
    const QUrl file = QUrl::fromLocalFile(u"/tmp/-leading dash.txt"_s);
    pasteboard->writeObjects({ QVariant(file), QVariant(QUrl(u"https://example.org"_s)) });
    // Written after the URL items without clearing, so the string and the ids join them. The two
    // URLs counted below show that the items were kept.
    pasteboard->setString(u"names"_s);
    pasteboard->setData("ids", ObjectsType);

    // The caller owns the returned object. No clipboard or drag takes it over here, so the
    // unique_ptr deletes it.
    std::unique_ptr<QMimeData> mime(pasteboard->makeMimeData());
    EXPECT_TRUE(mime->hasFormat(ObjectsType));
    EXPECT_EQ(mime->text(), u"names"_s);
    EXPECT_EQ(mime->urls().size(), 2);

    // The copy may still read from mime when it is asked for data. It is declared after mime and
    // is therefore destroyed before it.
    const std::unique_ptr<Pasteboard> copy = Pasteboard::fromMimeData(mime.get());
    EXPECT_EQ(copy->dataForType(ObjectsType), "ids");
    EXPECT_EQ(copy->stringForType(), u"names"_s);
    EXPECT_EQ(copy->readURLs(true), (QList<QUrl> { file }));
    // The file-name list holds plain paths instead of URLs, and the web address has no place in
    // it.
    EXPECT_EQ(copy->propertyListForType(PasteboardTypeFilenames).toList(),
              (QVariantList { u"/tmp/-leading dash.txt"_s }));
}

// A drag of several files from another program: one item a file, the first also carrying the
// file-name list of all of them; each file is read once, in the drag's order.
TEST(PasteboardFromMimeData, SeveralFilesReadOnceEachInOrder)
{
    struct FilesCase
    {
        QStringList paths;
    };
    // The order c, a, b tells the drag's order from a sorted one, and the repeated a.txt has to
    // collapse to a single URL.
    for (const FilesCase &c :
         { FilesCase { { u"/tmp/a.txt"_s } }, FilesCase { { u"/tmp/a.txt"_s, u"/tmp/b.txt"_s } },
           FilesCase { { u"/tmp/c.txt"_s, u"/tmp/a.txt"_s, u"/tmp/b.txt"_s } },
           FilesCase { { u"/tmp/a.txt"_s, u"/tmp/a.txt"_s } } }) {
        QList<QUrl> urls;
        for (const QString &path : c.paths)
            urls.append(QUrl::fromLocalFile(path));
        QMimeData mime;
        mime.setUrls(urls);
        const std::unique_ptr<Pasteboard> pasteboard = Pasteboard::fromMimeData(&mime);
        QList<QUrl> once;
        for (const QUrl &url : urls) {
            if (!once.contains(url))
                once.append(url);
        }
        EXPECT_EQ(pasteboard->readURLs(true), once) << c.paths.join(u", "_s).toStdString();
        // Every URL here is a local file, so the unrestricted read must give the same list. A file
        // found both as a URL and in the file-name list would show up twice.
        EXPECT_EQ(pasteboard->readURLs(false), once) << c.paths.join(u", "_s).toStdString();
    }
}

// Counts what is read from it, as another program's drag data would be fetched.
class CountingMimeData : public QMimeData
{
public:
    mutable int reads = 0;

protected:
    // QMimeData's data, text and urls all fetch through this virtual, while listing the formats
    // does not, so the counter tells a real read from a look at what is on offer.
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        ++reads;
        return QMimeData::retrieveData(mimeType, type);
    }
};

TEST(PasteboardFromMimeData, ReadsFormatsOnlyWhenAskedAndNothingOnceTheDataHasGone)
{
    auto mime = std::make_unique<CountingMimeData>();
    mime->setData(ObjectsType, "ids");
    mime->setData(u"image/png"_s, QByteArray(1 << 20, 'x'));
    const std::unique_ptr<Pasteboard> pasteboard = Pasteboard::fromMimeData(mime.get());
    EXPECT_TRUE(pasteboard->types().contains(PasteboardTypePNG));
    EXPECT_EQ(mime->reads, 0);
    EXPECT_EQ(pasteboard->dataForType(ObjectsType), "ids");
    EXPECT_EQ(mime->reads, 1);
    // Destroys the source while the pasteboard lives on. The image was never read, so no earlier
    // copy can answer, and the read must come back empty instead of touching the deleted object.
    mime.reset();
    EXPECT_TRUE(pasteboard->dataForType(PasteboardTypePNG).isEmpty());
}

TEST(PasteboardFromMimeData, HostileOrEmptyDataGivesAnEmptyOrPartialPasteboard)
{
    EXPECT_TRUE(Pasteboard::fromMimeData(nullptr)->types().isEmpty());
    QMimeData mime;
    // The length has to be given because the first byte is zero and a C string would end there. It
    // counts 1 + 1 + 2 + 4 + 2 = 10 bytes.
    mime.setData(u"text/uri-list"_s, QByteArray("\x00\xff\r\n::::\r\n", 10));
    mime.setData(PasteboardTypeFindPanelSearchOptions, "<plist><dict><key>");
    const std::unique_ptr<Pasteboard> pasteboard = Pasteboard::fromMimeData(&mime);
    EXPECT_TRUE(pasteboard->readURLs(true).isEmpty());
    EXPECT_FALSE(pasteboard->propertyListForType(PasteboardTypeFindPanelSearchOptions).isValid());
}

TEST(GeneralPasteboard, PublishesToTheClipboardAndCountsOtherWriters)
{
    Pasteboard *general = Pasteboard::generalPasteboard();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The count returned by clearing is the baseline, so the raise it caused is already included
    // in start.
    const qint64 start = general->clearContents();
    general->setString(u"copied"_s);
    general->setData("ids", ObjectsType);
    EXPECT_EQ(clipboard->text(), u"copied"_s);
    EXPECT_EQ(clipboard->mimeData()->data(ObjectsType), "ids");
    EXPECT_EQ(general->changeCount(), start);

    // Writing to the clipboard directly bypasses the general pasteboard, as another program would.
    // The count rises by exactly one, and the ObjectsType data published earlier must no longer be
    // offered.
    clipboard->setText(u"from elsewhere"_s);
    EXPECT_EQ(general->changeCount(), start + 1);
    EXPECT_EQ(general->stringForType(), u"from elsewhere"_s);
    EXPECT_TRUE(general->availableTypeFromArray({ ObjectsType }).isNull());
}

} // namespace
