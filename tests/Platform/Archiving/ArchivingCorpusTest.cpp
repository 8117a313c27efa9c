// The seed corpus of the fuzz targets (tests/fixtures/Archiving, made by make-corpus.py with an
// independent property-list writer) read by the normal suite, so that every build runs it: files
// named "valid-*" must be read and, when they are keyed archives, decoded; files named
// "hostile-*" must be refused with an error. Two archives are also checked value by value.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace Platform;

namespace {

// The factory below looks up a table's two entries under these keys, so they must match the keys
// in the fixture archives character for character.
const QString textKey = QStringLiteral("F337FE59-C919-40D5-AAA7-A8FBB5AE6188");
const QString imagesKey = QStringLiteral("E9A74595-8BD6-4CE6-BABD-FD10D45E24C6");

// Receives what the factory reads from a "TKTable" object. These tests only decode it, so its
// encoder writes nothing.
class CorpusTable : public Coding
{
public:
    QString text;
    QVariant images;
    QString classNameForKeyedArchiver() const override { return QStringLiteral("TKTable"); }
    void encodeWithCoder(KeyedArchiver &) const override { }
};

QString corpusFolder()
{
    return TavrelTest::fixturesPath() + u"/Archiving";
}

// Yields empty bytes when the file cannot be opened. The parameterised test rules that out first,
// since a missing hostile file would otherwise count as refused.
QByteArray corpusFile(const QString &name)
{
    QFile file(corpusFolder() + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ArchivingCorpus : public ::testing::TestWithParam<QString>
{
protected:
    // googletest runs this once per suite, and the TEST_P and TEST_F cases form two suites, so
    // both find the class registered. The TEST_F cases carry no parameter and must not call
    // GetParam().
    static void SetUpTestSuite()
    {
        KeyedUnarchiver::registerClass(QStringLiteral("TKTable"), {}, [](KeyedUnarchiver &coder) {
            auto table = std::make_shared<CorpusTable>();
            table->text = QString::fromUtf8(coder.decodeObjectForKey(textKey).toByteArray());
            table->images = coder.decodeObjectForKey(imagesKey);
            return table;
        });
    }
};

TEST_P(ArchivingCorpus, ReadsValidAndRefusesHostile)
{
    const QString name = GetParam();
    const QByteArray data = corpusFile(name);
    ASSERT_FALSE(data.isEmpty());
    const bool valid = name.startsWith(u"valid-");
    // The name picks the layer that must refuse: a hostile archive still has to parse as a
    // property list and fail in the unarchiver, any other hostile file has to fail in the parser.
    const bool archive = name.contains(u"-archive-");
    Error error;
    const QVariant value = PropertyList::fromData(data, nullptr, &error);
    if (!archive) {
        EXPECT_EQ(value.isValid(), valid) << error.debugDescription().toStdString();
        EXPECT_EQ(error.isNull(), valid);
        return;
    }
    ASSERT_TRUE(value.isValid()) << error.debugDescription().toStdString();
    const QVariant root
        = KeyedUnarchiver::unarchivedObject(data, true, { QStringLiteral("TKTable") }, &error);
    EXPECT_EQ(root.isValid(), valid) << error.debugDescription().toStdString();
    EXPECT_EQ(error.isNull(), valid);
}

QStringList corpusNames()
{
    return QDir(corpusFolder()).entryList({ QStringLiteral("*.plist") }, QDir::Files, QDir::Name);
}

INSTANTIATE_TEST_SUITE_P(Files, ArchivingCorpus, ::testing::ValuesIn(corpusNames()),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores:
                             // "valid-archive-table.binary.plist" becomes
                             // "valid_archive_table_binary_plist".
                             QString name = info.param;
                             name.replace(u'-', u'_').replace(u'.', u'_');
                             return name.toStdString();
                         });

TEST_F(ArchivingCorpus, TableArchiveDecodesItsTextAndSet)
{
    const QVariant root = KeyedUnarchiver::unarchivedObject(
        corpusFile(QStringLiteral("valid-archive-table.binary.plist")), true,
        { QStringLiteral("TKTable") });
    const auto table = std::dynamic_pointer_cast<CorpusTable>(root.value<CodingPtr>());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->text, QStringLiteral("Hello, Wörld"));
    EXPECT_EQ(
        table->images,
        QVariant::fromValue(ArchivedSet { { QStringLiteral("a.png"), QStringLiteral("b.png") } }));
}

TEST_F(ArchivingCorpus, ValueArchiveDecodesBoxedValuesInBothFormats)
{
    // The date is 700000000.5 seconds after the start of 2001 UTC, which is 978307200 in Unix
    // seconds; in milliseconds that gives 1678307200500, so the half second must survive as well.
    const QVariantMap expected {
        { QStringLiteral("range"), QVariant::fromValue(BoxedRange { Range(7, 12) }) },
        { QStringLiteral("date"),
          QDateTime::fromMSecsSinceEpoch((978307200LL + 700000000LL) * 1000 + 500, Qt::UTC) },
        { QStringLiteral("rect"), QVariant::fromValue(BoxedRect { Rect(0, 0, 612, 792) }) }
    };
    for (const char *name :
         { "valid-archive-values.binary.plist", "valid-archive-values.xml.plist" }) {
        Error error;
        // Secure decoding with an empty allow-list is enough here, because the archive holds
        // standard value classes and no custom one.
        EXPECT_EQ(KeyedUnarchiver::unarchivedObject(corpusFile(QString::fromLatin1(name)), true, {},
                                                    &error),
                  QVariant(expected))
            << name << error.debugDescription().toStdString();
    }
}

} // namespace
