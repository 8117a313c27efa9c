#pragma once

#include "Platform/Foundation/WeakRef.h"
#include "PreviewsUI/VKTPreviewListArea.h"

class VKTTag;

/*!
    \brief One code as a list: every quotation coded with it, then every memo linked to it, each
    kept to what the global filters let through and in its kind's default order, each a title
    bar over its preview (VKTPreviewListArea). The open button opens a quotation in its document,
    a memo in its editor. Coalesced updates: "VKTTagQuotationsPreviewArea UVI".

    \note Main thread only.
*/
class VKTTagQuotationsPreviewArea : public VKTPreviewListArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTagQuotationsPreviewArea, VKTPreviewListArea)

public:
    VKTTagQuotationsPreviewArea(const std::shared_ptr<VKTProjectController> &projectController,
                                bool scrollable, const QColor &backgroundColor,
                                QObject *parent = nullptr);
    ~VKTTagQuotationsPreviewArea() override;

    VKTTag *tag() const;
    // Another code refreshes the list; the same one changes nothing.
    void setTag(VKTTag *tag);

    QList<VKTEntity *> quotations() const { return m_quotations; }
    QList<VKTEntity *> memos() const { return m_memos; }
    QList<VKTEntity *> listedEntities() const override { return m_quotations + m_memos; }

protected:
    void computeEntities() override;
    void openItem(qint64 index) override;

private:
    Platform::WeakRef<VKTEntity> m_tag;
    QList<VKTEntity *> m_quotations;
    QList<VKTEntity *> m_memos;
};
