// The text scrambler and the collection password built on it. Expected
// scrambled forms come from an independent Python implementation of RC4 with
// the same key padding (tests/fixtures/scramble_vectors.py).
#include <QRegularExpression>
#include <QSet>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "testenv.h"

namespace {

QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    // The copy shares its storage with data until the non-const data() call below detaches it, so
    // prepareStr, which works in place, leaves the caller's bytes alone. The key goes in as given:
    // any padding is up to the caller.
    QByteArray buffer = data;
    CAppSettings::prepareStr(reinterpret_cast<unsigned char *>(buffer.data()), buffer.size(),
                             reinterpret_cast<const unsigned char *>(key.constData()), key.size());
    return buffer;
}

// The two letter pairs that carry the random letters of a scrambled text of
// length n: positions n and 2n + 1 of the plain form.
QString maskRandomPairs(QString form, int n)
{
    // Each byte of the plain form becomes two letters, so byte p sits at letters 2p and 2p + 1.
    // For n = 1 the pairs are 1 and 3, and "lMcFiMiD" becomes "lM**iM**". The form must hold 4n +
    // 4 letters, as the last pair masked is the last one there is.
    for (const int pair : {n, 2 * n + 1}) {
        form[2 * pair] = QLatin1Char('*');
        form[2 * pair + 1] = QLatin1Char('*');
    }
    return form;
}

} // namespace

// Functions ending in _data supply the rows for the test of the same name, which runs once per
// row. The tests share no state: those that need a collection build their own storage and
// CDataFile.
class TestPassword : public QObject
{
    Q_OBJECT
private:
    // A collection object that counts as open: file, folder and a filled
    // default-values item.
    void openCollection(CDataFile &db)
    {
        // setPassword refuses to work on an object with nothing open, so the password tests go
        // through here first. The field has to be appended before construcDataLine is called, and
        // the closing check makes sure the result counts as a non-empty document. QVERIFY returns
        // on failure, which is why this helper returns void.
        CDataFile::sdtype field;
        field.type = CDataFile::DT_STRING;
        field.fieldId = QStringLiteral("title");
        db.doc.fields.append(field);
        db.construcDataLine(db.doc.defaultLine);
        db.folder = QStringLiteral("/tmp/collections");
        db.fileName = QStringLiteral("books.qvd");
        QVERIFY(!db.isDocEmpty());
    }

private slots:
    void rc4KnownVectors_data()
    {
        // These rows use the raw keys, without the padding to 16 characters that the scrambled
        // forms need, so they pin down the cipher apart from the text format built on it.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipherHex");
        // The published test vectors of the cipher.
        QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext")
                             << QByteArray("bbf316e8d940af0ad3");
        QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
        QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                << QByteArray("45a01f645fc35b383552544b9bf5");
    }
    void rc4KnownVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipherHex);
        const QByteArray cipher = rc4(key, plain);
        QCOMPARE(cipher.toHex(), cipherHex);
        QCOMPARE(rc4(key, cipher), plain); // the same operation both ways
    }

    void rc4IgnoresEmptyInput()
    {
        QByteArray buffer("abc");
        // A null key of length zero has to leave the buffer untouched; the cipher picks its key
        // bytes by cycling through the key, and here there are none.
        CAppSettings::prepareStr(reinterpret_cast<unsigned char *>(buffer.data()), buffer.size(),
                                 nullptr, 0);
        QCOMPARE(buffer, QByteArray("abc"));
    }

    void knownScrambledForms_data()
    {
        // A text of n characters gives 4n + 4 letters: "x" gives 8, "secret" 28. "Grüße" gives 24,
        // which counts its 5 characters and not its 7 UTF-8 bytes. The two rows with keys over 16
        // characters cover the cut-off of the key.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("form");
        QTest::newRow("one char") << QStringLiteral("x") << QStringLiteral("k")
                                  << QStringLiteral("lMcFiMiD");
        QTest::newRow("word") << QStringLiteral("secret") << QStringLiteral("secret")
                              << QStringLiteral("cKcDfEpFnHnBhAjJaFaEjOaHdOeK");
        QTest::newRow("long key")
            << QStringLiteral("password1234567890") << QStringLiteral("password1234567890")
            << QStringLiteral("fMkCgIcEeGdOjNaJpNbFfMcEkGdNjKkBnHoPjKfDpHcDbBgNlJbIoDmIdJlHbBbFeOcCjGpAnJjL");
        QTest::newRow("latin-1") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße")
                                 << QStringLiteral("kKiBbPdHbBgGiGiPnEcFkKgB");
        QTest::newRow("17-char key") << QStringLiteral("a") << QStringLiteral("abcdefghijklmnopq")
                                     << QStringLiteral("nMcKcCoJ");
    }
    void knownScrambledForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, form);

        QString plain = form;
        // Unscrambling the fixed vector comes first because its result is fully determined, random
        // letters included. dString replaces its argument, hence the copy.
        QVERIFY(CAppSettings::dString(plain, key));
        QCOMPARE(plain, text);

        // Our own scramble matches the vector except where the random letters go.
        QString scrambled = text;
        QVERIFY(CAppSettings::eString(scrambled, key));
        QCOMPARE(scrambled.size(), 4 * text.size() + 4);
        // Letters alternate between lower and upper case, a to p for the low half of a byte and A
        // to P for the high half.
        QVERIFY(QRegularExpression(QStringLiteral("^([a-p][A-P])+$")).match(scrambled).hasMatch());
        // The random pairs differ from run to run, so a direct comparison with the vector would
        // fail by chance; masking both sides leaves the part that text and key determine.
        QCOMPARE(maskRandomPairs(scrambled, text.size()), maskRandomPairs(form, text.size()));
    }

    void roundTripsAndRandomLetters()
    {
        const QString text = QStringLiteral("Open sesame 123");
        QString first = text;
        QString second = text;
        QVERIFY(CAppSettings::eString(first, QStringLiteral("key")));
        QVERIFY(CAppSettings::eString(second, QStringLiteral("key")));
        // The text has 15 characters, so pairs 15 and 31 of the 32 are masked. Nothing asserts
        // that the two forms differ, since both draws may happen to give the same letters.
        QCOMPARE(maskRandomPairs(first, text.size()), maskRandomPairs(second, text.size()));
        QVERIFY(CAppSettings::dString(first, QStringLiteral("key")));
        QVERIFY(CAppSettings::dString(second, QStringLiteral("key")));
        QCOMPARE(first, text);
        QCOMPARE(second, text);

        // Over many scrambles every random letter turns up (22 each).
        QSet<QChar> lowers;
        // With 22 equally likely letters, the chance that 2000 draws miss one of them is below 1
        // in 10^38, so a failure here points to the generator and not to bad luck.
        for (int i = 0; i < 2000; ++i) {
            QString s = QStringLiteral("x");
            CAppSettings::eString(s, QStringLiteral("k"));
            // The lower-case letter is byte 1 of the plain form: recover it
            // from the keystream of the known first byte.
            const QByteArray bytes = [&] {
                // Turns letter pairs back into bytes, low half first: "lM" is 11 + 16 * 12 = 203.
                QByteArray b;
                for (int p = 0; p < s.size(); p += 2)
                    b.append(char((s.at(p).unicode() - 'a') + 16 * (s.at(p + 1).unicode() - 'A')));
                return b;
            }();
            // The key is filled up to 16 characters with the alphabet from a, so "k" takes the 15
            // letters a to o. A different padding would decrypt to other bytes and spoil the count
            // below.
            const QByteArray key = QByteArray("k") + QByteArray("abcdefghijklmno");
            // Running the cipher again undoes it, which yields the whole plain form. For a text of
            // one character the first random letter is at index n = 1; the second, at index 3, is
            // not looked at.
            lowers.insert(QLatin1Char(rc4(key, bytes).at(1)));
        }
        // The letters a to v are exactly 22, so the count together with both ends pins the range.
        QCOMPARE(lowers.size(), 22);
        QVERIFY(lowers.contains(QLatin1Char('a')) && lowers.contains(QLatin1Char('v')));
    }

    void wrongKeyEmptiesText()
    {
        QString form = QStringLiteral("secret");
        CAppSettings::eString(form, QStringLiteral("secret"));
        QString plain = form;
        // The keys differ just in the case of the last letter. A failed check empties the text,
        // unlike a refusal for length, which leaves it as it was.
        QVERIFY(!CAppSettings::dString(plain, QStringLiteral("secreT")));
        QVERIFY(plain.isEmpty());
    }

    void onlySixteenKeyCharactersCount()
    {
        // Both keys begin with the same 16 characters, a to p, and differ after them, in length as
        // well.
        QString form = QStringLiteral("text");
        CAppSettings::eString(form, QStringLiteral("abcdefghijklmnopXYZ"));
        QVERIFY(CAppSettings::dString(form, QStringLiteral("abcdefghijklmnopQ")));
        QCOMPARE(form, QStringLiteral("text"));
    }

    void charactersOutsideLatin1BecomeQuestionMarks()
    {
        // U+0416 has no Latin-1 code, so the scramble succeeds but loses the character. This loss
        // is why setPassword has to turn such passwords away instead of relying on eString to
        // fail.
        QString form = QString::fromUtf8("a\u0416b");
        CAppSettings::eString(form, QStringLiteral("k"));
        QVERIFY(CAppSettings::dString(form, QStringLiteral("k")));
        QCOMPARE(form, QStringLiteral("a?b"));
    }

    void lengthLimits_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("refused");
        // The shortest form is that of a single character, 4 * 1 + 4 = 8 letters, so 7 is refused
        // by length alone. The longest that eString makes has 8188, which puts 8194 beyond the
        // upper limit.
        QTest::newRow("7 letters") << QStringLiteral("aAbBcCd") << true;
        QTest::newRow("8194 letters") << QString(8194, QLatin1Char('a')) << true;
        QTest::newRow("8 letters") << QStringLiteral("aAbBcCdD") << false;
    }
    void lengthLimits()
    {
        QFETCH(QString, form);
        QFETCH(bool, refused);
        QString text = form;
        const bool ok = CAppSettings::dString(text, QStringLiteral("key"));
        if (refused) {
            QVERIFY(!ok);
            QCOMPARE(text, form); // left as it was
        } else {
            // These 8 letters have a valid length but are not a known scramble, so either outcome
            // of the content check is accepted. What matters is that the text was processed: it is
            // replaced or emptied.
            QVERIFY(ok || text.isEmpty()); // checked, not refused
            QVERIFY(text != form);
        }
    }

    void longestTextRoundTripsLongerIsRefused()
    {
        // 2046 characters give 4 * 2046 + 4 = 8188 letters. One more character would need 8192 and
        // is refused, with the caller's text unchanged.
        const QString longest(2046, QLatin1Char('z'));
        QString form = longest;
        QVERIFY(CAppSettings::eString(form, QStringLiteral("key")));
        QCOMPARE(form.size(), 8188);
        QVERIFY(CAppSettings::dString(form, QStringLiteral("key")));
        QCOMPARE(form, longest);

        const QString tooLong(2047, QLatin1Char('z'));
        QString text = tooLong;
        QVERIFY(!CAppSettings::eString(text, QStringLiteral("key")));
        QCOMPARE(text, tooLong);
    }

    // ---- the collection password ----

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("password"); // empty: none set
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("openResult");
        QTest::addColumn<bool>("previewResult");
        // With no password set the open collection accepts any entry, while the preview check,
        // which sees no more than an empty scrambled text, accepts none. These two rows are where
        // the results differ.
        QTest::newRow("none, empty entry") << QString() << QString() << true << false;
        QTest::newRow("none, any entry") << QString() << QStringLiteral("abc") << true << false;
        QTest::newRow("right") << QStringLiteral("secret") << QStringLiteral("secret") << true << true;
        QTest::newRow("wrong case") << QStringLiteral("secret") << QStringLiteral("Secret") << false
                                    << false;
        QTest::newRow("empty entry") << QStringLiteral("secret") << QString() << false << false;
        // The entries agree in their first 16 characters, all that counts in a scrambling key, and
        // differ in the 20th. Rejecting this one takes a comparison of the whole password.
        QTest::newRow("differs after 16th")
            << QStringLiteral("abcdefghijklmnopqrst") << QStringLiteral("abcdefghijklmnopqrsX") << false
            << false;
        QTest::newRow("long right") << QStringLiteral("abcdefghijklmnopqrst")
                                    << QStringLiteral("abcdefghijklmnopqrst") << true << true;
        QTest::newRow("latin-1") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße") << true
                                 << true;
    }
    void passwordChecks()
    {
        QFETCH(QString, password);
        QFETCH(QString, entry);
        QFETCH(bool, openResult);
        QFETCH(bool, previewResult);

        // The storage is declared before the collection that points to it, so it is destroyed
        // after it.
        CStorage storage(nullptr, CStorageSettings());
        CDataFile db(&storage, nullptr);
        openCollection(db);
        QVERIFY(db.setPassword(password));
        QCOMPARE(db.doc.passwordFlag, password.isEmpty() ? 0 : 1);
        QVERIFY(db.doc.password != password || password.isEmpty()); // never in clear
        QCOMPARE(db.checkPassword(entry), openResult);
        // A header preview carries the same scrambled text.
        QCOMPARE(CDataFile::checkPassword(entry, db.doc.password), previewResult);
    }

    void emptyPasswordClearsProtection()
    {
        CStorage storage(nullptr, CStorageSettings());
        CDataFile db(&storage, nullptr);
        openCollection(db);
        QVERIFY(db.setPassword(QStringLiteral("secret")));
        QVERIFY(!db.checkPassword(QStringLiteral("other")));
        QVERIFY(db.setPassword(QString()));
        QCOMPARE(db.doc.passwordFlag, 0);
        // Clearing with a null string has to leave an empty string that is not null, so code that
        // tells the two apart sees a password field that is present but blank.
        QVERIFY(db.doc.password.isEmpty() && !db.doc.password.isNull());
        QVERIFY(db.checkPassword(QStringLiteral("other")));
        QVERIFY(db.checkPassword(QString()));
    }

    void setPasswordNeedsAnOpenCollection()
    {
        CStorage storage(nullptr, CStorageSettings());
        CDataFile db(&storage, nullptr);
        // Known starting values, so that the checks at the end show that the refused calls changed
        // nothing.
        db.doc.passwordFlag = 0;
        db.doc.password = QString("");
        QVERIFY(!db.setPassword(QStringLiteral("secret"))); // nothing open at all
        openCollection(db);
        // Folder and default line stay filled, which leaves the missing name as the sole reason
        // for the refusal.
        db.fileName.clear();
        QVERIFY(!db.setPassword(QStringLiteral("secret"))); // no file name
        QCOMPARE(db.doc.passwordFlag, 0);
        QVERIFY(db.doc.password.isEmpty());
    }

    void unkeepablePasswordsAreRefused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("cyrillic") << QString::fromUtf8("пароль");
        // The explicit length of 5 keeps the zero character and what follows; without it the
        // conversion would stop after "ab".
        QTest::newRow("zero char") << QString::fromUtf8("ab\0cd", 5);
        QTest::newRow("2047 chars") << QString(2047, QLatin1Char('p'));
    }
    void unkeepablePasswordsAreRefused()
    {
        QFETCH(QString, password);
        CStorage storage(nullptr, CStorageSettings());
        CDataFile db(&storage, nullptr);
        openCollection(db);
        // An earlier password has to be in place to show that a refusal keeps it, with flag,
        // scrambled text and check all as before. Since scrambling draws random letters, the text
        // comparison would normally also reveal a needless second scramble of "old".
        QVERIFY(db.setPassword(QStringLiteral("old")));
        const QString scrambled = db.doc.password;
        QVERIFY(!db.setPassword(password));
        QCOMPARE(db.doc.passwordFlag, 1);
        QCOMPARE(db.doc.password, scrambled);
        QVERIFY(db.checkPassword(QStringLiteral("old")));
    }

    // A damaged header preview (flag set, no scrambled text) never opens,
    // whatever the open collection holds.
    void damagedPreviewNeverMatches()
    {
        CStorage storage(nullptr, CStorageSettings());
        CDataFile db(&storage, nullptr);
        openCollection(db); // unprotected: its own check passes everything
        QVERIFY(db.checkPassword(QStringLiteral("anything")));
        // The form with two arguments is the static check, so calling it through db brings in
        // nothing of the open collection's state.
        QVERIFY(!db.checkPassword(QStringLiteral("anything"), QString()));
        // An empty entry against an empty text is the case a plain comparison would let through.
        QVERIFY(!db.checkPassword(QString(), QString("")));
        QVERIFY(!CDataFile::checkPassword(QStringLiteral("x"), QStringLiteral("aAbB"))); // too short
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
PK_TEST_MAIN(TestPassword)
#include "tst_password.moc"
