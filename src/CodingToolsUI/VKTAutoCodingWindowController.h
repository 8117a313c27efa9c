#pragma once

#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QList>
#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class VKTAutoCodingHistory;
class VKTAutoCodingSession;
class VKTAutoCodingSettings;
class VKTEntityGroup;
class VKTManagedObjectContext;
class VKTSearchWorker;
class VKTTag;

/*!
    \brief The project's auto-coding window: a search string with its recent searches, ignore
    case, regular expression, the scope (the active document, "Document: %@" or "None"; all
    documents; a document group), the unit each hit is widened to and the code; previous and next
    step through the hits (each shown in its document), code one and code all code them.

    The state and the operations are a VKTAutoCodingSession's, searching with the project's search
    worker; every control that shapes the search clears its results. The search string goes to
    the find pasteboard with every change and comes from it when another window wrote it (its
    notification) or when this window becomes key. The recent searches are kept by the project
    controller while the project is open (read when the window loads, given back when it closes).

    Commands: "previous:", "next:", "code:", "codeAll:" (enabled by the session's rules),
    "changeIgnoreCase:". Saved state: "Frame" (applied when its width and height are positive).
    The project saves it as "AutoCodingWindowController".

    \note Main thread only.
*/
class VKTAutoCodingWindowController : public VKTWindowController, public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTAutoCodingWindowController(QObject *parent = nullptr);
    ~VKTAutoCodingWindowController() override;

    // Registers the kind "VKTAutoCodingWindowController" with the project windows. Once.
    static void install();

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }

    // After the window loaded.
    VKTAutoCodingSession *session() const { return m_session.get(); }
    const VKTAutoCodingHistory &history() const { return *m_history; }
    QComboBox *searchBox() const;
    QCheckBox *ignoreCaseButton() const;
    QCheckBox *regularExpressionButton() const;
    QRadioButton *scopeButton(quint64 scope) const;
    QComboBox *documentGroupButton() const;
    QComboBox *extendButton() const;
    QComboBox *tagButton() const;
    QProgressBar *progressIndicator() const;
    // The button that sends \a selector ("previous:", "next:", "code:", "codeAll:").
    QPushButton *button(const QString &selector) const;
    // The codes and groups the pop-ups offer, in their order (none first: the placeholder).
    const QList<VKTTag *> &offeredTags() const { return m_tags; }
    const QList<VKTEntityGroup *> &offeredDocumentGroups() const { return m_groups; }

    // Enables the four buttons by the session's rules and renews the active document's title.
    void updateUI();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void loadSearchStringFromPasteboard();
    void loadSearchStringToPasteboard();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    void windowWillClose(Platform::Window *window) override;

    // Commands.
    void previous(QObject *sender);
    void next(QObject *sender);
    void code(QObject *sender);
    void codeAll(QObject *sender);
    void changeIgnoreCase(QObject *sender);

    // The project controller's recent searches of the project (newest first).
    static QList<VKTAutoCodingSettings> projectHistory(QObject *projectController);
    static void setProjectHistory(QObject *projectController,
                                  const QList<VKTAutoCodingSettings> &history);

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void registerCommands();
    void refreshTags();
    void showOfferedTag();
    void refreshDocumentGroups();
    void refreshSearchBoxList();
    void showSettings();
    void storeHistory();
    QObject *windowedProjectController() const;

    std::weak_ptr<VKTManagedObjectContext> m_context;
    std::unique_ptr<VKTAutoCodingHistory> m_history;
    std::unique_ptr<VKTAutoCodingSession> m_session;
    std::shared_ptr<VKTSearchWorker> m_worker;
    QPointer<QComboBox> m_searchBox;
    QPointer<QCheckBox> m_ignoreCase;
    QPointer<QCheckBox> m_useGrep;
    QList<QPointer<QRadioButton>> m_scopeButtons;
    QPointer<QComboBox> m_documentGroupButton;
    QPointer<QComboBox> m_extendButton;
    QPointer<QComboBox> m_tagButton;
    QPointer<QProgressBar> m_progress;
    QList<QPair<QString, QPointer<QPushButton>>> m_buttons;
    QList<VKTTag *> m_tags;
    QList<VKTEntityGroup *> m_groups;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;
    qint64 m_lastChangeCountOfPasteboard = -1;
    bool m_showing = false;
};
