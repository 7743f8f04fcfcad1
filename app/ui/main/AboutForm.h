#pragma once
// The about box: the program logo, the product name, the version, two notice
// lines and a link to the maker's web site, with an OK button that closes
// (and so deletes) the window. The owner keeps one about box and activates
// it when it is already shown.

#include <QDialog>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace app {

class HyperlinkControl;

class AboutForm : public QDialog {
    Q_OBJECT
public:
    static inline const char* const kProgramVersion = "2.21";

    // logo and icon: the program's logo picture and window icon.
    AboutForm(const QPixmap& logo, const QIcon& icon, QWidget* parent = nullptr);

    QLabel* Logo() const { return logo_; }
    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    QLabel* Label3() const { return label3_; }
    QLabel* Label4() const { return label4_; }
    HyperlinkControl* HyperlinkControl1() const { return link_; }
    QPushButton* btnOK() const { return ok_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();

    QLabel* logo_;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QLabel* label4_;
    HyperlinkControl* link_;
    QPushButton* ok_;
};

} // namespace app
