// The codebook export's writing: arbitrary bytes, read as UTF-8 (or, when the first byte is odd,
// as UTF-16, lone surrogates included) and split at NUL into code names, become codes (every
// third coloured, every other commented) and groups of four of them, in a child context of a
// project that is dropped after the run. The export must either fail with "no codes" (and write
// nothing) for a project without codes, or write a file that parses without the network,
// validates against the REFI-QDA codebook schema and gives back, for every code by its GUID, the
// last level of its name with the characters XML cannot hold as U+FFFD.

#include "DataImportFuzzRun.h"

#include "Exports/VKTExportCodebookAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Shell/VKTConstants.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <QHash>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList codebookFuzzNames(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    QString text;
    if (data[0] & 1)
        text = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    else
        text = QString::fromUtf8(bytes);
    QStringList names = text.split(QChar(u'\0'));
    if (names.size() > 64)
        names = names.mid(0, 64);
    return names;
}

// \a text as the writer writes it: every character XML 1.0 cannot hold as U+FFFD.
QString codebookFuzzCleaned(const QString &text)
{
    QString cleaned;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            cleaned.append(QChar(0xFFFD));
        else if (c > 0xFFFF)
            cleaned.append(QString::fromUcs4(&c, 1));
        else
            cleaned.append(QChar(char16_t(c)));
    }
    return cleaned;
}

xmlSchemaPtr codebookFuzzSchema()
{
    static xmlSchemaPtr schema = [] {
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(TAVREL_CODEBOOK_SCHEMA_PATH);
        xmlSchemaPtr parsed = parser ? xmlSchemaParse(parser) : nullptr;
        xmlSchemaFreeParserCtxt(parser);
        if (!parsed)
            std::abort();
        return parsed;
    }();
    return schema;
}

QString codebookFuzzAttribute(xmlNodePtr node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const QString text
        = value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
    xmlFree(value);
    return text;
}

// Every codable "Code" of \a node's subtree: its GUID and name.
void codebookFuzzCodes(xmlNodePtr node, QHash<QString, QString> *codes)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(child->name, reinterpret_cast<const xmlChar *>("Code"))
            && codebookFuzzAttribute(child, "isCodable") == QStringLiteral("true")) {
            const QString guid = codebookFuzzAttribute(child, "guid");
            if (codes->contains(guid))
                std::abort();
            codes->insert(guid, codebookFuzzAttribute(child, "name"));
        }
        codebookFuzzCodes(child, codes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("CodebookWriterFuzzer");
    static DataImportFuzzRun stores;
    const QStringList names = codebookFuzzNames(data, size);

    VKTProject *project = nullptr;
    const auto projectChild = stores.childProjectContext(&project);
    QHash<QString, QString> expected;
    QList<VKTTag *> tags;
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *tag = VKTTag::insertInManagedObjectContext(projectChild.get());
        tag->setProject(project);
        tag->setName(names.at(i));
        if (i % 3 == 0) {
            Platform::ManagedObject *color = projectChild->insertNewObject(QStringLiteral("Color"));
            color->setValue(QStringLiteral("foregroundRed"), int(names.at(i).size() * 37 % 256));
            color->setValue(QStringLiteral("foregroundGreen"), 0);
            color->setValue(QStringLiteral("foregroundBlue"), 255);
            tag->setToOne(QStringLiteral("color"), color);
        }
        if (i % 2 == 1) {
            Platform::ManagedObject *comment
                = projectChild->insertNewObject(QStringLiteral("Comment"));
            comment->setValue(QStringLiteral("plainText"), names.at(i - 1));
            comment->setToOne(QStringLiteral("tag"), tag);
        }
        expected.insert(
            tag->UUID().toString(QUuid::WithoutBraces).toUpper(),
            codebookFuzzCleaned(names.at(i).split(VKTCodebookHierarchyDelimiter).last()));
        tags.append(tag);
    }
    for (qsizetype g = 0; g * 4 < tags.size(); ++g) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(projectChild.get());
        group->setProject(project);
        group->setName(names.at(g * 4));
        group->setItemEntityTypeValue(8);
        group->setIncludedTags(tags.mid(g * 4, 4));
    }
    projectChild->processPendingChanges();

    const QString target = stores.folder.filePath(QStringLiteral("Codebook.qdc"));
    QFile::remove(target);
    VKTActionContext context;
    const VKTActionResultPtr result = DataImportFuzzRun::perform(
        std::make_shared<VKTExportCodebookAction>(project, QUrl::fromLocalFile(target)),
        projectChild, stores.library, context);
    if (!result)
        std::abort();
    if (names.isEmpty()) {
        if (!result->isFailure() || result->error().domain() != VKTErrorDomain
            || result->error().code() != 275 || QFile::exists(target))
            std::abort();
        return 0;
    }
    if (!result->hasCompleted())
        std::abort();
    xmlDocPtr document
        = xmlReadFile(QFile::encodeName(target).constData(), nullptr, XML_PARSE_NONET);
    if (!document)
        std::abort();
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(codebookFuzzSchema());
    const int invalid = xmlSchemaValidateDoc(validation, document);
    xmlSchemaFreeValidCtxt(validation);
    if (invalid != 0)
        std::abort();
    QHash<QString, QString> written;
    codebookFuzzCodes(xmlDocGetRootElement(document), &written);
    xmlFreeDoc(document);
    if (written != expected)
        std::abort();
    QFile::remove(target);
    return 0;
}
