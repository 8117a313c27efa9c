#pragma once

#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTNaturalRange.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class VKTHPRXAttributesToHTMLRangeConverter;
class VKTHPRXAttributesToNaturalRangeConverter;
class VKTTextLookupTable;

namespace Platform::DOM {
class Document;
}

/*!
    \brief What the text import helper needs of an exchange file's vocabulary: the creator
    information its position attributes are read by. The readers of exchange files supply it.
*/
class VKTHPRXConverterDefinition
{
public:
    virtual ~VKTHPRXConverterDefinition();
    // The creator information (platform, version…) as failure texts show it.
    virtual QVariant creatorInfo() const = 0;
};

/*!
    \brief Turns the position attributes of an exchange-file element into a range of the current
    text; made for one element by the factory the exchange readers install
    (setFactory()). A converter is of one of two kinds: VKTHPRXAttributesToHTMLRangeConverter or
    VKTHPRXAttributesToNaturalRangeConverter.

    With no factory installed, or without a table and tree to work on, there is no converter.

    \note Thread: any; a converter belongs to the thread that made it.
*/
class VKTHPRXAttributesToRangeConverter
{
public:
    using Attributes = QMap<QString, QString>;
    using Factory = std::function<std::unique_ptr<VKTHPRXAttributesToRangeConverter>(
        const Attributes &attributes, const VKTHPRXConverterDefinition &definition,
        const std::shared_ptr<VKTTextLookupTable> &table,
        const std::shared_ptr<Platform::DOM::Document> &document)>;

    virtual ~VKTHPRXAttributesToRangeConverter();

    // This converter as one of the two kinds, or none (what a cast to the kind would give).
    virtual VKTHPRXAttributesToHTMLRangeConverter *htmlRangeConverter() { return nullptr; }
    virtual VKTHPRXAttributesToNaturalRangeConverter *naturalRangeConverter() { return nullptr; }

    // The converter for \a attributes, or none.
    [[nodiscard]] static std::unique_ptr<VKTHPRXAttributesToRangeConverter>
    converter(const Attributes &attributes, const VKTHPRXConverterDefinition &definition,
              const std::shared_ptr<VKTTextLookupTable> &table,
              const std::shared_ptr<Platform::DOM::Document> &document);
    // Installs \a factory (an empty one removes it).
    static void setFactory(Factory factory);
};

class VKTHPRXAttributesToHTMLRangeConverter : public VKTHPRXAttributesToRangeConverter
{
public:
    VKTHPRXAttributesToHTMLRangeConverter *htmlRangeConverter() final { return this; }
    // False, with \a failureDescription, when the attributes give no range.
    virtual bool makeHTMLRange(VKTHTMLRange *range, QString *failureDescription) = 0;
};

class VKTHPRXAttributesToNaturalRangeConverter : public VKTHPRXAttributesToRangeConverter
{
public:
    VKTHPRXAttributesToNaturalRangeConverter *naturalRangeConverter() final { return this; }
    virtual bool makeNaturalRange(VKTNaturalRange *range, QString *failureDescription) = 0;
};
