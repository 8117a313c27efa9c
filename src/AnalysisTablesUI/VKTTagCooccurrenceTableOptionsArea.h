#pragma once

#include "Areas/VKTArea.h"

#include <QCheckBox>
#include <QPointer>

#include <memory>

class VKTTagCooccurrenceTableOptions;

/*!
    \brief The options pane of the code co-occurrence table: a check box per option of the
    options it holds ("Transpose" for the orientation), each following the option and setting
    it. Counts and coefficients cannot both be off: the options switch the other on, and the
    boxes follow.

    \note Main thread only.
*/
class VKTTagCooccurrenceTableOptionsArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTagCooccurrenceTableOptionsArea, VKTArea)

public:
    VKTTagCooccurrenceTableOptionsArea();
    ~VKTTagCooccurrenceTableOptionsArea() override;

    const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options() const { return m_options; }
    void setOptions(const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options);

    QCheckBox *transposeButton() const { return m_transpose; }
    QCheckBox *showsCountsButton() const { return m_counts; }
    QCheckBox *showsCoefficientsButton() const { return m_coefficients; }
    QCheckBox *showsExtendedHeadersButton() const { return m_extendedHeaders; }

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    void observeOptions();
    void updateButtons();

    std::shared_ptr<VKTTagCooccurrenceTableOptions> m_options;
    QPointer<QCheckBox> m_transpose;
    QPointer<QCheckBox> m_counts;
    QPointer<QCheckBox> m_coefficients;
    QPointer<QCheckBox> m_extendedHeaders;
};
