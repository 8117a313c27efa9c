// The text view and the general pasteboard: copy writes the selection as rich and plain text,
// paste inserts the characters of what the pasteboard holds as typed text.
#include "TextViewUI/VKTTextView.h"

#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/Text/RTF.h"
#include "Positions/VKTHTMLLookupTable+ContentAlignment.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QTextDocumentFragment>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar objectReplacementCharacter(0xfffc);

} // namespace

Platform::AttributedString VKTTextView::attributedStringForSelection() const
{
    const auto table = lookupTable();
    const VKTNaturalRange selection = clampedToText(m_selectedRange);
    if (!table || selection.location == quint64(Platform::NotFound) || selection.length == 0)
        return {};
    const QString text = table->substringWithNaturalRange(selection);
    if (text.isEmpty())
        return {};
    const Platform::Range codeUnits = table->codeUnitRangeForNaturalRange(selection);
    Platform::AttributedString string(text, m_typingAttributes);
    const std::optional<VKTTextStyleInfo> style
        = m_textWebView->styleInfoForNaturalRange(selection);
    if (!style)
        return string;
    // Each run over its own characters; the characters between runs (line breaks) keep the
    // typing style.
    for (Platform::TextAttributes attributes : style->allAttributes()) {
        const QVariantList ranges = attributes.take(VKTEncodedDOMRangesAttributeName).toList();
        for (const QVariant &range : ranges) {
            const Platform::Range run
                = VKTHTMLLookupTableEncodedDOMRange::codeUnitRangeForEncodedDOMRange(
                    *table, range.value<VKTEncodedDOMRange>(), mainFrameDocument());
            if (run.location == Platform::NotFound)
                continue;
            const qint64 start = std::max<qint64>(run.location - codeUnits.location, 0);
            const qint64 end
                = std::min<qint64>(run.location + run.length - codeUnits.location, string.length());
            if (end > start)
                string.setAttributes(attributes, { start, end - start });
        }
    }
    return string;
}

void VKTTextView::copySelection()
{
    const Platform::AttributedString string = attributedStringForSelection();
    if (string.isEmpty())
        return;
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    if (!pasteboard)
        return;
    pasteboard->declareTypes({ Platform::PasteboardTypeRTF, Platform::PasteboardTypeString });
    pasteboard->setString(string.string(), Platform::PasteboardTypeString);
    pasteboard->setData(Platform::RTF::dataFromAttributedString(string),
                        Platform::PasteboardTypeRTF);
}

void VKTTextView::pasteFromPasteboard()
{
    if (!canReadObjectFromPasteboard())
        return;
    const Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    // Rich text first; of every kind only the characters are taken. Rich text that yields no
    // characters (damaged, or not RTF at all) gives way to the next kind the pasteboard holds.
    QString text;
    const QStringList types = pasteboard->types();
    if (types.contains(Platform::PasteboardTypeRTF))
        text
            = Platform::RTF::plainTextFromData(pasteboard->dataForType(Platform::PasteboardTypeRTF))
                  .value_or(QString());
    if (text.isEmpty() && types.contains(Platform::PasteboardTypeString))
        text = pasteboard->stringForType(Platform::PasteboardTypeString);
    if (text.isEmpty() && types.contains(Platform::PasteboardTypeHTML))
        text = QTextDocumentFragment::fromHtml(
                   QString::fromUtf8(pasteboard->dataForType(Platform::PasteboardTypeHTML)))
                   .toPlainText();
    // Attachments (images) have no place in the text.
    text.remove(objectReplacementCharacter);
    if (text.isEmpty())
        return;
    m_funnelledTextAction = u"insertText:"_s;
    insertText(text, { Platform::NotFound, 0 });
}

void VKTTextView::registerPasteboardCommands()
{
    addActionHandler(u"copy:"_s, [this](QObject *) { copySelection(); });
    addActionHandler(u"cut:"_s, [this](QObject *sender) {
        if (m_selectedRange.location == quint64(Platform::NotFound) || m_selectedRange.length == 0)
            return;
        copySelection();
        performAction(u"delete:"_s, sender);
    });
    addActionHandler(u"paste:"_s, [this](QObject *) { pasteFromPasteboard(); });
}
