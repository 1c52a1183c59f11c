// SPDX-License-Identifier: GPL-2.0-or-later
#include "updaterules.h"

#include "buildspec.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestUpdateRulesAddresses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void vendorAddresses_data();
    void vendorAddresses();
    void installerAddresses_data();
    void installerAddresses();
    void rejectsInvalidAddresses_data();
    void rejectsInvalidAddresses();
    void usesTheVendorHostOfTheBuild();

private:
    /// \a pattern with the vendor's host for "VENDOR" and in upper case for "UPPERCASE".
    static QString filled(QString pattern)
    {
        const QString vendor = QString::fromUtf8(vendorHost);
        return pattern.replace("VENDOR"_L1, vendor).replace("UPPERCASE"_L1, vendor.toUpper());
    }
};

void TestUpdateRulesAddresses::vendorAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("the host") << u"https://VENDOR/update.json"_s << true;
    QTest::newRow("the host alone") << u"https://VENDOR"_s << true;
    QTest::newRow("a subdomain") << u"https://files.VENDOR/update.json"_s << true;
    QTest::newRow("a subdomain of a subdomain") << u"https://a.b.VENDOR/"_s << true;
    QTest::newRow("joined without a dot") << u"https://evilVENDOR/update.json"_s << false;
    QTest::newRow("joined with a hyphen") << u"https://my-VENDOR/update.json"_s << false;
    QTest::newRow("the vendor as a label") << u"https://VENDOR.evil.example/update.json"_s << false;
    QTest::newRow("the vendor in the path") << u"https://evil.example/VENDOR"_s << false;
    QTest::newRow("the vendor in the query") << u"https://evil.example/?.VENDOR"_s << false;
    QTest::newRow("the vendor in the fragment") << u"https://evil.example/#.VENDOR"_s << false;
    QTest::newRow("the parent domain") << u"https://example/update.json"_s << false;
    QTest::newRow("another host") << u"https://other.example/update.json"_s << false;
    QTest::newRow("upper-case host") << u"https://UPPERCASE/update.json"_s << true;
    QTest::newRow("upper-case subdomain") << u"https://FILES.UPPERCASE/update.json"_s << true;
    QTest::newRow("upper-case scheme") << u"HTTPS://VENDOR/update.json"_s << true;
    QTest::newRow("plain http") << u"http://VENDOR/update.json"_s << false;
    QTest::newRow("upper-case http") << u"HTTP://VENDOR/update.json"_s << false;
    QTest::newRow("ftp") << u"ftp://VENDOR/update.json"_s << false;
    QTest::newRow("a longer scheme") << u"httpss://VENDOR/update.json"_s << false;
    QTest::newRow("no scheme") << u"//VENDOR/update.json"_s << false;
    QTest::newRow("no host") << u"https:///update.json"_s << false;
    QTest::newRow("bare name") << u"VENDOR/update.json"_s << false;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("user and password") << u"https://user:secret@VENDOR/update.json"_s << true;
    QTest::newRow("the vendor as user") << u"https://VENDOR@evil.example/update.json"_s << false;
    QTest::newRow("the vendor as user and password") << u"https://a:.VENDOR@evil.example/"_s << false;
    QTest::newRow("the vendor before a back-slash") << u"https://evil.example\\.VENDOR/"_s << false;
    QTest::newRow("port") << u"https://VENDOR:8443/update.json"_s << true;
    QTest::newRow("trailing dot") << u"https://VENDOR./update.json"_s << false;
    QTest::newRow("trailing dot of a subdomain") << u"https://files.VENDOR./update.json"_s << false;
    QTest::newRow("leading dot") << u"https://.VENDOR/update.json"_s << false;
    QTest::newRow("percent-encoded letter in the host") << u"https://files%2EVENDOR/update.json"_s << true;
    QTest::newRow("percent-encoded slash in the host") << u"https://evil.example%2F.VENDOR/"_s << false;
    QTest::newRow("full-width dot") << u"https://files\uff0eVENDOR/update.json"_s << true;
    QTest::newRow("blank around") << u" https://VENDOR/update.json "_s << false;
}

void TestUpdateRulesAddresses::vendorAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, trusted);
    const QUrl url(filled(address));
    QVERIFY2(isVendorAddress(url) == trusted, qPrintable(url.toString()));
}

void TestUpdateRulesAddresses::installerAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("offered");

    QTest::newRow("the host") << u"https://VENDOR/setup.exe"_s << true;
    QTest::newRow("a subdomain, a folder") << u"https://files.VENDOR/v1/setup-1.0.exe"_s << true;
    QTest::newRow("upper-case ending") << u"https://VENDOR/SETUP.EXE"_s << true;
    QTest::newRow("mixed-case ending") << u"https://VENDOR/Setup.eXe"_s << true;
    QTest::newRow("only the ending") << u"https://VENDOR/.exe"_s << true;
    QTest::newRow("query after the ending") << u"https://VENDOR/setup.exe?from=plugin"_s << true;
    QTest::newRow("fragment after the ending") << u"https://VENDOR/setup.exe#top"_s << true;
    QTest::newRow("ending in the query only") << u"https://VENDOR/setup?file=setup.exe"_s << false;
    QTest::newRow("ending in the fragment only") << u"https://VENDOR/setup#.exe"_s << false;
    QTest::newRow("percent-encoded dot") << u"https://VENDOR/setup%2Eexe"_s << true;
    QTest::newRow("percent-encoded letters") << u"https://VENDOR/setup.%65%78%65"_s << true;
    QTest::newRow("percent-encoded upper-case letters") << u"https://VENDOR/setup.%45%58%45"_s << true;
    QTest::newRow("percent-encoded query mark") << u"https://VENDOR/setup.exe%3Fx"_s << false;
    QTest::newRow("percent-encoded query mark before") << u"https://VENDOR/setup%3Fx.exe"_s << true;
    QTest::newRow("percent-encoded zero") << u"https://VENDOR/setup.exe%00"_s << false;
    QTest::newRow("percent-encoded umlaut") << u"https://VENDOR/%C3%BCbung.exe"_s << true;
    QTest::newRow("umlaut") << u"https://VENDOR/übung.exe"_s << true;
    QTest::newRow("blank in the path") << u"https://VENDOR/my setup.exe"_s << true;
    QTest::newRow("trailing slash") << u"https://VENDOR/setup.exe/"_s << false;
    QTest::newRow("trailing dot") << u"https://VENDOR/setup.exe."_s << false;
    QTest::newRow("another file") << u"https://VENDOR/setup.msi"_s << false;
    QTest::newRow("no dot") << u"https://VENDOR/setupexe"_s << false;
    QTest::newRow("no path") << u"https://VENDOR"_s << false;
    QTest::newRow("plain http") << u"http://VENDOR/setup.exe"_s << false;
    QTest::newRow("upper-case scheme and host") << u"HTTPS://UPPERCASE/setup.exe"_s << true;
    QTest::newRow("another host") << u"https://other.example/setup.exe"_s << false;
    QTest::newRow("joined without a dot") << u"https://evilVENDOR/setup.exe"_s << false;
    QTest::newRow("user and port") << u"https://user@VENDOR:8443/setup.exe"_s << true;
    QTest::newRow("trailing dot of the host") << u"https://VENDOR./setup.exe"_s << false;
    QTest::newRow("unbalanced bracket") << u"https://[VENDOR/setup.exe"_s << false;
    QTest::newRow("a Windows path") << u"C:\\setup.exe"_s << false;
    QTest::newRow("empty") << u""_s << false;
}

void TestUpdateRulesAddresses::installerAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, offered);
    QVERIFY2(isOfferedInstallerAddress(filled(address)) == offered, qPrintable(QUrl(filled(address)).toString()));
    QCOMPARE(isInstallerAddress(QUrl(filled(address))), offered);
}

void TestUpdateRulesAddresses::rejectsInvalidAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("port out of range") << u"https://VENDOR:99999/setup.exe"_s;
    QTest::newRow("port no number") << u"https://VENDOR:abc/setup.exe"_s;
}

void TestUpdateRulesAddresses::rejectsInvalidAddresses()
{
    QFETCH(QString, address);
    // QUrl keeps the parsed parts of an invalid address, so that isValid() has to be checked.
    QVERIFY(isInstallerAddress(QUrl(filled(address))));
    QVERIFY(!isOfferedInstallerAddress(filled(address)));
}

void TestUpdateRulesAddresses::usesTheVendorHostOfTheBuild()
{
    QVERIFY(!isVendorAddress(QUrl(u"https://"_s)));
    QVERIFY(isVendorAddress(QUrl(QString::fromUtf8(serviceBaseUrl))));
}

QTEST_GUILESS_MAIN(TestUpdateRulesAddresses)
#include "tst_updaterules_addresses.moc"
