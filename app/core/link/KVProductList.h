#pragma once
// The products the program knows: which editor owns a document extension,
// which product sent an identification on link channel 0, and which file
// types are associated with the program. One table per process.

#include "app/core/base/values/Version.h"
#include "app/core/link/KVProductProfile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

class KVBuffer;

class KVProductList {
public:
    // Builds the table of known products, admitting the vendor prefixes
    // this build was configured with (BuildVendors).
    KVProductList();
    // The same with the given vendor prefixes admitted.
    explicit KVProductList(QStringList admittedVendors);

    // The build setting KVLINK_PRODUCT_VENDORS: "KV" unless configured otherwise.
    static QStringList BuildVendors();

    // Admits the row only when its vendor prefix (exact case) is admitted;
    // other vendors' rows are ignored.
    void AddProduct(const QString& vendorPrefix, const QString& name, const QString& className,
                    int32_t deviceMajorID, int32_t deviceMinorID, const QString& fileExtension,
                    const QString& fileDescription, bool registerAssociations);

    int32_t Size() const { return static_cast<int32_t>(rows_.size()); }
    // 1-based; asserts 1 <= index <= Size().
    const KVProductProfile& ByIndex(int32_t index) const;
    // The first row whose extension (without the dot) matches, ignoring case.
    const KVProductProfile* ByExtension(const QString& extension) const;

    // The product that sent an identification payload (device type major,
    // minor, firmware major, minor, checksum). On a match deviceType and
    // firmwareVersion are set; when no row matches they are unset. A payload
    // that is short or fails its checksum answers no product and leaves
    // them as they were; it is written to the debug output. A wrong checksum
    // is also shown as a failed assertion, without abandoning the caller;
    // a payload cut short is only a failed exchange, like a lost one, and
    // shows no box. With faultShown the box appears only while *faultShown
    // is false, which it then becomes.
    const KVProductProfile* ByIdentificationBuffer(const KVBuffer& buffer, std::optional<Version>& deviceType,
                                                   std::optional<Version>& firmwareVersion,
                                                   bool* faultShown = nullptr) const;

private:
    QStringList admittedVendors_;
    std::vector<KVProductProfile> rows_;
    bool hasRows_ = false;
};

namespace KVProducts {
// The one shared table, built on the first call.
const KVProductList& ProductList();
} // namespace KVProducts

} // namespace app
