/*
 * Converts between UTF-16 strings and UTF-8 or little-endian UTF-16 bytes without ever failing.
 * The UTF-8 decoder walks the bytes itself, while the encoder and the validity test let
 * forEachCodePoint split the text and look for unpaired surrogates among the code points it hands
 * them. The functions share no state but the replacement character, so they can be called in any
 * order.
 */
#include "Platform/Text/TextEncoding.h"

#include "Platform/Text/CodePoints.h"

namespace Platform {

namespace {

constexpr char16_t Replacement = 0xFFFD;

} // namespace

QString decodeUtf8(QByteArrayView bytes, qsizetype *replacements)
{
    // One output unit per input byte is the upper bound: ASCII and replaced bytes give one each,
    // longer sequences fewer.
    QString out;
    out.reserve(bytes.size());
    qsizetype replaced = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            out += QChar(char16_t(lead));
            ++i;
            continue;
        }
        // The well-formed sequences of the Unicode standard: the lead byte fixes how many
        // continuation bytes follow and the range the first of them must lie in (which rules out
        // overlong forms, surrogates and values above U+10FFFF).
        int needed = 0;
        // These bounds apply to the next continuation byte. After lead E0 the first one must be at
        // least A0, so E0 80 is rejected at its second byte.
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        char32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            codePoint = lead & 0x0F;
            if (lead == 0xE0)
                lower = 0xA0;
            else if (lead == 0xED)
                upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            codePoint = lead & 0x07;
            if (lead == 0xF0)
                lower = 0x90;
            else if (lead == 0xF4)
                upper = 0x8F;
        } else {
            // A stray continuation byte, C0, C1 or F5 to FF cannot start a sequence, so it is
            // replaced alone and decoding resumes at the next byte.
            out += QChar(Replacement);
            ++replaced;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool complete = true;
        for (int k = 0; k < needed; ++k, ++j) {
            if (j >= size || data[j] < lower || data[j] > upper) {
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. The
            // narrowed bounds hold for the first continuation byte only, hence the reset to
            // 80..BF.
            codePoint = (codePoint << 6) | (data[j] & 0x3F);
            lower = 0x80;
            upper = 0xBF;
        }
        if (complete) {
            appendCodePoint(out, codePoint);
        } else {
            // The maximal subpart [i, j) is replaced as a whole; byte j starts afresh.
            out += QChar(Replacement);
            ++replaced;
        }
        // Here j is at least i + 1, so the loop advances even when the byte after the lead is
        // refused.
        i = j;
    }
    if (replacements)
        *replacements = replaced;
    return out;
}

QByteArray encodeUtf8(QStringView text, qsizetype *replacements)
{
    QByteArray out;
    // Three bytes per unit is the worst case: a surrogate pair takes four bytes for its two units.
    out.reserve(text.size() * 3);
    qsizetype replaced = 0;
    forEachCodePoint(text, [&](char32_t c, qsizetype, qsizetype) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            // Replacing before the range tests sends U+FFFD through the three-byte branch below.
            c = Replacement;
            ++replaced;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            // U+1F600, for example, becomes F0 9F 98 80.
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    });
    if (replacements)
        *replacements = replaced;
    return out;
}

bool isValidUtf16(QStringView text)
{
    bool valid = true;
    // The callback cannot stop the walk, so the text is read to its end even after a hit.
    forEachCodePoint(text, [&](char32_t c, qsizetype, qsizetype) {
        if (c >= 0xD800 && c <= 0xDFFF)
            valid = false;
    });
    return valid;
}

QByteArray utf16LittleEndianBytes(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    // Shifting and masking fix the byte order on any host: 0x20AC is written as AC 20.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        out[2 * i] = char(unit & 0xFF);
        out[2 * i + 1] = char(unit >> 8);
    }
    return out;
}

QString decodeUtf16LittleEndian(QByteArrayView bytes)
{
    const qsizetype units = bytes.size() / 2;
    // The string starts uninitialized, so each unit must be written below. Bytes 41 00 42 give two
    // units: "A" from the pair, then U+FFFD for the odd byte.
    QString out(units + (bytes.size() % 2), Qt::Uninitialized);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    if (bytes.size() % 2)
        out[units] = QChar(Replacement);
    return out;
}

} // namespace Platform
