#pragma once

#include "Areas/VKTArea.h"

#include <QCheckBox>
#include <QPointer>

#include <memory>

class VKTTagDocumentTableOptions;

/*!
    \brief The options pane of the code-document table: a check box per option of the options it
    holds ("Transpose" for the orientation), each following the option and setting it in place.

    \note Main thread only.
*/
class VKTTagDocumentTableOptionsArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTagDocumentTableOptionsArea, VKTArea)

public:
    VKTTagDocumentTableOptionsArea();
    ~VKTTagDocumentTableOptionsArea() override;

    const std::shared_ptr<VKTTagDocumentTableOptions> &options() const { return m_options; }
    void setOptions(const std::shared_ptr<VKTTagDocumentTableOptions> &options);

    // The box of an option by its observable name ("orientation", "rowTotals", …).
    QCheckBox *buttonForOption(const QString &name) const;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    void observeOptions();
    void updateButtons();

    std::shared_ptr<VKTTagDocumentTableOptions> m_options;
    QList<std::pair<QString, QPointer<QCheckBox>>> m_buttons;
};
