/*
 * Builds the order, invoice and collection detail windows and fills each one through one or two
 * fetches, every fetch passing through OnConnection on the main connection. OnConnection opens the
 * connection with retry mode 1, runs the fetch and closes the connection whether the fetch returns
 * or throws, then lets the exception go on to the caller. Each window's own preparation,
 * SepetHesapla or EnIyile, runs after the fetches, whatever they delivered.
 */
#include "HistoryDetails.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataSetUtil.h"
#include "baglantiu.h"
#include "dialogs/ayrinti_faturau.h"
#include "dialogs/ayrinti_siparisu.h"
#include "dialogs/ayrinti_tahsilatu.h"
#include "proxim.h"

#include <QPushButton>

namespace vorpa::HistoryDetails {

namespace {

DataSet rowsOf(ResultReader *reader)
{
    // A null reader gives an empty dataset, which still gets the float display format.
    DataSet rows = reader ? reader->toDataSet() : DataSet();
    SetFloatDisplayFormat(rows);
    return rows;
}

} // namespace

void OnConnection(DSConnection &bagc, const std::function<void()> &fetch)
{
    if (!OpenConnectionWithRetry(bagc, 1))
        return;
    try {
        fetch();
    } catch (...) {
        // Closed before the rethrow, so a failed fetch does not leave the connection open for the
        // next one.
        bagc.Close();
        throw;
    }
    bagc.Close();
}

std::unique_ptr<Tayrinti_siparis> Siparis(QWidget *owner, DSConnection &bagc, const TSonucBilgisi &sbilgi, int idno)
{
    auto window = std::make_unique<Tayrinti_siparis>(owner);
    OnConnection(bagc, [&] {
        TServerMethods1Client proxy(bagc);
        // Only the order lines go through rowsOf and get the float display format; the invoice and
        // collection sets below do not.
        window->sepet = rowsOf(proxy.SiparisAyrintisi2(sbilgi.CARINO(), idno));
    });
    OnConnection(bagc, [&] {
        TServerMethods1Client proxy(bagc);
        // A null footer leaves the window's footer as it was.
        if (const TSiparisDipAyrinti *footer = proxy.SiparisAytintisiDip(0, idno))
            window->asagi->Kopyala(*footer);
    });
    window->SepetHesapla();
    return window;
}

std::unique_ptr<Tayrinti_fatura> Fatura(QWidget *owner, DSConnection &bagc, const TSonucBilgisi &sbilgi, int idno)
{
    auto window = std::make_unique<Tayrinti_fatura>(owner);
    OnConnection(bagc, [&] {
        TServerMethods1Client proxy(bagc);
        ResultReader *reader = proxy.FaturaGetir(sbilgi.CARINO(), idno);
        window->fatura = reader ? reader->toDataSet() : DataSet();
    });
    OnConnection(bagc, [&] {
        TServerMethods1Client proxy(bagc);
        ResultReader *reader = proxy.FaturaAltGetir(idno);
        window->alt = reader ? reader->toDataSet() : DataSet();
    });
    window->EnIyile();
    return window;
}

std::unique_ptr<Tayrinti_tahsilat> Tahsilat(QWidget *owner, DSConnection &bagc, int idno)
{
    auto window = std::make_unique<Tayrinti_tahsilat>(owner);
    int sirano = 0;
    OnConnection(bagc, [&] {
        TServerMethods1Client proxy(bagc);
        ResultReader *reader = proxy.Tahsilat(idno);
        window->TAH = reader ? reader->toDataSet() : DataSet();
        // sirano stays 0 when the fetch is skipped, and then belgeyaz is hidden.
        sirano = proxy.SanalposSiranoVer(idno);
    });
    window->EnIyile();
    window->belgeyaz->setVisible(sirano > 0);
    // The window keeps a raw pointer to the main connection, so it must not outlive bagc.
    window->con = &bagc;
    window->sirano = sirano;
    return window;
}

} // namespace vorpa::HistoryDetails
