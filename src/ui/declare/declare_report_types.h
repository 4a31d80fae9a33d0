#pragma once

#include <QString>
#include <QStringList>

// The optional statement files of an enterprise-tax declaration, always in this order.
namespace declare_report_types {

const QStringList &all();
// The attachment folder of a period's statement file: "declare_<period>_<type>".
QString folderOf(const QString &period, const QString &type);

} // namespace declare_report_types
