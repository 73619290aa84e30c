/*
 * Turns a run's keying report and the cell borders its drawings cross into short texts, by stamp
 * number or for the whole package, and joins two such sets of notes. Notes for single stamps pass
 * through add_note, which drops repeats and numbers outside the run.
 */
#include "run_notes.h"

using namespace Qt::StringLiterals;

namespace {

// Only for the stamps this run wrote, from `first` on.
void add_note(RunNotes& notes, int stamp, int first, int written, const QString& text) {
    // The range is tested first, because operator[] would add an empty entry for a stamp that was
    // not written.
    if (stamp >= first && stamp < first + written && !notes.stamps[stamp].contains(text))
        notes.stamps[stamp].append(text);
}

} // namespace

RunNotes run_notes(const KeyingReport& report, const QList<QPair<int, int>>& crossed, int written,
                   int first) {
    RunNotes notes;
    // The sheet's cells are its stamps in order.
    const int offset = first - 1;
    const QString over =
        u"絵がスタンプ %1 との境目をまたいでいます。はみ出した部分は切れて隣に入ります"_s;
    for (const auto& [one, other] : crossed) {
        // With `first` 9 the offset is 8, so a crossing of cells 1 and 2 gives stamp 9 a note
        // naming 10, and stamp 10 one naming 9.
        add_note(notes, offset + one, first, written, over.arg(offset + other));
        add_note(notes, offset + other, first, written, over.arg(offset + one));
    }
    for (const QList<int>& cells : report.objects_cut) {
        for (const int cell : cells)
            add_note(notes, offset + cell, first, written,
                     u"マスをまたぐ絵を丸ごと移せず、境目で切れています"_s);
    }
    // These are stamp numbers already, so no offset is added.
    for (const int stamp : report.insides_cleared)
        add_note(notes, stamp, first, written, u"絵の内側の一部が透過されました"_s);
    if (!report.objects_followed)
        notes.package.append(
            u"小さな点が多すぎて、はみ出した絵を追えませんでした。マスの境目で切っています"_s);
    if (report.background_missed() && report.border_colour)
        notes.package.append(
            u"背景色 (%1, %2, %3) が透過されずに残っています"_s.arg(report.border_colour->r)
                .arg(report.border_colour->g)
                .arg(report.border_colour->b));
    return notes;
}

void merge_notes(RunNotes& notes, const RunNotes& more) {
    // A stamp with notes on both sides keeps its own first, followed by the added ones.
    for (auto it = more.stamps.cbegin(); it != more.stamps.cend(); ++it)
        notes.stamps[it.key()] += it.value();
    notes.package += more.package;
}
