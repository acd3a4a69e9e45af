/*
 * Tests that Qt's built-in texts and the program's connection errors reach the user in Turkish
 * once InstallTurkishTranslations has run. The built-in texts covered are the line edit's context
 * menu, dialog buttons and the non-Qt-native file dialog. initTestCase installs the translations
 * and the named style once for all tests. Connection failures are produced against a closed local
 * port and an unresolvable host name. Every socket and network reply error is checked against the
 * unknown-error wording. screenshot saves window images only when an environment variable asks for
 * them.
 */
#include "DSConnection.h"
#include "NetworkErrorText.h"
#include "RemoteError.h"
#include "TurkishTranslations.h"
#include "MorvaneStyle.h"
#include "utils.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaEnum>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {

// Drops separators, mnemonic ampersands and everything from a tab on, so "&Geri al\tCtrl+Z"
// becomes "Geri al".
QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text().remove(u'&').remove(QRegularExpression(QStringLiteral("\t.*")));
    }
    return texts;
}

// Returns the RemoteError text from a failed Open, or a fixed marker if the connection succeeds.
QString connectError(const QString &host, quint16 port)
{
    vorpa::DSConnection connection;
    connection.setHostName(host);
    connection.setPort(port);
    connection.setConnectTimeout(30000); // a slow resolver must not turn "not found" into a time-out
    try {
        connection.Open();
    } catch (const vorpa::RemoteError &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<bağlandı>");
}

// Pictures for the documentation, made only when VORPA_SCREENSHOT_DIR names a folder.
void screenshot(QWidget &window, const char *name)
{
    const QString dir = qEnvironmentVariable("VORPA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    window.show();
    // Gives the shown window time to paint before grab reads it.
    QTest::qWait(200);
    QVERIFY(window.grab().save(dir + u'/' + QLatin1String(name)));
}

} // namespace

// Qt's standard texts and the connection's failures reach the user in Turkish.
class TestTurkish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(vorpa::InstallTurkishTranslations(&error), qPrintable(error));
        QVERIFY(vorpa::InstallTurkishTranslations()); // a second call changes nothing
        vorpa::ApplyNamedStyle(*qApp, QStringLiteral("morvane"));
    }

    void editMenuAndButtons()
    {
        QLineEdit edit;
        edit.setText(QStringLiteral("metin"));
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        const QStringList texts = actionTexts(*menu);
        for (const QString expected : {"Geri al", "Yinele", "Kes", "Kopyala", "Yapıştır", "Sil", "Tümünü Seç"})
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(u"|")));

        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Kaydet"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("İptal"));
        // Yes and No carry mnemonic ampersands, which are removed before comparing.
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Evet"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text().remove(u'&'), QStringLiteral("Hayır"));
    }

    // The dialog behind every "Excel Kaydet".
    void saveDialog()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Raporlar")));
        QFile sheet(folder.filePath(QStringLiteral("Stok Listesi.xlsx")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.close();
        QFileDialog dialog(nullptr, QString(), folder.path(), QStringLiteral("Excel (*.xlsx)"));
        // The native dialog would not be made of Qt widgets, so findChild could not reach its
        // buttons, labels or model.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        const auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList captions;
        for (const QAbstractButton *button : buttons->buttons())
            captions << button->text().remove(u'&');
        // Sorted so the check does not depend on button order.
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("Kaydet"), QStringLiteral("İptal")}));
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text().remove(u'&');
        QVERIFY2(labels.contains(QStringLiteral("Dosya adı:")), qPrintable(labels.join(u'|')));
        QVERIFY2(labels.contains(QStringLiteral("Dosyaların türü:")), qPrintable(labels.join(u'|')));
        // The kind column of the list, which Qt's own translation leaves in English.
        const auto *files = dialog.findChild<QFileSystemModel *>();
        QVERIFY(files);
        // Column 2 of QFileSystemModel is the kind column; QTRY waits because the model loads the
        // folder in the background.
        QTRY_COMPARE(files->index(folder.filePath(QStringLiteral("Raporlar")), 2).data().toString(),
                      QStringLiteral("Klasör"));
        dialog.resize(720, 360);
        screenshot(dialog, "save-dialog-tr.png");
    }

    // The connection's failure names the server and says what happened in Turkish words.
    void connectionFailures()
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port; closing the server leaves nothing listening
        // there, so the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        const QString refused = connectError(QStringLiteral("127.0.0.1"), port);
        QCOMPARE(refused, QStringLiteral("Sunucuya bağlanılamadı (127.0.0.1:%1): Bağlantı reddedildi").arg(port));
        const auto box = vorpa::buildMessageBox({QStringLiteral("Vorpa Otomotiv B2B"), refused, std::nullopt});
        screenshot(*box, "connection-failure-tr.png");
        // Names under .invalid never resolve, so the lookup fails as not found.
        QCOMPARE(connectError(QStringLiteral("sunucu.invalid"), 9090),
                 QStringLiteral("Sunucuya bağlanılamadı (sunucu.invalid:9090): Sunucu adı bulunamadı"));
    }

    // Every failure the socket layer knows has its own words; only an unknown one reads as such.
    void everySocketErrorHasTurkishWords()
    {
        // The unknown error's text is the baseline that every other known error must differ from.
        const QString unknown = vorpa::socketErrorText(QAbstractSocket::UnknownSocketError);
        const QMetaEnum errors = QMetaEnum::fromType<QAbstractSocket::SocketError>();
        for (int i = 0; i < errors.keyCount(); ++i) {
            const auto error = QAbstractSocket::SocketError(errors.value(i));
            if (error != QAbstractSocket::UnknownSocketError)
                QVERIFY2(vorpa::socketErrorText(error) != unknown, errors.key(i));
        }
        const QMetaEnum replies = QMetaEnum::fromType<QNetworkReply::NetworkError>();
        const QString unknownReply = vorpa::networkReplyErrorText(QNetworkReply::UnknownNetworkError);
        for (int i = 0; i < replies.keyCount(); ++i) {
            const auto error = QNetworkReply::NetworkError(replies.value(i));
            // NoError is not a failure, so it is not required to have its own words.
            if (error != QNetworkReply::UnknownNetworkError && error != QNetworkReply::NoError)
                QVERIFY2(vorpa::networkReplyErrorText(error) != unknownReply, replies.key(i));
        }
    }
};

QTEST_MAIN(TestTurkish)
#include "tst_turkish.moc"
