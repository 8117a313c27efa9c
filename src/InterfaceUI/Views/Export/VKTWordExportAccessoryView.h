#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class VKTApplicationState;
class WZBlockObservation;
class WZValidatedPopUpButton;

/*!
    \brief The accessory of a text report export's save panel: the format (DOC, DOCX, ODT) and
    whether the file is opened after saving.

    The choices live in the application state ("wordExportFormat", "openExternally"; the check
    box is shared with the table export view). The stored format numbers five formats, of which
    PDF (2) and HTML (4) are not offered: any stored format but DOC (0), DOCX (1) and ODT (3)
    reads as ODT and is stored so.

    \note Main thread only.
*/
class VKTWordExportAccessoryView : public WZView
{
    Q_OBJECT

public:
    using ChangeBlock = std::function<void(VKTWordExportAccessoryView &view)>;

    // The frame's height becomes the view's fixed height. \a applicationState (not owned; must
    // outlive the view) defaults to the shared one.
    explicit VKTWordExportAccessoryView(const Platform::Rect &frame, QWidget *parent = nullptr,
                                        VKTApplicationState *applicationState = nullptr);
    ~VKTWordExportAccessoryView() override;

    VKTApplicationState *applicationState() const { return m_applicationState; }
    QLabel *formatLabel() const { return m_formatLabel; }
    WZValidatedPopUpButton *formatButton() const { return m_formatButton; }
    QCheckBox *openButton() const { return m_openButton; }

    quint64 format() const;
    // The file extension of \a format: "doc" for 0, "docx" for 1, "odt" for any other.
    static QString fileTypeForFormat(quint64 format);
    void setFormat(quint64 format);
    bool openExternally() const;
    void setOpenExternally(bool openExternally);

    const ChangeBlock &onChange() const { return m_onChange; }
    void setOnChange(ChangeBlock onChange) { m_onChange = std::move(onChange); }

    // "Open in <default editor>" for a format with an extension and a default editor, else
    // "Open after saving".
    QString openButtonTitleForFormat(quint64 format) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    VKTApplicationState *m_applicationState;
    QLabel *m_formatLabel;
    WZValidatedPopUpButton *m_formatButton;
    QCheckBox *m_openButton;
    ChangeBlock m_onChange;
    QList<std::shared_ptr<WZBlockObservation>> m_observations;
};
