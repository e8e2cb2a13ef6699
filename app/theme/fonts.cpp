#include "theme/fonts.h"

#include "utils/log.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

#include <atomic>
#include <vector>

// The resource file is compiled into App; registering it again is harmless (Qt ignores a
// second registration of the same data), and it keeps the fonts available even when the
// library's static initialisers have not run yet.
static void initFontResources()
{
    Q_INIT_RESOURCE(tavik_fonts);
}

namespace tavik {

namespace {

struct FontFile
{
    const char *path;
    QString family;
    bool BundledFonts::*flag;
};

// Adds one file; true when the database reports the expected family for it.
//
// The font files are stored uncompressed in the library's resources: the database and the font
// engines read them in place, through a byte array over the resource's own data (no copy on
// the heap). A file stored compressed (another build of the resources) is read into memory.
bool addFont(const FontFile &file)
{
    const QString path = QString::fromLatin1(file.path);
    const QResource resource(path);
    int id = -1;
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
        id = QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size()));
    } else {
        logDebug(QStringLiteral("theme: font ") + path + QStringLiteral(" is stored compressed"));
        id = QFontDatabase::addApplicationFont(path);
    }
    if (id < 0) {
        logDebug(QStringLiteral("theme: could not load font ") + path);
        return false;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.contains(file.family)) {
        logDebug(QStringLiteral("theme: font ") + path + QStringLiteral(" is not ") + file.family);
        return false;
    }
    return true;
}

}  // namespace

QStringList BundledFonts::missing() const
{
    QStringList out;
    if (!poppins)
        out << familyPoppins();
    if (!inter)
        out << familyInter();
    if (!robotoMono)
        out << familyRobotoMono();
    if (!symbolsRounded)
        out << familySymbolsRounded();
    if (!symbolsRoundedFilled)
        out << familySymbolsRoundedFilled();
    return out;
}

namespace {

struct Registration {
    FontFile file;
    bool firstFrame;  // needed by the first screens; the rest can wait until they are shown
    bool tried = false;
    bool ok = false;
};

std::vector<Registration> &registrations()
{
    static std::vector<Registration> list{
        {{":/tavik/fonts/poppins/poppins_regular.ttf", familyPoppins(), &BundledFonts::poppins}, true},
        {{":/tavik/fonts/poppins/poppins_medium.ttf", familyPoppins(), &BundledFonts::poppins}, true},
        {{":/tavik/fonts/poppins/poppins_semibold.ttf", familyPoppins(), &BundledFonts::poppins}, true},
        {{":/tavik/fonts/poppins/poppins_bold.ttf", familyPoppins(), &BundledFonts::poppins}, true},
        {{":/tavik/fonts/poppins/poppins_extrabold.ttf", familyPoppins(), &BundledFonts::poppins}, true},
        {{":/tavik/fonts/inter/inter_regular.ttf", familyInter(), &BundledFonts::inter}, true},
        {{":/tavik/fonts/inter/inter_medium.ttf", familyInter(), &BundledFonts::inter}, true},
        {{":/tavik/fonts/inter/inter_semibold.ttf", familyInter(), &BundledFonts::inter}, true},
        {{":/tavik/fonts/inter/inter_bold.ttf", familyInter(), &BundledFonts::inter}, true},
        // Only the Files editor writes in the monospace family.
        {{":/tavik/fonts/roboto_mono/roboto_mono_regular.ttf", familyRobotoMono(), &BundledFonts::robotoMono}, false},
        {{":/tavik/fonts/roboto_mono/roboto_mono_bold.ttf", familyRobotoMono(), &BundledFonts::robotoMono}, false},
        {{":/tavik/fonts/material_symbols/material_symbols_rounded.ttf", familySymbolsRounded(),
          &BundledFonts::symbolsRounded},
         true},
        {{":/tavik/fonts/material_symbols/material_symbols_rounded_filled.ttf", familySymbolsRoundedFilled(),
          &BundledFonts::symbolsRoundedFilled},
         true},
    };
    return list;
}

// Registers the files not tried yet (only those of the first screens with `firstFrameOnly`);
// answers which families have every file of theirs registered.
BundledFonts registerFonts(bool firstFrameOnly)
{
    // Once every file was tried the answer never changes: themed text asks at every font it
    // makes, so that answer is kept rather than looking the resources up again.
    static BundledFonts todas;
    static std::atomic<bool> hecho{false};
    if (hecho.load(std::memory_order_acquire))
        return todas;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    if (!QFile::exists(QStringLiteral(":/tavik/fonts/inter/inter_regular.ttf")))
        initFontResources();
    BundledFonts result;
    result.poppins = result.inter = result.robotoMono = true;
    result.symbolsRounded = result.symbolsRoundedFilled = true;
    for (Registration &r : registrations()) {
        if (!r.tried && (r.firstFrame || !firstFrameOnly)) {
            r.tried = true;
            r.ok = addFont(r.file);
        }
        // A family counts as loaded when every one of its files did.
        if (!r.ok)
            result.*(r.file.flag) = false;
    }
    if (!firstFrameOnly) {
        todas = result;
        hecho.store(true, std::memory_order_release);
    }
    return result;
}

}  // namespace

BundledFonts loadBundledFonts()
{
    return registerFonts(false);
}

BundledFonts loadFirstFrameFonts()
{
    return registerFonts(true);
}

}  // namespace tavik
