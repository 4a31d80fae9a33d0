#pragma once

#include "models/company_item.h"
#include "models/declare_report_file.h"

#include <QMap>
#include <QFrame>

#include <functional>
#include <optional>

class MacButton;
class ElidedLabel;

// An action of a body; none disables its button.
using DeclareBodyAction = std::function<void()>;
using DeclareReportAction = std::function<void(const QString &reportType)>;

struct ZeroTaxBodyInputs {
    CompanyItem company;
    QString period;
    DeclareBodyAction declare;
    std::optional<QString> blockedNote; // the period hint outside a filing month
};

struct NormalTaxBodyInputs {
    CompanyItem company;
    QString period;
    QMap<QString, DeclareReportFile> reportFiles;
    DeclareReportAction upload;
    DeclareReportAction clear;
    DeclareBodyAction declare;
    std::optional<QString> blockedNote;
};

// The zero enterprise-tax body: the company's facts, a note and "一键申报".
class ZeroTaxBody : public QWidget {
    Q_OBJECT
public:
    explicit ZeroTaxBody(const ZeroTaxBodyInputs &inputs, QWidget *parent = nullptr);
    MacButton *declareButton() const { return _declare; }

private:
    MacButton *_declare;
};

// One optional statement file: its title, the stored file name or "未上传", and its buttons.
class ReportRow : public QFrame {
    Q_OBJECT
public:
    ReportRow(const QString &title, const std::optional<DeclareReportFile> &file, DeclareBodyAction upload,
              DeclareBodyAction clear, QWidget *parent = nullptr);
    QString fileText() const;
    MacButton *uploadButton() const { return _upload; }
    MacButton *clearButton() const { return _clear; }

private:
    ElidedLabel *_file;
    MacButton *_upload;
    MacButton *_clear = nullptr;
};

// The enterprise-tax body with income: the three statement rows and "从账本一键申报".
class NormalTaxBody : public QWidget {
    Q_OBJECT
public:
    explicit NormalTaxBody(const NormalTaxBodyInputs &inputs, QWidget *parent = nullptr);
    MacButton *declareButton() const { return _declare; }
    ReportRow *reportRow(const QString &reportType) const { return _rows.value(reportType); }

private:
    MacButton *_declare;
    QMap<QString, ReportRow *> _rows;
};
