/*
 * Finds a document's layer in one pass that keeps the smallest object ID among those not deleted,
 * whatever order they are listed in.
 */
#include "CodingTools/VKTCodingLayer.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "Platform/ObjectStore/ObjectID.h"

VKTLayer *VKTCodingLayer::codingLayerOfDocument(VKTDocument *document)
{
    if (!document)
        return nullptr;
    VKTLayer *lowest = nullptr;
    for (VKTLayer *layer : document->layers()) {
        if (layer && !layer->isDeleted() && (!lowest || layer->objectID() < lowest->objectID()))
            lowest = layer;
    }
    return lowest;
}
