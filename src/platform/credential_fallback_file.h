#pragma once

#include <QString>

#include <optional>

namespace velta {

// Secrets kept in one small JSON file readable and writable only by the current user, for machines
// without a keyring. The file is created with mode 0600 from the start (never widened, then narrowed)
// and replaced atomically, so a crash leaves either the old or the new content. Content that is not a
// JSON object of texts counts as empty. I/O failures throw PlatformError.
class CredentialFallbackFile {
public:
    explicit CredentialFallbackFile(QString path);

    QString path() const { return _path; }

    std::optional<QString> read(const QString& key) const;
    void write(const QString& key, const QString& value);
    // Removes the key; the file itself goes when it holds nothing more. A missing file is not an error.
    void remove(const QString& key);

private:
    QString _path;
};

} // namespace velta
