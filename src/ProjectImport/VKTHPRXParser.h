#pragma once

#include "Actions/VKTActionResult.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/XML/XMLEventParser.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>

#include <memory>
#include <optional>

namespace Platform {
class TextSpool;
}
class VKTActionContext;
class VKTHPRXDateFormatter;
class VKTHPRXParserDelegate;
class VKTProjectProxy;

/*!
    \brief The HPRX reader: make() picks the reader of a file's version and creator, which then
    parses the import's spooled project XML once into the import's contexts.

    The base holds what every reader shares (delegate, creator, vocabulary, the outcome so far,
    the new library record), runs the event parse over the spool in 1 MiB blocks, advances the
    import's task to each element end's line, stops at the first stored failure or a cancel
    (nothing is handled after it), and converts dates and booleans for the element operations.

    \note The thread of parseInContext(), which is the new project context's queue.
*/
class VKTHPRXParser : public Platform::XMLEventHandler
{
public:
    // The reader of \a version for \a creator, or none when there is none for that version
    // (also 0: the version pass found no definition). Version 1 files have none yet.
    static std::unique_ptr<VKTHPRXParser> make(quint64 version, const VKTHPRXCreatorInfo &creator,
                                               const Platform::TextSpool &spool, bool transient,
                                               VKTHPRXParserDelegate *delegate);
    ~VKTHPRXParser() override;

    // Parses the whole spool in \a context (the import's child context); the stored failure or
    // cancel, else Success (also when nothing was stored).
    VKTActionResultPtr parseInContext(VKTActionContext &context, const QUuid &projectProxyUUID);

    // The date of \a text in the version's formats; invalid when none fits.
    QDateTime dateFromString(const QString &text);
    // \a fallback without a text; else true exactly for "true" in any case.
    static bool booleanFromString(const QString &text, bool fallback);

    // Removes the files the reader wrote outside the library (linked documents); the import
    // calls it whenever it does not complete.
    virtual void removeWrittenLinkedFiles() { }

    VKTHPRXParserDelegate *delegate() const { return m_delegate; }
    // The name of the vocabulary's \a property ("attLoc", "kQHTML2Type", …) in the file's
    // version; empty where the version has none.
    QString HPRXName(QStringView property) const;
    const VKTHPRXCreatorInfo &creatorInfo() const { return m_creatorInfo; }
    const VKTHPRXDefinition &HPRXDefinition() const { return m_definition; }
    bool isTransient() const { return m_transient; }
    QDateTime nowDate() const { return m_nowDate; }
    QDateTime pastDate() const { return m_pastDate; }
    VKTActionResultPtr abortedByActionResult() const { return m_abortedByActionResult; }
    VKTActionContext *actionContext() const { return m_actionContext; }
    QUuid projectProxyUUID() const { return m_projectProxyUUID; }
    VKTProjectProxy *projectProxy() const;

protected:
    VKTHPRXParser(quint64 version, const VKTHPRXCreatorInfo &creator,
                  const Platform::TextSpool &spool, bool transient,
                  VKTHPRXParserDelegate *delegate);

    // Stores \a result as the outcome and stops the parse: nothing is handled after it.
    void abortWithResult(const VKTActionResultPtr &result);
    // Stores \a result as the outcome; the reader stops the parse where it looks next.
    void setAbortedByActionResult(const VKTActionResultPtr &result)
    {
        m_abortedByActionResult = result;
    }
    // Before the parse (the context and UUID are set): a result ends the import with it, and
    // there is no parse.
    virtual VKTActionResultPtr willParse();
    // After the parse, with the result the reader returns.
    virtual void didParse(const VKTActionResult &result);
    const Platform::TextSpool &spool() const { return m_spool; }
    // Names the import's task (one name in 50 ms at most; the others are passed by).
    void setTaskName(const QString &name);
    // Whether a name given now would be shown: a reader makes an item's name only then.
    bool taskNameDue() const
    {
        return !m_taskNameTimer.isValid() || m_taskNameTimer.elapsed() >= 50;
    }
    void setProjectProxy(VKTProjectProxy *proxy);
    Platform::XMLEventParser *parser() const { return m_parser; }

    void endElement(Platform::XMLEventParser &parser, const QString &name) override;
    // What a concrete reader does at an element end, after the progress and cancel checks.
    virtual void didEndElement(Platform::XMLEventParser &parser, const QString &name);
    // The parse ended well-formed and was not stopped.
    virtual void didEndDocument();

private:
    // Advances the task to \a line when that is at least \a step lines on.
    void advanceTaskToLine(qint64 line, qint64 step);

    VKTHPRXParserDelegate *m_delegate;
    const Platform::TextSpool &m_spool;
    VKTHPRXCreatorInfo m_creatorInfo;
    VKTHPRXDefinition m_definition;
    bool m_transient;
    QDateTime m_nowDate;
    QDateTime m_pastDate;
    VKTActionResultPtr m_abortedByActionResult;
    VKTActionContext *m_actionContext = nullptr;
    QUuid m_projectProxyUUID;
    Platform::XMLEventParser *m_parser = nullptr;
    std::unique_ptr<VKTHPRXDateFormatter> m_dateFormatter;
    Platform::WeakRef<VKTProjectProxy> m_projectProxy;
    // The line the task was last advanced to, the last element end's line, and how many lines
    // one advance covers at least.
    qint64 m_lineReached = 0;
    qint64 m_lineSeen = 0;
    qint64 m_progressStep = 1;
    QElapsedTimer m_taskNameTimer;
};
