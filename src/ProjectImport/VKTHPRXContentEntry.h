#pragma once

#include "Library/VKTCreateContentHandleFromDataAction.h"

#include <QList>
#include <QString>

// One attachment of a content element of the file (a PDF's lookup table: type "pdfLookup").
struct VKTAttachmentEntry
{
    QString identifier;
    QString loc;
    QString type;
    QString md5;
};

/*!
    \brief One content element of a version 2 file: where its files are in the container, what
    it is, and what the medium that names it adds (extension, linked).
*/
struct VKTContentEntry
{
    QString identifier;
    QString loc;
    QString path; // "contents/<loc>/content"
    QString size; // as the file writes it
    QString md5;
    // The sub contents' names and extensions; their bytes are read when the content is stored
    // (from subContentEntries, in the same order), so that a file's sub contents are never all
    // in memory at once.
    QList<VKTSubContentInfo> subContents;
    QStringList subContentEntries;
    QList<VKTAttachmentEntry> attachments;
    QString extension;
    QString type;
    bool linked = false;

    // " id "…", ext "…", type "…", loc "…", path "…"" and the counts of sub contents and
    // attachments, for messages.
    QString description() const;
};

// A medium derived from another: the source medium's ID and the transformation's entry name.
struct VKTMediaImportLink
{
    QString sourceMedium;
    QString targetMedium;
    QString transformation;
};
