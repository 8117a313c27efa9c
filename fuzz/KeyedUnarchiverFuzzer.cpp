// Feeds arbitrary bytes to the keyed unarchiver, with and without secure coding, through a
// registered class that reads every kind of key. Whatever decodes must archive again and decode
// again (the archiver must accept every graph the unarchiver builds).

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace Platform;

namespace {

// Archives under the name registerClasses() registers for FuzzRecord, so a record written by the
// second half of the test can be decoded by the same factory. The keys written here must match
// those decodeRecord() reads.
class FuzzRecord : public Coding
{
public:
    qint64 integer = 0;
    qint32 small = 0;
    bool flag = false;
    double real = 0;
    QByteArray bytes;
    QVariant object;
    QVariant typed;

    QString classNameForKeyedArchiver() const override { return QStringLiteral("TKTable"); }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeInt64(integer, QStringLiteral("i"));
        coder.encodeInt32(small, QStringLiteral("s"));
        coder.encodeBool(flag, QStringLiteral("b"));
        coder.encodeDouble(real, QStringLiteral("d"));
        coder.encodeBytes(bytes, QStringLiteral("bytes"));
        coder.encodeObject(object, QStringLiteral("o"));
        coder.encodeObject(typed, QStringLiteral("t"));
    }
};

class FuzzSubstitute : public FuzzRecord
{
public:
    // Hands back a different record from the one decodeRecord() filled: only its object is set,
    // the other fields keep their defaults.
    CodingPtr awakeAfterUsingCoder(KeyedUnarchiver &coder) override
    {
        auto other = std::make_shared<FuzzRecord>();
        other->object = coder.decodeObjectForKey(QStringLiteral("NS.objects"));
        return other;
    }
};

// The caller makes the record, so both registered classes share one reading order and differ only
// in the type passed in.
CodingPtr decodeRecord(KeyedUnarchiver &coder, std::shared_ptr<FuzzRecord> record)
{
    record->integer = coder.decodeInt64ForKey(QStringLiteral("i"));
    record->small = coder.decodeInt32ForKey(QStringLiteral("s"));
    record->flag = coder.decodeBoolForKey(QStringLiteral("b"));
    record->real = coder.decodeDoubleForKey(QStringLiteral("d"));
    record->bytes = coder.decodeBytesForKey(QStringLiteral("bytes"));
    record->object = coder.decodeObjectForKey(QStringLiteral("o"));
    // Unlike "o", this key names the one class it accepts, so the class-checked read is exercised
    // too.
    record->typed
        = coder.decodeObjectOfClassesForKey({ QStringLiteral("NSArray") }, QStringLiteral("t"));
    return record;
}

bool registerClasses()
{
    // TKBase is the only class the secure pass allows, and TKTable lists it here; TKOld lists
    // none.
    KeyedUnarchiver::registerClass(
        QStringLiteral("TKTable"), { QStringLiteral("TKBase") },
        [](KeyedUnarchiver &coder) { return decodeRecord(coder, std::make_shared<FuzzRecord>()); });
    KeyedUnarchiver::registerClass(QStringLiteral("TKOld"), {}, [](KeyedUnarchiver &coder) {
        return decodeRecord(coder, std::make_shared<FuzzSubstitute>());
    });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static's initialiser runs once, on the first input and before anything is decoded.
    static const bool registered = registerClasses();
    (void)registered;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (bool secure : { false, true }) {
        // Declared inside the loop so that an error from the first pass can't trip the check in
        // the secure one.
        Error error;
        const QVariant root = KeyedUnarchiver::unarchivedObject(
            input, secure, secure ? QStringList { QStringLiteral("TKBase") } : QStringList {},
            &error);
        // Refused input is normal; the other mode still gets its turn.
        if (!root.isValid())
            continue;
        if (!error.isNull())
            std::abort(); // a result and an error at once
        Error archiveError;
        const QByteArray archived
            = KeyedArchiver::archivedDataWithRootObject(root, false, &archiveError);
        if (archived.isEmpty())
            std::abort();
        // The error was null above, so one found now comes from this decode. An invalid root alone
        // passes; only one with an error aborts. Both passes decode again without secure coding.
        if (!KeyedUnarchiver::unarchivedObject(archived, false, {}, &error).isValid()
            && !error.isNull())
            std::abort();
    }
    return 0;
}
