/*
 * Turns whatever variant a store holds into a text, a boolean or an integer, and supplies a store
 * built on QSettings. The typed getters fetch through the virtual value(), so they work over any
 * back end and give none for a value they cannot interpret. Writes go through setValue() or
 * remove(), which change the QSettings object, flush it and then check its status; a failure
 * surfaces as PlatformError.
 */
#include "platform/preferences_store.h"

#include "platform/app_identity.h"
#include "platform/platform_error.h"

#include <QMetaType>
#include <QSettings>

namespace velta {

std::optional<QString> PreferencesStore::getString(const QString& key) {
    const std::optional<QVariant> stored = value(key);
    if (!stored.has_value() || !stored->isValid() || stored->isNull()) {
        return std::nullopt;
    }
    // An ini value with an unquoted comma (a hand-edited file) reads back as a list of its pieces.
    if (stored->typeId() == QMetaType::QStringList) {
        // toString() on a list of several pieces gives an empty text, so a hand-typed a,b is
        // joined back here first.
        return stored->toStringList().join(QLatin1Char(','));
    }
    if (!stored->canConvert<QString>()) {
        return std::nullopt;
    }
    return stored->toString();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) {
    const std::optional<QVariant> stored = value(key);
    if (!stored.has_value() || !stored->isValid()) {
        return std::nullopt;
    }
    switch (stored->typeId()) {
    case QMetaType::Bool:
        return stored->toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qint64 n = stored->toLongLong();
        // A stored 2 is neither true nor false and counts as missing.
        if (n == 0 || n == 1) {
            return n == 1;
        }
        return std::nullopt;
    }
    default:
        break;
    }
    const QString text = stored->toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) {
    const std::optional<QVariant> stored = value(key);
    if (!stored.has_value() || !stored->isValid()) {
        return std::nullopt;
    }
    switch (stored->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return stored->toLongLong();
    case QMetaType::ULongLong: {
        bool ok = false;
        const qint64 n = stored->toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    case QMetaType::Bool:
    case QMetaType::Double:
    // Without this case a stored 5.0 would reach the text path below, print as "5" and pass for an
    // integer.
    case QMetaType::Float:
        return std::nullopt;
    default:
        break;
    }
    bool ok = false;
    // Base 10 is explicit: " 42 " gives 42 and "010" gives 10, while "0x10", "4.5" and numbers
    // beyond 64 bits fail.
    const qint64 n = stored->toString().trimmed().toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return n;
}

namespace {

// Each write is flushed at once: a kitchen PC is often switched off at the wall, and a queued write that
// only lived in memory would be lost.
class SettingsPreferencesStore : public PreferencesStore {
public:
    explicit SettingsPreferencesStore(std::unique_ptr<QSettings> settings)
        : _settings(std::move(settings)) {}

    std::optional<QVariant> value(const QString& key) override {
        // Checked before the lookup, since an unreadable store would otherwise look like one where
        // the key was never set. A format error does not stop reads, though it does fail writes.
        if (_settings->status() == QSettings::AccessError) {
            throw PlatformError("preferences unreadable: " + _settings->fileName().toStdString());
        }
        if (!_settings->contains(key)) {
            return std::nullopt;
        }
        return _settings->value(key);
    }

    void setValue(const QString& key, const QVariant& value) override {
        _settings->setValue(key, value);
        syncOrThrow();
    }

    void remove(const QString& key) override {
        _settings->remove(key);
        syncOrThrow();
    }

private:
    void syncOrThrow() {
        // The status is read after sync(), because that is when access errors come to light.
        _settings->sync();
        if (_settings->status() != QSettings::NoError) {
            throw PlatformError("preferences not saved: " + _settings->fileName().toStdString());
        }
    }

    std::unique_ptr<QSettings> _settings;
};

} // namespace

std::shared_ptr<PreferencesStore> createSettingsPreferencesStore() {
#ifdef Q_OS_WIN
    const QSettings::Format format = QSettings::NativeFormat;
#else
    // NativeFormat would mean a property list on macOS.
    const QSettings::Format format = QSettings::IniFormat;
#endif
    // QSettings also searches organisation-wide and system-wide settings for a key absent here, so
    // a key may still read back after remove().
    return std::make_shared<SettingsPreferencesStore>(
        std::make_unique<QSettings>(format, QSettings::UserScope, appOrganizationName(), appFolderName()));
}

// With an explicit path, lookups stay within that one file.
std::shared_ptr<PreferencesStore> createIniPreferencesStore(const QString& iniPath) {
    return std::make_shared<SettingsPreferencesStore>(
        std::make_unique<QSettings>(iniPath, QSettings::IniFormat));
}

} // namespace velta
