#pragma once
// One row of the product table: a product, the editor class that edits its
// documents, the device type it identifies itself with, and its file type.

#include <QString>

#include <cstdint>

namespace kvapp {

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

private:
    QString name_;
    QString class_;
    int32_t deviceMajorID_ = 0;
    int32_t deviceMinorID_ = 0;
    QString fileExtension_;
    QString fileDescription_;
    bool registerAssociations_ = false;
};

} // namespace kvapp
