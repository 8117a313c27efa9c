#pragma once

class VKTDocument;
class VKTLayer;

namespace VKTCodingLayer {

// The layer the coding tools put a document's new quotations in: the one with the lowest
// object ID, so that every run picks the same one; none for a document without layers.
VKTLayer *codingLayerOfDocument(VKTDocument *document);

} // namespace VKTCodingLayer
