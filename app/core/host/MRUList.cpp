/*
 * Keeps one list of document paths in order of use and derives from it the view for the shown
 * editor. AddFile, RenameFile and RemoveFile edit entries_, and Refresh then rebuilds view_ and
 * emits Changed. The settings are read in the constructor and written in the destructor, so
 * changed_ must be set with every edit or the edit is lost at exit.
 */
#include "app/core/host/MRUList.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/documents/KVIO.h"
#include "app/core/host/KVInterface.h"
#include "app/core/link/KVProductList.h"
#include "app/core/settings/KVRegistry.h"

namespace app {

namespace {

const QString kValueName = QStringLiteral("MRUList");

// File names on this system are case-sensitive: only surrounding blanks are
// ignored.
bool SamePath(const QString& a, const QString& b) {
    return a.trimmed() == b.trimmed();
}

} // namespace

MRUList::MRUList(platform::IRegistry& registry, const KVProductList& products, QObject* parent)
    : QObject(parent), registry_(registry), products_(products) {
    if (auto key = KVRegistry::OpenSettingsKey(registry_))
        entries_ = key->StringArrays(kValueName);
}

MRUList::~MRUList() {
    if (!changed_)
        return;
    // A store that cannot be written loses this run's changes; there is
    // nobody left to tell.
    if (auto key = KVRegistry::CreateSettingsKey(registry_))
        key->SetStringArrays(kValueName, entries_);
}

void MRUList::Initialize(KVInterface* host) {
    KVDebug::Assert(host != nullptr);
    // Drops both connections to the former host, so that neither its editor changes nor its
    // destruction affects this list any longer.
    if (host_ != nullptr)
        disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    connect(host_, &KVInterface::InterfaceChanged, this, &MRUList::Refresh, Qt::DirectConnection);
    connect(host_, &QObject::destroyed, this, [this] { host_ = nullptr; });
    Refresh();
}

void MRUList::AddFile(const QString& path) {
    // Adding the path that is already newest changes nothing, so there is no signal and no write
    // at exit.
    if (Add(path)) {
        Refresh();
        changed_ = true;
    }
}

void MRUList::RenameFile(const QString& oldPath, const QString& newPath) {
    if (SamePath(oldPath, newPath))
        return;
    RemoveFirst(oldPath);
    Add(newPath);
    Refresh();
    changed_ = true;
}

void MRUList::RemoveFile(const QString& path) {
    RemoveFirst(path);
    Refresh();
    changed_ = true;
}

QString MRUList::filename(int32_t i) const {
    KVDebug::Assert(i >= 1 && i <= count());
    return view_[i - 1];
}

// The file extension decides the product; a path whose extension no product has yields an empty
// class.
QString MRUList::ProductOf(const QString& path) const {
    const KVProductProfile* row = products_.ByExtension(KVIO::GetExtension(path));
    return row != nullptr ? row->Class() : QString();
}

bool MRUList::Add(const QString& path) {
    if (!entries_.isEmpty() && SamePath(entries_.last(), path))
        return false;
    // An older entry for the same path is taken out first, so the path moves to the end instead of
    // appearing twice.
    RemoveFirst(path);
    entries_.append(path);
    const QString product = ProductOf(path);
    qsizetype n = 0;
    // The count includes the path just appended. With four paths of this product already stored n
    // becomes 5, and the loop below removes the oldest one and stops at 4.
    for (const QString& entry : entries_)
        if (ProductOf(entry) == product)
            ++n;
    KVDebug::Assert(CountLimit() > 0);
    // The oldest paths of the same product go first; other products' paths stay.
    for (qsizetype i = 0; i < entries_.size() && n > CountLimit();) {
        if (ProductOf(entries_[i]) == product) {
            // The next entry moves into position i, so i stays as it is.
            entries_.removeAt(i);
            --n;
        } else {
            ++i;
        }
    }
    return true;
}

void MRUList::RemoveFirst(const QString& path) {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (SamePath(entries_[i], path)) {
            entries_.removeAt(i);
            return;
        }
    }
}

void MRUList::Refresh() {
    // Without a host the class is empty, which selects just the paths that belong to no product.
    const QString shown = host_ != nullptr ? host_->InterfaceClass() : QString();
    view_.clear();
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        if (ProductOf(*it) == shown)
            view_.append(*it);
    emit Changed();
}

} // namespace app
