#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

#include <array>

// The facts of a stamp package, each in one place: what the store takes and
// how this program names what it writes.

// The stamp canvas, which is the largest sticker the store takes; main.png
// and tab.png.
constexpr QSize STAMP_SIZE(370, 320);
constexpr QSize MAIN_SIZE(240, 240);
constexpr QSize TAB_SIZE(96, 74);
// The distance the drawing should keep from the edges of a sticker.
constexpr int ADVISED_MARGIN = 10;
// Bytes are decimal megabytes: the stricter reading of "MB", so that a
// package passing here passes either way.
constexpr qint64 MAX_IMAGE_FILE_BYTES = 1'000'000;
constexpr qint64 MAX_UPLOAD_ZIP_BYTES = 20'000'000;
// The numbers of stickers a set may have.
constexpr std::array<int, 5> SET_SIZES{8, 16, 24, 32, 40};
constexpr int MAX_SET_SIZE = 40;
inline const QString MAIN_FILE_NAME = QStringLiteral("main.png");
inline const QString TAB_FILE_NAME = QStringLiteral("tab.png");

// "stamp_01.png": the stamp's number in decimal, with leading zeros to at
// least two digits.
QString stamp_file_name(int number);

// The number of the stamp whose file `name` is, when it is exactly what
// stamp_file_name gives for it ("stamp_7.png" and "stamp_007.png" are not);
// 0 otherwise.
int stamp_file_number(const QString& name);

// "LINE_STAMP_20250101_120000": the name of the folder a run started at
// `started` (local time, to the second) writes its package into.
QString dated_package_folder_name(const QDateTime& started);

// The program's version, as the build gives it.
inline const QString PROGRAM_VERSION = QStringLiteral(PANELQUILL_VERSION);
