// The Japanese catalogue that the window installs: every text in the .ts is
// translated, keeps its source's placeholders and reaches the application
// through the .qm built into the window; and the processor's failures come out
// in Japanese once it is installed.

#include "processing/base/stamp_error.h"
#include "processing/image_processor.h"
#include "translations.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One <message> of the .ts.
struct CatalogueEntry {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete"; empty when finished
};

// One forward pass: a message start appends an entry, and the source and translation inside it
// then fill the last one. `error` is written only on failure, so the caller passes an empty string
// and tests it afterwards.
QList<CatalogueEntry> read_catalogue(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<CatalogueEntry> entries;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A context's name comes before its messages, so the value kept here applies to each
        // message until the next name.
        if (xml.name() == u"name"_s) {
            context = xml.readElementText();
        } else if (xml.name() == u"message"_s) {
            entries.append({context, {}, {}, {}});
        } else if (xml.name() == u"source"_s && !entries.isEmpty()) {
            entries.last().source = xml.readElementText();
        } else if (xml.name() == u"translation"_s && !entries.isEmpty()) {
            // The attribute has to be read first: readElementText() moves the reader on to the end
            // tag. It also raises an error on a nested element, so a translation holding child
            // elements ends the parse.
            entries.last().type = xml.attributes().value(u"type"_s).toString();
            entries.last().translation = xml.readElementText();
        }
    }
    // Malformed XML ends the loop too, and the entries read so far are still returned; only
    // `error` tells a partial list from a whole one.
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

// The %1 ... %99 a text is to be completed with, each once.
QSet<QString> placeholders(const QString& text) {
    // Takes two digits where it can, so "%12" is one marker and not "%1" followed by a 2.
    static const QRegularExpression MARKER(u"%\\d{1,2}"_s);
    QSet<QString> found;
    for (const QRegularExpressionMatch& match : MARKER.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// One kana or kanji is enough, so "PNG 形式" passes; an empty text or one wholly in Latin letters
// does not.
bool has_japanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x3040 && c.unicode() <= 0x30ff) || // kana
               (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff);   // kanji
    });
}

// Only a StampError becomes text; another exception passes through. A run that succeeds gives a
// fixed phrase, so the comparison fails with something readable.
QString failure_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const StampError& error) {
        return error.description();
    }
    return u"(no failure)"_s;
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Qt Test calls initTestCase() first and each _data() function before its test, so the catalogue
// is loaded and the translations installed before a row is built.
class TestTranslationCatalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void every_text_translated_data();
    void every_text_translated();
    void processor_failures_in_japanese_data();
    void processor_failures_in_japanese();

private:
    // Gives the path of the new file in the scratch folder, or an empty string when it cannot be
    // opened or written in full.
    QString write(const QString& name, const QByteArray& bytes);

    InstalledTranslations installed;
    QList<CatalogueEntry> catalogue;
    QTemporaryDir scratch;
};

// A failed check here keeps the other tests from running, so they can rely on the scratch folder,
// the translations and the catalogue.
void TestTranslationCatalogue::initTestCase() {
    QVERIFY(scratch.isValid());
    installed = install_window_translations();
    QVERIFY2(installed.ours, WINDOW_CATALOGUE);
    QString error;
    catalogue = read_catalogue(QStringLiteral(PANELQUILL_TS_FILE), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Read as it is written: the processor's central message is there.
    QVERIFY(std::any_of(catalogue.begin(), catalogue.end(), [](const CatalogueEntry& entry) {
        return entry.context == u"ProcessorText"_s &&
               entry.source == u"Cannot read the %1 \"%2\": %3"_s;
    }));
}

void TestTranslationCatalogue::every_text_translated_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("type");
    for (const CatalogueEntry& entry : catalogue) {
        QTest::newRow(qPrintable(entry.context + u": "_s + entry.source))
            << entry.context << entry.source << entry.translation << entry.type;
    }
}

void TestTranslationCatalogue::every_text_translated() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(QString, type);
    // The first failed check ends the row, so an entry marked unfinished or obsolete is reported
    // as such before its text is looked at.
    QCOMPARE(type, QString());
    QVERIFY2(has_japanese(translation), qPrintable(translation));
    // Compared as sets, since Japanese word order may move the markers: "%1 of %2" may become "%2
    // の %1".
    QCOMPARE(placeholders(translation), placeholders(source));
    // The .qm built into the window holds this very translation.
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()),
             translation);
}

QString TestTranslationCatalogue::write(const QString& name, const QByteArray& bytes) {
    const QString path = scratch.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The failures are provoked here, while the rows are built, and only their descriptions are
// stored; the test itself just compares strings.
void TestTranslationCatalogue::processor_failures_in_japanese_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");

    const LineStampProcessor processor;
    const auto read_sheet = [&processor](const QString& path) {
        return failure_of([&] { processor.read_sheet(path); });
    };
    const auto split = [&processor](const QString& path, int rows, int cols, const QString& out) {
        return failure_of([&] { processor.split_image(path, rows, cols, {}, out, 8); });
    };
    const QString out = scratch.filePath(u"out"_s);

    const QString folder = scratch.filePath(u"folder.png"_s);
    // A folder with an image's name, so the path exists and its extension looks right.
    QDir().mkpath(folder);
    QTest::newRow("a folder") << failure_of([&] {
        processor.check_sheet(folder);
    }) << u"元画像「%1」を読み込めません: ファイルではなくフォルダです"_s.arg(folder);
    const QString text = write(u"text.png"_s, "not a picture\n");
    QTest::newRow("no image")
        << read_sheet(text)
        << u"元画像「%1」を読み込めません: 読み込める形式の画像ではありません"_s.arg(text);
    // The same 6 x 6 picture serves the cases below; its size appears in the text expected for the
    // grid that is too fine.
    QImage picture(6, 6, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString ppm = scratch.filePath(u"sheet.ppm"_s);
    picture.save(ppm, "PPM");
    QTest::newRow("another format")
        << read_sheet(ppm)
        << u"元画像「%1」を読み込めません: PPM 形式の画像です。読み込めるのは PNG、JPEG、BMP、WebP、GIF の画像です"_s
               .arg(ppm);
    QByteArray damaged = png_bytes(picture);
    const qsizetype idat = damaged.indexOf("IDAT");
    // The chunk's data starts 4 bytes after the "I" of its type, so this flips one bit in the
    // third data byte. The lengths and the stored checksum stay as they were, and the checksum no
    // longer matches.
    damaged[idat + 6] = char(damaged[idat + 6] ^ 0x40);
    const QString crc = write(u"crc.png"_s, damaged);
    QTest::newRow("damaged")
        << read_sheet(crc)
        << u"元画像「%1」を読み込めません: 画像が壊れています (IDAT チャンクのチェックサムが一致しません)"_s
               .arg(crc);

    // A sound PNG, so the failures below come from the grid or the destination and not from
    // reading the sheet.
    const QString sheet = scratch.filePath(u"tiny.png"_s);
    picture.save(sheet, "PNG");
    QTest::newRow("grid of nothing")
        << split(sheet, 0, 3, out)
        << u"元画像「%1」を 0 x 3 のマスに分割できません: 少なくとも1行1列が必要です"_s.arg(sheet);
    // 7 rows do not fit in 6 pixels of height, while 2 columns of 3 pixels would, so the rows
    // alone cause the refusal.
    QTest::newRow("grid too fine")
        << split(sheet, 7, 2, out)
        << u"元画像「%1」(6 x 6 ピクセル) は小さすぎて、7行2列に分割できません"_s.arg(sheet);

    // A folder where the first stamp is to be written.
    const QString taken = scratch.filePath(u"taken"_s);
    // mkpath() makes `taken` as well, so the destination is an ordinary folder and only the
    // stamp's name is occupied.
    QDir().mkpath(taken + u"/stamp_01.png"_s);
    QTest::newRow("name taken by a folder")
        << split(sheet, 1, 1, taken)
        << u"「%1」を書き込めません: 同じ名前のフォルダがあります"_s.arg(
               QDir(taken).filePath(u"stamp_01.png"_s));
#ifdef Q_OS_UNIX
    const QString link = scratch.filePath(u"link"_s);
    // The first argument is the target, the second the link to create. Unix only, because on
    // Windows QFile::link() makes a shortcut file instead.
    QFile::link(out, link);
    QTest::newRow("package folder a link")
        << split(sheet, 1, 1, link)
        << u"フォルダ「%1」には書き込めません: 別の場所へのリンクです。フォルダそのものを指定してください"_s
               .arg(link);
#endif
}

void TestTranslationCatalogue::processor_failures_in_japanese() {
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(description, expected);
}

QTEST_MAIN(TestTranslationCatalogue)
#include "tst_translation_catalogue.moc"
