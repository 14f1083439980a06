#pragma once
// The characters behind a glyph run drawn on a paint engine that records text (the OFD page
// recorder). Such an engine is handed a run's glyphs without their characters, so the layout
// leaves here, in this thread, what drawText would have been given: the engine's next
// drawTextItem takes it. A run skips the painter's shaping, which is most of recording a page.
#include <QFont>
#include <QList>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <utility>

namespace karvell {

// The type of an engine that takes runs with their text this way.
inline constexpr QPaintEngine::Type kTextRecordingEngine = QPaintEngine::User;

struct RunTextPiece {
    QPointF origin; // where drawText would have started it, on its baseline
    QString text;
};

struct RunText {
    QFont font; // the painter's font, as drawText would have passed it
    QList<RunTextPiece> pieces;
};

// Leaves `text` for the run drawn next in this thread; forgotten when the object ends, so
// that a run the painter drops leaves nothing for the text drawn after it.
class PendingRunText {
public:
    explicit PendingRunText(RunText text) { Slot() = std::move(text); }
    ~PendingRunText() { Slot() = RunText(); }
    PendingRunText(const PendingRunText&) = delete;
    PendingRunText& operator=(const PendingRunText&) = delete;

    // The text left for the run being drawn, taken (empty when there is none).
    static RunText Take() { return std::exchange(Slot(), RunText()); }

private:
    static RunText& Slot() {
        thread_local RunText pending;
        return pending;
    }
};

} // namespace karvell
