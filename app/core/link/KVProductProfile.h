#pragma once
// One row of the product table: a product, the editor class that edits its
// documents, the device type it identifies itself with, and its file type.

#include "app/core/settings/RegistryKey.h"

#include <QString>

#include <cstdint>

namespace platform {
class IRegistry;
}

namespace app {

class KVProductProfile {
public:
    void Initialize(const QString& name, const QString& className, int32_t deviceMajorID,
                    int32_t deviceMinorID, const QString& fileExtension, const QString& fileDescription,
                    bool registerAssociations);

    const QString& Name() const { return name_; }
    const QString& Class() const { return class_; }
    int32_t deviceMajorID() const { return deviceMajorID_; }
    int32_t deviceMinorID() const { return deviceMinorID_; }
    const QString& fileExtension() const { return fileExtension_; }
    const QString& fileDescription() const { return fileDescription_; }
    bool registerAssociations() const { return registerAssociations_; }

    // Associates the file type with the program, when this row registers
    // associations: in the current user's store below "Software\Classes\",
    // and, for the desktop, as a MIME type and a desktop entry below
    // dataHome ($XDG_DATA_HOME). Documents opened from the desktop start
    // launcherPath. Writing again changes nothing.
    void RegisterFileAssociations(platform::IRegistry& registry, const QString& launcherPath,
                                  const QString& dataHome) const;
    // The same with the launcher beside the program and the user's data folder.
    void RegisterFileAssociations(platform::IRegistry& registry) const;
    // A failure to create a key stops this row's writes silently.
    void RegisterFileAssociationsCore(platform::IRegistry& registry, RegistryRoot root, const QString& prefix,
                                      const QString& launcherPath, const QString& dataHome) const;

private:
    QString name_;
    QString class_;
    int32_t deviceMajorID_ = 0;
    int32_t deviceMinorID_ = 0;
    QString fileExtension_;
    QString fileDescription_;
    bool registerAssociations_ = false;
};

} // namespace app
