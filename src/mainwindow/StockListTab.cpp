/*
 * Drives the stock list tab: its grid over the shared stok DataSet, the pop-up menu and two
 * background searches. Ara and MuadilleriAra both copy the session, clone the connection and run
 * the server's stock search in a worker through StartAsync, then finish on the user-interface
 * thread through Await with this as context. m_searching and the disabled search field keep a
 * second search from starting while one runs. m_marked names the item whose row gets
 * MarkedRowColor after an alternates search and is reset by every other search or clearing.
 */
#include "StockListTab.h"

#include "AlternateParts.h"
#include "BasketLines.h"
#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "DataSetUtil.h"
#include "ReportErrors.h"
#include "StockListGrid.h"
#include "baglantiu.h"
#include "beklesinu.h"
#include "proxim.h"
#include "staff/hareket_stoku.h"
#include "staff/tumsiparislerU.h"
#include "utils.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace vorpa {

namespace {

// What one search carries from the user-interface thread to the worker and back.
struct SearchJob {
    QString text;
    TSonucBilgisi session;
    std::unique_ptr<DSConnection> connection;
    DataSet previous; // the last result, freed by the worker rather than the user-interface thread
    DataSet result;
    // It starts as true, so every early return in the worker counts as a failure.
    bool failed = true;
};

// The OEM number searches behind "Muadillerini Göster".
struct AlternatesJob {
    QStringList codes;
    int stokno = 0;
    TSonucBilgisi session;
    std::unique_ptr<DSConnection> connection;
    DataSet result;
    bool failed = true;
};

} // namespace

StockListTab::StockListTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &stok,
                           BasketLines &basket, QObject *parent)
    : QObject(parent), m_controls(controls), m_bagc(bagc), m_sbilgi(sbilgi), m_stok(stok), m_basket(basket)
{
    m_grid = new DataGrid(controls.page);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    QVBoxLayout *layout = PageLayout(controls.page);
    layout->addWidget(m_grid);
    StockListGrid::setUp(*m_grid);
    m_grid->setDataSet(&m_stok);
    // Checked for each row the grid paints; it gives an invalid colour, which means no special
    // background, unless the row's stock number equals m_marked.
    m_grid->setRowColor([this](int row) {
        const int column = m_stok.fieldIndex(QStringLiteral("STOK_STOKNO"));
        // m_marked of 0 marks nothing, and a missing STOK_STOKNO field or a row out of range also
        // marks nothing.
        const bool marked = m_marked > 0 && column >= 0 && row >= 0 && row < m_stok.recordCount()
            && m_stok.value(row, column).toInt() == m_marked;
        return marked ? MarkedRowColor : QColor();
    });
    buildMenu();

    // While a search runs the field is disabled and the grid has no dataset, so a resize then is
    // not laid out.
    connect(m_grid, &DataGrid::resized, this, [this] {
        if (m_controls.araedit->isEnabled())
            Yerlestir();
    });
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { SepeteEkle(); });
    connect(m_controls.araedit, &QLineEdit::returnPressed, this, &StockListTab::Ara);
    if (m_controls.ara)
        connect(m_controls.ara, &QAbstractButton::clicked, this, [this] {
            if (m_controls.araedit->isEnabled())
                Ara();
        });
    if (m_controls.temizle)
        connect(m_controls.temizle, &QAbstractButton::clicked, this, &StockListTab::Temizle);
}

void StockListTab::buildMenu()
{
    m_menu = new QMenu(m_grid);
    m_menu->setObjectName(QStringLiteral("popstok"));
    connect(m_menu->addAction(QStringLiteral("Sepete Ekle")), &QAction::triggered, this, &StockListTab::SepeteEkle);
    m_menu->addSeparator();
    // Kept in the menu for its place; it has nothing to show from here.
    m_menu->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Siparişleri Göster")), &QAction::triggered, this,
            &StockListTab::SiparisleriGoster);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Stok Hareketleri")), &QAction::triggered, this,
            &StockListTab::StokHareketleri);
    m_menu->addSeparator();
    m_alternates = m_menu->addAction(QStringLiteral("Muadillerini Göster"));
    m_alternates->setObjectName(QStringLiteral("muadiller"));
    connect(m_alternates, &QAction::triggered, this, &StockListTab::MuadilleriGoster);
    // Offered only for an item with an OEM number to search for.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // Worked out again each time the menu opens, from the focused row's OEM numbers; a row
        // without any disables the entry.
        m_alternates->setEnabled(!AlternateParts::oemNumbers(m_stok, m_grid->focusedRow()).isEmpty());
    });
    m_grid->setPopupMenu(m_menu);
}

void StockListTab::setCaption(const QString &caption)
{
    m_controls.tabs->setTabText(m_controls.tabs->indexOf(m_controls.page), caption);
}

void StockListTab::makeActive()
{
    m_controls.tabs->setCurrentWidget(m_controls.page);
}

void StockListTab::Ara()
{
    // Enter and the search button both end here, so this guard is the only thing that stops a
    // second search.
    if (m_searching || !m_controls.araedit->isEnabled())
        return;
    m_searching = true;
    m_marked = 0;
    makeActive();
    m_controls.araedit->setEnabled(false);
    m_controls.gifstokara->show();
    // The grid is detached before m_stok is moved out, so it never reads the dataset while it is
    // being replaced; it is attached again in the completion lambda.
    m_grid->setDataSet(nullptr);
    // Paired with endUpdate in the completion lambda, which runs whether the search succeeds or
    // fails.
    m_grid->beginUpdate();
    m_grid->clearFilters();

    auto job = std::make_shared<SearchJob>();
    job->text = m_controls.araedit->text();
    job->session.Kopyala(m_sbilgi);
    job->connection = m_bagc.CloneConnection();
    // The old rows travel to the worker inside the job.
    job->previous = std::move(m_stok);
    StartAsync([job] {
        // Assigning an empty DataSet releases the old rows on the worker thread.
        job->previous = DataSet();
        try {
            if (!OpenConnectionWithRetry(*job->connection, 0))
                return;
            {
                TServerMethods1Client proxy(*job->connection);
                job->result = proxy.VorpaStokAraGetir(job->text, &job->session);
            }
            job->connection->Close();
            // A packet without the discount rates is not a stock list.
            if (job->result.fieldIndex(QStringLiteral("IND1")) < 0)
                return;
            SetFloatDisplayFormat(job->result);
            job->failed = false;
        } catch (const std::exception &) {
            job->failed = true;
        }
        // Its socket belongs to this thread, so it must not outlive the job here.
        job->connection.reset();
    })->Await(
        [this, job] {
            // On failure m_stok is not assigned a result; further down its rows are cleared if it
            // is active.
            if (!job->failed) {
                m_stok = std::move(job->result);
                // For example 25 rows give the caption "25=Stok Listesi".
                setCaption(QString::number(m_stok.recordCount()) + QLatin1Char('=') + Caption);
            }
            m_controls.araedit->setEnabled(true);
            m_grid->setDataSet(&m_stok);
            m_grid->endUpdate();
            m_controls.araedit->selectAll();
            m_controls.araedit->setFocus();
            m_controls.gifstokara->hide();
            m_searching = false;
            if (job->failed) {
                if (m_stok.isActive())
                    m_stok.clearRows();
                ShowTurkishMessage(ConnectionFailedText, MessageKind::Error, OkButton, MessageButton::Ok);
                setCaption(Caption);
            }
            // Sent after the field is enabled again and the failure message has closed, so a
            // handler can start the next search.
            emit searchFinished(!job->failed);
        },
        this);
}

void StockListTab::AraMetin(const QString &text)
{
    // The text is put in the field even during a search; only the search itself is skipped then.
    m_controls.araedit->setText(text);
    if (m_controls.araedit->isEnabled())
        Ara();
}

void StockListTab::Temizle()
{
    // Clearing is refused during a search, while m_stok is in the worker's hands.
    if (!m_controls.araedit->isEnabled())
        return;
    if (m_stok.isActive()) {
        m_stok.clearRows();
        setCaption(Caption);
    }
    m_marked = 0;
    makeActive();
    m_grid->clearFilters();
    m_controls.araedit->clear();
    m_controls.araedit->selectAll();
    m_controls.araedit->setFocus();
}

void StockListTab::CariDegisti()
{
    m_marked = 0;
    if (m_stok.isActive())
        m_stok.clearRows();
    // Unlike Temizle, which shows the plain caption, a customer change always shows a count of
    // zero.
    setCaption(QStringLiteral("0=") + Caption);
    makeActive();
    m_controls.araedit->selectAll();
    m_controls.araedit->setFocus();
}

int StockListTab::focusedStockNo() const
{
    const QVariant value = m_grid->focusedValue(QStringLiteral("STOK_STOKNO"));
    // -1 means no focused row or no stock number on it, and each menu action below treats it as
    // nothing to do.
    return value.isNull() ? -1 : value.toInt();
}

void StockListTab::SepeteEkle()
{
    const int row = m_grid->focusedRow();
    if (row < 0)
        return;
    ReportErrors([this, row] { m_basket.SepeteEkle(m_stok, row, true); });
}

void StockListTab::SiparisleriGoster()
{
    const int stokno = focusedStockNo();
    if (stokno < 0)
        return;
    ReportErrors([this, stokno] {
        // Ac may give no window, and then nothing is shown.
        const std::unique_ptr<Ttumsiparisler> window = Ttumsiparisler::Ac(m_controls.window, m_sbilgi, stokno, m_bagc);
        if (window)
            window->exec();
    });
}

void StockListTab::StokHareketleri()
{
    const int stokno = focusedStockNo();
    if (stokno < 0)
        return;
    ReportErrors([this, stokno] {
        const std::optional<DataSet> movements = Thareket_stok::HareketleriGetir(m_bagc, m_sbilgi.CARINO(), stokno);
        // No movements, for example a failed fetch, means no window.
        if (!movements)
            return;
        const std::unique_ptr<Thareket_stok> window = Thareket_stok::Ac(m_controls.window, *movements);
        window->exec();
    });
}

void StockListTab::Yerlestir()
{
    StockListGrid::layOut(*m_grid, m_controls.window->width());
}

void StockListTab::MuadilleriGoster()
{
    const int row = m_grid->focusedRow();
    if (row < 0)
        return;
    MuadilleriAra(focusedStockNo(), AlternateParts::oemNumbers(m_stok, row));
}

void StockListTab::MuadilleriAra(int stokno, const QStringList &codes)
{
    // The same guard as Ara. Unlike Ara, the grid and m_stok are left as they are while this
    // search runs, so a failure or an empty result keeps the current list.
    if (m_searching || !m_controls.araedit->isEnabled())
        return;
    if (codes.isEmpty()) {
        ShowTurkishMessage(QStringLiteral("Bu parçanın OEM numarası yok; muadili aranamaz."), MessageKind::Information,
                           OkButton, MessageButton::Ok);
        return;
    }
    m_searching = true;
    m_controls.araedit->setEnabled(false);
    m_controls.gifstokara->show();

    auto job = std::make_shared<AlternatesJob>();
    job->codes = codes;
    job->stokno = stokno;
    job->session.Kopyala(m_sbilgi);
    job->connection = m_bagc.CloneConnection();
    StartAsync([job] {
        try {
            if (!OpenConnectionWithRetry(*job->connection, 0))
                return;
            QList<DataSet> results;
            {
                TServerMethods1Client proxy(*job->connection);
                // Each code is searched in turn on one connection. A single answer that is not a
                // stock list throws, so the whole search fails and nothing partial is merged.
                for (const QString &code : std::as_const(job->codes)) {
                    results << proxy.VorpaStokAraGetir(code, &job->session);
                    if (results.constLast().fieldIndex(QStringLiteral("IND1")) < 0)
                        throw std::runtime_error("not a stock list");
                }
            }
            job->connection->Close();
            // merge gets every answer in code order, together with the item's own stock number.
            job->result = AlternateParts::merge(results, job->codes, job->stokno);
            SetFloatDisplayFormat(job->result);
            job->failed = false;
        } catch (const std::exception &) {
            job->failed = true;
        }
        // The socket belongs to the worker thread, so it is released here on both the success and
        // the failure path.
        job->connection.reset();
    })->Await(
        [this, job] {
            m_controls.araedit->setEnabled(true);
            m_controls.gifstokara->hide();
            m_searching = false;
            if (job->failed) {
                // The list the dealer was looking at stays.
                ShowTurkishMessage(ConnectionFailedText, MessageKind::Error, OkButton, MessageButton::Ok);
                emit searchFinished(false);
                return;
            }
            // Counts the rows that are not the item itself. A result holding only the item, or no
            // rows at all, gives 0 and keeps the old list.
            const int column = job->result.fieldIndex(QStringLiteral("STOK_STOKNO"));
            int others = 0;
            for (int row = 0; row < job->result.recordCount(); ++row)
                others += job->result.value(row, column).toInt() != job->stokno ? 1 : 0;
            if (others == 0) {
                ShowTurkishMessage(QStringLiteral("Bu parçanın muadili bulunamadı."), MessageKind::Information, OkButton,
                                   MessageButton::Ok);
                emit searchFinished(true);
                return;
            }
            // Detached before the assignment, in the same way as in Ara.
            m_grid->setDataSet(nullptr);
            m_grid->clearFilters();
            m_stok = std::move(job->result);
            // Set only after a successful alternates search, so the row colour lambda marks this
            // item until the next search or clearing.
            m_marked = job->stokno;
            m_grid->setDataSet(&m_stok);
            setCaption(QString::number(m_stok.recordCount()) + QLatin1Char('=') + Caption);
            makeActive();
            m_grid->setFocusedRow(0);
            emit searchFinished(true);
        },
        this);
}

} // namespace vorpa
