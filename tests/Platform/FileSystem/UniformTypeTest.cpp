// Type identifiers. The conformance table pairs the types the program tests against (PDF, image,
// movie, audio, text, the office formats, its own types) with both true and false expectations,
// including transitive steps and near misses (an audio file is not a movie; a zip-based office
// file is an archive but not text). Extension lookups check case folding, the first-declared rule
// for a shared extension and unknown extensions. Files are typed by extension first and by
// content only when the extension says nothing.

#include "FileSystemTestSupport.h"

#include "Platform/FileSystem/UniformType.h"

using namespace Platform;
using namespace FileSystemTest;

namespace {

// One directed question: whether type conforms to other. The reverse direction is a separate row
// with its own expectation.
struct ConformanceCase
{
    const char *type;
    const char *other;
    bool conforms;
};

// Shows a failing row as "public.jpeg -> public.image" instead of a byte dump.
void PrintTo(const ConformanceCase &c, std::ostream *os)
{
    *os << c.type << " -> " << c.other;
}

class Conformance : public ::testing::TestWithParam<ConformanceCase>
{
};

TEST_P(Conformance, FollowsTheDeclaredHierarchy)
{
    // Both sides are plain identifier strings, so a row can also name a type that is not declared
    // anywhere.
    const UniformType type = UniformType::fromIdentifier(QString::fromUtf8(GetParam().type));
    EXPECT_EQ(type.conformsTo(QString::fromUtf8(GetParam().other)), GetParam().conforms);
}

// Builds a test name from both identifiers, since GoogleTest accepts only letters, digits and
// underscores and needs each name to be unique. "public.jpeg" with "public.image" becomes
// "public_jpeg_public_image". Using both halves keeps rows apart that share a type.
std::string conformanceName(const ::testing::TestParamInfo<ConformanceCase> &info)
{
    std::string name = std::string(info.param.type) + "_" + info.param.other;
    // The cast matters because std::isalnum() is undefined for negative values, which a plain char
    // can hold.
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Conformance is reflexive and runs one way: public.jpeg conforms to public.image, but not the
// reverse. Chains count in full, so com.tavrel.qhtml2 reaches public.text as well as public.html.
// A package is a directory and therefore not public.data. An undeclared identifier conforms to
// itself but not to public.data, while a dynamic type such as dyn.ext.xyz does count as data. A
// new row needs a pair not yet listed, or its generated test name would clash.
INSTANTIATE_TEST_SUITE_P(
    Table, Conformance,
    ::testing::Values(
        ConformanceCase { "public.jpeg", "public.jpeg", true },
        ConformanceCase { "public.jpeg", "public.image", true },
        ConformanceCase { "public.jpeg", "public.data", true },
        ConformanceCase { "public.jpeg", "public.item", true },
        ConformanceCase { "public.heic", "public.image", true },
        ConformanceCase { "public.heic", "public.heif", true },
        ConformanceCase { "public.image", "public.jpeg", false },
        ConformanceCase { "com.adobe.pdf", "public.data", true },
        ConformanceCase { "com.adobe.pdf", "public.image", false },
        ConformanceCase { "com.adobe.pdf", "public.text", false },
        ConformanceCase { "public.plain-text", "public.text", true },
        ConformanceCase { "public.html", "public.text", true },
        ConformanceCase { "public.rtf", "public.text", true },
        ConformanceCase { "public.comma-separated-values-text", "public.text", true },
        ConformanceCase { "public.json", "public.text", true },
        ConformanceCase { "public.text", "public.plain-text", false },
        ConformanceCase { "com.tavrel.qhtml2", "public.html", true },
        ConformanceCase { "com.tavrel.qhtml2", "public.text", true },
        ConformanceCase { "public.html", "com.tavrel.qhtml2", false },
        ConformanceCase { "com.apple.quicktime-movie", "public.movie", true },
        ConformanceCase { "com.apple.quicktime-movie", "public.audiovisual-content", true },
        ConformanceCase { "public.mpeg-4", "public.movie", true },
        ConformanceCase { "public.mp3", "public.audio", true },
        ConformanceCase { "public.mp3", "public.movie", false },
        ConformanceCase { "public.mpeg-4-audio", "public.audio", true },
        ConformanceCase { "com.microsoft.waveform-audio", "public.audio", true },
        ConformanceCase { "public.movie", "public.audio", false },
        ConformanceCase { "org.openxmlformats.wordprocessingml.document", "public.zip-archive",
                          true },
        ConformanceCase { "org.openxmlformats.wordprocessingml.document", "public.data", true },
        ConformanceCase { "org.openxmlformats.wordprocessingml.document", "public.text", false },
        ConformanceCase { "org.openxmlformats.spreadsheetml.sheet", "public.archive", true },
        ConformanceCase { "com.microsoft.word.doc", "public.data", true },
        ConformanceCase { "com.microsoft.word.doc", "public.text", false },
        ConformanceCase { "org.oasis-open.opendocument.text", "public.zip-archive", true },
        ConformanceCase { "public.xml", "public.text", true },
        ConformanceCase { "com.tavrel.qdc", "public.xml", true },
        ConformanceCase { "com.tavrel.qdpx", "public.zip-archive", true },
        ConformanceCase { "com.tavrel.library", "com.apple.package", true },
        ConformanceCase { "com.tavrel.library", "public.directory", true },
        ConformanceCase { "com.tavrel.library", "public.data", false },
        ConformanceCase { "public.folder", "public.directory", true },
        ConformanceCase { "public.folder", "com.apple.package", false },
        ConformanceCase { "dyn.ext.xyz", "public.data", true },
        ConformanceCase { "dyn.ext.xyz", "public.text", false },
        ConformanceCase { "org.example.unknown", "org.example.unknown", true },
        ConformanceCase { "org.example.unknown", "public.data", false }),
    conformanceName);

// The expected answers for one extension. An empty mime means that the type has no MIME type.
struct ExtensionCase
{
    const char *extension;
    const char *identifier;
    // This can differ from the extension looked up: "vrqproj" leads to com.tavrel.project, whose
    // preferred extension is "hprx".
    const char *preferredExtension;
    const char *mime;
};

void PrintTo(const ExtensionCase &c, std::ostream *os)
{
    *os << c.extension;
}

class Extensions : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P(Extensions, MapToDeclaredTypes)
{
    // The three checks below all read from this one lookup, so a wrong type usually shows up in
    // several of them at once.
    const UniformType type
        = UniformType::fromFilenameExtension(QString::fromUtf8(GetParam().extension));
    EXPECT_EQ(type.identifier(), QString::fromUtf8(GetParam().identifier));
    EXPECT_EQ(type.preferredFilenameExtension(), QString::fromUtf8(GetParam().preferredExtension));
    EXPECT_EQ(type.preferredMIMEType(), QString::fromUtf8(GetParam().mime));
}

// Several extensions may lead to one type, as "html" and "htm" do, and the type then reports a
// single preferred extension. An unknown extension is folded to lower case inside its dynamic
// identifier, so "Xyz" gives dyn.ext.xyz with "xyz" as the preferred extension. An empty extension
// gives public.data instead of a dynamic type with nothing after the prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, Extensions,
    ::testing::Values(
        ExtensionCase { "jpg", "public.jpeg", "jpeg", "image/jpeg" },
        ExtensionCase { "JPG", "public.jpeg", "jpeg", "image/jpeg" },
        ExtensionCase { "TXT", "public.plain-text", "txt", "text/plain" },
        ExtensionCase { "html", "public.html", "html", "text/html" },
        ExtensionCase { "htm", "public.html", "html", "text/html" },
        ExtensionCase { "xhtml", "public.xhtml", "xhtml", "application/xhtml+xml" },
        ExtensionCase { "pdf", "com.adobe.pdf", "pdf", "application/pdf" },
        ExtensionCase { "mov", "com.apple.quicktime-movie", "mov", "video/quicktime" },
        ExtensionCase { "m4a", "public.mpeg-4-audio", "m4a", "audio/mp4" },
        ExtensionCase { "wav", "com.microsoft.waveform-audio", "wav", "audio/vnd.wave" },
        ExtensionCase { "docx", "org.openxmlformats.wordprocessingml.document", "docx",
                        "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        ExtensionCase { "hprx", "com.tavrel.project", "hprx", "" },
        ExtensionCase { "vrqproj", "com.tavrel.project", "hprx", "" },
        ExtensionCase { "qdpx", "com.tavrel.qdpx", "qdpx", "" },
        ExtensionCase { "tavrellibrary", "com.tavrel.library", "tavrellibrary", "" },
        ExtensionCase { "Xyz", "dyn.ext.xyz", "xyz", "" },
        ExtensionCase { "", "public.data", "", "application/octet-stream" }),
    [](const ::testing::TestParamInfo<ExtensionCase> &info) {
        // GoogleTest rejects an empty test name, so the row without an extension is called
        // "Empty". The others are used unchanged, which works only while the table's extensions
        // consist of letters and digits.
        const std::string name = info.param.extension;
        return name.empty() ? std::string("Empty") : name;
    });

TEST(UniformType, PlainDataAndFoldersHaveNoPreferredExtension)
{
    EXPECT_TRUE(UniformType::fromIdentifier(kUTTypeData).preferredFilenameExtension().isEmpty());
    EXPECT_TRUE(UniformType::fromIdentifier(kUTTypeFolder).preferredFilenameExtension().isEmpty());
    // An identifier that is not declared answers with an empty extension rather than one derived
    // from its last part.
    EXPECT_TRUE(UniformType::fromIdentifier(QStringLiteral("org.example.unknown"))
                    .preferredFilenameExtension()
                    .isEmpty());
    // A default-constructed type is invalid and does not conform even to public.data, unlike a
    // dynamic type for an unknown extension.
    EXPECT_FALSE(UniformType().isValid());
    EXPECT_FALSE(UniformType().conformsTo(kUTTypeData));
}

TEST(UniformType, MIMETypesAndAliases)
{
    // MIME types are matched without regard to case.
    EXPECT_EQ(UniformType::fromMIMEType(QStringLiteral("IMAGE/PNG")).identifier(), kUTTypePNG);
    // An alias leads to the same type as the preferred name, which for this type is audio/vnd.wave
    // in the table above.
    EXPECT_EQ(UniformType::fromMIMEType(QStringLiteral("audio/x-wav")).identifier(),
              QStringLiteral("com.microsoft.waveform-audio"));
    // An unknown MIME type is kept whole after "dyn.mime.", the counterpart of "dyn.ext." for
    // extensions.
    EXPECT_EQ(UniformType::fromMIMEType(QStringLiteral("application/x-example")).identifier(),
              QStringLiteral("dyn.mime.application/x-example"));
}

// Only the name is examined here; none of these items exists on disk.
TEST(UniformType, PackagesAreRegisteredFolderExtensions)
{
    EXPECT_TRUE(UniformType::isPackageName(QStringLiteral("Library.tavrellibrary")));
    EXPECT_TRUE(UniformType::isPackageName(QStringLiteral("Library.TavrelLibrary")));
    EXPECT_FALSE(UniformType::isPackageName(QStringLiteral("Folder")));
    // Having an extension is not enough: "txt" belongs to a file type, not to a folder type.
    EXPECT_FALSE(UniformType::isPackageName(QStringLiteral("notes.txt")));
    // A leading dot marks a hidden name and does not start an extension, so nothing is left to
    // match.
    EXPECT_FALSE(UniformType::isPackageName(QStringLiteral(".tavrellibrary")));
}

class TypeOfFile : public ScratchFolder
{
protected:
    // Folds success and failure into one string, so a failed lookup appears in an EXPECT_EQ
    // message as "error" and its code instead of dereferencing an empty result.
    QString typeOf(const QString &name)
    {
        Error error;
        const auto type = UniformType::fromFile(path(name), &error);
        return type ? type->identifier() : u"error " + QString::number(error.code());
    }
};

TEST_F(TypeOfFile, ExtensionFirstThenContent)
{
    // The length is given because the data contains zero bytes; without it the array would end
    // after the 8-byte signature. The 29 bytes are that signature, the 4-byte chunk length, "IHDR"
    // and 13 bytes of header, with no image data after them.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 29);
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    // A content of "<dir>" makes a folder, so the last three entries test names with and without
    // an extension on directories.
    makeTree(path(),
             { { "image.png", png },
               { "image.jpg", png }, // the extension wins over the content
               { "noextension", png },
               { "document.unknownext", pdf },
               { "notes", "just some words\nand more words\n" },
               { "binary.bin", QByteArray("\0\1\2\3\xff\xfe", 6) },
               { "Library.tavrellibrary", "<dir>" },
               { "Folder", "<dir>" },
               { "Folder.txt", "<dir>" } });
    EXPECT_EQ(typeOf(QStringLiteral("image.png")), kUTTypePNG);
    EXPECT_EQ(typeOf(QStringLiteral("image.jpg")), kUTTypeJPEG);
    EXPECT_EQ(typeOf(QStringLiteral("noextension")), kUTTypePNG);
    // Content that is recognised takes precedence over the dynamic type that the unknown extension
    // would give.
    EXPECT_EQ(typeOf(QStringLiteral("document.unknownext")), kUTTypePDF);
    EXPECT_EQ(typeOf(QStringLiteral("notes")), kUTTypePlainText);
    // Neither the extension nor the bytes are recognised here, so the result falls back to the
    // dynamic type for "bin".
    EXPECT_EQ(typeOf(QStringLiteral("binary.bin")), QStringLiteral("dyn.ext.bin"));
    EXPECT_EQ(typeOf(QStringLiteral("Library.tavrellibrary")),
              QStringLiteral("com.tavrel.library"));
    EXPECT_EQ(typeOf(QStringLiteral("Folder")), kUTTypeFolder);
    // A folder takes its type from its name only when the extension is registered for packages;
    // "txt" is not, so this stays a plain folder.
    EXPECT_EQ(typeOf(QStringLiteral("Folder.txt")), kUTTypeFolder);
    // A known extension does not hide a missing file: the lookup fails with code 260 instead of
    // answering plain text from the name.
    EXPECT_EQ(typeOf(QStringLiteral("missing.txt")), QStringLiteral("error 260"));
}

} // namespace
