#pragma once

#include "ui/vouchers/voucher_detail_pane.h"
#include "ui/vouchers/voucher_editor_dialog.h"
#include "ui/vouchers/voucher_list.h"
#include "ui/vouchers/vouchers_page.h"
#include "widgets/mac_button.h"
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
        // The new detail pane shows once the event loop has had its turn.
        QCoreApplication::processEvents();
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

    // Presses a button of the detail pane once the pane on screen shows it (a reload builds a new one).
    void pressDetail(MacButton *(VoucherDetailPane::*button)() const)
    {
        MacButton *shown = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            VoucherDetailPane *pane = vouchersPage()->detailPane();
            shown = pane ? (pane->*button)() : nullptr;
            return shown && shown->isVisible();
        }, 3000));
        screen_input::click(shown);
    }

    // The confirmation on screen once it shows, or nullptr after a wait.
    QWidget *waitForConfirm() const
    {
        QWidget *shown = nullptr;
        if (!QTest::qWaitFor([&] { return (shown = visibleConfirm()) != nullptr; }, 3000))
            return nullptr;
        return shown;
    }

    QWidget *visibleConfirm() const
    {
        for (QWidget *dialog : vouchersPage()->window()->findChildren<QWidget *>(QStringLiteral("confirmDialog"))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Title and text of the confirmation on screen.
    QStringList confirmTexts() const
    {
        QStringList texts;
        if (QWidget *dialog = visibleConfirm()) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
        }
        return texts;
    }

    MacButton *confirmButton(const QString &label) const
    {
        if (QWidget *dialog = visibleConfirm()) {
            for (MacButton *button : dialog->findChildren<MacButton *>()) {
                if (button->text() == label)
                    return button;
            }
        }
        return nullptr;
    }

    // Presses the confirmation's button of that label and waits for the dialog to go.
    void answerConfirm(const QString &label)
    {
        ASSERT_TRUE(waitForConfirm());
        screen_input::click(confirmButton(label));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() == nullptr; }, 3000));
    }

    QString search(const QString &keyword)
    {
        screen_input::typeInto(vouchersPage()->searchField(), keyword);
        QTest::keyClick(vouchersPage()->searchField(), Qt::Key_Return);
        settle();
        return listedNames().join(QLatin1Char(','));
    }
};
