#pragma once
// The items behind an editor's Options menu. Selecting an item notifies the
// owner's messenger with "MenuItemSelected" and the item's caption.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace app {

class Messenger;

class MenuList : public QObject {
    Q_OBJECT
public:
    explicit MenuList(QObject* parent = nullptr);

    void Initialize(std::shared_ptr<Messenger> messenger) { messenger_ = std::move(messenger); }
    int32_t count() const { return static_cast<int32_t>(items_.size()); }
    // 1-based; asserts 1 <= index <= count().
    QString Item(int32_t index) const;
    void Add(const QString& caption);
    void Reset();
    void SelectItem(const QString& caption);

signals:
    void Changed();

private:
    QStringList items_;
    std::shared_ptr<Messenger> messenger_;
};

} // namespace app
