// Text drawn on an engine that records text (the OFD recorder's kind) as runs of glyphs: the
// engine must learn the same texts at the same places as when the text is drawn as text.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "platform/logfont.h"
#include "platform/runtext.h"
#include "platform/textlayout.h"

using namespace karvell;

namespace {

struct Seen {
    QPointF origin;
    QString text;
    QFont font;
    bool fromRun = false; // learnt beside a glyph run
    bool operator==(const Seen& o) const {
        return origin == o.origin && text == o.text && font == o.font;
    }
};

// Keeps the texts it is given. Of the recording type, it takes a run's text as the OFD recorder
// does; of another type, the layout draws text as text for it.
class TextEngine : public QPaintEngine {
public:
    explicit TextEngine(Type type) : QPaintEngine(AllFeatures), m_type(type) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return m_type; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const RunText run = PendingRunText::Take();
        if (run.pieces.isEmpty()) {
            seen.append({p, item.text(), item.font()});
            return;
        }
        for (const RunTextPiece& piece : run.pieces)
            seen.append({piece.origin, piece.text, run.font, true});
    }
    QList<Seen> seen;

private:
    Type m_type;
};

class TextDevice : public QPaintDevice {
public:
    explicit TextDevice(QPaintEngine* engine) : m_engine(engine) {}
    QPaintEngine* paintEngine() const override { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 4000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 169;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 600;
        case PdmDepth:
            return 32;
        default: // colours and pixel ratio as any device has them
            return QPaintDevice::metric(metric);
        }
    }

private:
    QPaintEngine* m_engine;
};

// What an engine of `type` learns when a cell's text and a digit-column amount are drawn.
QList<Seen> Drawn(QPaintEngine::Type type, const QString& text) {
    TextEngine engine(type);
    TextDevice device(&engine);
    QPainter painter(&device);
    painter.scale(6.25, 6.25); // document pixels on 600 dpi, as a page is painted
    const LOGFONTA font = DefaultCellFont();
    TextLayout::Draw(painter, font, Gbk::Encode(text), TRect{10, 10, 400, 40}, HAlign::Right,
                     Qt::black);
    const QString digits = QStringLiteral("123450");
    QVector<TRect> columns;
    for (int i = 0; i < digits.size(); ++i)
        columns.append(TRect{10 + 12 * i, 50, 22 + 12 * i, 70});
    TextLayout::DrawSpread(painter, font, digits, columns, 50, TRect{10, 50, 82, 70}, Qt::black);
    painter.end();
    return engine.seen;
}

} // namespace

TEST(RunText, ARecordingEngineLearnsWhatDrawnTextWouldHaveGiven) {
    struct Case {
        const char* text;
        bool asRun; // the cell's text goes as a run
    };
    // Latin and Han letters in one line are two pieces of drawn text: that stays drawn text.
    for (const Case& c : {Case{"本页合计", true}, Case{"1,234.50", true}, Case{"记-0087", true},
                          Case{"x合计", false}}) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QList<Seen> asText = Drawn(QPaintEngine::Type(QPaintEngine::User + 1), text);
        const QList<Seen> recorded = Drawn(kTextRecordingEngine, text);
        EXPECT_EQ(recorded, asText);
        ASSERT_EQ(recorded.size(), asText.size());
        const qsizetype cellPieces = asText.size() - 6; // then one piece per digit column
        ASSERT_GE(cellPieces, 1);
        EXPECT_EQ(cellPieces, c.asRun ? 1 : 2);
        for (qsizetype i = 0; i < recorded.size(); ++i) {
            EXPECT_EQ(recorded[i].fromRun, i >= cellPieces || c.asRun) << i;
            EXPECT_FALSE(asText[i].fromRun);
        }
    }
    // Nothing is left for text drawn after a run.
    EXPECT_TRUE(PendingRunText::Take().pieces.isEmpty());
}
