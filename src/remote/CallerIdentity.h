#pragma once

#include "FrameCodec.h"

#include <QHostAddress>
#include <QString>

namespace vorpa {

/// Who a connection speaks for: what its greeting said (version 3 on) and what the server's
/// authenticator made of it. A handler reads the identity of the connection whose call it runs
/// with currentCaller().
struct CallerIdentity {
    /// The greeting's protocol version; below FrameCodec::IdentityVersion nothing else was said.
    quint16 version = 0;
    QString workstation;
    QString user;
    /// The password the greeting carried; kept only once the authenticator has proven it.
    QString password;
    QHostAddress address;
    /// The proven user's number in the server's store; 0 when no user was proven.
    int userId = 0;

    bool verified() const { return userId > 0; }
    /// A greeting of an older version: the caller said nothing about itself.
    bool anonymous() const { return version < FrameCodec::IdentityVersion; }
};

/// The identity of the connection whose call this thread runs, and the operation called (its
/// name without the class prefix); nullptr / empty outside a call made through a RemoteServer.
const CallerIdentity *currentCaller();
QString currentOperation();

/// Makes an identity and operation the current ones of this thread while it lives.
class CallerScope {
public:
    CallerScope(const CallerIdentity *identity, const QString &operation);
    ~CallerScope();
    CallerScope(const CallerScope &) = delete;
    CallerScope &operator=(const CallerScope &) = delete;

private:
    const CallerIdentity *m_previous;
    QString m_previousOperation;
};

} // namespace vorpa
