// libkvprobe.so: loaded (LD_PRELOAD) into a program that takes a picture for
// the documentation, with KVLINK_PICTURE_REPORT naming a file. While the
// program runs it looks at its windows a few times a second and keeps in that
// file every fault seen so far, one a line (PictureProbe); the file is written
// empty at once, so that its absence shows the probe never ran.

#include "testkit/screenshot/PictureProbe.h"

#include <QApplication>
#include <QSaveFile>
#include <QTimer>

namespace {

constexpr int kLookEveryMs = 100;

class ReportWriter : public QObject {
public:
    ReportWriter(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {
        Write();
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ReportWriter::Look);
        timer->start(kLookEveryMs);
    }

private:
    void Look() {
        bool added = false;
        for (const QString& fault : testkit::PictureProbe::Look()) {
            if (!faults_.contains(fault)) {
                faults_ << fault;
                added = true;
            }
        }
        if (added)
            Write();
    }

    void Write() const {
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (const QString& fault : faults_)
            file.write((fault + QLatin1Char('\n')).toUtf8());
        file.commit();
    }

    QString path_;
    QStringList faults_;
};

void StartProbe() {
    const QString path = qEnvironmentVariable("KVLINK_PICTURE_REPORT");
    // Only widget programs have windows to look at (kvgrab, say, has none).
    if (path.isEmpty() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    new ReportWriter(path, QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
