/*
 * Builds the settings screen from four cards and keeps its widgets in step with the session, the
 * theme, the print settings and the running local data action. Changes in these services lead to
 * redraw, which derives chip marks, button texts, handlers and progress from the current state.
 * Before that, syncFromServices takes the stored period and preparer name into the drafts, one
 * time each, so later signals do not overwrite what the user is editing. The cards must be built
 * before the first redraw, which uses their widgets without checking them.
 */
#include "ui/settings/settings_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "theme/theme_controller.h"
#include "ui/vouchers/choice_chip.h"
#include "util/period_util.h"
#include "util/service_registry.h"
#include "documents/voucher_print_settings.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/month_period_picker.h"
#include "widgets/plain_label.h"
#include "widgets/section_card.h"
#include "widgets/top_toast.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kSettingsMargin = 24;

QFrame *settingsSeparator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

QHBoxLayout *chipRow(const QList<ChoiceChip *> &chips)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (ChoiceChip *chip : chips)
        row->addWidget(chip);
    // The stretch takes the spare width, so the chips stay together at the start of the row.
    row->addStretch(1);
    return row;
}

} // namespace

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent), _session(services().get<AppSession>()), _theme(services().get<ThemeController>()),
      _printSettings(services().get<VoucherPrintSettings>()), _ledger(services().get<LocalLedger>()),
      _subjectSync(services().get<SubjectSyncService>()), _activity(services().get<LocalDataActivity>())
{
    setObjectName(QStringLiteral("settingsPage"));
    const QString period = PeriodUtil::normalize(_session.period());
    // A session period that cannot be read normalizes to empty text, and the current month stands
    // in for it. The picker built below needs this draft already set.
    _periodDraft = period.isEmpty() ? PeriodUtil::currentMonth() : period;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("settingsScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is the width that arrange judges.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(_scroll);

    auto *content = new QWidget(_scroll);
    content->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSettingsMargin, 20, kSettingsMargin, kSettingsMargin);
    column->setSpacing(16);
    // Starts stacked, in agreement with _sideBySide being false; arrange turns the row when a
    // resize finds enough room.
    _topRow = new QBoxLayout(QBoxLayout::TopToBottom);
    _topRow->setSpacing(16);
    _topRow->addWidget(buildAppearance());
    _topRow->addWidget(buildParameters());
    column->addLayout(_topRow);
    column->addWidget(buildLocalData());
    column->addWidget(buildAbout());
    column->addStretch(1);
    _scroll->setWidget(content);
    // The viewport is watched rather than the page, because its width also changes when the
    // vertical scroll bar comes or goes.
    _scroll->viewport()->installEventFilter(this);

    _preparerField->setText(_printSettings.preparerName());
    connect(&_session, &AppSession::changed, this, [this] {
        syncFromServices();
        redraw();
    });
    connect(&_printSettings, &VoucherPrintSettings::changed, this, [this] {
        syncFromServices();
        redraw();
    });
    connect(&_theme, &ThemeController::changed, this, &SettingsPage::redraw);
    connect(&_activity, &LocalDataActivity::changed, this, &SettingsPage::redraw);
    connect(&_activity, &LocalDataActivity::finished, this, &SettingsPage::showOutcome);
    // The signals above tell only of later changes. Services that had loaded before this page was
    // opened are read by this direct call.
    syncFromServices();
    redraw();
    // A constructor cannot await, so the task is left to run by itself. As long as
    // _localVersionText is empty the label reads "读取中…".
    loadLocalVersion();
}

SectionCard *SettingsPage::buildAppearance()
{
    auto *card = new SectionCard(QStringLiteral("外观"), QStringLiteral("主题与字体大小，立即生效并记住本次选择。"), this);
    const std::pair<QString, AppThemePreference> themes[] = {{QStringLiteral("跟随系统"), AppThemePreference::system},
                                                              {QStringLiteral("浅色"), AppThemePreference::light},
                                                              {QStringLiteral("深色"), AppThemePreference::dark}};
    for (const auto &[label, preference] : themes) {
        auto *chip = new ChoiceChip(label, card);
        chip->setOutlined(true);
        // The click only changes the theme controller. The chip's mark is set in redraw, which the
        // controller's changed signal calls.
        connect(chip, &QAbstractButton::clicked, this, [this, preference] { _theme.setPreference(preference); });
        // The enum value is kept on the chip as a number, so redraw can compare it with the
        // current preference without a second table.
        chip->setProperty("themePreference", int(preference));
        _themeChips << chip;
    }
    const std::pair<QString, AppFontScale> scales[] = {{QStringLiteral("较小"), AppFontScale::small},
                                                        {QStringLiteral("标准"), AppFontScale::medium},
                                                        {QStringLiteral("较大"), AppFontScale::large},
                                                        {QStringLiteral("更大"), AppFontScale::xLarge}};
    for (const auto &[label, scale] : scales) {
        auto *chip = new ChoiceChip(label, card);
        chip->setOutlined(true);
        connect(chip, &QAbstractButton::clicked, this, [this, scale] { _theme.setFontScale(scale); });
        chip->setProperty("fontScale", int(scale));
        _fontChips << chip;
    }
    card->body()->addWidget(plainLabel(QStringLiteral("主题"), "settingsCaption", card));
    card->body()->addLayout(chipRow(_themeChips));
    card->body()->addWidget(plainLabel(QStringLiteral("字体大小"), "settingsCaption", card));
    card->body()->addLayout(chipRow(_fontChips));
    _preview = plainLabel(QStringLiteral("预览：Orvane财务智能体 · 凭证 · 科目余额"), "settingsPreview", card);
    card->body()->addWidget(_preview);
    card->body()->addStretch(1);
    return card;
}

SectionCard *SettingsPage::buildParameters()
{
    auto *card = new SectionCard(QStringLiteral("账务参数"), QStringLiteral("当前会计期间与凭证打印制单人。"), this);
    card->body()->addWidget(plainLabel(QStringLiteral("当前会计期间"), "settingsCaption", card));
    card->body()->addWidget(wrappedLabel(
        QStringLiteral("点击年月打开选择器，或用左右箭头切换；保存后做账凭证将落入该期间。"), "settingsHint", card));
    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(10);
    _periodPicker = new MonthPeriodPicker(card);
    _periodPicker->setPickerTitle(QStringLiteral("选择会计期间年月"));
    _periodPicker->setPeriod(_periodDraft);
    connect(_periodPicker, &MonthPeriodPicker::changed, this, [this](const QString &period) {
        // The draft must be set before redraw, which writes the draft back into the picker; in the
        // other order the picker would return to the old month.
        _periodDraft = period;
        redraw();
    });
    _savePeriod = new MacButton(QStringLiteral("保存期间"), MacButtonStyle::secondary, card);
    // The draft is read when the button is pressed, so the month saved is the one picked last, not
    // the one present at building time.
    _savePeriod->setOnPressed([this] { savePeriod(_periodDraft); });
    periodRow->addWidget(_periodPicker);
    periodRow->addWidget(_savePeriod);
    periodRow->addStretch(1);
    card->body()->addLayout(periodRow);

    card->body()->addWidget(settingsSeparator(card));
    card->body()->addWidget(plainLabel(QStringLiteral("凭证打印 · 制单人"), "settingsCaption", card));
    card->body()->addWidget(
        wrappedLabel(QStringLiteral("显示在打印 / 导出 PDF 底部「制单」栏；留空则使用当前登录账号。"), "settingsHint", card));
    auto *preparerRow = new QHBoxLayout;
    preparerRow->setSpacing(10);
    _preparerField = new MacTextField(card);
    _preparerField->setLabel(QStringLiteral("制单人"));
    _savePreparer = new MacButton(QStringLiteral("保存制单人"), MacButtonStyle::secondary, card);
    _savePreparer->setOnPressed([this] { savePreparer(); });
    preparerRow->addWidget(_preparerField, 1);
    preparerRow->addWidget(_savePreparer, 0, Qt::AlignBottom);
    card->body()->addLayout(preparerRow);
    card->body()->addStretch(1);
    return card;
}

SectionCard *SettingsPage::buildLocalData()
{
    auto *card = new SectionCard(
        QStringLiteral("本地数据"),
        QStringLiteral("仅作用于当前登录账号在本机的账套与附件；不含登录态，也不上传云端，不影响其他账号。"), this);
    card->body()->addWidget(wrappedLabel(
        QStringLiteral("导出 .obak 备份包可做日常容灾或换机迁移；恢复会覆盖当前账号本机账套数据。"), "settingsHint", card));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // These three buttons get no handler here. Redraw gives them one while nothing is busy and
    // takes it away otherwise.
    _export = new MacButton(QStringLiteral("导出备份"), MacButtonStyle::secondary, card);
    _restore = new MacButton(QStringLiteral("从备份恢复 / 迁移"), MacButtonStyle::secondary, card);
    _clear = new MacButton(QStringLiteral("清空本地数据"), MacButtonStyle::secondary, card);
    row->addWidget(_export);
    row->addWidget(_restore);
    row->addWidget(_clear);
    row->addStretch(1);
    card->body()->addLayout(row);
    // Bytes done of all while a backup is written or restored.
    _progress = new QProgressBar(card);
    _progress->setObjectName(QStringLiteral("settingsProgress"));
    _progress->setTextVisible(false);
    // QProgressBar counts in int, while the activity counts in 64 bits. A fixed scale of
    // thousandths keeps large totals in range.
    _progress->setRange(0, 1000);
    _progress->setMaximumWidth(420);
    _progress->hide();
    card->body()->addWidget(_progress);
    return card;
}

SectionCard *SettingsPage::buildAbout()
{
    auto *card = new SectionCard(QStringLiteral("关于与更新"),
                                 QStringLiteral("当前版本可直接在应用内检查并安装更新，无需再去官网下载。"), this);
    // Left empty here; redraw fills in the version text.
    _version = plainLabel(QString(), "settingsVersion", card);
    card->body()->addWidget(_version);
    // What this build does with an update: it downloads and checks the package, then opens it.
    card->body()->addWidget(wrappedLabel(
        QStringLiteral("有新版本时会提示下载；校验通过后打开安装包，按提示完成安装。"), "settingsHint", card));
    auto *row = new QHBoxLayout;
    _update = new MacButton(QStringLiteral("检查更新"), MacButtonStyle::secondary, card);
    row->addWidget(_update);
    row->addStretch(1);
    card->body()->addLayout(row);
    return card;
}

int SettingsPage::contentWidth() const
{
    // Both side margins of the content are taken off: a viewport of 908 gives 908 - 2 * 24 = 860,
    // just enough for two columns.
    return _scroll->viewport()->width() - 2 * kSettingsMargin;
}

bool SettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        arrange();
    // The event is passed on, not consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::arrange()
{
    const bool sideBySide = contentWidth() >= kTwoColumnWidth;
    // Resizes come in quick succession while a window is dragged, and the layout is touched only
    // when the outcome differs. A content width of 859 stacks the two cards and 860 puts them side
    // by side.
    if (sideBySide == _sideBySide && _topRow->direction() == (sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    _sideBySide = sideBySide;
    _topRow->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void SettingsPage::syncFromServices()
{
    // The flag is set only after the settings have loaded, so the text taken in the constructor is
    // replaced by the loaded name, and later signals leave the field alone.
    if (_printSettings.loaded() && !_preparerSynced) {
        _preparerField->setText(_printSettings.preparerName());
        _preparerSynced = true;
    }
    // The same rule for the period. If the session loads "2025-03" and the user then picks
    // "2025-04", a later session change keeps "2025-04" as the draft.
    if (_session.periodLoaded() && !_periodSynced) {
        const QString period = PeriodUtil::normalize(_session.period());
        _periodDraft = period.isEmpty() ? PeriodUtil::currentMonth() : period;
        _periodSynced = true;
    }
}

bool SettingsPage::anyBusy() const
{
    // Joins a locked navigation, a running local data action, possibly started from another
    // opening of this page, and this page's own update check. While one of them holds, redraw
    // leaves the four long actions without a handler.
    return _session.navigationLocked() || _activity.running() || _checkingUpdate;
}

QString SettingsPage::versionText() const
{
    return QStringLiteral("当前版本：") + (_localVersionText.isEmpty() ? QStringLiteral("读取中…") : _localVersionText);
}

void SettingsPage::redraw()
{
    // Chips are marked from the controller's value, not from the click, so a preference changed
    // elsewhere shows here too.
    for (ChoiceChip *chip : std::as_const(_themeChips))
        chip->setChosen(chip->property("themePreference").toInt() == int(_theme.preference()));
    for (ChoiceChip *chip : std::as_const(_fontChips))
        chip->setChosen(chip->property("fontScale").toInt() == int(_theme.fontScale()));
    _periodPicker->setPeriod(_periodDraft);
    // The example name is shown only while no preparer name is stored.
    _preparerField->setHint(_printSettings.preparerName().isEmpty() ? QStringLiteral("例如：张会计") : QString());

    const bool busy = anyBusy();
    // Sets one action button for the current state. The running action is told by its text alone,
    // and busy strips the handler from every button passed in, the idle ones included. During a
    // restore, for example, the export button still reads "导出备份" but has nothing to run. The two
    // save buttons do not go through here.
    auto setAction = [busy](MacButton *button, bool running, const QString &idle, const QString &runningText,
                            std::function<void()> action) {
        button->setText(running ? runningText : idle);
        button->setLoading(false);
        button->setOnPressed(busy ? std::function<void()>() : std::move(action));
    };
    using Kind = LocalDataActivity::Kind;
    const Kind running = _activity.kind();
    setAction(_export, running == Kind::exporting, QStringLiteral("导出备份"), QStringLiteral("导出中…"), [this] { exportBackup(); });
    setAction(_restore, running == Kind::restoring, QStringLiteral("从备份恢复 / 迁移"), QStringLiteral("恢复中…"),
              [this] { restoreBackup(); });
    setAction(_clear, running == Kind::clearing, QStringLiteral("清空本地数据"), QStringLiteral("清空中…"), [this] { clearLocalData(); });
    setAction(_update, _checkingUpdate, QStringLiteral("检查更新"), QStringLiteral("检查中…"), [this] { checkUpdate(); });
    // Clearing shows no bar; its button text is the only sign of it here.
    _progress->setVisible(running == Kind::exporting || running == Kind::restoring);
    // Multiplying before dividing keeps the integer result useful: 3 of 12 bytes gives 3 * 1000 /
    // 12 = 250, where 3 / 12 would already be 0. The total is 0 from the start of an action until
    // progress is reported, so it is tested before the division.
    _progress->setValue(_activity.total() > 0 ? int(_activity.done() * 1000 / _activity.total()) : 0);
    _version->setText(versionText());
}

// Each living page is connected to the shared activity, so the visibility test keeps a hidden one
// from showing the message as well.
void SettingsPage::showOutcome(const QString &message)
{
    // Told by the screen shown when the action ends, whichever opening of it started the action.
    if (isVisible())
        showTopToast(this, message);
}
