/*
 * Routes each decoded call to its handler and always produces an answer for it. answer() sets the
 * thread's caller and operation for the length of the call. dispatch() times run() and reports to
 * the observer. run() rejects unprefixed or unknown names, bad inputs and unregistered operations
 * before the handler runs, then checks the handler's answer. Every path ends in a reply or a
 * failure carrying the call's id, and a reply that cannot be encoded is turned into a failure.
 */
#include "Dispatcher.h"

#include "CallerIdentity.h"

#include <QElapsedTimer>

#include <stdexcept>

namespace vorpa {

namespace {

// Thread-local, so workers running calls of different connections at the same time each see only
// their own caller and operation.
thread_local const CallerIdentity *t_caller = nullptr;
thread_local QString t_operation;

} // namespace

const CallerIdentity *currentCaller() { return t_caller; }

QString currentOperation() { return t_operation; }

// Keeps the previous values so that the destructor puts them back, also when the scope is left by
// an exception; nested scopes therefore unwind in order.
CallerScope::CallerScope(const CallerIdentity *identity, const QString &operation)
    : m_previous(t_caller)
    , m_previousOperation(t_operation)
{
    t_caller = identity;
    t_operation = operation;
}

CallerScope::~CallerScope()
{
    t_caller = m_previous;
    t_operation = m_previousOperation;
}

void Dispatcher::registerOperation(const QString &name, Handler handler)
{
    // Stored under the spec's own name, the same key run() and hasHandler() look up, rather than
    // under the text the caller passed.
    const OperationSpec *op = findOperation(name);
    if (!op)
        throw std::invalid_argument(QStringLiteral("Bilinmeyen işlem: %1").arg(name).toStdString());
    m_handlers.insert(op->name, std::move(handler));
}

bool Dispatcher::hasHandler(const QString &name) const
{
    const OperationSpec *op = findOperation(name);
    return op && m_handlers.contains(op->name);
}

std::variant<ReplyMessage, FailureMessage> Dispatcher::run(const CallMessage &call) const
{
    const QLatin1StringView prefix(ServerClassPrefix);
    // Only names carrying the server class prefix are looked up; any other text is answered as an
    // unknown operation.
    const OperationSpec *op = call.method.startsWith(prefix) ? findOperation(call.method) : nullptr;
    if (!op)
        return FailureMessage{call.id, QStringLiteral("Bilinmeyen işlem: %1").arg(call.method)};
    // An empty text means count, types and record type names match the declaration; anything else
    // is sent back as the failure.
    const QString why = checkInputs(*op, call.params);
    if (!why.isEmpty())
        return FailureMessage{call.id, why};
    const auto handler = m_handlers.constFind(op->name);
    if (handler == m_handlers.constEnd())
        return FailureMessage{call.id, QStringLiteral("%1 bu sunucuda tanımlı değil").arg(op->commandText())};
    try {
        CallResult r = (*handler)(CallParams(*op, call.params));
        // An answer of the wrong result kind becomes a server failure instead of a reply.
        const QString bad = checkAnswer(*op, r.outs(), r.value());
        if (!bad.isEmpty())
            return FailureMessage{call.id, QStringLiteral("Sunucu hatası: %1").arg(bad)};
        return ReplyMessage{call.id, r.outs(), r.value()};
    } catch (const std::exception &e) {
        // The handler's what() text goes to the client unchanged as the failure text.
        return FailureMessage{call.id, QString::fromUtf8(e.what())};
    } catch (...) {
        return FailureMessage{call.id, QStringLiteral("%1: sunucuda beklenmeyen bir hata oluştu").arg(op->commandText())};
    }
}

std::variant<ReplyMessage, FailureMessage> Dispatcher::dispatch(const CallMessage &call) const
{
    QElapsedTimer timer;
    timer.start();
    auto outcome = run(call);
    if (m_observer) {
        const QString failure =
            std::holds_alternative<FailureMessage>(outcome) ? std::get<FailureMessage>(outcome).message : QString();
        // Nanoseconds divided by 1000 give microseconds, so 2,500,000 ns is reported as 2500; the
        // failure text is empty on success.
        m_observer(call.method, timer.nsecsElapsed() / 1000, failure);
    }
    return outcome;
}

QByteArray Dispatcher::answer(const CallMessage &call, const CallerIdentity *caller) const
{
    const QLatin1StringView prefix(ServerClassPrefix);
    // The recorded operation has the server class prefix cut off; a name without the prefix is
    // recorded as it stands.
    const CallerScope scope(caller, call.method.startsWith(prefix) ? call.method.mid(prefix.size()) : call.method);
    auto outcome = dispatch(call);
    if (auto *reply = std::get_if<ReplyMessage>(&outcome)) {
        try {
            return FrameCodec::encode(*reply);
        } catch (const std::exception &e) {
            // Too large or otherwise unsendable: the client still gets an answer to its call.
            return FrameCodec::encode(FailureMessage{call.id, QString::fromUtf8(e.what())});
        }
    }
    return FrameCodec::encode(std::get<FailureMessage>(outcome));
}

} // namespace vorpa
