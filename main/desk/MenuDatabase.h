#pragma once
// The menu database `Menu.db` beside the program, opened read only, without a login:
// it holds only the menu's table and nothing secret.
#include <QString>

#include "platform/ado/Recordset.h"

namespace desk {

class MenuDatabase {
public:
    MenuDatabase();
    ~MenuDatabase();
    MenuDatabase(const MenuDatabase&) = delete;
    MenuDatabase& operator=(const MenuDatabase&) = delete;

    // Opens the file; throws err::Error when it is missing or is no database.
    void open(const QString& file);
    void close();
    bool isOpen() const { return open_; }
    // Reads every row of a query; throws 3709 when closed, err::SqlFailed when refused.
    ado::Recordset openRecordset(const QString& sql);

    // paths::programFolder() + "/Menu.db".
    static QString defaultFile();

private:
    QString name_;
    bool open_ = false;
};

}  // namespace desk
