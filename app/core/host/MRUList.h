#pragma once
// The recently used documents: one stored list of paths for all products,
// kept in the settings value "MRUList" between runs, and a view of it for the
// editor that is shown, newest first, rebuilt whenever the editor changes and
// announced by Changed. Each product keeps at most CountLimit paths.
//
// The stored list is read when the object is created and written back when
// it is destroyed, only when it changed.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {
class IRegistry;
}

namespace app {

class KVInterface;
class KVProductList;

class MRUList : public QObject {
    Q_OBJECT
public:
    // The list lives in registry; products tells which editor a path belongs to.
    MRUList(platform::IRegistry& registry, const KVProductList& products, QObject* parent = nullptr);
    ~MRUList() override;
    MRUList(const MRUList&) = delete;
    MRUList& operator=(const MRUList&) = delete;

    // Asserts that host is set; from now on the view follows host's editor.
    void Initialize(KVInterface* host);
    // Remembers path as the newest document.
    void AddFile(const QString& path);
    // A document saved under a new name.
    void RenameFile(const QString& oldPath, const QString& newPath);
    void RemoveFile(const QString& path);
    // The number of paths in the view.
    int32_t count() const { return static_cast<int32_t>(view_.size()); }
    static constexpr int32_t CountLimit() { return 4; }
    // The view's path i, 1 being the newest; asserts 1 <= i <= count().
    QString filename(int32_t i) const;

    // Every remembered path, oldest first, as it will be stored.
    const QStringList& Entries() const { return entries_; }

signals:
    // At the end of every refresh of the view.
    void Changed();

private:
    QString ProductOf(const QString& path) const;
    bool Add(const QString& path);
    void RemoveFirst(const QString& path);
    void Refresh();

    platform::IRegistry& registry_;
    const KVProductList& products_;
    KVInterface* host_ = nullptr;
    QStringList entries_;
    QStringList view_; // newest first
    bool changed_ = false;
};

} // namespace app
