/*
 * Turns a font name and a point size into a QFont and a cap height. A name is looked up in a fixed
 * table of faces, whose resource files are loaded together on first need, and the results are
 * cached per name and size for the whole process. Where fonts cannot be used, the cap height comes
 * from a stored proportion instead, so callers check fontsAvailable() before they ask for a QFont.
 */
#include "Networks/DQCoreText/DQFont.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

struct Face
{
    const char *name;
    const char *resource;
    QFont::Weight weight;
    bool italic;
    // The face's cap height per point of size (OS/2 sCapHeight 1456 of 2048 units), for a program
    // without a font database.
    double capHeightPerPoint;
};

constexpr double robotoCapHeight = 1456.0 / 2048.0;

constexpr Face faces[] = {
    { "HelveticaNeue", "Roboto-Regular.ttf", QFont::Normal, false, robotoCapHeight },
    { "HelveticaNeue-Medium", "Roboto-Medium.ttf", QFont::Medium, false, robotoCapHeight },
    { "HelveticaNeue-Italic", "Roboto-Italic.ttf", QFont::Normal, true, robotoCapHeight },
    { "Helvetica", "Roboto-Regular.ttf", QFont::Normal, false, robotoCapHeight },
};

const Face *faceNamed(const QString &name)
{
    for (const Face &face : faces) {
        if (name == QLatin1StringView(face.name))
            return &face;
    }
    return nullptr;
}

std::atomic<bool> fontsSwitchedOff { false };

// The family of each loaded resource file, empty when it could not be loaded.
const QHash<QString, QString> &loadedFamilies()
{
    static QHash<QString, QString> families;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Face &face : faces) {
            const QString resource = QString::fromLatin1(face.resource);
            // Two names share Roboto-Regular.ttf, so the four faces load three files.
            if (families.contains(resource))
                continue;
            const int id = QFontDatabase::addApplicationFont(u":/Resources/Fonts/"_s + resource);
            const QStringList names
                = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            // A failed load is stored too, as an empty family: value(0) of an empty list is an
            // empty string. qFont() then keeps the default family.
            families.insert(resource, names.value(0));
        }
    });
    return families;
}

} // namespace

bool DQFont::fontsAvailable()
{
    return !fontsSwitchedOff.load()
        && qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

void DQFont::setFontsAvailableForTesting(bool available)
{
    fontsSwitchedOff.store(!available);
}

QFont DQFont::qFont() const
{
    // Fonts are made for every text measured: they are kept for the process (never freed, so
    // that none outlives the application's font database at exit).
    static QMutex lock;
    static auto *made = new QHash<QString, QHash<double, QFont>>;
    QMutexLocker locker(&lock);
    // This reference points into the shared hash, so the lock has to stay held until the insert
    // below is done.
    QHash<double, QFont> &sizes = (*made)[m_name];
    const auto found = sizes.constFind(m_pointSize);
    if (found != sizes.constEnd())
        return *found;
    QFont font;
    if (const Face *face = faceNamed(m_name)) {
        const QString family = loadedFamilies().value(QString::fromLatin1(face->resource));
        if (!family.isEmpty()) {
            font = QFont(family);
            font.setWeight(face->weight);
            font.setItalic(face->italic);
        }
    }
    // Qt accepts only pixel sizes above zero, hence the lower limit of 1. The cache key is the
    // unrounded size: 12.4 and 12.0 get separate entries, both with 12 pixels.
    font.setPixelSize(std::max(1, int(std::lround(m_pointSize))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    sizes.insert(m_pointSize, font);
    return font;
}

double DQFont::capHeight() const
{
    if (!fontsAvailable()) {
        const Face *face = faceNamed(m_name);
        // The size is rounded as in qFont(), so both ways describe the same pixel size: 12.4
        // points give 12 * 0.7109375, about 8.53.
        return std::lround(m_pointSize) * (face ? face->capHeightPerPoint : robotoCapHeight);
    }
    static QMutex lock;
    static QHash<QString, QHash<double, double>> heights;
    {
        QMutexLocker locker(&lock);
        const auto found = heights[m_name].constFind(m_pointSize);
        if (found != heights[m_name].constEnd())
            return *found;
    }
    // Measured with the lock released, so two threads may both measure a new size; they insert the
    // same height, and the second insert changes nothing.
    const double height = QFontMetricsF(qFont()).capHeight();
    QMutexLocker locker(&lock);
    heights[m_name].insert(m_pointSize, height);
    return height;
}
