/*
 * Works through a list of quick-order lines against the customer's basket on a worker thread,
 * adding new items and, when updateExisting allows it, raising the quantity of items already
 * there. A local copy of the basket keyed by stock number is reloaded whenever it is marked
 * unknown, each line's outcome is stored in the line itself, and job->finished counts the
 * progress. Lines marked uncertain by an earlier attempt are checked against the basket before
 * anything is sent again. Once the loop is over, if any line went in, the basket is fetched once
 * more into job->basket, and the connection is closed last.
 */
#include "QuickOrderAdding.h"

#include "BasketLines.h"
#include "DSConnection.h"
#include "DataSetUtil.h"
#include "RemoteError.h"
#include "proxim.h"

#include <QHash>

#include <algorithm>

namespace vorpa {

using State = QuickOrderState;

void QuickOrderAdding::run(QuickOrderAdding &jobRef, DSConnection &connectionRef)
{
    QuickOrderAdding *job = &jobRef;
    DSConnection *connection = &connectionRef;
    struct BasketLine {
        int sirano = 0;
        double miktar = 0;
        double fiyat = 0;
        QString barkod;
        QString stokadi;
        double kdv = 0;
        double ind[4] = {0, 0, 0, 0};
    };
    // The customer number is read once and used for every call.
    const int carino = job->session.CARINO();
    // Keyed by STOKNO; QHash::insert replaces, so if a stock number appears on two basket rows the
    // later row wins.
    QHash<int, BasketLine> basket;
    // While false, the basket is reloaded before the next line is handled.
    bool basketKnown = false;
    auto loadBasket = [&] {
        connection->Open();
        DataSet rows;
        {
            TServerMethods1Client proxy(*connection);
            rows = proxy.SepetVer2(carino);
        }
        basket.clear();
        for (int row = 0; row < rows.recordCount(); ++row) {
            BasketLine line;
            line.sirano = int(NumberByName(rows, row, "SIRANO"));
            line.miktar = NumberByName(rows, row, "MIKTAR");
            line.fiyat = NumberByName(rows, row, "BIRIMFIYAT");
            line.barkod = TextByName(rows, row, "BARKOD");
            line.stokadi = TextByName(rows, row, "STOKADI");
            line.kdv = NumberByName(rows, row, "KDV");
            line.ind[0] = NumberByName(rows, row, "INDIRIMORANI1");
            line.ind[1] = NumberByName(rows, row, "INDIRIMORANI2");
            line.ind[2] = NumberByName(rows, row, "INDIRIMORANI3");
            line.ind[3] = NumberByName(rows, row, "INDIRIMORANI4");
            basket.insert(int(NumberByName(rows, row, "STOKNO")), line);
        }
        basketKnown = true;
    };

    // Lines are handled in order, and each one ends with its own state and, on failure, a reason.
    for (QuickOrderAdding::Line &line : job->lines) {
        // -1 marks an item that was not in the basket; it becomes nowBefore if the attempt fails.
        double before = -1;
        bool sent = false;
        try {
            if (!basketKnown)
                loadBasket();
            const auto existing = basket.constFind(line.stokno);
            before = existing == basket.constEnd() ? -1 : existing->miktar;
            // With quantityBefore 5 and miktar 3, a basket quantity of 8 or more counts as Updated
            // and nothing is sent again; with quantityBefore below 0, the item's presence alone
            // counts as Added.
            if (line.uncertain && existing != basket.constEnd()
                && (line.quantityBefore < 0 || existing->miktar >= line.quantityBefore + line.miktar)) {
                // The last attempt did reach the server before its answer was lost.
                line.state = line.quantityBefore < 0 ? State::Added : State::Updated;
            } else if (existing != basket.constEnd() && !job->updateExisting) {
                // With updateExisting off, an item already in the basket is left alone.
                line.state = State::Skipped;
            } else {
                connection->Open();
                TServerMethods1Client proxy(*connection);
                int answer = 0;
                sent = true;
                if (existing != basket.constEnd()) {
                    const BasketLine &b = *existing;
                    // The update sends the basket's quantity plus this line's, 5 + 3 = 8, and
                    // keeps the basket line's price, VAT and discounts.
                    answer = proxy.SepetGuncelle2(&job->session, carino, 0, b.barkod, b.stokadi, b.miktar + line.miktar,
                                                  b.kdv, b.fiyat, b.ind[0], job->session.Sirano(), b.sirano, b.ind[1],
                                                  b.ind[2], b.ind[3]);
                } else {
                    // A new item is sent with this line's own price, VAT, K value and discounts.
                    answer = proxy.SepetEkle2(&job->session, carino, line.stokno, line.barkod, line.adi, line.miktar,
                                              line.kdv, line.fiyat, line.ind[0], job->session.Sirano(), line.k,
                                              line.ind[1], line.ind[2], line.ind[3]);
                }
                // Only an answer of 1 counts as accepted; any other value fails the line.
                if (answer == 1) {
                    line.state = existing != basket.constEnd() ? State::Updated : State::Added;
                    // Another code of this list may name the same item: the basket is read anew then.
                    basketKnown = false;
                } else {
                    line.state = State::Failed;
                    line.reason = QStringLiteral("Sunucu satırı kabul etmedi");
                }
            }
        } catch (const RemoteError &error) {
            line.state = State::Failed;
            line.reason = error.text();
            // Marked uncertain only when the request went out and the error is not a server
            // failure, so the next run can compare the basket against nowBefore.
            line.nowUncertain = sent && !error.isServerFailure();
            line.nowBefore = before;
            // The basket may have changed, so it is read again before the next line.
            basketKnown = false;
        } catch (const std::exception &error) {
            // Other exceptions fail the line without marking it uncertain and keep the basket
            // copy.
            line.state = State::Failed;
            line.reason = QString::fromUtf8(error.what());
        }
        // Counted for each line whatever its outcome; the atomic lets another thread read the
        // progress while the loop runs.
        job->finished.fetch_add(1);
    }
    // The basket is fetched again only when at least one line was added or updated, including
    // lines settled as uncertain.
    const bool changed = std::any_of(job->lines.begin(), job->lines.end(), [](const QuickOrderAdding::Line &line) {
        return line.state == State::Added || line.state == State::Updated;
    });
    if (changed) {
        try {
            job->basket = BasketLines::SepetiGetir(*connection, carino);
        } catch (const std::exception &) {
            // The basket copy stays as it was; the lines themselves are in.
        }
    }
    // The socket belongs to this thread; it is closed here.
    connection->Close();
}

} // namespace vorpa
