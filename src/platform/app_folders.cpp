#include "platform/app_folders.h"

#include "platform/app_identity.h"

#include <QDir>
#include <QStandardPaths>

namespace velta {

namespace {

// The per-user folders of the platform with our own organisation/application sub-folder, so the result
// does not depend on the application name the process happens to carry.
class StandardAppFolders : public AppFolders {
public:
    QString applicationSupportDir() const override { return below(QStandardPaths::GenericDataLocation); }
    QString configDir() const override { return below(QStandardPaths::GenericConfigLocation); }
    QString temporaryDir() const override {
        return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    QString documentsDir() const override {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

private:
    static QString below(QStandardPaths::StandardLocation location) {
        const QDir base(QStandardPaths::writableLocation(location));
        return base.filePath(appOrganizationName() + QLatin1Char('/') + appFolderName());
    }
};

} // namespace

std::shared_ptr<AppFolders> createStandardAppFolders() {
    return std::make_shared<StandardAppFolders>();
}

} // namespace velta
