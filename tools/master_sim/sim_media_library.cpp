/*
 * Keeps a name-to-asset map, filled from a folder or from two images compiled in, and answers
 * listings and downloads from it. Loading records each asset's hash and size, which the manifest
 * then repeats without touching the disk. A folder asset keeps its path and no bytes, so read
 * opens the file at request time; a built-in asset has an empty path and carries its bytes. That
 * empty path is how manifest and read tell the two kinds apart.
 */
#include "sim_media_library.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace velta::sim {

namespace {

const char kLogoSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"120\" viewBox=\"0 0 120 120\">"
    "<rect width=\"120\" height=\"120\" rx=\"24\" fill=\"#E11D48\"/>"
    "<text x=\"60\" y=\"78\" font-size=\"56\" text-anchor=\"middle\" fill=\"#fff\">V</text></svg>\n";

// A 1x1 PNG in the brand red.
const unsigned char kBannerPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                    0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                    0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x78, 0x28, 0xEB, 0x01,
                                    0x00, 0x03, 0x29, 0x01, 0x47, 0xFE, 0xBE, 0xC3, 0x70, 0x00, 0x00, 0x00,
                                    0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

QString digest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

bool SimMediaLibrary::loadFolder(const QString& folder, QString* error) {
    QDir dir(folder);
    if (!dir.exists()) {
        if (error) {
            *error = QStringLiteral("media folder not found: ") + folder;
        }
        return false;
    }
    // Cleared only once the folder is known to exist, so a wrong path leaves the previous set in
    // place.
    _assets.clear();
    const auto entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : entries) {
        QFile file(info.absoluteFilePath());
        // A file that cannot be opened is left out of the set and the load still returns true.
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Hashing from the open file reads it piece by piece, so a large video is not held in
        // memory whole.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        _assets.insert(
            info.fileName(),
            {info.absoluteFilePath(), {}, QString::fromLatin1(hash.result().toHex()), info.size()});
    }
    return true;
}

void SimMediaLibrary::loadBuiltIn() {
    _assets.clear();
    const QByteArray logo(kLogoSvg);
    // The PNG holds zero bytes, so its length must be given; read as a C string it would end at
    // the ninth byte.
    const QByteArray banner(reinterpret_cast<const char*>(kBannerPng), sizeof(kBannerPng));
    _assets.insert(QStringLiteral("logo.svg"), {{}, logo, digest(logo), logo.size()});
    _assets.insert(QStringLiteral("promo_banner.png"), {{}, banner, digest(banner), banner.size()});
}

bj::array SimMediaLibrary::manifest() const {
    bj::array out;
    // QMap iterates in key order, so the entries come out sorted by file name.
    for (auto it = _assets.cbegin(); it != _assets.cend(); ++it) {
        // Only the URL is encoded: "a b.png" is listed under that name with the URL
        // "/api/media/a%20b.png".
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(it.key()));
        bj::object entry;
        entry["filename"] = toJson(it.key());
        entry["sha256"] = toJson(it->sha256);
        entry["size_bytes"] = it->size;
        entry["relative_url"] = toJson(QStringLiteral("/api/media/") + encoded);
        entry["original_path"] = toJson(it->path.isEmpty() ? QStringLiteral("media/") + it.key() : it->path);
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<QByteArray> SimMediaLibrary::read(const QString& name) const {
    const auto it = _assets.constFind(name);
    if (it == _assets.cend()) {
        return std::nullopt;
    }
    if (it->path.isEmpty()) {
        return it->bytes;
    }
    // A file removed since the folder was loaded ends up as none, just like an unknown name.
    QFile file(it->path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

QByteArray SimMediaLibrary::contentType(const QString& name) {
    // Only the text after the last dot counts, in any case: "menu.v2.PNG" is a PNG.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return "image/png";
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return "image/jpeg";
    }
    if (suffix == QLatin1String("svg")) {
        return "image/svg+xml";
    }
    if (suffix == QLatin1String("gif") || suffix == QLatin1String("webp")) {
        return "image/" + suffix.toLatin1();
    }
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("webm")) {
        return "video/" + suffix.toLatin1();
    }
    return "application/octet-stream";
}

} // namespace velta::sim
