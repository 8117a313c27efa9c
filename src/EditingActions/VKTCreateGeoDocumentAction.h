#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QImage>
#include <QString>

class VKTDocument;
class VKTProject;

/*!
    \brief Makes an empty geographic document: named uniquely after "Geo Document", numbered after
    the project's highest document number, with one layer and no medium. Progress text "Creating
    Geo Document…", undo name "Create Geo Document".
*/
class VKTCreateGeoDocumentAction : public VKTProjectAction
{
public:
    explicit VKTCreateGeoDocumentAction(VKTProject *project);
    ~VKTCreateGeoDocumentAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;

    // The name the run chose; empty before.
    QString documentName() const { return m_documentName; }
    // The new document: the run's context's after performing, the main context's after
    // finishing; null when the run did not complete.
    VKTDocument *document() const { return m_document.get(); }

private:
    Platform::ObjectID m_project;
    QString m_documentName;
    Platform::WeakRef<VKTDocument> m_document;
};

/*!
    \brief The map as a geo document's editor shows it, taken on the main thread when the
    snapshot command is given: the rendered image with its pins, the map's centre and the name
    of the new document (the geo document's).
*/
struct VKTMapSnapshotSource
{
    QImage image;
    double latitude = 0;
    double longitude = 0;
    QString documentName;
};

/*!
    \brief Turns a map snapshot into an image document: the PNG of the image is stored in the
    library, the document (named after the geo document, cleaned by the document name rule)
    stands at the map's centre with a medium "<name>.png" and one layer. No image fails with 134
    "Could not load image.". Progress text "Creating snapshot document…", undo name "Create
    Geodoc Snapshot Document".
*/
class VKTCreateMapSnapshotDocumentAction : public VKTProjectAction
{
public:
    // \a source is taken on the main thread before the action is performed.
    VKTCreateMapSnapshotDocumentAction(VKTDocument *sourceDocument,
                                       const VKTMapSnapshotSource &source);
    ~VKTCreateMapSnapshotDocumentAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;

    // The new document, as made in the run's context; null before.
    VKTDocument *document() const { return m_document.get(); }

private:
    Platform::ObjectID m_sourceDocument;
    VKTMapSnapshotSource m_source;
    Platform::WeakRef<VKTDocument> m_document;
};
