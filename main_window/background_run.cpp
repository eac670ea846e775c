#include "main_window/background_run.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

void runInBackground(const std::function<void()>& job)
{
    QEventLoop loop;
    std::exception_ptr error;
    // Queued, the end is seen once the loop runs, however soon the job ends.
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (error)
        std::rethrow_exception(error);
}
