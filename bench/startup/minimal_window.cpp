// A bare Qt Widgets window that reports its first painted frame the way the
// kovalta host does, so the two start-ups compare like for like.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

class FirstFrame : public QObject {
public:
    explicit FirstFrame(QElapsedTimer* t) : _t(t) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !_done) {
            _done = true;
            QTimer::singleShot(0, [this] {
                std::printf("first-frame-ms %lld\n", static_cast<long long>(_t->elapsed()));
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QElapsedTimer* _t;
    bool _done = false;
};

int main(int argc, char** argv) {
    QElapsedTimer t;
    t.start();
    QApplication app(argc, argv);
    QWidget window;
    window.setGeometry(10, 10, 1280, 720);
    auto* layout = new QVBoxLayout(&window);
    auto* content = new QLabel(QStringLiteral("Hola"), &window);
    layout->addWidget(content);
    FirstFrame filter(&t);
    content->installEventFilter(&filter);
    window.show();
    return app.exec();
}
