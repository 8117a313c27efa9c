#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "Positions/VKTLocatorDataTransformer.h"

class VKTArea;
class VKTDocument;
class VKTMemo;
class VKTNetwork;
class VKTQuotation;
class VKTSynchroList;

/*!
    \brief What the project controller and the windows below the project window ask of a
    project's main window: its title, its close rules, and the open requests it routes to its
    editors.

    The title is the project's display name ("Untitled" without one) followed by " — Edited"
    while the project has unsaved changes. Closing the project's last project window closes the
    project: the unsaved-changes question first (a "Cancel" keeps the window), then the close on
    the next turn of the run loop; not while the project is closing already.

    The open requests answer the editor that shows the entity (a VKTArea of the project window),
    or null when nothing opened. This class itself is the plain project window used until the
    project window's module installs its own kind: an empty VKTProjectWindow that opens nothing.

    \note Main thread only.
*/
class VKTProjectWindowControlling : public VKTWindowController
{
    Q_OBJECT

public:
    explicit VKTProjectWindowControlling(QObject *parent = nullptr);
    ~VKTProjectWindowControlling() override;

    virtual QString windowTitle() const;
    void showWindow(QObject *sender) override;
    bool windowShouldClose(Platform::Window *window) override;
    void windowDidClose(Platform::Window *window) override;

    // --- Open requests (null: nothing opened) ---
    virtual QObject *openDocument(VKTDocument *document);
    // Opens \a document in a pane to the right of \a area (where it is open already, there);
    // the plain window opens it as openDocument() does.
    virtual QObject *openDocumentBesideArea(VKTDocument *document, VKTArea *area);
    virtual QObject *openDocumentWithLocator(VKTDocument *document, const VKTLocatorPtr &locator);
    virtual QObject *openQuotation(VKTQuotation *quotation);
    virtual QObject *openMemo(VKTMemo *memo);
    virtual QObject *openNetwork(VKTNetwork *network);
    virtual QObject *openSynchroList(VKTSynchroList *synchroList);
    virtual void searchWord(const QString &word);

protected:
    void loadWindow() override;
    // Sets the window's title to windowTitle() (when the window is loaded).
    void updateWindowTitle();
    // Whether this is the only project window of an open project that is not closing.
    bool closesTheProject() const;

private:
    QMetaObject::Connection m_editedConnection;
};
