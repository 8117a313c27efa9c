/*
 * Builds the application's menu bar, one function for each menu, with build() calling them in
 * turn. Most items carry just a title, a selector and perhaps a key, and leave the work to whoever
 * answers the selector. The Window menu differs: its items hold their own action and validation
 * functions, and an update handler rebuilds its list of windows. Tags mark the items that must be
 * found again later. Building appends and never clears, so a second build() on the same menu bar
 * would add every menu twice.
 */
#include "ShellUI/VKTMainMenu.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

QString mainMenuText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The menu joins the bar before it has any items, so until the next call its item is the last one
// in the bar. buildEditMenu() relies on this to find and tag its own item.
Platform::Menu *mainMenuAddMenu(Platform::Menu &mainMenu, const char *title)
{
    auto *menu = new Platform::Menu(mainMenuText(title));
    mainMenu.addSubmenu(menu);
    return menu;
}

// Only the title is translated; the selector is a fixed name that has to match the handler's. The
// item is returned so that a caller can tag it, as the Find items do.
Platform::MenuItem *mainMenuAddItem(Platform::Menu *menu, const char *title,
                                    const QString &selector, const QString &keyEquivalent = {})
{
    return menu->addItemWithTitle(mainMenuText(title), selector, keyEquivalent);
}

// The key window the Window menu acts on: shown, and no sheet.
Platform::Window *mainMenuKeyWindow()
{
    // While a sheet is the key window the answer is null, so Minimize and Zoom are unavailable
    // rather than applied to the window under the sheet.
    Platform::Window *window = Platform::Application::shared().keyWindow();
    return window && window->isVisible() && !window->isSheet() ? window : nullptr;
}

// A window given a fixed size has equal minimum and maximum sizes: one fixed at 320 × 200 has both
// at 320 × 200 and counts as not resizable. A difference in width or height alone is enough to
// count as resizable.
bool mainMenuWindowIsResizable(const QWidget *window)
{
    return window->minimumSize() != window->maximumSize();
}

void buildApplicationMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Tavrel");
    mainMenuAddItem(menu, "About Tavrel", u"showAbout:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Preferences\u2026", u"showPreferences:"_s, u","_s);
    menu->addSeparatorItem();
    // Ticked by the delegate's validation while usage data are sent.
    mainMenuAddItem(menu, "Send Anonymous Usage Data", u"showTelemetryOptInDialog:"_s);
    // Hidden by the delegate's validation: there is no updater here.
    mainMenuAddItem(menu, "Check for Updates\u2026", u"checkForUpdates:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Switch Library\u2026", u"switchLibrary:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Quit Tavrel", u"terminate:"_s, u"q"_s);
}

void buildFileMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "File");
    mainMenuAddItem(menu, "New Project\u2026", u"newProject:"_s, u"n"_s);
    mainMenuAddItem(menu, "Open Project Library", u"openProject:"_s);
    auto *recent = new Platform::Menu(mainMenuText("Open Recent"));
    // The library's recent projects go above this item (and a separator).
    recent->addItemWithTitle(mainMenuText("Clear Menu"), u"clearRecentProjects:"_s);
    Platform::MenuItem *recentItem = menu->addSubmenu(recent);
    // The tag goes on the item in the File menu that opens the submenu, which is what addSubmenu()
    // returns, and not on the submenu or its Clear Menu item.
    recentItem->setTag(VKTMainMenu::OpenRecentMenuItemTag);
    mainMenuAddItem(menu, "New Window", u"newWindow:"_s);
    menu->addSeparatorItem();
    // The project's imports (answered by the project controller of the key window).
    mainMenuAddItem(menu, "Import Documents\u2026", u"importDocuments:"_s);
    mainMenuAddItem(menu, "Import Linked Multimedia Documents\u2026", u"importLinkedDocuments:"_s);
    mainMenuAddItem(menu, "Import Transcript\u2026", u"importTranscript:"_s);
    mainMenuAddItem(menu, "Import Documents Directly\u2026", u"importDocumentsDirect:"_s);
    mainMenuAddItem(menu, "Import Memos Directly\u2026", u"importMemosDirect:"_s);
    auto *imports = new Platform::Menu(mainMenuText("Import Data"));
    mainMenuAddItem(imports, "Import a Survey\u2026", u"importSurvey:"_s);
    mainMenuAddItem(imports, "Import a Code List\u2026", u"importCodelist:"_s);
    mainMenuAddItem(imports, "Import a Codebook\u2026", u"importCodebook:"_s);
    mainMenuAddItem(imports, "Import Document Groups\u2026", u"importDocumentGroups:"_s);
    mainMenuAddItem(imports, "Import from Reference Manager\u2026", u"importReferenceManager:"_s);
    mainMenuAddItem(imports, "Import from Twitter\u2026", u"importFromTwitter:"_s);
    // A submenu takes its place in the parent when it is added, not when it is created, so this
    // line is what puts Import Data between the direct imports and Merge Project.
    menu->addSubmenu(imports);
    mainMenuAddItem(menu, "Merge Project\u2026", u"mergeProject:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Import a Tavrel project\u2026", u"importProject:"_s);
    menu->addSeparatorItem();
    auto *exports = new Platform::Menu(mainMenuText("Export"));
    mainMenuAddItem(exports, "Export Project\u2026", u"exportProject:"_s);
    mainMenuAddItem(exports, "Export Project to QDPX\u2026", u"exportProjectToQDPX:"_s);
    mainMenuAddItem(exports, "Export Project to XML\u2026", u"exportProjectToXML:"_s);
    exports->addSeparatorItem();
    mainMenuAddItem(exports, "Export Code List\u2026", u"exportCodeList:"_s);
    mainMenuAddItem(exports, "Export Codebook\u2026", u"exportCodebook:"_s);
    mainMenuAddItem(exports, "Export Statistical Data\u2026", u"exportStatisticalData:"_s);
    mainMenuAddItem(exports, "Export SPSS\u2026", u"exportSPSS:"_s);
    mainMenuAddItem(exports, "Export Document Groups\u2026", u"exportDocumentGroups:"_s);
    menu->addSubmenu(exports);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Save", u"saveProject:"_s, u"s"_s);
    mainMenuAddItem(menu, "Close", u"performClose:"_s, u"w"_s);
    menu->addSeparatorItem();
    // The editor in front prints what it shows.
    mainMenuAddItem(menu, "Print\u2026", u"printDocument:"_s, u"p"_s);
}

// The open project's commands (answered by its project controller).
void buildProjectMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Project");
    mainMenuAddItem(menu, "New Memo", u"newMemo:"_s);
    mainMenuAddItem(menu, "New Code(s)\u2026", u"newCode:"_s);
    mainMenuAddItem(menu, "New Smart Code\u2026", u"newSmartCode:"_s);
    mainMenuAddItem(menu, "New Network", u"newNetwork:"_s);
    mainMenuAddItem(menu, "New Geo Document", u"newGeoDoc:"_s);
    mainMenuAddItem(menu, "New Text Document", u"newTextDocument:"_s);
    mainMenuAddItem(menu, "Convert Memo to Document", u"convertMemoToDocument:"_s);
    menu->addSeparatorItem();
    auto *renumber = new Platform::Menu(mainMenuText("Renumber"));
    mainMenuAddItem(renumber, "Renumber Documents", u"renumberDocuments:"_s);
    // Titles speak of codes where several selectors speak of tags (renumberTags:, deleteTags:,
    // openTagBrowser:), while newCode: keeps the title's word. A handler has to be matched by its
    // selector, not by the title the user sees.
    mainMenuAddItem(renumber, "Renumber Codes", u"renumberTags:"_s);
    mainMenuAddItem(renumber, "Renumber Quotations", u"renumberQuotations:"_s);
    mainMenuAddItem(renumber, "Renumber Memos", u"renumberMemos:"_s);
    mainMenuAddItem(renumber, "Renumber Networks", u"renumberNetworks:"_s);
    renumber->addSeparatorItem();
    mainMenuAddItem(renumber, "Renumber All Entities", u"renumberAllEntities:"_s);
    menu->addSubmenu(renumber);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Rename Document", u"renameDocument:"_s);
    mainMenuAddItem(menu, "Rename Quotation", u"renameQuotation:"_s);
    mainMenuAddItem(menu, "Delete Documents", u"deleteDocuments:"_s);
    mainMenuAddItem(menu, "Delete Quotations", u"deleteQuotations:"_s);
    mainMenuAddItem(menu, "Delete Codes", u"deleteTags:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Remove All Codings\u2026", u"unlinkAllTagsFromAllQuotations:"_s);
    menu->addSeparatorItem();
    // Ticked by the validation while the mode is on.
    mainMenuAddItem(menu, "Intercoder Agreement Mode\u2026", u"toggleIntercoderAgreementMode:"_s);
    mainMenuAddItem(menu, "Calculate Intercoder Agreement", u"calculateIntercoderAgreement:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Rename Project\u2026", u"renameProject:"_s);
    mainMenuAddItem(menu, "Change Password\u2026", u"changePassword:"_s);
    mainMenuAddItem(menu, "Remove Password\u2026", u"removePassword:"_s);
    mainMenuAddItem(menu, "Change User\u2026", u"changeUser:"_s);
    mainMenuAddItem(menu, "Merge Users by Name", u"mergeUsersByName:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Project Info", u"showProjectInfo:"_s);
}

// The tool windows of the open project.
void buildToolsMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Tools");
    // What a title calls a manager, the selector calls a browser. The explorers need more care:
    // Code Explorer sends openTagForest: and Code Tree sends openTagTree:, two names that are
    // easily swapped.
    mainMenuAddItem(menu, "Document Manager", u"openDocumentBrowser:"_s);
    mainMenuAddItem(menu, "Quotation Manager", u"openQuotationBrowser:"_s);
    mainMenuAddItem(menu, "Code Manager", u"openTagBrowser:"_s);
    mainMenuAddItem(menu, "Memo Manager", u"openMemoBrowser:"_s);
    mainMenuAddItem(menu, "Network Manager", u"openNetworkBrowser:"_s);
    mainMenuAddItem(menu, "User Manager", u"openUserBrowser:"_s);
    // The group managers repeat the first five managers above, in the same order; users have no
    // group manager here.
    auto *groups = new Platform::Menu(mainMenuText("Group Managers"));
    mainMenuAddItem(groups, "Document Group Manager", u"openDocumentGroupBrowser:"_s);
    mainMenuAddItem(groups, "Quotation Group Manager", u"openQuotationGroupBrowser:"_s);
    mainMenuAddItem(groups, "Code Group Manager", u"openTagGroupBrowser:"_s);
    mainMenuAddItem(groups, "Memo Group Manager", u"openMemoGroupBrowser:"_s);
    mainMenuAddItem(groups, "Network Group Manager", u"openNetworkGroupBrowser:"_s);
    menu->addSubmenu(groups);
    auto *links = new Platform::Menu(mainMenuText("Link and Relation Managers"));
    mainMenuAddItem(links, "Code-Code Link Manager", u"openTagTagLinkBrowser:"_s);
    mainMenuAddItem(links, "Quotation-Quotation Link Manager",
                    u"openQuotationQuotationLinkBrowser:"_s);
    mainMenuAddItem(links, "Code-Code Relation Manager", u"openTagTagRelationBrowser:"_s);
    mainMenuAddItem(links, "Quotation-Quotation Relation Manager",
                    u"openQuotationQuotationRelationBrowser:"_s);
    menu->addSubmenu(links);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Project Explorer", u"openProjectExplorer:"_s);
    mainMenuAddItem(menu, "Code Explorer", u"openTagForest:"_s);
    mainMenuAddItem(menu, "Code Tree", u"openTagTree:"_s);
    mainMenuAddItem(menu, "Code Co-Occurrence Explorer", u"openTagCooccurrenceExplorer:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Word Frequencies", u"openWordFrequencies:"_s);
    mainMenuAddItem(menu, "Word Lists", u"openWordLists:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Query Tool", u"openQueryTool:"_s);
    mainMenuAddItem(menu, "Code-Document Table", u"openTagDocumentTable:"_s);
    mainMenuAddItem(menu, "Code Co-Occurrence Table", u"openTagCooccurrenceTable:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Redundant Codings", u"openRedundantCodingsAnalyzer:"_s);
    mainMenuAddItem(menu, "Auto Coding\u2026", u"autoCoding:"_s);
    mainMenuAddItem(menu, "Code Focus Groups\u2026", u"codeFocusGroups:"_s);
}

// The preset reports of the open project: each opens its options window, or for the last
// three a web page preview.
void buildReportsMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Reports");
    // The unavailable reports say why in their tool tip.
    menu->setToolTipsVisible(true);
    mainMenuAddItem(menu, "List of Documents and Associated Groups\u2026",
                    u"exportGroupsDocumentsReport:"_s);
    mainMenuAddItem(menu, "List of Document Groups and their Members\u2026",
                    u"exportListDocumentGroupsReport:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Commented Quotations by Documents\u2026",
                    u"exportListDocumentsQuotationsReport:"_s);
    mainMenuAddItem(menu, "Quotations by Code\u2026", u"exportPrintQuotationsTableReport:"_s);
    mainMenuAddItem(menu, "Quotations by Code with Comments\u2026",
                    u"exportPrintQuotationsInFullReport:"_s);
    // The report selectors often share little with their titles, as here, where the alternative
    // view sends exportCodeQuoteAuthorReport:. Search for the selector when looking for the code
    // behind a report.
    mainMenuAddItem(menu, "Quotations by Code (Alternative View)\u2026",
                    u"exportCodeQuoteAuthorReport:"_s);
    menu->addSeparatorItem();
    // Not the same command as Export Codebook in the File menu: that one sends exportCodebook:,
    // this one exportCodebookReport:. The suffix is all that separates the two names, so a handler
    // registered under the wrong one answers the wrong menu.
    mainMenuAddItem(menu, "Codebook\u2026", u"exportCodebookReport:"_s);
    mainMenuAddItem(menu, "List of Codes and Associated Groups\u2026", u"exportListCodesReport:"_s);
    mainMenuAddItem(menu, "List of Codes by Document\u2026", u"exportDocumentsCodesReport:"_s);
    mainMenuAddItem(menu, "List of Code Groups and their Members\u2026",
                    u"exportListCodeGroupsReport:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "All Memos Including Content\u2026", u"exportTableMemosReport:"_s);
    mainMenuAddItem(menu, "List of Memos and Associated Groups\u2026", u"exportListMemosReport:"_s);
    mainMenuAddItem(menu, "Memos with Content and Linked Quotations\u2026",
                    u"exportMemoTablesReport:"_s);
    mainMenuAddItem(menu, "List of Memo Groups and their Members\u2026",
                    u"exportListMemoGroupsReport:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "List of Code-Code Links with Comments\u2026",
                    u"exportCodeLinksReport:"_s);
    mainMenuAddItem(menu, "List of Hyperlinks with Comments\u2026", u"exportHyperlinksReport:"_s);
    mainMenuAddItem(menu, "List(s) of Memo Links\u2026", u"exportMemoMultiLinksReport:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Code Cloud\u2026", u"exportTagsCloudReport:"_s);
    mainMenuAddItem(menu, "Code Cloud with Code Colors\u2026", u"exportTagsCloudColorReport:"_s);
    mainMenuAddItem(menu, "Code-Code Links with Relations (Web Page)\u2026",
                    u"exportMemoLinksReport:"_s);
}

// The key project window's panes.
void buildViewMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "View");
    // Retitled by the project window's validation (show or hide).
    mainMenuAddItem(menu, "Hide Drop-Down Lists", u"toggleJumpBar:"_s);
    mainMenuAddItem(menu, "Hide Navigator", u"toggleNavigator:"_s);
    mainMenuAddItem(menu, "Hide Inspector", u"toggleInspector:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Project Search", u"showProjectSearch:"_s);
    menu->addSeparatorItem();
    // The zoom of the active document editor.
    mainMenuAddItem(menu, "Zoom In", u"zoomIn:"_s, u"+"_s);
    mainMenuAddItem(menu, "Zoom Out", u"zoomOut:"_s, u"-"_s);
    mainMenuAddItem(menu, "Actual Size", u"zoomToActualSize:"_s, u"0"_s);
    menu->addSeparatorItem();
    // Filled by the active entity navigator.
    Platform::MenuItem *sort = menu->addSubmenu(new Platform::Menu(mainMenuText("Sort By")));
    // The selector sits on the item that opens the submenu, because the submenu is still empty and
    // has no entry that could carry it.
    sort->setSelector(u"sortBy:"_s);
}

void buildEditMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Edit");
    mainMenuAddItem(menu, "Undo", u"undo:"_s, u"z"_s);
    // The case of a key counts. Undo has "z" and Redo "Z", the upper-case letter standing for the
    // Shift form as in AppKit; Find Next and Find Previous are told apart in the same way by "g"
    // and "G". Changing the case here would make two commands compete for one shortcut.
    mainMenuAddItem(menu, "Redo", u"redo:"_s, u"Z"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Cut", u"cut:"_s, u"x"_s);
    mainMenuAddItem(menu, "Copy", u"copy:"_s, u"c"_s);
    mainMenuAddItem(menu, "Paste", u"paste:"_s, u"v"_s);
    mainMenuAddItem(menu, "Delete", u"delete:"_s);
    mainMenuAddItem(menu, "Select All", u"selectAll:"_s, u"a"_s);
    menu->addSeparatorItem();
    // The find bar of the active document editor; the tags are the find panel actions'.
    auto *find = new Platform::Menu(mainMenuText("Find"));
    // All four rows send the same selector, so the tag is the only thing that tells the receiver
    // which one was chosen: 2 searches forward, 3 backward. The tags are not positions in the
    // list, which is why the fourth row has 7; reordering the rows is harmless, renumbering them
    // is not.
    const std::tuple<const char *, const char *, qint64> findItems[] = {
        { "Find\u2026", "f", 1 },
        { "Find Next", "g", 2 },
        { "Find Previous", "G", 3 },
        { "Use Selection for Find", "e", 7 },
    };
    for (const auto &[title, key, tag] : findItems)
        mainMenuAddItem(find, title, u"performFindPanelAction:"_s, QString::fromLatin1(key))
            ->setTag(tag);
    // Scrolls the selected text, or the first selected quotation, into the middle.
    mainMenuAddItem(find, "Jump to Selection", u"centerSelectionInVisibleArea:"_s);
    menu->addSubmenu(find);
    // The coding commands of the document editors, with the keys their context menus show; the
    // active editor answers and validates them.
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Create Quotation", u"newQuotationFromSelection:"_s, u"h"_s);
    mainMenuAddItem(menu, "Add Coding", u"assignTags:"_s, u"j"_s);
    mainMenuAddItem(menu, "Add Last Used Codes", u"assignTagsAgain:"_s, u"l"_s);
    // Upper case again, because lower-case "v" already belongs to Paste in this same menu.
    mainMenuAddItem(menu, "Code In Vivo", u"assignTagInVivo:"_s, u"V"_s);
    // The active editor's items go between the markers: the start marker shows while there
    // are some, the end marker never shows.
    auto *start = Platform::MenuItem::separatorItem();
    start->setTag(VKTMainMenu::EditorItemsStartMarkerTag);
    start->setVisible(false);
    menu->addItem(start);
    // The markers are added next to each other, so the range between them starts out empty. Both
    // stay in the menu even while hidden, since a tag can be looked up only on an item that the
    // menu holds; nothing else built here may be put between them.
    auto *end = Platform::MenuItem::separatorItem();
    end->setTag(VKTMainMenu::EditorItemsEndMarkerTag);
    end->setVisible(false);
    menu->addItem(end);
    // The last item of the bar is the Edit menu's own, because mainMenuAddMenu() added it at the
    // top of this function and no other menu has followed. Adding another menu to the bar before
    // this line would put the tag on the wrong item.
    mainMenu.items().constLast()->setTag(VKTMainMenu::EditorMenuItemTag);
}

// The windows the Window menu lists: ordered in, no sheet, not left out of the list, titled.
// Sorted by title, so that the list keeps its order while windows come to the front.
QList<Platform::Window *> mainMenuListedWindows()
{
    QList<Platform::Window *> windows;
    for (Platform::Window *window : Platform::Application::shared().orderedWindows()) {
        // An untitled window is left out because its entry would be a blank line in the menu.
        if (window && !window->isSheet() && !window->isExcludedFromWindowsMenu()
            && !window->windowTitle().isEmpty())
            windows.append(window);
    }
    // The sort is stable, so windows with equal titles stay in the order orderedWindows() gave
    // them: "Memo", "Anna", "Memo" becomes "Anna" and then the two "Memo" windows as they stood.
    // The comparison follows the user's locale, so accented letters sort where that language
    // expects them.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Platform::Window *a, const Platform::Window *b) {
                         return a->windowTitle().localeAwareCompare(b->windowTitle()) < 0;
                     });
    return windows;
}

// Rebuilds the window list below the separator tagged WindowListSeparatorTag: one item per
// listed window, ticked for the key window, bringing its window forward when chosen.
void mainMenuUpdateWindowList(Platform::Menu &menu)
{
    // A menu without the tagged separator is left untouched, since there would be no telling where
    // its fixed items end.
    const int start = menu.indexOfItemWithTag(VKTMainMenu::WindowListSeparatorTag);
    if (start < 0)
        return;
    // The loop walks this copy, not the live menu. With the separator at index 4 and old entries
    // at 5 and 6, removing 5 moves the other entry down to 5 in the menu, and a loop over the live
    // list would skip it; in the copy it is still at 6.
    const QList<Platform::MenuItem *> items = menu.items();
    for (int i = start + 1; i < items.size(); ++i) {
        menu.removeAction(items.at(i));
        // removeAction() takes the item out of the menu but leaves it alive, so it has to be
        // deleted as well. Deletion waits for the event loop, in case one of these items is still
        // in use further up the call stack.
        items.at(i)->deleteLater();
    }
    const QList<Platform::Window *> windows = mainMenuListedWindows();
    // The separator itself was not removed, so its pointer in the copy still holds. It is hidden
    // when no window is listed, so that the menu does not end in a stray line.
    items.at(start)->setVisible(!windows.isEmpty());
    for (Platform::Window *window : windows) {
        // A window may be destroyed between this update and the user's choice. The guarded pointer
        // then turns null, where a plain pointer captured by the functions below would dangle.
        const QPointer<Platform::Window> guarded(window);
        menu.addItem(new Platform::MenuItem(
            window->windowTitle(), {},
            [guarded](Platform::MenuItem &) {
                if (!guarded)
                    return;
                if (guarded->isMinimized())
                    guarded->showNormal();
                guarded->makeKeyAndOrderFront();
            },
            [guarded](Platform::MenuItem &item) {
                // The test of the pointer itself matters: with the window destroyed and no key
                // window, both sides of the comparison would be null and equal, and the entry of a
                // vanished window would get the tick.
                const bool key = guarded && Platform::Application::shared().keyWindow() == guarded;
                item.setState(key ? Platform::ControlState::On : Platform::ControlState::Off);
                // An entry whose window is gone answers false, so it cannot be chosen until the
                // next update drops it.
                return bool(guarded);
            }));
    }
}

void buildWindowMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Window");
    // Only the part below the last separator is made by this handler; the items added here are
    // made once. Windows opened later need no registration, because each update asks the
    // application for its windows anew.
    menu->setUpdateHandler(mainMenuUpdateWindowList);
    menu->addItem(new Platform::MenuItem(
        mainMenuText("Minimize"), u"m"_s,
        [](Platform::MenuItem &) {
            // The key window is asked for again instead of being kept from the validation, since
            // it can change or vanish between the two calls. The null test covers that case.
            if (Platform::Window *window = mainMenuKeyWindow())
                window->showMinimized();
        },
        [](Platform::MenuItem &) { return mainMenuKeyWindow() != nullptr; }));
    menu->addItem(new Platform::MenuItem(
        mainMenuText("Zoom"), {},
        [](Platform::MenuItem &) {
            Platform::Window *window = mainMenuKeyWindow();
            if (!window)
                return;
            // Works as a toggle: the first use maximises the window and the next one restores its
            // earlier size.
            if (window->isMaximized())
                window->showNormal();
            else
                window->showMaximized();
        },
        [](Platform::MenuItem &) {
            const Platform::Window *window = mainMenuKeyWindow();
            return window && mainMenuWindowIsResizable(window);
        }));
    menu->addSeparatorItem();
    menu->addItem(new Platform::MenuItem(
        mainMenuText("Bring All to Front"), {},
        [](Platform::MenuItem &) {
            Platform::Application &application = Platform::Application::shared();
            Platform::Window *key = application.keyWindow();
            // Back to front, so the order among them stays; the key window ends on top.
            QList<Platform::Window *> windows = application.orderedWindows();
            // With A in front as the key window and B and C behind it, C is raised first, then B,
            // and A last, which gives A, B, C again. Going front to back would reverse B and C.
            // Hidden windows are passed over, and raise() alters only the stacking, so the key
            // window keeps the focus.
            for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
                if (*it && (*it)->isVisible() && *it != key)
                    (*it)->raise();
            }
            if (key && key->isVisible())
                key->raise();
        },
        [](Platform::MenuItem &) {
            const QList<Platform::Window *> windows
                = Platform::Application::shared().orderedWindows();
            for (const Platform::Window *window : windows) {
                // One visible window is enough to make the command available, even if it is the
                // key window and nothing else would move.
                if (window && window->isVisible())
                    return true;
            }
            return false;
        }));
    auto *windowList = Platform::MenuItem::separatorItem();
    // This must stay the last item added here. mainMenuUpdateWindowList() removes and deletes
    // whatever stands below it, so a fixed item placed after it would be gone at the first update.
    windowList->setTag(VKTMainMenu::WindowListSeparatorTag);
    windowList->setVisible(false);
    menu->addItem(windowList);
}

void buildHelpMenu(Platform::Menu &mainMenu)
{
    Platform::Menu *menu = mainMenuAddMenu(mainMenu, "Help");
    // Selectors are plain strings that the compiler does not check against any handler. The
    // capitals here and the closing colon are part of the name, and a misspelling shows only when
    // the item finds nobody to answer it.
    mainMenuAddItem(menu, "Tavrel Help", u"showTAVRELHelp:"_s);
    menu->addSeparatorItem();
    mainMenuAddItem(menu, "Send Feedback\u2026", u"showFeedbackWindow:"_s);
    mainMenuAddItem(menu, "Export Support Information\u2026", u"exportTechSupportInformation:"_s);
}

} // namespace

// The order of the calls is the order of the menus in the bar, and it differs from the order of
// the functions above, where View comes before Edit. Each call depends only on the bar it is
// given, so a menu can be moved by moving its line.
void VKTMainMenu::build(Platform::Menu &mainMenu)
{
    buildApplicationMenu(mainMenu);
    buildFileMenu(mainMenu);
    buildEditMenu(mainMenu);
    buildProjectMenu(mainMenu);
    buildToolsMenu(mainMenu);
    buildReportsMenu(mainMenu);
    buildViewMenu(mainMenu);
    buildWindowMenu(mainMenu);
    buildHelpMenu(mainMenu);
}
