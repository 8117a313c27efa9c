#pragma once

// A headless library in a temporary folder with one open headless project, scripted actions whose
// steps are callbacks, and recorders of what a run posts: usage events, context saves, project
// autosaves.

#include "Actions/VKTAction.h"
#include "Actions/VKTActionContext.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectController/VKTProjectController.h"
#include "Shell/VKTMetricsEvent.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class VKTProjectProxy;

namespace PipelineTest {

// An action whose steps are callbacks; the steps it took are listed in \a calls.
class ScriptedAction : public VKTAction
{
public:
    using Step = std::function<VKTActionResultPtr(VKTActionContext &)>;
    enum class Needs { Nothing, Library, Project };

    ScriptedAction(QString name, Needs needs, Step perform)
        : perform(std::move(perform))
        , m_name(std::move(name))
        , m_needs(needs)
    { }
    VKTActionResultPtr performWithContext(VKTActionContext &context) override
    {
        calls.append(QStringLiteral("perform"));
        return perform(context);
    }
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &) override
    {
        calls.append(successfully ? QStringLiteral("finish YES") : QStringLiteral("finish NO"));
        return VKTActionResult::success();
    }
    bool requiresLibrary() const override { return m_needs != Needs::Nothing; }
    bool requiresProject() const override { return m_needs == Needs::Project; }
    QString className() const override { return m_name; }

    Step perform;
    QStringList calls;

private:
    QString m_name;
    Needs m_needs;
};

// The usage events handed to the analytics client, name and "Result".
class EventRecorder : public VKTAnalyticsClient
{
public:
    void trackEvent(const QString &name, const QVariantMap &properties) override;
    QStringList events() const;

private:
    mutable QMutex m_mutex;
    QStringList m_events;
};

class PipelineFixture
{
public:
    // \a headlessLibrary false: the library is interactive, so actions may ask the user.
    explicit PipelineFixture(bool headlessLibrary = true);
    ~PipelineFixture();

    VKTProjectProxy *proxy() const { return m_proxy; }
    std::shared_ptr<Platform::ManagedObjectContext> projectContext() const;
    std::shared_ptr<Platform::ManagedObjectContext> libraryContext() const;
    qint64 tags() const;
    // A code inserted into the main project context in an undo group of its own.
    void addTag(const QString &name);
    // The names of the contexts that saved, in order, from any thread.
    QStringList savedContexts() const;

    std::shared_ptr<VKTProjectLibraryController> library;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<EventRecorder> events = std::make_shared<EventRecorder>();
    Platform::CapturingDiagnosticsSink sink;
    int autosaves = 0;

private:
    QTemporaryDir m_folder;
    VKTProjectProxy *m_proxy = nullptr;
    QList<Platform::NotificationCenter::ObserverToken> m_tokens;
    mutable QMutex m_savedMutex;
    QStringList m_saved;
};

// An action of \a needs that runs \a perform in its child contexts.
std::shared_ptr<ScriptedAction> scripted(const QString &name, ScriptedAction::Needs needs,
                                         ScriptedAction::Step perform);

} // namespace PipelineTest
