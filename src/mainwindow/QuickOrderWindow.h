#pragma once

#include "DataSet.h"
#include "QuickOrderAdding.h"
#include "QuickOrderInput.h"

#include <QDialog>

#include <functional>
#include <memory>

class TSonucBilgisi;

namespace Ui {
class QuickOrderWindow;
}

namespace vorpa {

class DSConnection;
struct QuickOrderLookup;

/// "Hızlı Sipariş": fills the basket from a reorder list pasted or opened from a CSV or Excel
/// file. Each code is looked up with the stock search in the background, the user settles the
/// codes that do not name one item, and the ticked lines go into the basket with the stock
/// list's prices and rates, without the stock line dialog.
class QuickOrderWindow : public QDialog {
    Q_OBJECT

public:
    using State = QuickOrderState;

    /// One line of the preview: what was read, the items it may name and what became of it.
    struct Item {
        QuickOrderLine line;
        DataSet candidates;    // stock rows the code may name
        int chosen = -1;       // row of candidates going into the basket
        State state = State::Waiting;
        QString reason;        // the server's or the reader's words for a failure
        bool ticked = false;
        // The last attempt broke off without an answer: the line may or may not be in the basket.
        bool uncertain = false;
        double basketQuantityBefore = -1; // the item's basket quantity before that attempt (-1: none)
        int stokno = 0;        // the item a repeated order names; 0 for a pasted code
    };

    /// Lookups run on this many connection copies at once.
    static constexpr int LookupWorkers = 4;
    /// The stock line dialog's limit, kept for lines that skip the dialog.
    static constexpr double MaxQuantity = 10000;

    /// All belong to the main window and outlive the window; sepet is the basket copy.
    QuickOrderWindow(QWidget *parent, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &sepet);
    ~QuickOrderWindow() override;

    void setInputText(const QString &text);
    /// Reads a .csv or .xlsx file into the input and matches it; a file that cannot be read is
    /// reported and leaves the input as it was.
    void openFile(const QString &path);
    /// Reads the input into the preview and looks every code up in the background.
    void eslestirClick();
    /// "Siparişi Tekrarla": an order's lines (as the order detail gives them) matched to their
    /// own items at today's prices and rates; an item the catalogue no longer offers is marked.
    void reorder(const DataSet &orderLines);
    void iptalClick();
    /// Adds or updates the ticked lines in the background, then reloads the basket once.
    void sepeteEkleClick();
    /// Settles item's match: a row of its candidates, or -1 for none.
    void choose(int item, int candidate);
    /// Ticks or unticks an item; only an item with a match can be ticked.
    void toggle(int item);

    const QList<Item> &items() const { return m_items; }
    const DataSet &preview() const { return m_preview; }
    bool busy() const { return m_busy; }

    static QString stateText(const Item &item);

    /// Escape and "Kapat": refused while lines are on their way into the basket.
    void reject() override;

    /// Where "Dosya Aç..." asks for a file; tests answer through it. Empty: cancelled.
    using OpenFileHook = std::function<QString(QWidget *parent)>;
    static void setOpenFileHook(OpenFileHook hook);

signals:
    void matchingFinished();
    void addingFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void dosyaAcClick();
    void match(const QList<QuickOrderLine> &lines, const QList<int> &stoknos);
    void pasteClipboard();
    // Many row changes reach the grid as one: the dataset's controls are off meanwhile.
    class BatchedRows {
    public:
        BatchedRows(QuickOrderWindow &window, bool many);
        ~BatchedRows() { end(); }
        BatchedRows(const BatchedRows &) = delete;
        BatchedRows &operator=(const BatchedRows &) = delete;
        /// Hands the rows to the grid now rather than at the end of the scope.
        void end();

    private:
        QuickOrderWindow &m_window;
        bool m_many;
        int m_focused;
    };

    void applyLookups(const std::shared_ptr<QuickOrderLookup> &job);
    void lookupDone(const std::shared_ptr<QuickOrderLookup> &job, int index);
    void lookupsEnded(const std::shared_ptr<QuickOrderLookup> &job);
    void addingEnded(const std::shared_ptr<QuickOrderAdding> &job);
    void refreshRow(int item);
    void refreshChoice();
    void refreshSummary();
    void setBusy(bool busy);

    std::unique_ptr<Ui::QuickOrderWindow> ui;
    DSConnection &m_bagc;
    TSonucBilgisi &m_sbilgi;
    DataSet &m_sepet;
    QList<Item> m_items;
    DataSet m_preview;
    std::shared_ptr<QuickOrderLookup> m_lookup;
    bool m_busy = false;
    bool m_adding = false;
    int m_focused = -1;
};

} // namespace vorpa
