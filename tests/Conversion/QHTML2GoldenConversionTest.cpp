// Golden conversions (tests/fixtures/Conversion/Golden): each QHTML1 text, in composed form,
// converts with the options of documents into exactly its recorded QHTML2 text, which the
// validator accepts and the comparison finds saying the same; and an office suite's HTML export of
// a styled interview keeps its bold, italics, headings, lists, table and picture.
//
// TAVREL_UPDATE_GOLDEN=1 writes the recorded texts anew (then read each change before committing).

#include "Common/VKTAttributedStringDifference.h"
#include "Common/VKTStringDifference.h"
#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/Normalization.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 documentOptions = 11;

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The first differences a failed comparison found, for the failure message.
QString describedDifferences(const Platform::Error &error)
{
    QString text;
    const QVariant plain = error.userInfoValue(VKTPlainTextFirstDifferenceKey);
    if (plain.canConvert<VKTStringDifference>())
        text += plain.value<VKTStringDifference>().description() + u"\n"_s;
    const QVariant attributed = error.userInfoValue(VKTAttributedStringFirstDifferenceKey);
    if (attributed.canConvert<VKTAttributedStringDifference>())
        text += attributed.value<VKTAttributedStringDifference>().description();
    return text;
}

struct Checked
{
    QString result;
    Platform::Error error;
};

// Texts whose formatting the comparison cannot follow yet: the QHTML1 side's style cascade reads
// no font element and no "font" shorthand and starts from Times 12, while the converter writes
// the computed style of a font (serif 16px as the default), so the attributed check of documents
// finds a difference where there is none. They are checked with plain texts only, and the test
// says when the attributed check passes for them.
const QStringList attributedCheckFails { u"11-fonts.html"_s, u"12-nested-fonts.html"_s,
                                         u"13-strike.html"_s };
constexpr quint64 plainTextOptions = 9;

// The conversion of \a text, checked by the converter and once more by the validator and the
// comparison on their own.
Checked convertAndCheck(const QString &text, quint64 comparisonOptions = documentOptions)
{
    VKTQHTML2Converter converter;
    bool isValid = false;
    bool equal = false;
    Checked checked;
    checked.result = converter.QHTML2StringFromQHTML1String(text, &isValid, &equal,
                                                            comparisonOptions, &checked.error);
    EXPECT_TRUE(isValid && equal && !checked.result.isNull())
        << qPrintable(checked.error.debugDescription()) << "\n"
        << qPrintable(describedDifferences(checked.error));
    if (checked.result.isNull())
        return checked;
    VKTQHTML2Validator validator;
    Platform::Error error;
    EXPECT_TRUE(validator.validateHTMLString(checked.result, &error))
        << qPrintable(error.debugDescription());
    const quint64 options = comparisonOptions
        | (converter.whitespaceChanged() ? VKTHTMLStringCompareIgnoringWhitespace : 0);
    EXPECT_TRUE(VKTHTMLStringComparisonHelper().compareQHTML1String(
        text, checked.result, options,
        { converter.inputElementQHTML1EDRs(), converter.inputElementQHTML2EDRs() }, &error))
        << qPrintable(error.debugDescription());
    return checked;
}

TEST(QHTML2GoldenConversion, EachTextConvertsIntoItsRecordedQHTML2)
{
    const QDir golden(TavrelTest::fixturesPath() + u"/Conversion/Golden"_s);
    const QStringList inputs = golden.entryList({ u"*.html"_s }, QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty());
    const bool update = qEnvironmentVariableIntValue("TAVREL_UPDATE_GOLDEN") == 1;
    for (const QString &name : inputs) {
        SCOPED_TRACE(name.toStdString());
        const QString text = Platform::normalizedString(readText(golden.filePath(name)),
                                                        Platform::NormalizationForm::C);
        const bool plainOnly = attributedCheckFails.contains(name);
        const Checked checked
            = convertAndCheck(text, plainOnly ? plainTextOptions : documentOptions);
        if (plainOnly) {
            bool isValid = false;
            bool equal = true;
            VKTQHTML2Converter().QHTML2StringFromQHTML1String(text, &isValid, &equal,
                                                              documentOptions, nullptr);
            EXPECT_FALSE(equal) << "the attributed check passes now: check it with the others";
        }
        const QString recordedPath = golden.filePath(name.chopped(5) + u".qhtml2"_s);
        if (update) {
            QFile out(recordedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(checked.result.toUtf8());
            continue;
        }
        EXPECT_EQ(checked.result, readText(recordedPath));
    }
}

// The elements of \a html with \a name, lower case.
qsizetype countElements(const QString &html, const QString &name)
{
    const auto document = Platform::DOM::HTMLParser::parseDocument(html);
    qsizetype count = 0;
    for (Platform::DOM::Node *node = document->documentElement(); node; node = node->nextInTree()) {
        if (node->isElement() && node->nodeName().compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

TEST(QHTML2GoldenConversion, AnOfficeExportOfAStyledInterviewKeepsItsFormatting)
{
    // Made once from interview.fodt with the office suite's HTML export (README.md there).
    const QString text = Platform::normalizedString(
        readText(TavrelTest::fixturesPath() + u"/Conversion/Golden/Office/interview.html"_s),
        Platform::NormalizationForm::C);
    ASSERT_FALSE(text.isEmpty());
    const Checked checked = convertAndCheck(text);
    const QString &result = checked.result;
    ASSERT_FALSE(result.isNull());
    struct Kept
    {
        const char *what;
        QString element;
    };
    for (const Kept &kept :
         { Kept { "headings", u"h1"_s }, Kept { "headings", u"h2"_s }, Kept { "lists", u"ul"_s },
           Kept { "lists", u"ol"_s }, Kept { "list items", u"li"_s }, Kept { "tables", u"table"_s },
           Kept { "cells", u"td"_s }, Kept { "pictures", u"img"_s } }) {
        SCOPED_TRACE(kept.what);
        EXPECT_GT(countElements(result, kept.element), 0) << qPrintable(kept.element);
    }
    EXPECT_TRUE(result.contains(u"font-weight: bold"_s) || countElements(result, u"b"_s) > 0
                || countElements(result, u"strong"_s) > 0);
    EXPECT_TRUE(result.contains(u"font-style: italic"_s) || countElements(result, u"i"_s) > 0
                || countElements(result, u"em"_s) > 0);
    EXPECT_TRUE(result.contains(u"Interviewer"_s));
    EXPECT_TRUE(result.contains(u"interview_html_"_s) || result.contains(u".png"_s)
                || result.contains(u".jpg"_s));
}

} // namespace
