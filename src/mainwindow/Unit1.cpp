/*
 * Builds the main window: it sets up the designer form, the basket lines and one helper object per
 * tab, all sharing the one connection FBagc and session FSbilgi, and wires their signals together.
 * FormCreate is the startup sequence, run apart from the constructor: titles, workstation details,
 * the server address, login with role rules and remembered grid layouts, then the background
 * feeds. Most of the remaining methods forward to the basket or to a tab and wrap the call in
 * ReportErrors. The quick order and reorder dialogs are shown modally over the basket copy sepet,
 * and closing the window asks for confirmation first.
 */
#include "Unit1.h"

#include "AccountStatementTab.h"
#include "AnnouncementsTab.h"
#include "BalancesTab.h"
#include "BasketTab.h"
#include "DataGrid.h"
#include "gifresim.h"
#include "Folders.h"
#include "GridIcons.h"
#include "GridLayoutMemory.h"
#include "ItemListTab.h"
#include "Marquee.h"
#include "OpeningAdvertisement.h"
#include "PreviousOrdersTab.h"
#include "QuickOrderWindow.h"
#include "ReportErrors.h"
#include "RoleRules.h"
#include "SearchFieldInput.h"
#include "StartupFeeds.h"
#include "StockListTab.h"
#include "VirtualPosTab.h"
#include "app/ClientOptions.h"
#include "app/girisformu.h"
#include "requests/kullanicikayitu.h"
#include "requests/mailformu.h"
#include "staff/bakiyesiparisleru.h"
#include "staff/raporformu.h"
#include "staff/seccariu.h"
#include "utils.h"

#include "ui_Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>

// The window's pictures live in the static windows library, which the linker would otherwise drop.
static void initialiseMainWindowResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function sits at global
    // scope outside vorpa.
    Q_INIT_RESOURCE(anapencere);
}

namespace {

// The general menu's 48 × 48 icon: three bars in the window's dark slate.
QIcon menuIcon()
{
    // The transparent fill leaves everything but the bars see-through.
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(61, 65, 74));
    // The bars start at y 11, 22 and 33, each 5 pixels high and 32 wide from x 8, which leaves 8
    // pixels at each side and 10 above and below.
    for (int bar = 0; bar < 3; ++bar)
        painter.drawRoundedRect(QRectF(8, 11 + bar * 11, 32, 5), 2.5, 2.5);
    return QIcon(picture);
}

// The legend of the stock status icons, in the order the legend shows them.
struct LegendEntry {
    QIcon icon;
    const char *caption;
};

} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TForm1>())
    , FSbilgi(std::make_unique<TSonucBilgisi>())
    , FBagc(std::make_unique<vorpa::DSConnection>())
{
    // Must come before BuildControls loads the ":/anapencere/" pictures.
    initialiseMainWindowResources();
    ui->setupUi(this);
    // Created before the tabs, since the stock list, basket and item list tabs each take a
    // reference to it.
    FBasket = std::make_unique<vorpa::BasketLines>(this, *FBagc, *FSbilgi, sepet);
    BuildControls();
    BuildLegend();
    // The tabs are parented to the window and go with it; the braced lists fill each tab's
    // Controls struct in member order.
    FStockList = new vorpa::StockListTab({this, ui->sPageControl1, ui->sstoklistesi, ui->araedit, ui->gifstokara,
                                          ui->SpeedButton2, ui->SpeedButton1},
                                         *FBagc, *FSbilgi, stok, *FBasket, this);
    FBasketTab = new vorpa::BasketTab({this, ui->sPageControl1, ui->ssepet, ui->araedit, ui->gifsepet}, *FBagc,
                                      *FSbilgi, sepet, *FBasket, this);
    FFeeds = new vorpa::StartupFeeds({ui->kullanicilbl, ui->cariadilbl, ui->saticilbl, ui->kayanyazi,
                                      ui->RxGIFAnimator2, ui->Panel5, ui->RealTimeMarquee1, ui->Image3,
                                      ui->sPageControl1, ui->ssepet, ui->syeniler, ui->skampanyali,
                                      ui->sTabSheetduyuru, ui->sTabbakiyeler},
                                     *FBagc, *FSbilgi, _acilisadet, this);
    FBalances = new vorpa::BalancesTab(ui->sPageControl1, ui->sTabbakiyeler, *FBagc, *FSbilgi, this);
    using ItemKind = vorpa::ItemListTab::Kind;
    FNewItems = new vorpa::ItemListTab(ItemKind::NewItems, {this, ui->sPageControl1, ui->syeniler, ui->gifyeniler},
                                       *FBagc, *FSbilgi, YENILER, sepet, *FBasket, this);
    FCampaigns = new vorpa::ItemListTab(ItemKind::Campaigns,
                                        {this, ui->sPageControl1, ui->skampanyali, ui->gifkampanyali}, *FBagc,
                                        *FSbilgi, kampstok, sepet, *FBasket, this);
    // A clicked announcement searches the stock list through the callback, and AraMetin skips the
    // search while another one runs.
    FAnnouncements = new vorpa::AnnouncementsTab({ui->sPageControl1, ui->sTabSheetduyuru, ui->gifduyuru, ui->syeniler,
                                                  ui->skampanyali, [this](const QString &t) { FStockList->AraMetin(t); }},
                                                 *FBagc, this);
    FPreviousOrders = new vorpa::PreviousOrdersTab({this, ui->sPageControl1, ui->sonceki, ui->gifoncekiler}, *FBagc,
                                                   *FSbilgi, ONCEKILER, this);
    FStatement = new vorpa::AccountStatementTab({this, ui->sPageControl1, ui->sccariekstre, ui->gifekstre}, *FBagc,
                                                *FSbilgi, EKSTRE, this);
    FVirtualPos = new vorpa::VirtualPosTab({ui->sPageControl1, ui->ss, ui->sstoklistesi}, *FBagc, *FSbilgi, this);
    connect(FPreviousOrders, &vorpa::PreviousOrdersTab::orderBalancesRequested, this,
            [this] { Tbakiyesiparisler::SiparisBakiyeleriniz(this, *FBagc, *FSbilgi); });
    connect(FPreviousOrders, &vorpa::PreviousOrdersTab::reorderRequested, this, &TForm1::SiparisiTekrarla);
    // The alternates menus of the new-item and campaign lists all search through the stock list
    // tab, so the results always appear there.
    for (vorpa::ItemListTab *list : {FNewItems, FCampaigns})
        connect(list, &vorpa::ItemListTab::alternatesRequested, FStockList, &vorpa::StockListTab::MuadilleriAra);
    connect(ui->musteritus, &QPushButton::clicked, this, &TForm1::musteritusClick);
    connect(FBasketTab, &vorpa::BasketTab::quickOrderRequested, this, [this] { HizliSiparis(); });
    // Ctrl+Shift+V anywhere pastes the clipboard's list into the quick order.
    auto *quickOrder = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), this);
    // Active only while this window or one of its children has focus, not from other top-level
    // windows.
    quickOrder->setContext(Qt::WindowShortcut);
    connect(quickOrder, &QShortcut::activated, this, [this] { HizliSiparis(QApplication::clipboard()->text()); });
    BuildGeneralMenu();
    // The window opens on the stock list with the search field focused.
    ui->sPageControl1->setCurrentWidget(ui->sstoklistesi);
    ui->araedit->setFocus();
}

TForm1::~TForm1() = default;

QString TForm1::applicationTitle()
{
    return QStringLiteral("Vorpa Otomotiv B2B");
}

QString TForm1::windowCaption()
{
    return QStringLiteral("Vorpa Otomotiv B2B Programı");
}

QTabWidget *TForm1::sPageControl1() const
{
    return ui->sPageControl1;
}

bool TForm1::FormCreate()
{
    // The opening count starts from zero on every startup.
    _acilisadet = 0;
    SetTitles();
    FillWorkstationPart();
    PointConnectionAtServer();
    // A cancelled or empty login has already ended the process, so false only tells the caller not
    // to go on.
    if (!LoginAndApplyRole())
        return false;
    StartFeeds();
    return true;
}

void TForm1::SetTitles()
{
    QCoreApplication::setApplicationName(windowCaption());
    setWindowTitle(windowCaption());
    // Set by class name, so every QMessageBox in the application uses 15-point text.
    QFont messageFont = QApplication::font("QMessageBox");
    messageFont.setPointSize(15);
    QApplication::setFont(messageFont, "QMessageBox");
    QCoreApplication::setApplicationName(applicationTitle());
}

void TForm1::FillWorkstationPart()
{
    FSbilgi->setBilgiSayarAdi(ComputerName());
    FSbilgi->setBilgisayarKullanici(WindowsUserName());
    FSbilgi->setIcip(LocalIpAddress());
    FSbilgi->setBILGISAYARID(WorkstationId());
}

void TForm1::PointConnectionAtServer()
{
    const vorpa::ServerEndpoint &server = vorpa::ServerEndpoint::current();
    FBagc->setHostName(server.host);
    FBagc->setPort(QString::number(server.port));
    FBagc->setTlsTrust(server.tlsTrust);
}

void TForm1::BuildControls()
{
    // Child widgets without a font of their own take this bold 13-pixel Tahoma; the search field
    // and the marquee set their own fonts below.
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPixelSize(13);
    windowFont.setBold(true);
    ui->centralwidget->setFont(windowFont);

    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/anapencere/logo.png")));
    ui->GifResim1->loadPictureFile(QStringLiteral(":/anapencere/tekerlek.gif"));
    ui->GifResim1->setCenter(true);
    ui->GifResim1->setAnimate(true);
    ui->Button3->setIcon(menuIcon());
    ui->RxGIFAnimator2->setCenter(true);

    ui->aramaIkon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(24, 24));
    QFont searchFont(QStringLiteral("Tahoma"));
    searchFont.setPixelSize(20);
    searchFont.setBold(false);
    ui->araedit->setFont(searchFont);
    new vorpa::SearchFieldInput(ui->araedit);
    ui->SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    // The busy animations stay hidden until a search or a load shows them.
    for (TGifResim *busy : {ui->gifstokara, ui->gifyeniler, ui->gifkampanyali, ui->gifduyuru, ui->gifoncekiler,
                            ui->gifsepet, ui->gifekstre}) {
        busy->loadPictureFile(QStringLiteral(":/anapencere/bekle.gif"));
        busy->setCenter(true);
        busy->setAnimate(true);
        busy->hide();
    }

    QTabWidget *tabs = ui->sPageControl1;
    tabs->setIconSize(QSize(24, 24));
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileDialogContentsView, QStyle::SP_DriveHDIcon,      QStyle::SP_FileDialogDetailedView,
        QStyle::SP_FileDialogListView,     QStyle::SP_FileDialogNewFolder, QStyle::SP_DialogApplyButton,
        QStyle::SP_MessageBoxInformation,  QStyle::SP_BrowserReload,    QStyle::SP_DialogSaveButton,
    };
    // Icons go by tab index: any tab beyond the ninth gets none, and a form with fewer tabs uses
    // fewer icons.
    for (int i = 0; i < tabs->count() && i < int(std::size(icons)); ++i)
        tabs->setTabIcon(i, style()->standardIcon(icons[i]));

    QFont marqueeFont(QStringLiteral("Arial"));
    marqueeFont.setPixelSize(24);
    marqueeFont.setBold(false); // not the window's bold
    ui->kayanyazi->setFont(marqueeFont);
    ui->kayanyazi->setItemSpacing(5);
}

void TForm1::BuildLegend()
{
    auto *layout = new QHBoxLayout(ui->durumPanel);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(2);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    const QString colour = QStringLiteral("color: rgb(67, 76, 88);");
    auto addText = [&](const QString &text) {
        auto *label = new QLabel(text, ui->durumPanel);
        label->setFont(font);
        label->setStyleSheet(colour);
        layout->addWidget(label);
    };
    addText(QStringLiteral("Durum Açıklaması:    "));
    // The status numbers are not in numeric order: 5 comes before 4, and the critical-level icon
    // sits between 1 and 2.
    const LegendEntry entries[] = {
        {vorpa::StockStatusIcon(1), " Stok mevcut  "},      {vorpa::StockCriticalLevelIcon(), " Kritik Seviye "},
        {vorpa::StockStatusIcon(2), " Telefon Açınız  "},   {vorpa::StockStatusIcon(3), " Yolda  "},
        {vorpa::StockStatusIcon(5), " Tedarik Sürecinde "}, {vorpa::StockStatusIcon(4), " Özel Sipariş  "},
        {vorpa::StockStatusIcon(0), " Yok  "},
    };
    for (const LegendEntry &entry : entries) {
        auto *icon = new QLabel(ui->durumPanel);
        icon->setPixmap(entry.icon.pixmap(18, 18));
        layout->addWidget(icon);
        addText(QString::fromUtf8(entry.caption));
    }
    layout->addStretch();
}

void TForm1::BuildGeneralMenu()
{
    // Read once, and captured by value so that the action keeps it.
    const QString webSite = vorpa::ServerEndpoint::current().webRoot;
    ui->W1->setText(webSite);
    connect(ui->W1, &QAction::triggered, this, [this, webSite] {
        vorpa::ShellOpen(webSite);
        ui->araedit->selectAll();
        ui->araedit->setFocus();
    });
    connect(ui->G1, &QAction::triggered, this, &QWidget::close);
    connect(ui->M1, &QAction::triggered, this, [this] {
        Tmailform mailform(this);
        mailform.Ac(this, *FBagc, *FSbilgi);
        mailform.exec();
    });
    connect(ui->N4, &QAction::triggered, this, [this] {
        Tkullanicikayit istek(this);
        if (istek.Ac(this, *FBagc, *FSbilgi))
            istek.exec();
    });
    connect(ui->R1, &QAction::triggered, this, [this] { Traporform::Ac(this, *FBagc, *FSbilgi); });
    FGeneralMenu = new QMenu(this);
    // A separator goes between each pair of entries and none before the first.
    const QList<QAction *> entries = {ui->M1, ui->N4, ui->W1, ui->G1, ui->R1};
    for (QAction *entry : entries) {
        if (entry != entries.first())
            FGeneralMenu->addSeparator();
        FGeneralMenu->addAction(entry);
    }
    ui->Button3->setMenu(FGeneralMenu);
}

bool TForm1::LoginAndApplyRole()
{
    {
        // Owned by the desktop, not by this still hidden window, so it gets its own taskbar entry.
        Tgirisform login(nullptr, *FBagc, *FSbilgi);
        // Anything but Ok ends the whole process, because the main window cannot run without a
        // login.
        if (login.exec() != vorpa::ModalResult::Ok) {
            vorpa::EndProcess(0);
            return false;
        }
    }
    // A session with a blank Disip after login also ends the process.
    if (FSbilgi->Disip().trimmed().isEmpty()) {
        vorpa::EndProcess(0);
        return false;
    }
    // The role rules run before the layouts are attached, and layOut leaves a column the rules
    // withdrew hidden whatever the saved layout says.
    ApplyRoleRules();
    RememberGridLayouts(SettingsFolder());
    return true;
}

void TForm1::RememberGridLayouts(const QString &folder)
{
    // Only the first call attaches the grids; a later call, with any folder, does nothing.
    if (FLayoutsRemembered)
        return;
    FLayoutsRemembered = true;
    const QString path = folder + QLatin1Char('/') + vorpa::GridLayoutMemory::FileName;
    const QString user = FSbilgi->ADI();
    const std::pair<vorpa::DataGrid *, const char *> grids[] = {
        {FStockList->cxGrid1(), "stokListesi"},         {FBasketTab->cxGrid2(), "sepet"},
        {FNewItems->grid(), "yeniStoklar"},             {FCampaigns->grid(), "kampanyali"},
        {FPreviousOrders->cxGrid3(), "oncekiSiparisler"}, {FStatement->cxGrid5(), "cariEkstre"},
    };
    // One file holds every grid's layout, kept apart by user name and grid key.
    for (const auto &[grid, key] : grids)
        vorpa::GridLayoutMemory::attach(*grid, path, user, QString::fromLatin1(key));
}

void TForm1::ApplyRoleRules()
{
    // Applied twice with the same customer type: once with the window's controls in positional
    // order, and once with only the two item list grids set.
    vorpa::RoleRules::apply(FSbilgi->MusteriTipi(),
                            {ui->musteritus, ui->R1, ui->sPageControl1, ui->skampanyali, FStockList->cxGrid1(),
                             nullptr, nullptr, FBasketTab->cxGrid2()});
    vorpa::RoleRules::apply(FSbilgi->MusteriTipi(),
                            {.newItemsGrid = FNewItems->grid(), .campaignGrid = FCampaigns->grid()});
}

void TForm1::StartFeeds()
{
    FFeeds->Start([this] { AcilisReklaminiGoster(); });
}

void TForm1::AnaBilgiAl()
{
    FFeeds->AnaBilgiAl();
}

void TForm1::AcilisReklaminiGoster()
{
    // The callbacks open the campaign tab, open the new items tab, or search the stock list for a
    // text.
    vorpa::OpeningAdvertisement::Goster(
        this, _acilisadet, *FBagc, *FSbilgi,
        {[this] {
             // Role 4 has no campaign tab: a hidden tab made current would garble the tab bar.
             if (ui->sPageControl1->isTabVisible(ui->sPageControl1->indexOf(ui->skampanyali)))
                 ui->sPageControl1->setCurrentWidget(ui->skampanyali);
         },
         [this] { ui->sPageControl1->setCurrentWidget(ui->syeniler); },
         [this](const QString &text) { FStockList->AraMetin(text); }});
}

void TForm1::musteritusClick()
{
    {
        // Scoped so that the dialog is destroyed before the refreshes below run.
        Tseccari seccari(this);
        seccari.bag = FBagc.get();
        seccari.bilgim = FSbilgi.get();
        seccari.SepetSayisiYaz();
        seccari.TusSonuclari();
        seccari.exec();
    }
    // After any customer choice, even a cancelled one, the header information, the basket and the
    // stock list are refreshed or cleared.
    AnaBilgiAl();
    SepetiYenile();
    FStockList->CariDegisti();
}

bool TForm1::SepetiYenile()
{
    bool reloaded = false;
    // reloaded stays false when the reload fails or raises an error that ReportErrors reports.
    vorpa::ReportErrors([this, &reloaded] { reloaded = FBasket->SepetiYenile(); });
    return reloaded;
}

void TForm1::SatirEkle(vorpa::DataSet &source, double miktar, double fiyat, double ind1, double ind2, double ind3,
                       double ind4)
{
    vorpa::ReportErrors([&] { FBasket->SatirEkle(source, miktar, fiyat, ind1, ind2, ind3, ind4); });
}

void TForm1::SatirGuncelle(int sirano, double miktar, double fiyat)
{
    vorpa::ReportErrors([&] { FBasket->SatirGuncelle(sirano, miktar, fiyat); });
}

void TForm1::SepetSatiriAc(int sirano)
{
    vorpa::ReportErrors([&] { FBasket->SepetSatiriAc(sirano); });
}

void TForm1::StokResmiAl(int stokno, vorpa::ImageControl *picture)
{
    FBasket->StokResmiAl(stokno, picture);
}

void TForm1::StokSatiriAc(int stokno)
{
    // A stock number that no row of the stock list holds opens nothing.
    if (!stok.locate(QStringLiteral("STOK_STOKNO"), stokno))
        return;
    vorpa::ReportErrors([this] { FBasket->YeniSatirAc(stok, true); });
}

void TForm1::HizliSiparis(const QString &text)
{
    // A modal dialog on the stack, working on sepet; the basket tab is refreshed only after it
    // closes.
    vorpa::QuickOrderWindow window(this, *FBagc, *FSbilgi, sepet);
    // Blank or whitespace-only text leaves the input as the window starts it.
    if (!text.trimmed().isEmpty())
        window.setInputText(text);
    window.exec();
    // What went into the basket shows at once when the basket is in front.
    if (ui->sPageControl1->currentWidget() == ui->ssepet)
        FBasketTab->Goster();
}

void TForm1::SiparisiTekrarla(const vorpa::DataSet &orderLines)
{
    vorpa::QuickOrderWindow window(this, *FBagc, *FSbilgi, sepet);
    window.reorder(orderLines);
    window.exec();
    // The same refresh as after the quick order.
    if (ui->sPageControl1->currentWidget() == ui->ssepet)
        FBasketTab->Goster();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The close is always ignored; only a Yes ends the process, and No leaves the window open.
    event->ignore();
    const int answer = ShowTurkishMessage(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"),
                                          vorpa::MessageKind::Confirmation, vorpa::YesNoButtons,
                                          vorpa::MessageButton::Yes);
    if (answer == vorpa::ModalResult::Yes)
        vorpa::EndProcess(0);
}
