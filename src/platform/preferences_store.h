#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace velta {

// Per-user store of texts, integers and booleans. Values written as one type may come back as text after
// a restart (ini files keep everything as text), so the typed getters accept both forms. Every method may
// throw PlatformError when the store cannot be read or written.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<QVariant> value(const QString& key) = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    std::optional<QString> getString(const QString& key);
    // "true"/"false" (any case), "1"/"0", or a stored boolean; anything else counts as missing.
    std::optional<bool> getBool(const QString& key);
    // A stored integer or decimal text; anything else counts as missing.
    std::optional<qint64> getInt(const QString& key);

    void setString(const QString& key, const QString& value) { setValue(key, QVariant(value)); }
    void setBool(const QString& key, bool value) { setValue(key, QVariant(value)); }
    void setInt(const QString& key, qint64 value) { setValue(key, QVariant(value)); }
};

// QSettings-backed store: the registry on Windows, an ini file elsewhere. A path selects an explicit ini
// file (tests re-open the same file to prove what survives a restart).
std::shared_ptr<PreferencesStore> createSettingsPreferencesStore();
std::shared_ptr<PreferencesStore> createIniPreferencesStore(const QString& iniPath);

} // namespace velta
