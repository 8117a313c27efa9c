#pragma once

#include "EditingActions/VKTDuplicateDocumentsAction.h"
#include "InterfaceUI/VKTWindowController.h"

#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

/*!
    \brief The sheet in which the user chooses what duplicated documents take over: the
    document comment, the quotations with their comments, codings, hyperlinks and memo links,
    and the memberships in document groups and networks.

    It shows the settings it was given (all eight boxes on for a fresh record) and answers a new
    record of the boxes' states (duplicationSettings()). The four quotation boxes are enabled
    only while the quotations box is on; their states stay as they are either way. Duplicate
    ends the sheet with 1, Cancel (and Escape) with 0; shown as no sheet, either closes the
    window.

    \note Main thread only.
*/
class VKTDuplicateDocumentsSettingsWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    explicit VKTDuplicateDocumentsSettingsWindowController(QObject *parent = nullptr);
    explicit VKTDuplicateDocumentsSettingsWindowController(
        const VKTDuplicateDocumentsSettings &settings, QObject *parent = nullptr);
    ~VKTDuplicateDocumentsSettingsWindowController() override;

    // Application-modal sheet on \a parentWindow; \a completionHandler gets the return code.
    // Hard parameter assertion "parentWindow".
    void showSheetForWindow(Platform::Window *parentWindow,
                            std::function<void(int returnCode)> completionHandler);
    void duplicate(QObject *sender = nullptr);
    void cancel(QObject *sender = nullptr);
    // Enables the four quotation boxes while the quotations box is on.
    void toggleQuotationSettings(QObject *sender = nullptr);

    // Sets the boxes from \a settings.
    void setDuplicationSettings(const VKTDuplicateDocumentsSettings &settings);
    // A new record of the eight boxes' states.
    VKTDuplicateDocumentsSettings duplicationSettings();

    QCheckBox *includeComment() const;
    QCheckBox *includeQuotations() const;
    QCheckBox *includeQuotationsComment() const;
    QCheckBox *includeQuotationsCodings() const;
    QCheckBox *includeQuotationsHyperLinks() const;
    QCheckBox *includeQuotationsMemos() const;
    QCheckBox *includeDocumentGroups() const;
    QCheckBox *includeNetworks() const;
    QPushButton *duplicateButton() const;
    QPushButton *cancelButton() const;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void end(int code);

    std::optional<VKTDuplicateDocumentsSettings> m_duplicateSettings;
    QPointer<QCheckBox> m_includeComment;
    QPointer<QCheckBox> m_includeQuotations;
    QPointer<QCheckBox> m_includeQuotationsComment;
    QPointer<QCheckBox> m_includeQuotationsCodings;
    QPointer<QCheckBox> m_includeQuotationsHyperLinks;
    QPointer<QCheckBox> m_includeQuotationsMemos;
    QPointer<QCheckBox> m_includeDocumentGroups;
    QPointer<QCheckBox> m_includeNetworks;
    QPointer<QPushButton> m_duplicateButton;
    QPointer<QPushButton> m_cancelButton;
};
