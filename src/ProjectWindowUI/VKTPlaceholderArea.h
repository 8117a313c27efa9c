#pragma once

#include "Areas/VKTArea.h"

/*!
    \brief An area that holds the place of a pane whose module has not come yet: its view is a
    VKTPlaceholderView that shows what belongs there (placeholderString()). The area's title is
    the tab title of the pane; its minimum size is 200 × 122, that of the smallest pane.
*/
class VKTPlaceholderArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTPlaceholderArea, VKTArea)

public:
    explicit VKTPlaceholderArea(const QString &title, const QString &placeholderString,
                                QObject *parent = nullptr);
    ~VKTPlaceholderArea() override;

    QString placeholderString() const { return m_placeholderString; }

    // The icon of the bundle's resource "Icons/<name>.svg" (the tab image of a placeholder in a
    // tab bar that shows images only), or a null icon.
    static QIcon iconNamed(const QString &name);

protected:
    void loadView() override;

private:
    QString m_placeholderString;
};

/*!
    \brief The place of a navigator of the project window's left column: the project navigator
    (entityType() -1) or the navigator of one entity type (3 documents, 6 quotations, 8 codes,
    7 memos, 12 networks).
*/
class VKTNavigatorPlaceholderArea : public VKTPlaceholderArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTNavigatorPlaceholderArea, VKTPlaceholderArea)

public:
    VKTNavigatorPlaceholderArea(qint64 entityType, const QString &title,
                                const QString &placeholderString, QObject *parent = nullptr);

    qint64 entityType() const { return m_entityType; }

private:
    qint64 m_entityType;
};
