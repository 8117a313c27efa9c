#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Platform {

class SavePanel;
class Window;

/*!
    \brief A named choice of the panel's file list: "Images" and the types it shows, given as
    allowedFileTypes() are (type identifiers or extensions). No types: every file.
*/
struct FileTypeFilter
{
    QString name;
    QStringList types;
};

/*!
    \brief Shows open and save panels: QFileDialog by default, a scripted one in tests.

    The presenter fills the panel's chosen paths (setPaths()) and answers ModalResponseOK, or
    ModalResponseCancel.
*/
class FilePanelPresenter
{
public:
    virtual ~FilePanelPresenter();
    virtual ModalResponse runModal(SavePanel &panel) = 0;
    virtual void beginSheet(SavePanel &panel, Window *window,
                            std::function<void(ModalResponse)> done)
        = 0;
};

/*!
    \brief A save panel: title (empty: the toolkit's own, "Open" or "Save As"), message, prompt,
    name-field label and proposed name, the folder to start in, the allowed file types
    (extensions without the dot; empty: any), named filters, an accessory view. OpenPanel adds
    files or folders and multiple selection.

    The sheet form's handler runs from a zero-second timer after the panel has gone. paths() are
    absolute; for a save panel with allowed types, a name without one of the extensions gets the
    first.

    \note Main thread only. The accessory view is not owned: the dialog presenter hands it back
    (without a parent, hidden) when the panel ends. A panel that goes while its sheet is up is not
    touched again; the handler still gets the response.
*/
class SavePanel
{
public:
    SavePanel();
    virtual ~SavePanel();

    virtual bool isOpenPanel() const { return false; }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt) { m_prompt = prompt; }
    QString nameFieldLabel() const { return m_nameFieldLabel; }
    void setNameFieldLabel(const QString &label) { m_nameFieldLabel = label; }
    QString nameFieldStringValue() const { return m_nameFieldStringValue; }
    void setNameFieldStringValue(const QString &name) { m_nameFieldStringValue = name; }
    QString directory() const { return m_directory; }
    void setDirectory(const QString &directory) { m_directory = directory; }
    QStringList allowedFileTypes() const { return m_allowedFileTypes; }
    // Changed while the panel is up (an accessory's format choice), the panel's filter, default
    // extension and a typed name's extension follow.
    void setAllowedFileTypes(const QStringList &types);
    // The named filters the user narrows the list with, the first shown first; none: one
    // unnamed filter of the allowed types.
    QList<FileTypeFilter> fileTypeFilters() const { return m_fileTypeFilters; }
    void setFileTypeFilters(const QList<FileTypeFilter> &filters) { m_fileTypeFilters = filters; }
    bool canCreateDirectories() const { return m_canCreateDirectories; }
    void setCanCreateDirectories(bool can) { m_canCreateDirectories = can; }
    QWidget *accessoryView() const { return m_accessoryView; }
    void setAccessoryView(QWidget *view) { m_accessoryView = view; }

    // The chosen paths (one for a save panel), set by the presenter.
    QStringList paths() const { return m_paths; }
    QString path() const { return m_paths.value(0); }
    void setPaths(const QStringList &paths);
    // \a path with the first allowed extension when it has none of them (save panels only).
    QString pathWithAllowedExtension(const QString &path) const;

    ModalResponse runModal();
    void beginSheetModalForWindow(Window *window, std::function<void(ModalResponse)> handler);

    // Not owned; null restores the QFileDialog presenter.
    static void setPresenter(FilePanelPresenter *presenter);
    static FilePanelPresenter &presenter();

    // Expires when the panel goes (see Alert::lifetime()).
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

    // For presenters: told the previous types when the allowed types change; null removes it.
    void setAllowedFileTypesObserver(std::function<void(const QStringList &previous)> observer)
    {
        m_allowedFileTypesObserver = std::move(observer);
    }

private:
    std::shared_ptr<void> m_lifetime = std::make_shared<int>(0);
    QString m_title;
    QString m_message;
    QString m_prompt;
    QString m_nameFieldLabel;
    QString m_nameFieldStringValue;
    QString m_directory;
    QStringList m_allowedFileTypes;
    QList<FileTypeFilter> m_fileTypeFilters;
    bool m_canCreateDirectories = true;
    QPointer<QWidget> m_accessoryView;
    QStringList m_paths;
    std::function<void(const QStringList &)> m_allowedFileTypesObserver;
};

class OpenPanel : public SavePanel
{
public:
    bool isOpenPanel() const override { return true; }

    bool canChooseFiles() const { return m_canChooseFiles; }
    void setCanChooseFiles(bool can) { m_canChooseFiles = can; }
    bool canChooseDirectories() const { return m_canChooseDirectories; }
    void setCanChooseDirectories(bool can) { m_canChooseDirectories = can; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }

private:
    bool m_canChooseFiles = true;
    bool m_canChooseDirectories = false;
    bool m_allowsMultipleSelection = false;
};

} // namespace Platform
