#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

/*!
    \brief The layer filter of the agreement area's stack that leaves its image as it is: found by
    the name "VKTPassthroughFilter" once initialize() has registered it ("Passthrough Filter",
    colour adjustment and still image).

    \note Main thread.
*/
class VKTPassthroughFilter
{
public:
    static inline const QString Name = QStringLiteral("VKTPassthroughFilter");

    // Registers the filter's name, once.
    static void initialize();
    // A new filter for a registered \a name; null for any other name.
    [[nodiscard]] static std::unique_ptr<VKTPassthroughFilter> filterWithName(const QString &name);
    static QString displayName();
    static QStringList categories();

    QImage inputImage;
    QImage outputImage() const { return inputImage; }
};
