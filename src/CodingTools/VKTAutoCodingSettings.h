#pragma once

#include "Platform/Foundation/WeakRef.h"

#include <QString>
#include <QtGlobal>

class VKTEntityGroup;
class VKTTag;

// Which documents an auto-coding search looks at.
enum VKTAutoCodingScopeType : quint64 {
    // The first of the active documents of the project's main window.
    VKTAutoCodingScopeTypeDocument = 0,
    // Every document of the project.
    VKTAutoCodingScopeTypeAllDocuments = 1,
    // The valid members of the chosen document group.
    VKTAutoCodingScopeTypeDocumentGroup = 2,
};

// The unit each hit of an auto-coding search is widened to.
enum VKTAutoCodingExtendType : quint64 {
    VKTAutoCodingExtendTypeNone = 0,
    VKTAutoCodingExtendTypeWord = 1,
    VKTAutoCodingExtendTypeSentence = 2,
    VKTAutoCodingExtendTypeParagraph = 3,
    VKTAutoCodingExtendTypeChapter = 4,
    VKTAutoCodingExtendTypeDocument = 5,
};

/*!
    \brief The settings of one auto-coding run: what is searched, where, the unit each hit is
    widened to and the code the hits get. A value, read-only once made.

    The code and the document group are held weakly: a settings object kept in the search
    history answers none for a code or group that has gone, and for one that was deleted.
*/
class VKTAutoCodingSettings
{
public:
    // Empty string, case ignored, literal text, no code, no extension, the active document.
    VKTAutoCodingSettings();
    VKTAutoCodingSettings(const QString &searchString, bool ignoreCase, bool useGrep, VKTTag *tag,
                          quint64 extendType, quint64 scopeType, VKTEntityGroup *documentGroup);

    const QString &searchString() const { return m_searchString; }
    bool ignoreCase() const { return m_ignoreCase; }
    bool useGrep() const { return m_useGrep; }
    VKTTag *tag() const;
    quint64 extendType() const { return m_extendType; }
    quint64 scopeType() const { return m_scopeType; }
    VKTEntityGroup *documentGroup() const;

    // The search worker's unit of an extension: 0→0, 1→1, 2→3, 3→4, 4→5, 5→6 (the worker's
    // lines, 2, are never used); 0 for a value outside the table.
    static quint64 searchExtendTypeForExtendType(quint64 extendType);
    // The usage event's words: "No Extension", "Word", "Sentence", "Paragraph", "Chapter",
    // "Document"; and "Document", "All Documents", "Document Group". Empty outside the tables.
    static QString metricNameForExtendType(quint64 extendType);
    static QString metricNameForScopeType(quint64 scopeType);

private:
    QString m_searchString;
    bool m_ignoreCase = true;
    bool m_useGrep = false;
    Platform::WeakRef<VKTTag> m_tag;
    quint64 m_extendType = VKTAutoCodingExtendTypeNone;
    quint64 m_scopeType = VKTAutoCodingScopeTypeDocument;
    Platform::WeakRef<VKTEntityGroup> m_documentGroup;
};
