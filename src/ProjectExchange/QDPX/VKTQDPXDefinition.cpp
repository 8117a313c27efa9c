/*
 * Defines the vocabulary and the conversions for reading and writing QDPX projects: XML names,
 * namespace, value formats and file paths. A static table of names feeds both the per-object
 * lookup map and the static listing functions, so a name is added or changed in one place. An
 * object comes from make(), which checks the version before the constructor derives the namespace
 * and schema names from it. After that the shown methods change no member; they turn model values
 * into XML text, or file values back into model values. Conversions that can fail return an empty
 * optional, an invalid date or range, or an empty string, and some also fill an error. Paths from
 * both directions end in one helper that keeps the result below a given folder.
 */
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"

#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MediaTime.h"
#include "ProjectExchange/QDPX/VKTQDPXErrorGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <QUrl>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One name of the format as it is used in one family. The same XML name can have several rows, for
// example "guid" under Project, Users and Codebook, because each family lists its own names and
// may use them differently.
struct VKTQDPXNameRow
{
    VKTQDPXDefinition::NameFamily family;
    // Key for name(). A key that occurs in several families must carry the same XML name in each,
    // since the lookup map has no family and holds one entry per key.
    const char16_t *accessor;
    // The text exactly as it stands in the XML; the comparisons in this code respect case, so
    // "Set" and "set" would be two names.
    const char16_t *name;
    // Belongs to the row, not to the name: "modifiedDateTime" is WrittenOnly for Project but Both
    // for Sources.
    VKTQDPXDefinition::NameUse use;
};

// Generated once from the vocabulary's family lists; kept by hand since.
const VKTQDPXNameRow qdpxNameRows[] = {
    { VKTQDPXDefinition::NameFamily::Project, u"projectElement", u"Project",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Project, u"nameAttribute", u"name",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Project, u"originAttribute", u"origin",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Project, u"creatingUserGUIDAttribute", u"creatingUserGUID",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Project, u"creationDateTimeAttribute", u"creationDateTime",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Project, u"modifyingUserGUIDAttribute", u"modifyingUserGUID",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Project, u"modifiedDateTimeAttribute", u"modifiedDateTime",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Project, u"basePathAttribute", u"basePath",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Project, u"GUIDAttribute", u"guid",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Users, u"usersElement", u"Users",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Users, u"userElement", u"User",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Users, u"GUIDAttribute", u"guid",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Users, u"nameAttribute", u"name",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"codeBookElement", u"CodeBook",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"codesElement", u"Codes",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"codeElement", u"Code",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"codeRefElement", u"CodeRef",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"GUIDAttribute", u"guid",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"nameAttribute", u"name",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"isCodableAttribute", u"isCodable",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Codebook, u"colorAttribute", u"color",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Codebook, u"targetGUIDAttribute", u"targetGUID",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"sourcesElement", u"Sources",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"textSourceElement", u"TextSource",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"pictureSourceElement", u"PictureSource",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"PDFSourceElement", u"PDFSource",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"audioSourceElement", u"AudioSource",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"videoSourceElement", u"VideoSource",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"representationAttribute", u"Representation",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"plainTextContentElement", u"PlainTextContent",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"transcriptElement", u"Transcript",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"syncPointElement", u"SyncPoint",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"sourceRefElement", u"SourceRef",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"plainTextPathAttribute", u"plainTextPath",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"richTextPathAttribute", u"richTextPath",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"pathAttribute", u"path",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"currentPathAttribute", u"currentPath",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::Sources, u"plainTextContentAttribute", u"plainTextContent",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::Sources, u"timeStampAttribute", u"timeStamp",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"positionAttribute", u"position",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"creatingUserAttribute", u"creatingUser",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"creationDateTimeAttribute", u"creationDateTime",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"modifyingUserAttribute", u"modifyingUser",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sources, u"modifiedDateTimeAttribute", u"modifiedDateTime",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"plainTextSelectionElement",
      u"PlainTextSelection", VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"pictureSelectionElement", u"PictureSelection",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"PDFSelectionElement", u"PDFSelection",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"audioSelectionElement", u"AudioSelection",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"videoSelectionElement", u"VideoSelection",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"transcriptSelectionElement",
      u"TranscriptSelection", VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::Selections, u"codingElement", u"Coding",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"selectionRefElement", u"SelectionRef",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::Selections, u"startPostitionAttribute", u"startPosition",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"endPositionAttribute", u"endPosition",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"firstXAttribute", u"firstX",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"firstYAttribute", u"firstY",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"secondXAttribute", u"secondX",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"secondYAttribute", u"secondY",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"pageAttribute", u"page",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"beginAttribute", u"begin",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"endAttribute", u"end",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Selections, u"fromSyncPointAttribute", u"fromSyncPoint",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::Selections, u"toSyncPointAttribute", u"toSyncPoint",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::Notes, u"notesElement", u"Notes",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Notes, u"noteElement", u"Note",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Notes, u"noteRefElement", u"NoteRef",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Notes, u"descriptionElement", u"Description",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Notes, u"plainTextContentElement", u"PlainTextContent",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Links, u"linksElement", u"Links",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Links, u"linkElement", u"Link",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Links, u"directionAttribute", u"direction",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Links, u"colorAttribute", u"color",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Links, u"originGUIDAttribute", u"originGUID",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Links, u"targetGUIDAttribute", u"targetGUID",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sets, u"setsElement", u"Sets",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sets, u"setElement", u"Set",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sets, u"memberCodeElement", u"MemberCode",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sets, u"memberSourceElement", u"MemberSource",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sets, u"memberNoteElement", u"MemberNote",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Sets, u"targetGUIDAttribute", u"targetGUID",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Graphs, u"graphsElement", u"Graphs",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Graphs, u"graphElement", u"Graph",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Graphs, u"vertexElement", u"Vertex",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Graphs, u"edgeElement", u"Edge",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Graphs, u"lineStyleElement", u"LineStyle",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Graphs, u"representedGUIDAttribute", u"representedGUID",
      VKTQDPXDefinition::NameUse::Both },
    { VKTQDPXDefinition::NameFamily::Graphs, u"shapeAttribute", u"shape",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Graphs, u"sourceVertexAttribute", u"sourceVertex",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Graphs, u"targetVertexAttribute", u"targetVertex",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::Graphs, u"lineStyleAttribute", u"lineStyle",
      VKTQDPXDefinition::NameUse::WrittenOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"casesElement", u"Cases",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"caseElement", u"Case",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"variablesElement", u"Variables",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"variableElement", u"Variable",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"variableRefElement", u"VariableRef",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"variableValueElement", u"VariableValue",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"textValueElement", u"TextValue",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"booleanValueElement", u"BooleanValue",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"integerVariableValueElement",
      u"IntegerValue", VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"floatVariableValueElement", u"FloatValue",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"dateVariableElement", u"DateValue",
      VKTQDPXDefinition::NameUse::ReadOnly },
    { VKTQDPXDefinition::NameFamily::CasesAndVariables, u"dateTimeVariableValueElement",
      u"DateTimeValue", VKTQDPXDefinition::NameUse::ReadOnly },
};

// The slashes at the end of the two prefixes are counted on: the path functions cut one or two
// characters off to get the shorter forms they also accept.
const QString qdpxInternalPrefix = u"internal://"_s;
const QString qdpxExternalPrefix = u"relative:///"_s;
// The closing slash is harmless as a folder argument, because qdpxPathInsideFolder() normalises
// the folder before joining.
const QString qdpxSourcesFolder = u"sources/"_s;
// %1 takes the full prefix that was expected, not the path that lacked it.
const QString qdpxShorterPrefixMessage
    = u"Path does not start with %1, trying alternative path with one /."_s;

// The failure of a conversion: the exception's name and reason as an error.
Platform::Error qdpxConversionError(const QString &name, const QString &reason)
{
    // The code is 0 for every conversion failure, so the "name" entry is what tells the kinds
    // apart. The reason is stored under both keys, so a reader of either one gets the same text.
    return Platform::Error(VKTErrorDomain, 0,
                           { { Platform::LocalizedDescriptionKey, reason },
                             { Platform::LocalizedFailureReasonErrorKey, reason },
                             { u"name"_s, name } });
}

/*
    Whether \a relative (what follows a path scheme) may name a file below a folder: no
    backslash, no NUL, no drive letter ("C:" at the start of any component). Leaving the folder
    by ".." is checked on the normalised path.
*/
bool qdpxIsPlainRelativePath(const QString &relative)
{
    // On Windows a backslash separates folders too, so a component hidden behind one would escape
    // the checks below, which look at "/" alone.
    if (relative.contains(u'\\') || relative.contains(QChar(u'\0')))
        return false;
    // Matches one letter and a colon at the start of a component: "C:/a.txt" and "docs/D:x" are
    // refused, while "notes: a.txt" passes because the letter before its colon is not the first. A
    // file called "a:b.txt" is refused as well. The expression is static so that it is built once.
    static const QRegularExpression driveLetter(u"(^|/)[A-Za-z]:"_s);
    return !driveLetter.match(relative).hasMatch();
}

// \a relative below \a folder, normalised; empty when it is not strictly inside.
QString qdpxPathInsideFolder(const QString &folder, const QString &relative)
{
    // An empty rest would name the folder itself, which is not a file inside it.
    if (VKTAdditions::vkt_isEmpty(relative) || !qdpxIsPlainRelativePath(relative))
        return {};
    // cleanPath() works on the text alone, so neither the folder nor the file has to exist yet.
    const QString base = QDir::cleanPath(folder);
    // Joining before normalising lets ".." be resolved against the folder: "a/../b.txt" below
    // "sources" becomes "sources/b.txt", while "../b.txt" becomes "b.txt" and fails the prefix
    // test further down.
    const QString joined = QDir::cleanPath(base + u'/' + relative);
    // A folder of "." disappears when the joined path is cleaned ("./a.txt" becomes "a.txt"), so
    // there is no prefix left to compare with and the result is judged by its own shape.
    if (base.isEmpty() || base == u"."_s) {
        // No folder: the path must stay relative and not climb.
        if (joined.startsWith(u'/') || joined == u".."_s || joined.startsWith(u"../"_s)
            || joined == u"."_s)
            return {};
        return joined;
    }
    // The slash makes the comparison end at a component border: without it "../sources2/a" below
    // "sources", cleaned to "sources2/a", would pass as being inside. The root folder "/" already
    // ends with one, and a second would match nothing.
    const QString inside = base.endsWith(u'/') ? base : base + u'/';
    // The length test matters for the root folder, where a relative path of "." cleans to "/" and
    // equals the prefix. For other folders "." loses the slash and already fails startsWith().
    if (!joined.startsWith(inside) || joined.size() <= inside.size())
        return {};
    return joined;
}

// The seconds east of UTC of "+01:00", "+0130", "-08"; nothing past 23 hours or 59 minutes.
std::optional<int> qdpxOffsetSeconds(const QString &sign, const QString &hours,
                                     const QString &minutes)
{
    // toInt() gives 0 for an empty text, so an offset without minutes such as "-08" counts as 8
    // hours and 0 minutes. Both patterns deliver digits only, so the values cannot be negative and
    // the upper limits are enough.
    const int h = hours.toInt();
    const int m = minutes.toInt();
    if (h > 23 || m > 59)
        return std::nullopt;
    // "+0130" gives 1 * 3600 + 30 * 60 = 5400, and "-08" gives -28800.
    const int seconds = h * 3600 + m * 60;
    return sign == u"-"_s ? -seconds : seconds;
}

// The offset is applied by hand: a zone of a fixed offset only exists up to 14 hours, and a
// larger one would silently read as UTC.
QDateTime qdpxDateWithOffset(const QRegularExpressionMatch &match, std::optional<int> offsetSeconds)
{
    // No offset means that qdpxOffsetSeconds() refused it; the whole text then counts as
    // unreadable instead of being taken as UTC.
    if (!offsetSeconds)
        return {};
    // Captures 1 to 6 are year to second in both patterns of dateFromQDXPAttributeString(). A
    // pattern with another group in front of them would shift every field here.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    // The patterns check only the number of digits, so 2023-02-30 or a second of 60 gets this far
    // and is refused here.
    if (!date.isValid() || !time.isValid())
        return {};
    // The offset is subtracted because local time is ahead of UTC when it is positive:
    // 12:00:00+02:00 has an offset of 7200 and becomes 10:00:00 UTC.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-*offsetSeconds);
}

// Begin and end of \a range in \a timescale (the format's thousandths): start and duration each
// converted toward zero, then added. Stored times can be negative or huge: a time before the
// medium's start is written as 0, the end is never before the begin, and both stay within the
// signed 64 bits a reader takes them in.
std::pair<qint64, qint64> qdpxBeginAndEnd(const Platform::MediaTimeRange &range, qint32 timescale)
{
    const auto rounding = Platform::MediaTime::Rounding::TowardZero;
    // Rounding start and duration separately can differ from rounding the end: with 0.6 ms for
    // each, both become 0 and the end is 0, although the exact end of 1.2 ms would give 1.
    const qint64 start = range.start().convertedToTimescale(timescale, rounding).value();
    const qint64 duration = range.duration().convertedToTimescale(timescale, rounding).value();
    qint64 end = 0;
    // A sum can leave 64 bits only when both parts have the same sign, so the sign of the duration
    // tells the side. Too large is held at the maximum; too small becomes 0, which matches the
    // begin, since the start is negative then.
    if (qAddOverflow(start, duration, &end))
        end = duration > 0 ? std::numeric_limits<qint64>::max() : 0;
    // Begin is limited after the end was computed from the original start, so cutting it does not
    // shift the end: start -500 with duration 2000 gives 0 and 1500. Start -500 with duration 300
    // would end at -200, and the last step raises that to 0.
    const qint64 begin = qMax<qint64>(start, 0);
    return { begin, qMax(end, begin) };
}

} // namespace

// --- Class constants ------------------------------------------------------------------------

QString VKTQDPXDefinition::containerFileExtension()
{
    // Written without a dot, as QFileInfo::suffix() returns it. The constructor also uses it in
    // upper case for the schema file name.
    return u"qdpx"_s;
}

QString VKTQDPXDefinition::XMLFileExtension()
{
    return u"qde"_s;
}

QString VKTQDPXDefinition::urn()
{
    // Ends with a colon because the constructor appends major and minor version directly.
    return u"urn:QDA-XML:project:"_s;
}

// The versions that make() accepts, compared as whole texts, so "1" or "1.0.0" is refused. Keep
// the newest one last, because latestVersion() takes the last entry, and give each at least a
// major and a minor part.
const QStringList &VKTQDPXDefinition::supportedVersions()
{
    static const QStringList versions = { u"1.0"_s };
    return versions;
}

QString VKTQDPXDefinition::latestVersion()
{
    // constLast() needs a list that is not empty.
    return supportedVersions().constLast();
}

// Judges by the name alone and does not open the file. Only the part after the last dot counts, in
// any case: "Study.QDPX" is accepted, "study.qdpx.zip" is not.
bool VKTQDPXDefinition::isQDPXContainerFormat(const QUrl &url)
{
    return QFileInfo(url.path()).suffix().compare(containerFileExtension(), Qt::CaseInsensitive)
        == 0;
}

// --- Creation -------------------------------------------------------------------------------

VKTQDPXDefinition::VKTQDPXDefinition(const VKTHPRXCreatorInfo &creator, const QString &version,
                                     const QStringList &components)
    : m_creator(creator)
    , m_version(version)
{
    // The constructor reads components 0 and 1 without checking them, so it relies on the test in
    // make(). Parts after the second do not enter the namespace or the schema location.
    m_nameSpace = urn() + components.at(0) + u'.' + components.at(1);
    m_schemaLocation = u"http://schema.qdasoftware.org/versions/Project/v%1.%2/Project.xsd"_s.arg(
        components.at(0), components.at(1));
    // Version 1.0 gives "QDPX_1.0_Schema". Here the full version text is used, not just two
    // components, and the extension is left to schemaFileType().
    m_schemaFileName = QString(containerFileExtension().toUpper() + u'_' + version + u"_Schema"_s)
                           .replace(u':', u'.');
    // A repeated key replaces the earlier entry. This does no harm as long as equal accessors have
    // equal names, as "GUIDAttribute" has in its three families; a row that broke this would
    // silently change the name for the other families too.
    for (const VKTQDPXNameRow &row : qdpxNameRows)
        m_names.insert(QString::fromUtf16(row.accessor), QString::fromUtf16(row.name));
}

// Creates a definition for one version, or returns nothing and reports an unsupported version. The
// version is split before it is checked so that the same list can be tested and then handed to the
// constructor. On success the error is not touched.
std::optional<VKTQDPXDefinition> VKTQDPXDefinition::make(const VKTHPRXCreatorInfo &creator,
                                                         const QString &version,
                                                         Platform::Error *error)
{
    const QStringList components = version.split(u'.');
    // The second test protects the constructor's access to component 1 in case a version without a
    // dot is ever added to the supported list.
    if (!supportedVersions().contains(version) || components.size() < 2) {
        Platform::setError(
            error,
            VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(VKTQDPXErrorCodeUnsupportedVersion));
        return std::nullopt;
    }
    return VKTQDPXDefinition(creator, version, components);
}

// Needs only the version of the file to be read. The creator info describes the running
// application with a fixed platform string and says nothing about the program that wrote the file;
// an unsupported version fails through make().
std::optional<VKTQDPXDefinition> VKTQDPXDefinition::makeForImport(const QString &version,
                                                                  Platform::Error *error)
{
    return make(
        VKTHPRXCreatorInfo::creatorWithPlatformString(
            VKTHPRXCreatorPlatformStringMac, Platform::Bundle::mainBundle().shortVersionString()),
        version, error);
}

// --- Constants ------------------------------------------------------------------------------

QString VKTQDPXDefinition::schemaFileType() const
{
    return u"xsd"_s;
}

QString VKTQDPXDefinition::schemaFileFolder()
{
    return u"Schemas"_s;
}

QString VKTQDPXDefinition::xmlNameSpaceKey() const
{
    return u"xmlns"_s;
}

// The attributes for the root element. The value of xsi:schemaLocation is a pair by the XML Schema
// standard, a namespace and then a location with a space between them, so the space before
// "schema.xsd" must stay.
VKTQDPXAttributeList VKTQDPXDefinition::schemaAttributesForProject() const
{
    return { { xmlNameSpaceKey(), m_nameSpace },
             { u"xmlns:xsi"_s, u"http://www.w3.org/2001/XMLSchema-instance"_s },
             { u"xsi:schemaLocation"_s, m_nameSpace + u" schema.xsd"_s } };
}

// Entries must be lower case and without a dot, because needsTransformation() lowers the extension
// it is given before it searches here.
QStringList VKTQDPXDefinition::allowedimageExtensions() const
{
    return { u"png"_s, u"jpg"_s, u"jpeg"_s };
}

// Has to be one of the allowed extensions; otherwise an image that was already converted would be
// reported as needing conversion again.
QString VKTQDPXDefinition::convertedImageExtension() const
{
    return u"jpg"_s;
}

QString VKTQDPXDefinition::sourcePathPrefixInternal() const
{
    return qdpxInternalPrefix;
}

QString VKTQDPXDefinition::sourcePathPrefixExternal() const
{
    return qdpxExternalPrefix;
}

QString VKTQDPXDefinition::sourcesFolder() const
{
    return qdpxSourcesFolder;
}

// This list and the external one have no type in common and together cover the renderer types that
// have a source element. A new type needs an entry in one of them as well as in
// QDPXSourceTypeElementNameForRendererType(), or it gets an element name but no path.
QStringList VKTQDPXDefinition::internalSourcesRendererTypes() const
{
    return { VKTRendererTypePDF, VKTRendererTypeText, VKTRendererTypeImage };
}

QStringList VKTQDPXDefinition::externalSourcesRendererTypes() const
{
    return { VKTRendererTypeAudio, VKTRendererTypeVideo };
}

QString VKTQDPXDefinition::representationFileNamePrefix() const
{
    return u"Representation_for_"_s;
}

QString VKTQDPXDefinition::richTextPathExtension() const
{
    return u"docx"_s;
}

QString VKTQDPXDefinition::variableNameAndValueSeparator() const
{
    return u"::"_s;
}

// A Unicode date pattern, not a Qt format: XXXXX stands for an offset with a colon, or Z for UTC.
// Qt's own date functions do not know this letter, which is why the reading and writing below do
// without the pattern.
QString VKTQDPXDefinition::RFC3339DateFormat()
{
    return u"yyyy-MM-dd'T'HH:mm:ssXXXXX"_s;
}

// The single x stands for an offset without a colon, with minutes only when they are not zero:
// "-08" or "+0130". The second expression in dateFromQDXPAttributeString() reads this form.
QString VKTQDPXDefinition::RFC3339DateFormatNoZ()
{
    return u"yyyy-MM-dd'T'HH:mm:ssx"_s;
}

// --- Names ----------------------------------------------------------------------------------

std::optional<QString> VKTQDPXDefinition::name(const QString &accessor) const
{
    const auto found = m_names.constFind(accessor);
    // An unknown accessor gives no value instead of an empty string, so a mistyped key cannot end
    // up as an empty XML name.
    if (found == m_names.constEnd())
        return std::nullopt;
    return found.value();
}

// Returns the rows of one family in table order, with accessor and use. It reads the table and not
// the map, because the map no longer knows the family or the use.
QList<VKTQDPXDefinition::NameEntry> VKTQDPXDefinition::namesOfFamily(NameFamily family)
{
    QList<NameEntry> entries;
    for (const VKTQDPXNameRow &row : qdpxNameRows) {
        if (row.family == family)
            entries.append(
                { QString::fromUtf16(row.accessor), QString::fromUtf16(row.name), row.use });
    }
    return entries;
}

// Collects the XML names over all families whose use is in the given list. A name is taken as soon
// as one of its rows fits: "modifiedDateTime" appears for WrittenOnly through Project and for Both
// through Sources. An empty list of uses gives an empty result.
QStringList VKTQDPXDefinition::namesOfUses(const QList<NameUse> &uses)
{
    QStringList names;
    for (const VKTQDPXNameRow &row : qdpxNameRows) {
        const QString name = QString::fromUtf16(row.name);
        // Names are shared between families, so without the second test "guid" would be listed
        // three times for Both.
        if (uses.contains(row.use) && !names.contains(name))
            names.append(name);
    }
    // Plain string order, so names with a capital come before those in lower case: "Users" before
    // "basePath".
    names.sort();
    return names;
}

// --- Conversions ----------------------------------------------------------------------------

QString VKTQDPXDefinition::QDPXStringForBool(bool value)
{
    // Lower case, as XML Schema writes its boolean values.
    return value ? u"true"_s : u"false"_s;
}

QString VKTQDPXDefinition::QDPXStringFromDate(const QDateTime &date) const
{
    // The nil date is a valid QDateTime that stands for "no date", so it needs its own test;
    // without it, it would be written as if it were a real point in time.
    if (!date.isValid() || date == VKTAdditions::vkt_nilDate())
        return {};
    // The quoted 'Z' is plain text in the format, so toUTC() has to come first or local time would
    // be labelled as UTC. 14:30:05 at +02:00 is written as 12:30:05Z, and fractions of a second
    // are dropped. The C locale keeps the digits ASCII, which the reading expressions require.
    return QLocale::c().toString(date.toUTC(), u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

// Reads a date and time with its offset and returns it in UTC. The offset may be "Z", "+01:00",
// "+0130" or "-08". A text with no offset, with fractions of a second or with a small "z" matches
// neither expression and gives an invalid date.
QDateTime VKTQDPXDefinition::dateFromQDXPAttributeString(const QString &string) const
{
    // Whole texts of ASCII digits: "\d" would take any script's digits, "$" a final line feed.
    static const QRegularExpression withColon(QRegularExpression::anchoredPattern(
        u"([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
        u"(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))"_s));
    // There is no group for "Z" here, so sign, hours and minutes are captures 7 to 9, while in the
    // first expression they are 8 to 10.
    static const QRegularExpression withoutColon(QRegularExpression::anchoredPattern(
        u"([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
        u"([+-])([0-9]{2})([0-9]{2})?"_s));
    if (const QRegularExpressionMatch match = withColon.match(string); match.hasMatch()) {
        // Capture 7 is the "Z". When it is empty the expression must have matched a numeric
        // offset; otherwise the offset is 0.
        const std::optional<int> offset = match.captured(7).isEmpty()
            ? qdpxOffsetSeconds(match.captured(8), match.captured(9), match.captured(10))
            : 0;
        // A text of this form with an impossible date or offset goes on to the second expression,
        // which cannot match an offset with a colon or a "Z", so the result is still an invalid
        // date.
        if (QDateTime date = qdpxDateWithOffset(match, offset); date.isValid())
            return date;
    }
    // "08:00:00-08" has an offset of -28800, and subtracting it gives 16:00:00 UTC. A refused
    // offset such as "+2500" ends as an invalid date.
    if (const QRegularExpressionMatch match = withoutColon.match(string); match.hasMatch())
        return qdpxDateWithOffset(
            match, qdpxOffsetSeconds(match.captured(7), match.captured(8), match.captured(9)));
    return {};
}

// Maps 0, 1 and 2 to the format's direction names. VKTRelationTypeForQDPXDirection() is the
// inverse, so both must change together or a link would come back with another type.
std::optional<QString>
VKTQDPXDefinition::QDPXStringForVKTRelationFormalType(qint64 formalType,
                                                      Platform::Error *error) const
{
    switch (formalType) {
    case 0:
        return directionBiderectionalEnumeration();
    case 1:
        return directionOneWayEnumeration();
    case 2:
        return directionAssociativeEnumeration();
    default:
        // The value is printed as unsigned, so -1 appears in the message as 18446744073709551615.
        Platform::setError(
            error,
            qdpxConversionError(
                u"Invalid relation type"_s,
                u"There is no relation type that corresponds to: %1"_s.arg(quint64(formalType))));
        return std::nullopt;
    }
}

// Inverse of the function above. The text must match exactly, including case; an empty or unknown
// direction is an error and not replaced by a default type.
std::optional<qint64>
VKTQDPXDefinition::VKTRelationTypeForQDPXDirection(const QString &direction,
                                                   Platform::Error *error) const
{
    if (direction == directionOneWayEnumeration())
        return 1;
    if (direction == directionBiderectionalEnumeration())
        return 0;
    if (direction == directionAssociativeEnumeration())
        return 2;
    Platform::setError(error,
                       qdpxConversionError(u"Invalid link direction."_s,
                                           u"%1 is no valid QDPX link direction"_s.arg(direction)));
    return std::nullopt;
}

// No value comes back in two cases: when no line style was given, which is not an error and leaves
// the error untouched, and when the number is unknown, which sets it. A caller that must tell them
// apart has to look at the error or at its own input.
std::optional<QString>
VKTQDPXDefinition::QDPXLineStyleForVKTLineStyle(std::optional<qint64> lineStyle,
                                                Platform::Error *error) const
{
    if (!lineStyle)
        return std::nullopt;
    if (*lineStyle == 0)
        return lineStyleSolidEnumeration();
    if (*lineStyle == 1)
        return lineStyleDashedEnumeration();
    Platform::setError(error,
                       qdpxConversionError(u"Invalid relation line style"_s,
                                           u"There is no line style that corresponds to: %1"_s.arg(
                                               quint64(*lineStyle))));
    return std::nullopt;
}

// First step from a document to its XML elements: the source element returned here can be passed
// to QDPXSelectionElementNameForQDPXSourceType() to get the matching selection element.
std::optional<QString>
VKTQDPXDefinition::QDPXSourceTypeElementNameForRendererType(const QString &rendererType,
                                                            Platform::Error *error) const
{
    if (rendererType == VKTRendererTypeImage)
        return pictureSourceElement();
    if (rendererType == VKTRendererTypeVideo)
        return videoSourceElement();
    if (rendererType == VKTRendererTypeAudio)
        return audioSourceElement();
    if (rendererType == VKTRendererTypeText)
        return textSourceElement();
    if (rendererType == VKTRendererTypePDF)
        return PDFSourceElement();
    Platform::setError(
        error,
        qdpxConversionError(
            u"Invalid QDPX document type"_s,
            u"There is no QDPX document type that corresponds to: %1"_s.arg(rendererType)));
    return std::nullopt;
}

// Takes the name of a source element, not a renderer type: "PictureSource" leads to
// "PictureSelection", and a text source to "PlainTextSelection". It goes through
// sourceTypeForElementName(), so the names are compared in one place only.
std::optional<QString>
VKTQDPXDefinition::QDPXSelectionElementNameForQDPXSourceType(const QString &sourceElementName,
                                                             Platform::Error *error) const
{
    switch (sourceTypeForElementName(sourceElementName)) {
    case VKTQDPXSourceTypePicture:
        return pictureSelectionElement();
    case VKTQDPXSourceTypeVideo:
        return videoSelectionElement();
    case VKTQDPXSourceTypeAudio:
        return audioSelectionElement();
    case VKTQDPXSourceTypeText:
        return plainTextSelectionElement();
    case VKTQDPXSourceTypePDF:
        return PDFSelectionElement();
    // Unknown leaves the switch to reach the shared error below. As there is no default branch, a
    // compiler that checks switches can point out a source type that has no case yet.
    case VKTQDPXSourceTypeUnknown:
        break;
    }
    Platform::setError(
        error,
        qdpxConversionError(
            u"Invalid QDPX selection type"_s,
            u"There is no QDPX selection type that corresponds to: %1"_s.arg(sourceElementName)));
    return std::nullopt;
}

// Exact comparison, so "pictureSource" is unknown. An unknown name is an ordinary result here
// without an error, and the caller decides what it means.
VKTQDPXSourceType VKTQDPXDefinition::sourceTypeForElementName(const QString &elementName) const
{
    if (elementName == textSourceElement())
        return VKTQDPXSourceTypeText;
    if (elementName == pictureSourceElement())
        return VKTQDPXSourceTypePicture;
    if (elementName == PDFSourceElement())
        return VKTQDPXSourceTypePDF;
    if (elementName == audioSourceElement())
        return VKTQDPXSourceTypeAudio;
    if (elementName == videoSourceElement())
        return VKTQDPXSourceTypeVideo;
    return VKTQDPXSourceTypeUnknown;
}

// Begin and end come from the same helper, so the two texts fit together only when both functions
// get the same range. A start of 1.5 s is written as "1500".
QString
VKTQDPXDefinition::QDPXStartTimeAttributeForCMTime(const Platform::MediaTimeRange &range) const
{
    return QString::number(qdpxBeginAndEnd(range, qint32(timescale())).first);
}

// With a start of 1.5 s and a duration of 2 s this writes "3500". It is the end point, not the
// duration.
QString
VKTQDPXDefinition::QDPXEndTimeAttributeForCMTime(const Platform::MediaTimeRange &range) const
{
    return QString::number(qdpxBeginAndEnd(range, qint32(timescale())).second);
}

// Builds a range from the file's begin and end, which are in thousandths, in the timescale the
// caller prefers. The format stores an end and the range a duration, hence the subtraction.
Platform::MediaTimeRange
VKTQDPXDefinition::CMTimeRangeForQDPXStartTimeAttribute(qint64 begin, qint64 endTimeAttribute,
                                                        qint32 preferredTimeScale) const
{
    qint64 duration = 0;
    // Values from a file: a difference beyond 64 bits gives the invalid range.
    if (qSubOverflow(endTimeAttribute, begin, &duration))
        return {};
    // With begin 1500, end 3500 and a preferred timescale of 600, the duration is 2000 and the
    // range becomes 900 and 1200. A coarser timescale loses detail: begin 1 would be 0.6 units and
    // is cut to 0, so writing it again gives 0.
    const auto rounding = Platform::MediaTime::Rounding::TowardZero;
    return Platform::MediaTimeRange(Platform::MediaTime::make(begin, qint32(timescale()))
                                        .convertedToTimescale(preferredTimeScale, rounding),
                                    Platform::MediaTime::make(duration, qint32(timescale()))
                                        .convertedToTimescale(preferredTimeScale, rounding));
}

// --- Sources and paths ----------------------------------------------------------------------

bool VKTQDPXDefinition::isInternalSource(const QString &rendererType) const
{
    // Not the opposite of isExternalSource(): a type that is in neither list gives false for both.
    return internalSourcesRendererTypes().contains(rendererType);
}

bool VKTQDPXDefinition::isExternalSource(const QString &rendererType) const
{
    return externalSourcesRendererTypes().contains(rendererType);
}

bool VKTQDPXDefinition::documentMustBeStoredExternal(const VKTDocument &document) const
{
    return isExternalSource(document.rendererType());
}

QString VKTQDPXDefinition::XMLPathAttributeForDocumentName(const QString &fileName,
                                                           const QString &rendererType) const
{
    if (VKTAdditions::vkt_isEmpty(fileName) || VKTAdditions::vkt_isEmpty(rendererType))
        return {};
    if (isExternalSource(rendererType))
        return qdpxExternalPrefix + fileName;
    if (isInternalSource(rendererType))
        return qdpxInternalPrefix + fileName;
    return {};
}

// Gives the place to store a source file: below basePath for audio and video, otherwise below
// "sources" as a relative path, for example "sources/a.pdf". An empty result means that the name
// was refused, so callers have to test for it.
QString VKTQDPXDefinition::exportPathForFileName(const QString &fileName, const QString &basePath,
                                                 const QString &rendererType) const
{
    TAVREL_ASSERT(!fileName.isEmpty(), Platform::invalidParameterMessage("fileName"));
    TAVREL_ASSERT(!rendererType.isEmpty(), Platform::invalidParameterMessage("rendererType"));
    const bool external = isExternalSource(rendererType);
    TAVREL_ASSERT(external || isInternalSource(rendererType),
                  u"Source must be either external or internal"_s);
    // Only external sources use basePath, so it may be empty for internal ones.
    TAVREL_ASSERT(!external || !basePath.isEmpty(), Platform::invalidParameterMessage("basePath"));
    // The name must be a single component. The helper alone would accept "sub/a.pdf", as that
    // stays inside the folder; backslashes, NUL and drive letters are left to the helper.
    if (fileName.contains(u'/') || fileName == u"."_s || fileName == u".."_s)
        return {};
    return qdpxPathInsideFolder(external ? basePath : qdpxSourcesFolder, fileName);
}

bool VKTQDPXDefinition::checkpath(const QString &path, const QString &prefix)
{
    return path.startsWith(prefix) || path.startsWith(prefix.chopped(1))
        || path.startsWith(prefix.chopped(2));
}

// True does not promise a usable path: "internal:a.pdf" passes here, but
// replaceInternalPrefixWithZipFolder() needs at least one slash and returns an empty string for
// it.
bool VKTQDPXDefinition::isInternal(const QString &path) const
{
    return checkpath(path, qdpxInternalPrefix);
}

bool VKTQDPXDefinition::isExternal(const QString &path) const
{
    return checkpath(path, qdpxExternalPrefix);
}

QString VKTQDPXDefinition::replaceInternalPrefixWithZipFolder(const QString &path) const
{
    QString rest;
    if (path.startsWith(qdpxInternalPrefix)) {
        rest = path.mid(qdpxInternalPrefix.size());
    } else {
        // Reported for any path without the full prefix, also one that has no known prefix at all;
        // the function then goes on with the shorter form.
        Platform::softAssertionFailed(__FILE__, __LINE__,
                                      qdpxShorterPrefixMessage.arg(qdpxInternalPrefix));
        const QString shorter = qdpxInternalPrefix.chopped(1);
        if (!path.startsWith(shorter))
            return {};
        // The cut has to use the length of the form that matched; cutting the full prefix length
        // from "internal:/a.pdf" would lose the "a".
        rest = path.mid(shorter.size());
    }
    return qdpxPathInsideFolder(u"sources"_s, rest);
}

QString VKTQDPXDefinition::replaceExternalPrefixOfPath(const QString &path,
                                                       const QString &basePath) const
{
    const QString forms[]
        = { qdpxExternalPrefix, qdpxExternalPrefix.chopped(1), qdpxExternalPrefix.chopped(2) };
    if (!path.startsWith(forms[0]))
        Platform::softAssertionFailed(__FILE__, __LINE__,
                                      qdpxShorterPrefixMessage.arg(qdpxExternalPrefix));
    for (const QString &form : forms) {
        if (path.startsWith(form))
            return qdpxPathInsideFolder(basePath, path.mid(form.size()));
    }
    return {};
}

// Expects the extension without a dot: "PNG" needs no conversion, while ".png" or an empty
// extension counts as one that does.
bool VKTQDPXDefinition::needsTransformation(const QString &extension) const
{
    return !allowedimageExtensions().contains(extension.toLower());
}

// The result is the same for every extension. It names the image type, "jpeg", and is not the file
// extension, which convertedImageExtension() gives as "jpg".
QString VKTQDPXDefinition::imageExportFileTypeForExtension(const QString &extension) const
{
    Q_UNUSED(extension);
    return u"jpeg"_s;
}

// Depends on the document's name alone and adds no file extension. The name goes through the XML
// helper first, so the result can differ from the name shown to the user.
QString VKTQDPXDefinition::plainTextRepresentationNameForDocument(const VKTDocument &document) const
{
    return representationFileNamePrefix()
        + VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(document.name());
}

// --- Texts ----------------------------------------------------------------------------------

QString VKTQDPXDefinition::QDPXOriginString()
{
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    // All four values go into one arg() call, which fills the places in a single pass, so a "%2"
    // inside the bundle name would stay as it is. The order is name, short version, bundle version
    // and, after the comma, the operating system.
    return u"%1 %2 %3 , %4"_s.arg(bundle.bundleName(), bundle.shortVersionString(),
                                  bundle.bundleVersion(), QSysInfo::prettyProductName());
}

QString VKTQDPXDefinition::memoReferenceInDocumentComment(const QString &text)
{
    // arg() applies to the first line only and the fixed note is added afterwards, so percent
    // signs in the memo text cannot affect it. The note starts on a line of its own.
    return u"Corresponding Memo: %1"_s.arg(text)
        + u"\nThis document was created out of an imported <Note>. There is also a Memo "
          "representing the imported <Note>."_s;
}
