/*
 * Lists one customer's open order balances in a grid, with totals below and a footer describing
 * the focused order. A context menu offers deleting a balance, changing its quantity or, for role
 * 2, changing its price. Ac builds the window and applies the role rules. BakiyeAlalim loads rows
 * through SunucuCagir, swaps them into bakiyesepet, redraws the totals and refocuses the previous
 * line, and each change of focused row fetches that order's footer into asagi. Every server call
 * opens bagim, works on a fresh proxy and closes it again. bagim and bilgi are borrowed and are
 * read until the window is destroyed.
 */
#include "bakiyesiparisleru.h"

#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSetUtil.h"
#include "GridIcons.h"
#include "NumberFormat.h"
#include "ResultReader.h"
#include "bakiyedegistiru.h"
#include "fiyatdegistiru.h"
#include "proxim.h"
#include "ui_bakiyesiparisleru.h"
#include "utils.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

using vorpa::ColumnKind;
using vorpa::GridColumn;
using vorpa::Hidden;
using vorpa::NotOffered;
using vorpa::Offered;
using vorpa::Shown;

namespace {

// Every column is named after its field, as the openers address them.
QString columnName(const QString &field)
{
    // A grid column's object name is this prefix plus its field, e.g. cxGridDBTableView1SIRANO,
    // and setAvailable finds columns by the same rule.
    return QStringLiteral("cxGridDBTableView1") + field;
}

GridColumn column(const char *caption, const char *field, int weight, vorpa::ColumnVisibility shown,
                  vorpa::ColumnOffer offered, ColumnKind kind = ColumnKind::Text)
{
    const QString f = QString::fromLatin1(field);
    // A null caption shows the field name itself, so SIRANO is captioned SIRANO.
    const QString c = caption ? QString::fromUtf8(caption) : f;
    return GridColumn(c, f, weight, shown, offered, kind, columnName(f));
}

GridColumn number(const char *caption, const char *field, int weight, vorpa::ColumnVisibility shown,
                  vorpa::ColumnOffer offered)
{
    return column(caption, field, weight, shown, offered, ColumnKind::Number);
}

QList<GridColumn> balanceColumns()
{
    // Shown and Offered columns appear at once, and Hidden but Offered ones can be chosen by the
    // user. Hidden and NotOffered ones stay out of reach unless RolKuraliUygula makes them
    // available (ILKFIYAT, ELDEKI, ALINANSIPARIS, VERILENSIPARIS).
    QList<GridColumn> columns = {
        column("Sipariş Tarihi", "VERILISTARIHI", 1, Shown, Offered),
        column("Barkod", "BARKOD", 2, Shown, Offered),
        column("FinishKod", "FINISHKOD", 2, Shown, Offered),
        column("OEMNo", "OEMNO", 2, Shown, Offered),
        column("Stok Açıklama", "STOKADI", 3, Shown, Offered),
        number("Miktar", "MIKTAR", 1, Shown, Offered),
        number("Birim Fiyat", "BIRIMFIYAT", 1, Shown, Offered),
        number("İlk Fiyat", "ILKFIYAT", 1, Hidden, NotOffered),
        number("Tutar", "TUTAR", 1, Shown, Offered),
        column("İn.Oranı%", "INDIRIMYAZI", 2, Shown, Offered, ColumnKind::CenteredText),
        number("Net Fiyat", "NETBIRIMFIYAT", 1, Shown, Offered),
        number("KDV", "KDV", 1, Shown, Offered),
        number("Vergi Tutarı", "VERGITUTARI", 1, Shown, Offered),
        number("Net Tutar", "NETTUTAR", 1, Shown, Offered),
        column("Veren", "VEREN", 1, Shown, Offered),
        number("Teslim Edilen", "TESLIMEDILEN", 1, Shown, Offered),
        number("Kalan Bakiye", "KALAN", 1, Shown, Offered),
        number("Eldeki", "ELDEKI", 1, Hidden, NotOffered),
        column("Durum", "DURUM", 1, Shown, Offered, ColumnKind::StatusIcon),
        number(nullptr, "ALINANSIPARIS", 1, Hidden, NotOffered),
        number(nullptr, "VERILENSIPARIS", 1, Hidden, NotOffered),

        column("Tarih", "TARIH", 1, Hidden, Offered),
        number("İn.Oranı%", "INDIRIMORANI1", 1, Hidden, Offered),
        number(nullptr, "INDIRIMORANI2", 1, Hidden, Offered),
        number(nullptr, "INDIRIMORANI3", 1, Hidden, Offered),
        number(nullptr, "INDIRIMORANI4", 1, Hidden, Offered),
        column("Kur", "KUR", 1, Hidden, Offered),
        column("Saat", "SAAT", 1, Hidden, Offered),
        column("Açıklama", "ACIKLAMA", 1, Hidden, Offered),
        column(nullptr, "OEM1", 1, Hidden, Offered),
        column(nullptr, "OEM2", 1, Hidden, Offered),
        column(nullptr, "OEM3", 1, Hidden, Offered),
        column(nullptr, "OEM4", 1, Hidden, Offered),
        column(nullptr, "DIGERADI", 1, Hidden, Offered),
        column(nullptr, "DPKOD", 1, Hidden, Offered),
        column("Marka", "MARKA", 1, Hidden, Offered),
        column("Model", "MODEL", 1, Hidden, Offered),
        column("Ana Grup", "ANAGRUP", 1, Hidden, Offered),
        column("Özel Kod", "OZELKOD", 1, Hidden, Offered),
        column(nullptr, "PKOD", 1, Hidden, Offered),
    };
    // The keys the window works with, never shown.
    const std::pair<const char *, const char *> keys[] = {
        {nullptr, "SIRANO"},      {"Sipariş No", "SIPARISNO"}, {nullptr, "AKTAR"},       {nullptr, "STOKNO"},
        {"İndirim Tutar", "INDIRIMTUTAR"}, {nullptr, "KURTL"}, {nullptr, "VERENIDNO"},   {nullptr, "TESLIMID"},
        {nullptr, "KARGOID"},     {nullptr, "IDNO"},           {nullptr, "VERENSIRANO"}, {"Cari Kod", "CARIKOD"},
        {"Cari Adı", "CARIADI"},  {nullptr, "STOK_STOKNO"},    {nullptr, "URETICIKODU"}, {nullptr, "TESLIM"},
        {nullptr, "KARGO"},       {nullptr, "STOKHAR_NO"}};
    // These are appended after the others. The menu actions read SIRANO, STOK_STOKNO, STOKHAR_NO
    // and IDNO from the focused row through Deger.
    for (const auto &[caption, field] : keys)
        columns.append(column(caption, field, 1, Hidden, NotOffered));
    return columns;
}

// Shows a column and lets the user choose it, or takes it away for good.
void setAvailable(vorpa::DataGrid *grid, const char *field, bool available)
{
    const QString name = columnName(QString::fromLatin1(field));
    // Visibility and offer change together, so false also removes the column from the user's
    // choice.
    grid->setColumnVisible(name, available);
    grid->setColumnOffered(name, available);
}

} // namespace

Tbakiyesiparisler::Tbakiyesiparisler(QWidget *AOwner)
    : QDialog(AOwner), ui(std::make_unique<Ui::Tbakiyesiparisler>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    cxGrid1 = ui->cxGrid1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    BuildGrid();
    BuildLegend();
    // BuildGrid comes before BuildMenu, which attaches the menu to the grid. BuildMenu creates F1,
    // which RolKuraliUygula later shows for role 2.
    BuildMenu();

    const std::pair<QLabel *, QWidget *> pairs[] = {
        {ui->Label1, ui->_sipdurun}, {ui->Label2, ui->_teslimcinsi}, {ui->Label3, ui->_kargocinsi},
        {ui->Label4, ui->_kargo},    {ui->Label5, ui->_veren},       {ui->Label6, ui->_sizin},
        {ui->Label7, ui->_bizim},    {ui->Label8, ui->aratoplaml},   {ui->Label9, ui->indiriml},
        {ui->Label10, ui->nettutarl}, {ui->Label11, ui->vergil},     {ui->Label12, ui->geneltoplaml}};
    for (const auto &[caption, value] : pairs)
        value->setAccessibleName(caption->text());

    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, [this] { cxGrid1->exportWithDialog(this); });
    // No rows are loaded yet, so the totals start from an empty list.
    ToplamlariGoster();
}

Tbakiyesiparisler::~Tbakiyesiparisler()
{
    // The grid must not call back into this window's parts while they go.
    cxGrid1->disconnect(this);
    // bakiyesepet is a member and is destroyed before the QDialog base deletes the grid as a
    // child, so the grid is detached from it first.
    cxGrid1->setDataSet(nullptr);
}

void Tbakiyesiparisler::BuildGrid()
{
    vorpa::GridLook look = cxGrid1->look();
    look.font = vorpa::GridLook::defaultFont(QStringLiteral("Tahoma"), 13, false);
    look.rowHeight = 40;
    look.headerHeight = 40;
    cxGrid1->setLook(look);
    cxGrid1->setColumns(balanceColumns());
    // Footer summaries: the row count on VERILISTARIHI and the sums of MIKTAR and KALAN.
    cxGrid1->setSummaries({
        {vorpa::SummaryKind::Count, QStringLiteral("VERILISTARIHI")},
        {vorpa::SummaryKind::Sum, QStringLiteral("MIKTAR")},
        {vorpa::SummaryKind::Sum, QStringLiteral("KALAN")},
    });
    cxGrid1->setFilterButtonsVisible(true);
    // Widths are left to Yerlestir, which runs on every grid resize.
    cxGrid1->setLayoutMode(vorpa::DataGrid::LayoutMode::Manual);
    cxGrid1->view()->setFocusPolicy(Qt::StrongFocus);
    cxGrid1->setDataSet(&bakiyesepet);
    connect(cxGrid1, &vorpa::DataGrid::resized, this, [this] {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Without any screen the width is 0, which takes the bestFitColumns branch.
        Yerlestir(screen ? screen->geometry().width() : 0);
    });
    connect(cxGrid1, &vorpa::DataGrid::focusedRowChanged, this, &Tbakiyesiparisler::SatirOdaklandi);
}

void Tbakiyesiparisler::BuildLegend()
{
    auto *layout = new QHBoxLayout(ui->durumPanel);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(2);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setBold(true);
    auto addText = [&](const QString &text) {
        auto *label = new QLabel(text, ui->durumPanel);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: rgb(67, 76, 88);"));
        layout->addWidget(label);
    };
    addText(QStringLiteral("Durum Açıklaması:    "));
    // The legend lists the codes as 1, 2, 3, 5, 4, 0, so 5 precedes 4 on screen.
    const std::pair<int, const char *> entries[] = {{1, " Stok mevcut  "}, {2, " Telefon Açınız  "},
                                                    {3, " Yolda  "},       {5, " Tedarik Sürecinde "},
                                                    {4, " Özel Sipariş  "}, {0, " Yok  "}};
    for (const auto &[code, caption] : entries) {
        auto *icon = new QLabel(ui->durumPanel);
        icon->setPixmap(vorpa::StockStatusIcon(code).pixmap(18, 18));
        icon->setAccessibleName(vorpa::StockStatusText(code));
        layout->addWidget(icon);
        addText(QString::fromUtf8(caption));
    }
    layout->addStretch();
}

void Tbakiyesiparisler::BuildMenu()
{
    popbakiye = new QMenu(this);
    popbakiye->setObjectName(QStringLiteral("popbakiye"));
    QAction *sil = popbakiye->addAction(QStringLiteral("Bakiyeyi Sil"), this, &Tbakiyesiparisler::BakiyeyiSil);
    sil->setObjectName(QStringLiteral("B1"));
    popbakiye->addSeparator();
    QAction *degistir = popbakiye->addAction(QStringLiteral("Bakiye Değiştir"), this,
                                             &Tbakiyesiparisler::BakiyeDegistir);
    degistir->setObjectName(QStringLiteral("B2"));
    popbakiye->addSeparator();
    F1 = popbakiye->addAction(QStringLiteral("Fiyat Değiştir"), this, &Tbakiyesiparisler::FiyatDegistir);
    F1->setObjectName(QStringLiteral("F1"));
    // Hidden until RolKuraliUygula shows it for role 2, and FiyatDegistir also refuses while it is
    // hidden.
    F1->setVisible(false);
    cxGrid1->setPopupMenu(popbakiye);
}

std::unique_ptr<Tbakiyesiparisler> Tbakiyesiparisler::Ac(QWidget *AOwner, vorpa::DSConnection &bagim,
                                                         TSonucBilgisi &bilgi, Acan acan)
{
    auto window = std::make_unique<Tbakiyesiparisler>(AOwner);
    window->bagim = &bagim;
    window->bilgi = &bilgi;
    // Called after the constructor, because the rules need F1 and the grid built there.
    window->RolKuraliUygula(acan, bilgi.MusteriTipi());
    return window;
}

void Tbakiyesiparisler::SiparisBakiyeleriniz(QWidget *AOwner, vorpa::DSConnection &bagc, TSonucBilgisi &sbilgi)
{
    const std::unique_ptr<Tbakiyesiparisler> window = Ac(AOwner, bagc, sbilgi, Acan::Menu);
    // The rows load before Goster sizes the window. exec then blocks, and the window is destroyed
    // when this function returns.
    window->BakiyeAlalim();
    window->Goster();
    window->exec();
}

void Tbakiyesiparisler::BakiyeleriniGoster(QWidget *AOwner, vorpa::DSConnection &bag, const TSonucBilgisi &bilgim,
                                           int carino)
{
    auto copy = std::make_unique<TSonucBilgisi>();
    copy->Kopyala(bilgim);
    // The window reads CARINO from this copy, so the caller's record keeps its own customer
    // number.
    copy->setCARINO(carino);
    std::unique_ptr<Tbakiyesiparisler> window = Ac(AOwner, bag, *copy, Acan::CariSecimi);
    // Opened maximised instead of at Goster's screen-relative size.
    window->setWindowState(Qt::WindowMaximized);
    window->BakiyeAlalim();
    window->exec();
    window.reset(); // it reads the copy until it is gone
}

// Example: role 2 opened from the menu gets ILKFIYAT, the price entry and ELDEKI. Any role opened
// from customer selection gets ELDEKI, ALINANSIPARIS and VERILENSIPARIS. Role 3 opened any other
// way loses DURUM and its legend.
void Tbakiyesiparisler::RolKuraliUygula(Acan acan, int MusteriTipi)
{
    const bool staff = MusteriTipi == 1 || MusteriTipi == 2;
    if (MusteriTipi == 2) {
        setAvailable(cxGrid1, "ILKFIYAT", true);
        F1->setVisible(true);
    }
    if (acan == Acan::CariSecimi || staff) {
        setAvailable(cxGrid1, "ELDEKI", true);
        if (acan != Acan::Menu) {
            setAvailable(cxGrid1, "ALINANSIPARIS", true);
            setAvailable(cxGrid1, "VERILENSIPARIS", true);
        }
    }
    if (acan != Acan::CariSecimi && MusteriTipi == 3) {
        setAvailable(cxGrid1, "DURUM", false);
        // Without the column its legend explains nothing.
        ui->durumPanel->hide();
    }
}

bool Tbakiyesiparisler::SunucuCagir(const std::function<void(TServerMethods1Client &proxy)> &call)
{
    // Every call is refused until Ac has set both pointers.
    if (!bagim || !bilgi)
        return false;
    try {
        // An Open that throws is handled like a failing call: the connection is closed and the
        // error shown.
        bagim->Open();
        {
            // The proxy is scoped so it is gone before the connection is closed.
            TServerMethods1Client proxy(*bagim);
            call(proxy);
        }
        bagim->Close();
        return true;
    } catch (const std::exception &error) {
        bagim->Close();
        vorpa::ShowApplicationError(QString::fromUtf8(error.what()));
        return false;
    }
}

void Tbakiyesiparisler::BakiyeAlalim()
{
    vorpa::DataSet rows;
    // A failed call returns before anything changes, so the grid keeps its old rows; a null reader
    // gives an empty list.
    if (!SunucuCagir([&](TServerMethods1Client &proxy) {
            vorpa::ResultReader *reader = proxy.BakiyelerVer2(bilgi->CARINO());
            rows = reader ? reader->toDataSet() : vorpa::DataSet();
        }))
        return;
    SetFloatDisplayFormat(rows);

    // A reload keeps the focus on the line it was on when that line is still there.
    const QVariant focusedLine = Deger("SIRANO");
    // The grid is detached, the rows replaced and the grid rebound inside begin/endUpdate.
    // focusedLine was read first because Deger reads the grid's focused row, which this swap
    // replaces.
    cxGrid1->beginUpdate();
    cxGrid1->setDataSet(nullptr);
    bakiyesepet = std::move(rows);
    // Forgetting the footer's row makes the SatirOdaklandi call at the end fetch again, even when
    // the focused row index is unchanged.
    m_dipSatiri = -1;
    cxGrid1->setDataSet(&bakiyesepet);
    cxGrid1->endUpdate();
    ToplamlariGoster();
    // Shows asagi as it stands; the footer of the newly focused line follows at the end.
    DipDoldur();

    const std::vector<int> shown = cxGrid1->shownRows();
    if (shown.empty())
        return;
    // The first shown row is the fallback when the old line is gone or nothing was focused.
    int focus = shown.front();
    const int key = bakiyesepet.fieldIndex(QStringLiteral("SIRANO"));
    if (focusedLine.isValid() && key >= 0)
        for (int row : shown)
            if (bakiyesepet.intValue(row, key) == focusedLine.toLongLong()) {
                focus = row;
                break;
            }
    cxGrid1->setFocusedRow(focus);
    // The grid announces a new focus only when its row changed.
    SatirOdaklandi(cxGrid1->focusedRow());
}

Tbakiyesiparisler::Toplamlar Tbakiyesiparisler::Hesapla(const vorpa::DataSet &lines, const QLocale &locale)
{
    Toplamlar t;
    const int amount = lines.fieldIndex(QStringLiteral("TUTAR"));
    const int discount = lines.fieldIndex(QStringLiteral("INDIRIMTUTAR"));
    const auto value = [&](int row, int column) {
        return column < 0 || lines.isNull(row, column) ? 0.0 : lines.doubleValue(row, column);
    };
    // Each running sum passes through roundTwo at every step, not only at the end. A missing TUTAR
    // or INDIRIMTUTAR column, or a null cell, adds 0.
    for (int row = 0; row < lines.recordCount(); ++row) {
        t.toplam = vorpa::roundTwo(t.toplam + value(row, amount), locale);
        t.indirim = vorpa::roundTwo(t.indirim + value(row, discount), locale);
    }
    t.ara = vorpa::roundTwo(t.toplam - t.indirim, locale);
    // A flat 20 %, whatever each line's own rate.
    t.vergi = vorpa::roundTwo(t.ara * 1.2, locale) - t.ara;
    // Example: TUTAR 100 and INDIRIMTUTAR 10 give toplam 100, indirim 10, ara 90, vergi 108 − 90 =
    // 18 and genel 108. genel passes through roundTwo again because vergi is a difference of two
    // rounded values.
    t.genel = vorpa::roundTwo(t.ara + t.vergi, locale);
    return t;
}

void Tbakiyesiparisler::ToplamlariGoster()
{
    const QLocale locale;
    const Toplamlar t = Hesapla(bakiyesepet, locale);
    // aratoplaml shows the sum before discount and nettutarl the discounted sum; only the grand
    // total uses TwoDigitAmountFormat.
    ui->aratoplaml->setText(vorpa::formatFloat(t.toplam, vorpa::AmountFormat, locale));
    ui->indiriml->setText(vorpa::formatFloat(t.indirim, vorpa::AmountFormat, locale));
    ui->vergil->setText(vorpa::formatFloat(t.vergi, vorpa::AmountFormat, locale));
    ui->nettutarl->setText(vorpa::formatFloat(t.ara, vorpa::AmountFormat, locale));
    ui->geneltoplaml->setText(vorpa::formatFloat(t.genel, vorpa::TwoDigitAmountFormat, locale));
}

void Tbakiyesiparisler::DipDoldur()
{
    ui->_sipdurun->setText(asagi.Durumu());
    ui->_teslimcinsi->setText(asagi.TeslimCinsi());
    ui->_kargocinsi->setText(asagi.KargoCinsi());
    ui->_kargo->setText(asagi.Kargo());
    ui->_veren->setText(asagi.Veren());
    ui->_sizin->setPlainText(asagi.SizinMesaj());
    ui->_bizim->setPlainText(asagi.BizimMesaj());
}

void Tbakiyesiparisler::SatirOdaklandi(int row)
{
    // The same row again fetches nothing.
    if (row == m_dipSatiri)
        return;
    m_dipSatiri = row;
    // Row -1, or a grid not bound to bakiyesepet, fetches nothing, but the row is still
    // remembered.
    if (row < 0 || cxGrid1->dataSet() != &bakiyesepet)
        return;
    const int order = Deger("IDNO").toInt();
    if (SunucuCagir([&](TServerMethods1Client &proxy) {
            // A null footer leaves asagi unchanged, and DipDoldur then shows it as it was.
            if (const TSiparisDipAyrinti *footer = proxy.SiparisAytintisiDip(0, order))
                asagi.Kopyala(*footer);
        }))
        DipDoldur();
}

void Tbakiyesiparisler::Goster()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // The window sits 50 px in from the left and top, 50 px short on the right and 100 px short at
    // the bottom. A 1920×1080 screen gives 1820×930 at (50, 50), and with no screen 1024×768 is
    // assumed.
    setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 150);
}

void Tbakiyesiparisler::Yerles(QWidget *page)
{
    // Becomes a plain child of page. As a non-window it no longer lets QDialog handle Escape (see
    // keyPressEvent), and Button1 (Kapat) is hidden.
    setParent(page, Qt::Widget);
    setWindowState(Qt::WindowNoState);
    Button1->hide();
    QVBoxLayout *layout = vorpa::PageLayout(page);
    layout->addWidget(this);
    setGeometry(0, 0, page->width(), page->height());
}

void Tbakiyesiparisler::Yerlestir(int screenWidth)
{
    // A screen wider than 1152 px lays the columns out by their weights; 1152 or less calls
    // bestFitColumns.
    if (screenWidth > 1152)
        cxGrid1->layoutByWeight();
    else
        cxGrid1->bestFitColumns();
}

QVariant Tbakiyesiparisler::Deger(const char *field) const
{
    return cxGrid1->focusedValue(QString::fromLatin1(field));
}

QString Tbakiyesiparisler::Metin(const char *field) const
{
    const QVariant value = Deger(field);
    if (value.isNull())
        return {};
    // Doubles go through formatGeneral with the default locale, and a null value gives empty text.
    if (value.typeId() == QMetaType::Double)
        return vorpa::formatGeneral(value.toDouble(), QLocale());
    return value.toString();
}

void Tbakiyesiparisler::BakiyeyiSil()
{
    if (cxGrid1->focusedRow() < 0)
        return;
    // The default answer is No here, while changing a balance defaults to Yes.
    if (ShowTurkishMessage(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"),
                           vorpa::MessageKind::Confirmation, vorpa::YesNoButtons, vorpa::MessageButton::No)
        != vorpa::ModalResult::Yes)
        return;
    TSonucBilgisi session;
    // The server gets a pointer to a copy, never to bilgi itself.
    session.Kopyala(*bilgi);
    if (SunucuCagir([&](TServerMethods1Client &proxy) {
            // The row values are read inside the call, from whichever row is focused at that
            // moment.
            proxy.BakiyeDuzenle(&session, Deger("STOK_STOKNO").toInt(), Deger("SIRANO").toInt(),
                                Deger("STOKHAR_NO").toInt(), Deger("MIKTAR").toDouble(), Deger("KALAN").toDouble(),
                                Deger("BARKOD").toString());
        }))
        BakiyeAlalim();
}

void Tbakiyesiparisler::BakiyeDegistir()
{
    if (cxGrid1->focusedRow() < 0)
        return;
    if (ShowTurkishMessage(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"),
                           vorpa::MessageKind::Confirmation, vorpa::YesNoButtons, vorpa::MessageButton::Yes)
        != vorpa::ModalResult::Yes)
        return;
    int yeni = 0;
    {
        // Scoped so the dialog is closed and destroyed before the server call.
        Tbakiyedegistir dialog(this);
        dialog.barkod->setText(Metin("BARKOD"));
        dialog.adi->setText(Metin("ACIKLAMA"));
        dialog.finishkod->setText(Metin("FINISHKOD"));
        dialog.marka->setText(Metin("MARKA"));
        dialog.model->setText(Metin("MODEL"));
        dialog.alinansiparis->setText(Metin("MIKTAR"));
        dialog.teslimedilen->setText(Metin("TESLIMEDILEN"));
        dialog.eskibakiye->setText(Metin("KALAN"));
        const QVariant eldeki = Deger("ELDEKI");
        dialog.elimizde->setText(eldeki.isNull() ? QString()
                                                 : vorpa::formatFloat(eldeki.toDouble(), vorpa::AmountFormat, QLocale()));
        // Elimizde is hidden only for role 0.
        dialog.ElimizdeGoster(bilgi->MusteriTipi() != 0);
        if (dialog.exec() != vorpa::ModalResult::Ok)
            return;
        yeni = dialog.YeniBakiye();
    }
    TSonucBilgisi session;
    session.Kopyala(*bilgi);
    if (!SunucuCagir([&](TServerMethods1Client &proxy) {
            // The new balance is passed in both quantity positions.
            proxy.BakiyeDegistir(&session, Deger("STOK_STOKNO").toInt(), Deger("SIRANO").toInt(),
                                 Deger("STOKHAR_NO").toInt(), yeni, yeni, Deger("BARKOD").toString());
        }))
        return;
    // Reloaded before the message, so the grid already shows the new balance behind it.
    BakiyeAlalim();
    ShowTurkishMessage(QStringLiteral("Bakiye Değiştirildi !"), vorpa::MessageKind::Information, vorpa::OkButton,
                       vorpa::MessageButton::Ok);
}

void Tbakiyesiparisler::FiyatDegistir()
{
    // Refused unless F1 is visible, which the shown code makes true only for role 2.
    if (cxGrid1->focusedRow() < 0 || !F1->isVisible())
        return;
    double fiyat = 0;
    double oran = 0;
    {
        Tfiyatdegistir dialog(this);
        // The dialog starts from the focused line's unit price and first discount rate.
        dialog.Ac(Deger("BIRIMFIYAT").toDouble(), Deger("INDIRIMORANI1").toDouble());
        if (dialog.exec() != vorpa::ModalResult::Ok)
            return;
        fiyat = dialog.Fiyat();
        oran = dialog.Iskonto();
    }
    TSonucBilgisi session;
    session.Kopyala(*bilgi);
    if (!SunucuCagir([&](TServerMethods1Client &proxy) {
            // MIKTAR goes in both quantity positions, together with the chosen price and rate.
            proxy.BakiyeFiyatDegistir(&session, 0, Deger("SIRANO").toInt(), Deger("STOKHAR_NO").toInt(),
                                      Deger("MIKTAR").toDouble(), Deger("MIKTAR").toDouble(),
                                      Deger("BARKOD").toString(), fiyat, oran);
        }))
        return;
    BakiyeAlalim();
    vorpa::MessageRequest notice;
    notice.title = QStringLiteral("Bilgi");
    notice.text = QStringLiteral("Fiyat Değiştirildi !");
    notice.kind = vorpa::MessageKind::Information;
    vorpa::showMessage(notice);
}

void Tbakiyesiparisler::keyPressEvent(QKeyEvent *event)
{
    // Inside the tab there is nothing to close: Escape must not hide the window.
    if (!isWindow()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // As a window, QDialog's own handling applies, so Escape closes it.
    QDialog::keyPressEvent(event);
}
