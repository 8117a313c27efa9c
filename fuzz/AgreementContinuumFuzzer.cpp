// Feeds arbitrary bytes, read as coders, codes and ranges, to the continuum builder and every
// coefficient: nothing crashes, the intersections tile the continuum and hold their coders'
// segments' links, every result is finite or undefined and at most 1, and when all coders are
// copies of one coder with at least two different code sets, every coefficient that answers
// gives 1 (c-α-binary may be undefined when every unit is coded).

#include "Agreement/Coefficients/VKTAgreementCoefficient.h"
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuum.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/VKTObjectModels.h"

#include <QUuid>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Reader
{
public:
    Reader(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    { }
    bool atEnd() const { return m_position >= m_size; }
    quint64 take(int bytes)
    {
        quint64 value = 0;
        for (int i = 0; i < bytes && m_position < m_size; ++i)
            value = value << 8 | m_data[m_position++];
        return value;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_position = 0;
};

template<class ID> ID makeID(const Platform::ObjectModel &model, const QString &entity, qint64 key)
{
    static const QUuid store = QUuid::createUuid();
    return ID(Platform::ObjectID(model.entityNamed(entity), key, store));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    Reader reader(data, size);
    const int coders = 1 + int(reader.take(1) % 8);
    const int codes = 1 + int(reader.take(1) % 5);
    const bool copies = reader.take(1) % 2;
    // Up to 2^40 units: a thousand hours of media in milliseconds.
    const quint64 length = 1 + reader.take(5);
    QList<VKTTagID> tagIDs;
    for (int code = 0; code < codes; ++code)
        tagIDs.append(makeID<VKTTagID>(model, QStringLiteral("Tag"), code + 1));
    auto domain = VKTSemanticDomain::make();
    domain->addTagIDs(tagIDs);
    domain->setAggregated(reader.take(1) % 2);

    qint64 keys = 0;
    QList<VKTAgreementCoding> first;
    const int count = int(reader.take(1) % 24);
    for (int i = 0; i < count && !reader.atEnd(); ++i) {
        const int code = int(reader.take(1) % quint64(codes));
        const quint64 location = reader.take(5) % (length + length / 8 + 1);
        const quint64 span = reader.take(5) % (length + 1);
        first.append(
            { makeID<VKTTagQuotationLinkID>(model, QStringLiteral("TagQuotationLink"), ++keys),
              tagIDs.at(code),
              makeID<VKTQuotationID>(model, QStringLiteral("Quotation"), keys),
              { location, span } });
    }
    QList<VKTUserID> users;
    QList<QList<QList<VKTAgreementCoding>>> codings;
    for (int coder = 0; coder < coders; ++coder) {
        users.append(makeID<VKTUserID>(model, QStringLiteral("User"), coder + 1));
        QList<VKTAgreementCoding> list;
        if (coder == 0 || copies) {
            for (VKTAgreementCoding coding : first) {
                coding.linkID = makeID<VKTTagQuotationLinkID>(
                    model, QStringLiteral("TagQuotationLink"), ++keys);
                list.append(coding);
            }
        } else {
            const int own = int(reader.take(1) % 12);
            for (int i = 0; i < own && !reader.atEnd(); ++i)
                list.append({ makeID<VKTTagQuotationLinkID>(
                                  model, QStringLiteral("TagQuotationLink"), ++keys),
                              tagIDs.at(int(reader.take(1) % quint64(codes))),
                              makeID<VKTQuotationID>(model, QStringLiteral("Quotation"), keys),
                              { reader.take(5) % (length + 1), reader.take(5) % (length + 1) } });
        }
        codings.append({ list });
    }
    const auto continuum = VKTUnitizedContinuum::makeWithCodings(
        *domain, users, { makeID<VKTDocumentID>(model, QStringLiteral("Document"), 1) }, { length },
        codings);

    quint64 tiled = 0;
    for (const auto &intersection : continuum->intersections()) {
        if (intersection.documentRange.location != tiled)
            std::abort();
        tiled += intersection.documentRange.length;
    }
    if (tiled != length)
        std::abort();
    // An intersection's links are those of each coder's segment there, coder after coder.
    for (const auto &intersection : continuum->intersections()) {
        const quint64 at = intersection.documentRange.location;
        QList<VKTTagQuotationLinkID> expected;
        for (const auto &coder : continuum->observerData())
            for (const auto &segment : coder->segments())
                if (segment.range.location <= at
                    && at - segment.range.location < segment.range.length)
                    expected.append(QList<VKTTagQuotationLinkID>(segment.linkIDs.begin(),
                                                                 segment.linkIDs.end()));
        QList<VKTTagQuotationLinkID> links;
        for (const VKTTagQuotationLinkID &link : intersection.linkIDs)
            links.append(link);
        if (links != expected || size_t(links.size()) != intersection.linkIDs.size())
            std::abort();
    }

    // The session's runs give each calculation a progress monitor; so does this target, each
    // task sized for Cu-α's units, the most any type reports (Cu-α/cu-α may delegate to it).
    static VKTProgressMonitor *const monitor = [] {
        auto *current = new VKTProgressMonitor;
        current->becomeCurrent();
        return current;
    }();
    const bool identity = copies && coders >= 2 && continuum->codeSets().size() >= 3;
    for (quint64 type = 1; type <= 6; ++type) {
        const auto coefficient = VKTAgreementCoefficient::makeWithType(type, continuum);
        monitor->beginTask(VKTAgreementCoefficient::progressUnitsForType(
            VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi, *continuum));
        const bool answered = coefficient->calculate();
        monitor->endTask();
        const double result = coefficient->result();
        if (!answered && !coefficient->isUndefined())
            std::abort();
        if (!coefficient->isUndefined() && !std::isfinite(result))
            std::abort();
        // Agreement is at most perfect: no coefficient exceeds 1.
        if (!coefficient->isUndefined() && result > 1.0 + 1e-9)
            std::abort();
        if (identity && answered) {
            const bool mayBeUndefined = type == 3;
            if (coefficient->isUndefined() ? !mayBeUndefined : std::abs(result - 1.0) > 1e-9)
                std::abort();
        }
    }
    return 0;
}
