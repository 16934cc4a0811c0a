#include "support/Warnings.h"

#include <QProcess>
#include <QtTest>

// The suite's own guard: a test that meets an unexpected Qt warning fails, one that meets a
// known harmless warning passes. Each case runs this program again as a child, on one of the
// two functions that only warn.
class UnexpectedWarningsTest : public QObject {
    Q_OBJECT

    static bool isChild() { return qEnvironmentVariableIsSet("VELMORA_WARNING_CHILD"); }

    static int runChild(const char* function, QByteArray* output) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_WARNING_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(function)});
        if (!child.waitForFinished(30000))
            return -1;
        *output = child.readAll();
        return child.exitCode();
    }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void unexpectedWarningFailsTheTest() {
        if (isChild())
            QSKIP("run by the parent only");
        QByteArray output;
        QCOMPARE(runChild("warnsUnexpectedly", &output), 1);
        QVERIFY2(output.contains("Received a warning that resulted in a failure"),
                 output.constData());
    }

    void harmlessWarningPasses() {
        if (isChild())
            QSKIP("run by the parent only");
        QByteArray output;
        QCOMPARE(runChild("warnsHarmlessly", &output), 0);
    }

    // Run only as the child.
    void warnsUnexpectedly() {
        if (!isChild())
            QSKIP("run as a child of this test");
        // Built at run time: the guard is meant to catch warnings nobody expected.
        qWarning("%s", qPrintable(QStringLiteral("something went wrong")));
    }

    void warnsHarmlessly() {
        if (!isChild())
            QSKIP("run as a child of this test");
        qWarning("This plugin does not support raise()");
    }
};

QTEST_GUILESS_MAIN(UnexpectedWarningsTest)
#include "tst_UnexpectedWarnings.moc"
