// The search field: the icon leads, the clear button empties the field as an edit, and Escape
// clears a field with text but leaves an empty field's Escape to the window (a sheet's cancel).

#include "Platform/AppKit/SearchField.h"
#include "TestSupport/TavrelTest.h"

#include <QAction>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

TEST(SearchField, IconLeadsAndTheClearButtonEmptiesAsAnEdit)
{
    Platform::SearchField field;
    field.setPlaceholderText(u"Search"_s);
    EXPECT_TRUE(field.actions().contains(field.searchIconAction()));
    EXPECT_TRUE(field.isClearButtonEnabled());
    field.setText(u"code"_s);
    // Both spies attach after setText, so their counts cover the click alone. QLineEdit emits
    // textEdited for user edits and not for setText, so a count of 1 shows that the button clears
    // the field as a user would.
    QSignalSpy edited(&field, &QLineEdit::textEdited);
    QSignalSpy cleared(&field, &Platform::SearchField::searchCleared);
    QToolButton *clear = Platform::SearchField::clearButtonOf(field);
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(cleared.count(), 1);
}

struct EscapeCase
{
    const char *name;
    QString text;
    // Decides two expectations: whether the key event ends accepted, and whether searchCleared
    // fires once or not at all. The field ends up empty in both cases.
    bool accepted;
};

class SearchFieldEscape : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(SearchFieldEscape, ClearsOnlyAFieldWithText)
{
    const EscapeCase &c = GetParam();
    Platform::SearchField field;
    field.setText(c.text);
    QSignalSpy cleared(&field, &Platform::SearchField::searchCleared);
    // Built here and sent directly so that its accepted flag can be read afterwards. A key event
    // starts out accepted, so the "Empty" case passes only if the field actively ignores Escape.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &escape);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(cleared.count(), c.accepted ? 1 : 0);
    EXPECT_EQ(escape.isAccepted(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchFieldEscape,
                         ::testing::Values(EscapeCase { "WithText", u"code"_s, true },
                                           EscapeCase { "Empty", QString(), false }),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
