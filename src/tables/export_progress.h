#pragma once
#include <QString>
#include <QtGlobal>

namespace kolmo::tables {

// What a workbook export tells its caller while it runs. The defaults show nothing and never cancel.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void rows_start(qsizetype /*n*/) {}                  // the header row is written
    virtual bool before_row(qsizetype /*k*/, qsizetype /*n*/) { return true; }   // false cancels
    virtual void saving(qsizetype /*n*/) {}
};

inline const QString EXPORT_CANCELLED_TEXT = QStringLiteral("Экспорт отменён пользователем");

} // namespace kolmo::tables
