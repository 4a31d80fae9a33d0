#pragma once

#include "ui/settings/local_data_activity.h"

#include <QCoroTask>
#include <QWidget>

class AppSession;
class ChoiceChip;
class LocalLedger;
class MacButton;
class MacTextField;
class MonthPeriodPicker;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class SectionCard;
class SubjectSyncService;
class ThemeController;
class VoucherPrintSettings;

// "系统设置": appearance (theme and text size), the accounting period and the voucher preparer, the
// local data (backup, restore or migrate, clear) and the version with its update check. The period
// and the preparer are drafts until their own save; the four long actions exclude one another and
// stay disabled while the navigation is locked. The action on the local data that runs is the
// window's (LocalDataActivity), so a screen opened again while it runs shows it and starts none.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // From this width of the page's content on, appearance and parameters stand side by side.
    static constexpr int kTwoColumnWidth = 860;

    explicit SettingsPage(QWidget *parent = nullptr);

    QCoro::Task<> savePeriod(QString period);
    QCoro::Task<> savePreparer();
    QCoro::Task<> checkUpdate();
    QCoro::Task<> exportBackup();
    QCoro::Task<> restoreBackup();
    QCoro::Task<> clearLocalData();

    bool sectionsSideBySide() const { return _sideBySide; }
    int contentWidth() const;
    bool anyBusy() const;
    const QString &periodDraft() const { return _periodDraft; }
    QString versionText() const;

    MonthPeriodPicker *periodPicker() const { return _periodPicker; }
    MacTextField *preparerField() const { return _preparerField; }
    MacButton *savePeriodButton() const { return _savePeriod; }
    MacButton *savePreparerButton() const { return _savePreparer; }
    MacButton *exportButton() const { return _export; }
    MacButton *restoreButton() const { return _restore; }
    MacButton *clearButton() const { return _clear; }
    MacButton *updateButton() const { return _update; }
    QProgressBar *progressBar() const { return _progress; }
    QList<ChoiceChip *> themeChips() const { return _themeChips; }
    QList<ChoiceChip *> fontChips() const { return _fontChips; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SectionCard *buildAppearance();
    SectionCard *buildParameters();
    SectionCard *buildLocalData();
    SectionCard *buildAbout();
    void arrange();
    void syncFromServices();
    void redraw();
    void showOutcome(const QString &message);
    // Marks the action as the one running, or says which one runs and returns false.
    bool startLocalDataAction(LocalDataActivity::Kind kind);
    QCoro::Task<> loadLocalVersion();

    AppSession &_session;
    ThemeController &_theme;
    VoucherPrintSettings &_printSettings;
    LocalLedger &_ledger;
    SubjectSyncService &_subjectSync;
    LocalDataActivity &_activity;

    bool _checkingUpdate = false;
    bool _preparerSynced = false;
    bool _periodSynced = false;
    bool _sideBySide = false;
    QString _localVersionText;
    QString _periodDraft;

    QScrollArea *_scroll;
    QBoxLayout *_topRow;
    QList<ChoiceChip *> _themeChips;
    QList<ChoiceChip *> _fontChips;
    QLabel *_preview;
    MonthPeriodPicker *_periodPicker;
    MacButton *_savePeriod;
    MacTextField *_preparerField;
    MacButton *_savePreparer;
    MacButton *_export;
    MacButton *_restore;
    MacButton *_clear;
    QProgressBar *_progress;
    QLabel *_version;
    MacButton *_update;
};
