// Linked into brimvale_first_show, a copy of the Linux program for the tests
// and the start-up benchmark: that copy ends as soon as its main window has
// been painted for the first time, without a close request, so nothing is
// saved. The shipped program has none of this.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

class QuitAfterFirstShow : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!done_ && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("OggEncodeF")) {
      done_ = true;
      QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    }
    return false;
  }

 private:
  bool done_ = false;
};

// Runs when the program's QApplication has been made.
void InstallQuitAfterFirstShow() { qApp->installEventFilter(new QuitAfterFirstShow(qApp)); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallQuitAfterFirstShow)
