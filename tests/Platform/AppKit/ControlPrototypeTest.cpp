// Control prototypes: each kind makes a fresh control with the prototype's settings (one case per
// kind), every copy is its own widget naming its prototype, a copy has no target until one is
// set, and each kind sends its action for the user's change only (a line edit once per edit,
// not on leaving an unchanged field; a date set by code sends nothing).

#include "Platform/AppKit/ControlPrototype.h"

#include "TestSupport/TavrelTest.h"

#include "AppKitFixtures.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Platform;

namespace {

// Checks that a ControlPrototype works as a template whose settings turn up in the ControlView
// objects made by instantiate(). A table with one row per kind feeds the parameterised test, which
// compares two copies of one prototype. The other test gives its copies a TestResponder as target,
// acts on the Qt widgets inside them and reads the shared log to see which changes sent the
// action.
struct PrototypeKindCase
{
    const char *name;
    ControlPrototypeKind kind;
    const char *widgetClass;
};

const PrototypeKindCase prototypeKindCases[] = {
    { "LineEdit", ControlPrototypeKind::LineEdit, "QLineEdit" },
    { "CheckBox", ControlPrototypeKind::CheckBox, "QCheckBox" },
    { "DateEdit", ControlPrototypeKind::DateEdit, "QDateEdit" },
    { "Button", ControlPrototypeKind::Button, "QPushButton" },
};

class ControlPrototypeKindTest : public ::testing::TestWithParam<PrototypeKindCase>
{
};

TEST_P(ControlPrototypeKindTest, EachCopyIsAFreshControlWithTheSettings)
{
    AppKitTest::ApplicationScope scope;
    const PrototypeKindCase &c = GetParam();
    auto prototype = ControlPrototype::prototypeWithKind(c.kind, { 80, 19 });
    prototype->setToolTip(u"tip"_s);
    prototype->setTitle(u"Title"_s);
    prototype->setAction(u"changed:"_s);
    // The caller owns each copy, hence the smart pointers.
    std::unique_ptr<ControlView> one(prototype->instantiate());
    std::unique_ptr<ControlView> two(prototype->instantiate());
    ASSERT_TRUE(one->control());
    EXPECT_NE(one->control(), two->control());
    // inherits() also accepts a subclass, so the control may be a specialised version of the named
    // Qt class.
    EXPECT_TRUE(one->control()->inherits(c.widgetClass));
    EXPECT_EQ(one->frame(), Rect(0, 0, 80, 19));
    EXPECT_EQ(one->control()->toolTip(), u"tip"_s);
    EXPECT_EQ(one->prototype(), prototype);
    EXPECT_EQ(one->action(), u"changed:"_s);
    EXPECT_EQ(one->target(), nullptr) << "a copy has no target until its user sets one";
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlPrototypeKindTest, ::testing::ValuesIn(prototypeKindCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ControlPrototypeTest, CopiesSendTheirActionForTheUsersChangeOnly)
{
    AppKitTest::ApplicationScope scope;
    QStringList log;
    AppKitTest::TestResponder target(u"target"_s, &log);
    target.answer(u"changed:"_s);

    auto field = ControlPrototype::prototypeWithKind(ControlPrototypeKind::LineEdit, { 80, 19 });
    field->setAction(u"changed:"_s);
    // A factory rather than one validator object: each copy calls it with its own line edit as the
    // parent, which then deletes the validator.
    field->setValidatorFactory([](QObject *parent) { return new QIntValidator(0, 99, parent); });
    std::unique_ptr<ControlView> copy(field->instantiate());
    copy->setTarget(&target);
    QLineEdit *edit = copy->lineEdit();
    ASSERT_TRUE(edit);
    ASSERT_TRUE(edit->validator());
    EXPECT_EQ(edit->validator()->parent(), edit) << "each copy owns its validator";
    // Emitted by hand, as Qt does when the field loses focus or Return is pressed.
    Q_EMIT edit->editingFinished();
    EXPECT_TRUE(log.isEmpty()) << "leaving an unchanged field sends nothing";
    edit->setText(u"12"_s);
    // setText() clears the modified flag, so it is set again here to look like typing.
    edit->setModified(true);
    Q_EMIT edit->editingFinished();
    // A second end of editing with no change in between. The single log entry expected below means
    // that sending the action also ends the modified state.
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(log, QStringList { u"target:changed:"_s });

    // The target and its log are shared by all three controls, so each part starts from an empty
    // log.
    log.clear();
    auto date = ControlPrototype::prototypeWithKind(ControlPrototypeKind::DateEdit, { 90, 19 });
    date->setAction(u"changed:"_s);
    std::unique_ptr<ControlView> dateCopy(date->instantiate());
    dateCopy->setTarget(&target);
    EXPECT_TRUE(dateCopy->dateEdit()->wrapping());
    EXPECT_EQ(dateCopy->dateEdit()->displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));
    dateCopy->dateEdit()->setDate(QDate(2020, 5, 1));
    EXPECT_TRUE(log.isEmpty()) << "a date set by code is not the user's";

    auto box = ControlPrototype::prototypeWithKind(ControlPrototypeKind::CheckBox, { 90, 19 });
    box->setAction(u"changed:"_s);
    std::unique_ptr<ControlView> boxCopy(box->instantiate());
    boxCopy->setTarget(&target);
    // This really changes the state and makes Qt emit toggled(), but not clicked(), so an action
    // tied to toggling would show up in the log.
    boxCopy->checkBox()->setChecked(true);
    EXPECT_TRUE(log.isEmpty());
    // click() acts like the user's mouse: it unchecks the box and emits clicked().
    boxCopy->checkBox()->click();
    EXPECT_EQ(log, QStringList { u"target:changed:"_s });
}

} // namespace
