#pragma once

// Texts longer than the parser's text-node limit, with the text nodes the web engine makes of
// them: parent name and length of every text node, in document order. The native parse test
// checks the lengths; the web-view cross-check loads the same pages and compares node for node.

#include <QString>

namespace LongTextCases {

struct LongTextCase
{
    const char *name;
    QString html;
    QString textNodes;
};

inline QString letters(QChar letter, qsizetype count)
{
    return QString(count, letter);
}

// A text of \a count code units, 'a' apart from \a inner at \a at.
inline QString textWith(qsizetype count, qsizetype at, const QString &inner)
{
    return letters(u'a', at) + inner + letters(u'a', count - at - inner.size());
}

inline const QList<LongTextCase> &cases()
{
    using namespace Qt::StringLiterals;
    static const QList<LongTextCase> all = {
        { "Latin1Text", u"<p>"_s + letters(u'a', 70000), u"P:65536 P:4464"_s },
        { "TwoCuts", u"<p>"_s + letters(u'a', 140000), u"P:65536 P:65536 P:8928"_s },
        { "ExactlyTheLimit", u"<p>"_s + letters(u'a', 65536), u"P:65536"_s },
        { "WideText", u"<p>"_s + textWith(70000, 10, u"\u4E00"_s), u"P:65536 P:4464"_s },
        { "SurrogatePairOnTheCut", u"<p>"_s + textWith(66000, 65535, u"\U0001F600"_s),
          u"P:65534 P:466"_s },
        { "SurrogatePairBeforeTheCut", u"<p>"_s + textWith(66000, 65534, u"\U0001F600"_s),
          u"P:65536 P:464"_s },
        { "CombiningMarkOnTheCut", u"<p>"_s + textWith(66000, 65535, u"e\u0301"_s),
          u"P:65535 P:465"_s },
        { "TwoMarksOnTheCut", u"<p>"_s + textWith(66000, 65534, u"e\u0301\u0301"_s),
          u"P:65534 P:466"_s },
        { "HangulJamoOnTheCut", u"<p>"_s + textWith(66000, 65535, u"\u1100\u1161"_s),
          u"P:65535 P:465"_s },
        { "RegionalIndicatorsOnTheCut",
          u"<p>"_s + textWith(66000, 65534, u"\U0001F1E9\U0001F1EA"_s), u"P:65534 P:466"_s },
        { "CarriageReturnLineFeedInLatin1",
          u"<p>"_s + letters(u'a', 65535) + u"&#13;\n"_s + letters(u'a', 10), u"P:65536 P:11"_s },
        { "CarriageReturnLineFeedInWideText",
          u"<p>\u4E00"_s + letters(u'a', 65534) + u"&#13;\n"_s + letters(u'a', 10),
          u"P:65535 P:12"_s },
        { "OneSequenceThroughout", u"<p>a"_s + letters(QChar(0x301), 70000), u"P:70001"_s },
        { "OneSequenceAfterLetters", u"<p>"_s + letters(u'a', 10) + letters(QChar(0x301), 70000),
          u"P:9 P:70001"_s },
        { "CommentBetweenTexts",
          u"<p>"_s + letters(u'a', 40000) + u"<!--x-->"_s + letters(u'b', 70000),
          u"P:40000 P:65536 P:4464"_s },
        { "SplitAcrossAnEntity",
          u"<p>"_s + letters(u'a', 40000) + u"&amp;"_s + letters(u'b', 40000),
          u"P:65536 P:14465"_s },
        { "ScriptStaysWhole", u"<script>"_s + letters(u'a', 70000) + u"</script>"_s,
          u"SCRIPT:70000"_s },
        { "StyleStaysWhole", u"<style>"_s + letters(u'a', 70000) + u"</style>"_s,
          u"STYLE:70000"_s },
        { "TextareaIsCut", u"<textarea>"_s + letters(u'a', 70000) + u"</textarea>"_s,
          u"TEXTAREA:65536 TEXTAREA:4464"_s },
        { "TitleIsCut", u"<title>"_s + letters(u'a', 70000) + u"</title>"_s,
          u"TITLE:65536 TITLE:4464"_s },
        { "SvgScriptStaysWhole", u"<svg><script>"_s + letters(u'a', 70000) + u"</script></svg>"_s,
          u"script:70000"_s },
        { "PreIsCut", u"<pre>"_s + letters(u'a', 70000) + u"</pre>"_s, u"PRE:65536 PRE:4464"_s },
    };
    return all;
}

} // namespace LongTextCases
