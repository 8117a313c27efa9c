// The editors' QHTML2 converter: what stays, what goes, the stored form, and the checks that
// refuse a text whose contents would change.

#include "Conversion/VKTQHTML2Converter.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

QString convert(const QString &html, bool *isValid = nullptr, bool *equal = nullptr,
                Platform::Error *error = nullptr)
{
    bool valid = false;
    bool same = false;
    VKTQHTML2Converter converter;
    const QString result = converter.QHTML2StringFromQHTML1String(
        html, &valid, &same, VKTProjectAction::QHTML2ComparisonOptions, error);
    if (isValid)
        *isValid = valid;
    if (equal)
        *equal = same;
    return result;
}

const QString head = u"<html><head><meta charset=\"utf-8\"><style>p { margin: 0 }</style></head>"_s;

} // namespace

TEST(QHTML2Converter, AnEditedTextKeepsItsMarkupInTheStoredForm)
{
    bool isValid = false;
    bool equal = false;
    const QString result = convert(
        head
            + u"<body id=\"0\" style=\"white-space: pre-wrap;\" contenteditable=\"true\">"
              "<p id=\"1\"><span id=\"2\">Hello </span><b id=\"3\">world</b><br id=\"4\"></p>"
              "</body></html>"_s,
        &isValid, &equal);
    EXPECT_TRUE(isValid);
    EXPECT_TRUE(equal);
    EXPECT_EQ(result,
              u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><style>p { margin: 0 }"
              "</style></head><body id=\"0\" style=\"white-space: pre-wrap;\"><p id=\"1\"><span "
              "id=\"2\">Hello </span><b id=\"3\">world</b><br id=\"4\"/></p></body></html>"_s);
}

TEST(QHTML2Converter, WhatRunsOrEmbedsGoesAndOtherElementsGiveWayToTheirText)
{
    struct Case
    {
        const char *name;
        QString body;
        QString expectedBody;
    };
    const QList<Case> cases {
        { "script and handlers",
          u"<p id=\"1\" onclick=\"x()\"><span id=\"2\">a<script>alert(1)</script></span></p>"_s,
          u"<p id=\"1\"><span id=\"2\">a</span></p>"_s },
        { "active links",
          u"<p id=\"1\"><a id=\"2\" href=\" java\tscript:x()\">a</a><a id=\"3\" "
          "href=\"https://x.org/\">b</a></p>"_s,
          u"<p id=\"1\"><a id=\"2\">a</a><a id=\"3\" href=\"https://x.org/\">b</a></p>"_s },
        { "unknown element unwrapped",
          u"<p id=\"1\"><span id=\"2\"><font color=\"red\">a</font>b</span></p>"_s,
          u"<p id=\"1\"><span id=\"2\">ab</span></p>"_s },
        { "embedded frame and comment",
          u"<p id=\"1\"><span id=\"2\">a</span></p><iframe src=\"x\">b</iframe><!-- c -->"_s,
          u"<p id=\"1\"><span id=\"2\">a</span></p>"_s },
        { "missing, duplicate and non-numeric ids",
          u"<p id=\"5\"><span id=\"5\">a</span><span id=\"x\">b</span><span>c</span></p>"_s,
          u"<p id=\"5\"><span id=\"6\">a</span><span id=\"7\">b</span><span id=\"8\">c</span>"
          "</p>"_s },
        { "line breaks in text",
          u"<p id=\"1\"><span id=\"2\">a\nb\r\nc</span></p>\n<p id=\"3\"></p>"_s,
          u"<p id=\"1\"><span id=\"2\">a<br id=\"4\"/>b<br id=\"5\"/>c</span></p><p "
          "id=\"3\"></p>"_s },
        { "markup that reads back otherwise is stored as it reads",
          u"<h1 id=\"1\"><font><h1 id=\"2\"><span id=\"3\">a</span></h1></font></h1>"_s,
          u"<h1 id=\"1\"></h1><h1 id=\"2\"><span id=\"3\">a</span></h1>"_s },
        { "white space between words stays, between blocks it goes",
          u"<p id=\"1\"><b id=\"2\">a</b> <i id=\"3\">b</i></p>\n  <ul id=\"4\">\n<li "
          "id=\"5\">c</li></ul>"_s,
          u"<p id=\"1\"><b id=\"2\">a</b> <i id=\"3\">b</i></p><ul id=\"4\"><li "
          "id=\"5\">c</li></ul>"_s },
        { "a void element's attribute cannot end its tag",
          u"<p id=\"1\"><img id=\"2\" alt=\"a>b\" src=\"i.png\"></p>"_s,
          u"<p id=\"1\"><img id=\"2\" src=\"i.png\"/></p>"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool isValid = false;
        bool equal = false;
        const QString result = convert(head + u"<body id=\"0\" style=\"white-space: pre-wrap;\">"_s
                                           + c.body + u"</body></html>"_s,
                                       &isValid, &equal);
        EXPECT_TRUE(isValid);
        EXPECT_TRUE(equal);
        const qsizetype start = result.indexOf(u"pre-wrap;\">"_s) + 11;
        EXPECT_EQ(result.mid(start, result.size() - start - 14), c.expectedBody);
    }
}

TEST(QHTML2Converter, ABodyWithoutTheStoredAttributesGetsThem)
{
    const QString result = convert(u"<p><span>a</span></p>"_s);
    EXPECT_EQ(result,
              u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head><body id=\"0\" "
              "style=\"white-space: pre-wrap;\"><p id=\"1\"><span id=\"2\">a</span></p></body>"
              "</html>"_s);
    // The body's own white-space style, however written, is not repeated.
    EXPECT_TRUE(convert(u"<body style=\"white-space:pre-wrap\" id=\"0\"></body>"_s)
                    .contains(u"<body style=\"white-space:pre-wrap\" id=\"0\">"_s));
}

TEST(QHTML2Converter, ATextWhoseContentsWouldChangeIsRefused)
{
    // A caption after the table's rows gives way to its text, which the table cannot hold: read
    // again, it stands before the table, and the text no longer reads in its order.
    bool isValid = false;
    bool equal = true;
    Platform::Error error;
    const QString result
        = convert(u"<table id=\"1\"><tbody id=\"2\"><tr id=\"3\"><td id=\"4\"><span id=\"5\">first"
                  "</span></td></tr></tbody><caption id=\"6\">second</caption></table>"_s,
                  &isValid, &equal, &error);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(isValid);
    EXPECT_FALSE(equal);
    EXPECT_EQ(error.code(), 154);
}
