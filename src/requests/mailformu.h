#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TSonucBilgisi;

namespace Ui {
class Tmailform;
}

namespace vorpa {
class DSConnection;
}

/// A free mail to the wholesaler: a subject and a message, sent in the background together with
/// the account's details, which the server looks up by workstation. One send at a time; the
/// window stays open (and cannot be closed) until the send's report has been shown.
class Tmailform : public QDialog {
    Q_OBJECT
public:
    static constexpr int Kapatildi = 2;

    explicit Tmailform(QWidget *AOwner = nullptr);
    ~Tmailform() override;

    /// Copies the connection and the session record; nothing is fetched.
    void Ac(QWidget *AOwner, const vorpa::DSConnection &_c, const TSonucBilgisi &_b);

    /// Checks the subject and the message and starts sending them; returns at once.
    void Gonder();

    /// True from the start of a send until its report has been closed.
    bool isSending() const { return m_sending; }

    /// The message as the lines the user sees; an empty last line (a final line break) is no line.
    static QStringList Satirlar(const QString &text);

    std::shared_ptr<vorpa::DSConnection> con; // shared with a running send
    std::unique_ptr<TSonucBilgisi> Bilgim;

    QLineEdit *baslik = nullptr;
    QPlainTextEdit *konu = nullptr;
    QPushButton *Button1 = nullptr; // "Kapat"
    QPushButton *Button2 = nullptr; // "Gönder"

signals:
    /// A send has ended and its report has been shown.
    void sendFinished(bool sent);

public slots:
    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void report(bool sent);

    std::unique_ptr<Ui::Tmailform> ui;
    bool m_sending = false;
};
