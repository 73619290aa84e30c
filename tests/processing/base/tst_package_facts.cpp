// The names this program gives the files and folders of a package.
#include "processing/base/package_facts.h"

#include <QTest>

class PackageFactsTest : public QObject {
    Q_OBJECT
private slots:
    void stamp_names_read_back_data();
    void stamp_names_read_back();
    void dated_folder_name();
};

// Only the names stamp_file_name gives read back as numbers, so that a
// user's own "stamp_7.png" is neither counted nor taken for a stale stamp.
void PackageFactsTest::stamp_names_read_back_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("first") << "stamp_01.png" << 1;
    QTest::newRow("two digits") << "stamp_40.png" << 40;
    QTest::newRow("three digits") << "stamp_100.png" << 100;
    QTest::newRow("one digit") << "stamp_7.png" << 0;
    QTest::newRow("extra zero") << "stamp_007.png" << 0;
    QTest::newRow("zero") << "stamp_00.png" << 0;
    QTest::newRow("upper case") << "stamp_01.PNG" << 0;
    QTest::newRow("other name") << "main.png" << 0;
    QTest::newRow("too long to be a number") << "stamp_99999999999.png" << 0;
}

void PackageFactsTest::stamp_names_read_back() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(stamp_file_number(name), number);
    if (number > 0)
        QCOMPARE(stamp_file_name(number), name);
}

void PackageFactsTest::dated_folder_name() {
    const QDateTime started(QDate(2025, 1, 2), QTime(3, 4, 5));
    QCOMPARE(dated_package_folder_name(started), QStringLiteral("LINE_STAMP_20250102_030405"));
}

QTEST_APPLESS_MAIN(PackageFactsTest)
#include "tst_package_facts.moc"
