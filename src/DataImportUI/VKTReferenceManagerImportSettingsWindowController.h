#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QCheckBox>
#include <QLabel>

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class VKTReferenceManagerImportSettings;

/*!
    \brief The sheet of the reference-manager import's settings: fourteen check boxes (the groups
    to build, the parts of the name, a text document from the abstract) and a preview of the
    name format, "Author (Year) – Title", "Author – Title", "(Year) – Title" or "Title" (en
    dashes: the documents' names use a hyphen-minus).

    The controller keeps the settings object it is given (not a copy) and shows it; the check
    boxes are written into it only when settings() is asked, so a cancelled sheet leaves it as it
    was. Import (or Return) ends the sheet with 1, Cancel (or Escape) with 0 (a window that is not
    a sheet is closed).

    \note Main thread only. Showing the sheet without a parent window fails the parameter
    assertion "parentWindow".
*/
class VKTReferenceManagerImportSettingsWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    // A fresh default settings object.
    explicit VKTReferenceManagerImportSettingsWindowController(QObject *parent = nullptr);
    explicit VKTReferenceManagerImportSettingsWindowController(
        std::shared_ptr<VKTReferenceManagerImportSettings> settings, QObject *parent = nullptr);
    ~VKTReferenceManagerImportSettingsWindowController() override;

    void showSheetForWindow(Platform::Window *parentWindow,
                            std::function<void(int returnCode)> completionHandler);
    void import(QObject *sender = nullptr);
    void cancel(QObject *sender = nullptr);
    void nameFromAuthor(QObject *sender = nullptr);
    void nameFromYear(QObject *sender = nullptr);

    // The kept object with the check boxes' states written into it (a default one made first
    // when none is kept).
    std::shared_ptr<VKTReferenceManagerImportSettings> settings();
    // Keeps \a settings and shows them.
    void setSettings(std::shared_ptr<VKTReferenceManagerImportSettings> settings);
    void createPreviewString();

    // The check box of an outlet ("firstAuthor", "type", … "abstractAsDocument"); null before
    // the window is loaded.
    QCheckBox *checkBox(const QString &outlet) const;
    QLabel *formatPreview() const { return m_formatPreview; }
    // The outlets' names, in the settings' order.
    static const QStringList &outletNames();

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void endWithCode(int code);

    std::shared_ptr<VKTReferenceManagerImportSettings> m_settings;
    QList<QPointer<QCheckBox>> m_checkBoxes;
    QPointer<QLabel> m_formatPreview;
    QString m_previewTitle;
    QString m_previewAuthorYearTitle;
    QString m_previewAuthorTitle;
    QString m_previewYearTitle;
};
