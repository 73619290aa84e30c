// The upload ZIP: which files go in under which names and in what order,
// that their bytes arrive unchanged, and that a ZIP over the size limit, or
// one that cannot be made, leaves nothing behind.

#include "processing/base/stamp_error.h"
#include "processing/image_processor.h"
#include "processing/store/upload_zip.h"
#include "support/file_size_limit.h"
#include "support/test_images.h"
#include "support/zip_entries.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QStringList upload_names(int stamps) {
    QStringList names;
    for (int i = 1; i <= stamps; ++i)
        names.append(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')));
    return names << QStringLiteral("main.png") << QStringLiteral("tab.png");
}

} // namespace

class UploadZipTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void entries_data();
    void entries();
    void zip_holds_the_package_data();
    void zip_holds_the_package();
    void size_limit_data();
    void size_limit();
    void unreadable_file_writes_nothing();
    void write_cut_off_keeps_earlier_zip();

private:
    // A package of `count` stamps from a sheet of flat cells; its stamp paths.
    QStringList make_package(int count, const QString& folder);

    const LineStampProcessor processor;
    std::unique_ptr<QTemporaryDir> tmp; // a new one for each test
};

QStringList UploadZipTest::make_package(int count, const QString& folder) {
    QImage sheet(4 * 30, 4 * 20, QImage::Format_RGBA8888);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x)
            set_pixel(sheet, x, y, {x / 30 * 60, y / 20 * 60, 90, 255});
    }
    const QString path = tmp->filePath(QStringLiteral("sheet.png"));
    if (!sheet.save(path, "PNG"))
        return {};
    return processor.split_image(path, 4, 4, std::nullopt, folder, count);
}

void UploadZipTest::entries_data() {
    QTest::addColumn<int>("stamps");
    for (const int stamps : {1, 8, 9, 16, 40})
        QTest::addRow("%d stamps", stamps) << stamps;
}

// The stamps are renamed by their place in the list, not by their own names,
// so a package written with gaps or other names still packs as 01, 02, ...
void UploadZipTest::entries() {
    QFETCH(int, stamps);
    QStringList paths;
    for (int i = 0; i < stamps; ++i)
        paths.append(QStringLiteral("pkg/any_%1.png").arg(stamps - i));

    const QList<UploadEntry> entries = upload_entries(paths, QStringLiteral("pkg"));

    QCOMPARE(entries.size(), stamps + 2);
    const QStringList names = upload_names(stamps);
    for (int i = 0; i < stamps; ++i)
        QCOMPARE(entries[i], (UploadEntry{names[i], paths[i]}));
    QCOMPARE(entries[stamps], (UploadEntry{QStringLiteral("main.png"), "pkg/main.png"}));
    QCOMPARE(entries[stamps + 1], (UploadEntry{QStringLiteral("tab.png"), "pkg/tab.png"}));
}

void UploadZipTest::zip_holds_the_package_data() {
    QTest::addColumn<int>("stamps");
    QTest::newRow("1 stamp") << 1;
    QTest::newRow("9 stamps") << 9;
    QTest::newRow("16 stamps") << 16;
}

void UploadZipTest::zip_holds_the_package() {
    QFETCH(int, stamps);
    const QString folder = tmp->filePath(QStringLiteral("pkg"));
    const QStringList paths = make_package(stamps, folder);
    QCOMPARE(paths.size(), stamps);
    const QString zip_path = tmp->filePath(QStringLiteral("upload.zip"));

    write_upload_zip(upload_entries(paths, folder), zip_path);

    const auto entries = zip_entries(zip_path);
    QVERIFY(entries);
    QCOMPARE(zip_entry_names(*entries), upload_names(stamps));
    QStringList sources = paths;
    sources << folder + QStringLiteral("/main.png") << folder + QStringLiteral("/tab.png");
    for (qsizetype i = 0; i < entries->size(); ++i) {
        const QByteArray original = read_file(sources[i]);
        QVERIFY(!original.isEmpty());
        QVERIFY2(entries->at(i).data == original, qPrintable(entries->at(i).name));
    }
}

void UploadZipTest::size_limit_data() {
    QTest::addColumn<qint64>("slack"); // the limit minus the ZIP's size
    QTest::addColumn<bool>("written");
    QTest::newRow("one byte over") << qint64(-1) << false;
    QTest::newRow("far over") << qint64(-100000) << false;
    QTest::newRow("exactly at the limit") << qint64(0) << true;
    QTest::newRow("under") << qint64(1000) << true;
}

// Over the limit, an earlier ZIP of the same name stays and no temporary file
// is left; within it, the file holds exactly the archive.
void UploadZipTest::size_limit() {
    QFETCH(qint64, slack);
    QFETCH(bool, written);
    const QString folder = tmp->filePath(QStringLiteral("pkg"));
    const QList<UploadEntry> entries = upload_entries(make_package(8, folder), folder);
    const QByteArray archive = build_zip(entries);
    QVERIFY(!archive.isEmpty());
    QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("out")));
    const QString zip_path = tmp->filePath(QStringLiteral("out/upload.zip"));
    const QByteArray earlier("an earlier upload");
    QVERIFY(write_file(zip_path, earlier));

    const qint64 limit = archive.size() + slack;
    bool refused = false;
    try {
        write_upload_zip(entries, zip_path, limit);
    } catch (const StampError& error) {
        refused = true;
        QVERIFY2(error.description().contains(QStringLiteral("%1 bytes").arg(archive.size())),
                 qPrintable(error.description()));
        QVERIFY2(error.description().contains(QString::number(limit)),
                 qPrintable(error.description()));
    }
    QCOMPARE(refused, !written);
    QCOMPARE(read_file(zip_path), written ? archive : earlier);
    QCOMPARE(folder_entries(tmp->filePath(QStringLiteral("out"))),
             QStringList{QStringLiteral("upload.zip")});
}

void UploadZipTest::unreadable_file_writes_nothing() {
    const QString folder = tmp->filePath(QStringLiteral("pkg"));
    const QStringList paths = make_package(8, folder);
    QVERIFY(QFile::remove(folder + QStringLiteral("/tab.png")));
    const QString zip_path = tmp->filePath(QStringLiteral("upload.zip"));

    QVERIFY_THROWS_EXCEPTION(StampError, write_upload_zip(upload_entries(paths, folder), zip_path));
    QVERIFY(!QFile::exists(zip_path));
    QCOMPARE(folder_entries(tmp->path()),
             (QStringList{QStringLiteral("pkg"), QStringLiteral("sheet.png")}));
}

// A file size limit, like a full disk, cuts the write off halfway: the error
// must say why, and the earlier ZIP must come through whole.
void UploadZipTest::write_cut_off_keeps_earlier_zip() {
#ifdef PANELQUILL_HAS_FILE_SIZE_LIMIT
    const QString folder = tmp->filePath(QStringLiteral("pkg"));
    const QList<UploadEntry> entries = upload_entries(make_package(8, folder), folder);
    const rlim_t limit = rlim_t(build_zip(entries).size() / 2);
    QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("out")));
    const QString zip_path = tmp->filePath(QStringLiteral("out/upload.zip"));
    const QByteArray earlier("an earlier upload");
    QVERIFY(write_file(zip_path, earlier));

    QString description;
    {
        FileSizeLimit size_limit;
        if (!size_limit.lower_to(limit))
            QSKIP("the file size limit is already lower than this test needs");
        try {
            write_upload_zip(entries, zip_path);
        } catch (const StampError& error) {
            description = error.description();
        }
    }

    QVERIFY2(description.contains(zip_path) && description.contains(QStringLiteral("too large")),
             qPrintable(description));
    QCOMPARE(read_file(zip_path), earlier);
    QCOMPARE(folder_entries(tmp->filePath(QStringLiteral("out"))),
             QStringList{QStringLiteral("upload.zip")});
#else
    QSKIP("needs a per-process file size limit");
#endif
}

QTEST_GUILESS_MAIN(UploadZipTest)
#include "tst_upload_zip.moc"
