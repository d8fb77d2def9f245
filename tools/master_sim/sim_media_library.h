#pragma once

// The media files the simulator serves and lists in the snapshot's "media_manifest": the files of a
// folder given at start, or a small built-in set (a logo and a banner image) when none is given.

#include "sim_json.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace velta::sim {

class SimMediaLibrary {
public:
    // Lists the plain files of the folder (not its sub-folders, no links). False with a message when
    // the folder cannot be read.
    bool loadFolder(const QString& folder, QString* error);
    void loadBuiltIn();

    bj::array manifest() const;
    // The bytes of an advertised file; none for any other name (names never reach the file system).
    std::optional<QByteArray> read(const QString& name) const;
    QStringList names() const { return _assets.keys(); }
    QString sha256(const QString& name) const { return _assets.value(name).sha256; }
    static QByteArray contentType(const QString& name);

private:
    struct Asset {
        QString path; // empty for a built-in asset
        QByteArray bytes;
        QString sha256;
        qint64 size = 0;
    };
    QMap<QString, Asset> _assets;
};

} // namespace velta::sim
