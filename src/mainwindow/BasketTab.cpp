/*
 * Runs the basket tab: it builds the grid, the selection bar, the totals group and the button
 * panel on the page it is given, and drives every action on the shared basket dataset. Showing the
 * tab detaches the grid, starts the warning fetch on a thread of its own and the basket reload on
 * a worker with a cloned connection. The reload's completion moves the result into the dataset,
 * recomputes the totals and reattaches the grid. Marks go to the server on a private clone per
 * call, while deleting and sending use the main connection, close it afterwards and then reload
 * the basket through BasketLines.
 */
#include "BasketTab.h"

#include "BasketGrid.h"
#include "BasketLines.h"
#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "DataSetUtil.h"
#include "NumberFormat.h"
#include "ReportErrors.h"
#include "baglantiu.h"
#include "beklesinu.h"
#include "dialogs/ONAYSIPU.h"
#include "proxim.h"
#include "utils.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace vorpa {

namespace {

// Column names used by the lookups below: the order mark, where 1 means marked and any other value
// unmarked, and the line number that identifies a basket line to the server.
const QString Sec = QStringLiteral("SEC");
const QString Sirano = QStringLiteral("SIRANO");

// What one reload carries from the user-interface thread to the worker and back.
struct LoadJob {
    // The job owns the clone so the worker can release it on its own thread, and the worker never
    // touches the main connection.
    std::unique_ptr<DSConnection> connection;
    // The customer number is copied on the user-interface thread before the worker starts.
    int carino = 0;
    // Stays empty unless SepetiGetir produced a value, and then the completion leaves m_sepet as
    // it was.
    std::optional<DataSet> result;
};

// Closes the main connection when the work on it is over, however it ends.
struct CloseAfterwards {
    DSConnection &connection;
    // Runs on every way out of the scope, including an exception from the proxy call.
    ~CloseAfterwards() { connection.Close(); }
};

// The basket lines marked for the order, by line number.
QList<qint64> selectedLines(const DataSet &rows)
{
    QList<qint64> lines;
    // Without either column no line can be read and the list comes back empty, which
    // OrderArrivedDespiteFailure treats as nothing sent.
    const int sec = rows.fieldIndex(Sec);
    const int sirano = rows.fieldIndex(Sirano);
    if (sec < 0 || sirano < 0)
        return lines;
    for (int row = 0; row < rows.recordCount(); ++row)
        if (!rows.isNull(row, sec) && rows.intValue(row, sec) == 1)
            lines << rows.intValue(row, sirano);
    return lines;
}

// True as soon as a row's line number is in lines; without the line-number column the loop never
// runs and the result is false.
bool holdsAnyLine(const DataSet &rows, const QList<qint64> &lines)
{
    const int sirano = rows.fieldIndex(Sirano);
    for (int row = 0; sirano >= 0 && row < rows.recordCount(); ++row)
        if (lines.contains(rows.intValue(row, sirano)))
            return true;
    return false;
}

// Rounds to two decimals through roundTwo with the default locale; the totals round after each
// addition, not only at the end.
double round2(double value)
{
    return roundTwo(value, QLocale());
}

// The amount format with the default locale, used for every totals label.
QString amount(double value)
{
    return formatFloat(value, AmountFormat, QLocale());
}

// A Yes/No question with No as the default button; callers go on only when the result is
// ModalResult::Yes.
int ask(const QString &question)
{
    return ShowTurkishMessage(question, MessageKind::Confirmation, YesNoButtons, MessageButton::No);
}

// A message with a single OK button; its result is dropped.
void tell(const QString &text, MessageKind kind)
{
    ShowTurkishMessage(text, kind, OkButton, MessageButton::Ok);
}

} // namespace

BasketTab::BasketTab(const Controls &controls, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &sepet,
                     BasketLines &basket, QObject *parent)
    : QObject(parent), m_controls(controls), m_bagc(bagc), m_sbilgi(sbilgi), m_sepet(sepet), m_basket(basket)
{
    // The page and the menu must exist before the grid gets its dataset and the signals are wired,
    // since both use m_grid.
    buildPage();
    buildMenu();
    m_grid->setDataSet(&m_sepet);

    // A resize lays the columns out again only while the grid is enabled, so nothing happens while
    // a reload has it disabled.
    connect(m_grid, &DataGrid::resized, this, [this] {
        if (m_grid->isEnabled())
            Yerlestir();
    });
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { SatirDegistir(); });
    // Every switch to this tab's page starts a showing; Goster drops it while a reload still runs.
    connect(m_controls.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_controls.tabs->widget(index) == m_controls.page)
            Goster();
    });
}

void BasketTab::buildPage()
{
    QWidget *page = m_controls.page;
    QVBoxLayout *layout = PageLayout(page);
    m_grid = new DataGrid(page);
    m_grid->setObjectName(QStringLiteral("cxGrid2"));
    // BasketGrid sets up the columns and look before the grid joins the layout with stretch 1, so
    // it takes the leftover height.
    BasketGrid::setUp(*m_grid);
    layout->addWidget(m_grid, 1);

    // Selection bar: the two selection buttons and the overdue warning to their right.
    auto *selection = new QHBoxLayout;
    hepsiniSec = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton),
                                 QStringLiteral("Hepsini Seç"), page);
    secimleriKaldir = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton),
                                      QStringLiteral("Seçimleri Kaldır"), page);
    for (QPushButton *button : {hepsiniSec, secimleriKaldir}) {
        button->setMinimumSize(150, 36);
        // Without auto-default, a button that has the focus does not become the default button.
        button->setAutoDefault(false);
        selection->addWidget(button);
    }
    lbluyarbakiye = new QLabel(page);
    lbluyarbakiye->setObjectName(QStringLiteral("lbluyarbakiye"));
    QFont warningFont(QStringLiteral("Tahoma"));
    warningFont.setPixelSize(16);
    warningFont.setBold(true);
    lbluyarbakiye->setFont(warningFont);
    // A style sheet colour holds under every visual style, unlike the palette.
    lbluyarbakiye->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    lbluyarbakiye->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbluyarbakiye->setWordWrap(true);
    // Stretch 1 gives the warning all the width to the right of the buttons, where long text
    // wraps.
    selection->addWidget(lbluyarbakiye, 1);
    layout->addLayout(selection);

    // Bottom panel: the totals group (kept hidden; the confirmation reads its grand total) and
    // the stacked buttons at the right.
    auto *bottom = new QHBoxLayout;
    auto *group = new QGroupBox(QStringLiteral("Mesaj"), page);
    group->setObjectName(QStringLiteral("mesajGrup"));
    mesajGrup = group;
    auto *totals = new QGridLayout(group);
    // Adds a caption and a right-aligned value label on one grid row and returns the value label;
    // bold puts the caption's font, made bold, on both.
    auto addRow = [&](int row, const QString &caption, const char *name, bool bold) {
        auto *title = new QLabel(caption, group);
        auto *value = new QLabel(group);
        value->setObjectName(QString::fromLatin1(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont font = title->font();
            font.setBold(true);
            title->setFont(font);
            value->setFont(font);
        }
        totals->addWidget(title, row, 0);
        totals->addWidget(value, row, 1);
        return value;
    };
    aratoplaml = addRow(0, QStringLiteral("Toplam:"), "aratoplaml", false);
    indiriml = addRow(1, QStringLiteral("İndirim Toplam:"), "indiriml", false);
    nettutarl = addRow(2, QStringLiteral("Ara Toplam:"), "nettutarl", false);
    vergil = addRow(3, QStringLiteral("Vergi:"), "vergil", false);
    geneltoplaml = addRow(4, QStringLiteral("Genel Toplam:"), "geneltoplaml", true);
    group->hide();
    bottom->addWidget(group, 1);
    bottom->addStretch();

    tusPaneli = new QVBoxLayout;
    tusPaneli->setObjectName(QStringLiteral("tusPaneli"));
    gonder = new QPushButton(QStringLiteral("Gönder"), page);
    excelKaydet = new QPushButton(QStringLiteral("Excel Kaydet"), page);
    listedenEkle = new QPushButton(QStringLiteral("Listeden Ekle"), page);
    listedenEkle->setObjectName(QStringLiteral("listedenEkle"));
    listedenEkle->setToolTip(QStringLiteral("Yapıştırılan ya da dosyadan açılan listeyi sepete ekler (Ctrl+Shift+V)"));
    for (QPushButton *button : {gonder, excelKaydet, listedenEkle}) {
        button->setMinimumSize(160, 36);
        button->setAutoDefault(false);
        tusPaneli->addWidget(button);
    }
    bottom->addLayout(tusPaneli);
    layout->addLayout(bottom);

    // Marking all (1) and clearing all (0) share HepsiniIsaretle.
    connect(hepsiniSec, &QPushButton::clicked, this, [this] { HepsiniIsaretle(1); });
    connect(secimleriKaldir, &QPushButton::clicked, this, [this] { HepsiniIsaretle(0); });
    connect(gonder, &QPushButton::clicked, this, &BasketTab::Gonder);
    connect(excelKaydet, &QPushButton::clicked, this, &BasketTab::ExcelKaydet);
    // The tab only forwards the click; whoever listens to quickOrderRequested opens the quick
    // order.
    connect(listedenEkle, &QPushButton::clicked, this, &BasketTab::quickOrderRequested);
}

void BasketTab::buildMenu()
{
    // Parented to the grid and handed to it through setPopupMenu.
    m_menu = new QMenu(m_grid);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_menu->addAction(QStringLiteral("Satır Değiştir")), &QAction::triggered, this, &BasketTab::SatirDegistir);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Satır Sil")), &QAction::triggered, this, &BasketTab::SatirSil);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Hepsini Sil")), &QAction::triggered, this, &BasketTab::HepsiniSil);
    m_grid->setPopupMenu(m_menu);
}

void BasketTab::setCaption(const QString &caption)
{
    // The page's index is looked up on each call, so the caption lands on the right tab even after
    // tabs move.
    m_controls.tabs->setTabText(m_controls.tabs->indexOf(m_controls.page), caption);
}

void BasketTab::Goster()
{
    // A second showing before the worker's completion is dropped, not queued.
    if (m_loading)
        return;
    m_loading = true;
    // The old warning is cleared at once; the new one arrives later from CariBakiyeUyariBak's
    // thread.
    lbluyarbakiye->clear();
    m_controls.gifsepet->show();
    m_grid->setEnabled(false);
    // Detached before the dataset's updates go off, so the grid's model sees one reset only.
    m_grid->setDataSet(nullptr);
    // disableControls and beginUpdate are paired with enableControls and endUpdate in reload's
    // completion, which must run for the grid to be usable again.
    m_sepet.disableControls();
    m_grid->beginUpdate();

    // Both fetches start together, so the warning may arrive before or after the basket.
    CariBakiyeUyariBak();
    reload();
}

void BasketTab::reload()
{
    // Shared by the worker and the completion, so the connection and the result live until the
    // later of the two has finished.
    auto job = std::make_shared<LoadJob>();
    // The clone and the customer number are taken here on the user-interface thread; the worker
    // uses only the job.
    job->connection = m_bagc.CloneConnection();
    job->carino = m_sbilgi.CARINO();
    StartAsync([job] {
        // Its socket belongs to this thread, so it must not outlive the job here.
        struct Release {
            LoadJob &job;
            ~Release() { job.connection.reset(); }
        } release{*job};
        job->result = BasketLines::SepetiGetir(*job->connection, job->carino);
    })->Await(
        [this, job] {
            if (job->result)
                m_sepet = std::move(*job->result);
            if (m_sepet.isActive()) {
                // The caption shows the line count in front of the tab name; 12 lines give
                // "12=Sepet".
                setCaption(QString::number(m_sepet.recordCount()) + QLatin1Char('=') + Caption);
                SepetToplamHesapla();
            }
            m_sepet.enableControls();
            m_grid->setEnabled(true);
            m_grid->setDataSet(&m_sepet);
            m_grid->endUpdate();
            m_controls.gifsepet->hide();
            // Cleared before loadFinished, so a listener can start the next showing at once.
            m_loading = false;
            Yerlestir();
            emit loadFinished();
        },
        this);
}

void BasketTab::CariBakiyeUyariBak()
{
    // A shared pointer, so the thread's lambda holds the clone; it is closed and reset on that
    // thread.
    std::shared_ptr<DSConnection> copy = m_bagc.CloneConnection();
    const int carino = m_sbilgi.CARINO();
    // The pointer turns null once the tab is destroyed, which the queued callback checks.
    const QPointer<BasketTab> self(this);
    QThread *thread = QThread::create([copy, carino, self]() mutable {
        std::optional<QString> text;
        // Retry mode 0 here. When the connection cannot be opened, text stays empty and the label
        // is left as it was.
        if (OpenConnectionWithRetry(*copy, 0)) {
            try {
                TServerMethods1Client proxy(*copy);
                text = proxy.CariVadeGunGecmismiBul(carino);
            } catch (const std::exception &) {
                // A server error gives an empty text rather than none, so the label is set blank.
                text = QString();
            }
            copy->Close();
        }
        copy.reset();
        // The tab is looked at only on the user-interface thread, where it may have gone meanwhile.
        QMetaObject::invokeMethod(
            qApp,
            [self, text] {
                if (!self)
                    return;
                if (text)
                    self->lbluyarbakiye->setText(*text);
                // Emitted even when nothing was fetched, so listeners learn that the fetch has
                // ended.
                emit self->warningShown();
            },
            Qt::QueuedConnection);
    });
    // The thread object deletes itself once its function has returned.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void BasketTab::SepetToplamHesapla()
{
    // t, i and v add up the amount, the discount and the tax of the marked lines; an inactive
    // dataset leaves all three at zero.
    double t = 0, i = 0, v = 0;
    if (m_sepet.isActive()) {
        // fieldIndexOrThrow throws when a column is missing, and then no label is updated.
        const int sec = m_sepet.fieldIndexOrThrow(Sec);
        const int tutar = m_sepet.fieldIndexOrThrow(QStringLiteral("TUTAR"));
        const int indirim = m_sepet.fieldIndexOrThrow(QStringLiteral("INDIRIMTUTAR"));
        const int vergi = m_sepet.fieldIndexOrThrow(QStringLiteral("VERGITUTARI"));
        // The loop moves the dataset's current record.
        for (m_sepet.first(); !m_sepet.eof(); m_sepet.next()) {
            const int row = m_sepet.recNo();
            if (m_sepet.intValue(row, sec) != 1)
                continue;
            t = round2(t + m_sepet.doubleValue(row, tutar));
            i = round2(i + m_sepet.doubleValue(row, indirim));
            v = round2(v + m_sepet.doubleValue(row, vergi));
        }
    }
    // Net is the total minus the discount, and the grand total is net plus tax. Example: marked
    // amounts 100.00 and 50.50 with discounts 10.00 and 0.50 and tax 18.00 give n = 140.00 and g =
    // 158.00.
    const double n = round2(t - i);
    const double g = round2(n + v);
    aratoplaml->setText(amount(t));
    indiriml->setText(amount(i));
    vergil->setText(amount(v));
    nettutarl->setText(amount(n));
    // Gonder passes this label's text to the confirmation dialog as the grand total.
    geneltoplaml->setText(amount(g));
}

void BasketTab::SecimKaydet(int sirano, int secim)
{
    // A fresh clone for each call, so HepsiniIsaretle opens one connection per line.
    const std::unique_ptr<DSConnection> copy = m_bagc.CloneConnection();
    // Retry mode 1; when the clone cannot be opened, the mark stays in the local dataset only.
    if (!OpenConnectionWithRetry(*copy, 1))
        return;
    try {
        TServerMethods1Client proxy(*copy);
        proxy.SepetSecimGuncelle(sirano, secim);
    } catch (const std::exception &) {
        // The mark stays in the basket copy; the next reload shows the server's.
    }
    copy->Close();
}

int BasketTab::focusedSirano() const
{
    // The focused row's line number, or -1 when the focused value is null; the 64-bit value is
    // narrowed to int.
    const QVariant value = m_grid->focusedValue(Sirano);
    return value.isNull() ? -1 : int(value.toLongLong());
}

void BasketTab::SatirDegistir()
{
    const int sirano = focusedSirano();
    // Both actions need the dataset's current record on the focused line, and locate moves it
    // there.
    if (sirano < 0 || !m_sepet.locate(Sirano, sirano))
        return;
    // A 0 mark becomes 1 and any other value becomes 0; the local post, the server write and the
    // totals follow in that order.
    if (m_grid->focusedColumn() == m_grid->columnIndex(Sec)) {
        const int mark = m_sepet.fieldByName(Sec).toInt() == 0 ? 1 : 0;
        m_sepet.edit();
        m_sepet.setFieldValue(Sec, mark);
        m_sepet.post();
        SecimKaydet(sirano, mark);
        SepetToplamHesapla();
        return;
    }
    // Any other column opens the line through BasketLines, and ReportErrors shows any error.
    ReportErrors([this, sirano] { m_basket.SepetSatiriAc(sirano); });
}

void BasketTab::SatirSil()
{
    const int sirano = focusedSirano();
    if (sirano < 0 || !m_sepet.locate(Sirano, sirano))
        return;
    // The description is built from the located record before the question and is sent along with
    // the delete.
    const QString aciklamam =
        m_sepet.fieldByName(QStringLiteral("BARKOD")).toString() + QLatin1Char('-')
        + m_sepet.fieldByName(QStringLiteral("STOKADI")).toString();
    if (ask(QStringLiteral("Satırı silmek istiyor musunuz ")) != ModalResult::Yes)
        return;
    // When the main connection cannot be opened, the lambda returns without deleting and without a
    // message.
    ReportErrors([&] {
        if (!OpenConnectionWithRetry(m_bagc, 1))
            return;
        {
            // The inner scope closes the main connection before SepetiYenile reloads the basket.
            CloseAfterwards closing{m_bagc};
            // The server call gets a pointer to a copy of the session info, not to m_sbilgi.
            TSonucBilgisi copy;
            copy.Kopyala(m_sbilgi);
            TServerMethods1Client proxy(m_bagc);
            proxy.SepetSatirSil(&copy, sirano, aciklamam);
        }
        m_basket.SepetiYenile();
        tell(QStringLiteral("Satır silindi !"), MessageKind::Information);
    });
}

void BasketTab::HepsiniSil()
{
    // An empty basket asks nothing.
    if (!HasRows(m_sepet))
        return;
    if (ask(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz ")) != ModalResult::Yes)
        return;
    ReportErrors([&] {
        TSonucBilgisi copy;
        copy.Kopyala(m_sbilgi);
        if (!OpenConnectionWithRetry(m_bagc, 1))
            return;
        {
            CloseAfterwards closing{m_bagc};
            TServerMethods1Client proxy(m_bagc);
            proxy.SepetHepsiniSil(&copy);
            // The message is shown while the connection is still open; it closes when the scope
            // ends, before the reload.
            tell(QStringLiteral("Sepet Silindi !"), MessageKind::Information);
        }
        m_basket.SepetiYenile();
    });
}

void BasketTab::HepsiniIsaretle(int secim)
{
    if (m_sepet.isActive()) {
        // Each row is edited and posted, then written to the server on its own connection; a
        // failed write leaves that line marked locally only.
        for (m_sepet.first(); !m_sepet.eof(); m_sepet.next()) {
            m_sepet.edit();
            m_sepet.setFieldValue(Sec, secim);
            m_sepet.post();
            SecimKaydet(int(m_sepet.fieldByName(Sirano).toLongLong()), secim);
        }
    }
    SepetToplamHesapla();
    // Focus goes back to the search field, with its text selected, when the field exists and is
    // enabled.
    if (m_controls.araedit && m_controls.araedit->isEnabled()) {
        m_controls.araedit->selectAll();
        m_controls.araedit->setFocus();
    }
}

void BasketTab::Gonder()
{
    // The confirmation and the sending wait in nested event loops, where a second click would
    // otherwise send the same order again.
    if (m_sending)
        return;
    if (!HasSelectedRows(m_sepet)) {
        tell(QStringLiteral("Gönderilecek Parça Yok "), MessageKind::Warning);
        return;
    }
    // The flag and the button are reset after ReportErrors returns, whichever way the lambda ends.
    m_sending = true;
    gonder->setEnabled(false);
    ReportErrors([this] {
        // The dialog gets the warning text and the grand total as they are shown, and Label3 is
        // then set to the warning again.
        const std::unique_ptr<TONAYSIP> dialog =
            TONAYSIP::Ac(m_controls.window, m_bagc, lbluyarbakiye->text(), m_sbilgi, geneltoplaml->text());
        dialog->Label3->setText(lbluyarbakiye->text());
        if (dialog->exec() != TONAYSIP::Onaylandi)
            return;
        // The marked line numbers are taken before sending, since the reload after a failure
        // replaces m_sepet.
        const QList<qint64> sent = selectedLines(m_sepet);
        // Reset before each send; only SiparisGonder sets it, once its connection is open.
        m_sendReachedServer = false;
        QString failure;
        bool stored = false;
        try {
            // A thrown error is kept as text so the lost-answer check can still run before the
            // error is shown.
            stored = SiparisGonder(dialog->KN, dialog->kt, dialog->aciklamagir->toPlainText(), dialog->td);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (stored) {
            tell(QStringLiteral("Siparişiniz Gönderildi !"), MessageKind::Information);
            // After a stored order the basket is reloaded from the server.
            m_basket.SepetiYenile();
            return;
        }
        // The call may have reached the server and its order been stored although the answer
        // was lost (a dropped connection, a restarted server): the basket then tells, because
        // the server takes the ordered lines out of it in the same transaction.
        if (m_sendReachedServer && OrderArrivedDespiteFailure(sent)) {
            tell(LostAnswerText, MessageKind::Warning);
            return;
        }
        // A false result without an exception gets the generic error text; otherwise the
        // exception's own text is shown.
        if (failure.isEmpty())
            tell(QStringLiteral("Sipariş Göndermede Hata"), MessageKind::Error);
        else
            ShowApplicationError(failure);
    });
    gonder->setEnabled(true);
    m_sending = false;
}

bool BasketTab::OrderArrivedDespiteFailure(const QList<qint64> &sent)
{
    // With no sent lines there is nothing to compare, so no arrival is claimed.
    if (sent.isEmpty())
        return false;
    try {
        // A reload that reports failure also leaves the send's own error standing.
        if (!m_basket.SepetiYenile())
            return false;
    } catch (const std::exception &) {
        // The basket cannot be read either: nothing can be said, the send's own failure stands.
        return false;
    }
    // Example: when lines {7, 12} were sent, a reloaded basket holding 9 and 12 gives false, and
    // one holding only 9 gives true.
    return !holdsAnyLine(m_sepet, sent);
}

bool BasketTab::SiparisGonder(int KN, int kt, const QString &aciklama, int td)
{
    // A failed open returns false with m_sendReachedServer still false, so Gonder skips the
    // lost-answer check.
    TSonucBilgisi copy;
    copy.Kopyala(m_sbilgi);
    if (!OpenConnectionWithRetry(m_bagc, 1))
        return false;
    m_sendReachedServer = true;
    CloseAfterwards closing{m_bagc};
    TServerMethods1Client proxy(m_bagc);
    // CloseAfterwards closes the connection after this call returns or throws; the result tells
    // whether the order was stored.
    return proxy.SiparisKaydet(&copy, m_sbilgi.CARINO(), td, kt, aciklama, m_sbilgi.Sirano(), KN);
}

void BasketTab::ExcelKaydet()
{
    m_grid->exportWithDialog(m_controls.window);
}

int BasketTab::screenWidth() const
{
    // A set width takes precedence over the real screen; a grid without a screen gives 0.
    if (m_screenWidth > 0)
        return m_screenWidth;
    const QScreen *screen = m_grid->screen();
    return screen ? screen->geometry().width() : 0;
}

void BasketTab::Yerlestir()
{
    // BasketGrid picks the column layout from that width.
    BasketGrid::layOut(*m_grid, screenWidth());
}

} // namespace vorpa
