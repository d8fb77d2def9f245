#pragma once

#include <QString>

#include <memory>

namespace velta {

// Where the application keeps its files. Folders may not exist yet; callers create what they need.
class AppFolders {
public:
    virtual ~AppFolders() = default;

    // Application-support folder (media cache lives below it).
    virtual QString applicationSupportDir() const = 0;
    // Per-user configuration folder (the credential fallback file lives here).
    virtual QString configDir() const = 0;
    // Temporary folder (update downloads and scripts).
    virtual QString temporaryDir() const = 0;
    // The user's documents folder (exports a person opens elsewhere go there).
    virtual QString documentsDir() const = 0;
};

std::shared_ptr<AppFolders> createStandardAppFolders();

} // namespace velta
