#include "PreviewsUI/VKTTagQuotationsPreviewArea.h"

#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/ObjectClass.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTTag+VKTQueries.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTTagQuotationsPreviewArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTTagQuotationsPreviewArea>(
                                 u"VKTTagQuotationsPreviewArea"_s)
                                 .build();
    return info;
}

VKTTagQuotationsPreviewArea::VKTTagQuotationsPreviewArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool scrollable,
    const QColor &backgroundColor, QObject *parent)
    : VKTPreviewListArea(projectController, scrollable, backgroundColor,
                         u"VKTTagQuotationsPreviewArea UVI"_s, true, parent)
{ }

VKTTagQuotationsPreviewArea::~VKTTagQuotationsPreviewArea() = default;

VKTTag *VKTTagQuotationsPreviewArea::tag() const
{
    return dynamic_cast<VKTTag *>(m_tag.get());
}

void VKTTagQuotationsPreviewArea::setTag(VKTTag *tag)
{
    if (m_tag.get() == tag)
        return;
    m_tag = tag;
    scheduleUpdate();
}

void VKTTagQuotationsPreviewArea::computeEntities()
{
    VKTTag *tag = this->tag();
    const QSet<VKTEntity *> quotations
        = tag ? VKTTagQueries::linkedWithQuotations(tag) : QSet<VKTEntity *>();
    const QSet<VKTEntity *> memos = tag ? VKTTagQueries::linkedWithMemos(tag) : QSet<VKTEntity *>();
    m_quotations = filteredAndSorted(QList<VKTEntity *>(quotations.cbegin(), quotations.cend()), 6);
    m_memos = filteredAndSorted(QList<VKTEntity *>(memos.cbegin(), memos.cend()), 7);
}

void VKTTagQuotationsPreviewArea::openItem(qint64 index)
{
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    if (!windowed || index < 0)
        return;
    if (index < m_quotations.size()) {
        if (auto *quotation = dynamic_cast<VKTQuotation *>(m_quotations.at(index)))
            windowed->openQuotation(quotation, true);
    } else if (index - m_quotations.size() < m_memos.size()) {
        if (auto *memo = dynamic_cast<VKTMemo *>(m_memos.at(index - m_quotations.size())))
            windowed->openMemo(memo, true);
    }
}
