#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VKTExportSheets;
class VKTSPSSExportSettings;

/*!
    \brief The sheet in which the user edits the SPSS export settings before each export: a
    separate data file (its name, and whether it is written anew: enabled only with the
    separate file), the author variable, the value separator, the task and save-outfile
    sections and the target (a file or a text editor).

    The sheet edits the very settings object it holds. Export ends it with 1, Cancel (and
    Escape) with 0; shown as no sheet, either closes the window. settings() copies the controls
    into the held object (its exportURL untouched) and answers it.

    \note Main thread only.
*/
class VKTSPSSExportWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    // A fresh default settings object.
    explicit VKTSPSSExportWindowController(QObject *parent = nullptr);
    // \a settings itself, not a copy.
    explicit VKTSPSSExportWindowController(std::shared_ptr<VKTSPSSExportSettings> settings,
                                           QObject *parent = nullptr);
    ~VKTSPSSExportWindowController() override;

    // Application-modal sheet on \a parentWindow; \a completionHandler gets the return code.
    // Hard parameter assertion "parentWindow".
    void showSheetForWindow(Platform::Window *parentWindow,
                            std::function<void(int returnCode)> completionHandler);
    void exportSettings(QObject *sender = nullptr);
    void cancel(QObject *sender = nullptr);
    // Enables the fresh-data check box and its label while the data-file check box is on.
    void toggleUseSeparateDataFile(QObject *sender = nullptr);

    // The held object (a default one made when none is held) with the controls copied in.
    std::shared_ptr<VKTSPSSExportSettings> settings();
    // Holds \a settings and sets the controls from it.
    void setSettings(std::shared_ptr<VKTSPSSExportSettings> settings);

    QCheckBox *checkboxDataFile() const;
    QLineEdit *textFieldDataListFile() const;
    QCheckBox *checkBoxCreateFreshData() const;
    QLabel *freshDataLabel() const;
    QCheckBox *checkBoxIncludeAuthor() const;
    QLineEdit *textFieldSeparator() const;
    QCheckBox *checkBoxCreateTaskSection() const;
    QCheckBox *checkBoxSaveOutFile() const;
    QComboBox *dropDownExportTarget() const;
    QLabel *textFieldFileName() const;
    QPushButton *buttonCancel() const;
    QPushButton *buttonExport() const;

    // The sheets the project controller's export commands show, for installing at start-up.
    static std::shared_ptr<VKTExportSheets> makeExportSheets();

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void end(int code);

    std::shared_ptr<VKTSPSSExportSettings> m_settings;
    QPointer<QCheckBox> m_checkboxDataFile;
    QPointer<QLineEdit> m_textFieldDataListFile;
    QPointer<QCheckBox> m_checkBoxCreateFreshData;
    QPointer<QLabel> m_freshDataLabel;
    QPointer<QCheckBox> m_checkBoxIncludeAuthor;
    QPointer<QLineEdit> m_textFieldSeparator;
    QPointer<QCheckBox> m_checkBoxCreateTaskSection;
    QPointer<QCheckBox> m_checkBoxSaveOutFile;
    QPointer<QComboBox> m_dropDownExportTarget;
    QPointer<QLabel> m_textFieldFileName;
    QPointer<QPushButton> m_buttonCancel;
    QPointer<QPushButton> m_buttonExport;
};
