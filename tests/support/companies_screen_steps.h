/*
 * Drives the companies screen by clicks and typed text, as a mixin for test fixtures that supply
 * the page through companiesPage(). Adding a company opens the editor, fills its fields, saves,
 * and waits for the page's rows to grow; the editor is looked up afresh among the window's
 * children, so no form pointer is kept between steps.
 */
#pragma once

#include "ui/companies/companies_page.h"
#include "ui/companies/company_editor_form.h"
#include "ui/companies/company_list_tile.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_text_field.h"

#include "support/screen_input.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

struct NewCompany {
    QString name;
    QString taxId;
    QString person = {};
    // Empty keeps the choice the form opens with; the other fields are typed even when empty.
    QString taxType = {};
    QString taxPassword = {};
};

// The steps a user takes on the companies screen, wherever the test shows it.
class CompaniesScreenSteps {
protected:
    virtual ~CompaniesScreenSteps() = default;
    virtual CompaniesPage *companiesPage() const = 0;

    CompanyEditorForm *openEditor(QAbstractButton *trigger)
    {
        screen_input::click(trigger);
        CompanyEditorForm *form = nullptr;
        // A timeout is recorded without stopping the test and null is returned, so callers must
        // check the form.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (form = visibleForm()) != nullptr; }, 5000));
        return form;
    }

    CompanyEditorForm *visibleForm() const
    {
        // Searches from the window, so a form parented outside the page is found too; hidden ones
        // are passed over.
        for (CompanyEditorForm *form : companiesPage()->window()->findChildren<CompanyEditorForm *>()) {
            if (form->isVisible())
                return form;
        }
        return nullptr;
    }

    static void typeField(CompanyEditorForm *form, const QString &label, const QString &text)
    {
        screen_input::typeInto(form->field(label)->lineEdit(), text);
    }

    // "新增账套", the fields, "保存", and the list reloaded with the new row.
    void addCompany(const NewCompany &company)
    {
        CompaniesPage *page = companiesPage();
        // Counted before saving: with 2 rows, the wait below ends at 3 once loading is over.
        const int rowsBefore = int(page->rows().size());
        CompanyEditorForm *form = openEditor(page->addButton());
        ASSERT_TRUE(form);
        typeField(form, QStringLiteral("企业名称"), company.name);
        typeField(form, QStringLiteral("税号"), company.taxId);
        typeField(form, QStringLiteral("法人"), company.person);
        if (!company.taxType.isEmpty())
            form->choice(QStringLiteral("纳税人类型"))->setCurrentText(company.taxType);
        typeField(form, QStringLiteral("税局登陆密码"), company.taxPassword);
        screen_input::click(form->saveButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return int(page->rows().size()) == rowsBefore + 1 && !page->isLoading(); }, 5000));
        ASSERT_FALSE(visibleForm());
    }

    CompanyListTile *tileOf(const QString &taxId) const
    {
        for (CompanyListTile *tile : companiesPage()->tiles()) {
            if (tile->company().taxId == taxId)
                return tile;
        }
        return nullptr;
    }
};
