// A spreadsheet's sheet holds a limited number of rows: pages past it go on in the next sheet,
// read back with openpyxl, a reader of its own.
#include <QPageLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/reportcell.h"
#include "model/reportdocument.h"
#include "model/reportline.h"
#include "output/xlsxsink.h"
#include "platform/gbk.h"

using namespace karvell;

TEST(XlsxSheets, PagesPastASheetsRowsGoOnInTheNextSheet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.xlsx"));
    QStringList warnings;
    {
        // 3 rows a page, at most 7 rows a sheet: pages 1-2, 3-4 and 5 on three sheets.
        TXlsxSink sink(path, QStringLiteral("凭证"), TXlsxSink::kSheetsPerPart, 7);
        sink.OnWarning = [&warnings](const QString& w) { warnings.append(w); };
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        for (int p = 1; p <= 5; ++p) {
            TReportDocument page;
            page.NewTable(1, 3);
            page.PaperSize = 9; // A4, which spreadsheets name too
            for (int l = 0; l < 3; ++l)
                page.Lines[l]->Cells[0]->CellText =
                    Gbk::Encode(QStringLiteral("第%1页第%2行").arg(p).arg(l + 1));
            sink.AddPage(page, layout);
        }
        sink.Finish();
    }
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                 "    print(ws.title, '|'.join(str(r[0].value) for r in "
                                 "ws.iter_rows()))\n"),
                  path});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              QStringList({QStringLiteral("凭证 第1页第1行|第1页第2行|第1页第3行|第2页第1行|"
                                          "第2页第2行|第2页第3行"),
                           QStringLiteral("凭证(2) 第3页第1行|第3页第2行|第3页第3行|第4页第1行|"
                                          "第4页第2行|第4页第3行"),
                           QStringLiteral("凭证(3) 第5页第1行|第5页第2行|第5页第3行")}));
    EXPECT_EQ(
        warnings,
        QStringList({QStringLiteral("电子表格一张工作表至多 7 行：第 3 页起写在工作表“凭证(2)”"),
                     QStringLiteral("电子表格一张工作表至多 7 行：第 5 页起写在工作表“凭证(3)”")}));
}
