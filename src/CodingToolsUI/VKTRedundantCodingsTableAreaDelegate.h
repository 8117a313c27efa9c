#pragma once

class VKTQuotation;
class VKTRedundantCoding;
class VKTRedundantCodingsTableArea;

// What the pair table of the redundant-codings window tells its window.
class VKTRedundantCodingsTableAreaDelegate
{
public:
    virtual ~VKTRedundantCodingsTableAreaDelegate() = default;
    // The selected pair (null: none); also after every reload.
    virtual void
    redundantCodingsTableAreaDidSelectRedundantCoding(VKTRedundantCodingsTableArea *area,
                                                      const VKTRedundantCoding *coding)
        = 0;
    virtual void
    redundantCodingsTableAreaDidDoubleClickRedundantCoding(VKTRedundantCodingsTableArea *area,
                                                           const VKTRedundantCoding &coding)
        = 0;
    // A cell's link button: the cell's quotation, null when it no longer exists.
    virtual void redundantCodingsTableAreaShouldOpenQuotation(VKTRedundantCodingsTableArea *area,
                                                              VKTQuotation *quotation)
        = 0;
};
