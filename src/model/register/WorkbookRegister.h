#pragma once

#include "register/Register.h"

#include <memory>

class TDataBase;

// The register kept in a workbook: buyers on sheet 1, order lines on sheet 2, the counter in cell
// A1 of sheet 3, through the workbook's cell operations.
class TWorkbookRegister : public TRegister {
public:
    explicit TWorkbookRegister(std::unique_ptr<TDataBase> DataBase);
    ~TWorkbookRegister() override;

    qint32 AppendBuyer(const TCompany& Buyer) override;
    QStringList BuyerNames() override;
    std::optional<TCompany> FindBuyer(const QString& Name) override;
    qint32 LastOrderNumber() override;
    qint32 TakeOrderNumber() override;
    qint32 GiveBackOrderNumber() override;
    void WriteOrderRows(const QVector<QStringList>& Rows) override;
    void DeleteOrderRows(const QString& Code, const QString& Number) override;
    void Save() override;
    void Close() override;

    // The workbook itself, for what only a workbook has (tests, the office's window).
    TDataBase& DataBase() { return *db_; }

private:
    // The buyers' rows (20 texts each), read from sheet 1 in one go at first need and kept in
    // step with every buyer added: the order window and the papers read them here, not in the
    // office.
    const QVector<QStringList>& Buyers();
    qint32 Counter(qint32 emptyValue);
    // Raises AppError saying that the register is full when lastRow is past what the file keeps.
    void CheckRoom(qint32 lastRow, const char* what);
    std::unique_ptr<TDataBase> db_;
    std::optional<QVector<QStringList>> buyers_;
};
