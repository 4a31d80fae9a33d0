/*
 * Checks the voucher printout from amounts in words, through the split into forms, to finished
 * PDFs, saved files and print jobs. A voucher is cut into forms of five lines, two forms share an
 * A4 sheet, and the bytes built from them go to a save dialog, a printer, a chosen file or the
 * viewer. printedVoucher supplies vouchers whose totals follow from their line count, and the PDFs
 * are read back through pdf_reader. Fakes stand in for the dialogs and the printer and are created
 * before the call under test.
 */
#include "documents/voucher_print.h"

#include "documents/print_output.h"
#include "util/user_error.h"
#include "documents/voucher_print_forms.h"
#include "documents/voucher_print_page.h"

#include "support/async.h"
#include "support/fake_local_file_dialogs.h"
#include "support/file_size_limit.h"
#include "support/pdf_reader.h"
#include "support/recording_print_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The account is the same for each line made here, so lines differ by number, side, amount and
// resume. A side of 0 is debit and 1 is credit.
LocalVoucherEntry printedLine(qint64 lineNo, qint64 side, const QString &amount, const QString &resume = {})
{
    return LocalVoucherEntry{.lineNo = lineNo, .classId = QStringLiteral("1002"), .className = QStringLiteral("银行存款"),
                             .classSide = side, .amount = amount, .resume = resume};
}

// A balanced voucher of n lines: n - 1 debits of 100 and one credit of the sum, credit stored first.
LocalVoucher printedVoucher(qint64 number, int lines, const QString &attachment = {})
{
    LocalVoucher voucher{.id = number, .taxId = QStringLiteral("91330100MA2TEST01X"), .period = QStringLiteral("2025-03"),
                         .voucherNo = number, .date = QStringLiteral("2025-03-18"), .resume = QStringLiteral("收到货款"),
                         .attachmentPath = attachment};
    // Without this return a voucher of no lines would get a credit of -100.
    if (lines == 0)
        return voucher;
    voucher.entries.push_back(printedLine(lines, 1, QString::number(100 * (lines - 1))));
    for (int i = 1; i < lines; ++i)
        voucher.entries.push_back(printedLine(i, 0, QStringLiteral("100")));
    return voucher;
}

// The file goes away with the caller's folder, so dir has to outlive the use of the returned path.
// A failed open is reported but does not stop the test, and the path is returned either way.
QString writtenPdf(const QByteArray &bytes, const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// An unreadable file comes back as empty bytes, so callers compare with bytes known not to be
// empty.
QByteArray printedFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every form of the page lays out the same way, so the text of one form is found by its number.
void expectPrintedTexts(const QString &text, const QStringList &expected)
{
    for (const QString &piece : expected)
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\n" << text.toStdString();
}

} // namespace

TEST(VoucherPrint, AmountInChineseCapitals)
{
    // The amount is rounded to cents before its sign and words are chosen: -0.004 becomes plain
    // 零元整, while 0.005 rounds up to one cent. 整 closes an amount with neither 角 nor 分, so 1.2 ends
    // at 角 without it. A run of zeros between digits shrinks to one 零, as in 10005, 壹万零伍元整, and
    // 1.05 has 零 in place of the missing 角.
    const struct {
        double amount;
        const char *words;
    } cases[] = {
        {0, "零元整"},
        {1, "壹元整"},
        {1.2, "壹元贰角"},
        {1.05, "壹元零伍分"},
        {0.05, "零元零伍分"},
        {10005, "壹万零伍元整"},
        {100000, "壹拾万元整"},
        {-12.34, "负壹拾贰元叁角肆分"},
        {1005, "壹仟零伍元整"},
        {10, "壹拾元整"},
        {1010, "壹仟零壹拾元整"},
        {110000, "壹拾壹万元整"},
        {100010000, "壹亿零壹万元整"},
        {1000500, "壹佰万零伍佰元整"},
        {1000000001, "壹拾亿零壹元整"},
        {123456789012.34, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分"},
        {0.004, "零元整"},
        {0.005, "零元零壹分"},
        {-0.004, "零元整"},
        {-0.01, "负零元零壹分"},
        {100.01, "壹佰元零壹分"},
        // Beyond 亿 the groups go on, no digit dropped.
        {1e12, "壹万亿元整"},
        {1000200030004.56, "壹万亿零贰亿零叁万零肆元伍角陆分"},
        {2e13, "贰拾万亿元整"},
        {1e16, "壹亿亿元整"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(amountToChineseUpper(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

TEST(VoucherPrint, SplitsAVoucherIntoFormsOfFiveLines)
{
    const struct {
        int lines;
        // Rows fill five at a time and the last form takes the rest: 11 lines give 5, 5 and 1. A
        // voucher without lines still makes one empty form, and the (k/n) suffix appears just when
        // there is more than one form.
        std::vector<int> rowsPerForm;
        QStringList numbers;
    } cases[] = {
        {0, {0}, {"记-12"}},
        {3, {3}, {"记-12"}},
        {5, {5}, {"记-12"}},
        {6, {5, 1}, {"记-12(1/2)", "记-12(2/2)"}},
        {11, {5, 5, 1}, {"记-12(1/3)", "记-12(2/3)", "记-12(3/3)"}},
    };
    for (const auto &c : cases) {
        const std::vector<VoucherForm> forms = splitVoucherForms(printedVoucher(12, c.lines), QStringLiteral("青禾贸易"),
                                                                 QStringLiteral("李会计"));
        ASSERT_EQ(forms.size(), c.rowsPerForm.size()) << c.lines;
        const double total = c.lines > 0 ? 100.0 * (c.lines - 1) : 0;
        for (std::size_t k = 0; k < forms.size(); ++k) {
            EXPECT_EQ(int(forms[k].rows.size()), c.rowsPerForm[k]) << c.lines;
            EXPECT_EQ(forms[k].displayNo(), c.numbers[qsizetype(k)]);
            EXPECT_EQ(forms[k].formIndex, int(k) + 1);
            // A form carries the totals of the whole voucher, not of its own rows: the third form
            // of 11 lines holds one credit row yet shows 1000 on both sides.
            EXPECT_EQ(forms[k].debitTotal, total);
            EXPECT_EQ(forms[k].creditTotal, total);
            EXPECT_EQ(forms[k].amountInWords, amountToChineseUpper(total));
            EXPECT_EQ(forms[k].companyName, QStringLiteral("青禾贸易"));
            EXPECT_EQ(forms[k].preparer, QStringLiteral("李会计"));
            EXPECT_EQ(forms[k].date, QStringLiteral("2025-03-18"));
        }
        if (c.lines == 0) {
            EXPECT_EQ(forms.front().amountInWords, QStringLiteral("零元整"));
        }
        if (c.lines == 11) {
            // The credit line was stored first; debits come first, in line order, and it ends the voucher.
            EXPECT_TRUE(forms[0].rows[0].debit && !forms[0].rows[0].credit);
            EXPECT_TRUE(forms[2].rows[0].credit.has_value());
            EXPECT_EQ(*forms[2].rows[0].credit, 1000);
        }
    }
}

TEST(VoucherPrint, FormRowsReadTheStoredLines)
{
    LocalVoucher voucher = printedVoucher(7, 0, QStringLiteral("  /attachments/a.pdf "));
    voucher.entries = {printedLine(2, 1, QStringLiteral("100"), QStringLiteral("  ")),
                       printedLine(1, 0, QStringLiteral(" 1,200.50 "), QStringLiteral(" 收回欠款 ")),
                       printedLine(3, 0, QStringLiteral("不是数字"))};
    voucher.entries[1].className.clear();
    const std::vector<VoucherForm> forms = splitVoucherForms(voucher, QString(), QString());
    ASSERT_EQ(forms.size(), 1u);
    const VoucherForm &form = forms.front();
    ASSERT_EQ(form.rows.size(), 3u);
    EXPECT_EQ(form.rows[0], (VoucherPrintRow{QStringLiteral("收回欠款"), QStringLiteral("1002"), 1200.5, std::nullopt}));
    // Text that is no number counts as 0 but stays on the debit side as a value, not as an empty
    // cell.
    EXPECT_EQ(form.rows[1].debit, std::optional<double>(0));
    EXPECT_EQ(form.rows[2], (VoucherPrintRow{QStringLiteral("收到货款"), QStringLiteral("1002 银行存款"), std::nullopt, 100.0}));
    EXPECT_EQ(form.attachmentCount, 1);
    EXPECT_EQ(form.debitTotal, 1200.5);
    // The voucher does not balance, 1200.50 against 100, and the words follow the debit side.
    EXPECT_EQ(form.amountInWords, QStringLiteral("壹仟贰佰元伍角"));

    // A debit side of 0 reads its words from the credit side.
    LocalVoucher creditOnly = printedVoucher(8, 0);
    creditOnly.entries = {printedLine(1, 0, QStringLiteral("0")), printedLine(2, 1, QStringLiteral("100"))};
    const VoucherForm credit = splitVoucherForms(creditOnly, QString(), QString()).front();
    EXPECT_EQ(credit.amountInWords, QStringLiteral("壹佰元整"));
    EXPECT_EQ(credit.attachmentCount, 0);
    // Sums are rounded to cents.
    LocalVoucher cents = printedVoucher(9, 0);
    cents.entries = {printedLine(1, 0, QStringLiteral("0.1")), printedLine(2, 0, QStringLiteral("0.2")), printedLine(3, 1, QStringLiteral("0.3"))};
    // In doubles 0.1 + 0.2 is 0.30000000000000004, and EXPECT_EQ compares exactly, so the sum has
    // to be rounded for this to hold.
    EXPECT_EQ(splitVoucherForms(cents, QString(), QString()).front().debitTotal, 0.3);
}

TEST(VoucherPrint, PdfReadsBackAsTwoFormsToAnA4Sheet)
{
    QTemporaryDir dir;
    // 记-12 runs over three forms, 记-13 has its source file: four forms on two sheets.
    LocalVoucher twelve = printedVoucher(12, 11);
    twelve.entries[1].amount = QStringLiteral("1,200.50");
    // One of the ten debits of 100 became 1200.50, so the credit that keeps the balance is 900 +
    // 1200.50 = 2100.50.
    twelve.entries[0].amount = QStringLiteral("2100.50");
    const std::vector<LocalVoucher> vouchers{twelve, printedVoucher(13, 3, QStringLiteral("/tmp/receipt.pdf"))};
    const QByteArray bytes = await(buildVoucherPdfBytes(vouchers, QStringLiteral("杭州青禾贸易有限公司"), QStringLiteral("李会计")));
    const QString path = writtenPdf(bytes, dir, QStringLiteral("vouchers.pdf"));

    const QMap<QString, QString> info = pdf_reader::info(path);
    EXPECT_EQ(info.value("Title"), QStringLiteral("记账凭证"));
    EXPECT_EQ(info.value("Pages"), QStringLiteral("2"));
    EXPECT_TRUE(info.value("Page size").contains(QStringLiteral("(A4)"))) << info.value("Page size").toStdString();
    EXPECT_FALSE(info.value("CreationDate").isEmpty());

    const QString text = pdf_reader::text(path);
    expectPrintedTexts(text, {QStringLiteral("记账凭证"), QStringLiteral("单位：杭州青禾贸易有限公司"),
                           QStringLiteral("日期：2025-03-18"), QStringLiteral("凭证号：记-12(1/3)"),
                           QStringLiteral("凭证号：记-12(3/3)"), QStringLiteral("凭证号：记-13"), QStringLiteral("附单据数：0"),
                           QStringLiteral("附单据数：1"), QStringLiteral("摘要"), QStringLiteral("借方金额"),
                           QStringLiteral("1200.50"), QStringLiteral("2100.50"), QStringLiteral("合计：贰仟壹佰元伍角"),
                           QStringLiteral("合计：贰佰元整"), QStringLiteral("制单：李会计"), QStringLiteral("主管：")});
    // The comma belongs to the stored text; amounts are printed from the parsed number, with two
    // decimals and no grouping.
    EXPECT_FALSE(text.contains(QStringLiteral("1,200.50")));
    EXPECT_FALSE(text.contains(QStringLiteral("记-13(")));
    // The continuation form of 记-12 falls on the second sheet with 记-13.
    const QStringList pages = text.split(u'\f');
    // Form feeds part the pages, and one after the last page would add an empty piece, so at least
    // two is asked rather than exactly two.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("记-12(3/3)")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("记-13")));

    // A page as an image, for a person to look at.
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", dir.path());
    QDir().mkpath(folder);
    pdf_reader::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                     QStringLiteral("1"), path, QDir(folder).filePath(QStringLiteral("voucher_pdf"))});
    // pdftoppm appends the page number and .png to the prefix it is given, hence
    // voucher_pdf-1.png.
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("voucher_pdf-1.png"))));
}

// Copying or searching the PDF gives the characters drawn: ideographs whose glyphs a CJK font
// shares with a radical (日 ⽇, 方 ⽅, 金 ⾦, 入 ⼊, 民 ⺠, 长 ⻓, 青 ⻘, 角 ⻆) read back as ideographs.
TEST(VoucherPrint, TheTextLayerGivesTheCharactersDrawn)
{
    QTemporaryDir dir;
    LocalVoucher voucher = printedVoucher(7, 0);
    voucher.resume = QStringLiteral("收入青山长租金");
    voucher.entries = {LocalVoucherEntry{.lineNo = 1, .classId = QStringLiteral("1002"), .className = QStringLiteral("银行存款"),
                                         .classSide = 0, .amount = QStringLiteral("100.50"), .resume = QStringLiteral("收到人民币")},
                       LocalVoucherEntry{.lineNo = 2, .classId = QStringLiteral("5001"), .className = QStringLiteral("主营业务收入"),
                                         .classSide = 1, .amount = QStringLiteral("100.50"), .resume = QStringLiteral("确认收入")}};
    const QString path = writtenPdf(await(buildVoucherPdfBytes({voucher}, QStringLiteral("青禾长方贸易有限公司"), QStringLiteral("金会计"))),
                                    dir, QStringLiteral("text.pdf"));
    const QString text = pdf_reader::text(path);
    expectPrintedTexts(text, {QStringLiteral("日期：2025-03-18"), QStringLiteral("借方金额"), QStringLiteral("贷方金额"),
                              QStringLiteral("收到人民币"), QStringLiteral("主营业务收入"), QStringLiteral("确认收入"),
                              QStringLiteral("单位：青禾长方贸易有限公司"), QStringLiteral("制单：金会计"),
                              QStringLiteral("合计：壹佰元伍角")});
    QString radicals;
    // U+2E80 to U+2FDF spans the CJK Radicals Supplement and the Kangxi Radicals. Both lie within
    // 16 bits, so testing single QChars misses none of them, and collecting them lets a failure
    // show which ones came back.
    for (const QChar c : text)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF)
            radicals += c;
    EXPECT_EQ(radicals, QString()) << text.toStdString();
}

TEST(VoucherPrint, ThreeVouchersOfOneFormFillTwoSheets)
{
    QTemporaryDir dir;
    // With 2, 0 and 5 lines each voucher stays within one form, so three forms take one full sheet
    // and half of a second.
    const std::vector<LocalVoucher> vouchers{printedVoucher(1, 2), printedVoucher(2, 0), printedVoucher(3, 5)};
    const QString path = writtenPdf(await(buildVoucherPdfBytes(vouchers, QString(), QString())), dir, QStringLiteral("three.pdf"));
    EXPECT_EQ(pdf_reader::info(path).value("Pages"), QStringLiteral("2"));
    const QStringList pages = pdf_reader::text(path).split(u'\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("记-1")) && pages[0].contains(QStringLiteral("记-2")));
    // The voucher without lines: blank totals and 零元整.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("合计：零元整")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("记-3")));
    // The title is printed once per form, so a count of one shows that the second sheet holds a
    // single form.
    EXPECT_EQ(pages[1].count(QStringLiteral("记账凭证")), 1);
}

TEST(VoucherPrint, RefusesEmptyListsAndAMissingFont)
{
    FakeLocalFileDialogs dialogs;
    RecordingPrintOutput printer;
    // Gives the UserError's message, or empty text when the task succeeds, which matches none of
    // the messages expected below. The lambda is generic because the tasks have different result
    // types.
    const auto messageOf = [](auto &&task) {
        try {
            await(std::move(task));
        } catch (const UserError &error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(messageOf(buildVoucherPdfBytes({}, QString(), QString())), QStringLiteral("没有可打印的凭证联"));
    EXPECT_EQ(messageOf(exportVouchersPdf({}, QString(), QString())), QStringLiteral("没有可导出的凭证"));
    EXPECT_EQ(messageOf(printVouchers({}, QString(), QString())), QStringLiteral("没有可打印的凭证"));
    // The refusal comes before a dialog or the printer is asked.
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());
    EXPECT_TRUE(printer.jobs.isEmpty());

    // A second attempt must fail like the first, so a failed lookup may not be kept and handed out
    // as fonts.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            VoucherFonts::load(QStringLiteral("No Such Family"));
            ADD_FAILURE() << "a missing family gave fonts";
        } catch (const UserError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("未找到可用的中文字体"));
        }
    }
    // Loading the default family still works after the failures; the machine that runs the tests
    // needs this font installed.
    EXPECT_EQ(VoucherFonts::load().regular.family(), QStringLiteral("WenQuanYi Micro Hei"));
}

TEST(VoucherPrint, ExportSavesThePdfUnderItsSuggestedName)
{
    QTemporaryDir dir;
    FakeLocalFileDialogs dialogs;
    // The fake dialog answers with the suggested name inside this folder, so the returned path
    // shows which name was proposed.
    dialogs.saveFolder = dir.path();
    const std::optional<QString> one = await(exportVoucherPdf(printedVoucher(12, 2), QStringLiteral("青禾"), QStringLiteral("李会计")));
    ASSERT_EQ(one, std::optional<QString>(dir.filePath(QStringLiteral("凭证_记-12.pdf"))));
    EXPECT_EQ(pdf_reader::info(*one).value("Pages"), QStringLiteral("1"));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.saveRequests[0].group.label, QStringLiteral("PDF"));
    EXPECT_EQ(dialogs.saveRequests[0].group.extensions, QStringList{QStringLiteral("pdf")});

    const std::optional<QString> batch =
        await(exportVouchersPdf({printedVoucher(3, 2), printedVoucher(2, 2), printedVoucher(1, 2)}, QString(), QString()));
    ASSERT_EQ(batch, std::optional<QString>(dir.filePath(QStringLiteral("凭证批量_3张.pdf"))));
    EXPECT_EQ(pdf_reader::info(*batch).value("Pages"), QStringLiteral("2"));

    // A cancelled save writes nothing.
    dialogs.saveFolder.clear();
    EXPECT_EQ(await(exportVoucherPdf(printedVoucher(4, 2), QString(), QString())), std::nullopt);
    // The two files are the single export and the batch from above.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(VoucherPrint, PrintingPaintsThePrinterTheSheetsOfThePdfOnA4)
{
    RecordingPrintOutput printer;
    // Three forms of the first voucher and one of the second fill two sheets.
    const std::vector<LocalVoucher> vouchers{printedVoucher(12, 11), printedVoucher(13, 2)};
    EXPECT_TRUE(await(printVouchers(vouchers, QStringLiteral("青禾"), QStringLiteral("李会计"))));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("凭证批量_2张"));
    // The printer was set to letter landscape; the sheets are A4 portrait whatever it asked for.
    const QMap<QString, QString> info = pdf_reader::info(printer.jobs[0].pdfPath);
    EXPECT_EQ(info.value("Pages"), QStringLiteral("2"));
    EXPECT_TRUE(info.value("Page size").contains(QStringLiteral("(A4)"))) << info.value("Page size").toStdString();
    const QString text = pdf_reader::text(printer.jobs[0].pdfPath);
    expectPrintedTexts(text, {QStringLiteral("记-12(1/3)"), QStringLiteral("记-13"), QStringLiteral("合计：壹仟元整"),
                           QStringLiteral("制单：李会计")});

    EXPECT_TRUE(await(printVoucher(printedVoucher(5, 2), QString(), QString())));
    EXPECT_EQ(printer.jobs[1].name, QStringLiteral("凭证_记-5"));

    printer.answer = RecordingPrintOutput::Answer::cancel;
    EXPECT_FALSE(await(printVoucher(printedVoucher(6, 2), QString(), QString())));
    // A cancelled job is still recorded, but without a PDF, and it must not fall through to the
    // viewer.
    EXPECT_TRUE(printer.jobs[2].pdfPath.isEmpty());
    EXPECT_TRUE(printer.shown.isEmpty());

    // Without a print dialog the PDF goes to the viewer under the job's name.
    printer.answer = RecordingPrintOutput::Answer::noDialog;
    // The result is false although the PDF was shown, because true stands for a finished print and
    // nothing was printed here.
    EXPECT_FALSE(await(printVoucher(printedVoucher(7, 2), QString(), QStringLiteral("李会计"))));
    ASSERT_EQ(printer.shown.size(), 1);
    EXPECT_EQ(printer.shown[0].jobName, QStringLiteral("凭证_记-7"));
    QTemporaryDir dir;
    const QString shownPath = writtenPdf(printer.shown[0].bytes, dir, QStringLiteral("shown.pdf"));
    EXPECT_TRUE(pdf_reader::text(shownPath).contains(QStringLiteral("记-7")));
}

// A print to a file is the export's PDF, saved by the program: the same bytes, whether the file is
// new or replaces one, never what the printer's own engine would write.
TEST(VoucherPrint, APrintToAFileSavesTheExportsPdf)
{
    QTemporaryDir dir;
    FakeLocalFileDialogs dialogs;
    dialogs.saveFolder = dir.path();
    RecordingPrintOutput printer;
    printer.answer = RecordingPrintOutput::Answer::printToFile;
    const std::vector<LocalVoucher> vouchers{printedVoucher(12, 11), printedVoucher(13, 2)};
    const std::optional<QString> exported = await(exportVouchersPdf(vouchers, QStringLiteral("青禾"), QStringLiteral("李会计")));
    ASSERT_TRUE(exported);
    const QByteArray exportBytes = printedFileBytes(*exported);
    // Without this check two unreadable files would both give empty bytes and pass as equal.
    ASSERT_TRUE(exportBytes.startsWith("%PDF"));

    const QString existing = dir.filePath(QStringLiteral("上次打印.pdf"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("the user's earlier PDF") > 0);
    old.close();
    for (const QString &target : {dir.filePath(QStringLiteral("打印.pdf")), existing}) {
        SCOPED_TRACE(target.toStdString());
        printer.chosenFile = target;
        EXPECT_TRUE(await(printVouchers(vouchers, QStringLiteral("青禾"), QStringLiteral("李会计"))));
        EXPECT_EQ(printer.jobs.last().name, QStringLiteral("凭证批量_2张"));
        const QByteArray printed = printedFileBytes(target);
        // The two PDFs are made at different moments, so both go through timeless before their
        // bytes are compared. Comparing inside EXPECT_TRUE keeps a mismatch from dumping whole
        // PDFs; the sizes are printed instead.
        EXPECT_TRUE(pdf_reader::timeless(printed) == pdf_reader::timeless(exportBytes))
            << "printed " << printed.size() << " bytes, the export " << exportBytes.size();
        const QMap<QString, QString> info = pdf_reader::info(target);
        EXPECT_EQ(info.value("Pages"), QStringLiteral("2"));
        EXPECT_TRUE(info.value("Page size").contains(QStringLiteral("(A4)"))) << info.value("Page size").toStdString();
        EXPECT_TRUE(pdf_reader::text(target).contains(QStringLiteral("凭证号：记-12(1/3)")));
    }
    EXPECT_TRUE(printer.shown.isEmpty());
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Both lists are sorted by the same rule, as a directory listing may order Chinese names
    // differently from QStringList::sort. The export's own file is in the folder as well.
    files.sort();
    QStringList expected{QStringLiteral("上次打印.pdf"), QStringLiteral("凭证批量_2张.pdf"), QStringLiteral("打印.pdf")};
    expected.sort();
    EXPECT_EQ(files, expected);
}

// A disk that takes none or only the first 4 KiB of the PDF: the print is told as failed with the
// chosen file's name and the system's reason, a file already there stays as it was, and nothing is
// left beside it.
TEST(VoucherPrint, APrintToAFileTheDiskCutsShortIsToldAndKeepsWhatWasThere)
{
    RecordingPrintOutput printer;
    printer.answer = RecordingPrintOutput::Answer::printToFile;
    const QByteArray earlier = "the user's earlier PDF";
    const struct {
        // A room of 0 fails at the first byte, while 4096 lets a beginning through. The latter
        // needs a PDF larger than 4096 bytes, or the print would succeed.
        rlim_t room;
        bool fileThere;
    } cases[] = {{4096, true}, {4096, false}, {0, true}, {0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.room << " bytes of room, a file there: " << c.fileThere);
        QTemporaryDir dir;
        printer.chosenFile = dir.filePath(QStringLiteral("凭证_记-5.pdf"));
        if (c.fileThere) {
            QFile old(printer.chosenFile);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        }
        const LimitedRun run = runUnderFileSizeLimit(c.room, [] {
            // Both words differ from the expected text, so a print that does not throw fails the
            // test and the output tells which answer it gave.
            return await(printVoucher(printedVoucher(5, 4), QStringLiteral("青禾"), QStringLiteral("李会计")))
                       ? QStringLiteral("printed")
                       : QStringLiteral("not printed");
        });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.output, QStringLiteral("threw: 无法写入文件：%1（%2）")
                                  .arg(printer.chosenFile, QString::fromLocal8Bit(std::strerror(EFBIG))));
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (c.fileThere) {
            EXPECT_EQ(left, QStringList{QStringLiteral("凭证_记-5.pdf")});
            const QByteArray kept = printedFileBytes(printer.chosenFile);
            EXPECT_TRUE(kept == earlier) << "a file of " << kept.size() << " bytes is left";
        } else {
            // With no file there beforehand, not even an empty one may appear under the chosen
            // name.
            EXPECT_EQ(left, QStringList());
        }
    }
}

TEST(VoucherPrint, ABatchTellsItsProgressAndLetsTheEventLoopRun)
{
    std::vector<LocalVoucher> vouchers;
    // i % 4 gives 0 to 3, so vouchers have 2 to 5 lines, and 600 vouchers make 600 forms on 300
    // sheets.
    for (int i = 1; i <= 600; ++i)
        vouchers.push_back(printedVoucher(i, 2 + i % 4)); // one form each
    std::vector<std::pair<int, int>> told;
    bool timerRan = false;
    bool timerRanBeforeTheEnd = false;
    // The timer can fire only when the event loop gets a turn, so finding timerRan set before the
    // last progress call shows that the build yielded midway.
    QTimer::singleShot(0, [&] { timerRan = true; });
    const QByteArray bytes = await(buildVoucherPdfBytes(vouchers, QString(), QString(), [&](int done, int total) {
        told.emplace_back(done, total);
        if (done < total && timerRan)
            timerRanBeforeTheEnd = true;
    }));
    EXPECT_FALSE(bytes.isEmpty());
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.back(), std::make_pair(600, 600));
    // Strictly rising counts also rule out a repeated report of the same step.
    for (std::size_t i = 1; i < told.size(); ++i)
        EXPECT_LT(told[i - 1].first, told[i].first);
    EXPECT_TRUE(timerRanBeforeTheEnd);
}

TEST(VoucherPrint, TheViewersCopyIsPrivateAndNamedAfterTheJob)
{
    // Characters that some systems refuse in file names become one underscore apiece: the slash
    // gives the one before the 2, and the eight characters after the 2 give eight.
    const QString first = PrintOutput::writeViewerCopy("first", QStringLiteral("凭证_记-1/2:*?\"<>|\\"));
    const QFileInfo file(first);
    EXPECT_EQ(file.fileName(), QStringLiteral("凭证_记-1_2________.pdf"));
    const QFileInfo folder(file.absolutePath());
    EXPECT_NE(QDir(folder.absoluteFilePath()), QDir::temp());
    // The mask leaves just the group and other bits, and none of them may be set; the owner's bits
    // are not compared.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // The same job replaces its file.
    EXPECT_EQ(PrintOutput::writeViewerCopy("second", QStringLiteral("凭证_记-1/2:*?\"<>|\\")), first);
    QFile read(first);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("second"));
}
