// New mails: every part of a "mailto:" link is encoded so that no text of a subject or body can
// add a header field, unusable recipients are refused, and the mail program is run with an
// argument list (a fake launcher records it) whose exit status decides the result.

#include "TestSupport/TavrelTest.h"

#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/MailComposer.h"

#include <QUrlQuery>

#include <mutex>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Checks how a MailMessage becomes a link and how the outcome of sending it is reported, without
// starting any mail program. MailRecordingLauncher keeps each request and answers with a
// connection that has already exited, carrying the status and error text the test chose.
// MailComposer reaches that launcher through ChildProcess. The launcher, the program path and the
// URL opener are static state, so the fixture resets all three after each test.
class MailExitedConnection : public ChildProcessConnection
{
public:
    MailExitedConnection(int status, QByteArray errorOutput)
        : m_status(status)
        , m_error(std::move(errorOutput))
    { }
    void waitForActivity(int) override { }
    QByteArray readStandardOutput() override { return {}; }
    // Gives the text once and then nothing. As hasExited is true from the start, the text reaches
    // an error description only if it is read after the exit is seen.
    QByteArray readStandardError() override { return std::exchange(m_error, {}); }
    bool hasExited() const override { return true; }
    int exitStatus() const override { return m_status; }
    bool exitedBySignal() const override { return false; }
    qint64 processIdentifier() const override { return 4242; }
    void terminate() override { }

private:
    int m_status;
    QByteArray m_error;
};

// Status and error text are copied at each launch, so a test may change them between two calls.
// The lock covers only the recording; the tests read requests without it, once the composing call
// has returned.
class MailRecordingLauncher : public ChildProcessLauncher
{
public:
    std::unique_ptr<ChildProcessConnection> launch(const ChildProcessRequest &request,
                                                   Error *) override
    {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        return std::make_unique<MailExitedConnection>(status, errorOutput);
    }
    std::mutex mutex;
    std::vector<ChildProcessRequest> requests;
    int status = 0;
    QByteArray errorOutput;
};

class MailComposerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChildProcess::setLauncher(&launcher);
        MailComposer::setMailProgramPath(u"/usr/bin/xdg-email"_s);
    }
    // The opener may hold references to locals of a test, so it must not stay installed after that
    // test.
    void TearDown() override
    {
        ChildProcess::setLauncher(nullptr);
        MailComposer::setMailProgramPath(std::nullopt);
        MailComposer::setURLOpener({});
    }
    // The default message is awkward on purpose: the subject holds the characters that separate
    // fields in a link, the body a line break, a non-ASCII letter and a forged "&cc=", and one
    // attachment begins with a dash.
    MailRecordingLauncher launcher;
    MailMessage message { u"support@tavrel.org"_s,
                          u"a&b=c+d?e"_s,
                          u"line 1\nline 2 ü&cc=other@example.org"_s,
                          { u"/tmp/x/Projects.vrqinfo"_s, u"-odd name"_s } };
};

TEST_F(MailComposerTest, EveryPartIsEncodedSoNoHeaderCanBeAdded)
{
    const auto url = MailComposer::mailtoURL(message);
    ASSERT_TRUE(url);
    // In the subject "&", "=", "+" and "?" become %26, %3D, %2B and %3F. In the body the line
    // break becomes %0A, spaces become %20 and "ü" its two UTF-8 bytes %C3%BC. The attachments do
    // not appear in the link.
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
              u"mailto:support@tavrel.org?subject=a%26b%3Dc%2Bd%3Fe"
              u"&body=line%201%0Aline%202%20%C3%BC%26cc%3Dother%40example.org"_s);
    // Reads the link back as a receiver would: exactly two fields, each decoding to the original
    // text. An unescaped "&" in the body would show up here as a third field named "cc".
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded), message.subject);
    EXPECT_EQ(query.queryItemValue(u"body"_s, QUrl::FullyDecoded), message.body);
    EXPECT_FALSE(query.hasQueryItem(u"cc"_s));
}

TEST_F(MailComposerTest, UnusableRecipientsAreRefused)
{
    // A leading dash could pass for an option, "?" would start the header fields early and a comma
    // would add a second recipient. Both ways of using the address must refuse it, and no launch
    // may be recorded.
    for (const QString &recipient :
         { u""_s, u"-x@example.org"_s, u"a b@example.org"_s, u"a@example.org?cc=b@c.d"_s,
           u"a@example.org,b@example.org"_s, u"a@example.org\n"_s }) {
        MailMessage refused = message;
        refused.recipient = recipient;
        Error error;
        EXPECT_FALSE(MailComposer::mailtoURL(refused, &error)) << recipient.toStdString();
        EXPECT_EQ(error.code(), FormattingError);
        EXPECT_FALSE(MailComposer::composeWithMailProgram(refused));
    }
    EXPECT_TRUE(launcher.requests.empty());
}

TEST_F(MailComposerTest, TheMailProgramGetsAnArgumentList)
{
    Error error;
    ASSERT_TRUE(MailComposer::composeWithMailProgram(message, &error))
        << error.debugDescription().toStdString();
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].program, u"/usr/bin/xdg-email"_s);
    // Each file follows an "--attach" of its own, so "-odd name" stands as the value of that
    // option. Two files make four entries, between "--utf8" and the link, which comes last.
    EXPECT_EQ(launcher.requests[0].arguments,
              QStringList({ u"--utf8"_s, u"--attach"_s, u"/tmp/x/Projects.vrqinfo"_s, u"--attach"_s,
                            u"-odd name"_s,
                            MailComposer::mailtoURL(message)->toString(QUrl::FullyEncoded) }));
}

TEST_F(MailComposerTest, AFailingMailProgramIsAFailure)
{
    // Status 2 is reported as a missing file, with the program's own error text in the
    // description; status 4 falls under the unknown read error.
    launcher.status = 2;
    launcher.errorOutput = "xdg-email: file '/tmp/x/Projects.vrqinfo' does not exist\n";
    Error error;
    EXPECT_FALSE(MailComposer::composeWithMailProgram(message, &error));
    EXPECT_EQ(error.code(), FileNoSuchFileError);
    EXPECT_TRUE(error.localizedDescription().contains(u"does not exist"_s));
    launcher.status = 4;
    EXPECT_FALSE(MailComposer::composeWithMailProgram(message, &error));
    EXPECT_EQ(error.code(), FileReadUnknownError);

    MailComposer::setMailProgramPath(u""_s);
    EXPECT_FALSE(MailComposer::canAttachFiles());
    EXPECT_FALSE(MailComposer::composeWithMailProgram(message, &error));
    // The launcher still holds status 4, which gave FileReadUnknownError above, so this code comes
    // from the path and not from an exit status.
    EXPECT_EQ(error.code(), FileNoSuchFileError);
}

TEST_F(MailComposerTest, TheLinkGoesToTheInstalledOpener)
{
    QList<QUrl> opened;
    bool answer = true;
    MailComposer::setURLOpener([&](const QUrl &url) {
        opened << url;
        return answer;
    });
    EXPECT_TRUE(MailComposer::openMailtoLink(message));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], *MailComposer::mailtoURL(message));
    // The opener captured this by reference, so the second call gets false. A refusal by the
    // opener must come back as a failure with an error set, and the mail program is not tried
    // instead.
    answer = false;
    Error error;
    EXPECT_FALSE(MailComposer::openMailtoLink(message, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(launcher.requests.empty());
}

} // namespace
