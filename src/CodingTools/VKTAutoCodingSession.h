#pragma once

#include "CodingTools/VKTAutoCodingSettings.h"

#include "Platform/Foundation/WeakRef.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class Object;
template<typename K, typename V> class Cache;
} // namespace Platform
class VKTAction;
class VKTActionResult;
class VKTDocument;
class VKTLayer;
class VKTLocator;

// The four commands of the auto-coding window that the enabling rules decide.
enum class VKTAutoCodingCommand { Previous, Next, Code, CodeAll };

// The hits of one document, in the order of its text.
struct VKTAutoCodingResult
{
    Platform::WeakRef<VKTDocument> document;
    QList<std::shared_ptr<const VKTLocator>> locators;
};
using VKTAutoCodingResults = QList<VKTAutoCodingResult>;

// What one search of an auto-coding run asks for.
struct VKTAutoCodingSearchRequest
{
    QString searchString;
    bool ignoreCase = true;
    bool useGrep = false;
    // The search worker's unit (VKTAutoCodingSettings::searchExtendTypeForExtendType).
    quint64 searchExtendType = 0;
    // Of the session's context, in the order the results take.
    QList<VKTDocument *> documents;
};

/*!
    \brief Runs the searches of an auto-coding session: the text contents of the documents,
    matched line by line, every hit widened to its unit. The window hands the project's search
    worker in; headless runs use VKTAutoCodingDirectSearcher.
*/
class VKTAutoCodingSearcher
{
public:
    // None when the pattern does not compile or the engine gave up on a match (a warning has
    // been logged); else one entry per document with hits, in the order of the request.
    using Completion = std::function<void(const std::optional<VKTAutoCodingResults> &results)>;

    virtual ~VKTAutoCodingSearcher();
    // Starts a search; one still running is cancelled (its completion never runs). The
    // completion runs on the main thread, at once or later.
    virtual void search(const VKTAutoCodingSearchRequest &request, Completion completion) = 0;
    virtual void cancel() { }
    // What the contexts of its searches derive and share (the decoded tables of the texts),
    // valid for another child of the session's context while that context has not changed;
    // none by default. Main thread.
    virtual std::shared_ptr<Platform::Cache<QString, QVariant>> sharedCache() { return nullptr; }
};

// Searches at once, on the calling thread, in the documents' own context.
class VKTAutoCodingDirectSearcher : public VKTAutoCodingSearcher
{
public:
    void search(const VKTAutoCodingSearchRequest &request, Completion completion) override;
};

/*!
    \brief The state and the operations of auto coding, without widgets: the settings being
    edited, the results of the last search, the hit cursor, stepping through the hits, coding
    one hit or all of them, and the usage event of each search.

    The settings' setters clear the results when a value changes, so a search made with other
    settings is never stepped through or coded. The cursor is re-derived from the current
    document and locator on every command (findCurrentResult()), so a hit that left the list
    starts the walk again from its beginning or end. Deleting a document drops its entries from
    the results and forgets it as the current and the last used document.

    What the session needs of the window and the project controller comes in as Hooks; a hook
    left empty does nothing (answers none).

    \note Main thread only.
*/
class VKTAutoCodingSession
{
public:
    struct Hooks
    {
        // The first of the active documents of the project's main window.
        std::function<VKTDocument *()> activeDocument;
        // The documents that pass the project's global filters; none when no filter applies.
        std::function<std::optional<QSet<Platform::ManagedObject *>>()> globalFilteredDocuments;
        // Shows the document at the locator, not bringing its window to the front.
        std::function<void(VKTDocument *document, const std::shared_ptr<const VKTLocator> &)>
            openDocument;
        // Runs the action through the action pipeline on behalf of the sender.
        std::function<std::shared_ptr<const VKTActionResult>(
            const std::shared_ptr<VKTAction> &action, const Platform::Object *sender)>
            performAction;
        std::function<void()> beep;
        // After every step: the window refreshes the enabled state of its buttons.
        std::function<void()> updateUI;
        // After a completed coding: the window stores the settings in its history.
        std::function<void()> storeSettingsInHistory;
    };

    // Hard assertions: a context and a searcher.
    VKTAutoCodingSession(std::shared_ptr<Platform::ManagedObjectContext> context,
                         std::shared_ptr<VKTAutoCodingSearcher> searcher, Hooks hooks);
    ~VKTAutoCodingSession();
    VKTAutoCodingSession(const VKTAutoCodingSession &) = delete;
    VKTAutoCodingSession &operator=(const VKTAutoCodingSession &) = delete;

    const std::shared_ptr<Platform::ManagedObjectContext> &managedObjectContext() const
    {
        return m_context;
    }
    const std::shared_ptr<VKTAutoCodingSearcher> &searcher() const { return m_searcher; }
    Hooks &hooks() { return m_hooks; }
    // The usage event's sender (the window controller); none by default.
    void setMetricsSender(const Platform::Object *sender) { m_metricsSender = sender; }

    // --- Settings (each change clears the results) ------------------------------------------

    const QString &searchString() const { return m_searchString; }
    void setSearchString(const QString &searchString);
    bool ignoreCase() const { return m_ignoreCase; }
    void setIgnoreCase(bool ignoreCase);
    bool useGrep() const { return m_useGrep; }
    void setUseGrep(bool useGrep);
    // None for a code that has gone or was deleted.
    VKTTag *tag() const;
    void setTag(VKTTag *tag);
    quint64 extendType() const { return m_extendType; }
    void setExtendType(quint64 extendType);
    quint64 scopeType() const { return m_scopeType; }
    void setScopeType(quint64 scopeType);
    VKTEntityGroup *documentGroup() const;
    void setDocumentGroup(VKTEntityGroup *documentGroup);
    // The seven values as one settings object, and all of them at once from one (one clearing).
    VKTAutoCodingSettings settings() const;
    void applySettings(const VKTAutoCodingSettings &settings);

    // --- State ------------------------------------------------------------------------------

    // None when no search has run since the last clearing (or the last search failed).
    const std::optional<VKTAutoCodingResults> &results() const { return m_results; }
    // -1 for none.
    qsizetype currentResultIndex() const { return m_currentResultIndex; }
    qsizetype currentResultLocatorIndex() const { return m_currentResultLocatorIndex; }
    VKTDocument *currentDocument() const;
    const std::shared_ptr<const VKTLocator> &currentLocator() const { return m_currentLocator; }
    VKTDocument *lastUsedDocument() const;
    bool isSearching() const { return m_searching; }
    // The documents a search would look at now, in their default order.
    QList<VKTDocument *> searchedDocuments() const;
    // Whether the scope holds any document before the global filters (enabling rules).
    bool hasDocumentsInScope() const;
    // The enabling rules: all four off without a search string, without documents in the
    // project, with scope 0 and no active document, or with scope 2 and a group without
    // members (or none); then previous and next on, code one with a code and a current hit,
    // code all with a code (and, with scope 0, an active document).
    bool validateCommand(VKTAutoCodingCommand command) const;

    // --- Operations -------------------------------------------------------------------------

    // Runs a new search with the current settings; \a completion when it has ended.
    void updateLocators(std::function<void()> completion);
    // Makes sure results exist for the current settings, places the cursor on the current hit
    // and calls \a completion (after the search, when one had to run).
    void findCurrentResult(std::function<void()> completion);
    // Move the cursor one hit forward or back (wrapping) and show that hit; beep without hits.
    void openNextResult();
    void openPreviousResult();
    // The commands: findCurrentResult(), then the step or the coding.
    void next();
    void previous();
    // Codes the current hit (the first one when there is none) and shows the next.
    void code(const Platform::Object *sender);
    // Codes every hit in one undo step, "Create and Assign Code(s)"; documents without a layer
    // are left out, with one beep at the end.
    void codeAll(const Platform::Object *sender);
    // Forgets the results; the current document and locator stay.
    void clearResults();

private:
    void codeCurrentResult(const Platform::Object *sender);
    void codeAllResults(const Platform::Object *sender);
    void showCurrentResult();
    void documentsWereDeleted(const QSet<Platform::ManagedObject *> &deleted);
    void postUsageEvent(const VKTAutoCodingSearchRequest &request,
                        const std::optional<VKTAutoCodingResults> &results, double seconds);
    void beep() const;

    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    std::shared_ptr<VKTAutoCodingSearcher> m_searcher;
    Hooks m_hooks;
    const Platform::Object *m_metricsSender = nullptr;
    quint64 m_contextObservation = 0;
    // Bumped by every search and clearing: a completion of an older search is dropped.
    std::shared_ptr<quint64> m_generation;

    QString m_searchString;
    bool m_ignoreCase = true;
    bool m_useGrep = false;
    Platform::WeakRef<VKTTag> m_tag;
    quint64 m_extendType = VKTAutoCodingExtendTypeNone;
    quint64 m_scopeType = VKTAutoCodingScopeTypeDocument;
    Platform::WeakRef<VKTEntityGroup> m_documentGroup;

    std::optional<VKTAutoCodingResults> m_results;
    qsizetype m_currentResultIndex = -1;
    qsizetype m_currentResultLocatorIndex = -1;
    Platform::WeakRef<VKTDocument> m_currentDocument;
    std::shared_ptr<const VKTLocator> m_currentLocator;
    Platform::WeakRef<VKTDocument> m_lastUsedDocument;
    bool m_searching = false;
};
