#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTDocument;
class VKTLayer;
class VKTMedium;

/*!
    \brief A medium of the media section ("medium"): its content handle's ID as "content", the
    main content's extension in lower case as "ext", guid, the escaped name unless it is empty,
    and "linked" "true" for a file outside the library. A medium whose handle the contents
    section does not hold (a medium without documents) names no content.
*/
class VKTHPRXMediumElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXMediumElement(VKTMedium *medium);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
};

/*!
    \brief A document ("document", or "geoDocument" for a geographic one): name, users, dates,
    guid and number, the medium's ID (not for a geographic document), latitude and longitude
    when both are set ("%lf"); its layers by name (then UUID) are its children.
*/
class VKTHPRXDocumentElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXDocumentElement(VKTDocument *document);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;
};

// A layer of a document ("layer"): name, users, dates, guid; its quotations by number (then
// UUID) are its children.
class VKTHPRXLayerElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXLayerElement(VKTLayer *layer);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;
};
