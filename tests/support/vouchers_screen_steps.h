#pragma once

#include "ui/vouchers/voucher_editor_dialog.h"
#include "ui/vouchers/voucher_list.h"
#include "ui/vouchers/vouchers_page.h"
#include "widgets/mac_text_field.h"

#include "support/screen_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// The steps a user takes on the vouchers screen, wherever the test shows it.
class VouchersScreenSteps {
protected:
    virtual ~VouchersScreenSteps() = default;
    virtual VouchersPage *vouchersPage() const = 0;

    // Lets the scheduled loads start, then waits for the last one to finish.
    void settle()
    {
        QTest::qWait(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !vouchersPage()->isLoading(); }, 5000));
        QCoreApplication::processEvents();
    }

    void clickRow(int row)
    {
        VoucherList *list = vouchersPage()->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
    }

    VoucherEditorDialog *waitForEditor()
    {
        VoucherEditorDialog *dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = vouchersPage()->window()->findChild<VoucherEditorDialog *>();
            return dialog && dialog->isVisible();
        }, 3000));
        return dialog;
    }

    static void type(MacTextField *field, const QString &text) { screen_input::typeInto(field->lineEdit(), text); }

    static void fillLine(VoucherEditorDialog *dialog, int index, const QString &code, const QString &name,
                         const QString &amount)
    {
        const VoucherEditorDialog::Line &line = dialog->lines().at(std::size_t(index));
        type(line.classId, code);
        line.className->setText(name);
        type(line.amount, amount);
    }

    // The listed vouchers as word-number, in the list's order.
    QStringList listedNames() const
    {
        QStringList names;
        for (const LocalVoucher &voucher : vouchersPage()->vouchers())
            names << voucher.voucherWord + QLatin1Char('-') + QString::number(voucher.voucherNo);
        return names;
    }

    // After the voucher came back from the recycle bin outside the screen, shown on the bin's tab:
    // a refresh empties the bin, and the vouchers tab lists it again, selected, with the restore logged.
    void expectBackFromTrash(const LocalVoucher &voucher, const QString &name)
    {
        VouchersPage *page = vouchersPage();
        screen_input::click(page->refreshButton());
        settle();
        EXPECT_TRUE(page->vouchers().empty());
        EXPECT_EQ(page->emptyListLabel()->text(), QStringLiteral("回收站为空"));
        screen_input::click(page->tabChip(VouchersPage::Tab::active));
        settle();
        EXPECT_EQ(listedNames(), QStringList{name});
        ASSERT_TRUE(page->selected());
        EXPECT_EQ(page->selected()->id, voucher.id);
        EXPECT_EQ(page->logs().front().actionLabel(), QStringLiteral("恢复凭证"));
    }

    QString search(const QString &keyword)
    {
        screen_input::typeInto(vouchersPage()->searchField(), keyword);
        QTest::keyClick(vouchersPage()->searchField(), Qt::Key_Return);
        settle();
        return listedNames().join(QLatin1Char(','));
    }
};
