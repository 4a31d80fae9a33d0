/*
 * Builds the editor sheet for a new or stored fixed asset and returns the texts the user saved.
 * The widgets are gathered in one shared form struct, which the callbacks, the month picker and
 * the final read all use. Starting texts, lock state, estimate and refusals come from
 * asset_editor, so the code here only lays out fields and moves texts. The preview is redrawn on
 * request rather than while typing: by its button, by a new category and by a picked month.
 */
#include "ui/assets/asset_editor_dialog.h"

#include "widgets/mac_button.h"
#include "widgets/mac_choice_box.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/form_sheet.h"
#include "widgets/plain_label.h"
#include "widgets/sheet_scroll_area.h"
#include "widgets/year_month_period_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kAssetEditorWidth = 460;

// The fields of the open editor; the preview reads them at each redraw.
struct AssetEditorForm {
    QWidget *content = nullptr;
    MacTextField *name = nullptr;
    MacChoiceBox *category = nullptr;
    MacTextField *cost = nullptr;
    MacTextField *years = nullptr;
    MacTextField *rate = nullptr;
    MacTextField *start = nullptr;
    MacTextField *remark = nullptr;
    QLabel *prefixLine = nullptr;
    QLabel *estimateLine = nullptr;
    // Selects the wording of the prefix line: a stored asset already has its number, a new one
    // gets it on saving.
    bool existing = false;

    // Reads the live widgets, so it may only be called while the editor exists; sharing the struct
    // does not keep them alive.
    AssetEditorTexts texts() const
    {
        // The order has to follow the members of AssetEditorTexts. All of them are strings, so
        // swapping two, such as years and rate, would still compile.
        return {name->text(), category->currentData().toString(), cost->text(), years->text(),
                rate->text(),  start->text(), remark->text()};
    }

    // Works from the texts as they stand, even half-typed ones, because estimateLine() replaces
    // what it cannot read with defaults.
    void redrawPreview() const
    {
        const FixedAssetCategory chosen = FixedAssetCategory::byIdOrOther(category->currentData().toString());
        const QString subject = QStringLiteral(" · 科目 ") + chosen.assetClassName;
        // Both branches are turned into QString so that the conditional has one type even where +
        // builds a string expression.
        prefixLine->setText(existing ? QString(QStringLiteral("编号前缀 ") + chosen.codePrefix + subject)
                                     : QString(QStringLiteral("保存后自动编号：") + chosen.codePrefix + QStringLiteral("-xxxx") + subject));
        estimateLine->setText(asset_editor::estimateLine(texts()));
    }
};

MacTextField *assetField(QWidget *parent, const QString &label, const QString &text, bool enabled = true)
{
    auto *field = new MacTextField(parent);
    field->setLabel(label);
    field->setText(text);
    field->lineEdit()->setEnabled(enabled);
    return field;
}

// The editor may close while the picker is open. The field is therefore held by a QPointer, and
// the form by a share that keeps only the struct. A field that is still there also stands for the
// preview labels, which live in the same sheet.
QCoro::Task<> pickAssetStartMonth(QPointer<MacTextField> field, std::shared_ptr<AssetEditorForm> form)
{
    auto picking = showYearMonthPeriodPicker(field, QStringLiteral("选择开始使用年月"), field->text());
    const std::optional<QString> chosen = co_await picking;
    if (chosen && field) {
        field->setText(*chosen);
        // Setting the text does not refresh the preview by itself, as nothing listens to the start
        // field.
        form->redrawPreview();
    }
}

} // namespace

QCoro::Task<std::optional<AssetEditorTexts>> showAssetEditor(QWidget *context, std::optional<LocalFixedAsset> existing,
                                                             QString sessionPeriod)
{
    if (!context)
        co_return std::nullopt;
    const AssetEditorTexts initial = asset_editor::textsFor(existing, sessionPeriod);
    // Decided once, from the stored asset. It disables cost, years, rate and start month and
    // leaves out the calendar button; the category has a stricter rule below.
    const bool locked = asset_editor::isLocked(existing);
    // Shared because the button and category callbacks, the month picker and the read for saving
    // each need the form beyond the statement that sets them up.
    auto form = std::make_shared<AssetEditorForm>();
    form->existing = existing.has_value();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("assetEditor"));
    content->setFixedWidth(kAssetEditorWidth);
    form->content = content;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    outer->addWidget(wrappedLabel(existing ? QStringLiteral("编辑资产") : QStringLiteral("新增资产"), "dialogTitle", content));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (existing)
        column->addWidget(wrappedLabel(QStringLiteral("资产编号 ") + existing->assetNo
                                           + (locked ? QStringLiteral("（已计提折旧，类目/原值/年限等不可改）") : QString()),
                                       "dialogBody", body));
    form->name = assetField(body, QStringLiteral("资产名称"), initial.name);
    column->addWidget(form->name);

    column->addWidget(plainLabel(QStringLiteral("资产类目"), "macFieldLabel", body));
    form->category = new MacChoiceBox(body);
    for (const FixedAssetCategory &category : FixedAssetCategory::all())
        form->category->addItem(category.categoryLabel + QStringLiteral("（默认 ") + QString::number(category.defaultYears)
                                    + QStringLiteral(" 年）"),
                                category.categoryId);
    // As wide as the dialog gives it, not as its longest category asks: at the larger text sizes
    // that would push every field past the card's edge.
    form->category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    form->category->setMinimumContentsLength(8);
    // Done before the change handler is connected. Otherwise opening a stored asset would replace
    // its years with the category's default.
    form->category->setCurrentIndex(form->category->findData(initial.categoryId));
    // Closed for any stored asset, even one without depreciation; upsertFrom() likewise takes the
    // category from the stored asset and not from the texts.
    form->category->setEnabled(!existing);
    column->addWidget(form->category);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(10);
    form->cost = assetField(body, QStringLiteral("原值"), initial.cost, !locked);
    form->years = assetField(body, QStringLiteral("折旧年限（年）"), initial.years, !locked);
    figures->addWidget(form->cost, 1);
    figures->addWidget(form->years, 1);
    column->addLayout(figures);

    auto *rateAndStart = new QHBoxLayout;
    rateAndStart->setSpacing(10);
    form->rate = assetField(body, QStringLiteral("残值率（%）"), initial.residualPercent, !locked);
    form->start = assetField(body, QStringLiteral("开始使用年月"), initial.startMonth, !locked);
    form->start->setHint(QStringLiteral("YYYY-MM"));
    rateAndStart->addWidget(form->rate, 1);
    rateAndStart->addWidget(form->start, 1);
    if (!locked) {
        auto *calendar = new MacIconButton(MacIcon::calendar, 18, QStringLiteral("选择年月"), body);
        calendar->setObjectName(QStringLiteral("assetStartCalendar"));
        QPointer<MacTextField> startGuard(form->start);
        // The start field is the connection's context, so the handler goes away with it. The
        // picker coroutine gets its arguments by value and needs nothing from this scope once it
        // is suspended.
        QObject::connect(calendar, &QAbstractButton::clicked, form->start,
                         [startGuard, form] { pickAssetStartMonth(startGuard, form); });
        // The field has a caption above its input; aligning to the bottom puts the button beside
        // the input.
        rateAndStart->addWidget(calendar, 0, Qt::AlignBottom);
    }
    column->addLayout(rateAndStart);
    form->remark = assetField(body, QStringLiteral("备注"), initial.remark);
    column->addWidget(form->remark);

    auto *refresh = new MacButton(QStringLiteral("刷新折旧预览"), MacButtonStyle::plain, body);
    // Typing in cost, years, rate or start month does not redraw the preview, so this button is
    // how typed changes reach it.
    refresh->setOnPressed([form] { form->redrawPreview(); });
    column->addWidget(refresh, 0, Qt::AlignLeft);
    auto *preview = new QFrame(body);
    preview->setObjectName(QStringLiteral("assetEstimateBox"));
    preview->setProperty("macCard", true);
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(12, 10, 12, 10);
    previewColumn->setSpacing(4);
    // The preview's lines wrap: at the larger text sizes they are longer than the dialog is wide.
    form->prefixLine = wrappedLabel(QString(), "dialogBody", preview);
    form->estimateLine = wrappedLabel(QString(), "closeRowValue", preview);
    previewColumn->addWidget(form->prefixLine);
    previewColumn->addWidget(form->estimateLine);
    column->addWidget(preview);
    // Choosing a category replaces the years, including ones typed by hand, with that category's
    // default. The text is set before the redraw so that the estimate already uses the new years.
    QObject::connect(form->category, &QComboBox::currentIndexChanged, content, [form] {
        const FixedAssetCategory chosen = FixedAssetCategory::byIdOrOther(form->category->currentData().toString());
        form->years->setText(QString::number(chosen.defaultYears));
        form->redrawPreview();
    });
    // The labels were created empty and the category was selected before its handler existed, so
    // the first preview has to be drawn here.
    form->redrawPreview();
    // The fields scroll between the title and the buttons when the window is short.
    outer->addWidget(new SheetScrollArea(body, content), 1);

    // The first callback reads the fields, the second turns those texts into a reason to stay open
    // or none. The asset is copied into the second, so the lock is judged on the asset as it was
    // when the editor opened.
    auto answering = runFormSheet<AssetEditorTexts>(
        context, content, outer, QStringLiteral("保存"), [form] { return form->texts(); },
        [existing](const AssetEditorTexts &texts) { return asset_editor::refusalOf(texts, existing); });
    co_return co_await answering;
}
