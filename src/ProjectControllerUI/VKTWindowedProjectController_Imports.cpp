// The spreadsheet open panel of the survey, code-list and stop-list imports: the file, the
// import options, and for a CSV file its separator and text encoding.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "Shell/VKTApplicationState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

QString spreadsheetText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The encoding the bytes announce with a byte-order mark, or 0.
quint64 byteOrderMarkEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return VKTWindowedProjectController::spreadsheetEncodingUTF8;
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))
        || bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return VKTWindowedProjectController::spreadsheetEncodingUTF32;
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return VKTWindowedProjectController::spreadsheetEncodingUTF16;
    return 0;
}

// A byte-order mark, else UTF-8 when the whole text is valid UTF-8; else 0. Nothing else is
// guessed: a wrong guess would import the text garbled without a word.
quint64 detectedEncoding(const QByteArray &bytes)
{
    if (const quint64 marked = byteOrderMarkEncoding(bytes))
        return marked;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return decoder.hasError() ? 0 : VKTWindowedProjectController::spreadsheetEncodingUTF8;
}

struct OptionsView
{
    QWidget *view = nullptr;
    QCheckBox *ignoreHeader = nullptr;
    QRadioButton *overwrite = nullptr;
    QRadioButton *keep = nullptr;
    bool codePair = false;
};

OptionsView makeOptionsView(bool header, bool codes, bool stopWords)
{
    OptionsView options;
    if (!header && !codes && !stopWords)
        return options;
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    options.view = new QWidget;
    auto *layout = new QHBoxLayout(options.view);
    layout->setSpacing(8);
    if (header) {
        options.ignoreHeader
            = new QCheckBox(spreadsheetText("Ignore header (first row) during import"));
        options.ignoreHeader->setObjectName(u"ignoreHeaderButton"_s);
        options.ignoreHeader->setChecked(state.ignoreCodeListHeader());
        layout->addWidget(options.ignoreHeader);
    }
    if (codes || stopWords) {
        options.codePair = codes;
        const bool overwrite = codes ? state.overwriteCodes() : state.overwriteStoplist();
        options.overwrite = new QRadioButton(codes ? spreadsheetText("Update existing codes")
                                                   : spreadsheetText("Update existing stop words"));
        options.keep = new QRadioButton(codes ? spreadsheetText("Keep existing codes")
                                              : spreadsheetText("Keep existing stop words"));
        options.overwrite->setObjectName(codes ? u"overwriteCodelistButton"_s
                                               : u"overwriteStoplistButton"_s);
        options.keep->setObjectName(codes ? u"keepCodelistButton"_s : u"keepStoplistButton"_s);
        // One group: the two buttons answer each other.
        auto *group = new QButtonGroup(options.view);
        group->addButton(options.overwrite);
        group->addButton(options.keep);
        options.overwrite->setChecked(overwrite);
        options.keep->setChecked(!overwrite);
        if (!header)
            layout->addStretch();
        layout->addWidget(options.overwrite);
        layout->addWidget(options.keep);
        if (!header)
            layout->addStretch();
    }
    options.view->adjustSize();
    return options;
}

} // namespace

const QList<std::pair<QString, quint64>> &
VKTWindowedProjectController::spreadsheetFallbackEncodings()
{
    static const QList<std::pair<QString, quint64>> encodings {
        { u"Automatic"_s, 0 },
        { u"System"_s, 2 },
        { u"ASCII"_s, 20127 },
        { u"Western (ISO)"_s, 28591 },
        { u"Western (Windows)"_s, 1252 },
        { u"UTF7"_s, 65000 },
        { u"UTF8"_s, 65001 },
        { u"UTF16"_s, 1200 },
        { u"UTF32"_s, 12000 },
        { u"Big Endian 16 Unicode"_s, 1201 },
        { u"Big Endian 32 Unicode"_s, 12001 },
        { u"Hebrew (ISO-Visual)"_s, 28598 },
        { u"Hebrew (ISO-Logical)"_s, 38598 },
        { u"ISCII Devanagari"_s, 57002 },
        { u"ISCII Bengali"_s, 57003 },
        { u"ISCII Tamil"_s, 57004 },
        { u"ISCII Telugu"_s, 57005 },
        { u"ISCII Assamese"_s, 57006 },
        { u"ISCII Oriya"_s, 57007 },
        { u"ISCII Kannada"_s, 57008 },
        { u"ISCII Malayalam"_s, 57009 },
        { u"ISCII Gujarati"_s, 57010 },
        { u"ISCII Punjabi"_s, 57011 },
        { u"Japanese (JIS)"_s, 50220 },
        { u"Japanese (JIS-Allow 1 byte Kana)"_s, 50221 },
        { u"Japanese (JIS-Allow 1 byte Kana - SO/SI)"_s, 50222 },
        { u"Japanese (EUC)"_s, 51932 },
        { u"Korean (Mac)"_s, 10003 },
        { u"Korean (ISO)"_s, 50225 },
        { u"Korean Wansung"_s, 20949 },
        { u"Korean (EUC)"_s, 51949 },
        { u"Simplified Chinese"_s, 936 },
        { u"Simplified Chinese (Mac)"_s, 10008 },
        { u"Simplified Chinese (ISO)"_s, 50227 },
        { u"Simplified Chinese (EUC)"_s, 51936 },
        { u"Simplified Chinese (HZ)"_s, 52936 },
        { u"Simplified Chinese (GB)"_s, 54936 },
    };
    return encodings;
}

bool VKTWindowedProjectController::openSpreadsheet(QUrl *url, char *separator, quint64 *encoding,
                                                   quint64 *converterEncoding,
                                                   const QString &windowTitle,
                                                   bool askForCodelistHeader,
                                                   bool askForCodelistOverwrite,
                                                   bool askForStoplistOverwrite)
{
    if (encoding)
        *encoding = 0;
    if (converterEncoding)
        *converterEncoding = 0;

    Platform::OpenPanel panel;
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    panel.setAllowedFileTypes({ u"xlsx"_s, u"xls"_s, u"ods"_s, u"csv"_s });
    panel.setTitle(windowTitle);
    panel.setPrompt(spreadsheetText("Import"));
    // The code pair wins over the stop-word pair.
    const OptionsView options
        = makeOptionsView(askForCodelistHeader, askForCodelistOverwrite,
                          askForStoplistOverwrite && !askForCodelistOverwrite);
    const std::unique_ptr<QWidget> optionsView(options.view);
    panel.setAccessoryView(options.view);
    if (panel.runModal() != Platform::ModalResponseOK)
        return false;

    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    if (options.ignoreHeader)
        state.setIgnoreCodeListHeader(options.ignoreHeader->isChecked());
    if (options.overwrite && options.codePair)
        state.setOverwriteCodes(options.overwrite->isChecked());
    else if (options.overwrite)
        state.setOverwriteStoplist(options.overwrite->isChecked());

    const QString path = panel.path();
    if (url)
        *url = QUrl::fromLocalFile(path);
    const QString extension = QFileInfo(path).suffix().toLower();
    TAVREL_LOG(lcProjectControllerUI, Info).noquote() << extension;
    if (extension != u"csv")
        return true;

    {
        Platform::Alert alert;
        alert.setMessageText(spreadsheetText("CSV Import"));
        alert.setInformativeText(spreadsheetText("Please choose separator used in your CSV file"));
        QComboBox separators;
        separators.setObjectName(u"separatorButton"_s);
        separators.addItem(spreadsheetText(","), 44);
        separators.addItem(spreadsheetText(";"), 59);
        separators.addItem(spreadsheetText("tab"), 9);
        separators.setCurrentIndex(1);
        alert.setAccessoryView(&separators);
        alert.addButton(spreadsheetText("OK"));
        alert.runModal();
        if (separator)
            *separator = char(separators.currentData().toInt());
    }

    const std::optional<QByteArray> bytes = Platform::FileSystem::readFile(path);
    if (const quint64 detected = bytes ? detectedEncoding(*bytes) : 0) {
        if (encoding)
            *encoding = detected;
        return true;
    }

    Platform::Alert alert;
    alert.setMessageText(spreadsheetText("CSV Import"));
    alert.setInformativeText(spreadsheetText("Could not determine encoding, please choose one:"));
    QComboBox choices;
    choices.setObjectName(u"encodingComboBox"_s);
    choices.setEditable(true);
    choices.setFixedSize(300, 24);
    const QList<std::pair<QString, quint64>> &fallback = spreadsheetFallbackEncodings();
    for (const auto &[title, codePage] : fallback)
        choices.addItem(title);
    choices.setCurrentIndex(0);
    alert.setAccessoryView(&choices);
    alert.addButton(spreadsheetText("Continue"));
    alert.addButton(spreadsheetText("Cancel"));
    if (alert.runModal() == Platform::Alert::responseForButton(1))
        return false;
    TAVREL_SOFT_ASSERT_MSG(fallback.size() == 37, u"encoding choices and actual encodings differ"_s,
                           (void)0);
    // Typed text that names no entry counts as "Automatic".
    const int position = choices.findText(choices.currentText(), Qt::MatchFixedString);
    if (position > 0 && converterEncoding)
        *converterEncoding = fallback.at(position).second;
    return true;
}
