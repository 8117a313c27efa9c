// The text import helper: tables and trees of loaded texts, the composed form and the text
// handed back, texts that give no table, other table kinds, transactions under keys.

#include "Conversion/VKTTextImportHelper.h"

#include "Platform/DOM/Document.h"
#include "Positions/VKTHTMLLookupTable.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

const QString decomposed
    = u"<!DOCTYPE html><html><head></head><body><p id=\"1\">Cafe\u0301</p></body></html>"_s;
const QString composed
    = u"<!DOCTYPE html><html><head></head><body><p id=\"1\">Caf\u00e9</p></body></html>"_s;

TEST(TextImportHelper, LoadsATextAndMakesItsHTMLTable)
{
    VKTTextImportHelper helper;
    QString converted = u"untouched"_s;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(decomposed, VKTTextLookupTableTypeHTML,
                                                           false, &converted));
    ASSERT_TRUE(helper.currentTextLookupTable());
    EXPECT_EQ(helper.currentTextLookupTable()->type(), VKTTextLookupTableTypeHTML);
    EXPECT_EQ(helper.currentTextLookupTable()->naturalLength(), 4u);
    ASSERT_TRUE(helper.currentDOMDocument());
    EXPECT_TRUE(helper.currentDOMDocument()->body());
    EXPECT_EQ(converted, u"untouched"_s);
}

TEST(TextImportHelper, ComposedFormIsHandedBack)
{
    VKTTextImportHelper helper;
    QString converted;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(decomposed, VKTTextLookupTableTypeHTML,
                                                           true, &converted));
    EXPECT_EQ(converted, composed);
    EXPECT_EQ(helper.currentDOMDocument()->body()->textContent(), u"Caf\u00e9"_s);

    // A text already composed whose serialisation equals it comes back as the same string.
    const QString source = QString::fromUtf8(composed.toUtf8());
    QString again;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(source, VKTTextLookupTableTypeHTML, true,
                                                           &again));
    EXPECT_EQ(again.constData(), source.constData());

    QByteArray data;
    ASSERT_TRUE(helper.createTextLookupTableForContentData(decomposed.toUtf8(), true, &data));
    EXPECT_EQ(data, composed.toUtf8());
}

TEST(TextImportHelper, ATextWithoutATableOrAnotherKindLeavesTheCurrentOnes)
{
    VKTTextImportHelper helper;
    ASSERT_TRUE(helper.createTextLookupTableForContentData(composed.toUtf8()));
    const auto table = helper.currentTextLookupTable();
    const auto document = helper.currentDOMDocument();

    struct Case
    {
        const char *name;
        QByteArray data;
        VKTTextLookupTableType type;
    };
    const Case cases[] = {
        { "element without id", "<html><body><p>x</p></body></html>", VKTTextLookupTableTypeHTML },
        { "text beside elements", "<html><body>x<p id=\"1\">y</p></body></html>",
          VKTTextLookupTableTypeHTML },
        { "encoded ranges", composed.toUtf8(), VKTTextLookupTableTypeEDR },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        QByteArray converted = "untouched";
        EXPECT_FALSE(
            helper.createTextLookupTableForContentData(row.data, row.type, true, &converted));
        EXPECT_EQ(converted, "untouched");
        EXPECT_EQ(helper.currentTextLookupTable(), table);
        EXPECT_EQ(helper.currentDOMDocument(), document);
    }
}

TEST(TextImportHelper, TransactionsKeepTextsUnderKeys)
{
    VKTTextImportHelper helper;
    EXPECT_FALSE(helper.makeTransactionCurrentForKey(u"a"_s));

    ASSERT_TRUE(helper.createTextLookupTableForContentData(composed.toUtf8()));
    const auto first = helper.currentTextLookupTable();
    helper.commitCurrentTransactionForKey(u"a"_s);
    EXPECT_FALSE(helper.currentTextLookupTable());
    EXPECT_FALSE(helper.currentDOMDocument());

    ASSERT_TRUE(helper.createTextLookupTableForContentData(decomposed.toUtf8()));
    const auto second = helper.currentTextLookupTable();
    helper.commitCurrentTransactionForKey(u"b"_s);
    // Nothing current: committing files nothing.
    helper.commitCurrentTransactionForKey(u"c"_s);
    EXPECT_EQ(helper.textLookupTables().size(), 2);
    EXPECT_EQ(helper.domDocuments().size(), 2);

    ASSERT_TRUE(helper.makeTransactionCurrentForKey(u"a"_s));
    EXPECT_EQ(helper.currentTextLookupTable(), first);
    EXPECT_FALSE(helper.makeTransactionCurrentForKey(u"c"_s));
    EXPECT_EQ(helper.currentTextLookupTable(), first);
    ASSERT_TRUE(helper.makeTransactionCurrentForKey(u"b"_s));
    EXPECT_EQ(helper.currentTextLookupTable(), second);
    EXPECT_EQ(helper.currentDOMDocument(), helper.domDocuments().value(u"b"_s));
}

// A text node longer than 16 bits can count keeps its whole length, and the text after it its
// place.
TEST(TextImportHelper, ATextNodeOverSixtyFiveThousandUnitsKeepsItsLength)
{
    const QString html = u"<html><body><p id=\"1\">"_s + QString(70000, u'a')
        + u"</p><p id=\"2\">b</p></body></html>"_s;
    VKTTextImportHelper helper;
    QString converted;
    ASSERT_TRUE(helper.createTextLookupTableForContentHTML(html, VKTTextLookupTableTypeHTML, true,
                                                           &converted));
    EXPECT_EQ(helper.currentTextLookupTable()->naturalLength(), 70002u);
    EXPECT_EQ(helper.currentDOMDocument()->body()->textContent().size(), 70001);
}

} // namespace
