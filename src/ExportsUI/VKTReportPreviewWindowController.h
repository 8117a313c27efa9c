#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>

class QPushButton;

namespace Platform {
class Error;
class SavePanel;
class WebView;
} // namespace Platform

/*!
    \brief The window of a finished stylesheet report: the page in a web view, Save…, Print…
    and Close.

    The page refers to its pictures and styles relative to the program's "Stylesheets" folder
    ("images/…", "styles/…"); the web view is handed every file of those two folders as sub
    contents of each load, so they show without any other scheme or file being reached. A new
    htmlString() (a different text) loads again while the window is loaded.

    save() proposes "<project>-<title>" (the project's display name alone for an empty title),
    made usable as a file name, in a save sheet ("Export as:", "html"); on OK the page is written
    in UTF-8 in one step (a temporary file, then a rename), then "images" and then "styles" are
    put beside it, each made in a replacement folder and put in place whole (an existing folder
    of that name is replaced). The first failure is shown on the window and stops the steps after
    it; the window stays open.

    printDocument() sets the application's print margins to 0 left and right, 36 points top and
    bottom (they stay so), lets the page print its backgrounds and prints it through the print
    panel (PrintOperation's presenter) as a sheet. close() and cancelOperation() (Escape) end
    the window's sheet with 1 when it is shown as one, else close the window.

    \note Main thread only.
*/
class VKTReportPreviewWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    explicit VKTReportPreviewWindowController(QObject *parent = nullptr);
    ~VKTReportPreviewWindowController() override;

    QString windowNibName() const override;

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &htmlString() const { return m_htmlString; }
    void setHTMLString(const QString &htmlString);

    Platform::WebView *webView() const;

    void save(QObject *sender = nullptr);
    void printDocument(QObject *sender = nullptr);
    void close(QObject *sender = nullptr);
    void cancelOperation(QObject *sender = nullptr);

    // The name save() proposes.
    QString proposedFileName() const;
    // Writes \a htmlString at \a path and the "images" and "styles" folders beside it; false
    // with the first failure's error.
    static bool writeReport(const QString &htmlString, const QString &path,
                            Platform::Error *error = nullptr);
    // The files of the program's Stylesheets/images and Stylesheets/styles, each named by its
    // path below "Stylesheets" ("images/a.svg"), in name order.
    static QList<std::pair<QString, QByteArray>> stylesheetFiles();

    // The controller goes once its window has closed.
    void windowDidClose(Platform::Window *window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void loadPage();
    void writeToPath(const QString &path);

    QString m_title;
    QString m_htmlString;
    QPointer<Platform::WebView> m_webView;
};
