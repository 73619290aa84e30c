// The bytes of packages made in the default keying mode, held against
// SHA-256 sums recorded with panelquill-cli as it was before the clean-edges
// mode was added (commit d172761), run with the same options on the same
// sheets. The default keying is meant to write exactly what it wrote then: any
// change in these bytes is a regression of the default mode, not a new golden
// sum. --key auto is left out, because its estimate of the key colour was
// made more robust on purpose. The sums were made with Qt 6.4 and libdeflate
// 1.14 (Debian 12); another libdeflate may compress the same pixels to other
// bytes.

#include "cli_run.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A sheet the sums were made from, with its own SHA-256: a sheet drawn again
// needs sums made again, from the earlier build.
struct GoldenSheet {
    // Serves three ends: source_path() makes a full path of it for the run and for hashing, and as
    // it stands it names the sheet's row in the test log.
    const char* path; // within the source tree
    // Lower-case hex, as sha256_of() writes it; the two are compared as text, so capitals would
    // never match.
    const char* sha256;
};

// Three packages are cut from this one sheet, so a change in it upsets the sums of "sample",
// "sample 4x4" and "sample no key" together.
const GoldenSheet SAMPLE_SHEET{"examples/sample_sheet.png",
                               "00c0e9f94e415392fdcf9cc5ba8043893d60b1a4456bc623f44d44984895c40a"};
const GoldenSheet CMYK_SHEET{"tests/processing/codec/fixtures/cmyk_sheet.jpg",
                             "742aaf5f0a08b509c0efe3a207509b8f8975d8efcfdb9ce827cbb731a3a62177"};
// Anti-aliased drawings on (8, 162, 24), drawn by tests/cli/fixtures/make_fixtures.py.
const GoldenSheet ANTIALIASED_SHEET{
    "tests/cli/fixtures/antialiased_sheet.png",
    "81e9509c7a35c422af1a6bdde6dee639bec5fad9794d93df02327d5593c2e554"};

// One run of the CLI: a sheet, the options it is cut with and what it may say on the error stream.
// The files it must write are listed apart, in FILES, and tied to it by name.
struct GoldenPackage {
    // Must be unique, since it is the key of the cached run and of the rows in FILES. The output
    // folder is named after it with spaces turned to underscores, so names that differ only in
    // that would write to the same folder.
    const char* name;
    const GoldenSheet* sheet;
    // Given ahead of -o, the folder and the sheet. An empty list leaves the CLI to its defaults,
    // which include a 3x3 cut.
    QStringList options;
    // The one warning the run gives, after the sheet's name; none when null.
    const char* warning = nullptr;
};

const GoldenPackage PACKAGES[] = {
    {"sample", &SAMPLE_SHEET, {}},
    // The 3x3 sample cut 4x4 on purpose: the bytes are pinned all the same.
    {"sample 4x4",
     &SAMPLE_SHEET,
     {"-g", "4x4", "-n", "16"},
     "looks like a 3x3 sheet from the gutters between its drawings, not 4x4 as it is cut; try "
     "-g 3x3 or -g auto"},
    {"sample no key", &SAMPLE_SHEET, {"--no-key"}},
    // Four shapes, no grid of nine.
    {"cmyk",
     &CMYK_SHEET,
     {},
     "looks like a 2x2 sheet from the gutters between its drawings, not 3x3 as it is cut; try "
     "-g 2x2 or -g auto"},
    {"antialiased", &ANTIALIASED_SHEET, {"-k", "8,162,24"}},
};

// The sum of one file in one package.
struct GoldenFile {
    // Has to match a name in PACKAGES letter for letter: file_bytes() looks it up with
    // package_named(), which ends the whole program on a name it can't find.
    const char* package;
    // The bare name inside the package folder. Names that begin with "stamp_" are also expected on
    // the CLI's standard output.
    const char* file;
    const char* sha256;
};

// Within a package the rows must stay sorted by file name, with none missing:
// package_holds_the_files_hashed() compares them, in this order, with the sorted folder listing
// and with the stamps as printed. So a 3x3 package has ten rows (main, eight stamps, tab) and the
// 4x4 one has eighteen.
const GoldenFile FILES[] = {
    {"sample", "main.png", "4046b47df28a1656c58771ff5e8019c4944c558f924cd7e464734a6eb9d9a7ef"},
    {"sample", "stamp_01.png", "ee39fc690d7b8bfc0faa556ba2f8b6dacdff4387c4fb4c327be1969fcd4781fb"},
    {"sample", "stamp_02.png", "a2cb5069bf7c471b3fb94f3c41a5847e085e7837066e74c00d081ce99a7a1478"},
    {"sample", "stamp_03.png", "541162b54792fef0abc3699c1de9fdd018a3d233da8e6cce4dbc06eeee475554"},
    {"sample", "stamp_04.png", "10a538932d06000df424124f688e95d74ff5fcb721c1f1c48f54b213288c39a5"},
    {"sample", "stamp_05.png", "38bd92693259430331b43afb32427d6ff05ef8271dc9d796cdc1ce7f3c72d135"},
    {"sample", "stamp_06.png", "e6ea63c21b6c6a3ea6339321ec714fb1785f20e0c6f79fb02e61f7e4e8012da7"},
    {"sample", "stamp_07.png", "4e32699d6a555c1d269e5e77f62452456d1f9b59ee5c637993dbfca0c36e9f79"},
    {"sample", "stamp_08.png", "d990a763d35d449441fa4801d327de800f93758a8184a0779860bba06879dcd0"},
    {"sample", "tab.png", "3bac250e4d0af6c6d8d625d9274de9a5fae5b578ae22362960b325ea87073c64"},
    {"sample 4x4", "main.png", "e2e8f8f0a912de1e1d2f1a134e71171ddb9f982b83a554451f403208ed390124"},
    {"sample 4x4", "stamp_01.png",
     "fe8b9c77e4d65344f276a1408b53bc40044efc790f48805d832194290a8fb497"},
    {"sample 4x4", "stamp_02.png",
     "cd497b52f65b3aa20dbe12f8356b5848e30d88d9c1a4751edd28599d59de7def"},
    {"sample 4x4", "stamp_03.png",
     "98272a5319d7cce4fcdee4b9f1e55b51b11243597c006ae09976df66b2c0adf5"},
    {"sample 4x4", "stamp_04.png",
     "c641b25e2a5a80deb6d60ab1a4cb92279f6a9a6966c8f38e8c5baf6a6c297ff8"},
    {"sample 4x4", "stamp_05.png",
     "b0823a7a75d83743147f35558d5b4d6067f4f34a73467ac628cc551030c5f15e"},
    {"sample 4x4", "stamp_06.png",
     "acc613ce157a8227930081b2eabe16eee82db53e545fdeeb223e5addb0f8bd5e"},
    {"sample 4x4", "stamp_07.png",
     "3fb1cb0facb3728137c0ec3f74f13ab2edae1aa394a08449d961bcb46c205cac"},
    {"sample 4x4", "stamp_08.png",
     "b43cf9f18929d181339cc2998232bad4cba3f9886099bd5320682586bd5c9b9d"},
    {"sample 4x4", "stamp_09.png",
     "656b5d31404259cbbd4b86a32ee6d3ec9c0e8586b935ec73128cebe1cf2cdd0b"},
    {"sample 4x4", "stamp_10.png",
     "bebbaa2baebbcce086c8eee29d0dc714f79ae45a55c3db4f79a6344dcbc3fa6f"},
    {"sample 4x4", "stamp_11.png",
     "052562beb38bd64019d17f866719fa6c962f904271eaf4a6e9c1aa3a96987523"},
    {"sample 4x4", "stamp_12.png",
     "d8f026f5fcc137e6abc0fc7130935b58aa7d8282c560f2f27982b037a68ceb15"},
    {"sample 4x4", "stamp_13.png",
     "b5619539e44a5482eb6c855c157fd1fe512d9f1f330f0cc7c9a129359b9b7ced"},
    {"sample 4x4", "stamp_14.png",
     "86f2355e1b20dc4a245ea02d5ffe996c073c784a52f5009470ef796941c51290"},
    {"sample 4x4", "stamp_15.png",
     "f59bb997131e8e3ed2a9eca668b9bc5dd2ea5131a68dd02381f755d9df46419b"},
    {"sample 4x4", "stamp_16.png",
     "eed02016fe0371ddb9cfa7ca8bf46d6b683515cc1f1b5d7075a9639494bab4bf"},
    {"sample 4x4", "tab.png", "f57397c18725e4a48ba8e0f6eb707e89d4cc9fbd870a4affe8cb10bd4745e7c5"},
    {"sample no key", "main.png",
     "3bf596403d20e5d4a8145d31470352a7869317a978086a41e3baa2723b41f2c6"},
    {"sample no key", "stamp_01.png",
     "b38eafe1c4c9c1efb4465e123298fa59b6f0738a3a89124ea72932efc769e33b"},
    {"sample no key", "stamp_02.png",
     "768caefe3cda470b0d4385163b0e99f280bb9e16687a87fe4f558a15ca61eeda"},
    {"sample no key", "stamp_03.png",
     "f802a823a2ee1ddfe8c08a89febe131570369fd1255294a8438e692216dc12b5"},
    {"sample no key", "stamp_04.png",
     "5d4d47791b289b5a040b49bfff267ac4cc03bb71045c90b4a4e3d93777fb3ac4"},
    {"sample no key", "stamp_05.png",
     "eb1a1402fd59f61f3a259f8dca4b52845200009d3a4a8962913716b519a5e47a"},
    {"sample no key", "stamp_06.png",
     "a568a7c1331c29a59d8875bc81a77b2795f88b875369ab98f42b9ef11fd97deb"},
    {"sample no key", "stamp_07.png",
     "8af04087297fb75faf386538b93452ff80780598ce5560d886e81dadbbce5576"},
    {"sample no key", "stamp_08.png",
     "e2d5298b31c6b2e43a390699e4f353f7ec491676d1ff29b4f9aa62610f340b88"},
    {"sample no key", "tab.png",
     "5468b6d8fb42b63cca8e52fd510026882670aef201704bf4aa66a2c5a1d1e9c9"},
    {"cmyk", "main.png", "c331c2449cacdf2a7bc582ac8c0adbc6046cafc6c7149ae5768bb84e99eed6da"},
    {"cmyk", "stamp_01.png", "b06e60c2adc2ca7c345545deaa6a068ed2b6ba3029d3d2e6711f739882c3d82f"},
    {"cmyk", "stamp_02.png", "ded9f4701412d7a4a35ff20c1a0aaca4866b3266fbb5fff9ab2f8dbccc03ebc3"},
    {"cmyk", "stamp_03.png", "3f8b88a2032508b749d60836c8eb6a3e689cd424f000ea3aaf07935845adca26"},
    {"cmyk", "stamp_04.png", "cc5626ca7475650472fdf9381011856e143c727694aca21a60886ac54a74a324"},
    {"cmyk", "stamp_05.png", "84fca488d98967f8a852f5310847aaf6dd4670152374840e28c24553eccab2de"},
    {"cmyk", "stamp_06.png", "005b1041027ae03b1687033e6145008db24ca5f6180e0c8fef60f4f25f457320"},
    {"cmyk", "stamp_07.png", "459c737f50277bfe7959bc30ea79c2cf54b7494aada5c40ae58646268c094ef1"},
    {"cmyk", "stamp_08.png", "4097f5f94459c225831cca1c98b07b1a5a9bff7c291ca2e03b61b76cde87cfdd"},
    {"cmyk", "tab.png", "349564438e0fdeacdab8bd03cf74a29424f001a2ec497b57e87d9fe1766308d7"},
    {"antialiased", "main.png", "ffbb4701cb337c1b48b17550a17c934a5fb2ec2bae97ae5fd96b00d13762625f"},
    {"antialiased", "stamp_01.png",
     "8f6552624d5bb944e59d72833e5dc5ee915596c0a89a7cafd792e3bcd8e4569d"},
    {"antialiased", "stamp_02.png",
     "8d44ef1e7041505a259cbb3d674c63cbdb4b61e5f24468245d68e04785a495b4"},
    {"antialiased", "stamp_03.png",
     "c0a74e407cf7e7050b0e647b4e899a869908442f0d559c81ed1541f01630f6ba"},
    {"antialiased", "stamp_04.png",
     "260a5fe0817767472a7b4c76ab99fac566e790aa2b78369c68613fe1b8ded3b7"},
    {"antialiased", "stamp_05.png",
     "0fdde73a34f40332e20b08e75df20a9a1bd18431dcf9f209f3dbbc6e1064c8de"},
    {"antialiased", "stamp_06.png",
     "0d949cb79e223be3e135922885d54edff7f95b9350e5e33802d768aab1a1f6d6"},
    {"antialiased", "stamp_07.png",
     "503b6b58c9bbf4bb1424cf3daa1928ab66c591d123d64782a40d76f57eebc5d0"},
    {"antialiased", "stamp_08.png",
     "9d5a07b6c27f9787760f558d6afa70dce8c176a4b1cf96badca2589ee8e89110"},
    {"antialiased", "tab.png", "bba14cb400caab7f11fe04bc1fec9cce7e83097228c7a096367fd00083978118"},
};

QString source_path(const char* path) {
    // The macro must expand to a string literal, because it is joined to the "/" at compile time.
    return QStringLiteral(PANELQUILL_SOURCE_DIR "/") + QLatin1String(path);
}

// An unreadable file gives a message in place of a sum. It can't equal any 64-digit sum, so the
// comparison fails, and QCOMPARE in file_bytes() then prints the path that could not be read.
QString sha256_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot read %1)").arg(path);
    return QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

// The reference stays good for the whole run, as it points into the static table.
const GoldenPackage& package_named(const QString& name) {
    for (const GoldenPackage& package : PACKAGES) {
        if (name == QLatin1String(package.name))
            return package;
    }
    // Reached only when the tables disagree on a name. qFatal() doesn't return, so no value is
    // needed after it.
    qFatal("no golden package %s", qPrintable(name));
}

} // namespace

// Both package tests draw on the same cached runs: five packages take five runs of the CLI, where
// one for each of the 58 file rows and five package rows would take 63. Whichever row needs a
// package first makes it, so a single row can also be run alone.
class CliDefaultBytesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs the slots in the order they are declared, so the sheets are checked before
    // anything made from them.
    void sheets_are_the_ones_hashed_data();
    void sheets_are_the_ones_hashed();
    void package_holds_the_files_hashed_data();
    void package_holds_the_files_hashed();
    void file_bytes_data();
    void file_bytes();

private:
    // The folder of a golden package, made by the current CLI on first use.
    QString package_folder(const GoldenPackage& package);

    // Deleted with the test object and not sooner, so a package made for one row is still there
    // for the later ones.
    QTemporaryDir dir;
    // A failed run is kept too: it is not tried again, and each row of that package sees the same
    // exit code.
    QHash<QString, CliRun> runs; // by package name
};

void CliDefaultBytesTest::initTestCase() {
    QVERIFY(dir.isValid());
}

QString CliDefaultBytesTest::package_folder(const GoldenPackage& package) {
    const QString name = QLatin1String(package.name);
    // Works on a copy, because replace() changes the string in place and the name itself is still
    // needed as the key: "sample no key" gives "sample_no_key".
    const QString folder = QString(name).replace(u' ', u'_');
    if (!runs.contains(name)) {
        // The options are copied first, since << appends to its left side and the table is const.
        // For "sample 4x4" the arguments come to -g 4x4 -n 16 -o sample_4x4 and the sheet's path.
        runs.insert(name, run_cli(QStringList(package.options) << QStringLiteral("-o") << folder
                                                               << source_path(package.sheet->path),
                                  dir.path()));
    }
    // Returned whether or not the run succeeded; callers have to look at the exit code in runs.
    return dir.filePath(folder);
}

void CliDefaultBytesTest::sheets_are_the_ones_hashed_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sha256");
    // A sheet added for a new package has to be added to this list as well, or its own sum goes
    // unchecked.
    for (const GoldenSheet* sheet : {&SAMPLE_SHEET, &CMYK_SHEET, &ANTIALIASED_SHEET})
        QTest::newRow(sheet->path) << source_path(sheet->path) << QString(sheet->sha256);
}

// Without this, a sheet drawn again would show up as every file differing.
void CliDefaultBytesTest::sheets_are_the_ones_hashed() {
    QFETCH(QString, path);
    QFETCH(QString, sha256);
    QVERIFY2(sha256_of(path) == sha256,
             qPrintable(path + QStringLiteral(" has changed; the sums below were made from the "
                                              "earlier sheet")));
}

void CliDefaultBytesTest::package_holds_the_files_hashed_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("files");
    for (const GoldenPackage& package : PACKAGES) {
        QStringList files;
        for (const GoldenFile& file : FILES) {
            // Compares the characters; == on these pointers would compare addresses.
            if (qstrcmp(file.package, package.name) == 0)
                files.append(QLatin1String(file.file));
        }
        QTest::newRow(package.name) << QString(package.name) << files;
    }
}

// The run succeeds quietly and writes those files and no others.
void CliDefaultBytesTest::package_holds_the_files_hashed() {
    QFETCH(QString, package);
    QFETCH(QStringList, files);
    const QString folder = package_folder(package_named(package));
    // Must follow package_folder(), which fills the entry: operator[] on a missing key would
    // insert a blank CliRun and the checks would judge that.
    const CliRun& run = runs[package];
    if (const char* warning = package_named(package).warning) {
        // The sheet's name between the quotes is left open, while the text around it is fixed.
        // Counting the line breaks shuts out a second message, which could otherwise hide between
        // the right start and the right end.
        QVERIFY2(run.err.startsWith(QStringLiteral("warning: \"")) &&
                     run.err.endsWith(QStringLiteral("\" ") + QLatin1String(warning) + u'\n') &&
                     run.err.count(u'\n') == 1,
                 qPrintable(run.err));
    } else {
        QCOMPARE(run.err, QString());
    }
    // Looked at after the error text, so that a failed run shows its message first. A warning
    // doesn't excuse a non-zero code.
    QCOMPARE(run.exit_code, 0);
    // The CLI prints the stamps alone, each with its folder, such as "sample_4x4/stamp_01.png";
    // main.png and tab.png are written but not printed.
    QStringList stamps;
    for (const QString& file : files) {
        if (file.startsWith(QStringLiteral("stamp_")))
            stamps.append(QDir(folder).dirName() + u'/' + file);
    }
    QCOMPARE(run.out_lines, stamps);
    // Catches a missing file as well as an extra one, which file_bytes() would not notice.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);
}

void CliDefaultBytesTest::file_bytes_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sha256");
    for (const GoldenFile& file : FILES) {
        // addRow() takes a printf-style format, giving tags such as "cmyk: tab.png", so the log
        // names the very file that differs.
        QTest::addRow("%s: %s", file.package, file.file)
            << QString(file.package) << QString(file.file) << QString(file.sha256);
    }
}

void CliDefaultBytesTest::file_bytes() {
    QFETCH(QString, package);
    QFETCH(QString, file);
    QFETCH(QString, sha256);
    const QString folder = package_folder(package_named(package));
    // Checked before the sum, so a run that failed is reported as such and not as a file that
    // differs. The entry exists because package_folder() has just been called.
    QCOMPARE(runs[package].exit_code, 0);
    QCOMPARE(sha256_of(folder + u'/' + file), sha256);
}

// No GUI application is needed, since the images are only hashed as bytes and never decoded here.
QTEST_GUILESS_MAIN(CliDefaultBytesTest)
#include "tst_cli_default_bytes.moc"
