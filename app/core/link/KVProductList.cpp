/*
 * Builds the table of known products and answers lookups in it by position, file extension or
 * identification payload. The constructor offers each product to AddProduct, which keeps only rows
 * of admitted vendors, so the vendor list must be in place first. Lookups hand out references or
 * pointers into the table itself. Payloads are checked for length and checksum before the table is
 * searched.
 */
#include "app/core/link/KVProductList.h"

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/link/EditorClasses.h"

namespace app {

#ifndef KVLINK_PRODUCT_VENDORS
#define KVLINK_PRODUCT_VENDORS "KV"
#endif

// Splits the setting at commas, trims each part and drops blank ones: "KV, ,NQ " gives "KV" and
// "NQ".
QStringList KVProductList::BuildVendors() {
    QStringList vendors;
    for (const QString& vendor : QStringLiteral(KVLINK_PRODUCT_VENDORS).split(QLatin1Char(',')))
        if (!vendor.trimmed().isEmpty())
            vendors.append(vendor.trimmed());
    return vendors;
}

KVProductList::KVProductList() : KVProductList(BuildVendors()) {}

KVProductList::KVProductList(QStringList admittedVendors) : admittedVendors_(std::move(admittedVendors)) {
    // Row order matters to ByExtension: "kvlight" stands in two rows, and the first, device 1,1,
    // is the one it returns.
    AddProduct("KV", "KVLight", EditorClasses::kKVLightControl, 1, 1, "kvlight", "KVLight File", true);
    AddProduct("KV", "KVLight", EditorClasses::kKVLightControl, 1, 2, "kvlight", "KVLight File", false);
    AddProduct("KV", "KVRelay", EditorClasses::kKVRelayControl, 2, 1, "relay", "Relay Settings File", true);
    AddProduct("KV", "KVRelay", EditorClasses::kKVRelayControl, 3, 1, "relay", "Relay Settings File", true);
    AddProduct("KV", "CorEEPROM", EditorClasses::kEEPROMEditorControl, 255, 1, "cor_eeprom",
               "EEPROM Editor File", false);
    // Admitted only where the build (or the caller) admits its vendor prefix.
    AddProduct("NQ", "Tressel", EditorClasses::kTresselControl, 100, 1, "Tressel", "Tressel File", true);
    // Fails when the admitted vendors match none of the rows above.
    KVDebug::Assert(hasRows_);
}

void KVProductList::AddProduct(const QString& vendorPrefix, const QString& name, const QString& className,
                               int32_t deviceMajorID, int32_t deviceMinorID, const QString& fileExtension,
                               const QString& fileDescription, bool registerAssociations) {
    if (!admittedVendors_.contains(vendorPrefix)) {
        return;
    }
    // Growing the vector can move its rows, so references and pointers from earlier lookups must
    // not be used after another product is added.
    KVProductProfile& row = rows_.emplace_back();
    row.Initialize(name, className, deviceMajorID, deviceMinorID, fileExtension, fileDescription,
                   registerAssociations);
    hasRows_ = true;
}

const KVProductProfile& KVProductList::ByIndex(int32_t index) const {
    KVDebug::Assert(index >= 1 && index <= Size());
    return rows_[static_cast<size_t>(index - 1)];
}

const KVProductProfile* KVProductList::ByExtension(const QString& extension) const {
    const QString wanted = extension.toLower();
    for (const KVProductProfile& row : rows_) {
        if (row.fileExtension().toLower() == wanted) {
            return &row;
        }
    }
    return nullptr;
}

const KVProductProfile* KVProductList::ByIdentificationBuffer(const KVBuffer& buffer,
                                                              std::optional<Version>& deviceType,
                                                              std::optional<Version>& firmwareVersion,
                                                              bool* faultShown) const {
    // Writes the debug line every time, but shows the box only once per flag; without a flag it
    // shows the box every time.
    auto reportBadPayload = [faultShown](const QString& line) {
        KVDebug::DebugPrint(line);
        if (faultShown != nullptr) {
            if (*faultShown) {
                return;
            }
            *faultShown = true;
        }
        // The box tells a developer that a product spoke nonsense; the link
        // itself carries on, so the abandon that follows the box stops here.
        try {
            KVDebug::Assert(false);
        } catch (const AbandonError&) {
        }
    };

    if (buffer.Length() < 5) {
        // Assertions guard this program's own limits; a product's reply cut
        // short is not one of them.
        KVDebug::DebugPrint(QStringLiteral("Short product identification (length %1)").arg(buffer.Length()));
        return nullptr;
    }
    // Data counts from 1 here, so the five bytes checked for above are 1 to 5; further bytes are
    // ignored.
    const int b1 = buffer.Data(1);
    const int b2 = buffer.Data(2);
    const int b3 = buffer.Data(3);
    const int b4 = buffer.Data(4);
    const int b5 = buffer.Data(5);
    // The sum is taken as int and then reduced to one byte: device 2,1 with version 3.4 needs
    // checksum 10, and 255, 1, 2, 3 add up to 261 and need 5.
    if ((b1 + b2 + b3 + b4) % 256 != b5) {
        reportBadPayload(QStringLiteral("Bad product checksum %1 (device %2,%3 version %4.%5)")
                             .arg(b5)
                             .arg(b1)
                             .arg(b2)
                             .arg(b3)
                             .arg(b4));
        return nullptr;
    }

    deviceType.reset();
    firmwareVersion.reset();
    const KVProductProfile* result = nullptr;
    // The last matching row wins; the table holds no two rows with one pair.
    for (const KVProductProfile& row : rows_) {
        if (row.deviceMajorID() == b1 && row.deviceMinorID() == b2) {
            result = &row;
            // Both versions are set together with the result, which lets Identify dereference them
            // after testing only the pointer.
            deviceType.emplace().Initialize(b1, b2);
            firmwareVersion.emplace().Initialize(b3, b4);
        }
    }
    return result;
}

namespace KVProducts {

const KVProductList& ProductList() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const KVProductList list;
    return list;
}

} // namespace KVProducts

} // namespace app
