#pragma once

#include <QtGlobal>

class QByteArray;

namespace Platform::HEIFImage {

/*!
    Whether the HEVC and AV1 streams that decoding item \a item of the HEIF file \a data hands
    to the decoder — the item's own, those of the tiles and inputs of derived items, those of its
    alpha image — each declare the picture of their item, whose spatial extents property is at
    most \a maximumSide a side and \a maximumPixels in all. In an HEVC stream every sequence
    parameter set, in the configuration property and in the item's data, gives the width and
    height of the extents (or a picture at most one coding tree block, 64 samples, larger whose
    conformance window crops it to them). An AV1 stream, the configuration's OBUs followed by the
    item's data, must be whole OBUs; every sequence header gives the extents as its maximum frame
    and every frame header, read with the sequence header before it, a frame within that maximum
    (a key or intra-only frame that gives its own size is read to it; an inter frame that gives
    its own is refused). Each grid and overlay on the way must give in its data the size of its
    own extents, which keep the same limits, and every derived image only image
    items as inputs. No item may be listed twice (it could be checked as one kind and decoded as
    another), and derived and alpha images may nest at most 32 deep, without a cycle (the
    decoder goes down its stack for each level).

    The decoder sizes its pictures by the stream alone (and a grid or overlay by its data), so a
    file whose container is small and whose stream is huge is refused here, before decoding. False
    as well for a file of more than one metadata box or whose item information does not list
    \a item, and for a structure that cannot be followed to the end (a box, an item location, a
    parameter set, an OBU or a sequence header cut short, a stream item without configuration,
    extents or any sequence parameter set or sequence header). Private to PlatformCore.
*/
bool streamsAgreeWithItems(const QByteArray &data, quint32 item, int maximumSide,
                           qint64 maximumPixels);

} // namespace Platform::HEIFImage
