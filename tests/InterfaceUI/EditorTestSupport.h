#pragma once

// Scripted editors for the commit protocol tests: each records in a shared log when it is asked
// to commit or discard, answers with a set result (now, or later for asynchronous commits), and
// ends its editing with its host when it commits successfully or discards.

#include "InterfaceUI/VKTEditorHost.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/Foundation/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace InterfaceUITest {

class ScriptedEditor : public VKTProjectLibraryEditor,
                       public std::enable_shared_from_this<ScriptedEditor>
{
public:
    ScriptedEditor(QString name, QStringList *log)
        : name(std::move(name))
        , m_log(log)
    { }

    bool commitEditing(Platform::Error *error) override
    {
        m_log->append(name
                      + (error ? QStringLiteral(" commit with error") : QStringLiteral(" commit")));
        if (duringCommit)
            duringCommit();
        if (!answer) {
            if (error)
                *error = Platform::Error::make(QStringLiteral("Test"), 7,
                                               name + QStringLiteral(" failed"));
            return false;
        }
        endEditing();
        return true;
    }
    void discardEditing() override
    {
        m_log->append(name + QStringLiteral(" discard"));
        endEditing();
    }
    void commitEditingWithDelegate(const DidCommit &didCommit) override
    {
        m_log->append(name + QStringLiteral(" commit async"));
        if (duringCommit)
            duringCommit();
        if (answerLater) {
            pending = didCommit;
            return;
        }
        if (answer && endsEditingOnCommit)
            endEditing();
        didCommit(this, answer);
    }
    // Answers a held asynchronous commit.
    void answerNow(bool committed)
    {
        const DidCommit held = std::move(pending);
        pending = nullptr;
        if (committed && endsEditingOnCommit)
            endEditing();
        held(this, committed);
    }
    void endEditing()
    {
        if (host)
            host->objectDidEndEditing(shared_from_this());
    }

    QString name;
    bool answer = true;
    bool answerLater = false;
    bool endsEditingOnCommit = true;
    std::function<void()> duringCommit;
    VKTEditorHost *host = nullptr;
    DidCommit pending;

private:
    QStringList *m_log;
};

} // namespace InterfaceUITest
