// Action contexts and compound actions, with scripted actions that record what the context asks
// of them: validation that skips the perform step, the order of records and finishes, the finish
// flag after a failing finish, compounds that stop, are cancelled or validate first, the
// requirement and result assertions, the compound's metric names, the rich-text check
// without a converter and with a scripted one, and action blocks run in a further context.

#include "Actions/VKTActionContext.h"

#include "Actions/NSError+VKTActions.h"
#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTCompoundAction.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include "TestSupport/TavrelTest.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The calls every scripted action of one test makes, in order.
struct ActionJournal
{
    QStringList calls;
};

class ScriptedAction : public VKTAction
{
public:
    ScriptedAction(ActionJournal &journal, QString name)
        : journal(journal)
        , name(std::move(name))
    { }

    VKTActionResultPtr validateWithContext(VKTActionContext &) override
    {
        journal.calls.append(u"validate "_s + name);
        return validation;
    }
    VKTActionResultPtr performWithContext(VKTActionContext &) override
    {
        journal.calls.append(u"perform "_s + name);
        return perform;
    }
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &) override
    {
        journal.calls.append(u"finish "_s + name + (successfully ? u" YES"_s : u" NO"_s));
        return finish;
    }
    QString className() const override { return name; }
    bool requiresProject() const override { return needsProject; }

    ActionJournal &journal;
    QString name;
    VKTActionResultPtr validation = VKTActionResult::success();
    VKTActionResultPtr perform = VKTActionResult::success();
    VKTActionResultPtr finish = VKTActionResult::success();
    bool needsProject = false;
};

VKTActionResultPtr failure(const QString &description)
{
    return VKTActionResult::failureWithError(
        Platform::Error::make(u"TestDomain"_s, 1, description));
}

class ActionContext : public ::testing::Test
{
protected:
    std::shared_ptr<ScriptedAction> action(const QString &name)
    {
        return std::make_shared<ScriptedAction>(journal, name);
    }

    ActionJournal journal;
    VKTActionContext context;
};

TEST_F(ActionContext, UnchangedValidationIsRecordedNotPerformedAndFinished)
{
    auto a = action(u"A"_s);
    a->validation = VKTActionResult::unchanged();
    EXPECT_TRUE(context.performAction(a)->isUnchanged());
    ASSERT_EQ(context.invocationResults().size(), 1);
    EXPECT_TRUE(context.invocationResults().first().result->isUnchanged());
    EXPECT_TRUE(context.finishSuccessfully(true)->isValidOrUnchanged());
    EXPECT_EQ(journal.calls, QStringList({ u"validate A"_s, u"finish A YES"_s }));
    EXPECT_TRUE(context.invocationResults().isEmpty());
}

TEST_F(ActionContext, MixedValidationPerformsAndRecordsThePerformResult)
{
    auto a = action(u"A"_s);
    a->validation = VKTActionResult::mixedWithError(Platform::Error::make(u"T"_s, 1, u"m"_s));
    EXPECT_TRUE(context.performAction(a)->isSuccess());
    EXPECT_TRUE(context.invocationResults().first().result->isSuccess());
}

TEST_F(ActionContext, FailingFinishTurnsTheFlagOffForTheRest)
{
    Platform::CapturingDiagnosticsSink sink;
    auto a = action(u"A"_s);
    auto b = action(u"B"_s);
    auto c = action(u"C"_s);
    b->finish = failure(u"B failed"_s);
    for (const auto &each : { a, b, c })
        context.performAction(each);
    journal.calls.clear();
    EXPECT_TRUE(context.finishSuccessfully(true)->isFailure());
    EXPECT_EQ(journal.calls,
              QStringList({ u"finish A YES"_s, u"finish B YES"_s, u"finish C NO"_s }));
    bool warned = false;
    for (const auto &line : sink.lines())
        warned = warned || line.message == u"Unable to finish action: B"_s;
    EXPECT_TRUE(warned);
}

TEST_F(ActionContext, StepsAreRecordedBeforeTheActionThatPerformedThem)
{
    auto inner = action(u"Inner"_s);
    auto outer = action(u"Outer"_s);
    auto compound = std::make_shared<VKTCompoundAction>(QList<VKTActionPtr> { inner, outer }, false,
                                                        u"Both"_s);
    context.performAction(compound);
    ASSERT_EQ(context.invocationResults().size(), 3);
    EXPECT_EQ(context.invocationResults().last().action, compound);
    EXPECT_EQ(context.undoActionName(), u"Both"_s);
}

TEST_F(ActionContext, RequirementsAndMissingResultsAreHardAssertions)
{
    auto a = action(u"A"_s);
    a->needsProject = true;
    EXPECT_EQ(TavrelTest::reasonOf([&] { context.performAction(a); }),
              u"Action A requires project context"_s);
    auto b = action(u"B"_s);
    b->validation = nullptr;
    EXPECT_EQ(TavrelTest::reasonOf([&] { context.performAction(b); }), u"Expected action result"_s);
    EXPECT_EQ(TavrelTest::reasonOf([&] { context.performAction(nullptr); }),
              u"Invalid parameter not satisfying: action"_s);
}

TEST_F(ActionContext, DerivedContextStartsEmpty)
{
    context.setUndoActionName(u"Name"_s);
    context.performAction(action(u"A"_s));
    VKTActionContext derived(context);
    EXPECT_TRUE(derived.undoActionName().isEmpty());
    EXPECT_TRUE(derived.invocationResults().isEmpty());
}

class CompoundAction : public ActionContext
{
protected:
    void TearDown() override { VKTProgressMonitor::setCurrentProgressMonitor(nullptr); }
};

struct FailingMemberCase
{
    const char *name;
    bool allowsMixed;
    VKTActionResult::Type expected;
    bool performsSecond;
};

class CompoundWithFailingMember : public CompoundAction,
                                  public ::testing::WithParamInterface<FailingMemberCase>
{
};

TEST_P(CompoundWithFailingMember, StopsOrRunsOn)
{
    auto bad = action(u"Bad"_s);
    auto good = action(u"Good"_s);
    bad->perform = failure(u"bad"_s);
    auto compound = std::make_shared<VKTCompoundAction>(QList<VKTActionPtr> { bad, good },
                                                        GetParam().allowsMixed, QString());
    EXPECT_EQ(context.performAction(compound)->type(), GetParam().expected);
    EXPECT_EQ(journal.calls.contains(u"perform Good"_s), GetParam().performsSecond);
    context.finishSuccessfully(false);
    EXPECT_TRUE(journal.calls.contains(u"finish Bad NO"_s)) << "still recorded and finished";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompoundWithFailingMember,
    ::testing::Values(FailingMemberCase { "NotMixedStops", false, VKTActionResult::Failure, false },
                      FailingMemberCase { "MixedRunsOn", true, VKTActionResult::Mixed, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CompoundAction, CancelledMonitorPerformsNothing)
{
    VKTProgressMonitor monitor;
    monitor.cancel();
    monitor.becomeCurrent();
    auto compound = std::make_shared<VKTCompoundAction>(QList<VKTActionPtr> { action(u"A"_s) },
                                                        false, QString());
    EXPECT_TRUE(context.performAction(compound)->isCancelled());
    EXPECT_FALSE(journal.calls.contains(u"perform A"_s));
    monitor.resignCurrent();
    EXPECT_TRUE(monitor.description().contains(u"tasks=()"_s)) << "the task was ended";
}

TEST_F(CompoundAction, ValidatesEveryMemberBeforeAnyPerforms)
{
    auto compound = std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> { action(u"A"_s), action(u"B"_s) }, false, QString());
    context.performAction(compound);
    EXPECT_EQ(journal.calls.mid(0, 2), QStringList({ u"validate A"_s, u"validate B"_s }));
}

TEST_F(CompoundAction, EmptyListIsRefused)
{
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTCompoundAction({}, false, QString()); }),
              u"Invalid parameter not satisfying: actions.count >= 1"_s);
}

TEST_F(CompoundAction, MetricNamesCollapseRuns)
{
    const VKTCompoundAction compound(
        { action(u"X"_s), action(u"X"_s), action(u"Y"_s), action(u"X"_s) }, false, QString());
    EXPECT_EQ(compound.metricProperties().value(u"InnerActions"_s).toString(), u"X 1x, Y, X"_s);
    const VKTCompoundAction three({ action(u"X"_s), action(u"X"_s), action(u"X"_s) }, false,
                                  QString());
    EXPECT_EQ(three.metricProperties().value(u"InnerActions"_s).toString(), u"X 2x"_s);
}

class ScriptedConverter : public VKTQHTML2Converting
{
public:
    ScriptedConverter(bool valid, bool equal)
        : valid(valid)
        , equal(equal)
    { }
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64 options,
                                         Platform::Error *error) override
    {
        *isValid = valid;
        *contentsAreEqual = equal;
        if (!equal && error)
            *error = Platform::Error::make(u"Converter"_s, 9, u"differs"_s);
        return u"<q2>"_s + string + u":"_s + QString::number(options);
    }
    bool valid;
    bool equal;
};

class QHTML2Check : public ::testing::Test
{
protected:
    void TearDown() override { VKTProjectAction::setQHTML2ConverterFactory(nullptr); }
};

TEST_F(QHTML2Check, WithoutConverterRefusesWithCode142)
{
    Platform::CapturingDiagnosticsSink sink;
    Platform::Error error;
    EXPECT_FALSE(VKTProjectAction::validQHTML2DataFromQHTML1String(u"text"_s, &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 142));
    EXPECT_FALSE(sink.lines().isEmpty());
}

TEST_F(QHTML2Check, OnlyValidAndEqualConversionsPass)
{
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<ScriptedConverter>(true, true); });
    // Decomposed e + combining acute is composed before conversion.
    EXPECT_EQ(VKTProjectAction::validQHTML2DataFromQHTML1String(u"e\u0301"_s, nullptr),
              QByteArray(u"<q2>\u00E9:25"_s.toUtf8()));

    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<ScriptedConverter>(true, false); });
    Platform::Error error;
    EXPECT_FALSE(VKTProjectAction::validQHTML2DataFromQHTML1String(u"x"_s, &error));
    EXPECT_EQ(error.domain(), u"Converter"_s);
}

// A combining long solidus overlay right after a tag's ">" composes with nothing: the tag and its
// text reach the converter as written (composing the whole string made "<b id=\"2\"\u226Fa").
TEST_F(QHTML2Check, ComposingLeavesTheMarkupAlone)
{
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<ScriptedConverter>(true, true); });
    const std::optional<QByteArray> data = VKTProjectAction::validQHTML2DataFromQHTML1String(
        u"<p><b id=\"2\">\u0338a</b> e\u0301</p>"_s, nullptr);
    ASSERT_TRUE(data);
    const QString text = QString::fromUtf8(*data);
    EXPECT_TRUE(text.contains(u"<b id=\"2\">\u0338a</b>"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x226F))) << text.toStdString();
    EXPECT_TRUE(text.contains(u" \u00E9</p>"_s)) << text.toStdString();
}

} // namespace

namespace {

TEST(ActionBlockInContext, RunsOnTheContextWithTheCallersMonitor)
{
    auto context = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    VKTProgressMonitor monitor;
    monitor.becomeCurrent();
    VKTProgressMonitor *seen = nullptr;
    const VKTActionResultPtr result = VKTActions::performActionBlockAndWait(*context, [&] {
        seen = VKTProgressMonitor::currentProgressMonitor();
        return VKTActionResult::success();
    });
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(seen, &monitor);
    EXPECT_THROW(VKTActions::performActionBlockAndWait(
                     *context,
                     []() -> VKTActionResultPtr { throw Platform::InternalInconsistency(u"x"_s); }),
                 Platform::InternalInconsistency);
    EXPECT_EQ(VKTProgressMonitor::currentProgressMonitor(), &monitor);
    monitor.resignCurrent();
}

} // namespace
