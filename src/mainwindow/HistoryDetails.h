#pragma once

#include <functional>
#include <memory>

class QWidget;
class TSonucBilgisi;
class Tayrinti_fatura;
class Tayrinti_siparis;
class Tayrinti_tahsilat;

namespace vorpa {

class DSConnection;

/// Fills the document detail windows from the server over the main connection, as the history
/// tabs open them: each fetch opens the connection with its retries and final message and is
/// skipped when it cannot be opened, so the window still opens, with what could be fetched.
/// Errors the server raises reach the caller.
namespace HistoryDetails {

/// An order's lines and its footer record, totals computed.
std::unique_ptr<Tayrinti_siparis> Siparis(QWidget *owner, DSConnection &bagc, const TSonucBilgisi &sbilgi, int idno);
/// An invoice's lines and totals, prepared.
std::unique_ptr<Tayrinti_fatura> Fatura(QWidget *owner, DSConnection &bagc, const TSonucBilgisi &sbilgi, int idno);
/// A collection's entries and its card payment number; "PDF Al" shown for a card payment.
std::unique_ptr<Tayrinti_tahsilat> Tahsilat(QWidget *owner, DSConnection &bagc, int idno);

/// Runs fetch on the opened connection and closes it again; nothing when it cannot be opened.
void OnConnection(DSConnection &bagc, const std::function<void()> &fetch);

} // namespace HistoryDetails

} // namespace vorpa
