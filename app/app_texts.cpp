#include "app_texts.h"

#include "app_constants.h"

#include <QStringList>
#include <QtGlobal>

namespace {

// Dialog texts are lines joined by single line feeds, with none at the end.
QString join_lines(const QStringList& lines) {
    return lines.join(u'\n');
}

// The oldest Qt release the build accepts (find_package in the top CMakeLists).
const auto MINIMUM_QT = QStringLiteral("6.4");

} // namespace

// Every text line below stays on one source line, so that it can be read and
// compared as a whole; the formatter would cut it mid-word.
// clang-format off

// Copied to the clipboard verbatim. Its irregular spacing and punctuation
// belong to the released text and are kept as they are.
const QString STAMP_PROMPT = join_lines({
    QStringLiteral("Using the attached reference image as the base character,choker collar,  black horns, They are covering their eyes with a black cloth, crossed over,The eyes are hidden by a black cloth、Light Green hair, black horns like a cow,Long braids that reach down to her knees, with black ribbons tied at the ends.Her bangs are cut straight across, a blunt cut hairstyle.Flat chest, no breast curves,"),
    QStringLiteral("create a single high-resolution sticker sheet collage"),
    QStringLiteral("featuring at least 9 cute sticker-style illustrations of this exact character."),
    QString(),
    QStringLiteral("Please generate images containing nine impactful Japanese greetings. Each image should feature an expression or action that corresponds to the greeting."),
    QString(),
    QStringLiteral("Please set the background of the entire image in one file to the color code #00ff00."),
    QStringLiteral("Please insert a Japanese font that matches the image's action into every frame. Also, change the background's green color code to #00FF00 and redraw the nine frames."),
    QString(),
    QStringLiteral("The size of each frame should be 320 pixels x 320 pixels with a solid green background, and it is intended to be transparent."),
    QString(),
    QStringLiteral("Design each as an individual die-cut sticker"),
    QStringLiteral("with a thick white outline border and a soft drop shadow."),
    QString(),
    QStringLiteral("No text, no watermark, no lettering on any sticker."),
    QString(),
    QStringLiteral("Arrange all stickers in a balanced grid layout"),
    QStringLiteral("on a single image with the color code #00ff00 background."),
    QString(),
    QStringLiteral("The overall feel should resemble"),
    QStringLiteral("an Line sticker pack."),
    QString(),
    QStringLiteral("Ultra-detailed, high-resolution,"),
    QStringLiteral("smooth 3D render finish, professional quality."),
});

const QString PROMPT_MENU_TITLE = QStringLiteral("プロンプト(&P)");
const QString COPY_ACTION_TEXT = QStringLiteral("生成用プロンプトをコピー");
const QString HELP_MENU_TITLE = QStringLiteral("ヘルプ(&H)");
const QString ABOUT_TITLE = QStringLiteral("バージョン情報");
const QString DISCLAIMER_TITLE = QStringLiteral("免責事項");
const QString ENVIRONMENT_TITLE = QStringLiteral("動作環境");
const QString SETTINGS_MENU_TITLE = QStringLiteral("設定(&S)");
const QString CLEAN_EDGES_ACTION_TEXT = QStringLiteral("エッジをきれいに切り抜く（影・光彩も半透明に）");
const QString FILL_CANVAS_ACTION_TEXT = QStringLiteral("絵をキャンバスいっぱいに配置（周りの余白は約10px）");
const QString FOLLOW_DRAWINGS_ACTION_TEXT = QStringLiteral("マスからはみ出した絵を丸ごとそのマスに入れる");
const QString SHOW_RESULT_ACTION_TEXT = QStringLiteral("生成後に結果を表示");
const QString PICK_KEEP_COLOUR_ACTION_TEXT = QStringLiteral("絵の色として残す色を選ぶ…");
const QString CLEAR_KEEP_COLOUR_ACTION_TEXT = QStringLiteral("残す色を解除");
const QString KEEP_COLOUR_TIP = QStringLiteral("背景色に近い色の塗りや透けたガラスなど、絵の内側で透過させたくない色です。\n「エッジをきれいに切り抜く」がオンのときに使われます。");
const QString KEY_COLOUR_HINT = QStringLiteral("※画像クリックでスポイト取得");
// As many full-width characters as the hint it stands in for, so that the
// settings' columns keep their widths.
const QString PICK_KEEP_COLOUR_HINT = QStringLiteral("※画像クリックで残す色を取得");
const QString PICK_KEEP_COLOUR_HINT_TIP = QStringLiteral("次にプレビューをクリックした色を、絵の色として残します。\nEsc キーか、もう一度メニューの項目を選ぶと取り消せます。");

QString keep_colour_text(std::optional<RgbTriple> keep) {
    if (!keep)
        return QStringLiteral("残す色: なし");
    return QStringLiteral("残す色: (%1, %2, %3)").arg(keep->r).arg(keep->g).arg(keep->b);
}

const QString COPY_DONE_TITLE = QStringLiteral("コピー完了");
const QString COPY_DONE_TEXT = QStringLiteral("生成用プロンプトをクリップボードにコピーしました。");
const QString HELP_CLOSE_TEXT = QStringLiteral("閉じる");

QString about_text() {
    return join_lines({
        QStringLiteral("【ソフトウェア情報】"),
        QStringLiteral("アプリ名: ") + APP_NAME,
        QStringLiteral("バージョン: ") + VERSION,
        QStringLiteral("プロジェクト: ") + PROJECT_NAME,
        QStringLiteral("製作者: ") + AUTHOR,
        QString(),
        QStringLiteral("【概要】"),
        QStringLiteral("LINEスタンプ申請用の画像分割・透過・リサイズを一括で行うための支援ツールです。"),
    });
}

QString disclaimer_text() {
    return join_lines({
        QStringLiteral("【免責事項】"),
        QStringLiteral("1. 本ソフトウェアの使用によって生じた損害について、製作者およびプロジェクト関係者は一切の責任を負いません。"),
        QStringLiteral("2. 本ソフトウェアは現状有姿で提供され、動作の完全性を保証するものではありません。"),
        QStringLiteral("3. LINEスタンプの申請ルールは変更される可能性があるため、最終的な規定についてはLINE公式のガイドラインを必ずご確認ください。"),
    });
}

// The runtime line names the Qt actually loaded, which may be newer than the
// one the program was built against.
QString environment_text() {
    return join_lines({
        QStringLiteral("【動作環境】"),
        QStringLiteral("・OS: Windows 10 / 11 (64bit推奨)"),
        QStringLiteral("・ランタイム: Qt ") + MINIMUM_QT + QStringLiteral(" 以上 (実行時: ") + QString::fromLatin1(qVersion()) + QStringLiteral(")"),
        QStringLiteral("・ライブラリ: Qt 6 Core / Gui / Widgets, libdeflate"),
        QStringLiteral("・推奨ディスプレイ解像度: 1280x800以上"),
    });
}

const QString BACKGROUND_MISSED_TITLE = QStringLiteral("背景が残っています");

QString background_missed_text(RgbTriple background, bool suggest_clean_edges) {
    QStringList lines{
        QStringLiteral("背景色が透過されていないようです。"),
        QStringLiteral("シートの周囲の色は (%1, %2, %3) でした。").arg(background.r).arg(background.g).arg(background.b),
        QStringLiteral("プレビューでその色をクリックして「背景透過色」に指定し、もう一度生成してください。"),
    };
    if (suggest_clean_edges)
        lines.append(QStringLiteral("または メニューの「設定」で「エッジをきれいに切り抜く」をオンにすると、近い色の背景も透過されます。"));
    return join_lines(lines);
}

const QString INSIDE_CLEARED_TITLE = QStringLiteral("絵の内側が透過されています");

// The first ten stamps by number, the rest counted: a long list would push
// the advice out of sight.
QString inside_cleared_text(const QList<int>& stamps) {
    constexpr int MOST_NAMED = 10;
    QStringList numbers;
    for (const int stamp : stamps.mid(0, MOST_NAMED))
        numbers.append(QString::number(stamp));
    QString named = numbers.join(QStringLiteral("、"));
    if (stamps.size() > MOST_NAMED)
        named += QStringLiteral(" ほか %1 個").arg(stamps.size() - MOST_NAMED);
    return join_lines({
        QStringLiteral("スタンプ %1 で、絵の内側の一部が透過されました。").arg(named),
        QStringLiteral("「") + CLEAN_EDGES_ACTION_TEXT + QStringLiteral("」がオンのため、通常の透過では残る部分も透過されています。絵が欠けているかもしれません。"),
        QStringLiteral("これらのスタンプを確認してください。残したい絵の色があれば、メニューの「設定」で「") + PICK_KEEP_COLOUR_ACTION_TEXT + QStringLiteral("」を選んでプレビューでその色をクリックし、もう一度生成してください。"),
    });
}

// clang-format on
