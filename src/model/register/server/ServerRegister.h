#pragma once

#include "catalogue/Catalogue.h"
#include "register/Register.h"

#include <memory>

namespace server {
class Connection;
class ServerError;
}

// The register on a PostgreSQL server, shared by several managers at once. Every action is one
// transaction: taking a number, adding a buyer, saving an order with its old rows replaced. What
// another manager did shows at the next read. A connection lost on the way fails the action that
// met it (nothing of it kept) and the next action connects again.
class TServerRegister : public TRegister {
public:
    // Connects (ConnInfo: a libpq connection string or "service=…") and creates or brings up to
    // date the register's tables. Raises AppError naming the server and the cause.
    explicit TServerRegister(const QString& ConnInfo);
    ~TServerRegister() override;

    qint32 AppendBuyer(const TCompany& Buyer) override;
    QVector<QStringList> BuyerRows() override;
    void SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After) override;
    void PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer) override;
    qint32 LastOrderNumber() override;
    qint32 TakeOrderNumber() override;
    qint32 GiveBackOrderNumber() override;
    void WriteOrderRows(const QVector<QStringList>& Rows) override;
    QVector<QStringList> OrderRows() override;
    QVector<TOrderSummary> OrderSummaries() override;
    void DeleteOrderRows(const QString& Code, const QString& Number) override;
    QVector<QStringList> ProductRows() override;
    catalogue::TRows Catalogue() override;
    void PutProducts(const QVector<QStringList>& Rows) override;
    void RemoveProducts(const QStringList& Keys) override;
    void ChangeCatalogue(const CatalogueChanges& Make) override;
    QVector<QStringList> HoldOrder(const QString& Code, const QString& Number) override;
    QVector<TPayment> Payments() override;
    void PutPayments(const QVector<TPayment>& Parts, const QString& Removed) override;
    void HoldPayments() override;
    QVector<TShipment> Shipments() override;
    void PutShipment(const TShipment& Shipment) override;
    void HoldShipments() override;
    TAccount Account() override { return account_; }
    void SetManager(int Number) override;
    bool KeepsHistory() const override { return version_ >= 7; }
    QString OpeningNote() const override { return openingNote_; }
    QVector<THistoryEntry> OrderHistory(const QString& Code, const QString& Number) override;
    void BeginAction() override;
    void CommitAction() override;
    void CancelAction() override;
    // Where an action whose COMMIT lost its answer, and was found kept, is said.
    void SetNotice(Notice Notice) override;
    // Every action is stored when it commits: nothing is left to store.
    void Save() override {}
    void Close() override;

    // The whole register as it stood at one moment, whatever other managers do meanwhile.
    TRegisterSheets Sheets();
    // Fills an empty register with a workbook's sheets in one transaction. Raises AppError
    // and changes nothing when the register holds any buyer, order row or counter value.
    void Fill(const TRegisterSheets& Sheets);

    // The server as messages name it.
    QString Describe() const;

private:
    // Runs Body as an action of its own when no action is open, else as part of the open one.
    template <class Body>
    auto InAction(Body body) -> decltype(body());
    // Connects again when the connection was lost.
    void Reconnect();
    // Raises AppError when a call is under way on the connection (this one came from its wait).
    void RefuseWhileBusy() const;
    // Opens the outermost action's transaction with Statement ("BEGIN …").
    void Begin(const char* Statement);
    // Runs Body as an action that reads the register as it stood at one moment.
    template <class Body>
    auto InSnapshot(Body body) -> decltype(body());
    // Runs Body in the action begun just before and commits it; whatever Body raises cancels it.
    template <class Body>
    auto Finish(Body body) -> decltype(body());
    // Brings the order rows read last up to the register's revision, reading only what changed.
    void ReadOrderChanges();
    // Brings the catalogue read last up to the server's, reading only the entries changed since.
    void ReadProductChanges();
    // Holds the catalogue against other programs' changes until the action ends.
    void LockCatalogue();
    // The revision the catalogue's change takes; the state row stays locked until the action ends.
    qint64 NextProductsRevision();
    // The counter's value, the row locked until the action ends.
    qint32 LockedCounter(qint32 emptyValue);
    void SetCounter(qint32 value);
    QString CounterText();
    // Whether the action with this id is in the register, asked on a new connection once its
    // transaction is over; Unknown (and why, in Unknown) when the server does not say within
    // kCheckLimitMs.
    enum class Landing { Kept, Lost, Unknown };
    Landing Landed(const QString& Id, QString* Unknown);
    static constexpr int kCheckLimitMs = 10000;
    // The order rows "FROM order_lines Rest"; their positions added to Positions when given.
    QVector<QStringList> ReadOrders(const QString& Rest, const QStringList& Params = {},
                                    QVector<qint64>* Positions = nullptr);
    // The counter's value as its text, for a SELECT.
    QString CounterColumn() const;
    // The condition that a row is of the order with the code and number at those parameters.
    QString OrderIs(const QString& Code, const QString& Number) const;
    // A failure of the server turned into what it means for the manager's action.
    [[noreturn]] void Failed(const server::ServerError& e);

    std::unique_ptr<server::Connection> conn_;
    Notice notice_;
    int depth_ = 0;
    bool readOnly_ = false;         // the open transaction only reads
    bool readOnlyAccount_ = false;  // the account may only read the register
    int version_ = 0;               // the version of the tables as they stand on the server
    TAccount account_;
    QString openingNote_;
    // The order rows as read last, in position order, and the revision they stand at (-1: none
    // read yet). The "Заказы" window reads them often; at 100,000 rows a whole read takes most of
    // a second, a read of what changed milliseconds.
    struct OrderRowsRead {
        qint64 revision = -1;
        QVector<qint64> positions;
        QVector<QStringList> rows;
    };
    OrderRowsRead orders_;
    // The catalogue as read last, and the revision it stands at (-1: none read yet).
    struct ProductsRead {
        qint64 revision = -1;
        catalogue::TRows entries;
    };
    ProductsRead products_;
    // The buyers as read last, and the revision they stand at (-1: none read yet).
    struct BuyersRead {
        qint64 revision = -1;
        QVector<QStringList> rows;
    };
    BuyersRead buyers_;
    // What was read last of a table that counts its changes in a state row, and the revision it
    // stands at (-1: none read yet).
    template <class T>
    struct Revised {
        qint64 revision = -1;
        T value;
    };
    // The table's rows by Read, read again only when its revision (in the table State) moved.
    template <class T, class Read>
    T ReadByRevision(const char* State, Revised<T>& Kept, Read read);
    Revised<QVector<TPayment>> payments_;
    Revised<QVector<TShipment>> shipments_;

    // Raises AppError when the server's tables are older than Version, which brought What.
    void RequireVersion(int Version, const char* What) const;
    static constexpr int kPaymentsSince = 9;
    static constexpr int kShipmentsSince = 10;
    // The orders' entries of those rows, kept up to date with what changed.
    TOrderSummaries summaries_;
};
