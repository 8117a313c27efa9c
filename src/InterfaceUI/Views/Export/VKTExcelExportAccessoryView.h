#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class VKTApplicationState;
class WZBlockObservation;
class WZValidatedPopUpButton;

// Where an export view's check box hangs: \a constant points below the bottom of \a item.
struct VKTExportAccessoryConstraint
{
    const QWidget *item = nullptr;
    double constant = 0;
};

/*!
    \brief The accessory of a table export's save panel: the spreadsheet format (XLSX, CSV, ODS),
    the CSV delimiter (shown only for CSV), whether the file is opened after saving, and a warning
    when the table does not fit into Apple Numbers and Numbers is the default XLSX editor.

    The choices live in the application state ("excelExportFormat", "excelExportDelimiter",
    "openExternally"), so they are the defaults of the next export and the check box is shared
    with the text report view. The controls follow the state through observations; each user
    change stores the choice and calls onChange() with the view.

    \note Main thread only.
*/
class VKTExcelExportAccessoryView : public WZView
{
    Q_OBJECT

public:
    using ChangeBlock = std::function<void(VKTExcelExportAccessoryView &view)>;

    // The frame's height becomes the view's fixed height. \a applicationState (not owned; must
    // outlive the view) defaults to the shared one.
    explicit VKTExcelExportAccessoryView(const Platform::Rect &frame, QWidget *parent = nullptr,
                                         VKTApplicationState *applicationState = nullptr);
    ~VKTExcelExportAccessoryView() override;

    VKTApplicationState *applicationState() const { return m_applicationState; }
    QLabel *formatLabel() const { return m_formatLabel; }
    WZValidatedPopUpButton *formatButton() const { return m_formatButton; }
    QLabel *delimiterLabel() const { return m_delimiterLabel; }
    WZValidatedPopUpButton *delimiterButton() const { return m_delimiterButton; }
    QCheckBox *openButton() const { return m_openButton; }
    QLabel *warnLabel() const { return m_warnLabel; }
    VKTExportAccessoryConstraint openButtonConstraint() const { return m_openButtonConstraint; }

    quint64 format() const;
    void setFormat(quint64 format);
    char16_t delimiter() const;
    void setDelimiter(char16_t delimiter);
    bool openExternally() const;
    void setOpenExternally(bool openExternally);

    quint64 numberOfRows() const { return m_numberOfRows; }
    void setNumberOfRows(quint64 rows);
    quint64 numberOfColumns() const { return m_numberOfColumns; }
    void setNumberOfColumns(quint64 columns);

    const ChangeBlock &onChange() const { return m_onChange; }
    void setOnChange(ChangeBlock onChange) { m_onChange = std::move(onChange); }

    // Shows the warning only for more than 65,536 rows or 256 columns, the XLSX format and
    // "Numbers" as the default editor of "xlsx" files.
    void verifyFormatLimits();
    // "Open in <default editor>" for a format with a known extension and editor, else "Open
    // after saving".
    QString openButtonTitleForFormat(quint64 format) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void formatDidChange();
    void chooseFormat();
    void layOut();

    VKTApplicationState *m_applicationState;
    QLabel *m_formatLabel;
    WZValidatedPopUpButton *m_formatButton;
    QLabel *m_delimiterLabel;
    WZValidatedPopUpButton *m_delimiterButton;
    QCheckBox *m_openButton;
    QLabel *m_warnLabel;
    VKTExportAccessoryConstraint m_openButtonConstraint;
    quint64 m_numberOfRows = 0;
    quint64 m_numberOfColumns = 0;
    ChangeBlock m_onChange;
    QList<std::shared_ptr<WZBlockObservation>> m_observations;
};
