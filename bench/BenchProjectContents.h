#pragma once

// The objects of a project of realistic size, shared by the benchmarks that need one: 5,000
// codes; 1,000 documents with a layer of 100 quotations each (61-byte locator records), every
// quotation coded twice (200,000 code-quotation links). Runs on the context's queue.

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline void fillBenchProject(VKTManagedObjectContext *context)
{
    QList<VKTTag *> tags;
    for (int i = 0; i < 5000; ++i) {
        VKTTag *tag = VKTTag::insertInManagedObjectContext(context);
        tag->setName(QStringLiteral("Code %1").arg(i));
        tags.append(tag);
    }
    const QByteArray locator(61, '\x01');
    int quotationNumber = 0;
    for (int d = 0; d < 1000; ++d) {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(quint64(d + 1));
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        for (int q = 0; q < 100; ++q) {
            VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setNumberValue(quint64(++quotationNumber));
            quotation->setLocator(locator);
            quotation->setLayer(layer);
            for (int l = 0; l < 2; ++l) {
                VKTTagQuotationLink *link
                    = VKTTagQuotationLink::insertInManagedObjectContext(context);
                link->setSource(tags.at((quotationNumber * 7 + l * 13) % tags.size()));
                link->setTarget(quotation);
            }
        }
    }
}
