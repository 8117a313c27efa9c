/*
 * Turns the command line into a ConverterRequest and answers questions about it. parseArguments
 * sorts arguments by form alone and keeps options in the order given, without checking their
 * names; mode, separator and targetKey match them against the known lists only when asked. A
 * command line that fits no request keeps Kind::Invalid and carries the reason in its problem
 * text.
 */
#include "ConverterArguments.h"

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

const QStringList &importModes()
{
    static const QStringList modes { u"importExcel"_s, u"importCodeBook"_s,
                                     u"importDocumentGroups"_s, u"survey"_s, u"transcriptF4"_s };
    return modes;
}

const QStringList &targetKeys()
{
    static const QStringList keys { u"writeExcelXML"_s,    u"writeCSV"_s,   u"writeOpenOffice"_s,
                                    u"exportDOC"_s,        u"exportDOCX"_s, u"exportPDF"_s,
                                    u"exportOpenOffice"_s, u"exportHTML"_s, u"convertHTMLTo"_s };
    return keys;
}

std::optional<QString> ConverterRequest::option(const QString &key) const
{
    // A bare word answers an empty string here, not nothing, so a caller can tell an option
    // without a value from one that was not given.
    for (const auto &[name, value] : options) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QString ConverterRequest::mode() const
{
    // Bare words go first: "importExcel=; survey" has the mode survey although the other stands
    // earlier.
    for (const QString &word : words) {
        if (importModes().contains(word))
            return word;
    }
    for (const auto &[name, value] : options) {
        if (importModes().contains(name) && (value == u","_s || value == u";"_s))
            return name;
    }
    return {};
}

QChar ConverterRequest::separator() const
{
    for (const auto &[name, value] : options) {
        if (importModes().contains(name) && (value == u","_s || value == u";"_s))
            return value.at(0);
    }
    return {};
}

QString ConverterRequest::targetKey() const
{
    for (const auto &[name, value] : options) {
        if (targetKeys().contains(name))
            return name;
    }
    return {};
}

ConverterRequest parseArguments(const QStringList &arguments)
{
    ConverterRequest request;
    // The switches count only when alone. Followed by a second argument, "-showVersion" would be
    // taken as an input path.
    if (arguments.size() == 1 && arguments.first() == u"-showVersion"_s) {
        request.kind = ConverterRequest::Kind::ShowVersion;
        return request;
    }
    if (arguments.size() == 1 && arguments.first() == u"-buildfontcache"_s) {
        request.kind = ConverterRequest::Kind::BuildFontCache;
        return request;
    }
    if (arguments.size() == 1 && arguments.first() == u"-endWarmOffice"_s) {
        request.kind = ConverterRequest::Kind::EndWarmOffice;
        return request;
    }
    if (arguments.size() < 2) {
        request.problem = u"A request needs an input file and a temporary folder."_s;
        return request;
    }
    request.kind = ConverterRequest::Kind::File;
    request.inputPath = arguments.at(0);
    request.requestFolder = arguments.at(1);
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const qsizetype quoted = argument.indexOf(u"='"_s);
        const qsizetype lastQuote = argument.lastIndexOf(u'\'');
        // The second test needs a closing quote apart from the opening one. For password='it's'
        // the positions are 8 and 14, so the value is the 4 characters from 10: it's. A lone key='
        // falls through to the plain form.
        if (quoted > 0 && lastQuote >= quoted + 2) {
            request.options.append(
                { argument.left(quoted), argument.mid(quoted + 2, lastQuote - quoted - 2) });
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        // Without a key before it the sign does not count: "=x" is kept as a bare word.
        if (equals > 0) {
            request.options.append({ argument.left(equals), argument.mid(equals + 1) });
            continue;
        }
        request.words << argument;
        // Bare words stand among the options too, so that option() and targetKey() find them.
        request.options.append({ argument, QString() });
    }
    return request;
}

} // namespace VKTConverterProgram
