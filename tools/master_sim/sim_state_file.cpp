#include "sim_state_file.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace velta::sim {

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool fail(QString* error, const QString& message) {
    if (error) {
        *error = message;
    }
    return false;
}

} // namespace

SimStateFileRead readStateFile(const QString& path) {
    SimStateFileRead read;
    QFile file(path);
    if (!file.exists()) {
        return read;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        read.problem = QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString();
        return read;
    }
    // A copy made with looser rights (by hand, by a backup) is tightened before its secret is used.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((file.permissions() & others) != QFileDevice::Permissions()) {
        file.setPermissions(kOwnerOnly);
    }
    read.state = parseObject(file.readAll());
    if (!read.state) {
        read.problem = path + QStringLiteral(" is not a JSON object");
    }
    return read;
}

bool writeStateFile(const QString& path, const bj::object& state, QString* error) {
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    QFile file(temporary);
    // Created with the owner-only rights at once: the secret is never readable by others, even briefly.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        return fail(error,
                    QStringLiteral("cannot write ") + temporary + QStringLiteral(": ") + file.errorString());
    }
    const QByteArray bytes = toBytes(state);
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("cannot write ") + temporary);
    }
    // rename() replaces the old file in one step on POSIX; elsewhere the old one goes first.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0 &&
        !(QFile::remove(path) && QFile::rename(temporary, path))) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("cannot replace ") + path);
    }
    return true;
}

} // namespace velta::sim
