#pragma once

// A converter program that never runs: installed as the child launcher, it answers each request
// with the replies a function makes from it (and may write the files the request names).

#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/ChildProcessLauncher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace TavrelTest {

class FakeConverterChild : public Platform::ChildProcessLauncher
{
public:
    using Answer = std::function<QByteArray(const Platform::ChildProcessRequest &)>;

    explicit FakeConverterChild(Answer answer)
        : m_answer(std::move(answer))
    {
        Platform::ChildProcess::setLauncher(this);
    }
    ~FakeConverterChild() override { Platform::ChildProcess::setLauncher(nullptr); }

    std::unique_ptr<Platform::ChildProcessConnection>
    launch(const Platform::ChildProcessRequest &request, Platform::Error *) override
    {
        return std::make_unique<Connection>(m_answer(request));
    }

    // The value of the request's option \a key ("convertHTMLTo"): what stands between "='" and
    // the argument's last "'", or after "=".
    static QString option(const Platform::ChildProcessRequest &request, const QString &key)
    {
        for (const QString &argument : request.arguments) {
            if (argument.startsWith(key + QStringLiteral("='")) && argument.endsWith(u'\''))
                return argument.mid(key.size() + 2).chopped(1);
            if (argument.startsWith(key + u'='))
                return argument.mid(key.size() + 1);
        }
        return {};
    }

private:
    class Connection : public Platform::ChildProcessConnection
    {
    public:
        explicit Connection(QByteArray output)
            : m_output(std::move(output))
        { }
        void waitForActivity(int) override { }
        QByteArray readStandardOutput() override { return std::exchange(m_output, {}); }
        QByteArray readStandardError() override { return {}; }
        bool hasExited() const override { return m_output.isEmpty(); }
        int exitStatus() const override { return 0; }
        bool exitedBySignal() const override { return false; }
        qint64 processIdentifier() const override { return 1; }
        void terminate() override { }

    private:
        QByteArray m_output;
    };

    Answer m_answer;
};

} // namespace TavrelTest
