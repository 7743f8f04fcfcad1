#pragma once
// A frame whose title never widens it: a title longer than the frame's width
// (a long file name) is shortened in its middle while the frame is shown,
// with the whole title in its tooltip, so the frame keeps the width its
// contents ask for. The title is shown as it is, an "&" included.

#include <QGroupBox>
#include <QString>

namespace app {

class ElidedTitleFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit ElidedTitleFrame(QWidget* parent = nullptr);

    void SetFullTitle(const QString& title);
    const QString& FullTitle() const { return fullTitle_; }

    // What the contents need; the title does not count.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Elide();
    void Show(const QString& shown);

    QString fullTitle_;
};

} // namespace app
