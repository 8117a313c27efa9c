#pragma once

// Documents the preview tests make: one whose medium holds given bytes, and the bytes of a
// media file written with the tracks asked for.

#include "TestSupport/MediaFixtures.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTemporaryDir;
class VKTDocument;

namespace Platform {
class ManagedObjectContext;
}

namespace PreviewsTest {

// A document named \a name of \a rendererType whose medium's content holds \a bytes (none: a
// medium without content), its changes processed in both contexts.
VKTDocument *documentWithContent(Platform::ManagedObjectContext *project,
                                 Platform::ManagedObjectContext *library,
                                 const QString &rendererType, const QByteArray &bytes,
                                 const QString &name = QStringLiteral("Source"));
// The bytes of the file \a name written in \a folder with the tracks.
QByteArray mediaFileBytes(const QTemporaryDir &folder, const QString &name,
                          const QList<TavrelTest::VideoTrackSpec> &video,
                          const QList<TavrelTest::AudioTrackSpec> &audio);

} // namespace PreviewsTest
