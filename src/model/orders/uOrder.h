#pragma once

#include "register/BuyerSearch.h"
#include "register/Register.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

class TRegister;
namespace catalogue {
class TRows;
}

// One order line. An empty Name marks a deleted line: it keeps its place but is not saved and is
// left out of the invoice.
struct TProduct {
    QString Article;
    QString Name;
    QString Power;
    QString HopperSize;
    quint32 Amount = 0;
    QString Measure;
    double Price = 0;
    double FirstIgnitionCost = 0;
    QString Maker;
    // Saving the line puts its price into the catalogue's entry too (the manager asked for it);
    // otherwise a known entry keeps its own price.
    bool PriceToCatalogue = false;
    // The line as it came from a catalogue entry or from the register, as a catalogue row; empty
    // for a line typed anew. Saving the order teaches the catalogue only the fields the manager
    // changed since: another manager's newer entry keeps the rest.
    QStringList Origin;

    // Quantity times price, as the papers show it.
    double Sum() const { return static_cast<double>(Amount) * Price; }
    // An empty name marks a deleted line.
    bool Deleted() const { return Name.isEmpty(); }
};

using TProducts = QVector<TProduct>;

// The order being built: its lines, buyer, date, number and code, and its rows on the orders
// sheet of the register (sheet 2) with the order counter (sheet 3, cell A1).
class TOrder {
public:
    virtual ~TOrder() = default;

    int ProductCount() const { return Products.size(); }
    const TProducts& GetProducts() const { return Products; }
    TProduct GetProduct(int index) const { return Products.at(index); }
    // Appends a line; gives its position.
    int AddProduct(const TProduct& Line);
    void SetProduct(int index, const TProduct& Line);
    // The same, field by field.
    int AddProduct(const QString& Article, const QString& Name, const QString& Power, const QString& HopperSize,
                   quint32 Amount, const QString& Measure, double Price, double FirstIgnitionCost,
                   const QString& Maker);
    void SetProduct(int index, const QString& Article, const QString& Name, const QString& Power,
                    const QString& HopperSize, quint32 Amount, const QString& Measure, double Price,
                    double FirstIgnitionCost, const QString& Maker);
    void ClearProduct(int index);

    // Quantity times price over the live lines: the goods' sum (VAT on top comes beside it).
    double Total() const;
    // Each live line's quantity times price.
    QVector<double> LineSums() const;

    void TakeNumber(TRegister& Register);
    void ReturnNumber(TRegister& Register);
    void BuildCode();
    // Takes a number, builds the code, writes one row per live line and stores the register.
    void SaveToDataBase(TRegister& Register);
    // Deletes this order's rows: those whose code is exactly Code and whose number is this
    // order's. Rows of other orders stay, whatever their cells contain. Nothing is deleted when
    // the counter cannot be read.
    void DeleteFromDataBase(TRegister& Register, const QString& Code);
    // Raises OrderChangedError when the order's rows the register holds now (Held, held for the
    // save's action) are no longer those it was read or saved with.
    void CheckUnchanged(const QVector<QStringList>& Held) const;
    // The order window's save: the buyer, the date and the manager's number go into the order;
    // the rows of an earlier save go and their number is given back; then the order is saved.
    void Save(TRegister& Register, const TBuyerRef& Buyer, const QDate& OrderDate, quint32 Manager);
    // The same for a buyer named by the name alone, as rows were written before they kept the
    // buyer's INN.
    void Save(TRegister& Register, const QString& Buyer, const QDate& OrderDate, quint32 Manager)
    {
        Save(Register, TBuyerRef{Buyer, QString(), QString()}, OrderDate, Manager);
    }
    // The buyer the order's rows name.
    TBuyerRef Buyer() const { return {BuyerName, BuyerInn, BuyerKpp}; }
    // Whether a saved order shown with this buyer (none: none chosen) and date would be saved
    // differently: a window that shows it so holds changes even with its lines untouched. An order
    // saved before orders kept the buyer's INN and KPP is compared by the name, so that opening
    // an old order and closing it does not rewrite it; others by INN and KPP.
    bool DiffersFrom(const std::optional<TBuyerRef>& Shown, const QDate& ShownDate) const;

    // The last number handed out (0 when none). Raises AppError when the counter holds something
    // else, before anything is changed.
    static qint32 ReadCounter(TRegister& Register);
    // What the catalogue learns of the order's lines: new products, the fields the manager
    // changed, prices he asked for.
    TRegister::CatalogueChanges Lesson() const;
    // The texts of the orders sheet row of one line (order_row::kColumns).
    QStringList RowOf(const TProduct& product) const;
    // The rows of the live lines.
    QVector<QStringList> Rows() const;

    quint32 Number = 0;
    QDate Date;
    QString BuyerName;
    // The buyer's INN (kNoInn for a buyer without one) and KPP; empty for an order saved before
    // orders kept them.
    QString BuyerInn;
    QString BuyerKpp;
    TProducts Products;
    quint32 ManagerNumber = 0;
    QString Code;
    // An order opened again from the register: saving replaces its rows under its own number and
    // code. (Giving its number back would hand the counter's last number to it, which belongs to
    // a later order.)
    bool KeepsNumber = false;
    // The order's rows as the register held them when the order was read from it or saved last;
    // none when that is not known (a draft kept by an older version). Saving over rows another
    // hand changed since is refused.
    std::optional<QVector<QStringList>> StoredRows;
    // After a save whose outcome was unknown: the rows it may have left instead.
    std::optional<QVector<QStringList>> MaybeStoredRows;

    // Lines are addressed by 16-bit positions.
    static constexpr int MaxProducts = 65535;
};
