#pragma once

#include "Actions/VKTAction.h"

#include <QString>

#include <memory>

class VKTContentHandle;
class VKTMedium;
class VKTProject;
class VKTTextImportHelper;

/*!
    \brief The repairs of stored QHTML2 texts of text documents, each a project migration step:
    the base stores a repaired text as a new content of the medium (extension "html", type
    "com.tavrel.qhtml2", the sub contents of the current handle) with its new HTML lookup table.

    Each run looks at every document of the project whose content is QHTML2, repairs it when it
    needs it, and stops at the first failure (the documents repaired before stay repaired). Task
    of one unit per document, "Migrating project…"; undo name "Migrate Project"; Success when a
    document was repaired, else Unchanged.

    \note Thread: the action context's.
*/
class VKTAbstractFixQHTML2ContentMigrationAction : public VKTProjectAction
{
public:
    VKTAbstractFixQHTML2ContentMigrationAction();
    ~VKTAbstractFixQHTML2ContentMigrationAction() override;

    VKTTextImportHelper &textImportHelper();
    // False with \a error: 262 "Could not create text LUT. (Error code: 138)" when the text
    // gives no table, or the storing actions' errors.
    bool updateMedium(VKTMedium *medium, const QString &QHTML2String, VKTProject *project,
                      VKTActionContext &context, Platform::Error *error);

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

protected:
    enum class Repair { NotNeeded, Repaired, Failed };
    // The repair of one document's medium, whose content is QHTML2 at \a url.
    virtual Repair repairMedium(VKTMedium *medium, const QString &url, VKTProject *project,
                                VKTActionContext &context, Platform::Error *error)
        = 0;

private:
    std::unique_ptr<VKTTextImportHelper> m_textImportHelper;
};

// A text without "<!DOCTYPE html>" at its very start (any letter case) gets it, and a line break.
class VKTFixMissingDoctypeMigrationAction : public VKTAbstractFixQHTML2ContentMigrationAction
{
public:
    QString className() const override;

protected:
    Repair repairMedium(VKTMedium *medium, const QString &url, VKTProject *project,
                        VKTActionContext &context, Platform::Error *error) override;
};

// The paragraphs of imported tweets that begin with a retweeter's name get new ids above the
// highest of the text, with their name spans.
class VKTFixTwitterImportsMigrationAction : public VKTAbstractFixQHTML2ContentMigrationAction
{
public:
    QString className() const override;
    // True when \a string was changed; false without an error when there was nothing to do.
    static bool processString(QString *string, Platform::Error *error);

protected:
    Repair repairMedium(VKTMedium *medium, const QString &url, VKTProject *project,
                        VKTActionContext &context, Platform::Error *error) override;
};

// A content whose file size is not its stored size is stored again (new size and hash).
class VKTFixWrongContentSizeAndHashMigrationAction
    : public VKTAbstractFixQHTML2ContentMigrationAction
{
public:
    QString className() const override;

protected:
    Repair repairMedium(VKTMedium *medium, const QString &url, VKTProject *project,
                        VKTActionContext &context, Platform::Error *error) override;
};

/*!
    \brief The small steps that prepare and tidy the stored texts of older libraries around
    their conversion to QHTML2. Each is a migration step; the project steps run a task of one
    unit per item ("Migrating project…") and set the undo name "Migrate Project".
*/
// Memos without content get the empty document ("public.html").
class VKTEmptyMemoMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Contents of the library typed "public.text" whose text holds "<html>" (any case) are typed
// "public.html". Unchanged in any case.
class VKTFixPlainTextDocumentsMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// QHTML1 text documents in composed normal form, with a new encoded-range lookup table.
class VKTConvertToComposedTextMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The plain text of each comment from its HTML. A comment whose file cannot be read, or whose
// HTML gives no characters, keeps its plain text (logged). Unchanged in any case.
class VKTFixCommentPlaintextAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The plain text of each memo from its HTML (empty when it has no characters). Unchanged, or
// the reading error of a file that cannot be read.
class VKTAddMemoPlaintextAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Media, memos and comments whose text is exactly the empty QHTML1 document get the empty
// QHTML2 document.
class VKTEmptyQHTML1ContentMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
    // The text of the handle's main content (UTF-8); Cocoa 4 "File not found" without a file.
    static QString contentForContentHandle(VKTContentHandle *handle, Platform::Error *error);
};

// The folder "QHTML2ConversionPreflight" of the application files goes, with what it holds;
// a folder that cannot be removed is logged and left (Unchanged).
class VKTRemovePreflightDirectoryMigrationAction : public VKTAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
