#pragma once

#include <QString>

// The run button's two captions: before a run and after a successful one.
inline const QString RUN_CAPTION = QStringLiteral("LINEスタンプ用パッケージ生成");
inline const QString DONE_CAPTION = QStringLiteral("生成完了！フォルダを開く");
