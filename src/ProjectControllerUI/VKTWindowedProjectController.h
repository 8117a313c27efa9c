#pragma once

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InterfaceUI/VKTEditorHost.h"
#include "Platform/AppKit/Responder.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <optional>

class VKTDocument;
class VKTEntity;
class VKTEntityGroup;
class VKTExcelExport;
class VKTLink;
class VKTHudManager;
class VKTIntercoderAgreementModeSwitching;
class VKTMemo;
class VKTNetwork;
class VKTQuotation;
class VKTSPSSExportSettings;
class VKTStopList;
class VKTSynchroList;
class VKTPopoverController;
class VKTProjectSheets;
class VKTProjectWindowControlling;
class VKTTag;
class VKTWindowController;
struct VKTWindowKindKey;

namespace Platform {
class ManagedObject;
class Menu;
class MenuItem;
class Object;
class UserInterfaceItem;
class Window;
} // namespace Platform

/*!
    \brief The project controller of every displayed opening: the core controller with the
    project's windows.

    install() makes VKTProjectController::make() build this class for every opening that is not
    headless; headless openings keep the core class, for which from() answers null.

    Registry: every window controller of the project is registered here, at most once, in the
    order added. A registered controller has this project controller as its project controller
    and next responder; adding a controller of another project moves it here (the other project
    lets it go first), and a controller leaves when its window closes. Every change of the
    registry marks the restorable state invalid.

    Editing: the project's window controllers register their editors here (VKTEditorHost); while
    one is registered the project is editing and registers itself with the library controller.
    Commits and discards go newest first. The project is edited while its change count is not 0
    or it is editing; editedChanged() tells the windows.

    Sheets and HUD messages: windowForSheet() is the window of this project on which sheets and
    alerts appear (a sheet already shown there gets the new one on top); windowForHUD() the window
    over which HUD messages appear, never a panel.

    \note Main thread only. Held by std::shared_ptr, as every project controller.
*/
class VKTWindowedProjectController : public QObject,
                                     public VKTProjectController,
                                     public Platform::Responder,
                                     public VKTProjectControllerProviding,
                                     public VKTEditorHost,
                                     public VKTActiveEntitiesHolding,
                                     public VKTEntitiesWindowControllerDelegate
{
    Q_OBJECT

public:
    // Installs the maker of displayed openings.
    static void install();
    // \a controller as this class, or null (headless, or none).
    static VKTWindowedProjectController *from(VKTProjectController *controller);

    ~VKTWindowedProjectController() override;

    QObject *responderObject() override { return this; }
    std::shared_ptr<VKTProjectController> projectController() const override;

    // --- Registry ---
    QList<VKTWindowController *> windowControllers() const;
    // The registry set as a whole: controllers new to it join the project, those gone leave it.
    void setWindowControllers(const QList<VKTWindowController *> &windowControllers);
    // Hard parameter assertion "windowController".
    void addWindowController(VKTWindowController *windowController);
    void removeWindowController(VKTWindowController *windowController);
    void addWindowControllersFromArray(const QList<VKTWindowController *> &windowControllers);
    void removeWindowControllersInArray(const QList<VKTWindowController *> &windowControllers);
    // The first registered controller of \a window, unless it is a project window's.
    void removeWindowControllerForWindow(Platform::Window *window);
    void windowControllerDidClose(QObject *windowController) override;

    // --- Opening entities (_Opening.cpp) ---
    // Each entity by its kind: documents, quotations, memos, networks and transcripts in the
    // active project window, codes in the code-quotations window, users, relations and groups
    // in their managers; other kinds are logged ("Unsupported entity: %@") and skipped. True
    // when something was opened or shown.
    bool openEntities(const QList<Platform::ManagedObject *> &entities, bool toFront);
    // The entities selected in the managers of their kinds (documents, quotations, memos, codes,
    // code and quotation links and relations, groups, networks, users, in that order).
    void openEntitiesInBrowser(const QList<Platform::ManagedObject *> &entities);
    QObject *openDocument(VKTDocument *document, bool toFront);
    QObject *openDocumentWithLocator(VKTDocument *document, const VKTLocatorPtr &locator,
                                     bool toFront);
    QObject *openQuotation(VKTQuotation *quotation, bool toFront);
    // With Option held, the memo's quotations instead.
    QObject *openMemo(VKTMemo *memo, bool toFront);
    QObject *openNetwork(VKTNetwork *network, bool toFront);
    // A new ad hoc network showing \a entities (with their neighbours when \a addNeighbors),
    // opened in front whatever \a toFront says; nothing opens when the action fails.
    void openAdHocNetworkOnEntities(const QList<VKTEntity *> &entities, bool addNeighbors,
                                    bool toFront);
    QObject *openSynchroList(VKTSynchroList *synchroList, bool toFront);
    void searchWord(const QString &word, bool toFront);
    // The one code-quotations (memo-quotations) window of the project, given the new subject.
    void openTag(VKTTag *tag);
    void openMemoQuotations(VKTMemo *memo);
    // The managers of each kind, shown with the entities selected; nothing for an empty list.
    // The answers say whether a manager was shown.
    bool openDocumentsInBrowser(const QList<Platform::ManagedObject *> &documents);
    bool openQuotationsInBrowser(const QList<Platform::ManagedObject *> &quotations);
    bool openTagsInBrowser(const QList<Platform::ManagedObject *> &tags);
    bool openMemosInBrowser(const QList<Platform::ManagedObject *> &memos);
    bool openNetworksInBrowser(const QList<Platform::ManagedObject *> &networks);
    bool openUsersInBrowser(const QList<Platform::ManagedObject *> &users);
    bool openTagTagLinksInBrowser(const QList<Platform::ManagedObject *> &links);
    bool openQuotationQuotationLinksInBrowser(const QList<Platform::ManagedObject *> &links);
    bool openTagTagLinkRelationsInBrowser(const QList<Platform::ManagedObject *> &relations);
    bool
    openQuotationQuotationLinkRelationsInBrowser(const QList<Platform::ManagedObject *> &relations);
    bool openEntityGroupsInBrowser(const QList<Platform::ManagedObject *> &groups);
    // An entity window's pick: the quotation opened in front, the entity window shown again.
    void entitiesWindowControllerDidSelectEntity(VKTWindowController *controller,
                                                 VKTEntity *entity) override;

    // --- Windows by kind ---
    // The registered VKTProjectWindowControllers, in registry order; projectWindowControllers-
    // Changed() follows every change of the registry.
    QList<VKTProjectWindowControlling *> projectWindowControllers() const;
    // The key window's project window when it is this project's, else the main window's, else
    // the first registered.
    VKTProjectWindowControlling *activeProjectWindowController() const;
    // A new project window controller, registered, not shown.
    VKTProjectWindowControlling *createProjectWindowController();
    // The first registered controller of the kind of \a className whose key is \a key; null
    // when the kind is not registered or none matches.
    VKTWindowController *windowControllerOfKind(const QByteArray &className,
                                                const VKTWindowKindKey &key) const;
    // A new controller of the kind for \a key, registered, not shown; null (one Info line) when
    // the kind is not registered or its maker made none.
    VKTWindowController *createWindowControllerOfKind(const QByteArray &className,
                                                      const VKTWindowKindKey &key);
    VKTWindowController *activeDocumentBrowserWindowController() const;
    VKTWindowController *createDocumentBrowserWindowController();
    VKTWindowController *activeQuotationBrowserWindowController() const;
    VKTWindowController *createQuotationBrowserWindowController();
    VKTWindowController *activeTagBrowserWindowController() const;
    VKTWindowController *createTagBrowserWindowController();
    VKTWindowController *activeMemoBrowserWindowController() const;
    VKTWindowController *createMemoBrowserWindowController();
    VKTWindowController *activeNetworkBrowserWindowController() const;
    VKTWindowController *createNetworkBrowserWindowController();
    VKTWindowController *activeUserBrowserWindowController() const;
    VKTWindowController *createUserBrowserWindowController();
    VKTWindowController *activeTagTagLinkBrowserWindowController() const;
    VKTWindowController *createTagTagLinkBrowserWindowController();
    VKTWindowController *activeQuotationQuotationLinkBrowserWindowController() const;
    VKTWindowController *createQuotationQuotationLinkBrowserWindowController();
    VKTWindowController *activeTagTagRelationBrowserWindowController() const;
    VKTWindowController *createTagTagRelationBrowserWindowController();
    VKTWindowController *activeQuotationQuotationRelationBrowserWindowController() const;
    VKTWindowController *createQuotationQuotationRelationBrowserWindowController();
    VKTWindowController *activeDocumentGroupBrowserWindowController() const;
    VKTWindowController *createDocumentGroupBrowserWindowController();
    VKTWindowController *activeQuotationGroupBrowserWindowController() const;
    VKTWindowController *createQuotationGroupBrowserWindowController();
    VKTWindowController *activeTagGroupBrowserWindowController() const;
    VKTWindowController *createTagGroupBrowserWindowController();
    VKTWindowController *activeMemoGroupBrowserWindowController() const;
    VKTWindowController *createMemoGroupBrowserWindowController();
    VKTWindowController *activeNetworkGroupBrowserWindowController() const;
    VKTWindowController *createNetworkGroupBrowserWindowController();
    VKTWindowController *activeWordFrequenciesWindowController() const;
    VKTWindowController *createWordFrequenciesWindowController();
    VKTWindowController *activeWordListsWindowController() const;
    VKTWindowController *createWordListsWindowController();
    // Shows the word lists window (the open one, else a new one) and selects \a wordList in it
    // (none: the selection stays); beeps when no such window can be made.
    void openWordList(Platform::ManagedObject *wordList);
    // A new word frequencies window, shown, counting \a entities; beeps when none can be made.
    void openEntitiesInWordFrequencies(const QList<Platform::ManagedObject *> &entities);
    VKTWindowController *activeQueryToolWindowController() const;
    VKTWindowController *createQueryToolWindowController();
    VKTWindowController *activeTagCooccurrenceTableWindowController() const;
    VKTWindowController *createTagCooccurrenceTableWindowController();
    VKTWindowController *activeTagDocumentTableWindowController() const;
    VKTWindowController *createTagDocumentTableWindowController();
    VKTWindowController *activeRedundantCodingsAnalyzerWindowController() const;
    VKTWindowController *createRedundantCodingsAnalyzerWindowController();
    VKTWindowController *activeAutoCodingWindowController() const;
    VKTWindowController *createAutoCodingWindowController();
    // The focus-group wizard: one per project, never saved with the window state.
    VKTWindowController *activeFocusGroupsWizardController() const;
    VKTWindowController *createFocusGroupsWizardController();
    VKTWindowController *activeIntercoderAgreementWindowController() const;
    VKTWindowController *createIntercoderAgreementWindowController();
    VKTWindowController *activeProjectExplorerWindowController() const;
    VKTWindowController *createProjectExplorerWindowController();
    VKTWindowController *activeTagExplorerWindowController() const;
    VKTWindowController *createTagExplorerWindowController();
    VKTWindowController *activeTagCooccurrenceExplorerWindowController() const;
    VKTWindowController *createTagCooccurrenceExplorerWindowController();
    VKTWindowController *activeProjectInspectorWindowController() const;
    VKTWindowController *createProjectInspectorWindowController();
    VKTWindowController *queryEditorWindowControllerForEntityGroup(const VKTEntity *group) const;
    VKTWindowController *createQueryEditorWindowControllerForEntityGroup(const VKTEntity *group);
    VKTWindowController *queryEditorWindowControllerForSmartTag(const VKTEntity *smartTag) const;
    VKTWindowController *createQueryEditorWindowControllerForSmartTag(const VKTEntity *smartTag);
    VKTWindowController *splitTagWindowControllerForTag(const VKTEntity *tag) const;
    VKTWindowController *createSplitTagWindowControllerForTag(const VKTEntity *tag);
    // The explorer of exactly the set of \a tags; null for none.
    VKTWindowController *
    activeTagExplorerWindowControllerForTags(const QList<VKTTag *> &tags) const;
    // Hard assertion "Invalid parameter not satisfying: tags.count > 0" for none.
    VKTWindowController *createTagExplorerWindowControllerForTags(const QList<VKTTag *> &tags);
    VKTWindowController *entityGroupBrowserWindowControllerForEntityType(qint64 entityType) const;

    // --- Restoration ---
    // {"WindowControllers": an entry ("Type", "State", the kind's keys) per registered window of
    // a restorable kind, in registry order; "GlobalFilters": the filters' states, when there are
    // filters}. A focus-group wizard writes nothing; a window of no restorable kind is reported
    // ("Window controller doesn't support restoration: %@"); a kind not registered here writes
    // nothing.
    QVariant stateDataForRestoration() const override;
    // Reopens the saved windows in order (the n-th project window entry goes to the n-th project
    // window, made when missing), gives each its "State" and shows it, then rebuilds the global
    // filters when the data has "GlobalFilters". Saved state is outside input: values of the
    // wrong kind count as absent, unknown types and entries naming what the project lacks are
    // passed over, and an entry that fails is logged and skipped.
    void restoreStateWithData(const QVariant &data) override;

    // --- Editing, errors and selection ---
    bool isEdited() const override;
    // The entities of the key window's controller when it is this project's: its own answer, or
    // those of the kind in activeSelection() (and the targets of selected directed links of it).
    // Guarded against re-entry, process-wide, one guard per kind.
    bool holdsActive(Kind kind) const override;
    QList<VKTDocument *> activeDocuments() const override;
    QList<VKTQuotation *> activeQuotations() const override;
    QList<VKTTag *> activeTags() const override;
    QList<VKTMemo *> activeMemos() const override;
    // The selection nearest the focus of the key window, when that window is this project's:
    // VKTSelection::activeSelection() from its first responder (the window when it has none),
    // guarded against re-entry. None otherwise.
    std::optional<VKTSelectionList> activeSelection() const;
    // Shows \a text over windowForHUD() when that is a VKTWindow; nothing otherwise.
    void showHud(const QString &text) override;
    VKTHudManager *hudManager();
    // The project's stop list: its working copy's "Stoplist.plist" as read on first use (the
    // default entries when the file gives none), kept while the project is open.
    std::shared_ptr<const VKTStopList> stopList() const;
    // Makes \a list the project's stop list and writes it back to that file; false with \a error
    // (logged) when the file cannot be written, the list still being the project's.
    bool setStopList(std::shared_ptr<const VKTStopList> list, Platform::Error *error = nullptr);

    // --- Project commands (_Commands.cpp, _Imports.cpp, _Exports.cpp) ---
    // The menu commands of the project, answered for every window of it through the responder
    // chain; each takes the menu item as sender. Commands whose action or window is not part of
    // this build answer but stay disabled (unavailableCommands()).
    void newWindow(QObject *sender);
    void importDocuments(QObject *sender);
    void importLinkedDocuments(QObject *sender);
    // The active memos as documents, opened; a beep without active memos.
    void convertMemoToDocument(QObject *sender);
    // The numbers of one kind (documents 3, codes 8, quotations 6, memos 7, networks 12), or of
    // every kind without \a entityTypes, made unique.
    void renumberEntities(const std::optional<QSet<quint64>> &entityTypes, QObject *sender);
    // Every coding of the project removed (the action asks the user first).
    void unlinkAllTagsFromAllQuotations(QObject *sender);
    // The developer's long test run (debug menu), logged before and after.
    void testLongRunningAction(QObject *sender);
    void saveProject(QObject *sender);
    void showProjectInfo(QObject *sender);
    // The project as an HPRX exchange archive ("vrqproj"): the save panel ("Export as:", the
    // display name made file-system compatible), then the export action.
    void exportProject(QObject *sender);
    // The project as a REFI-QDA project archive ("qdpx"): the same save panel, then the export
    // action in container format 3.
    void exportProjectToQDPX(QObject *sender);
    // The project as legacy project XML ("xml"): the same save panel, then the XML export of
    // the whole project.
    void exportProjectToXML(QObject *sender);
    // The code list of every code of the project (a beep without a project), or of \a tags,
    // then the spreadsheet save flow proposing "<project> - Code List"; nothing is asked when
    // the list's action did not complete.
    void exportCodeList(QObject *sender);
    void exportCodeListOfTags(const QList<VKTTag *> &tags, QObject *sender);
    // The statistical case table of the project, then the save flow proposing
    // "<project> - statistical data"; a beep without a project.
    void exportStatisticalData(QObject *sender);
    // The SPSS settings sheet (VKTExportSheets) for the current settings; once confirmed they
    // are stored, then a target other than 0 is exported at once, else a save panel ("Export
    // as:", the last file's name or "Export SPSS", type "sps") asks where, the settings are
    // stored again with the file and exported. A beep while the sheet or the SPSS action is
    // missing, or without a window for the sheet.
    void exportSPSS(QObject *sender);
    // The project's codes as a REFI-QDA codebook ("qdc"): an application-modal save panel
    // ("Export as:", "<project> - Codebook" made file-system compatible), then the codebook
    // export. A beep without a window for the sheet (and, once confirmed, without a project).
    void exportCodebook(QObject *sender);
    // Which document is in which document group, as a spreadsheet ("xlsx"): a save sheet
    // ("Export as:", "<project> - Document Groups Export", the project's name made file-system
    // compatible), then the document groups export. A beep without a window for the sheet (and,
    // once confirmed, without a project).
    void exportDocumentGroups(QObject *sender);
    // The duplication settings sheet (VKTExportSheets) for the stored settings; once confirmed
    // they are stored, \a documents are duplicated with them and the copies open in the entity
    // browser. A beep without the sheet, a window for it or documents.
    void parametrizedDocumentDuplication(const QList<VKTDocument *> &documents, QObject *sender);
    // Hands the request to the application delegate (nothing comes back to this controller).
    void createFeedbackMail();
    // The selectors of the project's menu commands that are not available in this build: their
    // items are disabled by validation and their handlers only beep. The import commands among
    // them run their panels and are enabled once the action behind them is registered
    // (VKTProjectImportActions).
    static const QSet<QString> &unavailableCommands();
    static const QStringList &importCommands();
    // Whether the action behind the import command \a selector (one of importCommands() or
    // "importTranscript:") is registered, or the command itself (VKTProjectImportActions).
    static bool importActionIsAvailable(const QString &selector);
    // The run of the action of a registered command (VKTProjectImportActions::Command), as an
    // import's, with \a sender.
    VKTActionResultPtr performRegisteredCommandAction(const VKTActionPtr &action, QObject *sender);

    // A transcript ("rtf", "docx", "doc", "txt") for the first active document, chosen on a
    // sheet; a beep without an active document.
    void importTranscript(QObject *sender);
    // The same for \a multimediaDocument (the audio and video editor's command); \a imported
    // hears the action of a run that completed.
    using TranscriptImported = std::function<void(const VKTActionPtr &action)>;
    void importTranscriptForDocument(VKTDocument *multimediaDocument, QObject *sender,
                                     TranscriptImported imported);

    // The survey and code-list imports: the spreadsheet panel (with the header and code options
    // for the code list), then the import action with what the panel found out.
    void importSpreadsheet(const QString &selector, const QString &title, bool askForHeader,
                           bool askForCodes, QObject *sender);
    // A codebook ("qdc") or a project ("vrqpac", "vrqproj", "hprm") chosen on a sheet; a folder
    // is refused with -1101 "Can't import directory.", an "hprx" archive with a beep. A
    // successful merge offers its report.
    void importCodebook(QObject *sender);
    void mergeProject(QObject *sender);
    // An "xlsx" workbook of document groups chosen on a sheet, read with ';'.
    void importDocumentGroups(QObject *sender);

    // Menu validation: decided by the item's action alone; only menu items are hidden or
    // checked. Actions not among the project's commands are enabled.
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // The spreadsheet open panel of survey, code-list and stop-list imports (application-modal
    // panel and alerts). \a url is written when the panel is confirmed, \a separator only for a
    // CSV file (44, 59 or 9), \a encoding when the text encoding of a CSV file was detected (a
    // byte-order mark or valid UTF-8: spreadsheetEncodingUTF8 and its siblings),
    // \a converterEncoding with the code page the user picked when it was not. False when the
    // panel or the encoding question was cancelled. The options shown are stored in the
    // application state.
    static bool openSpreadsheet(QUrl *url, char *separator, quint64 *encoding,
                                quint64 *converterEncoding, const QString &windowTitle,
                                bool askForCodelistHeader, bool askForCodelistOverwrite,
                                bool askForStoplistOverwrite);
    // The platform encodings openSpreadsheet() detects.
    static constexpr quint64 spreadsheetEncodingUTF8 = 4;
    static constexpr quint64 spreadsheetEncodingUTF16 = 10;
    static constexpr quint64 spreadsheetEncodingUTF16BigEndian = 0x90000100;
    static constexpr quint64 spreadsheetEncodingUTF16LittleEndian = 0x94000100;
    static constexpr quint64 spreadsheetEncodingUTF32 = 0x8c000100;
    // The encoding question's list: titles in order, each with its converter code page (0 for
    // "Automatic").
    static const QList<std::pair<QString, quint64>> &spreadsheetFallbackEncodings();
    // The empty action of the update/keep radio buttons of the spreadsheet panel.
    void selectOverwriteOrKeep(QObject *) { }

    // The spreadsheet save flow of prepared workbooks: asks where and in which format (xlsx,
    // csv, ods) and writes \a workbook there with \a sender as the action's sender. Nothing
    // without a workbook; \a window defaults to windowForSheet(), \a defaultName to that
    // window's title.
    void exportExcel(const std::shared_ptr<VKTExcelExport> &workbook, QObject *sender,
                     const QString &defaultName, Platform::Window *window);

    // --- Entity, tool, project and user commands (_EntityCommands.cpp) ---
    // The active documents (quotations, codes) deleted in one action; a beep without any.
    void deleteDocuments(QObject *sender);
    void deleteQuotations(QObject *sender);
    void deleteTags(QObject *sender);
    // No renaming of their own: a beep unless exactly one document (quotation) is active.
    void renameDocument(QObject *sender);
    void renameQuotation(QObject *sender);
    // The window of \a className's kind brought to the front, or a new one when there is none or
    // Option is held.
    void showToolWindow(const QString &selector, QObject *sender);
    // The code explorer of the active codes; a beep without any.
    void openTagTree(QObject *sender);
    // The project's redundant-codings window (a second one with Option held); in the intercoder
    // agreement mode the alert "Could not open the Redundant Codings tool." instead.
    void openRedundantCodingsAnalyzer(QObject *sender);
    // The new-codes sheet; the names entered make one code creation.
    void newCode(QObject *sender);
    // A new memo (or text document) of the kind's free name, opened in front.
    void newMemo(QObject *sender);
    void newTextDocument(QObject *sender);
    // An empty geographic document, opened in its editor.
    void newGeoDocument(QObject *sender);
    // An empty network, opened in front.
    void newNetwork(QObject *sender);
    // The smart-code sheet; the name entered makes a smart code without a query, whose query
    // editor then opens.
    void newSmartCode(QObject *sender);
    // The users of one name, ignoring case and diacritics, merged into one each.
    void mergeUsersByName(QObject *sender);
    // The create-codes sheet titled "Add Coding to Quotation(s)" (askForTagNames()): \a done
    // gets the names unless it was cancelled. What the editors' "Add Coding" asks.
    void showAddCodingSheet(std::function<void(const QStringList &names)> done)
    {
        askForTagNames(std::move(done));
    }
    void renameProject(QObject *sender);
    void changePassword(QObject *sender);
    // After the question "Delete password?": the project then has no password.
    void removePassword(QObject *sender);
    void changeUser(QObject *sender);
    // The first code opened in its quotations window, then \a tags passed on up the chain.
    void setActiveTags(const QList<VKTTag *> &tags) override;
    // The sheets of the rename, password and user commands (installed by the shell).
    static void setProjectSheets(std::shared_ptr<VKTProjectSheets> sheets);
    static VKTProjectSheets *projectSheets();
    // The intercoder agreement mode's sheet and action (installed by the agreement module).
    static void
    setIntercoderAgreementModeSwitching(std::shared_ptr<VKTIntercoderAgreementModeSwitching> value);
    static VKTIntercoderAgreementModeSwitching *intercoderAgreementModeSwitching();
    // Project ▸ Intercoder Agreement Mode…: the one confirmation sheet of the project on
    // windowForSheet() (a beep while it shows, or without a project, a window or the installed
    // switching); once confirmed, a project in the mode first asks its agreement window to close
    // and gives up while that window stays open, then the switch to the other mode is performed
    // with \a sender.
    void toggleIntercoderAgreementMode(QObject *sender);
    // Project ▸ Calculate Intercoder Agreement: the project's agreement window, made when it has
    // none (its module registers the kind), shown in front; a beep outside the mode or without
    // the kind.
    void calculateIntercoderAgreement(QObject *sender);
    // The selectors of the manager and tool windows, each with its kind's finder and factory.
    static QStringList toolWindowCommands();

    // --- Context menus (_ContextMenus.cpp) ---
    // The items of the context menu of \a entities (the entities under the click, associations
    // or directed links) shown by \a target in a view of kind \a context, separators included,
    // in the menu's order. The items are not parented: the caller's menu takes them. Empty for
    // an empty selection, a mixture of associations, directed links and other objects, directed
    // links that are not links, or objects that are not entities.
    QList<Platform::MenuItem *>
    contextMenuItemsForEntities(const QList<Platform::Object *> &entities, qint64 context,
                                QObject *target);
    // The "Change Relation" submenu of links of one link type (null for several link types) and
    // the "Change Color" submenu of codes or relations; the menus are not parented.
    Platform::Menu *changeRelationsMenuForLinks(const QList<VKTLink *> &links, QObject *target);
    Platform::Menu *changeColorMenuForEntities(const QList<VKTEntity *> &entities, QObject *target);
    // A smart code (group) combining \a entities with the query operation \a operation (22 AND,
    // 23 OR): named from exactly two, else by the naming sheet; the new entity is selected in
    // \a target.
    void createSmartTagFromEntities(const QList<VKTTag *> &tags, quint64 operation,
                                    QObject *target);
    void createSmartGroupFromEntities(const QList<VKTEntityGroup *> &groups, quint64 operation,
                                      QObject *target);
    // "A & B" (22), "A | B" (23), made unique among the smart entities of the kind; empty
    // unless there are exactly two entities.
    QString smartNameForTwoEntities(const QList<VKTEntity *> &entities, quint64 operation) const;
    // Selects \a entities in \a target when it can set its selection (navigator, filter area)
    // or is a manager; nothing otherwise.
    static void selectEntitiesInTarget(const QList<VKTEntity *> &entities, QObject *target);
    // The code explorer of exactly \a tags, shown; nothing without codes.
    void openTagsInExplorer(const QList<VKTTag *> &tags);
    void openQueryEditorForSmartTag(VKTTag *tag);
    void openQueryEditorForSmartGroup(VKTEntityGroup *group);
    void openSplitTagForTag(VKTTag *tag);
    // The linked content of \a document taken from a file chosen for its \a type.
    void relinkDocument(VKTDocument *document, const QString &type, QObject *sender);
    // \a entities (of entity type \a entityType) removed from each of \a groups: one action
    // per group, several performed as one step ("Remove from group").
    void removeEntitiesFromGroups(const QList<VKTEntity *> &entities, VKTEntityType entityType,
                                  const QList<VKTEntityGroup *> &groups, QObject *sender);

    // --- Making and closing the windows ---
    // Displayed: the project window when none is registered, then the "Project restored from
    // backup." alert when the store started from a working copy an earlier session left.
    void makeWindowControllers() override;
    void closeWindows(WindowClosing closing) override;
    bool commitEditorsBeforeClosing() override { return commitEditing(); }
    bool commitEditorsBeforeSaving(Platform::Error *error) override
    {
        return commitEditingAndReturnError(error);
    }
    // Every editor of the project, newest first, without an error out-parameter: one that
    // refuses presents nothing and keeps its input. Not while an action runs (the autosaves of
    // the action pipeline): an editor commits through an action of its own, which cannot run
    // beside it; the editors were committed before that action began.
    void commitEditorsBeforeAutosave() override;
    bool hasUncommittedEdits() const override { return hasLiveEditors(); }
    // Under the progress window ("Closing project…"), which shows only when the wait is long.
    void waitForBackgroundWork() override;

    // The sheets the project's commands keep while they show.
    enum class CustomSheet {
        RenameProject,
        AddTags,
        AddSmartTag,
        ChangeUser,
        ChangeInterCoderAgreementMode,
        Authentication,
        DuplicateDocumentsSettings,
    };
    VKTWindowController *customSheet(CustomSheet sheet) const;
    void setCustomSheet(CustomSheet sheet, VKTWindowController *windowController);
    VKTPopoverController *popoverController() const;
    void setPopoverController(VKTPopoverController *popoverController);
    // Closes every custom sheet and the popover and forgets them.
    void removeCustomWindowControllers();
    // \a handler (a sheet's or popover's, given the return code), made to do nothing once the
    // project is closing or closed.
    std::function<void(int returnCode)> guardedSheetHandler(std::function<void(int)> handler);

    // Sends showWindow() with this controller as sender to every registered controller.
    void showWindows() override;

    // --- Sheet and HUD windows ---
    Platform::Window *windowForSheet() const;
    Platform::Window *windowForHUD() const;
    // Whether sheets of the project may appear on \a controller's window: the project window,
    // the managers, explorers and the query tool (by class name, with their subclasses).
    static bool acceptsSheetsOn(const VKTWindowController *controller);

protected:
    VKTWindowedProjectController(VKTProjectProxy *projectProxy,
                                 VKTProjectControllerOptions options);

Q_SIGNALS:
    // isEdited() may have changed.
    void editedChanged();
    void projectWindowControllersChanged();

protected:
    Platform::Responder *editorHostResponder() override { return this; }
    // The action of the import command \a selector for \a url, from its registered maker; null
    // (logged) without one.
    virtual VKTActionPtr makeImportAction(const QString &selector, const QUrl &url);
    // The run of an import, a merge or the merge report's writing, with \a sender.
    virtual VKTActionResultPtr performImportAction(const VKTActionPtr &action, QObject *sender);
    // "Merge Successful" on windowForSheet(); "Report" asks where and in which format to write
    // the report of \a merge.
    virtual void offerMergeReport(const VKTActionPtr &merge, QObject *sender);
    // The writing step of exportExcel(): runs the workbook's action with \a sender; true when
    // it completed.
    virtual bool performExcelExport(const VKTExcelExport &workbook, quint64 format,
                                    char16_t delimiter, const QUrl &url, QObject *sender);
    // The writing step of exportProject(): the exchange export of the project to  url in
    //  containerFormat (2 HPRX); when it completed, the UUID of every medium with a document
    // joins exportedMediumUUIDs() (so compacting keeps them). True when it completed.
    virtual bool performProjectExport(const QUrl &url, quint64 containerFormat, QObject *sender);
    // The writing step of exportProjectToXML(): the legacy project XML of the project to \a url,
    // no options. True when it completed.
    virtual bool performProjectXMLExport(const QUrl &url, QObject *sender);
    // The run of a table export's action (the code list, the statistical data) with \a sender;
    // true when it completed, its workbook then being ready for the save flow.
    virtual bool performWorkbookAction(const VKTActionPtr &action, QObject *sender);
    // The writing step of exportCodebook(): the codebook of the project to \a url. True when it
    // completed.
    virtual bool performCodebookExport(const QUrl &url, QObject *sender);
    // The writing step of exportDocumentGroups(): the document groups of the project to \a url.
    // True when it completed.
    virtual bool performDocumentGroupsExport(const QUrl &url, QObject *sender);
    // The project's name in the names these exports propose (the display name without a
    // project).
    QString projectNameForExports() const;
    // The SPSS export of \a settings, made by the installed maker, with \a sender.
    virtual void performSPSSExport(const std::shared_ptr<const VKTSPSSExportSettings> &settings,
                                   QObject *sender);
    // Whether the project has a password (validation of removePassword:).
    virtual bool projectHasPassword() const;
    // The active memos' documents, made by the memo conversion and opened.
    virtual void performConvertMemos(const QList<VKTMemo *> &memos, QObject *sender);
    // The documents of an import run, made from \a urls, opened when there is one.
    virtual void performImportDocuments(const QList<QUrl> &urls, bool linked, QObject *sender);
    // The renumbering run of renumberEntities().
    virtual void performRenumber(const std::optional<QSet<quint64>> &entityTypes, QObject *sender);
    // The run of unlinkAllTagsFromAllQuotations().
    virtual void performUnlinkAllCodings(QObject *sender);
    // The "Delete password?" question on windowForSheet(); \a confirmed runs after OK. A beep
    // without a window for it.
    virtual void confirmRemovePassword(std::function<void()> confirmed);
    // The project's password verifier replaced with that of \a password (empty: none).
    virtual void resetPassword(const QString &password);
    // The file a linked document's content is to come from now, chosen in an open panel for
    // files of \a type (a sheet on windowForSheet()); \a chosen does not run when cancelled.
    virtual void chooseRelinkedFile(const QString &type, std::function<void(const QUrl &)> chosen);
    // The run of the action of an entity command or a context-menu item, with the menu item as
    // \a sender; the answer is its result (null when it did not run).
    virtual VKTActionResultPtr performMenuAction(const VKTActionPtr &action, QObject *sender);
    // The names the add-codes sheet of the context menu asks for (mode 1); empty when
    // cancelled. \a done gets them once the sheet ends.
    virtual void askForTagNames(std::function<void(const QStringList &names)> done);
    // The name the smart-entity sheet (made once, kept as AddSmartTag) asks for on
    // windowForSheet(); nullopt when cancelled. \a done does not run when the project closed
    // meanwhile. A beep without a project or a window for it, or while the sheet still shows.
    virtual void askForSmartEntityName(const VKTResultType &resultType,
                                       std::function<void(const std::optional<QString> &)> done);
    void editingDidChange() override;
    void changeCountDidChange() override;

private:
    void registerProjectCommands();
    void registerEntityCommands();
    // \a action performed from the interface, with \a sender as the sender of its usage event.
    VKTActionResultPtr performCommandAction(const VKTActionPtr &action, QObject *sender);
    void chooseDocumentsToImport(bool linked, QObject *sender);
    void registerImportCommands();
    // One file of \a types chosen on an application-modal sheet (a modal panel without a
    // window) and handed to \a chosen; a folder or an unreadable choice presents its error.
    void chooseImportFile(const QString &title, const QStringList &types,
                          const QString &folderSuggestion,
                          std::function<void(const QUrl &)> chosen);
    void writeMergeReport(const VKTActionPtr &merge, const QUrl &url, quint64 format,
                          bool openAfterwards, Platform::Window *window, QObject *sender);
    // \a action on the project run as a menu action with \a sender; true when it completed, so
    // that what it made may be opened. A beep and false without a project.
    bool performProjectAction(const VKTActionPtr &action, QObject *sender);
    // A new create-codes sheet in \a mode on windowForSheet(), kept while it shows; \a done gets
    // its names unless it was cancelled or the project is closing. A beep without a project or a
    // window for the sheet, or while a create-codes sheet of the project still shows.
    void showCreateTagsSheet(qint64 mode, std::function<void(const QStringList &names)> done);
    void showRestoredFromBackupAlert();
    // The key window's controller when it is registered here, or null.
    VKTWindowController *keyWindowControllerOfProject() const;
    // The active project window, brought to the front when \a toFront; null when there is none.
    VKTProjectWindowControlling *projectWindowForOpening(bool toFront);
    template<class Entity>
    QList<Entity *> activeEntities(Kind kind,
                                   QList<Entity *> (*answer)(Platform::Responder *)) const;

    void windowControllersDidChange(const QList<VKTWindowController *> &added,
                                    const QList<VKTWindowController *> &removed);
    bool isRegisteredWindow(const Platform::Window *window) const;

    QList<QPointer<VKTWindowController>> m_windowControllers;
    QPointer<VKTHudManager> m_hudManager;
    QHash<CustomSheet, QPointer<VKTWindowController>> m_customSheets;
    QPointer<VKTPopoverController> m_popoverController;
};
