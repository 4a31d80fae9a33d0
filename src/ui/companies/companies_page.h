#pragma once

#include "models/company_item.h"
#include "ui/shell/record_screen_loads.h"
#include "widgets/record_search_bar.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class AppSession;
class CompanyApi;
class CompanyListTile;
class LocalLedger;
class MacButton;
class MacTextField;
class QLabel;
class RecordList;
class SubjectSyncService;

// "企业管理": the user's client companies from the local books, searchable; a click makes one the
// current company. Adding and editing write both the local books and the server's company list,
// deleting removes the company from the server first and then from the local books.
class CompaniesPage : public QWidget {
    Q_OBJECT
public:
    explicit CompaniesPage(QWidget *parent = nullptr);

    QCoro::Task<> load() { return _loads.load(); }
    QCoro::Task<> editLocalCompany(std::optional<CompanyItem> existing = std::nullopt);
    QCoro::Task<> deleteLocal(CompanyItem company);

    bool isLoading() const { return _loads.isLoading(); }
    const std::vector<CompanyItem> &rows() const { return _rows; }
    QList<CompanyListTile *> tiles() const;
    MacTextField *searchField() const { return _searchBar->field(); }
    MacButton *searchButton() const { return _searchBar->button(); }
    MacButton *addButton() const { return _addButton; }
    QLabel *errorLabel() const { return _loads.notice(); }
    QLabel *emptyLabel() const;

private:
    // The companies of the books that the search finds, whichever the session has chosen.
    QCoro::Task<RecordScreenLoads::Found> read(std::optional<CompanyItem>);
    void showRecords(std::vector<CompanyItem> rows);
    void redraw();
    void choose(const CompanyItem &company);
    void markCurrent();
    // Fills the rows' credentials lines from the secure store after the rows are shown; the next
    // rows shown stop it.
    QCoro::Task<> showCredentials(quint64 run);
    // Refuses a new company without a tax id or with one the books already hold.
    QCoro::Task<QString> checkNewCompany(CompanyItem values);
    // The rest of a save once the dialog said "保存"; whatever it reaches stays stored.
    QCoro::Task<> save(CompanyItem values, bool isNew);

    LocalLedger &_ledger;
    CompanyApi &_companyApi;
    SubjectSyncService &_subjectSync;
    AppSession &_session;

    std::vector<CompanyItem> _rows;

    RecordSearchBar *_searchBar;
    MacButton *_addButton;
    RecordList *_list;
    RecordScreenLoads _loads;
    quint64 _credentialsRun = 0;
};
