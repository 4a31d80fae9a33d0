#pragma once

#include "models/company_item.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class CircularSpinner;
class CompanyApi;
class CompanyListTile;
class LocalLedger;
class MacButton;
class MacTextField;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SubjectSyncService;

// "企业管理": the user's client companies from the local books, searchable; a click makes one the
// current company. Adding and editing write both the local books and the server's company list,
// deleting removes the company from the server first and then from the local books.
class CompaniesPage : public QWidget {
    Q_OBJECT
public:
    explicit CompaniesPage(QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> editLocalCompany(std::optional<CompanyItem> existing = std::nullopt);
    QCoro::Task<> deleteLocal(CompanyItem company);

    bool isLoading() const { return _loading; }
    const std::vector<CompanyItem> &rows() const { return _rows; }
    QList<CompanyListTile *> tiles() const;
    MacTextField *searchField() const { return _search; }
    MacButton *searchButton() const { return _searchButton; }
    MacButton *addButton() const { return _addButton; }
    QLabel *errorLabel() const { return _error; }
    QLabel *emptyLabel() const { return _empty; }

private:
    void redraw();
    void rebuildTiles();
    void markCurrent();
    // Fills the rows' credentials lines from the secure store after the rows are shown; a later
    // load stops it.
    QCoro::Task<> showCredentials(quint64 load);
    // Refuses a new company without a tax id or with one the books already hold.
    QCoro::Task<QString> checkNewCompany(CompanyItem values);
    // The rest of a save once the dialog said "保存"; whatever it reaches stays stored.
    QCoro::Task<> save(CompanyItem values, bool isNew);

    LocalLedger &_ledger;
    CompanyApi &_companyApi;
    SubjectSyncService &_subjectSync;
    AppSession &_session;

    bool _loading = true;
    quint64 _loadCount = 0;
    std::optional<QString> _errorText;
    std::vector<CompanyItem> _rows;

    MacTextField *_search;
    MacButton *_searchButton;
    MacButton *_addButton;
    QLabel *_error;
    QStackedWidget *_listArea;
    CircularSpinner *_spinner;
    QWidget *_card;
    QLabel *_empty;
    QScrollArea *_scroll;
    QWidget *_rowsHost;
    QVBoxLayout *_rowsColumn;
};
