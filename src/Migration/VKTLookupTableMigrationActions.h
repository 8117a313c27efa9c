#pragma once

#include "Actions/VKTAction.h"

/*!
    \brief The project migration steps that rebuild or repair the derived lookup tables of the
    documents ("TextLookupTable", "PDFLookupTable", "SearchLookupTable"), each a project action
    over every document of the project in fetch order, every change written through
    VKTUpdateMediumMetadatumAction in the same action context.

    The common frame: no documents, Unchanged without a task; otherwise a task of one unit per
    document ("Migrating project…"), the first update that does not complete ends the run with
    its result, and at the end the undo name "Migrate Project". Documents of other kinds are
    passed over.

    \note Thread: the action context's.
*/

// The text lookup table of text documents that have none: an HTML table for QHTML2 contents, an
// encoded-range table for older HTML. A text that gives no table is logged and passed over.
class VKTCreateTextLUTMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The PDF lookup table of PDF documents that have none. A file that gives no table fails the
// run with the table's error; a cancel ends it after the document in hand.
class VKTCreatePDFLUTMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Search lookup tables in composed form: PDF documents get one from their PDF table's page
// texts, text documents lose theirs. A PDF table missing or unreadable fails the run with 136.
class VKTCreateNFCSearchLUTMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Search lookup tables in decomposed form for text documents (from their text table's text) and
// PDF documents (from their PDF table's page texts). A source table missing or unreadable
// fails the run with 136.
class VKTCreateNFDSearchLUTMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Characters whose box covers nearly the whole page (wider or higher than 300 points and at
// least 0.9 of both page sides) leave the stored PDF lookup tables; the text quotations of the
// document move back by the dropped characters before their start and end. An unreadable table
// is logged and passed over.
class VKTFixIrregularPDFCharacterRectsMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
