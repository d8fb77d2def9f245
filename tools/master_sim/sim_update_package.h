#pragma once

// The update the simulator offers: a manifest in the updater's format and a .tar.gz archive built at
// start, from a folder laid out like the installed application or, without one, a small generated
// package (a launcher script, a module placeholder and a VERSION file). A .tar.gz is what the Linux
// build installs from (CPack TGZ) and what `tar -xzf` unpacks.

#include "sim_json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velta::sim {

enum class SimDownloadMode {
    Normal,          // the archive with its Content-Length
    NoContentLength, // the archive streamed, its end marked by closing the connection
    HtmlPage,        // an HTML error page answered with status 200
};

// "normal", "no-length" or "html"; none for anything else.
std::optional<SimDownloadMode> downloadModeFromText(const QString& text);

struct SimUpdateOffer {
    QString version = QStringLiteral("2.1.6");
    int buildNumber = 89;
    QString title = QStringLiteral("Mise à jour Velta KDS disponible");
    QStringList changelog = {QStringLiteral("Affichage plus rapide des nouveaux tickets"),
                             QStringLiteral("Corrections de stabilité de la liaison temps réel")};
    bool mandatory = false;
    QString sourceFolder;                  // empty: the generated package
    std::optional<QString> sha256Override; // advertise another digest (integrity-failure tests)
};

class SimUpdatePackage {
public:
    bool build(const SimUpdateOffer& offer, QString* error);

    const QByteArray& archive() const { return _archive; }
    QString fileName() const { return _fileName; }
    QString sha256() const { return _sha256; }
    // The manifest whose download points at baseUrl + "/velta/pos/downloads/" + fileName().
    bj::object manifest(const SimUpdateOffer& offer, const QString& baseUrl) const;

    // Building blocks, exposed for their own tests.
    struct Entry {
        QString path; // relative, "/"-separated; a trailing "/" marks a folder
        QByteArray data;
        bool executable = false;
    };
    static std::optional<QByteArray> tar(const QList<Entry>& entries, qint64 mtime);
    static QByteArray gzip(const QByteArray& data, qint64 mtime);
    static quint32 crc32(const QByteArray& data);
    static bool collectFolder(const QString& folder, QList<Entry>& entries, QString* error);

private:
    QByteArray _archive;
    QString _fileName;
    QString _sha256;
};

} // namespace velta::sim
