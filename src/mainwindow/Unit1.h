#pragma once

#include "BasketLines.h"
#include "DSConnection.h"
#include "DataSet.h"
#include "baglantiu.h"

#include <QMainWindow>

#include <memory>

class QMenu;
class QTabWidget;

namespace Ui {
class TForm1;
}

namespace vorpa {
class BasketTab;
class BalancesTab;
class AnnouncementsTab;
class ImageControl;
class ItemListTab;
class AccountStatementTab;
class ImageControl;
class PreviousOrdersTab;
class VirtualPosTab;
class StartupFeeds;
class StockListTab;
} // namespace vorpa

// The program's main window: owns the session record, the server connection and the lists for
// the program's life, runs the login at creation and then frames everything the user does.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The creation steps: titles, the session record's workstation part, the connection, the
    // general menu, the login with the role rules, the start-up feeds. False when the login did
    // not let the program go on (the process has then been ended).
    bool FormCreate();

    // Shows the login modally; ends the process unless it succeeded; applies the role rules.
    bool LoginAndApplyRole();

    TSonucBilgisi &sbilgi() { return *FSbilgi; }
    vorpa::DSConnection &bagc() { return *FBagc; }
    int _acilisadet = 0;

    // One dataset per list.
    vorpa::DataSet stok;
    vorpa::DataSet sepet;
    vorpa::DataSet ONCEKILER;
    vorpa::DataSet EKSTRE;
    vorpa::DataSet YENILER;
    vorpa::DataSet kampstok;

    // The application title the program runs under once the main window exists.
    static QString applicationTitle();
    static QString windowCaption();

    // Adapts the window's controls to the session's role code.
    void ApplyRoleRules();
    // The tab grids remember what the logged-in user changes in their layouts, in the layouts
    // file of folder; what is remembered is laid over the role rules' layout now. Once only.
    void RememberGridLayouts(const QString &folder);
    // Starts the start-up feeds; the opening advertisement follows when they are done.
    void StartFeeds();
    // The header labels from the session record.
    void AnaBilgiAl();
    // The opening advertisement, when the server announced any, and where its click leads.
    void AcilisReklaminiGoster();
    // "Başka Cari Seç": another customer, then the header, the basket and the stock list anew.
    void musteritusClick();
    /// "Hızlı Sipariş": a pasted or opened reorder list into the basket; text starts the input.
    void HizliSiparis(const QString &text = QString());
    /// "Siparişi Tekrarla": a previous order's lines in the quick order, matched to their items.
    void SiparisiTekrarla(const vorpa::DataSet &orderLines);

    // Basket line operations shared by the lists.
    bool SepetiYenile();
    void SatirEkle(vorpa::DataSet &source, double miktar, double fiyat, double ind1, double ind2, double ind3,
                   double ind4);
    void SatirGuncelle(int sirano, double miktar, double fiyat);
    void SepetSatiriAc(int sirano);
    void StokResmiAl(int stokno, vorpa::ImageControl *picture);
    // The new-line flow for a stock of the stock list.
    void StokSatiriAc(int stokno);

    vorpa::StockListTab &stockList() { return *FStockList; }
    vorpa::BasketTab &basketTab() { return *FBasketTab; }
    vorpa::StartupFeeds &feeds() { return *FFeeds; }
    vorpa::ItemListTab &newItems() { return *FNewItems; }
    vorpa::ItemListTab &campaigns() { return *FCampaigns; }
    vorpa::AnnouncementsTab &announcements() { return *FAnnouncements; }
    vorpa::PreviousOrdersTab &previousOrders() { return *FPreviousOrders; }
    vorpa::AccountStatementTab &statement() { return *FStatement; }
    vorpa::VirtualPosTab &virtualPos() { return *FVirtualPos; }
    QTabWidget *sPageControl1() const;
    QMenu *generalMenu() const { return FGeneralMenu; }

protected:
    // Every request to close asks first; "Evet" ends the process at once.
    void closeEvent(QCloseEvent *event) override;

private:
    void SetTitles();
    void FillWorkstationPart();
    void PointConnectionAtServer();
    void BuildGeneralMenu();
    void BuildControls();
    void BuildLegend();

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<TSonucBilgisi> FSbilgi;
    std::unique_ptr<vorpa::DSConnection> FBagc;
    std::unique_ptr<vorpa::BasketLines> FBasket;
    vorpa::StockListTab *FStockList = nullptr;
    vorpa::BasketTab *FBasketTab = nullptr;
    vorpa::StartupFeeds *FFeeds = nullptr;
    vorpa::BalancesTab *FBalances = nullptr;
    vorpa::ItemListTab *FNewItems = nullptr;
    vorpa::ItemListTab *FCampaigns = nullptr;
    vorpa::AnnouncementsTab *FAnnouncements = nullptr;
    vorpa::PreviousOrdersTab *FPreviousOrders = nullptr;
    bool FLayoutsRemembered = false;
    vorpa::AccountStatementTab *FStatement = nullptr;
    vorpa::VirtualPosTab *FVirtualPos = nullptr;
    QMenu *FGeneralMenu = nullptr;
};
