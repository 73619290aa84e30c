// Cells made on several threads and used in order: the results arrive in
// order, and a failure stops the run exactly where a sequential run would.
// Work done side by side: all of it runs at once, and the failure a
// sequential run would have met first is the one reported.

#include "processing/base/ordered_workers.h"
#include "processing/base/side_by_side.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>

class OrderedWorkersTest : public QObject {
    Q_OBJECT

private slots:
    void used_in_order_data();
    void used_in_order();
    void side_by_side_data();
    void side_by_side();
};

void OrderedWorkersTest::used_in_order_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("make_fails_at"); // -1: never
    QTest::addColumn<int>("use_fails_at");  // -1: never

    for (const int threads : {1, 2, 3, 8}) {
        QTest::addRow("%d threads, no failure", threads) << threads << -1 << -1;
        QTest::addRow("%d threads, making the 6th fails", threads) << threads << 5 << -1;
        QTest::addRow("%d threads, using the 6th fails", threads) << threads << -1 << 5;
        QTest::addRow("%d threads, making the 1st fails", threads) << threads << 0 << -1;
    }
}

void OrderedWorkersTest::used_in_order() {
    QFETCH(int, threads);
    QFETCH(int, make_fails_at);
    QFETCH(int, use_fails_at);
    constexpr int COUNT = 40;

    std::atomic<int> made{0};
    std::atomic<int> highest_started{-1};
    std::atomic<bool> worker_out_of_range{false};
    QList<int> used;
    const auto make = [&](int index, int worker) {
        if (worker < 0 || worker >= threads)
            worker_out_of_range = true;
        int seen = highest_started.load();
        while (index > seen && !highest_started.compare_exchange_weak(seen, index)) {
        }
        // Uneven work, so that later cells often finish first.
        QThread::usleep(index % 3 == 0 ? 2000 : 100);
        ++made;
        if (index == make_fails_at)
            throw std::runtime_error("make");
        return index * 10;
    };
    const auto use = [&](int index, int&& result) {
        QCOMPARE(result, index * 10);
        if (index == use_fails_at)
            throw std::runtime_error("use");
        used.append(index);
    };

    QString failure;
    try {
        run_in_order<int>(COUNT, threads, make, use);
    } catch (const std::runtime_error& error) {
        failure = QString::fromLatin1(error.what());
    }

    const int stop = make_fails_at >= 0 ? make_fails_at : use_fails_at;
    QList<int> expected;
    for (int i = 0; i < (stop >= 0 ? stop : COUNT); ++i)
        expected.append(i);
    QCOMPARE(used, expected);
    QCOMPARE(failure, make_fails_at >= 0 ? "make" : use_fails_at >= 0 ? "use" : "");
    QVERIFY(!worker_out_of_range);
    if (stop >= 0) {
        // Nothing is started more than `threads` past the one being used.
        QVERIFY2(highest_started < stop + threads + 1,
                 qPrintable(QStringLiteral("cell %1 was started").arg(highest_started)));
    } else {
        QCOMPARE(made.load(), COUNT);
    }
}

void OrderedWorkersTest::side_by_side_data() {
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<int>("reported"); // -1: none
    QTest::newRow("no failure") << QList<int>{} << -1;
    QTest::newRow("the last fails") << QList<int>{3} << 3;
    QTest::newRow("the caller's own and a later one fail") << QList<int>{0, 2} << 0;
    QTest::newRow("two on other threads fail") << QList<int>{3, 1} << 1;
}

void OrderedWorkersTest::side_by_side() {
    QFETCH(QList<int>, failing);
    QFETCH(int, reported);
    constexpr int COUNT = 4;
    // Each waits until all have started, which only work done at once gets
    // past; a deadline keeps a failing build from hanging.
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> all_at_once{true};
    const auto work = [&](int i) {
        ++started;
        QDeadlineTimer deadline(5000);
        while (started.load() < COUNT && !deadline.hasExpired())
            QThread::usleep(100);
        if (started.load() < COUNT)
            all_at_once = false;
        ++finished;
        if (failing.contains(i))
            throw std::runtime_error(std::to_string(i));
    };
    int caught = -1;
    try {
        run_side_by_side(COUNT, work);
    } catch (const std::runtime_error& error) {
        caught = std::stoi(error.what());
    }
    QVERIFY(all_at_once);
    QCOMPARE(finished.load(), COUNT);
    QCOMPARE(caught, reported);
}

QTEST_GUILESS_MAIN(OrderedWorkersTest)
#include "tst_ordered_workers.moc"
