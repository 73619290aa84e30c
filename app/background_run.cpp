#include "background_run.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

void run_off_gui_thread(const std::function<void()>& work, const std::function<void()>& tick,
                        int tick_ms) {
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread: the loop quits once it runs, even when the work
    // was over before it started.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer ticker;
    if (tick) {
        QObject::connect(&ticker, &QTimer::timeout, &loop, tick);
        ticker.start(tick_ms);
    }
    thread->start();
    // User input still reaches the windows; the caller disables what must
    // not start again meanwhile.
    loop.exec();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
